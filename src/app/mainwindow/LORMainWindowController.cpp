/*
 * Builds the main window, with a collapsible split that holds the tab menu and the operation area
 * beside a fixed-width tool button column, and keeps it in step with the current page. Album
 * notifications drive page binding: the page is remembered here and handed to the operation area.
 * Split positions are worked out from the scroller width and the heights of the tab menu's current
 * pane. Two static functions derive button states from a page or a selection; the decide methods
 * run them on the document view's page, cache the result and push it to the sinks if set.
 */
#include "app/mainwindow/LORMainWindowController.h"

#include "app/mainwindow/LORDocumentMainView.h"
#include "app/mainwindow/LOROperationViewController.h"
#include "app/mainwindow/LORSplitView.h"
#include "app/mainwindow/LORTopViewController.h"
#include "editor/KRODocumentView.h"
#include "model/page/KROPageObject.h"
#include "model/page/KROUndoManager.h"
#include "objects/KROObject.h"
#include "objects/KROObjectTypes.h"
#include "objects/PictureObject.h"
#include "platform/Strings.h"
#include "materials/grid/LORTabMenuThumbnailView.h"
#include "propertybar/AppMenuViewController.h"
#include "tabmenu/LORMenuView.h"
#include "tabmenu/LORTabMenuView.h"
#include "tabmenu/LORTabMenuViewController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace lumora {

namespace {

constexpr double kSplitMaximum = 282;
constexpr double kSplitMinimumBeyondScroller = 26;

// The zero-margin layout lets the content fill the place edge to edge; callers add their widget
// through layout(). The parent owns the place.
QWidget* makePlace(const char* name, QWidget* parent)
{
    auto* place = new QWidget(parent);
    place->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    return place;
}

// A null object or one that is no PictureObject gives false, since dynamic_cast then yields null.
bool holdsPicture(const KROObject* object)
{
    const auto* picture = dynamic_cast<const PictureObject*>(object);
    return picture && picture->hasImage();
}

} // namespace

LORMainWindowController::LORMainWindowController(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("LORMainWindow"));
    // The window shows the application's icon, which the start-up sets after the first frame.
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    splitView_ = new LORSplitView(central);
    tabMenuPlace_ = makePlace("tabMenuPlace", splitView_);
    tabMenuPlace_->setMinimumHeight(0);
    tabMenuCtrl_ = new LORTabMenuViewController(tabMenuPlace_);
    tabMenuPlace_->layout()->addWidget(tabMenuCtrl_);
    operation_ = new LOROperationViewController(splitView_);
    splitView_->addWidget(tabMenuPlace_);
    splitView_->addWidget(operation_);
    splitView_->setStretchFactor(0, 0);
    splitView_->setStretchFactor(1, 1);
    splitView_->setConstrain([](double proposed) { return constrainSplitPosition(proposed); });
    // The split view reports "collapsed", while updateView takes the opposite sense, hence the
    // negation.
    splitView_->setStateChangedHandler([this](bool collapsed) { tabMenuCtrl_->updateView(!collapsed); });
    row->addWidget(splitView_, 1);

    toolButtonPlace_ = makePlace("toolButtonPlace", central);
    toolButtonPlace_->setFixedWidth(64);
    row->addWidget(toolButtonPlace_);

    // A child of the central widget but not in the row layout, so it takes no space there and
    // starts hidden.
    top_ = new LORTopViewController(central);
    top_->hide();

    setCentralWidget(central);
    resize(kDefaultWidth, kDefaultHeight);
    // The property bar's align menu: its items follow the arrangement rules when it opens.
    alignSink_ = [](int button, bool enable) { AppMenuViewController::sharedInstance().enableButton(button, enable); };
    AppMenuViewController::sharedInstance().setAlignMenuDecider([this] { decideAlignButtonsEnabled(); });
    observe();
}

LORMainWindowController::~LORMainWindowController()
{
    // The observers' lambdas capture this window and reach into its child widgets, so their
    // handles go first, before any part of the window is torn down.
    observers_.clear();
    // The tab menu's threads hop to the main thread: they end while every widget is whole.
    tabMenuCtrl_->stopThumbnailThreads();
}

