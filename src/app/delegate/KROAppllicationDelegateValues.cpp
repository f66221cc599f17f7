// Named system values, parameter expansion and the character-set table.
#include "app/delegate/KROAppllicationDelegate.h"

#include "services/KROConfigurationData.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "platform/XmlDocument.h"

#include <QStringDecoder>
#include <QStringList>

namespace lumora {

namespace {

// The names answered by builtInSystemValue, read only by isNewSystemValue. The answers come from a
// separate chain of tests, so a name added or removed here must be changed there too, or the two
// disagree about what is built in.
constexpr const char* kBuiltInValueNames[] = {
    "language",      "office",          "booktype",         "size",        "page",
    "finish",        "colorspace",      "version-major",    "version-minor", "version-revision",
    "version-build", "os-type",         "os-version-major", "os-version-minor", "os-version-revision",
    "os-version-build", "os-lang",      "userid",           "username",    "usertel",
    "year",          "month",           "day",              "hour",        "hour24",
    "minute",        "second",          "week",             "krodatafileid", "kropagefileid"};

QString userDefaultsEntry(const char* dictionary, const char* key)
{
    // A missing dictionary or key ends as a null string; getSystemValue turns that into an empty
    // one for its callers.
    return UserDefaults::standard().dictionary(QLatin1String(dictionary)).value(QLatin1String(key)).toString();
}

// Part `index` of a dotted version; `whenMissing` when it has no such part.
QString versionPart(const QString& version, int index, const QString& whenMissing)
{
    // With "10.4", index 1 gives "4" and index 2 gives `whenMissing`. An empty version still
    // splits into one empty part, so index 0 then gives an empty string and not `whenMissing`.
    const QStringList parts = version.split(QLatin1Char('.'));
    return index < parts.size() ? parts.at(index) : whenMissing;
}

bool officeIsTypeA()
{
    // A missing type counts as not "A", the same as a different one.
    return userDefaultsEntry("office", "type") == QLatin1String("A");
}

QString userInfoEntry(const char* key)
{
    const QVariantMap info = UserDefaults::standard().dictionary(QStringLiteral("userinfo"));
    return info.isEmpty() ? QString() : info.value(QLatin1String(key)).toString();
}

QVariantMap charsetItemList(const XmlNode& list)
{
    QVariantMap values;
    // When a key occurs twice in the list, the later value replaces the earlier one.
    for (const XmlNode& value : list.elementsForName(QStringLiteral("item-value")))
        values.insert(value.attributeForName(QStringLiteral("key")), value.stringValue());
    return values;
}

} // namespace

bool KROAppllicationDelegate::isNewSystemValue(const QString& name)
{
    for (const char* builtIn : kBuiltInValueNames)
        if (name == QLatin1String(builtIn))
            return false;
    return true;
}

// A value stored here under a built-in name is never seen through getSystemValue, which asks the
// built-in values first. Only a temporary value can stand in for a built-in one.
void KROAppllicationDelegate::setSystemValueForID(const QString& value, const QString& name)
{
    systemValue_.insert(name, value);
}

// Replaces the whole map, so values set singly before this call are gone unless `values` holds
// them too.
void KROAppllicationDelegate::setSystemValue(const QVariantMap& values) { systemValue_ = values; }

void KROAppllicationDelegate::setSystemValueTmp(const QVariantMap& values) { systemValueTmp_ = values; }

void KROAppllicationDelegate::setSystemValueTmpForID(const QString& value, const QString& name)
{
    // The temporary map exists only between the first temporary value and releaseSystemValueTmp,
    // so it has to be made before the insert.
    if (!systemValueTmp_)
        systemValueTmp_.emplace();
    systemValueTmp_->insert(name, value);
}

// Names hidden by a temporary value read as their built-in or stored value again after this.
void KROAppllicationDelegate::releaseSystemValueTmp() { systemValueTmp_.reset(); }

QString KROAppllicationDelegate::getWeekName(int weekday)
{
    static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // Weekdays run from 1 for "Sun" to 7 for "Sat"; a number outside that range, such as 0 or 8,
    // gives a null string.
    return weekday >= 1 && weekday <= 7 ? QString(QLatin1String(names[weekday - 1])) : QString();
}

// `builtIn` tells a known name whose value happens to be empty from an unknown one. It is set true
// at the start and false only when every test has failed, so each early return counts as an
// answer.
QString KROAppllicationDelegate::builtInSystemValue(const QString& name, bool* builtIn) const
{
    *builtIn = true;
    const auto is = [&name](const char* n) { return name == QLatin1String(n); };
    if (is("language"))
        return userDefaultsEntry("language", "id");
    if (is("office"))
        return userDefaultsEntry("office", "id");
    // Value names paired with their keys in the "BookAttributes" dictionary of the user defaults.
    const std::pair<const char*, const char*> product[] = {{"booktype", "BookTypeKey"}, {"size", "SizeKey"},
                                                           {"page", "PageKey"},         {"finish", "FinishKey"},
                                                           {"colorspace", "ColorSpaceKey"}};
    for (const auto& [valueName, key] : product)
        if (is(valueName))
            return userDefaultsEntry("BookAttributes", key);
    // A missing part of the application's version reads as empty, whereas a missing part of the
    // system's version below reads as "0": "3.1" has the revision "", and system version "14.2"
    // has the revision "0".
    const char* const versionNames[] = {"version-major", "version-minor", "version-revision", "version-build"};
    for (int i = 0; i < 4; ++i)
        if (is(versionNames[i]))
            return versionPart(appVersion_, i, QLatin1String(""));
    if (is("os-type"))
        return QStringLiteral("M");
    const char* const osNames[] = {"os-version-major", "os-version-minor", "os-version-revision"};
    for (int i = 0; i < 3; ++i)
        if (is(osNames[i]))
            return versionPart(osVersion_, i, QStringLiteral("0"));
    if (is("os-version-build"))
        return osBuild_;
    if (is("os-lang"))
        return Strings::language();
    // The type of office decides which entry identifies the user. Name and telephone below are
    // given for type "A" only and are null otherwise.
    if (is("userid"))
        return userInfoEntry(officeIsTypeA() ? "UserID" : "ActivationCode");
    if (is("username"))
        return officeIsTypeA() ? userInfoEntry("Name") : QString();
    if (is("usertel"))
        return officeIsTypeA() ? userInfoEntry("Tel") : QString();

    // Read afresh in each call that gets this far, which includes the two file id names and
    // unknown names, so `clock_` must be callable for those as well.
    const QDateTime now = clock_();
    const QDate date = now.date();
    const QTime time = now.time();
    if (is("year"))
        return QString::number(date.year());
    if (is("month"))
        return QString::number(date.month());
    if (is("day"))
        return QString::number(date.day());
    // Twelve-hour clock without a morning or afternoon mark: hours 0 and 12 both give "12", and 15
    // gives "3".
    if (is("hour"))
        return QString::number(time.hour() % 12 == 0 ? 12 : time.hour() % 12);
    // Midnight is written as 24, so the values run from 1 to 24 and 00:30 gives "24". Like the
    // other numbers here it is not padded with a zero.
    if (is("hour24"))
        return QString::number(time.hour() == 0 ? 24 : time.hour());
    if (is("minute"))
        return QString::number(time.minute());
    if (is("second"))
        return QString::number(time.second());
    if (is("week"))
        return getWeekName(date.dayOfWeek() % 7 + 1); // Qt counts Monday 1 .. Sunday 7

    // Without an album the name itself comes back as the value, and it still counts as built in,
    // so a stored value of that name is not consulted.
    if (is("krodatafileid"))
        return album_ ? album_->getFileId() : name;
    if (is("kropagefileid")) {
        if (!album_)
            return name;
        QStringList ids;
        // The ids follow the order of the album's pages; an album without pages gives an empty
        // string.
        for (const std::unique_ptr<KROPageObject>& page : album_->pageObjects())
            ids.append(page->getFileId());
        return ids.join(QLatin1Char(','));
    }
    *builtIn = false;
    return {};
}

QVariant KROAppllicationDelegate::configurationData(int category, long keyIndex) const
{
    return KROConfigurationData::sharedInstance().configurationData(category, keyIndex);
}

void KROAppllicationDelegate::setConfigurationData(const QVariant& value, int category, long keyIndex)
{
    KROConfigurationData::sharedInstance().setConfigurationData(value, category, keyIndex);
}

QString KROAppllicationDelegate::getSystemValue(const QString& name) const
{
    // Temporary values win over built-in ones, and those over stored ones. The test is for
    // presence, so a temporary value that is empty still hides the others.
    if (systemValueTmp_ && systemValueTmp_->contains(name)) {
        const QString value = systemValueTmp_->value(name).toString();
        return value.isNull() ? QString(QLatin1String("")) : value;
    }
    bool builtIn = false;
    QString value = builtInSystemValue(name, &builtIn);
    if (!builtIn)
        value = systemValue_.value(name).toString();
    // An unknown name gives an empty string, never a null one.
    return value.isNull() ? QString(QLatin1String("")) : value;
}

// Expands one parameter: "%name" becomes a system value, "#..." is looked up in the character-set
// table, and other text comes back unchanged. There is no result only when a "[%" lacks a "]"
// after it.
std::optional<QString> KROAppllicationDelegate::getStrFromParamElement(const QString& text) const
{
    if (text.startsWith(QLatin1Char('%')))
        return getSystemValue(text.mid(1));
    if (!text.startsWith(QLatin1Char('#')))
        return text;
    QString reference = text;
    const qsizetype open = text.indexOf(QLatin1String("[%"));
    if (open >= 0) {
        // This is the first "]" of the whole text, so one standing before the "[%" also makes the
        // expansion fail.
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0 || close < open)
            return std::nullopt;
        // The inner text begins with "%", so the recursion goes one level deep and ends in
        // getSystemValue.
        const std::optional<QString> inner = getStrFromParamElement(text.mid(open + 1, close - open - 1));
        if (!inner)
            return std::nullopt;
        // On a Sunday "#weekday[%week]" has `open` 8 and `close` 14; the inner "%week" gives "Sun"
        // and the reference becomes #weekday["Sun"], the quoted form that stringFromCharset looks
        // for.
        reference = text.left(open + 1) + QLatin1Char('"') + *inner + QLatin1Char('"') + text.mid(close);
    }
    return stringFromCharset(reference);
}

