#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace lumora {

class ProductChangeHost;

// The product picture thread of the product-change window and the older new-book dialog: for a
// picture name it shows the local copy "<name>.jpg" of the product picture folder, asks the
// service for the picture and, when the copy is missing or its SHA-256 differs, downloads it
// into "temp_" and the address's file name and moves it over the copy once the checksum holds;
// without an answer it shows the copy or "default.jpg". One thread at a time per loader; a new
// start stops and joins the running one, and so does the loader's end. Threads of one kind of
// window hand over on the lock the window names.
class KROProductPictureLoader {
public:
    // `show` runs on the main thread with the file to show, while `owner` lives.
    KROProductPictureLoader(ProductChangeHost* host, std::mutex& handOver, QObject* owner,
                            std::function<void(const QString& path)> show);
    ~KROProductPictureLoader();

    void start(const QString& name);
    void wait();
    bool isRunning() const { return threadStateFlag_; }
    // Held while the copy is replaced; readers of the copy take it too.
    std::mutex& fileLock() { return fileLock_; }
    QVariantMap imageInfo() const;

private:
    void run(const QString& name);

    ProductChangeHost* host_;
    std::mutex& handOver_;
    QObject* owner_;
    std::function<void(const QString&)> show_;
    mutable std::mutex fileLock_;
    QVariantMap imageInfoDict_;
    std::atomic<bool> threadStateFlag_{false};
    std::atomic<bool> threadCancelFlag_{false};
    std::atomic<bool> isDownload_{false};
    std::thread thread_;
};

} // namespace lumora
