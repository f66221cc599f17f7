/*
 * A frameless full-screen dialog that shows a list of pages one at a time, all together or at real
 * size, with one current page shared by the three modes. setPages builds the navigator and the
 * image cache; the views ask previewImage, which draws through renderPage. Each mode method sets
 * _mode, switches the tab, lays out, fills its view and restarts the bar countdown. Timer ticks
 * and mouse moves change _barsShown, and updateButtons turns that state into visible and enabled
 * widgets. Pages are set before detachWatchThread, which picks the opening page from them.
 */
#include "output/preview/PreviewWindowController.h"

#include "foundation/AppServices.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/extensions/ImageExtensions.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "output/preview/PreviewControlView.h"
#include "output/preview/PreviewImageCache.h"
#include "output/preview/PreviewImageView.h"
#include "output/preview/PreviewModeChangeView.h"
#include "output/preview/PreviewPageStrip.h"
#include "output/preview/PreviewMouseOverButton.h"
#include "output/preview/PreviewRealSizeView.h"
#include "platform/Strings.h"
#include "platform/gfx/Image.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>

#include <cmath>

namespace lumora {

namespace {

// A page-button picture, or a drawn stand-in when the application has none of that name.
QPixmap previewButtonPixmap(const QString& name, const QString& glyph, const QColor& colour)
{
    const QImage shipped = ImageExtensions::imageNamed(name);
    if (!shipped.isNull())
        return QPixmap::fromImage(shipped);
    QPixmap pixmap(32, 28);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(colour);
    QFont font = p.font();
    font.setPixelSize(18);
    font.setBold(true);
    p.setFont(font);
    p.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return pixmap;
}

void setPreviewPageButtonImages(MouseOverButton* button, const QString& stem, const QString& glyph)
{
    button->setNormalImage(previewButtonPixmap(stem, glyph, QColor(220, 220, 220)));
    button->setMouseOverImage(previewButtonPixmap(stem + QStringLiteral("_hov"), glyph, Qt::white));
    button->setAlternateImage(previewButtonPixmap(stem + QStringLiteral("_pus"), glyph, QColor(160, 160, 160)));
    button->setDisabledImage(previewButtonPixmap(stem + QStringLiteral("_dis"), glyph, QColor(90, 90, 90)));
    button->setImage(button->normalImage());
    button->setFixedSize(32, 28);
}

} // namespace

PreviewWindowController::PreviewWindowController(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());

    _previewTabView = new QStackedWidget(this);
    _previewImageView = new PreviewImageView(this);
    // Without an installed factory create returns null and the plain icon list is built instead.
    // Just one of the two exists, so later code must test _pageStrip before it touches the list.
    if (std::unique_ptr<PreviewPageStrip> strip = PreviewPageStrip::create())
        _pageStrip = strip.release();
    if (!_pageStrip) {
        _previewThumbnailView = new QListWidget;
        _previewThumbnailView->setViewMode(QListView::IconMode);
        _previewThumbnailView->setResizeMode(QListView::Adjust);
        _previewThumbnailView->setMovement(QListView::Static);
        _previewThumbnailView->setIconSize(QSize(160, 120));
        _previewThumbnailView->setSpacing(12);
        _previewThumbnailView->setStyleSheet(
            QStringLiteral("QListWidget { background: black; color: white; border: 0; }"));
    }
    _previewScrollView = new QScrollArea;
    _previewScrollView->setStyleSheet(QStringLiteral("QScrollArea { background: black; border: 0; }"));
    _previewScrollView->viewport()->setStyleSheet(QStringLiteral("background: black;"));
    _previewRealSizeView = new PreviewRealSizeView(this, _previewScrollView);
    _previewScrollView->setWidget(_previewRealSizeView);
    // The real-size view sets its own size in setRealImage. A resizable widget would be stretched
    // to the viewport and lose that scale.
    _previewScrollView->setWidgetResizable(false);
    // The order of these additions fixes the tab numbers used by setCurrentIndex: 0 for one page,
    // 1 for the page list, 2 for real size.
    _previewTabView->addWidget(_previewImageView);
    if (_pageStrip)
        _previewTabView->addWidget(_pageStrip->stripWidget());
    else
        _previewTabView->addWidget(_previewThumbnailView);
    _previewTabView->addWidget(_previewScrollView);

