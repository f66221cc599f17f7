/*
 * Decides which image files enter the grid and paints the cells. isValidFile judges a file by its
 * header and createThumbnailItem appends the accepted path. For each cell, drawThumbnailNeedsFlush
 * chooses between the item's image, the loading picture and the error picture, and drawInfoString
 * writes the name line; both place themselves from the cell rectangle kept in the item.
 * Placeholder pictures and count badges are statics shared by all grids. Worker threads reach the
 * pane through onPane, and stopWorkers has to end those threads before the grid is destroyed.
 */
#include "materials/grid/LORTabMenuThumbnailView.h"

#include "foundation/extensions/ImageExtensions.h"
#include "foundation/thumbnails/DensityPicture.h"
#include "foundation/utils/KROUtils.h"
#include "materials/grid/LORTabMenuThumbnailItem.h"
#include "materials/grid/LORThumbnailPaneHost.h"
#include "platform/MainThread.h"
#include "platform/Workspace.h"
#include "platform/imageio/ImageProperties.h"
#include "platform/imageio/ImageSource.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <array>
#include <cmath>
#include <new>

namespace lumora {

namespace {

QColor lightGrayColor() { return QColor(170, 170, 170); }

// A stand-in drawn when the shared data folder lacks the picture: a grey plate with a mark.
QImage standInPicture(bool error, qreal ratio)
{
    return DensityPicture::painted(QSize(120, 90), ratio, QColor(232, 232, 232), [error](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(error ? QColor(200, 60, 60) : QColor(150, 150, 150), 3));
        if (error) {
            p.drawLine(QPointF(45, 30), QPointF(75, 60));
            p.drawLine(QPointF(75, 30), QPointF(45, 60));
        } else {
            // Three dots at x = 44, 60 and 76, centred on the 120 wide plate.
            for (int i = 0; i < 3; ++i)
                p.drawEllipse(QPointF(44 + i * 16, 45), 3, 3);
        }
    });
}

// The picture file when there is one (it has only its own pixels), else the stand-in drawn for
// the ratio.
QImage readPicture(const QString& path, bool error, qreal ratio)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    return image.isNull() ? standInPicture(error, ratio) : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage drawnUsedCount(qint64 count, qreal ratio)
{
    const QImage named = ImageExtensions::imageNamed(LORTabMenuThumbnailView::usedCountImageName(count));
    if (!named.isNull())
        return named;
    // Without the picture: a round red badge with the count (or "+").
    return DensityPicture::painted(QSize(18, 18), ratio, Qt::transparent, [count](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(QColor(214, 40, 40));
        p.drawEllipse(QRectF(1, 1, 16, 16));
        QFont font = QApplication::font();
        font.setBold(true);
        font.setPixelSize(11);
        p.setFont(font);
        // Counts outside 1 to 9 show "+", including the 0 that usedCountImage uses for its shared
        // "more" badge.
        p.drawText(QRectF(0, 0, 18, 18), Qt::AlignCenter,
                   count >= 1 && count <= 9 ? QString::number(count) : QStringLiteral("+"));
    });
}

} // namespace

LORTabMenuThumbnailView::LORTabMenuThumbnailView(QWidget* parent) : BaseThumbnailView(parent)
{
    _thumbnailSizeRate = 0.8;
    _thumnailFontSize = 14.0;
    // Made once, when the first grid is created.
    (void)loadingPicture(devicePixelRatioF());
    (void)errorPicture(devicePixelRatioF());
}

LORTabMenuThumbnailView::~LORTabMenuThumbnailView()
{
    // The listing and draw threads call this grid's hooks: they end before the grid goes.
    stopWorkers();
}

void LORTabMenuThumbnailView::stopWorkers()
{
    // The listing thread starts the draw thread: it ends first.
    stopThumbnailThreads();
    waitStopMakeAndDrawThumbnail();
}

QImage LORTabMenuThumbnailView::loadingPicture(qreal ratio)
{
    static const DensityPicture picture([](qreal r) { return readPicture(KROUtils::loadThumbnailImgePath(), false, r); });
    return picture.at(ratio);
}

QImage LORTabMenuThumbnailView::errorPicture(qreal ratio)
{
    static const DensityPicture picture([](qreal r) { return readPicture(KROUtils::errorThumbnailImgePath(), true, r); });
    return picture.at(ratio);
}

QString LORTabMenuThumbnailView::usedCountImageName(qint64 count)
{
    if (count >= 1 && count <= 9)
        return QStringLiteral("maisuu_num_%1").arg(count);
    return QStringLiteral("maisuu_num_more");
}

