// The user's commands on the tab-menu grid: the context menu with favourites and downloads, the
// keyboard, the tool tips and the drag check.
#include "materials/grid/LORTabMenuThumbnailView.h"

#include "foundation/utils/KROUtilsPaths.h"
#include "materials/data/LORMaterialCacheData.h"
#include "materials/data/LORMaterialData.h"
#include "materials/data/LORMaterialList.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/data/LORMaterialPaths.h"
#include "materials/grid/LORTabMenuThumbnailItem.h"
#include "materials/grid/LORThumbnailPaneHost.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace lumora {

namespace {

// An empty path counts as no file. A folder at the path would pass too, since only existence is
// asked.
bool fileExists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

// Takes a place from 0 to 1 and scales it to the bar's maximum, so the bar is taken to start at 0:
// 0.25 on a maximum of 200 sets 50. Fractions outside the range are pulled to the nearer end, and
// a null bar is left out.
void setScrollerFraction(QScrollBar* scroller, double fraction)
{
    if (scroller)
        scroller->setValue(int(std::lround(std::clamp(fraction, 0.0, 1.0) * scroller->maximum())));
}

} // namespace

// Follows the order of the selection, not of the grid. Indexes outside the view array, null cells
// and cells of another item type are dropped, so the result can be shorter than the selection, or
// empty while something is selected.
QList<std::shared_ptr<LORTabMenuThumbnailItem>> LORTabMenuThumbnailView::selectedMaterialItems() const
{
    QList<std::shared_ptr<LORTabMenuThumbnailItem>> result;
    for (qint64 i : _selIndexes)
        if (i >= 0 && i < _viewArray.size())
            if (auto item = std::dynamic_pointer_cast<LORTabMenuThumbnailItem>(_viewArray[i]))
                result.append(item);
    return result;
}

// ---- context menu ------------------------------------------------------------------------------

bool LORTabMenuThumbnailView::canAddSelectedToFavorites() const
{
    // Adding makes sense only from a material list that is not itself the favourites. One suitable
    // item in the selection is enough to enable the command.
    const auto list = materialList();
    LORMaterialManager* manager = materialManager();
    if (!list || _userData || list->isFavorite() || !manager)
        return false;
    // The favourites are kept per download type, so the comparison uses the list of this grid's
    // own type. Without such a list, no item counts as a favourite yet.
    const auto favorites = manager->getFavoriteMaterialList(LORMaterialManager::downloadTypeForKey(_queueKey));
    for (const auto& item : selectedMaterialItems()) {
        const auto cache = item->materialCacheData();
        if (!item->materialData() || !cache || !fileExists(cache->thumbnailPath()))
            continue;
        if (!favorites || !favorites->materialDataForKey(item->materialName()))
            return true;
    }
    return false;
}

bool LORTabMenuThumbnailView::canDownloadSelected() const
{
    if (_userData)
        return false;
    // One selected material with a known data path and no file there is enough. An empty data path
    // does not count as a missing download.
    for (const auto& item : selectedMaterialItems()) {
        const auto cache = item->materialCacheData();
        if (item->materialData() && cache && !cache->dataPath().isEmpty() && !fileExists(cache->dataPath()))
            return true;
    }
    return false;
}

bool LORTabMenuThumbnailView::canDeleteSelected() const
{
    const auto list = materialList();
    return !list || list->isFavorite() || _userData;
}

