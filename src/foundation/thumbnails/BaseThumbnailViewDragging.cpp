/*
 * Turns the view's selected thumbnails into a Qt drag and reads such drags back.
 * prepareDragImage() builds a ghost picture and the encoded payload, then startDragSession() runs
 * the drag between draggingSessionWillBegin() and draggingSessionEnded(). _isDragging is raised
 * just before the session and lowered when it ends, so a second session can't begin in between. On
 * the receiving side, readObjectForType() checks for the MIME type derived from the drag type
 * before it decodes anything.
 */
#include "foundation/thumbnails/BaseThumbnailView.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QPainter>

namespace lumora {

// Returns the current item's small thumbnail, turned by the item's rotation, or a null image when
// there is no valid current item or picture.
QImage BaseThumbnailView::draggImage() const
{
    const qint64 index = currentIndex();
    if (index < 0 || index >= _viewArray.size() || !_viewArray[index])
        return {};
    const BaseThumbnailItem& item = *_viewArray[index];
    const QImage thumbnail = item.smallThumbCGImage();
    if (thumbnail.isNull() || thumbnail.width() == 0 || thumbnail.height() == 0)
        return {};
    const qint64 rotation = item.rotate();
    const bool quarter = rotation == 90 || rotation == 270;
    // A quarter turn swaps the sides: a 100x40 thumbnail at 90 degrees needs a 40x100 canvas. The
    // painter's origin then moves to (20, 50), and drawing from (-50, -20) in the rotated axes
    // fills the canvas exactly.
    const QSize size = quarter ? thumbnail.size().transposed() : thumbnail.size();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.translate(size.width() / 2.0, size.height() / 2.0);
    p.rotate(double(rotation));
    p.drawImage(QPointF(-thumbnail.width() / 2.0, -thumbnail.height() / 2.0), thumbnail);
    return image;
}

std::unique_ptr<QMimeData> BaseThumbnailView::newDragPasteboardData() const
{
    const ItemArray items = selectedThumbnail();
    QByteArray archive;
    // Type 0 sends only file paths; the other types serialize the items themselves.
    if (_type == 0) {
        QStringList paths;
        for (const auto& item : items)
            paths.append(item->filePath());
        archive = ThumbnailDragPayload::encodePaths(draggingType(), paths);
    } else {
        // The raw pointers stay valid because the local items array holds its references until
        // encoding is done.
        QList<const BaseThumbnailItem*> raw;
        for (const auto& item : items)
            raw.append(item.get());
        archive = ThumbnailDragPayload::encodeItems(draggingType(), raw);
    }
    auto data = std::make_unique<QMimeData>();
    data->setData(ThumbnailDragPayload::mimeType(draggingType()), archive);
    return data;
}

void BaseThumbnailView::prepareDragImage(const QPoint& pos)
{
    if (currentIndex() < 0 || _isNotDrag)
        return;
    const QImage source = draggImage();
    if (source.isNull())
        return;
    QImage image(source.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        // The picture is painted at half strength, then opacity goes back to full so that the
        // count badge stays solid. The badge appears from two selected items upward.
        p.setOpacity(0.5);
        p.drawImage(QPoint(0, 0), source);
        p.setOpacity(1.0);
        const qint64 count = selectCount();
        if (count >= 2) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgbF(0.78f, 0.63f, 0.78f, 1.0f));
            const QRectF badge(0, 0, 15, 15);
            p.drawEllipse(badge);
            QFont font = QApplication::font();
            font.setPointSizeF(8);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(badge, Qt::AlignCenter, QString::number(count));
        }
    }
    dragPasteboard_ = newDragPasteboardData();
    // Ends rubber-band selection, since paintEvent() draws the band while this flag is set.
    _isDrag = false;
    if (_isDragging)
        return;
    _isDragging = true;
    // QDrag takes ownership of the data it is given, so it gets a copy of each format while
    // dragPasteboard_ remains with the view.
    auto session = std::make_unique<QMimeData>();
    for (const QString& format : dragPasteboard_->formats())
        session->setData(format, dragPasteboard_->data(format));
    startDragSession(std::move(session), image, pos);
}

void BaseThumbnailView::startDragSession(std::unique_ptr<QMimeData> data, const QImage& image, const QPoint& pos)
{
    auto* drag = new QDrag(this);
    // Ownership passes to the drag here, hence release().
    drag->setMimeData(data.release());
    drag->setPixmap(QPixmap::fromImage(image));
    drag->setHotSpot(QPoint(0, 0));
    Q_UNUSED(pos);
    draggingSessionWillBegin();
    // exec() returns only once the drag is finished, so the end handler runs with the final drop
    // action.
    const Qt::DropAction result = drag->exec(sourceOperationMaskForDraggingContext(true));
    draggingSessionEnded(result);
}

Qt::DropActions BaseThumbnailView::sourceOperationMaskForDraggingContext(bool withinApplication) const
{
    // Within the application copy, move and link are all offered; outside it no action is.
    return withinApplication ? Qt::DropActions(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
                             : Qt::DropActions(Qt::IgnoreAction);
}

void BaseThumbnailView::draggingSessionWillBegin() { dragPasteboard_ = newDragPasteboardData(); }

void BaseThumbnailView::draggingSessionEnded(Qt::DropAction)
{
    // After a page drag the selection is dropped and made again from _seletionPoint, using the
    // Shift and Control state at the moment of the drop. The point is passed as a local copy, so
    // the callee can't alter the member through the pointer.
    if (draggingType() == kPageThumbnailDragging) {
        removeSelIndexes();
        apply();
        const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
        QPointF at = _seletionPoint;
        selectThumbnailIsDragShiftDownCommandDown(&at, false, mods.testFlag(Qt::ShiftModifier),
                                                  mods.testFlag(Qt::ControlModifier));
    }
    _isDragging = false;
}

bool BaseThumbnailView::dataType(const QString& type, const QMimeData* pasteboard)
{
    return pasteboard && pasteboard->hasFormat(ThumbnailDragPayload::mimeType(type));
}

std::optional<ThumbnailDragPayload::Decoded> BaseThumbnailView::readObjectForType(const QString& type,
                                                                                  const QMimeData* pasteboard,
                                                                                  QString* error) const
{
    // dataType() also rejects a null pasteboard, which makes the dereference below valid. The
    // error pointer is optional.
    if (!dataType(type, pasteboard)) {
        if (error)
            *error = QStringLiteral("no drag data of that type");
        return std::nullopt;
    }
    // The decoder gets its blank items through the callback, so newDecodedThumbnailItem() decides
    // which class they are.
    return ThumbnailDragPayload::decode(type, pasteboard->data(ThumbnailDragPayload::mimeType(type)),
                                        [this] { return newDecodedThumbnailItem(); }, error);
}

std::unique_ptr<BaseThumbnailItem> BaseThumbnailView::newDecodedThumbnailItem() const
{
    return std::make_unique<BaseThumbnailItem>();
}

} // namespace lumora
