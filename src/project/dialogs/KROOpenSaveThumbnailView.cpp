/*
 * Fills and draws the thumbnail grid of the file dialogs, with _type deciding which files are
 * accepted and how they look. Kinds 7, 9 and 11 make their items from a first page read out of the
 * project file; other kinds leave that to the base class. For each cell drawThumbnailNeedsFlush
 * must run before drawInfoString, which reads the thumbRect stored there. When the screen ratio
 * changes, a cancellable pass reads the pages again and swaps the pictures under imageArrayMutex.
 */
#include "project/dialogs/KROOpenSaveThumbnailView.h"

#include "foundation/thumbnails/LORPageThumbnailItem.h"
#include "foundation/utils/KROUtils.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "project/ProjectThumbnailReader.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <new>

namespace lumora {

namespace {

QColor lightGrayColor() { return QColor(170, 170, 170); }
QColor darkGrayColor() { return QColor(85, 85, 85); }

// A 1-point frame drawn inside the rectangle's edge, not antialiased.
void strokeFrame(QPainter& p, const QRectF& r)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(darkGrayColor(), 1));
    p.setBrush(Qt::NoBrush);
    // A 1-point outline puts its right and bottom lines at x + width and y + height, so both sides
    // are cut by 1: at x 0 and width 50 the lines fall on 0 and 49.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.restore();
}

} // namespace

KROOpenSaveThumbnailView::KROOpenSaveThumbnailView(QWidget* parent) : BaseThumbnailView(parent)
{
    _thumbnailSize = QSizeF(kThumbnailWidth, kThumbnailHeight);
    _addWidth = kAddSize;
    _addHeight = kAddSize;
    _infoViewAddBottomHeight = kInfoLineHeight;
    _isInfoView = true;
    _allowMutiSelect = false;
    // This grid is laid out at full size: cells of 108 x 106, whatever size the other grids use.
    _thumbnailSizeRate = 1.0;
}

// The thumbnail pass uses this class's members, so it has to end before they are destroyed.
KROOpenSaveThumbnailView::~KROOpenSaveThumbnailView() { stopThumbnailThreads(); }

// Kinds whose items carry a page picture. Creation, source size and drawing all branch on this, so
// a new page kind must be added here as well as in isValidFile.
bool KROOpenSaveThumbnailView::showsPages() const { return _type == 7 || _type == 9 || _type == 11; }

bool KROOpenSaveThumbnailView::isValidFile(const QString& path) const
{
    switch (_type) {
    case 7:
        // Kind 7 takes template projects too, but only while _displayType is 0.
        return KROUtils::isKRO2ProjectFileWithUti(path) ||
               (_displayType == 0 && KROUtils::isKRO2TemplateProjectFileWithUti(path));
    case 8:
        return KROUtils::isPdfFileWithUti(path);
    case 9:
        return KROUtils::isKRO2PageFileWithUti(path);
    case 11:
        return KROUtils::isKRO2TemplateProjectFileWithUti(path);
    default:
        // The file type is tested first, so the colour model is looked up for image files only.
        return KROUtils::isImageFileWithUti(path) && KROUtils::isRgbColorModel(path);
    }
}

void KROOpenSaveThumbnailView::apply()
{
    if (_applyHandler)
        _applyHandler();
}

qint64 KROOpenSaveThumbnailView::createThumbnailItem(const QString& path, qint64 index)
{
    if (!showsPages())
        return BaseThumbnailView::createThumbnailItem(path, index);
    const QImage thumbnail = ProjectThumbnailReader::firstThumbnail(path, _type);
    if (thumbnail.isNull() || thumbnail.width() == 0 || thumbnail.height() == 0)
        return 0; // no usable thumbnail: the file is left out
    return createThumbnailItemWithImage(thumbnail, path, index);
}

