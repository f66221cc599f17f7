/*
 * Shows the controller's current page with its stamps. Loading computes the fitted rectangle, the
 * page image and the stamp positions together, and painting draws from those stored results, so a
 * change of page needs a new setImage call. A resize reloads too, because the stamp positions
 * depend on the fitted rectangle.
 */
#include "output/preview/PreviewImageView.h"

#include "model/page/KROPageObject.h"
#include "output/preview/PreviewStampLayout.h"
#include "output/preview/PreviewWindowController.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace lumora {

PreviewImageView::PreviewImageView(PreviewWindowController* controller, QWidget* parent)
    : QWidget(parent)
    , _controller(controller)
{
    // Qt no longer clears the background, so paintEvent must cover the whole widget itself, which
    // its black fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewImageView::setImage()
{
    KROPageObject* page = _controller ? _controller->currentPage() : nullptr;
    // Without a page, the previous image, stamps and rectangle stay in place.
    if (!page)
        return;
    const gfx::Rect finish = page->getFinishAreaRect();
    _drawRect = PreviewStampLayout::fitRect(finish, gfx::Rect(0, 0, width(), height()));
    _image = _controller->previewImage(_controller->currentIndex(), devicePixelRatioF());
    // Drawn size over page size: a page 400 wide drawn 200 wide gives 0.5.
    const double r = finish.width() > 0 ? _drawRect.width() / finish.width() : 0;
    std::vector<PreviewStampImage> stamps;
    for (const QVariant& v : page->prevStmpDicArray()) {
        const QVariantMap entry = v.toMap();
        PreviewStampImage stamp;
        stamp.stampImage = PreviewStampImage::loadStampPicture(entry.value(QStringLiteral("filepath")).toString());
        // A stamp whose picture cannot be loaded is left out, and the rest still appear.
        if (stamp.stampImage.isNull())
            continue;
        stamp.stampRepeat = entry.value(QStringLiteral("repeat")).toString();
        stamp.stampDrawRect = PreviewStampLayout::imageViewRect(
            entry.value(QStringLiteral("x")).toFloat(), entry.value(QStringLiteral("y")).toFloat(),
            stamp.stampImage.width(), stamp.stampImage.height(), finish, _drawRect, stamp.stampRepeat);
        stamp.stampRatio = r;
        stamps.push_back(stamp);
    }
    _stampInfoDicArray = std::move(stamps);
    update();
}

void PreviewImageView::resizeEvent(QResizeEvent*)
{
    setImage();
}

void PreviewImageView::paintEvent(QPaintEvent*)
{
    // Moved to a screen of another density: the page is taken again at that density.
    if (!_image.isNull() && _image.devicePixelRatio() != devicePixelRatioF())
        QTimer::singleShot(0, this, [self = QPointer<PreviewImageView>(this)] {
            // Several paints may queue this call before the first one runs; checking the ratio
            // again spares the later ones a reload. Running from the timer keeps the reload
            // outside painting.
            if (self && self->_image.devicePixelRatio() != self->devicePixelRatioF())
                self->setImage();
        });
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (_drawRect.isEmpty())
        return;
    const QRectF target(_drawRect.minX(), _drawRect.minY(), _drawRect.width(), _drawRect.height());
    p.fillRect(target, Qt::blue);
    // Stamps reaching past the page edge are cut off there instead of spilling onto the black
    // surround.
    p.setClipRect(target);
    if (!_image.isNull())
        p.drawImage(target, _image);
    PreviewStampImage::drawStamps(p, _stampInfoDicArray, _drawRect);
}

} // namespace lumora
