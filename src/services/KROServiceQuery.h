#pragma once

#include "platform/net/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace lumora {

// The service interface's query convention: the base address, "?CMD=" and the command, then the
// command's keys in their fixed order, each value percent-encoded; sent as a plain GET with a
// 5-second time-out past every cache, no credentials. Also the readers of the replies the
// application shell asks for itself (pictures, banners, news). Outside addresses are fetched
// only over https; plain http only on this machine.
class KROServiceQuery {
public:
    KROServiceQuery() = delete;

    // The service interface's address when the system settings name none.
    static constexpr const char* kBuiltInServiceUrl = "https://service.zudidodi.example/lumora/if.php";
    // "OS", "TYPE" and "CLIENTID" of every query.
    static constexpr const char* kOsValue = "M";
    static constexpr const char* kTypeValue = "C";
    static constexpr const char* kClientIdValue = "KN1";
    static constexpr int kTimeoutMs = 5000;

    // "URL" "LINK" of the system settings, taken as it stands; the built-in address without it.
    static QString serviceBaseUrl(const QVariantMap& systemSettings);
    // The keys after "CMD", in order; empty for a command the program does not send. "LINK"
    // carries "SITEID" for the pages that belong to a site (update notes, prices, account and
    // order-form help).
    static QStringList commandKeys(const QString& command, const QString& linkParam = QString());
    // The whole address. "OS", "TYPE", "CLIENTID", "SITEID" (empty) and "VER" are the fixed
    // values; "PARAM" is empty unless `values` gives it (the template-group commands send
    // "4208"); every other key comes from `values`, empty when missing. Null for an unknown
    // command.
    static QString queryUrl(const QString& baseUrl, const QString& command, const QVariantMap& values,
                            const QString& version);
    // How every query and list download goes out: the query time-out, no cache.
    static net::HttpOptions queryOptions();
    // The reply of a query; nothing on any transport failure or an HTTP error status.
    // A set `cancel` stops it (nothing).
    static std::optional<QByteArray> send(const QString& url, const std::atomic<bool>* cancel = nullptr);

    // Text of a reply in Shift_JIS, its XML declaration then naming UTF-8 so the parser reads the
    // decoded text as it is. Nothing when the bytes are no Shift_JIS.
    static std::optional<QByteArray> utf8FromShiftJis(const QByteArray& bytes);

    // "GETIMAGE": {"url", "checksum"} of the first element whose "val" is `value` (any case)
    // inside a "check" for all languages or for `language`. Nothing when none matches.
    static std::optional<QVariantMap> imageInfoFromReply(const QByteArray& shiftJisReply, const QString& value,
                                                         const QString& language);
    // "GETBANNER": the first "check"'s banners, "val" -> {"link", "img", "checksum"}; every
    // "val" is appended to `vals` in reply order. Nothing without a "check".
    static std::optional<QVariantMap> bannerInfoFromReply(const QByteArray& shiftJisReply, QStringList* vals);
    // "NEWS": {"link", "img", "checksum"} of the first child of the first "news" element named
    // `kind`, with its "title" and "url" (null when missing) in the outputs. Nothing when the
    // root's "result" is not 0 or there is no such entry.
    static std::optional<QVariantMap> newsInfoFromReply(const QByteArray& utf8Reply, const QString& kind,
                                                        QString* title, QString* url);
};

} // namespace lumora