    _pageChangeView = new PreviewControlView(this);
    auto* pageRow = new QHBoxLayout(_pageChangeView);
    pageRow->setContentsMargins(10, 6, 10, 6);
    _firstPageButton = new MouseOverButton(_pageChangeView);
    _prevPageButton = new MouseOverButton(_pageChangeView);
    _pageName = new QLabel(_pageChangeView);
    _pageName->setStyleSheet(QStringLiteral("color: white;"));
    _pageName->setAlignment(Qt::AlignCenter);
    _pageName->setMinimumWidth(160);
    _nextPageButton = new MouseOverButton(_pageChangeView);
    _lastPageButton = new MouseOverButton(_pageChangeView);
    setPreviewPageButtonImages(_firstPageButton, QStringLiteral("preview_btm_bt_prev"), QStringLiteral("|<"));
    setPreviewPageButtonImages(_prevPageButton, QStringLiteral("preview_btm_bt_backward"), QStringLiteral("<"));
    setPreviewPageButtonImages(_nextPageButton, QStringLiteral("preview_btm_bt_forward"), QStringLiteral(">"));
    setPreviewPageButtonImages(_lastPageButton, QStringLiteral("preview_btm_bt_next"), QStringLiteral(">|"));
    _nextPageButton->setToolTip(localizedString(QStringLiteral("STR_PREVIEW_P_NEXT_PAGE")));
    _prevPageButton->setToolTip(localizedString(QStringLiteral("STR_PREVIEW_P_PREV_PAGE")));
    _firstPageButton->setToolTip(localizedString(QStringLiteral("STR_PREVIEW_P_FIRST_PAGE")));
    _lastPageButton->setToolTip(localizedString(QStringLiteral("STR_PREVIEW_P_LAST_PAGE")));
    for (QWidget* w : std::initializer_list<QWidget*>{_firstPageButton, _prevPageButton, _pageName, _nextPageButton,
                                                      _lastPageButton})
        pageRow->addWidget(w);

    _modeChangeView = new PreviewModeChangeView(this);
    auto* modeRow = new QHBoxLayout(_modeChangeView);
    modeRow->setContentsMargins(8, 5, 8, 5);
    _finishImageButton = new PreviewMouseOverButton(_modeChangeView);
    _pageListButton = new PreviewMouseOverButton(_modeChangeView);
    _realSizeButton = new PreviewMouseOverButton(_modeChangeView);
    _closeButton = new PreviewMouseOverButton(_modeChangeView);
    _finishImageButton->setText(localizedString(QStringLiteral("STR_PREVIEW_ONE_PAGE_BTN")));
    _pageListButton->setText(localizedString(QStringLiteral("STR_PREVIEW_ALL_PAGE_BTN")));
    _realSizeButton->setText(localizedString(QStringLiteral("STR_PREVIEW_SCALE_BTN")));
    _closeButton->setText(localizedString(QStringLiteral("STR_PREVIEW_CLOSE_BTN")));
    for (PreviewMouseOverButton* b : {_finishImageButton, _pageListButton, _realSizeButton, _closeButton})
        modeRow->addWidget(b);

