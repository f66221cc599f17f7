/*
 * Shows the service's book templates as a two-column grid with single selection. A list given to
 * setMaterialList is copied and waits there until the next listing, which turns its materials into
 * items joined with their cache records, in the order of the service's reply. Drawing an item's
 * picture stores the rectangle that the badge is placed by, so the picture has to come first.
 * Clicks and the context menu both select through selectAt, which posts kSelectThumbnail, and the
 * menu's action hands the selected templates to the material manager.
 */
#include "materials/template/LORTemplateThumbnailView.h"

#include "foundation/extensions/ImageExtensions.h"
#include "foundation/thumbnails/DensityPicture.h"
#include "foundation/thumbnails/ThumbnailLayout.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "materials/data/LORMaterialCacheData.h"
#include "materials/data/LORMaterialData.h"
#include "materials/data/LORMaterialList.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/data/LORMaterialPaths.h"
#include "materials/data/LORQueue.h"
#include "materials/template/LORTemplateThumbnailItem.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImageReader>
#include <QMenu>
#include <QPainter>
#include <QToolTip>

#include <cmath>
#include <map>
#include <new>
#include <utility>

namespace lumora {

namespace {

std::shared_ptr<LORTemplateThumbnailItem> templateItem(const BaseThumbnailView::ItemPtr& item)
{
    // Null for an item of another type, which the callers skip.
    return std::dynamic_pointer_cast<LORTemplateThumbnailItem>(item);
}

QImage errorImage(qreal ratio)
{
    static const DensityPicture picture([](qreal r) {
        // If the picture file cannot be read, a plain light grey 160 by 120 picture takes its
        // place, so a failed template still has something to draw.
        QImage read = QImageReader(KROUtilsPaths::errorTemplateThumbImgPath()).read();
        if (!read.isNull())
            return read;
        return DensityPicture::painted(QSize(160, 120), r, QColor(236, 236, 236), [](QPainter&) {});
    });
    return picture.at(ratio);
}

QString materialKey() { return LORMaterialManager::getMaterialInfoKey(LORMaterialKind::kTemplate); }

} // namespace

LORTemplateThumbnailView::LORTemplateThumbnailView(const QSize& frame, QWidget* parent) : LORTemplateGridView(parent)
{
    (void)errorImage(thumbnailRatio());
    setIsObserveParentFolder(false);
    setAllowMutiSelect(false);
    setIsInfoView(false);
    _addHeight = 0;
    // Half of what the scroller leaves, less _addWidth, so that two cells fit in a row: with 400
    // left, each gets 200 - _addWidth. The height is a third of the frame, 200 for a frame of 600.
    // The lower bound of 1 keeps the size positive in a very small frame.
    const double width = (frame.width() - ThumbnailLayout::kScrollerWidth) * 0.5 - _addWidth;
    setThumbnailSize(QSizeF(std::max(1.0, width), std::max(1.0, frame.height() / 3.0)));
}

// The threads have to stop here, while this class's members and overrides still exist; by the time
// the base destructor runs, both are gone.
LORTemplateThumbnailView::~LORTemplateThumbnailView() { stopThumbnailThreads(); }

// Takes a copy, so later changes to the caller's list do not reach the grid; null leaves the grid
// without a list. Nothing is redrawn or listed from here.
void LORTemplateThumbnailView::setMaterialList(const std::shared_ptr<LORMaterialList>& list)
{
    materialList_ = list ? list->copy() : nullptr;
}

std::vector<std::shared_ptr<LORTemplateThumbnailItem>> LORTemplateThumbnailView::templateItems() const
{
    std::vector<std::shared_ptr<LORTemplateThumbnailItem>> items;
    for (const ItemPtr& item : _viewArray)
        if (auto t = templateItem(item))
            items.push_back(t);
    return items;
}

std::vector<std::shared_ptr<LORTemplateThumbnailItem>> LORTemplateThumbnailView::selectedTemplateItems() const
{
    std::vector<std::shared_ptr<LORTemplateThumbnailItem>> items;
    // Indexes outside the present array are passed over, so a selection that no longer matches the
    // items gives fewer results instead of a bad access.
    for (qint64 index : _selIndexes)
        if (index >= 0 && index < _viewArray.size())
            if (auto t = templateItem(_viewArray[index]))
                items.push_back(t);
    return items;
}

std::shared_ptr<LORQueue> LORTemplateThumbnailView::serviceQueue() const
{
    return materialManager_ ? materialManager_->materialDataQueue(materialKey()) : nullptr;
}

QImage LORTemplateThumbnailView::errorThumbnail(qreal ratio) const { return errorImage(ratio); }

bool LORTemplateThumbnailView::threadSub_BackgroundImageArray(const QString& /*path*/, bool /*isParent*/,
                                                              quint64 request, qint64& counter, QStringList& /*visited*/)
{
    std::shared_ptr<LORMaterialList> list;
    // The pointer is taken over into a local one, so a later setMaterialList swaps the member
    // without disturbing the list being walked here.
    clearForListing([this, &list] { list = materialList_; });
    // The list's order: by each material's position in the reply.
    std::map<qint64, std::shared_ptr<LORMaterialData>> ordered;
    // The map sorts by index: materials met as 2, 0, 1 come out as 0, 1, 2. Where two share an
    // index, emplace keeps the first one met and drops the other.
    if (list)
        for (const auto& material : list->materialDataDic())
            if (material)
                ordered.emplace(material->index(), material);
    std::vector<std::shared_ptr<LORMaterialData>> materials;
    for (const auto& entry : ordered)
        materials.push_back(entry.second);
    // Read once and used for the whole listing, so all items are matched against the same state of
    // the cache.
    const QVariantMap cache = LORMaterialManager::cacheMaterialInfo();
    std::vector<std::shared_ptr<LORTemplateBaseItem>> made;
    const bool listed = makeListedItems<LORTemplateThumbnailItem>(
        materials, request, counter, made, [&cache](LORTemplateThumbnailItem& item, const auto& material) {
            item.setMaterialData(material);
            item.setMaterialCacheData(
                LORMaterialManager::cacheDataFor(cache, LORMaterialKind::kTemplate, material->materialName()));
        });
    // An unfinished listing ends here, before anything is attached to the grid; the items made so
    // far are dropped.
    if (!listed)
        return false;
    // The list's order stands: no sort.
    attachListed(made, [] {}, [this] { updateThumbnailView(true, true, true); });
    return true;
}

void LORTemplateThumbnailView::setNeedDisplayThumbnail(const std::shared_ptr<LORMaterialData>& material, bool success)
{
    // The data ID is also what the item returns as its failureKey, so the result of a fetch is
    // matched to its cell by the same string.
    if (material)
        redrawFetched(material->dataID(), success, true);
}

void LORTemplateThumbnailView::drawThumbnailNeedsFlush(QPainter& p, BaseThumbnailItem& base)
{
    auto* item = dynamic_cast<LORTemplateThumbnailItem*>(&base);
    if (!item)
        return;
    // These changes affect only a local copy of the measures, used to fit this one picture.
    ThumbnailLayout::Measures m = measures();
    m.nameLineHeight = 20;
    m.infoView = true;
    ThumbDisps& disps = item->thumbnailDisps();
    QRectF r = ThumbnailLayout::thumbnailRect(disps.backRect, QSizeF(item->smallThumbCGImage().size()), m);
    // Moves the picture up by 17, away from the name band at the bottom of the cell: a top edge at
    // 40 becomes 23. The rectangle is stored after the move because drawInfoString places the
    // badge at its corner.
    r.translate(0, -17);
    disps.thumbRect = r;
    if (r.width() <= 0 || r.height() <= 0)
        return;
    item->drawThumbnailOrIndicator(p, r, devicePixelRatioF());
}

void LORTemplateThumbnailView::drawInfoString(QPainter& p, BaseThumbnailItem& base)
{
    auto* item = dynamic_cast<LORTemplateThumbnailItem*>(&base);
    // Without _isInfoView the cell must be wider than 100; at exactly 100 neither badge nor name
    // is drawn.
    if (!item || !item->materialData() || !(_thumbnailSize.width() > 100 || _isInfoView))
        return;
    const QRectF cell = item->thumbnailDisps().backRect;
    if (item->materialData()->isNewly()) {
        const QImage badge = ImageExtensions::imageNamed(QStringLiteral("new"));
        if (!badge.isNull())
            p.drawImage(item->thumbnailDisps().thumbRect.topLeft(), badge);
    }
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPixelSize(9);
    p.setFont(font);
    p.setPen(Qt::black);
    // For a cell at x 0, 200 wide and with its bottom at 150, the band starts at x 5 and y 132 and
    // is 190 wide. Longer names are cut with an ellipsis at that width.
    const QRectF band(cell.x() + 5, cell.bottom() - 18, cell.width() - 10, 20);
    p.drawText(band, int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine),
               QFontMetricsF(font).elidedText(item->materialData()->bookProduct(), Qt::ElideRight, band.width()));
}

