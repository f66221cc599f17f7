/*
 * Shows the choosable pages of a book as a packed grid with a check box per cell, and turns clicks
 * on a page into ticks of its box. setCanDeletePageArray has to come before
 * createPageDeleteThumbnail, which uses that list to decide which pages get a cell. Boxes are
 * indexed by page and cells by position, so a cell's thumbIndex links the two. Each tick calls
 * clickDeleteCheckBox, whose owner can then limit further ticks through canAddDeletePage. Mouse,
 * key and menu events end here and don't reach the base grid.
 */
#include "tabmenu/PageDeleteThumbnailView.h"

#include "foundation/thumbnails/BaseThumbnailItem.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace lumora {

PageDeleteThumbnailView::PageDeleteThumbnailView(QWidget* parent) : LORPageThumbnailView(parent)
{
    setAcceptDrops(false);
}

// The grid's workers call its overrides: they end before any part of it goes.
PageDeleteThumbnailView::~PageDeleteThumbnailView() { stopWorkers(); }

void PageDeleteThumbnailView::setSheetFrame(const QSize& frame)
{
    // For a 560 by 420 frame the margins are 28 and 21, so a cell is (560 - 56) / 2 = 252 wide and
    // (420 - 42) / 2 = 189 high.
    _addWidth = frame.width() / 20.0;
    _addHeight = frame.height() / 20.0;
    _infoViewAddBottomHeight = 14;
    setThumbnailSize(QSizeF((frame.width() - 2 * _addWidth) / 2, (frame.height() - 2 * _addHeight) / 2));
}

void PageDeleteThumbnailView::setCanDeletePageArray(const QVariantList& indexes) { _canDeletePageArray = indexes; }

bool PageDeleteThumbnailView::isChoosable(qint64 index) const
{
    for (const QVariant& value : _canDeletePageArray) {
        bool ok = false;
        // A value that isn't a number converts to 0, so without ok it would pass for page 0.
        if (value.toLongLong(&ok) == index && ok)
            return true;
    }
    return false;
}

void PageDeleteThumbnailView::createPageDeleteThumbnail(const std::vector<KROPageObject*>& pages)
{
    {
        std::lock_guard lock(imageArrayMutex());
        _thumbnailArray.clear();
        makeThumbnailViewArray();
    }
    // Only the choosable pages get a cell, so they are packed in page order without gaps; each
    // item keeps its page index.
    qint64 made = 0;
    for (qint64 i = 0; i < qint64(pages.size()); ++i) {
        if (!isChoosable(i))
            continue;
        // A non-zero result ends the loop, so the pages after it get no cell, and their boxes stay
        // hidden.
        if (createThumbnailItemWithPageObj(pages[size_t(i)], i) != 0)
            break;
        ++made;
    }
    {
        std::lock_guard lock(imageArrayMutex());
        setThumbnailArray(nullptr);
        makeThumbnailViewArray();
    }
    _isClear = false;
    doSortIsNeedThumbnailMakeIsNeedThumbnailDraw(true, true, true);

    for (QCheckBox* box : _checkBoxArray)
        delete box;
    _checkBoxArray.clear();
    if (made == 0)
        return;
    // Boxes of pages that may not be chosen stay hidden: they are never placed.
    for (qint64 i = 0; i < qint64(pages.size()); ++i) {
        auto* box = new QCheckBox(this);
        box->setGeometry(0, 0, 14, 14);
        box->setProperty("tag", i);
        box->hide();
        connect(box, &QCheckBox::clicked, this, [this] {
            if (clickDeleteCheckBox)
                clickDeleteCheckBox();
        });
        _checkBoxArray.push_back(box);
    }
    placeCheckBoxes();
    // The second placing runs from the event loop and picks up cell rectangles that changed after
    // this call.
    QTimer::singleShot(0, this, [this] { placeCheckBoxes(); });
}

void PageDeleteThumbnailView::placeCheckBoxes()
{
    for (const ItemPtr& item : viewArray()) {
        const qint64 index = item->thumbIndex();
        if (index < 0 || index >= qint64(_checkBoxArray.size()))
            continue;
        const QRectF cell = item->thumbnailDisps().backRect;
        // With pages 2 and 5 choosable, they sit in cells 0 and 1 but use boxes 2 and 5.
        QCheckBox* box = _checkBoxArray[size_t(index)];
        box->move(int(cell.x() + 10), int(cell.bottom() - _infoViewAddBottomHeight));
        box->show();
    }
}

void PageDeleteThumbnailView::canAddDeletePage(bool flag)
{
    _canAddDeletePage = flag;
    // A ticked box stays enabled at the limit, or the user could not take a tick back.
    for (QCheckBox* box : _checkBoxArray)
        box->setEnabled(flag || box->isChecked());
}

qint64 PageDeleteThumbnailView::pageIndexAt(const QPointF& point) const
{
    const qint64 position = hitIndex(point);
    if (position < 0 || position >= viewArray().size())
        return -1;
    return viewArray()[position]->thumbIndex();
}

void PageDeleteThumbnailView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        _selectIndex = pageIndexAt(event->position());
    event->accept();
}

void PageDeleteThumbnailView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

void PageDeleteThumbnailView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const qint64 index = pageIndexAt(event->position());
        // A press on one page and a release on another tick nothing.
        if (index >= 0 && index == _selectIndex && index < qint64(_checkBoxArray.size())) {
            QCheckBox* box = _checkBoxArray[size_t(index)];
            if (_canAddDeletePage || box->isChecked()) {
                box->setChecked(!box->isChecked());
                // setChecked doesn't emit clicked, so the callback that a click on the box itself
                // would trigger is called here.
                if (clickDeleteCheckBox)
                    clickDeleteCheckBox();
            }
        }
    }
    _selectIndex = -1;
    event->accept();
}

// Qt sends a double-click event in place of the second press; handling it as a press lets a fast
// second click toggle the page again.
void PageDeleteThumbnailView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

bool PageDeleteThumbnailView::performKeyEquivalent(QKeyEvent*) { return true; }

void PageDeleteThumbnailView::keyPressEvent(QKeyEvent* event) { event->accept(); }

void PageDeleteThumbnailView::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

void PageDeleteThumbnailView::dragEnterEvent(QDragEnterEvent* event) { event->ignore(); }

void PageDeleteThumbnailView::resizeEvent(QResizeEvent* event)
{
    LORPageThumbnailView::resizeEvent(event);
    QTimer::singleShot(0, this, [this] { placeCheckBoxes(); });
}

} // namespace lumora