    connect(_finishImageButton, &QAbstractButton::clicked, this, [this] { finishImageMode(); });
    connect(_pageListButton, &QAbstractButton::clicked, this, [this] { pageListMode(); });
    connect(_realSizeButton, &QAbstractButton::clicked, this, [this] { realSizeMode(); });
    connect(_closeButton, &QAbstractButton::clicked, this, [this] { closePreview(); });
    connect(_nextPageButton, &QAbstractButton::clicked, this, [this] { nextPage(); });
    connect(_prevPageButton, &QAbstractButton::clicked, this, [this] { prevPage(); });
    connect(_firstPageButton, &QAbstractButton::clicked, this, [this] { firstPage(); });
    connect(_lastPageButton, &QAbstractButton::clicked, this, [this] { lastPage(); });
    if (_pageStrip) {
        // The page is selected before the mode changes, because finishImageMode draws whatever
        // page is current by then.
        _pageStrip->setPageClickHandler([this](qint64 index) {
            setSelectPage(static_cast<int>(index));
            finishImageMode();
        });
    } else {
        connect(_previewThumbnailView, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            setSelectPage(_previewThumbnailView->row(item));
            finishImageMode();
        });
    }
    // actionTriggered reports the user's handling of a bar. The setValue calls in realSizeMode and
    // in the drag do not emit it, so they do not hide the control bars from here.
    for (QScrollBar* bar : {_previewScrollView->horizontalScrollBar(), _previewScrollView->verticalScrollBar()})
        connect(bar, &QAbstractSlider::actionTriggered, this, [this](int) { hideControlButtonView(); });

    _watcher = new QTimer(this);
    _watcher->setInterval(static_cast<int>(PreviewBarCountdown::kTickSeconds * 1000));
    connect(_watcher, &QTimer::timeout, this, [this] { updateControlView(); });

    setMouseTracking(true);
    // Mouse moves go to whichever child lies under the pointer, so the filter sits on the
    // application and eventFilter sorts out the ones that belong to this window.
    qApp->installEventFilter(this);
    updateButtons();
    layoutBars();
}

PreviewWindowController::~PreviewWindowController()
{
    // The filter covers the whole application, so it comes off while the members that eventFilter
    // reads still exist.
    qApp->removeEventFilter(this);
}

double PreviewWindowController::displayDpi()
{
    const AppServices* services = AppServices::instance();
    const double dpi = services ? services->systemSettingKRODic().value(QStringLiteral("DISPLAY_DPI")).toDouble() : 0;
    // 72 stands in when there are no services yet, or when the setting is absent, not a number or
    // not positive. Callers can therefore rely on a positive value.
    return dpi > 0 ? dpi : 72.0;
}

// The page pointers are borrowed from the album, which keeps ownership and has to outlive their
// use here. A null album gives an empty list.
void PreviewWindowController::setAlbumObj(KROAlbumObject* album)
{
    std::vector<KROPageObject*> pages;
    if (album)
        for (const std::unique_ptr<KROPageObject>& page : album->pageObjects())
            pages.push_back(page.get());
    setPages(pages);
}

void PreviewWindowController::setPages(const std::vector<KROPageObject*>& pages)
{
    _pages = pages;
    buildPages();
}

void PreviewWindowController::buildPages()
{
    // A fresh navigator puts the current page back to 0, and a new cache goes with it because its
    // indexes refer to _pages. The cache calls renderPage for a picture it needs made, so both
    // must match the same list.
    _navigator = PreviewPageNavigator(static_cast<int>(_pages.size()));
    _cache = std::make_unique<PreviewImageCache>(PreviewImageCache::defaultFolder(), static_cast<int>(_pages.size()),
                                                 [this](int index, qreal ratio) { return renderPage(index, ratio); });
    if (_pageStrip) {
        layoutPageStrip();
        _pageStrip->createPreviewThumbnail(_pages);
        _pageStrip->setSelectThumbnail(0);
        // The icon list does not exist when there is a strip, so the code below must not be
        // reached.
        return;
    }
    _previewThumbnailView->clear();
    // Giving the list as parent also appends the item and makes the list its owner; clear() above
    // deleted the earlier ones.
    for (KROPageObject* page : _pages)
        new QListWidgetItem(page->getPageName(), _previewThumbnailView);
    makeListIcons();
}