QImage LORTabMenuThumbnailView::usedCountImage(qint64 count, qreal ratio)
{
    // Slots 1 to 9 hold their own number and slot 0 serves every other count. A count of 3 reads
    // slot 3, while 12 reads slot 0, whose image name resolves to "maisuu_num_more".
    static const std::array<DensityPicture, 10> badges = [] {
        // The count is captured by value because the painter lambda outlives this call and may run
        // later for a new ratio.
        const auto badge = [](qint64 count) { return DensityPicture([count](qreal r) { return drawnUsedCount(count, r); }); };
        return std::array<DensityPicture, 10>{badge(0), badge(1), badge(2), badge(3), badge(4),
                                              badge(5), badge(6), badge(7), badge(8), badge(9)};
    }();
    return badges[size_t(count >= 1 && count <= 9 ? count : 0)].at(ratio);
}

LORThumbnailPaneHost* LORTabMenuThumbnailView::paneHost() const
{
    QAbstractScrollArea* scroll = enclosingScrollView();
    // The host is expected as the direct parent of the scroll area. Another kind of parent gives
    // null, so callers must test the result.
    return scroll ? dynamic_cast<LORThumbnailPaneHost*>(scroll->parentWidget()) : nullptr;
}

void LORTabMenuThumbnailView::onPane(void (LORThumbnailPaneHost::*call)())
{
    // The pane is looked up inside the call because walking the widget tree belongs to the main
    // thread. The caller blocks until it is done, so it must not hold a lock the main thread may
    // need.
    runOnMainThreadAndWait([this, call] {
        if (LORThumbnailPaneHost* pane = paneHost())
            (pane->*call)();
    });
}

bool LORTabMenuThumbnailView::isValidFile(const QString& path) const
{
    // The type test comes first, so files that are not images never have their header opened.
    if (!KROUtils::isImageFileWithUti(path))
        return false;
    // One read of the header for both the colour model and the depth.
    const std::unique_ptr<imageio::ImageSource> source = imageio::ImageSource::createWithFile(path);
    if (!source || !source->properties())
        return false;
    const imageio::ImageProperties& properties = *source->properties();
    if (properties.colorModel.compare(QLatin1String("RGB"), Qt::CaseInsensitive) != 0)
        return false;
    // A depth of 0 or less counts as not stated and is accepted. An RGB file stating 16 is
    // refused, as is a CMYK file of any depth.
    return properties.depth <= 0 || properties.depth == 8;
}

qint64 LORTabMenuThumbnailView::createThumbnailItem(const QString& path, qint64 /*index*/)
{
    const auto item = newListedItem<LORTabMenuThumbnailItem>();
    if (!item)
        return 1;
    // The path is set before the item joins the array, so nobody can find a listed item without
    // its file. When no item could be made, 1 is returned and the array stays unchanged.
    item->setImageFilePath(path);
    appendThumbnailItem(item);
    return 0;
}

std::unique_ptr<BaseThumbnailItem> LORTabMenuThumbnailView::newDecodedThumbnailItem() const
{
    // Decoding needs this class rather than the base item, otherwise the archived material records
    // would not be read back.
    return std::make_unique<LORTabMenuThumbnailItem>();
}

// ---- drawing -----------------------------------------------------------------------------------

void LORTabMenuThumbnailView::drawFitted(QPainter& p, const QImage& image, const QRectF& rect)
{
    // An image without a size has no proportions to fit, so nothing is drawn.
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return;
    const gfx::Rect fitted = KROUtils::CalcFittingRect(gfx::Rect(rect.x(), rect.y(), rect.width(), rect.height()),
                                                       gfx::Rect(0, 0, image.width(), image.height()));
    p.drawImage(QRectF(fitted.origin.x, fitted.origin.y, fitted.size.width, fitted.size.height), image);
}

QRectF LORTabMenuThumbnailView::thumbnailDrawRect(BaseThumbnailItem& item) const
{
    ThumbDisps& disps = item.thumbnailDisps();
    const QRectF thumb = calcThumbnailRect(disps.backRect, item);
    // Stored before the size test and before the shift below, so the item holds the plain
    // thumbnail rectangle, even an empty one, and not the place where it is painted.
    disps.thumbRect = thumb;
    if (thumb.width() <= 0 || thumb.height() <= 0)
        return {};
    // The origin is rounded down and the size up, each by itself: x 10.6 with width 79.3 becomes
    // 10 and 80.
    QRectF r(std::floor(float(thumb.x())), std::floor(float(thumb.y())), std::ceil(float(thumb.width())),
             std::ceil(float(thumb.height())));
    // Makes room for the name line. A bottom height of 20 at a size rate of 0.8 lifts the picture
    // by 16.
    if (_isInfoView)
        r.translate(0, -double(_infoViewAddBottomHeight) * _thumbnailSizeRate);
    return r;
}

