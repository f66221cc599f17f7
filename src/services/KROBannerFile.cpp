/*
 * Keeps a local copy of a banner picture in step with its listed checksum and hands out its path
 * for reading. Fetching tries the cached file by digest first, then downloads into a temporary
 * neighbour and swaps that in under the file lock, which loading a picture takes too. Both mutexes
 * are created on first use and shared by the whole process.
 */
#include "services/KROBannerFile.h"

#include "foundation/codec/KROSha256.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/SafePath.h"
#include "platform/net/HttpClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <optional>

namespace lumora {

namespace {

constexpr int kBannerTimeoutMs = 5000;

} // namespace

std::mutex& KROBannerFile::fileLock()
{
    static std::mutex lock;
    return lock;
}

QImage KROBannerFile::load(const QString& file)
{
    const std::lock_guard<std::mutex> guard(fileLock());
    return QImage(file);
}

std::mutex& KROBannerFile::stopBannerThreadMutex()
{
    static std::mutex lock;
    return lock;
}

QString KROBannerFile::fetch(const QVariantMap& info, const std::atomic<bool>* cancel)
{
    const QString img = info.value(QStringLiteral("img")).toString();
    if (img.isEmpty())
        return QString();
    const QString folder = KROUtilsPaths::bannerImageRootFolderPath();
    if (!QDir().mkpath(folder))
        return QString();
    const QString name = QUrl(img).fileName();
    const std::optional<QString> file = safeJoinPath(folder, name);
    const std::optional<QString> temp = safeJoinPath(folder, QStringLiteral("temp_") + name);
    if (name.isEmpty() || !file || !temp)
        return QString();
    const QString checksum = info.value(QStringLiteral("checksum")).toString();
    // A matching digest ends the call here, with no network access.
    if (QFileInfo::exists(*file) && KROSha256::getFileSha256(*file) == checksum)
        return *file;

    net::HttpOptions options;
    options.timeoutMs = kBannerTimeoutMs;
    options.connectTimeoutMs = kBannerTimeoutMs;
    options.bypassCache = true;
    const net::HttpResponse response = net::HttpClient(options).download(img, *temp, {}, cancel);
    // The flag is tested again because a cancel may arrive just after the download has succeeded;
    // the temporary file is then dropped.
    if (response.ok() && QFileInfo::exists(*temp) && !(cancel && cancel->load())) {
        if (KROSha256::getFileSha256(*temp) == checksum) {
            const std::lock_guard<std::mutex> guard(fileLock());
            // QFile::rename does not overwrite an existing file, so the old one has to go first;
            // the lock hides the gap from load().
            QFile::remove(*file);
            QFile::rename(*temp, *file);
        } else {
            QFile::remove(*temp);
        }
    } else {
        QFile::remove(*temp);
    }
    // Also reached after a failed download or a digest mismatch, so an older cached file is still
    // handed out if there is one.
    return QFileInfo::exists(*file) ? *file : QString();
}

} // namespace lumora