// A reference that cannot be resolved comes back as it was written, so callers get no separate
// sign of a failed look-up.
QString KROAppllicationDelegate::stringFromCharset(const QString& text) const
{
    if (text.isNull() || !text.startsWith(QLatin1Char('#')))
        return text;
    const qsizetype bracket = text.indexOf(QLatin1Char('['));
    if (bracket < 0) {
        // The table holds strings for items and maps for lists under the same kind of id. A list
        // named without a key is therefore left unresolved.
        const QVariant item = charsetDic_.value(text.mid(1));
        return item.typeId() == QMetaType::QString ? item.toString() : text;
    }
    // For #weekday["Sun"] the bracket is at 8, which makes the list id "weekday"; `keyStart` is 8,
    // `keyEnd` is 13, and the key is the three characters from 10, "Sun".
    const QString listId = text.mid(1, bracket - 1);
    qsizetype keyStart = text.indexOf(QLatin1String("[\""));
    if (keyStart < 0)
        keyStart = text.indexOf(QLatin1String("['"));
    qsizetype keyEnd = text.indexOf(QLatin1String("\"]"));
    if (keyEnd < 0)
        keyEnd = text.indexOf(QLatin1String("']"));
    // The closing pair must begin after the two opening characters, or the key's length would be
    // negative. An empty key between two quotes passes and is looked up like another.
    if (keyStart < 0 || keyEnd < keyStart + 2)
        return text;
    const QString key = text.mid(keyStart + 2, keyEnd - keyStart - 2);
    const QVariant list = charsetDic_.value(listId);
    if (list.typeId() != QMetaType::QVariantMap || !list.toMap().contains(key))
        return text;
    return list.toMap().value(key).toString();
}