void PreviewWindowController::makeListIcons()
{
    const qreal ratio = _previewThumbnailView->devicePixelRatioF();
    // Remembered so that eventFilter can tell when the icons were made for a different screen
    // density.
    _listIconRatio = ratio;
    // The box is in real pixels: 160 by 120 at ratio 2 becomes 320 by 240, and a page of 3000 by
    // 2000 is then drawn at 320 by 213.
    const QSizeF box = QSizeF(_previewThumbnailView->iconSize()) * ratio;
    for (int i = 0; i < _previewThumbnailView->count() && size_t(i) < _pages.size(); ++i) {
        QListWidgetItem* item = _previewThumbnailView->item(i);
        KROPageObject* page = _pages[size_t(i)];
        if (ratio > 1) {
            const QSize size = QSizeF(page->getPageWidth(), page->getPageHeight()).scaled(box, Qt::KeepAspectRatio).toSize();
            if (!size.isEmpty())
                if (const std::unique_ptr<gfx::Image> drawn =
                        page->thumbnailImageInRect(gfx::Rect(0, 0, size.width(), size.height()))) {
                    QPixmap icon = QPixmap::fromImage(drawn->toQImage());
                    // Marking the ratio makes the icon take up its logical size, here half its
                    // pixels, instead of appearing twice as large.
                    icon.setDevicePixelRatio(ratio);
                    item->setIcon(QIcon(icon));
                    continue;
                }
        }
        // Reached at ratio 1, or when the sharper drawing gave nothing. A page without a stored
        // thumbnail gets an empty icon, which pageListMode later takes as the sign to fill it.
        if (std::shared_ptr<const gfx::Image> thumb = page->thumbnailData())
            item->setIcon(QIcon(QPixmap::fromImage(thumb->toQImage())));
        else
            item->setIcon(QIcon());
    }
}

// The strip's cells tile the page-list area.
void PreviewWindowController::layoutPageStrip()
{
    if (!_pageStrip)
        return;
    const gfx::Rect area = PreviewModeState::tabRect(PreviewModeState::PageList, width(), height());
    // The widget takes the area's size before the grid is computed for that same area, so cells
    // and widget agree.
    _pageStrip->stripWidget()->resize(QSizeF(area.width(), area.height()).toSize());
    _pageStrip->setThumbnailSizePageCount(QSizeF(area.width(), area.height()), static_cast<qint64>(_pages.size()));
}

QImage PreviewWindowController::renderPage(int index, qreal ratio)
{
    // The index is used unchecked, so it must lie inside _pages; the cache is given the same page
    // count in buildPages.
    KROPageObject* page = _pages[index];
    const gfx::Rect finish = page->getFinishAreaRect();
    const double dpi = page->getDpi();
    // The negated test also catches a NaN dpi. The division below needs a positive value, and an
    // empty finish area has nothing to draw.
    if (!(dpi > 0) || finish.isEmpty())
        return QImage();
    // On a screen of a higher density the page is drawn on its real pixels, not enlarged.
    const double factor = displayDpi() / dpi * ratio;
    // With a finish area 3000 wide at 300 dpi, a display of 72 dpi and ratio 2, the factor is 0.48
    // and the picture 1440 pixels wide.
    const gfx::Rect target(0, 0, std::round(finish.width() * factor), std::round(finish.height() * factor));
    std::unique_ptr<gfx::Image> image = page->previewImageInRect(target, true);
    // The deep copy keeps the result independent of the gfx::Image, which is destroyed on return.
    return image ? image->toQImage().copy() : QImage();
}

QImage PreviewWindowController::previewImage(int index, qreal ratio)
{
    // Before the first setPages there is no cache, and callers get a null image.
    return _cache ? _cache->previewImage(index, ratio) : QImage();
}

KROPageObject* PreviewWindowController::currentPage() const
{
    const int i = _navigator.current();
    // The navigator stays at 0 even for an empty book, so the size test is what gives null there.
    return (i >= 0 && i < static_cast<int>(_pages.size())) ? _pages[i] : nullptr;
}

// Opens the preview in one-page mode at the requested page with both bars requested. No thread is
// involved: _watcher is a timer whose ticks arrive in the window's own event loop. It starts last,
// when page, mode and layout are in place.
void PreviewWindowController::detachWatchThread()
{
    _countdown = PreviewBarCountdown();
    setSelectPage(PreviewPageNavigator::initialPage(_initialPage, pageNum()));
    _mode.setMode(PreviewModeState::FinishImage);
    _previewTabView->setCurrentIndex(0);
    layoutBars();
    _previewImageView->setImage();
    _barsShown = true;
    updateButtons();
    _watcher->start();
}

