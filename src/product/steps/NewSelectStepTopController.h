#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QLabel;
class QPushButton;

namespace lumora {

class MouseOverButton;
class ProductSelectionHost;

// The start step of the product-selection window: new book, book from a template, open a book
// file, the most recently opened books and the service's banner. Every choice goes to the window
// as "NextPageView"; the step opens nothing itself. The banner loader runs on its own thread
// from the step's start; closing the step stops and joins it.
class NewSelectStepTopController : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxUsedFiles = 5;

    explicit NewSelectStepTopController(ProductSelectionHost* host, QWidget* parent = nullptr);
    ~NewSelectStepTopController() override;

    // Starts the banner loader (once).
    void startBannerLoader();
    // Stops the banner loader and waits for it.
    void stopBannerLoader();

    void pushNewCreateBtn();
    void pushTemplateCreateBtn();
    void pushReadBookBtn();
    // A recent-book button by its index in the list of opened books.
    void buttonActions(int tag);
    // Builds the recent-book list from the list of opened books.
    void setUsedFiles();

    int selectIndex() const { return selectIndex_; }
    const std::vector<QPushButton*>& usedFileButtons() const { return buttons_; }
    QString topImageLink() const { return topImageLink_; }
    QLabel* bannerView() const { return imageView_; }
    MouseOverButton* newCreateButton() const { return newCreateBtn_; }
    MouseOverButton* templateCreateButton() const { return templateCreateBtn_; }
    MouseOverButton* readBookButton() const { return readBookBtn_; }
    // The banner loader has ended (tests).
    bool isBannerLoaderDone() const { return bannerDone_; }

    // The banner's file after a load: the cached file when its digest is `checksum`, else a
    // fresh download into the banner folder, checked before it replaces the cached one. An empty
    // text when there is no usable file. `cancel` stops a running download.
    static QString fetchBannerFile(const QVariantMap& info, const std::atomic<bool>* cancel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bannerLoader();
    void showBanner(const QString& file, const QString& link);
    void removeUsedFileButtons();

    ProductSelectionHost* host_;
    MouseOverButton* newCreateBtn_ = nullptr;
    MouseOverButton* templateCreateBtn_ = nullptr;
    MouseOverButton* readBookBtn_ = nullptr;
    QLabel* imageView_ = nullptr;
    QLabel* usedFilesImageView_ = nullptr;
    std::vector<QPushButton*> buttons_;
    int selectIndex_ = -1;
    QString topImageLink_;
    bool ignoreNextRelease_ = false;

    std::thread bannerThread_;
    std::atomic<bool> cancelBanner_{false};
    std::atomic<bool> bannerDone_{false};
};

} // namespace lumora
