/*
 * Builds the frame that the tab panes share and keeps its tab buttons, scroller, status line and
 * size slider in step with the grid. A tab click stores the index in the tab array controller and
 * then posts a notification, from which panes repaint their buttons. Horizontal scrolling runs
 * both ways: actions on the pane's scroller move the scroll area's hidden bar, and changes of that
 * bar are mirrored back, with _syncingScroller breaking the loop. On destruction the observers,
 * the list fetches and the grid's threads end in that order.
 */
#include "tabmenu/LORMenuView.h"

#include "foundation/controls/KROSlider.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/extensions/ImageExtensions.h"
#include "foundation/utils/KROUtils.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/grid/LORTabMenuThumbnailView.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"
#include "tabmenu/LORTabArrayController.h"
#include "tabmenu/LORTabMenuManager.h"
#include "tabmenu/LORTabMenuViewController.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

// The scroller counts in fractions of the travel, not in pixels, so its range stays fixed while
// the grid's width changes.
constexpr int kScrollerRange = 10000;

struct TabButtonSpec {
    const char* image;
    const char* label;
};
// The position in this table is the tab index that selectTab and buttonChange work with, so
// reordering the rows changes which tab a button opens.
constexpr TabButtonSpec kTabButtons[7] = {
    {"tab_btn_img", "STR_TAB_BUTTON_PICTURE"}, {"tab_btn_page", "STR_TAB_BUTTON_PAGE"},
    {"tab_btn_box", "STR_TAB_BUTTON_BOX"},     {"tab_btn_illust", "STR_TAB_BUTTON_ILLUST"},
    {"tab_btn_mask", "STR_TAB_BUTTON_MASK"},   {"tab_btn_bg", "STR_TAB_BUTTON_BOARD"},
    {"tab_btn_design", "STR_TAB_BUTTON_DESIGN"},
};

// A button face drawn from its label: light for normal, darker for pressed and mouse-over.
// Every tab's view carries the same row of buttons, so each face is drawn once (kept as an
// image: a pixmap may not outlive the application).
QPixmap labelFace(const QString& label, const QColor& fill, const QColor& text)
{
    static QHash<QString, QImage> drawn;
    // The key holds the label and both colours, as the same label is drawn once per button state.
    const QString key = label + QLatin1Char('\n') + QString::number(fill.rgba()) + QLatin1Char(' ') +
                        QString::number(text.rgba());
    auto it = drawn.constFind(key);
    if (it == drawn.constEnd()) {
        QFont font;
        font.setPixelSize(12);
        // The label gets 8 pixels on either side, and a very short one still gives a button 28
        // wide.
        const int width = std::max(28, QFontMetrics(font).horizontalAdvance(label) + 16);
        QImage face(width, 22, QImage::Format_ARGB32_Premultiplied);
        face.fill(Qt::transparent);
        QPainter p(&face);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QColor(150, 150, 150));
        p.setBrush(fill);
        // The half-pixel offset centres the one-pixel outline on whole pixels, and the size of
        // width - 1 by 21 keeps it inside the 22-pixel face.
        p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, 21), 4, 4);
        p.setFont(font);
        p.setPen(text);
        p.drawText(QRect(0, 0, width, 22), Qt::AlignCenter, label);
        // The painter must let go of the image before it is stored and shared.
        p.end();
        it = drawn.insert(key, face);
    }
    return QPixmap::fromImage(*it);
}

// The fallback is an argument, so the caller has already drawn it, or taken it from labelFace's
// store, even when the named image exists.
QPixmap namedOr(const QString& name, const QPixmap& fallback)
{
    const QImage image = ImageExtensions::imageNamed(name);
    return image.isNull() ? fallback : QPixmap::fromImage(image);
}

} // namespace