QMenu* LORTabMenuThumbnailView::menuForEvent(const QPointF& point, bool mouseDown)
{
    // The selecting call takes a pointer, so it gets a local copy of the point. It runs before the
    // test below, even when no menu follows.
    QPointF at = point;
    selectThumbnailInContextMenu(&at);
    if (!mouseDown || rightClickCount() <= 0)
        return nullptr;
    // The commands act on the selection with the right-clicked items added.
    if (_tmpSelIndexes) {
        // Merged without duplicates, the old selection first: 2, 5 with the clicked 5, 7 gives 2,
        // 5, 7. This has to come before the menu is built, because the enabled states below are
        // worked out from _selIndexes.
        QList<qint64> merged = _selIndexes;
        for (qint64 i : *_tmpSelIndexes)
            if (!merged.contains(i))
                merged.append(i);
        _selIndexes = merged;
        setSelectState();
    }
    // The menu has this view as parent, but the caller is expected to delete it once it closes, as
    // contextMenuEvent does. Otherwise each right click would leave a menu behind until the view
    // goes.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("LORMaterialGridMenu"));
    QAction* favorite = menu->addAction(localizedString(QStringLiteral("STR_MENU_B_FAVORITE")));
    favorite->setObjectName(QStringLiteral("STR_MENU_B_FAVORITE"));
    // The enabled states are worked out once, here. They are not refreshed while the menu is open.
    favorite->setEnabled(canAddSelectedToFavorites());
    connect(favorite, &QAction::triggered, this, [this] { addSelectedFileToFavorites(); });
    QAction* fetch = menu->addAction(localizedString(QStringLiteral("STR_MENU_B_DOWNLOAD")));
    fetch->setObjectName(QStringLiteral("STR_MENU_B_DOWNLOAD"));
    fetch->setEnabled(canDownloadSelected());
    connect(fetch, &QAction::triggered, this, [this] { download(); });
    QAction* remove = menu->addAction(localizedString(QStringLiteral("STR_MENU_B_DEL")));
    remove->setObjectName(QStringLiteral("STR_MENU_B_DEL"));
    remove->setEnabled(canDeleteSelected());
    connect(remove, &QAction::triggered, this, [this] { deleteSelectedFile(); });
    addObseverMenuNotification(menu);
    return menu;
}

void LORTabMenuThumbnailView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!listsMaterials() && !_userData) {
        BaseThumbnailView::contextMenuEvent(event);
        return;
    }
    // exec blocks until the menu closes, so the chosen command has run by the time the pointer
    // deletes the menu. A null menu means there is nothing to show.
    std::unique_ptr<QMenu> menu(menuForEvent(event->pos(), true));
    if (menu)
        menu->exec(event->globalPos());
}

// ---- favourites --------------------------------------------------------------------------------

bool LORTabMenuThumbnailView::replaceFavorites(bool add)
{
    // Adds or removes the selected items in two places that must agree: the stored favourite
    // entries and the manager's list. Both are changed as local copies first, so leaving early at
    // any point alters neither. A negative kind means the queue key has no download type.
    LORMaterialManager* manager = materialManager();
    const qint64 kind = LORMaterialManager::downloadTypeForKey(_queueKey);
    if (!manager || kind < 0)
        return false;
    QVariantMap entries = LORMaterialManager::favoriteMaterialInfo();
    const auto current = manager->getFavoriteMaterialList(kind);
    // A fresh list is filled instead of changing the current one, so whoever still holds the old
    // list sees it unchanged.
    auto renewed = std::make_shared<LORMaterialList>();
    renewed->setFavoriteFrag(true);
    LORMaterialList::MaterialDic materials = current ? current->materialDataDic() : LORMaterialList::MaterialDic();
    bool changed = false;
    for (const auto& item : selectedMaterialItems()) {
        const auto material = item->materialData();
        if (!material)
            continue;
        const QString name = material->materialName();
        // The entries are fetched without naming a kind, while the material dictionary belongs to
        // one kind. The entry key is therefore made from kind and name, the dictionary key from
        // the name alone.
        const QString key = LORMaterialPaths::cacheEntryKey(kind, name);
        if (add) {
            const auto cache = item->materialCacheData();
            // Without a cache record there would be no entry to store, so the item is skipped in
            // both places rather than added to one.
            if (!cache)
                continue;
            // The favourites get their own copy of the record. A name already present has its
            // record and entry replaced, not doubled.
            materials.insert(name, material->copy());
            entries.insert(key, cache->cacheDatadictionary());
        } else {
            materials.remove(name);
            entries.remove(key);
        }
        // Set for every item that gets this far, even if the removal found nothing under its name.
        changed = true;
    }
    // With no usable item selected the file is not rewritten, and the caller gets false without an
    // error box.
    if (!changed)
        return false;
    // The list changes only once its file holds it: a failed write keeps the old favourites.
    if (!LORMaterialManager::writeFavoriteMaterialInfo(entries)) {
        showFavoritesWriteFailed();
        return false;
    }
    renewed->setMaterialDataDic(materials);
    manager->setFavoriteMatialList(renewed, kind);
    return true;
}