void LORMainWindowController::observe()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // A missing "page" entry, or one of another type, gives a null pointer, which then unbinds the
    // current page.
    const auto pageOf = [](const Notification& n) {
        return n.userInfo.value(QStringLiteral("page")).value<KROPageObject*>();
    };
    observers_.emplace_back(center, center.addObserver(QStringLiteral("AlbumDidCreate"), [this, pageOf](const Notification& n) {
        // Bind before posting: observers of "DidSetPageObject" that ask this window for its page
        // must already get the new one. "AlbumDidCreateChange" below binds in the same way but
        // posts nothing.
        setPageObject(pageOf(n));
        NotificationCenter::defaultCenter().post(QStringLiteral("DidSetPageObject"), QVariant(), n.userInfo, this);
    }));
    observers_.emplace_back(center, center.addObserver(QStringLiteral("AlbumDidCreateChange"),
                                                       [this, pageOf](const Notification& n) { setPageObject(pageOf(n)); }));
    observers_.emplace_back(center, center.addObserver(QStringLiteral("DeleteCurrentAlbum"), [this](const Notification&) {
        operation_->setPageObject(nullptr);
        page_ = nullptr;
    }));
    observers_.emplace_back(center, center.addObserver(QStringLiteral("OpenPane"), [this](const Notification&) {
        // An open split gives no state change to react to, so the tab menu is updated directly in
        // that case. For a collapsed one, the handler set in the constructor does the update when
        // the split view reports the change.
        if (splitView_->isCollapseDivider())
            splitView_->expandDivider();
        else
            tabMenuCtrl_->updateView(true);
    }));
}

KRODocumentView* LORMainWindowController::documentView() const { return operation_->documentMainView()->documentView(); }

LORDocumentMainView* LORMainWindowController::documentMainView() const { return operation_->documentMainView(); }

void LORMainWindowController::setPageObject(KROPageObject* page)
{
    page_ = page;
    operation_->setPageObject(page);
}

qint64 LORMainWindowController::getPageNum() const { return page_ ? page_->getPageNum() : -1; }

// --- frame and split ---

double LORMainWindowController::constrainSplitPosition(double proposed)
{
    const double scroller = QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 15;
    const double minimum = scroller + kSplitMinimumBeyondScroller;
    // The maximum is applied last, so it wins if the two limits ever cross. With a scroller of 15
    // the minimum is 41: a proposed 10 becomes 41, 300 becomes 282, and 200 stays.
    return std::min(std::max(proposed, minimum), kSplitMaximum);
}

double LORMainWindowController::computedSplitPosition() const
{
    const double scroller = QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 15;
    // The position is cut to whole pixels. With the fallback height 120 and a scroller of 15 it is
    // 120 + 15 + 47 = 182. The same scroller + 28 + 18 + 1 is subtracted in tabThumbnailHeight(),
    // so the two sums must change together.
    return std::trunc(tabThumbnailHeight() + scroller + 28 + 18 + 1);
}

double LORMainWindowController::tabThumbnailHeight() const
{
    // A reported height wins over anything measured, and stays in force until another is reported.
    if (tabThumbnailHeight_)
        return *tabThumbnailHeight_;
    const LORMenuView* pane = tabMenuCtrl_->tabView() ? tabMenuCtrl_->tabView()->currentTabViewItem() : nullptr;
    const auto* column = pane ? qobject_cast<const QBoxLayout*>(pane->layout()) : nullptr;
    if (!column || !pane->thumbnailView())
        return 120;
    // The pane's rows above and below its grid: its tab buttons, tool bar and status line.
    const QMargins margins = column->contentsMargins();
    double around = margins.top() + margins.bottom();
    int rows = 0;
    for (int i = 0; i < column->count(); ++i) {
        QLayoutItem* item = column->itemAt(i);
        // Hidden widgets and spacers count as empty and add no height. The scroll view is skipped
        // because it holds the grid, whose height is added separately at the end.
        if (item->isEmpty() || (pane->scrollView() && item->widget() == pane->scrollView()))
            continue;
        around += item->sizeHint().height();
        ++rows;
    }
    // One gap per counted row. Spacing can be negative when the layout has no single value for it,
    // so it is held to at least 0.
    around += std::max(0, column->spacing()) * rows;
    const double scroller = QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 15;
    // Only the excess over what computedSplitPosition() adds anyway is counted. With rows of 90
    // around the grid and a scroller of 15, the excess is 90 - 62 = 28; a thumbnail height of 120
    // gives 148, and the split becomes 148 + 62 = 210. Rows below 62 add nothing.
    return double(pane->thumbnailView()->heightOfThumbnail()) + std::max(0.0, around - (scroller + 28 + 18 + 1));
}

void LORMainWindowController::initialWindow(const QVariantMap& windowsInfo)
{
    const QVariantMap rect = windowsInfo.value(QStringLiteral("windowRect")).toMap();
    const char* const keys[] = {"x", "y", "width", "height"};
    bool complete = !rect.isEmpty();
    bool anyNonNegative = false;
    double values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = rect.value(QLatin1String(keys[i])).toDouble(&ok);
        complete = complete && ok;
        anyNonNegative = anyNonNegative || (ok && values[i] >= 0);
    }
    // All four values must be present and numeric, and at least one must not be negative. A frame
    // at x -50, y -20 with size 1100 by 780 is therefore restored, while four values of -1 fall
    // through to centring.
    if (complete && anyNonNegative) {
        setGeometry(QRect(int(values[0]), int(values[1]), int(values[2]), int(values[3])));
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        setGeometry(frame);
    }
    // The split view gets its size now, so the position can be applied before the first show.
    centralWidget()->resize(size());
    if (QLayout* layout = centralWidget()->layout())
        layout->activate();

    bool ok = false;
    const double split = windowsInfo.value(QStringLiteral("splitPosition")).toDouble(&ok);
    // A missing, non-numeric or negative position falls back to the computed one; 0 counts as
    // stored.
    if (windowsInfo.contains(QStringLiteral("splitPosition")) && ok && split >= 0)
        setDividerPosition(split);
    else
        setDividerPosition(computedSplitPosition());
}