MouseOverButton* LORMenuView::makeImageButton(const QString& baseName, const QString& label, QWidget* parent)
{
    auto* button = new MouseOverButton(parent);
    const QPixmap normal = namedOr(baseName, labelFace(label, QColor(246, 246, 247), Qt::black));
    const QPixmap pushed = namedOr(baseName + QStringLiteral("_pus"), labelFace(label, QColor(92, 120, 170), Qt::white));
    const QPixmap over = namedOr(baseName + QStringLiteral("_ovr"), labelFace(label, QColor(220, 228, 240), Qt::black));
    const QPixmap disabled =
        namedOr(baseName + QStringLiteral("_dis"), labelFace(label, QColor(240, 240, 240), QColor(170, 170, 170)));
    button->setImage(normal);
    button->setNormalImage(normal);
    button->setAlternateImage(pushed);
    button->setMouseOverImage(over);
    button->setDisabledImage(disabled);
    // The normal image sets the size for all states, so the row does not shift when a button is
    // pressed or hovered over.
    button->setFixedSize(normal.size());
    return button;
}

LORMenuView::LORMenuView(LORTabMenuThumbnailView* grid, QWidget* parent) : QWidget(parent), _thumbnailView(grid)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(kHeaderH);
    _headerRow = new QHBoxLayout(header);
    _headerRow->setContentsMargins(4, 2, 4, 2);
    _headerRow->setSpacing(2);
    for (int i = 0; i < 7; ++i) {
        MouseOverButton* button = makeImageButton(QLatin1String(kTabButtons[i].image),
                                                  localizedString(QLatin1String(kTabButtons[i].label)), header);
        // A click on a checkable button toggles it, so clicking the current tab would uncheck it;
        // buttonChange sets the checks again from the stored index.
        button->setCheckable(true);
        button->setObjectName(QLatin1String(kTabButtons[i].image));
        connect(button, &QAbstractButton::clicked, this, [this, i] { selectTab(i); });
        _tabButtons[size_t(i)] = button;
        _headerRow->addWidget(button);
    }
    _headerRow->addStretch(1);
    column->addWidget(header);

    auto* tools = new QWidget(this);
    tools->setFixedHeight(kToolbarH);
    _toolRow = new QHBoxLayout(tools);
    _toolRow->setContentsMargins(4, 2, 4, 2);
    _toolRow->setSpacing(4);
    _thumbnailSliderBtn = makeImageButton(QStringLiteral("tabtool_btn_enlarge"),
                                          localizedString(QStringLiteral("STR_TAB_BUTTON_SIZE")), tools);
    connect(_thumbnailSliderBtn, &QAbstractButton::clicked, this, [this] { openThumbnailSliderWnd(); });
    column->addWidget(tools);

    _scrollView = new QScrollArea(this);
    _scrollView->setFrameShape(QFrame::NoFrame);
    // The bar is hidden but still holds the grid's scroll position; the scroller below the grid
    // stands in for it.
    _scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The grid keeps its own width, which may exceed the viewport's; the scroller logic compares
    // the two.
    _scrollView->setWidgetResizable(false);
    // The scroll area takes ownership of the grid here, so the pane does not delete it itself.
    _scrollView->setWidget(grid);
    column->addWidget(_scrollView, 1);

    auto* bottom = new QWidget(this);
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(4, 0, 4, 0);
    _statusLabel = new QLabel(bottom);
    _statusLabel->setObjectName(QStringLiteral("statusLabel"));
    bottomRow->addWidget(_statusLabel);
    _scrollerHorizon = new QScrollBar(Qt::Horizontal, bottom);
    _scrollerHorizon->setRange(0, kScrollerRange);
    _scrollerHorizon->setValue(0);
    _scrollerHorizon->hide();
    bottomRow->addWidget(_scrollerHorizon, 1);
    // The height is fixed, so the grid's area does not jump when the scroller is shown or hidden.
    bottom->setFixedHeight(std::max(15, _scrollerHorizon->sizeHint().height()));
    column->addWidget(bottom);
    // Qt emits actionTriggered for user actions but not for setValue, so horizonScrollUpdate can
    // set the value without coming back here.
    connect(_scrollerHorizon, &QScrollBar::actionTriggered, this, [this](int action) { horizontalScroll(action); });
    // Keeps the pane's scroller in step when the grid scrolls by itself (keys, wheel, drags).
    connect(_scrollView->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!_syncingScroller)
            horizonScrollUpdate();
    });

    NotificationCenter& center = NotificationCenter::defaultCenter();
    _observers.emplace_back(center, center.addObserver(QStringLiteral("DockingTabChanged"), [this](const Notification&) {
        // The notice may be posted from another thread, while widgets may be touched on the main
        // thread only.
        runOnMainThreadAndWait([this] { handleDockingTabChanged(); });
    }));
    _observers.emplace_back(center, center.addObserver(QStringLiteral("ChangeScrollDirection"), [this](const Notification& n) {
        // The notice carries a view type as its object, and a pane of another type ignores it.
        if (n.object.toLongLong() == _viewType)
            runOnMainThreadAndWait([this] { horizonScrollUpdate(); });
    }));
}