// The result can be dropped because replaceFavorites shows a failed write to the user itself.
void LORTabMenuThumbnailView::addSelectedFileToFavorites() { (void)replaceFavorites(true); }

// Asks in a modal box and returns true only for the yes button, so dismissing the box any other
// way keeps the favourites. Yes is also the default, so Return confirms.
bool LORTabMenuThumbnailView::confirmRemoveFavorites()
{
    QMessageBox box(QMessageBox::Question, localizedString(QStringLiteral("STR_MATERIAL_DEL_FROM_FAVORITE_TITLE")),
                    localizedString(QStringLiteral("STR_MATERIAL_DEL_FROM_FAVORITE_MSG")), QMessageBox::NoButton,
                    window());
    QPushButton* yes =
        box.addButton(localizedString(QStringLiteral("STR_MATERIAL_DEL_FROM_FAVORITE_YES")), QMessageBox::AcceptRole);
    box.addButton(localizedString(QStringLiteral("STR_MATERIAL_DEL_FROM_FAVORITE_NO")), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}

void LORTabMenuThumbnailView::showFavoritesWriteFailed()
{
    QMessageBox box(QMessageBox::Warning, localizedString(QStringLiteral("STR_COMMON_ERROR_TITLE")),
                    localizedString(QStringLiteral("STR_MATERIAL_FAVORITE_WRITE_ERR")), QMessageBox::NoButton, window());
    box.addButton(localizedString(QStringLiteral("STR_COMMON_OK_BTN")), QMessageBox::AcceptRole);
    box.exec();
}

void LORTabMenuThumbnailView::deleteSelectedFile()
{
    // The user's own files are never deleted from here, and only a favourites list has entries
    // to remove.
    if (_userData || !isFavoriteList() || selectedMaterialItems().isEmpty())
        return;
    // The question comes before anything is touched; a refusal leaves file and list as they were.
    if (!confirmRemoveFavorites())
        return;
    // Posted only after the file is written and the manager holds the renewed list, so an observer
    // that reads the favourites then finds the items gone.
    if (replaceFavorites(false))
        NotificationCenter::defaultCenter().post(QStringLiteral("FavoriteListDidDeleteItem"),
                                                 QVariant::fromValue<QObject*>(this), {}, this);
}

void LORTabMenuThumbnailView::download()
{
    LORMaterialManager* manager = materialManager();
    if (!manager || _userData)
        return;
    // Each item with both a record and a cache entry gets its own request. The results are
    // dropped, so one failed request does not stop the rest.
    for (const auto& item : selectedMaterialItems()) {
        const auto material = item->materialData();
        const auto cache = item->materialCacheData();
        if (material && cache)
            (void)manager->downloadActualData(material->dataURL(), cache->dataPath(), material->checksum());
    }
}

// ---- drag and tool tips ------------------------------------------------------------------------

bool LORTabMenuThumbnailView::canDragCurrentItem() const
{
    const qint64 index = currentIndex();
    if (index < 0 || index >= _viewArray.size() || !_viewArray[index])
        return false;
    const auto item = std::dynamic_pointer_cast<LORTabMenuThumbnailItem>(_viewArray[index]);
    QString file;
    // A material is dragged by its cached thumbnail file, so that thumbnail must be made and the
    // material must not be in the error list. Any other item is dragged by its own file.
    if (item && item->materialData()) {
        if (!item->isMakeThumbnail() || isErrData(item->materialName()) || !item->materialCacheData())
            return false;
        file = item->materialCacheData()->thumbnailPath();
    } else {
        file = _viewArray[index]->filePath();
    }
    // The file alone is not enough: the cell must also hold a small picture with a real size.
    const QImage image = _viewArray[index]->smallThumbCGImage();
    return fileExists(file) && !image.isNull() && image.width() > 0 && image.height() > 0;
}

// Material and user grids skip the shared preparation when the current item cannot be dragged.
// Other grids go straight to it.
void LORTabMenuThumbnailView::prepareDragImage(const QPoint& pos)
{
    if ((listsMaterials() || _userData) && !canDragCurrentItem())
        return;
    BaseThumbnailView::prepareDragImage(pos);
}

// The user's own files show their info string, materials the tip from their record. An empty
// result, as for a point outside the cells, makes event() hide the tip.
QString LORTabMenuThumbnailView::toolTipAt(const QPointF& point) const
{
    const qint64 index = hitIndex(point);
    if (index < 0 || index >= _viewArray.size())
        return {};
    const auto item = std::dynamic_pointer_cast<LORTabMenuThumbnailItem>(_viewArray[index]);
    if (!item)
        return {};
    if (_userData || !item->materialData())
        return _userData ? infoString(*item) : QString();
    return item->materialData()->toolTip();
}

// Rebuilds the strings from the whole view array. Items without a tip leave no gap, so a position
// in this list is not a grid index.
void LORTabMenuThumbnailView::makeToolTip()
{
    _toolTipStrings.clear();
    for (const ItemPtr& base : _viewArray)
        if (const auto item = std::dynamic_pointer_cast<LORTabMenuThumbnailItem>(base))
            if (item->materialData() && !item->materialData()->toolTip().isEmpty())
                _toolTipStrings.append(item->materialData()->toolTip());
}

bool LORTabMenuThumbnailView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && (listsMaterials() || _userData)) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        // A tip from the cell left behind would otherwise stay up when the pointer reaches a place
        // without one.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        // Reported as handled even without text, so the base class does not answer the same event.
        return true;
    }
    return BaseThumbnailView::event(event);
}

