/*
 * Holds the selection as a list of indexes into _viewArray, with the current one at the front, and
 * changes it for clicks and menus. Changes go through setSelIndexArrayPtr, then setSelectState
 * copies them to the items' marks, and postSelectThumbnail tells observers. While a context menu
 * is in use, _tmpSelIndexes names the items it acts on and takes precedence over _selIndexes,
 * which stays as it was. That marking ends in menuClose, once the menu is gone and a chosen action
 * has run.
 */
#include "foundation/thumbnails/BaseThumbnailView.h"

#include "foundation/thumbnails/BaseThumbnailViewSupport.h"
#include "platform/NotificationCenter.h"

#include <QMenu>
#include <QSet>

namespace lumora {

using thumbnailview::indexRange;

// ---- Selection store ---------------------------------------------------------------------------

void BaseThumbnailView::setSelIndexArrayPtr(const QList<qint64>& indexes)
{
    // Without multiple selection just the first index is kept, so callers may pass a whole range.
    if (!_allowMutiSelect && !indexes.isEmpty())
        _selIndexes = QList<qint64>{indexes.first()};
    else
        _selIndexes = indexes;
}

void BaseThumbnailView::setSelectState()
{
    for (const auto& item : _viewArray)
        if (item)
            item->setSelect(false);
    for (const qint64 i : _selIndexes)
        if (i >= 0 && i < _viewArray.size() && _viewArray[i])
            _viewArray[i]->setSelect(true);
}

void BaseThumbnailView::rebuildSelIndexes()
{
    // The reverse of setSelectState: the store is rebuilt from the items' marks in ascending
    // order, so the lowest marked index comes to the front.
    _selIndexes.clear();
    for (qint64 i = 0; i < _viewArray.size(); ++i)
        if (_viewArray[i] && _viewArray[i]->isSelected())
            _selIndexes.append(i);
}

void BaseThumbnailView::setCurrentIndex(qint64 index)
{
    const qsizetype at = _selIndexes.indexOf(index);
    if (at < 0)
        return;
    // Moving to the front makes an index current without changing what is selected: [3,4,5] with 5
    // becomes [5,3,4]. An index that is not selected is ignored.
    _selIndexes.move(at, 0);
}

std::optional<QList<qint64>> BaseThumbnailView::selectIndexesArray() const
{
    // An empty marking falls back to the selection here, whereas selectedThumbnail takes it as it
    // is. Nothing selected gives nullopt, not an empty list.
    if (_tmpSelIndexes && !_tmpSelIndexes->isEmpty())
        return *_tmpSelIndexes;
    if (!_selIndexes.isEmpty())
        return _selIndexes;
    return std::nullopt;
}

BaseThumbnailView::ItemArray BaseThumbnailView::selectedThumbnail() const
{
    const QList<qint64>& indexes = _tmpSelIndexes ? *_tmpSelIndexes : _selIndexes;
    ItemArray result;
    for (const qint64 i : indexes)
        if (i >= 0 && i < _viewArray.size() && _viewArray[i])
            result.append(_viewArray[i]);
    return result;
}

QStringList BaseThumbnailView::selectedFiles() const
{
    QStringList result;
    for (const auto& item : selectedThumbnail())
        result.append(item->filePath());
    return result;
}

bool BaseThumbnailView::isSelectedThumbnail() const { return !selectedThumbnail().isEmpty(); }

void BaseThumbnailView::selectAll()
{
    // In an empty grid the range runs from 0 to -1, which gives an empty list.
    setSelIndexArrayPtr(indexRange(0, _viewArray.size() - 1));
    setSelectState();
    postSelectThumbnail();
    update();
}

void BaseThumbnailView::selectReverse()
{
    const QSet<qint64> selected(_selIndexes.begin(), _selIndexes.end());
    QList<qint64> reverse;
    // With five items and 1 and 3 selected, this leaves 0, 2 and 4.
    for (qint64 i = 0; i < _viewArray.size(); ++i)
        if (!selected.contains(i))
            reverse.append(i);
    setSelIndexArrayPtr(reverse);
    setSelectState();
    postSelectThumbnail();
    update();
}

void BaseThumbnailView::postSelectThumbnail()
{
    NotificationCenter::defaultCenter().post(kSelectThumbnail, QVariant::fromValue<QObject*>(this), {}, this);
}

// ---- Hit selection -----------------------------------------------------------------------------

bool BaseThumbnailView::selectThumbnailEventIsDrag(QPointF* point, Qt::KeyboardModifiers modifiers, bool isDrag)
{
    return selectThumbnailIsDragShiftDownCommandDown(point, isDrag, modifiers.testFlag(Qt::ShiftModifier),
                           modifiers.testFlag(Qt::ControlModifier));
}

bool BaseThumbnailView::selectThumbnailIsDragShiftDownCommandDown(QPointF* point, bool isDrag, bool shiftDown, bool commandDown)
{
    if (!point)
        return false;
    QList<qint64> copy = _selIndexes;
    bool changed = false;
    // A plain click starts from an empty selection, so a click beside the cells deselects
    // everything. Ctrl with multiple selection, or a drag, builds on the existing one.
    if (!(isDrag || (commandDown && _allowMutiSelect))) {
        copy.clear();
        changed = true;
    }
    const qint64 hit = hitIndex(*point);
    if (hit >= 0 && shiftDown && _allowMutiSelect) {
        // The range runs between anchor and hit, and the anchor stays put, so another Shift click
        // pivots on the same item: anchor 3 gives 3 to 6 for a hit on 6, then 1 to 3 for 1. With
        // no anchor, -1, the range starts at 0.
        const qint64 anchor = _baseIndex;
        copy.removeIf([anchor](qint64 i) { return i > anchor; });
        if (hit <= anchor)
            copy.append(indexRange(hit, anchor));
        else
            copy.append(indexRange(anchor, hit));
        changed = true;
    } else if (hit >= 0) {
        if (copy.contains(hit)) {
            if (!isDrag) {
                // Ctrl on a selected item takes it out, and the anchor goes to the nearest
                // selected index above, else below. From [2,5,9], removing 5 puts it on 9;
                // removing 9 puts it on 5. With nothing left it becomes -1.
                copy.removeAll(hit);
                qint64 above = -1, below = -1;
                for (const qint64 i : copy) {
                    if (i > hit && (above < 0 || i < above))
                        above = i;
                    if (i < hit && i > below)
                        below = i;
                }
                _baseIndex = above >= 0 ? above : below;
                changed = true;
            }
        } else {
            copy.append(hit);
            _baseIndex = hit;
            changed = true;
        }
    }
    if (changed && copy != _selIndexes) {
        QSet<qint64> remembered(_selIndexes.begin(), _selIndexes.end());
        remembered.unite(QSet<qint64>(copy.begin(), copy.end()));
        setSelIndexArrayPtr(copy);
        setSelectState();
        // This has no effect when the hit was just taken out of the selection.
        if (hit >= 0)
            setCurrentIndex(hit);
        postSelectThumbnail();
        setThumbnailDisps(false);
        for (const qint64 i : remembered)
            if (i >= 0 && i < _viewArray.size())
                update(cellOf(i).toAlignedRect());
        update();
    } else if (hit >= 0) {
        // A click that changes nothing, such as one on the sole selected item, is still announced.
        postSelectThumbnail();
    }
    // Tells whether a cell was hit, not whether the selection changed.
    return hit >= 0;
}

// ---- Context menu ------------------------------------------------------------------------------

void BaseThumbnailView::selectThumbnailInContextMenu(QPointF* point)
{
    menuClose();
    _rightClickNow = true;
    _tmpSelIndexes.reset();
    const qint64 hit = point ? hitIndex(*point) : -1;
    if (hit >= 0) {
        // On a selected item the menu is for the whole selection; on another item it is for that
        // one alone.
        if (_selIndexes.contains(hit))
            _tmpSelIndexes = _selIndexes;
        else
            _tmpSelIndexes = QList<qint64>{hit};
    }
    update();
}

void BaseThumbnailView::addObseverMenuNotification(QMenu* menu)
{
    if (!menu)
        return;
    // Only a menu still open is closed here: the marking just made for this menu stays.
    if (_openedContextMenu)
        menuClose();
    _openedContextMenu = true;
    // Qt hides the menu (end of tracking) before it triggers the chosen action, and the order of
    // QMenu::triggered among the action's other receivers is not fixed: "did send" is queued from
    // it, so it runs once the action's slots have returned, after the queued close of the end of
    // tracking (which "will send" holds back).
    menuConnections_.append(connect(menu, &QMenu::aboutToShow, this, &BaseThumbnailView::handleBeginTrack));
    menuConnections_.append(connect(menu, &QMenu::aboutToHide, this, &BaseThumbnailView::handleEndTrack));
    menuConnections_.append(connect(menu, &QMenu::triggered, this, [this](QAction*) {
        handleWillSendAction();
        QMetaObject::invokeMethod(this, [this] { handleDidSendAction(); }, Qt::QueuedConnection);
    }));
}

void BaseThumbnailView::handleBeginTrack() { _doMenuAction = false; }

void BaseThumbnailView::handleWillSendAction() { _doMenuAction = true; }

void BaseThumbnailView::handleDidSendAction()
{
    // Must be cleared first, because menuClose returns at once while it is set.
    _doMenuAction = false;
    menuClose();
}

void BaseThumbnailView::handleEndTrack()
{
    _openedContextMenu = false;
    // Queued, so that a chosen action runs first.
    QMetaObject::invokeMethod(this, [this] { menuClose(); }, Qt::QueuedConnection);
}

void BaseThumbnailView::menuClose()
{
    if (_doMenuAction)
        return;
    // With a menu still open, the marking stays and just the connections are dropped;
    // addObseverMenuNotification relies on this when a new menu replaces an open one.
    if (!_openedContextMenu && _tmpSelIndexes && !_tmpSelIndexes->isEmpty()) {
        _tmpSelIndexes.reset();
        _rightClickNow = false;
        update();
    }
    for (const auto& c : menuConnections_)
        disconnect(c);
    menuConnections_.clear();
}

} // namespace lumora