LORMenuView::~LORMenuView()
{
    // The observers' lambdas capture the pane, so they go first and no notice can start work
    // during the teardown.
    _observers.clear();
    endListFetches();
    // The grid's threads call back into the pane: they end while the pane is still whole.
    _thumbnailView->stopThumbnailThreads();
    _thumbnailView->stopObserveFolder();
}

void LORMenuView::setFolderPath(const QString& path)
{
    if (path == _folderPath)
        return;
    // The path is stored before the listing starts. To list the same folder again, use
    // updateFolder, since an equal path returns above.
    _folderPath = path;
    _thumbnailView->makeBackgroundImageArray(path, true);
}

bool LORMenuView::isDraggingObj() const { return _thumbnailView->isDraggingObj(); }

// ---- layout and scrolling ----------------------------------------------------------------------

void LORMenuView::adjustScrollView()
{
    // The grid's display arguments come first, because the scroller update reads the grid's width.
    _thumbnailView->setRelatedDispArg(true);
    horizonScrollUpdate();
}

void LORMenuView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    adjustScrollView();
}

bool LORMenuView::isHorizonScrollerNecessary() const
{
    return _allowScrollerShow && _scrollView->viewport()->width() < _thumbnailView->width();
}

void LORMenuView::horizonScrollUpdate()
{
    const double visibleWidth = _scrollView->viewport()->width();
    const double gridWidth = _thumbnailView->width();
    // Past this point the grid is wider than the viewport, which keeps the divisor gridWidth -
    // visibleWidth above zero.
    if (!isHorizonScrollerNecessary() || gridWidth <= visibleWidth) {
        _scrollerHorizon->hide();
        return;
    }
    const double visibleX = _scrollView->horizontalScrollBar()->value();
    const double proportion = visibleWidth / gridWidth;
    // Qt draws the knob as pageStep / (range + pageStep), and this solves for the visible share. A
    // viewport of 400 over a grid of 1000 shows 0.4, giving a page step of 6667, and 6667 / 16667
    // is 0.4 again.
    _scrollerHorizon->setPageStep(int(std::lround(proportion * kScrollerRange / std::max(1e-6, 1 - proportion))));
    // The value is the share of the travel already covered: with 600 pixels of travel, an offset
    // of 300 gives 5000.
    _scrollerHorizon->setValue(int(std::lround(visibleX / (gridWidth - visibleWidth) * kScrollerRange)));
    _scrollerHorizon->show();
}