// Brings the strip or list, the page name and the buttons into line with the page, but does not
// redraw the large views; moveTo and the click handlers do that afterwards.
void PreviewWindowController::setSelectPage(int index)
{
    _navigator.select(index);
    // The code from here on reads the navigator and not the argument, since select refuses an
    // index outside the book and keeps the old page.
    if (_pageStrip)
        _pageStrip->setSelectThumbnail(_navigator.current());
    else if (_previewThumbnailView->count() > _navigator.current())
        _previewThumbnailView->setCurrentRow(_navigator.current());
    if (KROPageObject* page = currentPage()) {
        const QString name = page->getPageName();
        if (!name.isEmpty() && name != _pageName->text())
            _pageName->setText(name);
    }
    updateButtons();
}

// The one place where _navigator, _mode and _barsShown are turned into enabled and visible
// widgets, so it must run after a change to them.
void PreviewWindowController::updateButtons()
{
    _nextPageButton->setEnabled(_navigator.nextEnabled());
    _lastPageButton->setEnabled(_navigator.lastEnabled());
    _prevPageButton->setEnabled(_navigator.previousEnabled());
    _firstPageButton->setEnabled(_navigator.firstEnabled());
    for (MouseOverButton* b : {_nextPageButton, _lastPageButton, _prevPageButton, _firstPageButton})
        if (!b->isEnabled())
            b->setImage(b->normalImage()); // no hover picture stays on a button that just went off
    _finishImageButton->setEnabled(_mode.modeButtonEnabled(PreviewModeState::FinishImage));
    _pageListButton->setEnabled(_mode.modeButtonEnabled(PreviewModeState::PageList));
    _realSizeButton->setEnabled(_mode.modeButtonEnabled(PreviewModeState::RealSize));
    // _barsShown is only a wish; the mode state decides whether the bar may appear in the present
    // mode.
    _pageChangeView->setVisible(_mode.navigationBarVisible(_barsShown));
    _modeChangeView->setVisible(_mode.modeBarVisible(_barsShown));
}

void PreviewWindowController::layoutBars()
{
    // The tab area depends on the mode as well as on the window size, so this has to run again
    // after each mode change.
    const gfx::Rect tab = PreviewModeState::tabRect(_mode.mode(), width(), height());
    _previewTabView->setGeometry(QRectF(tab.minX(), tab.minY(), tab.width(), tab.height()).toRect());
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // adjustSize comes first because the position is computed from the bar's own size.
    _pageChangeView->adjustSize();
    // Centred, and kept clear of a horizontal scroll bar: in a window 1080 high with a scroll bar
    // of 16 and a bar of 40, the top is at 1019.
    _pageChangeView->move((width() - _pageChangeView->width()) / 2, height() - scrollBar - 5 - _pageChangeView->height());
    _modeChangeView->adjustSize();
    _modeChangeView->move(width() - scrollBar - 5 - _modeChangeView->width(), 5);
    // Both bars overlap the tab area, so they are raised to stay above it.
    _pageChangeView->raise();
    _modeChangeView->raise();
}

void PreviewWindowController::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutBars();
    // The strip's cells follow the window: a grid worked out for the first size would keep
    // its cell size after the window goes full screen.
    if (_pageStrip) {
        layoutPageStrip();
        _pageStrip->relayout();
    }
}

// The mode methods and moveTo end here, so that after such an action the bars are asked for again
// and their countdown starts over.
void PreviewWindowController::restartCountdown()
{
    _countdown.restart();
    setAlphaValueAndDraw(true);
}

void PreviewWindowController::finishImageMode()
{
    _mode.setMode(PreviewModeState::FinishImage);
    _previewTabView->setCurrentIndex(0);
    layoutBars();
    // The picture is set after layoutBars, when the view has already been given its area for this
    // mode.
    _previewImageView->setImage();
    restartCountdown();
}

