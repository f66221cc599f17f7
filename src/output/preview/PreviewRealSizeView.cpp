/*
 * Shows the current page at real size inside a scroll area and lets the user drag it. setRealImage
 * fetches the picture from the controller, resizes the widget to it and works out the stamp
 * rectangles; paintEvent only draws what was stored. The mouse handlers move the scroll bars and
 * tell the controller when to pause and hide its bars.
 */
#include "output/preview/PreviewRealSizeView.h"

#include "model/page/KROPageObject.h"
#include "output/preview/PreviewStampLayout.h"
#include "output/preview/PreviewWindowController.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QScrollArea>
#include <QScrollBar>

namespace lumora {

PreviewRealSizeView::PreviewRealSizeView(PreviewWindowController* controller, QScrollArea* scrollView,
                                         QWidget* parent)
    : QWidget(parent)
    , _controller(controller)
    , _scrollView(scrollView)
{
    setCursor(Qt::OpenHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void PreviewRealSizeView::setRealImage()
{
    KROPageObject* page = _controller ? _controller->currentPage() : nullptr;
    if (!page)
        return;
    _image = _controller->previewImage(_controller->currentIndex(), devicePixelRatioF());
    // The size is in logical pixels: a picture of 1200 pixels at ratio 2 makes the widget 600
    // wide. Without a picture it shrinks to 1 by 1.
    resize(_image.isNull() ? QSize(1, 1) : _image.deviceIndependentSize().toSize());
    // Logical screen pixels per page pixel, so 96 over 300 gives 0.32. A page without a dpi gets
    // 0, which leaves its stamps no size.
    const double s = page->getDpi() > 0 ? PreviewWindowController::displayDpi() / page->getDpi() : 0;
    const gfx::Rect finish = page->getFinishAreaRect();
    std::vector<PreviewStampImage> stamps;
    for (const QVariant& v : page->prevStmpDicArray()) {
        const QVariantMap entry = v.toMap();
        PreviewStampImage stamp;
        stamp.stampImage = PreviewStampImage::loadStampPicture(entry.value(QStringLiteral("filepath")).toString(),
                                                                &stamp.stampFilePath);
        if (stamp.stampImage.isNull())
            continue;
        stamp.stampRepeat = entry.value(QStringLiteral("repeat")).toString();
        stamp.stampDrawRect = PreviewStampLayout::realSizeRect(
            entry.value(QStringLiteral("x")).toFloat(), entry.value(QStringLiteral("y")).toFloat(),
            stamp.stampImage.width(), stamp.stampImage.height(), finish, s);
        stamps.push_back(stamp);
    }
    _stampInfoDicArray = std::move(stamps);
    update();
}

void PreviewRealSizeView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (_image.isNull())
        return;
    // The ratio differs after a move to another screen. The reload waits until painting is over
    // because it resizes this widget, and the second test spares repeated reloads when several
    // paints have queued one.
    if (_image.devicePixelRatio() != devicePixelRatioF())
        QTimer::singleShot(0, this, [self = QPointer<PreviewRealSizeView>(this)] {
            if (self && self->_image.devicePixelRatio() != self->devicePixelRatioF())
                self->setRealImage();
        });
    // Marked with its ratio, the image covers its logical size on its real pixels.
    p.drawImage(QPoint(0, 0), _image);
    const QSizeF size = _image.deviceIndependentSize();
    PreviewStampImage::drawStamps(p, _stampInfoDicArray, gfx::Rect(0, 0, size.width(), size.height()));
}

void PreviewRealSizeView::mousePressEvent(QMouseEvent* event)
{
    _isDown = true;
    // Global coordinates are used because scrolling shifts this widget under the pointer, which
    // would distort local ones.
    _lastGlobal = event->globalPosition().toPoint();
    setCursor(Qt::ClosedHandCursor);
    if (_controller) {
        _controller->setIsPause(true);
        _controller->setHiddenChangeView(true);
    }
    event->accept();
}

void PreviewRealSizeView::mouseMoveEvent(QMouseEvent* event)
{
    if (!_isDown || !_scrollView)
        return;
    const QPoint global = event->globalPosition().toPoint();
    const QPoint delta = global - _lastGlobal;
    // Stored before the viewport test, so movement outside the viewport is dropped and the page
    // does not jump when the pointer returns.
    _lastGlobal = global;
    if (!_scrollView->viewport()->rect().contains(_scrollView->viewport()->mapFromGlobal(global)))
        return;
    // Subtracting makes the page follow the hand: dragging 10 to the right lowers the scroll value
    // by 10.
    _scrollView->horizontalScrollBar()->setValue(_scrollView->horizontalScrollBar()->value() - delta.x());
    _scrollView->verticalScrollBar()->setValue(_scrollView->verticalScrollBar()->value() - delta.y());
}

void PreviewRealSizeView::mouseReleaseEvent(QMouseEvent* event)
{
    _isDown = false;
    setCursor(Qt::OpenHandCursor);
    if (_controller) {
        _controller->setIsPause(false);
        _controller->setHiddenChangeView(false);
    }
    event->accept();
}

void PreviewRealSizeView::wheelEvent(QWheelEvent* event)
{
    if (_controller)
        _controller->hideControlButtonView();
    event->ignore(); // the scroll area scrolls as usual
}

} // namespace lumora