// ---- keyboard ----------------------------------------------------------------------------------

void LORTabMenuThumbnailView::bringCurrentIntoView()
{
    update();
    const qint64 index = currentIndex();
    QAbstractScrollArea* scroll = enclosingScrollView();
    if (index < 0 || index >= _viewArray.size() || !scroll)
        return;
    const QRectF cell = cellOf(index);
    const QRectF visible = visibleRect();
    // The part of the grid's width that does not fit in view, which is the whole distance the
    // pane's scroller covers. At 0 or less there is nothing to scroll, and the divisions below are
    // skipped.
    const double range = double(width()) - visible.width();
    LORThumbnailPaneHost* pane = paneHost();
    QScrollBar* scroller = pane ? pane->scrollerHorizon() : nullptr;
    if (range > 0) {
        // Moves just far enough to show the hidden edge. With a width of 1000 and 400 visible the
        // range is 600: a cell ending at 700 gives (700 - 400) / 600 = 0.5, and a cell starting at
        // 150 left of the view gives 150 / 600 = 0.25.
        if (cell.right() > visible.right())
            setScrollerFraction(scroller, (cell.right() - visible.width()) / range);
        else if (cell.x() < visible.x())
            setScrollerFraction(scroller, cell.x() / range);
    }
    scrollCurrentIntoView();
}

