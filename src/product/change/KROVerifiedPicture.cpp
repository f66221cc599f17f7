/*
 * Brings one local picture file into line with a checksum given by the caller. The fetch settles
 * both paths first, leaves early when the copy already matches, and otherwise downloads beside the
 * copy and hashes the result before the swap. Each failure after the download started removes the
 * temporary file.
 */
#include "product/change/KROVerifiedPicture.h"

#include "foundation/codec/KROSha256.h"
#include "platform/SafePath.h"
#include "platform/net/HttpClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace lumora {

namespace {
constexpr int kPictureTimeoutMs = 5000;
}

QString KROVerifiedPicture::temporaryName(const QString& name) { return QStringLiteral("temp_") + name; }

QString KROVerifiedPicture::localPath(const QString& folder, const QString& name)
{
    return safeJoinPath(folder, name).value_or(QString());
}

KROVerifiedPicture::Outcome KROVerifiedPicture::fetch(const QString& url, const QString& checksum, const QString& folder,
                                                      const QString& localName, const QString& temporaryName,
                                                      std::mutex* lock,
                                                      const std::atomic<bool>* cancel)
{
    const std::optional<QString> file = safeJoinPath(folder, localName);
    const std::optional<QString> temp = safeJoinPath(folder, temporaryName);
    if (!file || !temp || checksum.isEmpty())
        return Outcome::Refused;
    // Only the expected value is lowered, so the match relies on getFileSha256 giving lower-case
    // hex.
    if (QFileInfo::exists(*file) && KROSha256::getFileSha256(*file) == checksum.toLower())
        return Outcome::Current;
    if (!net::HttpClient::isAllowedUrl(url) || !QDir().mkpath(folder))
        return Outcome::Refused;
    if (cancel && cancel->load())
        return Outcome::Failed;
    net::HttpOptions options;
    options.timeoutMs = kPictureTimeoutMs;
    options.connectTimeoutMs = kPictureTimeoutMs;
    options.bypassCache = true;
    const net::HttpResponse response = net::HttpClient(options).download(url, *temp, {}, cancel);
    if (!response.ok() || !QFileInfo::exists(*temp)) {
        QFile::remove(*temp);
        return Outcome::Failed;
    }
    if (KROSha256::getFileSha256(*temp) != checksum.toLower()) {
        QFile::remove(*temp);
        return Outcome::Mismatch;
    }
    // Stays empty when the caller passes no lock; otherwise it holds the lock until return, so a
    // reader never meets the gap between remove and rename.
    std::unique_lock<std::mutex> guard;
    if (lock)
        guard = std::unique_lock<std::mutex>(*lock);
    // QFile::rename does not overwrite an existing file, so the old copy has to go first.
    QFile::remove(*file);
    if (!QFile::rename(*temp, *file)) {
        QFile::remove(*temp);
        return Outcome::Failed;
    }
    return Outcome::Replaced;
}

} // namespace lumora
