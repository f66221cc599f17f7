// The language and office lists of the definition files ("language.xml", "office.xml").
#include "services/KROConfigurationData.h"

#include "foundation/codec/KROSha256.h"
#include "foundation/controls/AlertTitleWidth.h"
#include "foundation/extensions/StringExtensions.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "platform/XmlDocument.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QStringDecoder>

namespace lumora {

namespace {

// The two lists are a few kilobytes; anything far larger is refused unread.
constexpr qint64 kMaxListFileSize = 4 * 1024 * 1024;

// The default alert handler. It blocks in a modal box until the user answers, so a failing list
// read does not return before then.
void showListAlertBox(const QString& title, const QString& message, const QString& button)
{
    // A message box needs a QApplication; in a program with only a core application, or none yet,
    // the failure is left to the return value.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton);
    box.setObjectName(QStringLiteral("DefinitionListFailure"));
    box.setInformativeText(message);
    box.addButton(button, QMessageBox::AcceptRole);
    AlertTitleWidth::fitTitle(box);
    box.exec();
}

// Gives null for bytes that are not valid UTF-8 or do not parse; both list readers turn that into
// an empty optional.
std::unique_ptr<XmlDocument> parsedList(const QByteArray& document)
{
    // The decoder runs only when its result is converted to a QString, so the conversion must stay
    // although the text is thrown away; hasError() would otherwise have nothing to report.
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)QString(decoder.decode(document));
    if (decoder.hasError())
        return nullptr;
    XmlDocument::Options options;
    options.tidy = true;
    return XmlDocument::fromData(document, options);
}

} // namespace

KROConfigurationData::KROConfigurationData() : alertHandler_(showListAlertBox) {}

void KROConfigurationData::showListAlert(const char* messageKey, const QString& path) const
{
    // Setting an empty handler silences the alerts; the calling methods still return false.
    if (!alertHandler_)
        return;
    alertHandler_(localizedString(QStringLiteral("STR_LANG_ERR_XML_TITLE")),
                  localizedString(QLatin1String(messageKey)).replace(QStringLiteral("%@"), path),
                  localizedString(QStringLiteral("STR_LANG_ERR_XML_OK_BTN")));
}

// The bytes of a list whose checksum verifies; the bytes checked are the bytes parsed.
std::optional<QByteArray> KROConfigurationData::readVerifiedList(const QString& path) const
{
    QFile file(path);
    // The size is tested before opening, so an oversized file costs no read.
    if (!file.exists() || file.size() > kMaxListFileSize || !file.open(QIODevice::ReadOnly)) {
        showListAlert("STR_LANG_ERR_XML_FAILED", path);
        return std::nullopt;
    }
    // Asks for one byte more than the limit: a file that grew after the size test then shows up as
    // too large instead of being silently cut at the limit.
    const QByteArray bytes = file.read(kMaxListFileSize + 1);
    if (bytes.size() > kMaxListFileSize || !KROSha256::checkXmlSHA256FromData(bytes.constData(), bytes.size())) {
        showListAlert("STR_LANG_ERR_XML_FAILED", path);
        return std::nullopt;
    }
    return bytes;
}

bool KROConfigurationData::makeLanguageInfoDic()
{
    // Emptied before the first check, so no failure path can leave the item of an earlier call
    // behind.
    languageInfoDic_.clear();
    const QString path = KROUtilsPaths::languageXmlFilePath();
    const std::optional<QByteArray> bytes = readVerifiedList(path);
    if (!bytes)
        return false;
    std::optional<QVariantMap> info = languageInfoFromDocument(*bytes, preferredLanguages());
    // The checksum was right but the content was not usable, hence a different message from the
    // one readVerifiedList shows.
    if (!info) {
        showListAlert("STR_LANG_ERR_XML_READ_FAILED", path);
        return false;
    }
    languageInfoDic_ = std::move(*info);
    return true;
}

bool KROConfigurationData::makeOfficeInfoList()
{
    officeInfoList_.clear();
    const QString path = KROUtilsPaths::officeXmlFilePath();
    const std::optional<QByteArray> bytes = readVerifiedList(path);
    if (!bytes)
        return false;
    std::optional<QVariantList> list = officeInfoFromDocument(*bytes);
    // Only a document that does not parse ends here; a well-formed one without offices gives an
    // empty list and counts as success.
    if (!list) {
        showListAlert("STR_LANG_ERR_XML_READ_FAILED", path);
        return false;
    }
    officeInfoList_ = std::move(*list);
    return true;
}

std::optional<QVariantMap> KROConfigurationData::languageInfoFromDocument(const QByteArray& document,
                                                                          const QStringList& preferredLanguages)
{
    std::unique_ptr<XmlDocument> doc = parsedList(document);
    if (!doc)
        return std::nullopt;
    const std::vector<XmlNode> items = doc->nodesForXPath(QStringLiteral("/language/item"));
    if (items.empty())
        return std::nullopt;
    // Languages form the outer loop so that the user's order outranks the file's. With "fr-FR",
    // "ja-JP" preferred and items "en", "ja" listed, "fr" matches nothing and "ja" is taken,
    // though "en" comes first in the file.
    for (const QString& preferred : preferredLanguages) {
        const QString code = preferred.left(2);
        for (const XmlNode& item : items) {
            if (item.attributeForName(QStringLiteral("id")).compare(code, Qt::CaseInsensitive) != 0)
                continue;
            QVariantMap info;
            const QMap<QString, QString> attributes = item.attributes();
            for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
                // These two are kept as text because they are names; converting them like the
                // other attributes would lose them.
                if (it.key() == QLatin1String("id") || it.key() == QLatin1String("charset"))
                    info.insert(it.key(), it.value());
                else
                    info.insert(it.key(), StringExtensions::intValue(it.value()));
            }
            return info;
        }
    }
    // No preferred language is listed. Unlike a matched item, this one keeps its numbers as text,
    // so readers should convert through QVariant rather than test the type.
    QVariantMap info;
    const QMap<QString, QString> attributes = items.front().attributes();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        info.insert(it.key(), it.value());
    return info;
}

std::optional<QVariantList> KROConfigurationData::officeInfoFromDocument(const QByteArray& document)
{
    std::unique_ptr<XmlDocument> doc = parsedList(document);
    if (!doc)
        return std::nullopt;
    QVariantList list;
    for (const XmlNode& item : doc->nodesForXPath(QStringLiteral("/office/item"))) {
        QVariantMap office;
        // Inserted before the attributes, so an attribute that is itself called "name" replaces
        // the element's text.
        office.insert(QStringLiteral("name"), item.stringValue());
        const QMap<QString, QString> attributes = item.attributes();
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            office.insert(it.key(), it.value());
        list.append(office);
    }
    return list;
}

QStringList KROConfigurationData::preferredLanguages()
{
    const QVariant stored = UserDefaults::standard().object(QStringLiteral("AppleLanguages"));
    // Validity decides, not content: a stored but empty list is returned as it is, and
    // languageInfoFromDocument then falls back to the first item.
    if (stored.isValid())
        return stored.toStringList();
    return QLocale::system().uiLanguages();
}

// The comparison is exact and case-sensitive: "mm" gives 1, while "MM" or an empty text gives the
// fallback.
int KROConfigurationData::rulerUnitOfOfficeUnit(const QString& unit, int fallback)
{
    if (unit == QLatin1String("mm"))
        return 1;
    if (unit == QLatin1String("inch"))
        return 2;
    if (unit == QLatin1String("pixel"))
        return 3;
    if (unit == QLatin1String("percent"))
        return 4;
    return fallback;
}

} // namespace lumora
