/*
 * Lays out and wires the tool bar that the material panes share. The constructor makes the
 * controls first and the frame last, because setToolBarFrame reads the sizes of the finished
 * buttons. Each resize runs the same path again: toolBarLayout works out positions from plain
 * sizes, and setToolBarFrame turns them into widget coordinates and sets the row's height.
 */
#include "tabmenu/LORMaterialView.h"

#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KROUtils.h"
#include "materials/grid/LORTabMenuThumbnailView.h"
#include "platform/Strings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace lumora {

// With a pop-up 150 wide, cancel 60 and sort 30, the sum with the 40 margin is 280. A pane 280
// wide keeps one line, with cancel at x 150 and sort at 210; at 279 the buttons drop to a second
// line, at x 0 and 60.
LORMaterialView::ToolBarLayout LORMaterialView::toolBarLayout(double paneWidth, double paneHeight, const QSizeF& popup,
                                                              const QSizeF& cancel, const QSizeF& sort)
{
    ToolBarLayout layout;
    const int w = int(std::trunc(paneWidth));
    const int y = int(std::trunc(paneHeight - kHeaderH - kStartAdjustH));
    const bool hasCancel = cancel.width() > 0;
    const int popupW = int(std::trunc(popup.width()));
    const int cancelW = hasCancel ? int(std::trunc(cancel.width())) : 0;
    // Equal to the width still fits on one line.
    const bool twoLines = kMarginR + popup.width() + (hasCancel ? cancel.width() : 0.0) + sort.width() > double(w);
    layout.popup = QPoint(0, y);
    if (!twoLines) {
        layout.lineCount = 1;
        layout.cancel = QPoint(popupW, y);
        layout.sort = QPoint(popupW + cancelW, y);
    } else {
        layout.lineCount = 2;
        layout.cancel = QPoint(0, y - kToolbarH);
        layout.sort = QPoint(cancelW, y - kToolbarH);
    }
    return layout;
}

LORMaterialView::LORMaterialView(LORTabMenuThumbnailView* grid, const QString& ownFilesFolder, bool withCancelButton,
                                 QWidget* parent)
    : LORMenuView(grid, parent)
{
    // Set before any folder is listed, so that subfolders count from the first listing on.
    grid->setIsRecursive(true);
    _toolView = new QWidget(this);
    _toolView->setObjectName(QStringLiteral("toolView"));
    toolRow()->addWidget(_toolView, 1);
    toolRow()->addWidget(sliderButton(), 0, Qt::AlignTop);
    createCategoryControls(_toolView);
    if (withCancelButton) {
        _cancelButton = makeImageButton(QStringLiteral("no36_tabtool_btn_cancel"),
                                        localizedString(QStringLiteral("STR_TAB_BUTTON_CANCEL")), _toolView);
        _cancelButton->setObjectName(QStringLiteral("cancelButton"));
        // The virtual call happens at click time, when the derived pane is complete, so its
        // override runs.
        connect(_cancelButton, &QAbstractButton::clicked, this, [this] { cancelClicked(); });
    }
    // The own files of the kind: the folder is made (with its parents) when missing; a folder that
    // cannot be made leaves the pane without one. Nothing is listed until the category is chosen.
    if (!ownFilesFolder.isEmpty() && KROUtils::makeDirectory(ownFilesFolder))
        _folderPath = ownFilesFolder;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Passing the grid as the object ties the notice to this pane's own favourites.
    favoriteObserver_ = ObserverHandle(center, center.addObserver(QStringLiteral("FavoriteListDidDeleteItem"),
                                                                  [this](const Notification&) {
                                                                      handleDidDeleteFavoriteListItem();
                                                                  },
                                                                  grid));
    setToolBarFrame();
}

// The observer's lambda captures the pane, so it goes before the base destructor starts taking the
// rest down.
LORMaterialView::~LORMaterialView() { favoriteObserver_.reset(); }

void LORMaterialView::setToolTipKeys(const char* category, const char* cancel, const char* size, const char* sort)
{
    categoryListPopUp()->setToolTip(localizedString(QLatin1String(category)));
    // The key may be null for a pane without a cancel button, and a key given without a button is
    // ignored.
    if (_cancelButton && cancel)
        _cancelButton->setToolTip(localizedString(QLatin1String(cancel)));
    sliderButton()->setToolTip(localizedString(QLatin1String(size)));
    sortButton()->setToolTip(localizedString(QLatin1String(sort)));
}

void LORMaterialView::setToolBarFrame()
{
    QComboBox* popup = categoryListPopUp();
    const QSizeF popupSize = popup->sizeHint().expandedTo(popup->minimumSize());
    // A default QSizeF has a width of -1, which toolBarLayout takes as no cancel button.
    const QSizeF cancelSize = _cancelButton ? QSizeF(_cancelButton->size()) : QSizeF();
    const QSizeF sortSize = sortButton()->size();
    // The rule reads the pane's width; the size button to the right has room of its own.
    const double width = std::max(0, this->width() - sliderButton()->width() - 8);
    // Passing exactly the header height plus the start adjustment makes the first line's y come
    // out as 0 and the second's as -30, and the row conversion below relies on that.
    const ToolBarLayout layout = toolBarLayout(width, double(kHeaderH + kStartAdjustH), popupSize, cancelSize, sortSize);
    _lineCount = layout.lineCount;
    // The rule's y runs up from the bottom; the tool view's rows run down from its top.
    const auto row = [&](const QPoint& at) { return QPoint(at.x(), at.y() == 0 ? 2 : kToolbarH + 2); };
    popup->resize(popupSize.toSize());
    popup->move(row(layout.popup));
    if (_cancelButton)
        _cancelButton->move(row(layout.cancel));
    sortButton()->move(row(layout.sort));
    // Adding the tool view to the row's layout made the row its parent, so this sets the whole row
    // to 30 or 60 pixels.
    _toolView->parentWidget()->setFixedHeight(kToolbarH * _lineCount);
}

void LORMaterialView::resizeEvent(QResizeEvent* event)
{
    // The base adjusts the grid and scroller first; the tool bar is then fitted to the new width
    // and may gain or lose a line.
    LORMenuView::resizeEvent(event);
    setToolBarFrame();
}

void LORMaterialView::movedThumbnailSlider(KROSlider* slider)
{
    KROSliderWindowController::postChangeThumbnailSize(slider, int(_thumbnailView->type()), this);
}

} // namespace lumora