// Selects the cell under the point, or clears the selection when there is none, and returns
// whether a cell was hit.
bool LORTemplateThumbnailView::selectAt(const QPointF& point)
{
    qint64 hit = -1;
    for (qint64 i = 0; i < _viewArray.size(); ++i)
        if (_viewArray[i] && _viewArray[i]->thumbnailDisps().backRect.contains(point))
            hit = i;
    const QList<qint64> before = _selIndexes;
    const QList<qint64> after = hit >= 0 ? QList<qint64>{hit} : QList<qint64>{};
    if (after != before) {
        // The selection is set before the post, so an observer that asks for selectedTemplateItems
        // gets the new one. A cleared selection is posted too, with an empty index list.
        setSelIndexArrayPtr(after);
        QVariantList indexes;
        for (qint64 index : after)
            indexes.append(index);
        NotificationCenter::defaultCenter().post(kSelectThumbnail, QVariant::fromValue<QObject*>(this),
                                                 {{kSelectedItemsKey, indexes}}, this);
        update();
    } else if (hit >= 0) {
        // Pressing the cell that is already selected posts again, but without indexes, so
        // observers must cope with kSelectedItemsKey being absent. A press outside the cells with
        // nothing selected posts nothing.
        NotificationCenter::defaultCenter().post(kSelectThumbnail, QVariant::fromValue<QObject*>(this), {}, this);
    }
    return hit >= 0;
}

