#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace lumora {

class OrderOptionalItem;

// The option pictures of the order form, cached in the optional-item picture folder. A row's
// picture is named by its goods code and the extension of its address, the default picture by
// the last component of its address; each name must be one plain component. Pictures are
// fetched over https only (plain http to a loopback host), one at a time on a worker of this
// object's own: a new request stops the running one and waits for it, and the destructor stops
// and joins it. A download lands in a temporary file and is renamed into place once complete,
// so a shown picture is never partial.
class OrderOptionPictures : public QObject {
    Q_OBJECT
public:
    explicit OrderOptionPictures(QObject* parent = nullptr);
    ~OrderOptionPictures() override;

    // "<goodsCd>.<extension of the address's path>" in the cache folder; nothing when the code
    // or the extension cannot be one plain name.
    static std::optional<QString> rowPicturePath(const QString& goodsCd, const QString& url);
    // The last path component of the address in the cache folder.
    static std::optional<QString> defaultPicturePath(const QString& url);

    // --- over the option rows of the order form and the wizard ---
    using Rows = std::vector<std::unique_ptr<OrderOptionalItem>>;
    // The cache file of row `index`'s picture; for any other index the default picture's, its
    // known cache path first. Empty when the names cannot be files of the cache.
    static QString cachePathForRow(const Rows& rows, qint64 index, const QString& defaultCachePath,
                                   const QString& defaultUrl);
    // The address row `index`'s picture comes from; the default's for any other index.
    static QString urlForRow(const Rows& rows, qint64 index, const QString& defaultUrl);
    // The goods code of the first row whose picture comes from `url`.
    static std::optional<QString> goodsCdForUrl(const Rows& rows, const QString& url);

    // Fetches `url` into `path` unless the file is there, then announces it with `ready`.
    void fetch(qint64 index, const QString& url, const QString& path);
    void stop();
    bool isWorking() const { return working_.load(); }

Q_SIGNALS:
    // On the main thread: the picture of `index` is complete at `path`.
    void ready(qint64 index, const QString& path);
    // On the main thread: the picture of `index` could not be had.
    void failed(qint64 index);

private:
    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::atomic<bool> working_{false};
};

} // namespace lumora