void PreviewWindowController::pageListMode()
{
    _mode.setMode(PreviewModeState::PageList);
    if (_pageStrip) {
        _previewTabView->setCurrentIndex(1);
        layoutBars();
        // The window or the page list may have changed since the last visit, so the grid is worked
        // out anew before the cells are placed.
        layoutPageStrip();
        _pageStrip->relayout();
        restartCountdown();
        return;
    }
    // Pages without a stored thumbnail show their preview picture, made once through the cache.
    for (int i = 0; i < _previewThumbnailView->count(); ++i) {
        QListWidgetItem* item = _previewThumbnailView->item(i);
        // Only empty icons are filled, so a later visit does not repeat the work for pages that
        // already have one. A page whose preview is null stays empty and is tried again next time.
        if (item->icon().isNull()) {
            const qreal ratio = _previewThumbnailView->devicePixelRatioF();
            const QImage image = previewImage(i, ratio);
            if (!image.isNull()) {
                // Scaled to real pixels and then marked with the ratio, as in makeListIcons, so
                // that both kinds of icon appear at the same size.
                QPixmap icon = QPixmap::fromImage(image.scaled(_previewThumbnailView->iconSize() * ratio,
                                                               Qt::KeepAspectRatio, Qt::SmoothTransformation));
                icon.setDevicePixelRatio(ratio);
                item->setIcon(QIcon(icon));
            }
        }
    }
    _previewTabView->setCurrentIndex(1);
    layoutBars();
    restartCountdown();
}

void PreviewWindowController::realSizeMode()
{
    // The warning is passed as a callback, and the mode state decides whether it is shown.
    // _alertRunner, when set, takes the place of the normal dialog.
    _mode.setMode(PreviewModeState::RealSize, [this] {
        PdfOutputAlert alert{QString(), localizedString(QStringLiteral("STR_WARNING_PREV_REAL_SCALE")),
                             {localizedString(QStringLiteral("STR_WARNING_PREV_REAL_SCALE_OK_BTN"))}};
        if (_alertRunner)
            _alertRunner(alert);
        else
            runPdfOutputAlert(alert);
    });
    _previewTabView->setCurrentIndex(2);
    layoutBars();
    _previewRealSizeView->setRealImage();
    // The scroll position is set after the page is loaded, because the bars' ranges follow the
    // size of the view and limit the values they accept.
    _previewScrollView->horizontalScrollBar()->setValue(0);
    _previewScrollView->verticalScrollBar()->setValue(10);
    _previewRealSizeView->setFocus();
    restartCountdown();
}

void PreviewWindowController::moveTo(PreviewPageNavigator::Move move)
{
    // The result is not used: at either end the page stays, but the steps below still run and the
    // bars come back. In page-list mode only the selection moves, as there is no large picture to
    // reload.
    _navigator.move(move);
    setSelectPage(_navigator.current());
    if (_mode.mode() == PreviewModeState::FinishImage)
        _previewImageView->setImage();
    else if (_mode.mode() == PreviewModeState::RealSize)
        _previewRealSizeView->setRealImage();
    restartCountdown();
}

void PreviewWindowController::nextPage() { moveTo(PreviewPageNavigator::Move::Next); }
void PreviewWindowController::prevPage() { moveTo(PreviewPageNavigator::Move::Previous); }
void PreviewWindowController::firstPage() { moveTo(PreviewPageNavigator::Move::First); }
void PreviewWindowController::lastPage() { moveTo(PreviewPageNavigator::Move::Last); }

void PreviewWindowController::closePreview()
{
    // While the countdown is paused a request to close is dropped, and the window and its timer go
    // on as before.
    if (_countdown.isPause())
        return;
    _watcher->stop();
    done(1);
}

// QDialog calls this for its own ways of closing, such as a close request from the window system.
// Sending it through closePreview stops the timer and respects the pause there too.
void PreviewWindowController::reject()
{
    closePreview();
}

// Changes visibility, not transparency. When the bars go, focus returns to the window so that it
// does not stay on a hidden button. In real-size mode the page view gets it last, whether the bars
// are shown or hidden.
void PreviewWindowController::setAlphaValueAndDraw(bool shown)
{
    _barsShown = shown;
    updateButtons();
    if (!shown)
        setFocus();
    if (_mode.mode() == PreviewModeState::RealSize)
        _previewRealSizeView->setFocus();
}

