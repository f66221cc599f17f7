/*
 * Works out where an option's picture is cached and downloads it when it is not there yet. A
 * caller takes the path and address from the static helpers and hands them to fetch, whose worker
 * thread queues the outcome to the main thread as a signal. Each request has its own cancel flag,
 * shared with its worker, through which stop ends it. The thread handle and the flag pointer have
 * no lock, so fetch and stop belong on one thread.
 */
#include "order/form/OrderOptionPictures.h"

#include "foundation/utils/KROUtilsPaths.h"
#include "order/wizard/OrderOptionalItem.h"
#include "platform/MainThread.h"
#include "platform/SafePath.h"
#include "platform/net/HttpClient.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

namespace lumora {

namespace {

QString folder() { return KROUtilsPaths::optionalItemImageRootFolderPath(); }

QString lastComponent(const QString& url)
{
    // Only the address's path counts: /a/b.png followed by ?v=2 gives b.png.
    const QUrl address(url);
    return address.isValid() ? QFileInfo(address.path()).fileName() : QString();
}

} // namespace

OrderOptionPictures::OrderOptionPictures(QObject* parent) : QObject(parent) {}

OrderOptionPictures::~OrderOptionPictures() { stop(); }

std::optional<QString> OrderOptionPictures::rowPicturePath(const QString& goodsCd, const QString& url)
{
    // The suffix is what follows the last dot, so goods code 12 with a path ending in x.jpg is
    // cached as 12.jpg. A name without a suffix fails the pattern below.
    const QString extension = QFileInfo(lastComponent(url)).suffix();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    if (goodsCd.isEmpty() || !plain.match(extension).hasMatch())
        return std::nullopt;
    return safeJoinPath(folder(), goodsCd + QLatin1Char('.') + extension);
}

std::optional<QString> OrderOptionPictures::defaultPicturePath(const QString& url)
{
    const QString name = lastComponent(url);
    if (name.isEmpty())
        return std::nullopt;
    return safeJoinPath(folder(), name);
}

void OrderOptionPictures::stop()
{
    // The flag must be raised before the join, or the caller would wait for the whole download.
    if (cancel_)
        cancel_->store(true);
    if (worker_.joinable())
        worker_.join();
    cancel_.reset();
}

void OrderOptionPictures::fetch(qint64 index, const QString& url, const QString& path)
{
    // Assigning to a std::thread that is still joinable terminates the program, and even a
    // finished worker stays joinable until it is joined.
    stop();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    cancel_ = cancel;
    // Set before the thread starts; otherwise a quick worker could clear it first and it would
    // then stay true.
    working_ = true;
    QPointer<OrderOptionPictures> self(this);
    worker_ = std::thread([this, self, index, url, path, cancel] {
        // A file already in the cache counts as success without any network access.
        bool ok = QFileInfo(path).isFile();
        if (!ok && !cancel->load() && net::HttpClient::isAllowedUrl(url)) {
            // The folder's parents belong to the application and exist; only the folder is made.
            QDir().mkdir(folder());
            if (QFileInfo(folder()).isDir()) {
                net::HttpOptions options;
                options.timeoutMs = 5000;
                options.bypassCache = true;
                options.maxResponseBytes = 16ll * 1024 * 1024;
                ok = net::HttpClient(options).download(url, path, {}, cancel.get()).ok();
            }
        }
        // Cleared before the result is queued, and for a cancelled request too.
        working_ = false;
        if (cancel->load())
            return;
        // The object may be gone by the time the queued call runs, so the guarded pointer is
        // tested there, on the main thread.
        runQueued(
            this,
            [self, index, path, ok] {
                if (!self)
                    return;
                if (ok)
                    Q_EMIT self->ready(index, path);
                else
                    Q_EMIT self->failed(index);
            });
    });
}

QString OrderOptionPictures::cachePathForRow(const Rows& rows, qint64 index, const QString& defaultCachePath,
                                             const QString& defaultUrl)
{
    if (index >= 0 && index < qint64(rows.size())) {
        const QVariantMap item = rows[size_t(index)]->itemInfoDic();
        // A row whose names are refused gives an empty path and does not fall back to the default
        // picture.
        return rowPicturePath(item.value(QStringLiteral("optGoodsCd")).toString(),
                              item.value(QStringLiteral("optImgUrl")).toString())
            .value_or(QString());
    }
    if (!defaultCachePath.isEmpty())
        return defaultCachePath;
    return defaultPicturePath(defaultUrl).value_or(QString());
}

QString OrderOptionPictures::urlForRow(const Rows& rows, qint64 index, const QString& defaultUrl)
{
    if (index >= 0 && index < qint64(rows.size()))
        return rows[size_t(index)]->itemInfoDic().value(QStringLiteral("optImgUrl")).toString();
    return defaultUrl;
}

std::optional<QString> OrderOptionPictures::goodsCdForUrl(const Rows& rows, const QString& url)
{
    for (const auto& row : rows)
        if (row->itemInfoDic().value(QStringLiteral("optImgUrl")).toString() == url)
            return row->itemInfoDic().value(QStringLiteral("optGoodsCd")).toString();
    return std::nullopt;
}

} // namespace lumora