// Qt has already moved sliderPosition when this runs, but not yet the value. Steps are counted in
// grid pixels from the hidden bar's offset, and the resulting position is written back for Qt to
// take as the value.
void LORMenuView::horizontalScroll(int action)
{
    QScrollBar* clip = _scrollView->horizontalScrollBar();
    const double x = clip->value();
    const double step = std::trunc(double(_scrollView->viewport()->width()));
    const double range = double(_thumbnailView->width()) - _scrollView->viewport()->width();
    double next;
    switch (action) {
    case QAbstractSlider::SliderPageStepSub:
        next = x - step;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        next = x + step;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        next = x - kLineScroll;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        next = x + kLineScroll;
        break;
    default:
        // Drags and jumps to either end already carry their target in sliderPosition: with 600
        // pixels of travel, position 2500 gives an offset of 150.
        next = std::floor(range * double(_scrollerHorizon->sliderPosition()) / kScrollerRange);
        break;
    }
    // The inner max keeps the upper bound from falling below 0 when the grid is narrower than the
    // viewport, as std::clamp requires ordered bounds.
    next = std::clamp(next, 0.0, std::max(0.0, range));
    // Moving the hidden bar emits valueChanged, whose handler would otherwise set the scroller
    // again in the middle of this action.
    _syncingScroller = true;
    // This replaces Qt's own step. A page forward from 100 with a viewport of 400 and a travel of
    // 600 ends at 500, which is position 8333.
    _scrollerHorizon->setSliderPosition(range > 0 ? int(std::lround(next / range * kScrollerRange)) : 0);
    clip->setValue(int(std::lround(next)));
    _syncingScroller = false;
}

void LORMenuView::updateWindowSize()
{
    _thumbnailView->update();
    horizonScrollUpdate();
}

void LORMenuView::adjustThumbnaiView()
{
    _thumbnailView->setRelatedDispArg(true);
    updateWindowSize();
}

void LORMenuView::setThumbRate(double rate)
{
    // The rate goes in before the display arguments are set, and the scroller comes last because
    // it depends on the grid's width.
    _thumbnailView->setThumbnailSizeRate(rate);
    _thumbnailView->setRelatedDispArg(true);
    updateWindowSize();
}

// ---- tabs --------------------------------------------------------------------------------------

void LORMenuView::selectTab(qint64 index)
{
    // The index must be stored before the notice is posted, because handleDockingTabChanged reads
    // it from the controller and not from the notice.
    if (_tabArrayController)
        _tabArrayController->selectionIndex = index;
    NotificationCenter::defaultCenter().post(QStringLiteral("DockingTabChanged"));
    NotificationCenter::defaultCenter().post(QStringLiteral("OpenPane"));
    runDownloadMaterialThread(index);
}

void LORMenuView::handleDockingTabChanged()
{
    _scrollView->horizontalScrollBar()->setSingleStep(kLineScroll);
    // The page step is taken from the viewport's current width, so it is renewed at each tab
    // change.
    _scrollView->horizontalScrollBar()->setPageStep(_scrollView->viewport()->width());
    horizonScrollUpdate();
    if (_tabArrayController)
        buttonChange(_tabArrayController->selectionIndex);
}

void LORMenuView::buttonChange(qint64 index)
{
    // An index outside the seven tabs leaves the buttons as they were.
    if (index < 0 || index > 6)
        return;
    for (int i = 0; i < 7; ++i) {
        MouseOverButton* button = _tabButtons[size_t(i)];
        // Putting the normal image back clears a pressed or hover face left over from the click.
        button->setImage(button->normalImage());
        button->setChecked(i == index);
    }
}

// ---- status line -------------------------------------------------------------------------------

void LORMenuView::waitTumbnail()
{
    _isUpdateNow = true;
    _statusLabel->setText(localizedString(QStringLiteral("STR_PAIN_COMMON_STATUS_BAR_UPDATING")));
}

