#pragma once

#include <QDialog>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <mutex>
#include <thread>

class QLabel;

namespace lumora {

class MouseOverButton;
class ProductChangeHost;

// The finish-choice dialog: varnish, gloss or matte, with the service's "book_finish" banner
// above the three buttons. The modal run ends with 0 (varnish), 1 (gloss), 2 (matte) or -1
// (Cancel or the close box). The banner thread starts when the dialog is made and is joined
// when it goes; the banner's copy and its temporary file are single safe names in the banner
// folder, and a download replaces the copy only when its SHA-256 is the service's.
class SelectFinishingWindowController : public QDialog {
    Q_OBJECT
public:
    explicit SelectFinishingWindowController(ProductChangeHost* host, QWidget* parent = nullptr);
    ~SelectFinishingWindowController() override;

    int runModal();
    int retCode() const { return _retCode; }

    void clickVarnish() { finish(0); }
    void clickGloss() { finish(1); }
    void clickMatte() { finish(2); }
    void clickCancel() { finish(-1); }
    // Enables the buttons named by the entries' "Finishing_Name" ("varnish", "gloss", "matte").
    void setEnabledButton(const QVariantList& finishes);
    // Shows the banner and gives the three buttons their pictures and title.
    void initialControls(const QImage& picture);

    // Waits until the banner thread has ended.
    void waitBannerThread();
    bool isBannerShown() const { return bannerShown_; }
    MouseOverButton* varnishButton() const { return _varnishButton; }
    MouseOverButton* glossButton() const { return _glossButton; }
    MouseOverButton* matteButton() const { return _matteButton; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void finish(int code);
    void startDownload();

    ProductChangeHost* host_ = nullptr;
    int _retCode = -1;
    QVariantMap _bannerInfoDict;
    std::atomic<bool> _threadStateFlag{false};
    std::atomic<bool> _threadCancelFlag{false};
    std::thread bannerThread_;
    std::mutex bannerLock_;
    bool bannerShown_ = false;
    QLabel* _guidanceLabel = nullptr;
    QLabel* _imageView = nullptr;
    MouseOverButton* _varnishButton = nullptr;
    MouseOverButton* _glossButton = nullptr;
    MouseOverButton* _matteButton = nullptr;
    MouseOverButton* _cancelButton = nullptr;
};

} // namespace lumora