// Unlike setAlphaValueAndDraw this leaves the focus alone, which suits the real-size view calling
// it in the middle of a drag.
void PreviewWindowController::setHiddenChangeView(bool hidden)
{
    _barsShown = !hidden;
    updateButtons();
}

void PreviewWindowController::hideControlButtonView()
{
    // The countdown is told as well, so that its own state agrees with the bars being gone.
    _countdown.hideNow();
    setHiddenChangeView(true);
}

// Runs on each tick of _watcher. The countdown reports an action only when something should
// change; None leaves the bars and the focus untouched.
void PreviewWindowController::updateControlView()
{
    switch (_countdown.tick()) {
    case PreviewBarCountdown::Action::Show:
        setAlphaValueAndDraw(true);
        break;
    case PreviewBarCountdown::Action::Hide:
        setAlphaValueAndDraw(false);
        break;
    case PreviewBarCountdown::Action::None:
        break;
    }
}

void PreviewWindowController::mouseMoved()
{
    if (_countdown.mouseMoved() == PreviewBarCountdown::Action::Show)
        setAlphaValueAndDraw(true);
}

bool PreviewWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // A paint of the list at another pixel ratio shows that the window has changed screens. The
    // first test on the list pointer matters because it is not built when a strip is in use.
    if (event->type() == QEvent::Paint && _previewThumbnailView && watched == _previewThumbnailView->viewport() &&
        _previewThumbnailView->devicePixelRatioF() != _listIconRatio && !_listIconsQueued) {
        _listIconsQueued = true;
        // The icons are remade after the paint has finished, since changing them requests new
        // paints. The flag allows one pending call at a time, and the ratio is compared again
        // because the window may have moved back meanwhile.
        QTimer::singleShot(0, this, [this] {
            _listIconsQueued = false;
            if (_previewThumbnailView->devicePixelRatioF() != _listIconRatio)
                makeListIcons();
        });
    }
    if (event->type() == QEvent::MouseMove) {
        // The filter sees moves in the whole program; those over other windows, popups included,
        // must not bring the bars back.
        if (auto* w = qobject_cast<QWidget*>(watched); w && w->window() == this)
            mouseMoved();
    }
    return QDialog::eventFilter(watched, event);
}

void PreviewWindowController::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Handled here, so Escape does not reach QDialog's own key handling but ends in the same
        // closePreview.
        closePreview();
        return;
    case Qt::Key_Up:
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        prevPage();
        return;
    case Qt::Key_Down:
    case Qt::Key_Right:
    case Qt::Key_PageDown:
        nextPage();
        return;
    case Qt::Key_Home:
        firstPage();
        return;
    case Qt::Key_End:
        lastPage();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// isHidden tells whether the bar itself was hidden, so the answer is right even while the window
// is not on screen; isVisible would then be false in any case.
bool PreviewWindowController::navigationBarVisible() const { return !_pageChangeView->isHidden(); }
bool PreviewWindowController::modeBarVisible() const { return !_modeChangeView->isHidden(); }

bool PreviewWindowController::pageButtonEnabled(int move) const
{
    // The number is the value of the Move enum, 1 for next up to 4 for last. Another value matches
    // no case and gives false.
    switch (static_cast<PreviewPageNavigator::Move>(move)) {
    case PreviewPageNavigator::Move::Next:
        return _nextPageButton->isEnabled();
    case PreviewPageNavigator::Move::Previous:
        return _prevPageButton->isEnabled();
    case PreviewPageNavigator::Move::First:
        return _firstPageButton->isEnabled();
    case PreviewPageNavigator::Move::Last:
        return _lastPageButton->isEnabled();
    }
    return false;
}

// Reads the state back from the button, not from _mode, so it shows what the last updateButtons
// applied.
bool PreviewWindowController::modeButtonEnabled(PreviewModeState::Mode mode) const
{
    switch (mode) {
    case PreviewModeState::FinishImage:
        return _finishImageButton->isEnabled();
    case PreviewModeState::PageList:
        return _pageListButton->isEnabled();
    case PreviewModeState::RealSize:
        return _realSizeButton->isEnabled();
    }
    return false;
}

QString PreviewWindowController::pageName() const { return _pageName->text(); }

} // namespace lumora