// Returns 0 once the item is appended, and 1 if the kind shows no pages or memory ran out.
qint64 KROOpenSaveThumbnailView::createThumbnailItemWithImage(const QImage& image, const QString& path, qint64 index)
{
    if (!showsPages())
        return 1;
    std::shared_ptr<LORPageThumbnailItem> item;
    QImage fitted;
    try {
        item = std::make_shared<LORPageThumbnailItem>();
        fitted = fittedPage(image);
        // QImage reports a failed allocation by a null image, not by an exception; throwing here
        // sends both kinds of failure down the same path.
        if (fitted.isNull())
            throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
        // The alert is GUI work and goes to the main thread; the 1 is returned only after
        // showMemoryAlert has finished there.
        runOnMainThreadAndWait([this] { showMemoryAlert(); });
        return 1;
    }
    item->setThumbIndex(index);
    item->setThumbnailImage(fitted);
    // The page image is also the small thumbnail, so the picture maker never reads the file.
    item->setSmallThumbCGImage(fitted);
    item->setPath(path);
    // Appended last, so the list receives an item that already has its index, pictures and path.
    appendThumbnailItem(item);
    return 0;
}

QImage KROOpenSaveThumbnailView::fittedPage(const QImage& image) const
{
    // The box is measured in device pixels: at a ratio of 2 it is twice as wide and high. Setting
    // the same ratio on the result brings it back to its size in points.
    const qreal ratio = thumbnailRatio();
    const gfx::Rect fit = KROUtils::CalcFittingRect(gfx::Rect(0, 0, kThumbnailWidth * ratio, kThumbnailHeight * ratio),
                                                    gfx::Rect(0, 0, image.width(), image.height()));
    // An extremely narrow page could round to 0, say from 0.3, and scaling to an empty size gives
    // a null image; the minimum of 1 prevents that.
    const QSize size(std::max(1, qRound(fit.size.width)), std::max(1, qRound(fit.size.height)));
    QImage fitted = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(ratio);
    return fitted;
}

void KROOpenSaveThumbnailView::thumbnailRatioChanged()
{
    if (!showsPages()) {
        BaseThumbnailView::thumbnailRatioChanged();
        return;
    }
    // Page items keep no more than their fitted image: the first page is read from the file again.
    runThumbnailPassWrap([this](const std::function<bool()>& cancelled) {
        // The list is copied under the lock and walked without it, so slow file reading does not
        // hold up other users of the mutex. The shared pointers keep the items alive if the list
        // changes meanwhile.
        const ItemArray items = [this] {
            std::lock_guard lock(imageArrayMutex());
            return _viewArray;
        }();
        for (const ItemPtr& base : items) {
            if (cancelled())
                return;
            const auto page = std::dynamic_pointer_cast<LORPageThumbnailItem>(base);
            // Items that already have a picture for the current ratio are not read again.
            if (!page || page->hasSmallThumbnailAt(thumbnailRatio()))
                continue;
            const QImage read = ProjectThumbnailReader::firstThumbnail(page->filePath(), _type);
            const QImage fitted = read.isNull() ? QImage() : fittedPage(read);
            // If the file can no longer be read, the item keeps its old picture.
            if (fitted.isNull())
                continue;
            {
                // One lock covers both setters, so no other holder of the mutex finds one new and
                // one old picture. It is released before the redraw is requested.
                std::lock_guard lock(imageArrayMutex());
                page->setThumbnailImage(fitted);
                page->setSmallThumbCGImage(fitted);
            }
            drawThumbnail(base);
        }
    });
}

// ---- Layout ------------------------------------------------------------------------------------