// Moves sideways only if the area's vertical bar is hidden and the pane's horizontal scroller is
// shown. With a vertical bar the key goes to the shared scrolling; with neither bar it is taken
// but moves nothing.
bool LORTabMenuThumbnailView::scrollKeyHorizontally(int key)
{
    QAbstractScrollArea* scroll = enclosingScrollView();
    LORThumbnailPaneHost* pane = paneHost();
    QScrollBar* scroller = pane ? pane->scrollerHorizon() : nullptr;
    if (!scroll)
        return false;
    if (scroll->verticalScrollBar()->isVisibleTo(scroll) || !scroller || !scroller->isVisibleTo(scroller->window())) {
        if (!scroll->verticalScrollBar()->isVisibleTo(scroll)) {
            update();
            return true; // nothing to move
        }
        return scrollKey(key);
    }
    // Two bars describe one position: the area's own bar holds the offset in pixels, the pane's
    // scroller a fraction of its maximum. Both are set at the end so that they stay in step.
    QScrollBar* clip = scroll->horizontalScrollBar();
    const double visibleWidth = scroll->viewport()->width();
    const double range = std::max(0.0, double(width()) - visibleWidth);
    const double x = clip->value();
    // A scroller with a maximum of 0 counts as being at the start, which avoids dividing by zero.
    const double fraction = scroller->maximum() > 0 ? double(scroller->value()) / scroller->maximum() : 0.0;
    // Starting from the present offset, a key pressed at its own end of the range leaves the
    // position alone but is still handled.
    double next = x;
    switch (key) {
    case Qt::Key_Home:
        if (fraction > 0)
            next = 0;
        break;
    case Qt::Key_End:
        if (fraction < 1)
            next = range;
        break;
    case Qt::Key_PageUp:
        if (fraction > 0)
            next = std::max(0.0, x - visibleWidth);
        break;
    // Stops at the end of the range: with 1000 wide, 400 visible and an offset of 300, the next
    // page would be 700, so 600 is taken and the scroller goes to 1.
    case Qt::Key_PageDown:
        if (fraction < 1)
            next = std::min(range, x + visibleWidth);
        break;
    default:
        return false;
    }
    clip->setValue(int(std::lround(next)));
    setScrollerFraction(scroller, range > 0 ? next / range : 0.0);
    update();
    return true;
}

bool LORTabMenuThumbnailView::performKeyEquivalent(QKeyEvent* event)
{
    // The picture-folder and page grids keep the shared grid's keys.
    if (!listsMaterials() && !_userData)
        return BaseThumbnailView::performKeyEquivalent(event);
    if (!event || event->type() != QEvent::KeyPress)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const bool option = mods.testFlag(Qt::AltModifier);
    const int key = event->key();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        apply();
        bringCurrentIntoView();
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // Only the favourites can lose items by key. Elsewhere the key is still taken, so it does
        // not travel on to another handler.
        if (isFavoriteList() && !_userData)
            deleteSelectedFile();
        update();
        return true;
    case Qt::Key_A:
        // A plain A belongs to the shared grid. In Qt, ControlModifier is the Command key on macOS
        // and Ctrl on other platforms.
        if (!mods.testFlag(Qt::ControlModifier))
            return BaseThumbnailView::performKeyEquivalent(event);
    {
        // Command-A selects all even in a grid of single selection.
        QList<qint64> all;
        for (qint64 i = 0; i < _viewArray.size(); ++i)
            all.append(i);
        // Lifted only around the call and put back at once, so the grid's own selection mode holds
        // for whatever comes next.
        const bool allow = _allowMutiSelect;
        _allowMutiSelect = true;
        setSelIndexArrayPtr(all);
        _allowMutiSelect = allow;
    }
        setSelectState();
        postSelectThumbnail();
        update();
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return scrollKeyHorizontally(key);
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Up and down do not move the selection in a wide grid. They only bring the current item
        // back into view, and with nothing selected the key is left unhandled.
        const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
        if (_viewArray.isEmpty() || (vertical && _isWide)) {
            if (_selIndexes.isEmpty())
                return false;
            bringCurrentIntoView();
            return true;
        }
        // Shift extends the selection here even in a grid of single selection.
        const bool allow = _allowMutiSelect;
        _allowMutiSelect = true;
        const bool handled =
            moveSelection(key == Qt::Key_Up || key == Qt::Key_Left, vertical, option, shift);
        _allowMutiSelect = allow;
        // The view follows only a move that was made; otherwise the key is reported as unhandled.
        if (handled)
            bringCurrentIntoView();
        return handled;
    }
    default:
        return BaseThumbnailView::performKeyEquivalent(event);
    }
}

} // namespace lumora