void LORTemplateThumbnailView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        selectAt(event->position());
}

// Moves and releases are taken without calling the base class, so the selection changes on the
// press alone.
void LORTemplateThumbnailView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void LORTemplateThumbnailView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

bool LORTemplateThumbnailView::canDownload() const
{
    for (const auto& item : selectedTemplateItems()) {
        const auto cache = item->materialCacheData();
        // One selected template whose data file is not on disk is enough; an item without a cache
        // record does not count, as there is no path to save to.
        if (cache && !QFileInfo::exists(cache->dataPath()))
            return true;
    }
    return false;
}

void LORTemplateThumbnailView::download()
{
    if (!materialManager_)
        return;
    for (const auto& item : selectedTemplateItems()) {
        const auto material = item->materialData();
        const auto cache = item->materialCacheData();
        // Needs both records: the address and checksum come from the material, the target path
        // from the cache record.
        if (material && cache)
            materialManager_->downloadActualData(material->dataURL(), cache->dataPath(), material->checksum());
    }
}

void LORTemplateThumbnailView::contextMenuEvent(QContextMenuEvent* event)
{
    // The cell under the pointer is selected first; outside every cell there is no menu.
    if (!selectAt(event->pos()))
        return;
    QMenu menu(this);
    QAction* fetch = menu.addAction(localizedString(QStringLiteral("STR_BOOK_TEMPLATE_DL")));
    // Looks at the selection made just above, so the action is enabled for the cell under the
    // pointer and only while its data file is missing.
    fetch->setEnabled(canDownload());
    connect(fetch, &QAction::triggered, this, &LORTemplateThumbnailView::download);
    addObseverMenuNotification(&menu);
    // exec returns once the menu has closed, so the menu can live on the stack. It wants screen
    // coordinates, while selectAt above takes the widget's own.
    menu.exec(event->globalPos());
}

} // namespace lumora