QRectF KROOpenSaveThumbnailView::thumbnailRectInCell(const QRectF& cell, const QSizeF& source, double addWidth,
                                                     double addHeight, double infoHeight)
{
    // Written as a negated comparison so that NaN is caught along with zero and negative sizes.
    // The empty rectangle tells the drawing code that there is nothing to show.
    if (!(source.width() > 0) || !(source.height() > 0))
        return QRectF(cell.topLeft(), QSizeF(0, 0));
    const double aw = cell.width() - addWidth;
    const double ah = cell.height() - addHeight - infoHeight;
    // The smaller factor makes both sides fit. A cell of 108 x 106 at 0,0 with margins of 8 and an
    // info height of 18 leaves 100 x 80; a source of 200 x 100 gets the factor 0.5 and becomes 100
    // x 50.
    const double scale = std::min(ah / source.height(), aw / source.width());
    const double dw = scale * source.width();
    const double dh = scale * source.height();
    // The info height is not taken off here; drawThumbnailNeedsFlush moves the result up by it.
    const double bottom = cell.y() + cell.height() - addHeight / 2;
    // A wide source is centred vertically: in the example above, bottom is 102 and y is 102 - 15 -
    // 50 = 37. A tall or square one stands on the bottom margin and is centred horizontally: 100 x
    // 200 becomes 40 x 80 at x 34, y 22.
    if (source.width() > source.height())
        return QRectF(cell.x() + addWidth / 2, bottom - (ah - dh) / 2 - dh, dw, dh);
    return QRectF(cell.x() + addWidth / 2 + (aw - dw) / 2, bottom - dh, dw, dh);
}

QSizeF KROOpenSaveThumbnailView::sourceSize(const BaseThumbnailItem& item) const
{
    if (showsPages()) {
        const auto* page = dynamic_cast<const LORPageThumbnailItem*>(&item);
        // A default QSizeF is -1 x -1, which thumbnailRectInCell turns into an empty rectangle.
        return page ? QSizeF(page->thumbnailImage().size()) : QSizeF();
    }
    // An icon without a size of its own is laid out as 32 x 32.
    if (_type == 8 && !item.icon().isNull())
        return item.iconSize().isValid() ? QSizeF(item.iconSize()) : QSizeF(32, 32);
    return QSizeF(item.smallThumbCGImage().size());
}

QRectF KROOpenSaveThumbnailView::calcThumbnailRectThumbItem(const QRectF& cell, const BaseThumbnailItem& item) const
{
    return thumbnailRectInCell(cell, sourceSize(item), _addWidth, _addHeight, double(_infoViewAddBottomHeight));
}

QString KROOpenSaveThumbnailView::infoString(const BaseThumbnailItem& item) const
{
    const QString name = item.fileName();
    // A missing setting reads as false, so extensions are hidden unless it is switched on.
    const bool withExtension =
        UserDefaults::standard().dictionary(QStringLiteral("ThumbnailsInfo")).value(QStringLiteral("FileExtension")).toBool();
    if (withExtension)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes: "a.b.pdf" becomes "a.b". A name whose only dot comes first,
    // such as ".abc", stays whole.
    return dot <= 0 ? name : name.left(dot);
}

// ---- Drawing -----------------------------------------------------------------------------------

void KROOpenSaveThumbnailView::drawThumbnailNeedsFlush(QPainter& p, BaseThumbnailItem& item)
{
    ThumbDisps& disps = item.thumbnailDisps();
    const QRectF thumb = calcThumbnailRectThumbItem(disps.backRect, item);
    // Stored before any early return and without the upward shift; drawInfoString uses only its
    // size.
    disps.thumbRect = thumb;
    const QRectF raised = thumb.translated(0, -double(_infoViewAddBottomHeight));
    const QSizeF full(kThumbnailWidth, kThumbnailHeight);

    if (_type == 8 && !item.icon().isNull()) {
        if (thumb.width() <= 0 || thumb.height() <= 0)
            return;
        const QSize side = raised.size().toSize();
        const QPixmap icon = item.icon().pixmap(side, devicePixelRatioF());
        // The icon may deliver a smaller pixmap than requested, so the target comes from the real
        // size, converted from pixels to points, and is centred instead of stretched.
        QRectF target(QPointF(), QSizeF(icon.size()) / icon.devicePixelRatio());
        target.moveCenter(raised.center());
        p.drawPixmap(target.toRect(), icon);
        return;
    }
    if (showsPages()) {
        const auto* page = dynamic_cast<const LORPageThumbnailItem*>(&item);
        if (!page || page->thumbnailImage().isNull())
            return;
        if (!disps._isCanDrawFileThum) {
            // The first pass frames the place; the picture follows in the next one.
            disps._isCanDrawFileThum = true;
            QRectF placeholder(QPointF(), full);
            placeholder.moveCenter(raised.center());
            strokeFrame(p, placeholder);
            const QRect cell = disps.backRect.toAlignedRect();
            // Queued until the current painting is over; bound to the view, so it is dropped if
            // the view is destroyed first.
            QTimer::singleShot(0, this, [this, cell] { update(cell); });
            return;
        }
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const QImage shown = item.displayImage(deviceSizeOf(raised), devicePixelRatioF());
        // Until a picture in the right size is available, the page image itself is scaled into
        // place.
        p.drawImage(raised, shown.isNull() ? page->thumbnailImage() : shown);
        p.restore();
        strokeFrame(p, raised);
        return;
    }
    const QImage small = item.displayImage(deviceSizeOf(raised), devicePixelRatioF());
    if (!small.isNull()) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(raised, small);
        p.restore();
        return;
    }
    // Without a picture yet, an empty frame of the full thumbnail size marks the place inside the
    // cell's margins.
    const QRectF cell = disps.backRect;
    strokeFrame(p, QRectF(cell.topLeft() + QPointF(_addWidth / 2, _addHeight / 2), full));
}