void LORMainWindowController::setDividerPosition(double position) { splitView_->setDividerPosition(position); }

double LORMainWindowController::dividerPosition() const { return splitView_->dividerPosition(); }

// --- enabling rules ---

LORMainWindowController::ToolButtonStates LORMainWindowController::toolButtonStates(const KROPageObject* page,
                                                                                    bool editingTextInPlace)
{
    ToolButtonStates states;
    // Without a page, or during in-place text editing, every button including the order button
    // stays off.
    if (!page || editingTextInPlace)
        return states;
    bool unlocked = false, rotatable = false, effect = false;
    for (KROObject* object : page->getSelectedObjectArray()) {
        unlocked = unlocked || !object->isLocked();
        // An unlocked box that holds a picture counts as rotatable even if canRotate() denies it.
        // One matching object in the selection is enough for each flag, and an empty selection
        // leaves all three false.
        rotatable = rotatable || object->canRotate() ||
                    (object->objectType() == kObjectTypeBox && !object->isLocked() && holdsPicture(object));
        effect = effect || object->imageEffect() != nullptr;
    }
    bool anyBox = false;
    // This looks at every object on the page, selected or not.
    for (KROObject* object : page->getObjectArray())
        anyBox = anyBox || object->objectType() == kObjectTypeBox;
    // Everything is switched on first and the conditional buttons are then overwritten, so the
    // fill has to come before them. Indexes not named below stay enabled whenever there is a page
    // and no text editing.
    states.buttons.fill(true);
    states.order = true;
    const KROUndoManager* undo = page->undoManager();
    states.buttons[0] = undo && undo->canUndo();
    states.buttons[1] = undo && undo->canRedo();
    states.buttons[10] = unlocked;
    states.buttons[3] = rotatable;
    states.buttons[4] = rotatable;
    states.buttons[5] = effect;
    states.buttons[9] = anyBox;
    return states;
}

std::array<bool, LORMainWindowController::kAlignButtonCount>
LORMainWindowController::alignButtonStates(const std::vector<KROObject*>& selected)
{
    std::array<bool, kAlignButtonCount> states{};
    // The last selected object is the reference. It counts as movable like the others, but does
    // not by itself enable buttons 6 and 7.
    const KROObject* reference = selected.empty() ? nullptr : selected.back();
    int movable = 0;
    bool otherMovable = false;
    for (const KROObject* object : selected) {
        if (!object->canMove())
            continue;
        ++movable;
        otherMovable = otherMovable || object != reference;
    }
    // With two objects selected and only the reference movable, 0 to 5 are on and 6 to 9 off. If
    // only the other one is movable, 6 and 7 come on too. A single selected object enables
    // nothing.
    for (int i = 0; i <= 5; ++i)
        states[i] = selected.size() > 1 && movable > 0;
    states[6] = states[7] = otherMovable;
    states[8] = states[9] = movable >= 3;
    return states;
}

void LORMainWindowController::decideToolButtonsEnabled()
{
    const KROPageObject* page = documentView()->getPageObject();
    // With no provider set, text editing counts as not in progress. The result is stored before
    // the sink check, so toolButtons() is current even without a sink.
    toolButtons_ = toolButtonStates(page, editingText_ && editingText_());
    if (!toolSink_)
        return;
    for (int i = 0; i < kToolButtonCount; ++i)
        toolSink_(i, toolButtons_.buttons[i]);
    toolSink_(kToolButtonCount, toolButtons_.order);
}

void LORMainWindowController::decideAlignButtonsEnabled()
{
    const KROPageObject* page = documentView()->getPageObject();
    // Works on the selected group objects, unlike the tool buttons, which use
    // getSelectedObjectArray(). No page means an empty selection, which turns every align button
    // off.
    alignButtons_ = alignButtonStates(page ? page->selectedGroupObjectArray() : std::vector<KROObject*>());
    if (!alignSink_)
        return;
    for (int i = 0; i < kAlignButtonCount; ++i)
        alignSink_(i, alignButtons_[i]);
}

void LORMainWindowController::closeEvent(QCloseEvent* event)
{
    // Without a handler the window closes unasked. A refusal returns early, so the will-close
    // handler runs only for a close that goes ahead.
    if (shouldClose_ && !shouldClose_()) {
        event->ignore();
        return;
    }
    event->accept();
    if (willClose_)
        willClose_();
}

} // namespace lumora
