/*
 * Builds the service's query addresses and reads its XML replies into small maps. queryUrl() takes
 * its keys in order from commandKeys(), which looks them up in the tables below, and an unknown
 * command ends as a null address. The picture and banner readers first turn Shift_JIS bytes into
 * UTF-8 with utf8FromShiftJis(), while the news reader checks that its bytes are UTF-8 already;
 * all three then parse through parsedReply(). Conversion and parse failures come back as nothing,
 * so a caller can't tell a damaged reply from one without a match. No state is kept between calls.
 */
#include "services/KROServiceQuery.h"

#include "foundation/extensions/StringExtensions.h"
#include "platform/XmlDocument.h"
#include "platform/net/HttpClient.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <iconv.h>

#include <initializer_list>

namespace lumora {

namespace {

// One command and its keys. An initializer_list only refers to its array; here the arrays last as
// long as the static table, so a new row must be written in the table itself, not copied from a
// local one.
struct QueryCommand {
    const char* command;
    std::initializer_list<const char*> keys;
};

// Keys after "CMD" in the order the service expects them.
const QueryCommand kQueryCommands[] = {
    {"GETIMAGE", {"OS", "TYPE", "CLIENTID", "VER"}},
    {"GETBANNER", {"OS", "TYPE", "SITEID", "CLIENTID", "VER", "BOOKTYPE", "SIZE", "PAGE", "FINISH", "PURPOSE", "WEB"}},
    {"NEWS", {"OS", "TYPE", "SITEID", "CLIENTID", "VER"}},
    {"PGUPD", {"OS", "TYPE", "CLIENTID", "VER", "PARAM"}},
    {"XMLUPD", {"OS", "TYPE", "CLIENTID", "VER", "PARAM"}},
    {"SHIPDATE", {"OS", "TYPE", "SITEID", "CLIENTID", "PARAM", "VER"}},
    {"NGFONTS", {"OS", "TYPE", "SITEID", "CLIENTID", "VER"}},
    {"GETCATEGORY", {"OS", "TYPE", "SITEID", "CLIENTID", "PARAM", "VER", "BOOKTYPE", "SIZE", "PAGE"}},
    {"GETITEM",
     {"OS", "TYPE", "SITEID", "CLIENTID", "PARAM", "VER", "BOOKSIZEID", "KEYWORD", "CATEGORYID", "ORDER", "BOOKTYPE",
      "SIZE", "PAGE", "NOWPAGE"}},
    {"GETTEMPLATEGROUP_LIST",
     {"OS", "TYPE", "SITEID", "CLIENTID", "VER", "PARAM", "CATEGORYID", "BTYPE", "BSHAPE", "BSIZE"}},
    {"GETTEMPLATEGROUP_DETAIL", {"OS", "TYPE", "SITEID", "CLIENTID", "VER", "PARAM", "GROUP_ID"}},
    {"GETTEMPLATE", {"OS", "TYPE", "SITEID", "CLIENTID", "VER", "GROUP_ID", "BTYPE", "BSIZE"}},
    {"ZIP", {"OS", "TYPE", "SITEID", "CLIENTID", "PARAM", "VER"}},
    {"DELIVERY", {"OS", "TYPE", "SITEID", "CLIENTID", "PARAM", "VER", "ZIPCD"}},
};

// The two forms of "LINK" differ only in "SITEID", which stands third in the site form;
// commandKeys() chooses between them by the page number in "PARAM".
const std::initializer_list<const char*> kLinkKeys = {"OS", "TYPE", "CLIENTID", "PARAM", "VER"};
const std::initializer_list<const char*> kSiteLinkKeys = {"OS", "TYPE", "SITEID", "CLIENTID", "PARAM", "VER"};
// Pages of a site: update notes, price list, account help, order-form help.
constexpr const char* kSiteLinkParams[] = {"4108", "4109", "4105", "4106", "4301", "4302", "4303", "4306", "4312", "4313"};

// Replies are a few kilobytes; a larger one is no reply of the service.
constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;

// The readers share one set of parser options here, so a change applies to all of them. They take
// a null result as an unreadable reply.
std::unique_ptr<XmlDocument> parsedReply(const QByteArray& utf8)
{
    XmlDocument::Options options;
    options.tidy = true;
    return XmlDocument::fromData(utf8, options);
}

// Converts the whole input or nothing: an invalid sequence, or a character cut off at the end,
// makes iconv() fail, and the part already converted is dropped.
std::optional<QByteArray> iconvToUtf8(const QByteArray& bytes, const char* from)
{
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // Three output bytes per input byte are the worst case, reached by half-width katakana: one
    // byte in Shift_JIS, three in UTF-8. For 100 bytes the buffer holds 316.
    QByteArray out(bytes.size() * 3 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    // Closed before the result is looked at, so the descriptor is released on failure too.
    iconv_close(cd);
    if (r == size_t(-1))
        return std::nullopt;
    // iconv() lowers outLeft as it writes, so what is left is the unused tail: with 316 bytes and
    // 166 left, the text is 150 bytes long.
    out.resize(out.size() - qsizetype(outLeft));
    return out;
}

} // namespace

QString KROServiceQuery::serviceBaseUrl(const QVariantMap& systemSettings)
{
    // A missing "URL" gives an empty map and so an invalid "LINK", which selects the built-in
    // address. A "LINK" that is present but blank is still valid and is returned blank.
    const QVariant link = systemSettings.value(QStringLiteral("URL")).toMap().value(QStringLiteral("LINK"));
    return link.isValid() ? link.toString() : QString::fromLatin1(kBuiltInServiceUrl);
}

QStringList KROServiceQuery::commandKeys(const QString& command, const QString& linkParam)
{
    QStringList keys;
    // "LINK" is not in the command table because its keys depend on the page: "4108" gets the site
    // keys, while a number outside kSiteLinkParams gets the shorter list.
    if (command == QLatin1String("LINK")) {
        bool site = false;
        for (const char* p : kSiteLinkParams)
            site = site || linkParam == QLatin1String(p);
        for (const char* key : site ? kSiteLinkKeys : kLinkKeys)
            keys.append(QLatin1String(key));
        return keys;
    }
    for (const QueryCommand& c : kQueryCommands) {
        // The comparison is case-sensitive, so "news" finds no row and yields the empty list that
        // queryUrl() takes as an unknown command.
        if (command != QLatin1String(c.command))
            continue;
        for (const char* key : c.keys)
            keys.append(QLatin1String(key));
        break;
    }
    return keys;
}

// Writes the keys in table order, whatever the order in `values`. "PGUPD" with version "1.2" and
// "PARAM" 7 gives the base address followed by
// "?CMD=PGUPD&OS=M&TYPE=C&CLIENTID=KN1&VER=1.2&PARAM=7".
QString KROServiceQuery::queryUrl(const QString& baseUrl, const QString& command, const QVariantMap& values,
                                  const QString& version)
{
    // "PARAM" is read before the loop because for "LINK" it decides which keys there are.
    const QString param = values.value(QStringLiteral("PARAM")).toString();
    const QStringList keys = commandKeys(command, param);
    if (keys.isEmpty())
        return QString();
    const bool templateGroup = command.startsWith(QLatin1String("GETTEMPLATEGROUP_"));
    QString url = baseUrl + QStringLiteral("?CMD=") + command;
    for (const QString& key : keys) {
        QString value;
        // The fixed keys are tested first, so an entry of the same name in `values` has no effect
        // on them.
        if (key == QLatin1String("OS"))
            value = QLatin1String(kOsValue);
        else if (key == QLatin1String("TYPE"))
            value = QLatin1String(kTypeValue);
        else if (key == QLatin1String("CLIENTID"))
            value = QLatin1String(kClientIdValue);
        else if (key == QLatin1String("SITEID"))
            value = QLatin1String("");
        else if (key == QLatin1String("VER"))
            value = version;
        else if (key == QLatin1String("PARAM") && templateGroup && !values.contains(key))
            value = QStringLiteral("4208");
        else
            value = values.value(key).toString();
        // Codes made of letters, digits and "-._~" read the same encoded.
        url += QLatin1Char('&') + key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    return url;
}

// Returned by value, so a caller can add to its own copy. The reply size limit is not part of it,
// which leaves list downloads using these options free of that limit.
net::HttpOptions KROServiceQuery::queryOptions()
{
    net::HttpOptions options;
    options.timeoutMs = kTimeoutMs;
    options.connectTimeoutMs = kTimeoutMs;
    options.bypassCache = true;
    return options;
}

std::optional<QByteArray> KROServiceQuery::send(const QString& url)
{
    net::HttpOptions options = queryOptions();
    options.maxResponseBytes = kMaxReplyBytes;
    const net::HttpResponse response = net::HttpClient(options).get(url);
    if (!response.ok())
        return std::nullopt;
    return response.body;
}

std::optional<QByteArray> KROServiceQuery::utf8FromShiftJis(const QByteArray& bytes)
{
    // Windows' form of Shift_JIS is what services send under that name; the strict table first.
    std::optional<QByteArray> text = iconvToUtf8(bytes, "SHIFT_JIS");
    if (!text)
        text = iconvToUtf8(bytes, "CP932");
    if (!text)
        return std::nullopt;
    static const QRegularExpression declaration(
        QStringLiteral("^(\\s*<\\?xml[^>]*?encoding\\s*=\\s*)([\"'])[^\"']*\\2"));
    // The declaration has to change along with the bytes, or the parser would decode UTF-8 text as
    // Shift_JIS. Only the encoding name at the very start is replaced: encoding='Shift_JIS'
    // becomes encoding="UTF-8". Text without a declaration passes through unchanged.
    QString decoded = QString::fromUtf8(*text);
    decoded.replace(declaration, QStringLiteral("\\1\"UTF-8\""));
    return decoded.toUtf8();
}

std::optional<QVariantMap> KROServiceQuery::imageInfoFromReply(const QByteArray& shiftJisReply, const QString& value,
                                                               const QString& language)
{
    const std::optional<QByteArray> text = utf8FromShiftJis(shiftJisReply);
    std::unique_ptr<XmlDocument> doc = text ? parsedReply(*text) : nullptr;
    if (!doc)
        return std::nullopt;
    for (const XmlNode& check : doc->nodesForXPath(QStringLiteral("/images/check"))) {
        const QString checkLanguage = check.attributeForName(QStringLiteral("language"));
        // "ALL" and the wanted language rank equally, so the first matching item in reply order
        // wins, even when a later "check" names the language exactly.
        if (checkLanguage.compare(QLatin1String("ALL"), Qt::CaseInsensitive) != 0
            && checkLanguage.compare(language, Qt::CaseInsensitive) != 0)
            continue;
        for (const XmlNode& item : check.childElements()) {
            if (item.attributeForName(QStringLiteral("val")).compare(value, Qt::CaseInsensitive) != 0)
                continue;
            return QVariantMap{{QStringLiteral("url"), item.attributeForName(QStringLiteral("url"))},
                               {QStringLiteral("checksum"), item.attributeForName(QStringLiteral("checksum"))}};
        }
    }
    return std::nullopt;
}

std::optional<QVariantMap> KROServiceQuery::bannerInfoFromReply(const QByteArray& shiftJisReply, QStringList* vals)
{
    const std::optional<QByteArray> text = utf8FromShiftJis(shiftJisReply);
    std::unique_ptr<XmlDocument> doc = text ? parsedReply(*text) : nullptr;
    if (!doc)
        return std::nullopt;
    const std::vector<XmlNode> checks = doc->nodesForXPath(QStringLiteral("/banner/check"));
    if (checks.empty())
        return std::nullopt;
    QVariantMap result;
    for (const XmlNode& item : checks.front().childElements()) {
        const QString val = item.attributeForName(QStringLiteral("val"));
        // The map sorts by "val", so this list is what preserves the reply's order. It is appended
        // to, not cleared: a caller reusing a list keeps its old entries.
        if (vals)
            vals->append(val);
        // A repeated "val" replaces the earlier banner in the map but stands twice in `vals`, so
        // the two can differ in length.
        result.insert(val, QVariantMap{{QStringLiteral("link"), item.attributeForName(QStringLiteral("link"))},
                                       {QStringLiteral("img"), item.attributeForName(QStringLiteral("img"))},
                                       {QStringLiteral("checksum"),
                                        item.attributeForName(QStringLiteral("checksum"))}});
    }
    return result;
}

std::optional<QVariantMap> KROServiceQuery::newsInfoFromReply(const QByteArray& utf8Reply, const QString& kind,
                                                              QString* title, QString* url)
{
    // The decoded text is thrown away; decoding serves only to find malformed UTF-8 before the
    // parser sees the bytes.
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)QString(decoder.decode(utf8Reply));
    if (decoder.hasError())
        return std::nullopt;
    std::unique_ptr<XmlDocument> doc = parsedReply(utf8Reply);
    if (!doc)
        return std::nullopt;
    const XmlNode root = doc->rootElement();
    if (root.isNull() || StringExtensions::intValue(root.attributeForName(QStringLiteral("result"))) != 0)
        return std::nullopt;
    const std::vector<XmlNode> news = root.elementsForName(QStringLiteral("news"));
    if (news.empty())
        return std::nullopt;
    for (const XmlNode& entry : news.front().childElements()) {
        if (entry.name() != kind)
            continue;
        bool hasTitle = false;
        bool hasUrl = false;
        const QString entryTitle = entry.attributeForName(QStringLiteral("title"), &hasTitle);
        const QString entryUrl = entry.attributeForName(QStringLiteral("url"), &hasUrl);
        // The outputs are written only once an entry matches. On every return of nothing they keep
        // what the caller had in them.
        if (title)
            *title = hasTitle ? entryTitle : QString();
        if (url)
            *url = hasUrl ? entryUrl : QString();
        return QVariantMap{{QStringLiteral("link"), entryUrl},
                           {QStringLiteral("img"), entry.attributeForName(QStringLiteral("img"))},
                           {QStringLiteral("checksum"), entry.attributeForName(QStringLiteral("checksum"))}};
    }
    return std::nullopt;
}

} // namespace lumora