void KROOpenSaveThumbnailView::drawInfoString(QPainter& p, BaseThumbnailItem& item)
{
    const ThumbDisps& disps = item.thumbnailDisps();
    // A cell whose picture has an empty rectangle gets no name either.
    if (disps.thumbRect.width() <= 0 || disps.thumbRect.height() <= 0)
        return;
    const QRectF cell = disps.backRect;
    // Starting 10 in and 15 narrower than the cell leaves 5 free on the right: a cell 108 wide has
    // its strip from 10 to 103.
    const QRectF strip(cell.x() + 10, cell.bottom() - double(_infoViewAddBottomHeight), cell.width() - 15, 12);
    const QRectF textRect(cell.x() + 10, cell.bottom() - 20, cell.width() - 15, 30);
    if (strip.width() <= 0)
        return;
    p.fillRect(strip, item.isSelected() ? lightGrayColor() : palette().color(QPalette::Window));
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPixelSize(11);
    _fontAttribsCenter.font = font;
    p.setFont(font);
    p.setPen(_fontAttribsCenter.foreground);
    // The text is drawn on a single line, so a long name is shortened with an ellipsis to stay
    // within the cell.
    const QString text = QFontMetricsF(font).elidedText(infoString(item), Qt::ElideRight, textRect.width());
    p.drawText(textRect, int(_fontAttribsCenter.alignment) | Qt::AlignTop | Qt::TextSingleLine, text);
    // Back to black after each name, so a colour set in _fontAttribsCenter serves for one name
    // only.
    _fontAttribsCenter.foreground = Qt::black;
}

// ---- Input -------------------------------------------------------------------------------------

void KROOpenSaveThumbnailView::mousePressEvent(QMouseEvent* event)
{
    // While selection is off the click is still accepted, so it does not reach the parent widget.
    if (_isSelectable)
        BaseThumbnailView::mousePressEvent(event);
    else
        event->accept();
}

void KROOpenSaveThumbnailView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (_isSelectable)
        BaseThumbnailView::mouseDoubleClickEvent(event);
    else
        event->accept();
}

void KROOpenSaveThumbnailView::mouseMoveEvent(QMouseEvent* event)
{
    // Items of this grid are not dragged anywhere.
    event->accept();
}

void KROOpenSaveThumbnailView::mouseReleaseEvent(QMouseEvent* event)
{
    if (_isSelectable)
        BaseThumbnailView::mouseReleaseEvent(event);
    else
        event->accept();
}

void KROOpenSaveThumbnailView::keyPressEvent(QKeyEvent* event)
{
    // Keys are swallowed only if both selecting and entering folders are off.
    if (!_isSelectable && !_canInputDirectories) {
        event->accept();
        return;
    }
    // Without the focus role the key skips the base grid's handling and gets QWidget's default
    // treatment, which lets it pass on to the parent.
    if (!isFirstResponder(this)) {
        QWidget::keyPressEvent(event);
        return;
    }
    BaseThumbnailView::keyPressEvent(event);
}

} // namespace lumora
