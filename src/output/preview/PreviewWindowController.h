#pragma once

#include "output/dialogs/PdfOutputAlert.h"
#include "output/preview/PreviewBarCountdown.h"
#include "output/preview/PreviewModeState.h"
#include "output/preview/PreviewPageNavigator.h"

#include <QDialog>
#include <QImage>

#include <memory>
#include <vector>

class QLabel;
class QListWidget;
class QScrollArea;
class QStackedWidget;
class QTimer;

namespace lumora {

class KROAlbumObject;
class KROPageObject;
class MouseOverButton;
class PreviewControlView;
class PreviewImageCache;
class PreviewImageView;
class PreviewModeChangeView;
class PreviewMouseOverButton;
class PreviewPageStrip;
class PreviewRealSizeView;

// The preview: the book as it will be printed, in a borderless full-screen window on black,
// run modally. Three views (one finished page, the page list, one page at its real size), a
// mode bar at the top right and a page bar at the bottom centre that hide after a few seconds
// without pointer movement.
class PreviewWindowController : public QDialog {
    Q_OBJECT
public:
    explicit PreviewWindowController(QWidget* parent = nullptr);
    ~PreviewWindowController() override;

    // The book shown; the page count is the book's own.
    void setAlbumObj(KROAlbumObject* album);
    // The pages shown, for a caller without a whole book.
    void setPages(const std::vector<KROPageObject*>& pages);
    void setInitialPage(int page) { _initialPage = page; }
    // Starts the bar watcher and shows the first page.
    void detachWatchThread();
    void setAlertRunner(PdfOutputAlertRunner runner) { _alertRunner = std::move(runner); }

    // Actions.
    void finishImageMode();
    void pageListMode();
    void realSizeMode();
    void nextPage();
    void prevPage();
    void firstPage();
    void lastPage();
    void closePreview();

    // Offered to the views.
    // The preview image of a page for a screen of that device pixel ratio.
    QImage previewImage(int index, qreal ratio = 1);
    KROPageObject* currentPage() const;
    int currentIndex() const { return _navigator.current(); }
    void hideControlButtonView();
    void setIsPause(bool pause) { _countdown.setPause(pause); }
    void setHiddenChangeView(bool hidden);
    // Dots per inch of the screen ("DISPLAY_DPI"), 72 when unset.
    static double displayDpi();

    // One tick of the bar watcher (a tenth of a second).
    void updateControlView();
    void mouseMoved();

    // State.
    PreviewModeState::Mode mode() const { return _mode.mode(); }
    int pageNum() const { return static_cast<int>(_pages.size()); }
    bool navigationBarVisible() const;
    bool modeBarVisible() const;
    bool pageButtonEnabled(int move) const; // PreviewPageNavigator::Move values
    bool modeButtonEnabled(PreviewModeState::Mode mode) const;
    QString pageName() const;
    const PreviewImageCache* cache() const { return _cache.get(); }
    PreviewImageView* previewImageView() const { return _previewImageView; }
    PreviewRealSizeView* previewRealSizeView() const { return _previewRealSizeView; }
    // The page strip of the page-list mode; null when the shell installed none.
    PreviewPageStrip* pageStrip() const { return _pageStrip; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The page list's icons (without a page strip): the stored thumbnails, and on a dense screen
    // each page drawn on its icon's device pixels; made again when the list is painted at another
    // ratio.
    void makeListIcons();
    void reject() override;

private:
    void buildPages();
    void setSelectPage(int index);
    void moveTo(PreviewPageNavigator::Move move);
    void restartCountdown();
    void setAlphaValueAndDraw(bool shown);
    void layoutBars();
    void layoutPageStrip();
    void updateButtons();
    QImage renderPage(int index, qreal ratio);

    QStackedWidget* _previewTabView = nullptr;
    PreviewControlView* _pageChangeView = nullptr;
    PreviewModeChangeView* _modeChangeView = nullptr;
    PreviewMouseOverButton* _finishImageButton = nullptr;
    PreviewMouseOverButton* _pageListButton = nullptr;
    PreviewMouseOverButton* _realSizeButton = nullptr;
    PreviewMouseOverButton* _closeButton = nullptr;
    MouseOverButton* _nextPageButton = nullptr;
    MouseOverButton* _prevPageButton = nullptr;
    MouseOverButton* _firstPageButton = nullptr;
    MouseOverButton* _lastPageButton = nullptr;
    QLabel* _pageName = nullptr;
    QListWidget* _previewThumbnailView = nullptr;
    // The device pixel ratio the list's icons were made for.
    qreal _listIconRatio = 1;
    bool _listIconsQueued = false;
    PreviewPageStrip* _pageStrip = nullptr; // owned by the tab view, as its widget
    std::vector<KROPageObject*> _pages;
    int _initialPage = 0;
    PreviewRealSizeView* _previewRealSizeView = nullptr;
    std::unique_ptr<PreviewImageCache> _cache;
    PreviewImageView* _previewImageView = nullptr;
    QScrollArea* _previewScrollView = nullptr;
    QTimer* _watcher = nullptr;
    PreviewBarCountdown _countdown;
    PreviewModeState _mode;
    PreviewPageNavigator _navigator;
    bool _barsShown = true;
    PdfOutputAlertRunner _alertRunner;
};

} // namespace lumora