void LORMenuView::updateTumbnail()
{
    // The flag is cleared before the early return, so a pane still waiting for its list no longer
    // counts as updating.
    _isUpdateNow = false;
    // A list the service has not given yet is not an empty one.
    if (isAwaitingList()) {
        _statusLabel->setText(localizedString(QStringLiteral("STR_PAIN_COMMON_STATUS_BAR_LOADING")));
        return;
    }
    _statusLabel->setText(localizedString(QStringLiteral("STR_PAIN_COMMON_STATUS_BAR_FILE_COUNT"))
                              .arg(_thumbnailView->viewArray().size()));
}

QString LORMenuView::statusText() const { return _statusLabel->text(); }

// ---- materials ---------------------------------------------------------------------------------

qint64 LORMenuView::getDownloadType(qint64 tabType) { return tabType >= 2 && tabType <= 6 ? tabType - 2 : -1; }

// Tab types 2 to 6 become download types 0 to 4, while 0 and 1 give -1 and stop here.
void LORMenuView::runDownloadMaterialThread(qint64 tabType)
{
    // The picture and page panes download nothing, nor does a pane showing the user's own files.
    if (_thumbnailView->isUserData() || getDownloadType(tabType) < 0)
        return;
    // Without a manager the request is dropped, not queued.
    if (LORMaterialManager* manager = materialManager())
        manager->runDownloadMaterialThread(getDownloadType(tabType));
}

// ---- size slider -------------------------------------------------------------------------------

double LORMenuView::rateOfSliderValue(double value) { return std::clamp(value / 100.0 + 0.5, 0.5, 1.5); }

void LORMenuView::openThumbnailSliderWnd()
{
    KROSliderWindowController& slider = KROSliderWindowController::sharedInstance();
    // The slider window is a single shared one, so the pane makes itself the delegate before
    // showing it, and the moves then come to this pane.
    slider.setDelegate(this);
    slider.setBackgroundColor();
    const QPoint bottomCentre = _thumbnailSliderBtn->mapToGlobal(
        QPoint(_thumbnailSliderBtn->width() / 2, _thumbnailSliderBtn->height()));
    slider.setPosition(QPointF(bottomCentre), true);
    // This is the inverse of rateOfSliderValue: a rate of 1.0 puts the knob at 50, and 1.5 at 100.
    slider.setSliderPosition((_thumbnailView->thumbnailSizeRate() - 0.5) * 100);
    slider.show();
}

void LORMenuView::movedThumbnailSlider(KROSlider* slider)
{
    // The move is posted together with the grid's type; the grid's rate is not changed here.
    KROSliderWindowController::postChangeThumbnailSize(slider, int(_thumbnailView->type()), this);
}

void LORMenuView::selectThumbnailRate(double value, qint64 index)
{
    // A slider value of 80 gives a rate of 1.3, and values outside 0 to 100 end at 0.5 or 1.5.
    const double rate = rateOfSliderValue(value);
    if (_tabArrayController) {
        // The entry is replaced as a whole, so the pane's type and folder are written again along
        // with the new rate.
        _tabArrayController->replaceEntry(index, LORTabArrayController::entry(_viewType, _folderPath, rate));
        if (LORTabMenuViewController* controller = LORTabMenuManager::sharedInstance().getDockingWindowController())
            controller->updateTabArrayController(index);
    }
    _thumbnailView->setThumbnailSizeRate(rate);
    _thumbnailView->setRelatedDispArg(true);
}

// ---- commands ----------------------------------------------------------------------------------

void LORMenuView::updateFolder() { _thumbnailView->makeBackgroundImageArray(_folderPath, true); }

void LORMenuView::deleteSelectedFile() { _thumbnailView->deleteSelectedFile(); }

void LORMenuView::openProperty() { _thumbnailView->openProperty(); }

void LORMenuView::openReferenceFolder()
{
    // The folder is made when it is missing, so that there is something to open; an empty path or
    // a folder that cannot be made ends the command silently.
    if (_folderPath.isEmpty() || !KROUtils::makeDirectory(_folderPath))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(_folderPath));
}

} // namespace lumora
