// The service-interface queries the shell sends itself: product pictures, banners, news; and
// the pages of the service opened in the browser.
#include "app/delegate/KROAppllicationDelegate.h"

#include "services/KROServiceQuery.h"
#include "services/KROServiceWorker.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "platform/net/HttpClient.h"

#include <QUrl>

#include <chrono>
#include <future>

namespace lumora {

namespace {

// `work`'s result, made on the main thread. From another thread the caller waits for the hop and
// gives up once `cancel` is set: the main thread may be waiting for that very caller.
template <class T>
std::optional<T> onMainThread(std::function<T()> work, const std::atomic<bool>* cancel)
{
    // Already on the main thread, the work must run at once: queued and waited for, it would block
    // the very thread that has to run it.
    if (isMainThread())
        return work();
    // The queued work shares ownership of the promise, so it can still set its value after a
    // cancelled caller has returned. For the same reason `work` must hold its own copies of the
    // caller's locals, not references to them.
    auto promise = std::make_shared<std::promise<T>>();
    std::future<T> result = promise->get_future();
    runOnMainThread([promise, work = std::move(work)] { promise->set_value(work()); });
    // The cancel flag is looked at every 5 ms; with a null `cancel` the wait lasts until the work
    // has run.
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        if (cancel && cancel->load())
            return std::nullopt;
    return result.get();
}

} // namespace

QString KROAppllicationDelegate::serviceVersionString() const
{
    return getSystemValue(QStringLiteral("version-major")) + QLatin1Char('.')
           + getSystemValue(QStringLiteral("version-minor")) + QLatin1Char('.')
           + getSystemValue(QStringLiteral("version-revision")) + QLatin1Char('.')
           + getSystemValue(QStringLiteral("version-build"));
}

// Reads `systemSetting_` and the system values unguarded, so code on another thread has to get the
// address through the main thread, as getNewsInfo does, or be handed it ready made, as in
// fetchNewsOnOpening.
QString KROAppllicationDelegate::serviceQueryUrl(const QString& command, const QVariantMap& values) const
{
    return KROServiceQuery::queryUrl(KROServiceQuery::serviceBaseUrl(systemSetting_), command, values,
                                     serviceVersionString());
}

// Waits for the reply on the calling thread and passes no cancel flag. No reply and a reply
// without a matching entry both come back as an empty map.
QVariantMap KROAppllicationDelegate::getImageInfoOfParam(const QString& value)
{
    const std::optional<QByteArray> reply = KROServiceQuery::send(serviceQueryUrl(QStringLiteral("GETIMAGE")));
    if (!reply)
        return {};
    return KROServiceQuery::imageInfoFromReply(*reply, value, getSystemValue(QStringLiteral("language")))
        .value_or(QVariantMap());
}

// Without a reply the result is nullopt and `vals` is left untouched.
std::optional<QVariantMap> KROAppllicationDelegate::getBannerInfo(QStringList* vals)
{
    const QVariantMap attributes = UserDefaults::standard().dictionary(QStringLiteral("BookAttributes"));
    const QVariantMap values{{QStringLiteral("BOOKTYPE"), attributes.value(QStringLiteral("BookTypeKey"))},
                             {QStringLiteral("SIZE"), attributes.value(QStringLiteral("SizeKey"))},
                             {QStringLiteral("PAGE"), attributes.value(QStringLiteral("PageKey"))},
                             {QStringLiteral("FINISH"), attributes.value(QStringLiteral("FinishKey"))},
                             {QStringLiteral("PURPOSE"), bannerPurpose_},
                             {QStringLiteral("WEB"), bannerWeb_}};
    const std::optional<QByteArray> reply = KROServiceQuery::send(serviceQueryUrl(QStringLiteral("GETBANNER"), values));
    if (!reply)
        return std::nullopt;
    return KROServiceQuery::bannerInfoFromReply(*reply, vals);
}

// Can be called from a worker thread: the address is made on the main thread, the request runs on
// the caller's, and the banner texts are stored on the main thread again. Failure and cancellation
// both give an empty map.
QVariantMap KROAppllicationDelegate::getNewsInfo(const QString& kind, const std::atomic<bool>* cancel)
{
    // The settings and values the address is made of change on the main thread (an order's
    // temporary values, for one): they are read there, and only the wait is the caller's.
    const std::optional<QString> address =
        onMainThread<QString>([this] { return serviceQueryUrl(QStringLiteral("NEWS")); }, cancel);
    if (!address)
        return {};
    const std::optional<QByteArray> reply = KROServiceQuery::send(*address, cancel);
    if (!reply || (cancel && cancel->load()))
        return {};
    QString title;
    QString url;
    const std::optional<QVariantMap> info = KROServiceQuery::newsInfoFromReply(*reply, kind, &title, &url);
    if (!info)
        return {};
    // Just the "banner" kind is remembered in the members; for other kinds the caller gets the map
    // and nothing is stored.
    if (kind == QLatin1String("banner")) {
        const bool kept = onMainThread<bool>(
                              [this, title, url] {
                                  // A null string means the reply gave no such text, and the
                                  // earlier one stays; an empty but non-null string replaces it.
                                  if (!title.isNull())
                                      newsBannerTitleStr_ = title;
                                  if (!url.isNull())
                                      newsBannerUrlStr_ = url;
                                  // The value itself carries nothing: has_value() tells a finished
                                  // store from a cancelled wait.
                                  return true;
                              },
                              cancel)
                              .has_value();
        if (!kept)
            return {};
    }
    return *info;
}

KROServiceWorker& KROAppllicationDelegate::serviceWorker()
{
    if (!serviceWorker_)
        serviceWorker_ = std::make_unique<KROServiceWorker>();
    return *serviceWorker_;
}

void KROAppllicationDelegate::fetchNewsOnOpening()
{
    // Set before the worker starts, so the delivery that clears it cannot come first.
    newsAwaited_ = true;
    serviceWorker().run([this, url = serviceQueryUrl(QStringLiteral("NEWS"))](const std::atomic<bool>& cancel) {
        const std::optional<QByteArray> reply = KROServiceQuery::send(url, &cancel);
        // Read on the worker: a reply, however it is made, never holds up the window.
        QString title;
        QString address;
        const bool found =
            reply && KROServiceQuery::newsInfoFromReply(*reply, QStringLiteral("banner"), &title, &address);
        // The worker body touches no members; the changes to them are all left to this delivery,
        // which also runs when there was no reply, so that the waiting state ends either way.
        return KROServiceWorker::Delivery([this, found, title, address] {
            newsAwaited_ = false;
            if (found)
                setNewsInfo(address, title);
            // The request is read and cleared before the dialog opens, so it is served once at
            // most; with no book open it lapses.
            const bool due = newsDueOnArrival_;
            newsDueOnArrival_ = false;
            if (due && album_)
                displayNewsDlg(nullptr);
        });
    });
}

bool KROAppllicationDelegate::checkServerConnect(const QString& host) const
{
    (void)host;
    return true;
}

// False when the address is not an allowed one or no opener is installed; otherwise the opener's
// own answer.
bool KROAppllicationDelegate::openServiceLink(const QString& param) const
{
    const QString address = serviceQueryUrl(QStringLiteral("LINK"), {{QStringLiteral("PARAM"), param}});
    if (!net::HttpClient::isAllowedUrl(address) || !urlOpener_)
        return false;
    return urlOpener_(QUrl(address, QUrl::StrictMode));
}

} // namespace lumora