void LORTabMenuThumbnailView::drawThumbnailNeedsFlush(QPainter& p, BaseThumbnailItem& item)
{
    const QRectF r = thumbnailDrawRect(item);
    if (r.isEmpty())
        return;
    // The early return above lies before this save, so each save meets its restore and the
    // rotation cannot leak into the name line or the next cell.
    p.save();
    const QPointF centre = r.center();
    // Moving the origin to the centre, rotating and moving back turns the picture in place.
    // Without the two moves it would swing around the painter's origin.
    p.translate(centre);
    p.rotate(double(item.rotate()));
    p.translate(-centre);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The image is requested for the rectangle's size in device pixels, so it stays sharp on dense
    // screens.
    const QImage image = item.displayImage(deviceSizeOf(r), devicePixelRatioF());
    const auto* material = dynamic_cast<const LORTabMenuThumbnailItem*>(&item);
    // The error picture is possible only for an item with a material record in a grid that lists
    // materials. The error list is consulted first, so a listed error hides even an image that
    // exists. A plain file without an image keeps showing the loading picture.
    if (material && listsMaterials() && material->materialData()) {
        // Loading until the thumbnail was tried; an error when it failed or cannot be used.
        if (isErrData(material->materialName()) || (material->isMakeThumbnail() && image.isNull()))
            drawFitted(p, errorPicture(devicePixelRatioF()), r);
        else if (!image.isNull())
            p.drawImage(r, image);
        else
            p.drawImage(r, displayPicture(loadingPicture(devicePixelRatioF()), r));
    } else if (!image.isNull()) {
        p.drawImage(r, image);
    } else {
        drawFitted(p, loadingPicture(devicePixelRatioF()), r);
    }
    p.restore();
}

QRectF LORTabMenuThumbnailView::fileDrawArea(const QRectF& cell, double textHeight) const
{
    const double r = _thumbnailSizeRate;
    const double b = double(_infoViewAddBottomHeight);
    // The top is measured up from the cell's bottom edge. For a cell at 0, 0 of 100 by 120 with b
    // 20, rate 0.8 and no added height, x is 4, y is 120 - 20 + 7 + 4 = 111 and the width is 92.
    // An added height of 10 would raise the line by 4, to 107.
    return QRectF(cell.x() + 5 * r, cell.y() + cell.height() - b + 7 + 5 * r - 0.5 * r * _addHeight,
                  cell.width() - 10 * r, textHeight);
}

void LORTabMenuThumbnailView::drawInfoString(QPainter& p, BaseThumbnailItem& item)
{
    if (!_isInfoView)
        return;
    QFont font = QApplication::font();
    font.setBold(true);
    // The text grows far more slowly than the cells: rate 0.5 gives 10 pixels and rate 0.8 gives
    // 10.6, rounded to 11. The lower bound of 1 is there because Qt rejects a pixel size of zero
    // or less.
    font.setPixelSize(std::max(1, int(std::lround(10 + 2 * (_thumbnailSizeRate - 0.5)))));
    _fontAttribsCenter.font = font;
    const QRectF area = fileDrawArea(item.thumbnailDisps().backRect, letterHeight(font));
    if (area.width() <= 0)
        return;
    // A selected item loses its grey plate while contextMenuIsForSelection() holds.
    const bool selected = item.isSelected() && !contextMenuIsForSelection();
    p.fillRect(QRectF(area.x(), area.y(), area.width(), area.height() + 1),
               selected ? lightGrayColor() : palette().color(QPalette::Window));
    p.setPen(_fontAttribsCenter.foreground);
    drawNameLine(p, area, Qt::AlignHCenter, infoString(item), font);
    // Back to black after the line is drawn, so a colour set for this name does not carry over to
    // the next cell.
    _fontAttribsCenter.foreground = Qt::black;
}

void LORTabMenuThumbnailView::wheelEvent(QWheelEvent* event)
{
    // The base class scrolls first, so the pane updates itself from the new position.
    BaseThumbnailView::wheelEvent(event);
    if (isWide())
        if (LORThumbnailPaneHost* pane = paneHost())
            pane->horizonScrollUpdate();
}

// ---- commands ----------------------------------------------------------------------------------

void LORTabMenuThumbnailView::openOtherApplication()
{
    // sender() is set only while a signal is being delivered, so a direct call finds no action and
    // does nothing.
    const auto* action = qobject_cast<const QAction*>(sender());
    if (!action)
        return;
    const QString application = action->data().toMap().value(QStringLiteral("url")).toString();
    if (application.isEmpty())
        return;
    // Each file goes to the application as an argument of its own: never through a shell.
    for (const QString& path : selectedFiles())
        Workspace::openFileWithApplication(path, application);
}

void LORTabMenuThumbnailView::openProperty() { KROUtils::openInformationWindow(selectedFiles()); }

std::optional<QVariantList> LORTabMenuThumbnailView::selectedApplyInfo() const
{
    const ItemArray selected = selectedThumbnail();
    // An empty selection gives no value at all, which callers can tell from a list. Selected items
    // of another class are skipped, so the list may be shorter than the selection or even empty.
    if (selected.isEmpty())
        return std::nullopt;
    QVariantList items;
    for (const ItemPtr& base : selected)
        if (const auto item = std::dynamic_pointer_cast<LORTabMenuThumbnailItem>(base))
            items.append(item->applyInfo());
    return items;
}

} // namespace lumora