bool KROAppllicationDelegate::setCharsetDic(const QString& path)
{
    const std::optional<QByteArray> bytes = readVerifiedDefinition(path);
    if (!bytes)
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder works only when its result is turned into a string, so this assignment must stay
    // although the text is not used: without it hasError below would have nothing to report.
    const QString decodedCharset = decoder.decode(*bytes);
    (void)decodedCharset;
    XmlDocument::Options options;
    options.tidy = true;
    const std::unique_ptr<XmlDocument> document =
        decoder.hasError() ? nullptr : XmlDocument::fromData(*bytes, options);
    if (!document || document->rootElement().isNull()) {
        showAlert("STR_LANG_ERR_XML_READ_FAILED", path);
        return false;
    }
    const XmlNode root = document->rootElement();
    // A well-formed document with another root counts as success and leaves the table as it was.
    if (root.name() != QLatin1String("charset"))
        return true;
    // Entries are added to the table without clearing it, so a second file extends the first and
    // replaces equal ids. Lists go in after items, so a list wins over an item of the same id.
    for (const XmlNode& item : root.elementsForName(QStringLiteral("item")))
        charsetDic_.insert(item.attributeForName(QStringLiteral("id")), item.stringValue());
    for (const XmlNode& list : root.elementsForName(QStringLiteral("item-list")))
        charsetDic_.insert(list.attributeForName(QStringLiteral("id")), charsetItemList(list));
    return true;
}

} // namespace lumora
