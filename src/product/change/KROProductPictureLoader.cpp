/*
 * Finds a product picture on a worker thread and hands its path to a callback on the main thread.
 * A run first offers the local copy, then asks the host for the picture's details and fetches the
 * file, with default.jpg as the last resort. At most one thread exists per loader, as start joins
 * the earlier one.
 */
#include "product/change/KROProductPictureLoader.h"

#include "foundation/utils/KROUtilsPaths.h"
#include "platform/MainThread.h"
#include "product/change/KROVerifiedPicture.h"
#include "product/change/ProductChangeHost.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace lumora {

// handOver is kept by reference and must outlive the loader.
KROProductPictureLoader::KROProductPictureLoader(ProductChangeHost* host, std::mutex& handOver, QObject* owner,
                                                 std::function<void(const QString& path)> show)
    : host_(host), handOver_(handOver), owner_(owner), show_(std::move(show))
{
}

KROProductPictureLoader::~KROProductPictureLoader() { wait(); }

// Blocks until the run has ended. The flag is cleared after the join, or the next run would count
// as cancelled from its start.
void KROProductPictureLoader::wait()
{
    if (!thread_.joinable())
        return;
    threadCancelFlag_ = true;
    thread_.join();
    threadCancelFlag_ = false;
}

QVariantMap KROProductPictureLoader::imageInfo() const
{
    const std::lock_guard<std::mutex> lock(fileLock_);
    return imageInfoDict_;
}

void KROProductPictureLoader::start(const QString& name)
{
    // Assigning to a std::thread that is still joinable would terminate the program.
    wait();
    threadStateFlag_ = true;
    thread_ = std::thread([this, name] { run(name); });
}

void KROProductPictureLoader::run(const QString& name)
{
    const std::lock_guard<std::mutex> handOver(handOver_);
    const QString folder = KROUtilsPaths::productImageRootFolderPath();
    const QString local = KROVerifiedPicture::localPath(folder, name + QStringLiteral(".jpg"));
    const QString fallback = folder + QStringLiteral("/default.jpg");
    QPointer<QObject> guard(owner_);
    // The callback is copied and owner_ is checked again on the main thread, since the owner may
    // be gone by the time the posted call runs.
    const auto show = [this, guard](const QString& path) {
        if (path.isEmpty() || !QFileInfo::exists(path) || threadCancelFlag_)
            return;
        auto callback = show_;
        runOnMainThread([guard, callback, path] {
            if (guard && callback)
                callback(path);
        });
    };
    if (!local.isEmpty())
        show(local);
    QVariantMap info;
    if (!threadCancelFlag_ && host_)
        info = host_->getImageInfoOfParam(name);
    {
        // The scope ends before the fetch, which is given the same non-recursive mutex.
        const std::lock_guard<std::mutex> lock(fileLock_);
        imageInfoDict_ = info;
    }
    const QString url = info.value(QStringLiteral("url")).toString();
    if (info.isEmpty() || local.isEmpty()) {
        show(!local.isEmpty() && QFileInfo::exists(local) ? local : fallback);
    } else if (!threadCancelFlag_) {
        isDownload_ = true;
        const KROVerifiedPicture::Outcome outcome = KROVerifiedPicture::fetch(
            url, info.value(QStringLiteral("checksum")).toString(), folder, name + QStringLiteral(".jpg"),
            KROVerifiedPicture::temporaryName(QUrl(url).fileName()), &fileLock_, &threadCancelFlag_);
        isDownload_ = false;
        const bool current =
            outcome == KROVerifiedPicture::Outcome::Replaced || outcome == KROVerifiedPicture::Outcome::Current;
        // After a failed fetch an older local file is still preferred to the default picture.
        show(current || QFileInfo::exists(local) ? local : fallback);
    }
    threadStateFlag_ = false;
}

} // namespace lumora
