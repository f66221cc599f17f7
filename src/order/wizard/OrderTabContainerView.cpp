/*
 * Lays out and paints a strip of tab pictures above a QStackedWidget and turns mouse presses into
 * page changes. Painting and hit testing both take their rectangles from tabRectAtIndex(), so a
 * tab reacts exactly where it is drawn. The stacked widget's current index is the sole record of
 * the selection. Pages have to be added before setTabCount(), which clamps against the pages
 * present.
 */
#include "order/wizard/OrderTabContainerView.h"

#include "foundation/extensions/ImageExtensions.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>

#include <cmath>

namespace lumora {

namespace {

QImage tabPicture(int index, bool selected)
{
    return ImageExtensions::imageNamed(
        QStringLiteral("book%1_%2").arg(index + 1).arg(selected ? QStringLiteral("on") : QStringLiteral("off")));
}

} // namespace

OrderTabContainerView::OrderTabContainerView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    pages_ = new QStackedWidget(this);
    pages_->setGeometry(contentRect().adjusted(1, 1, -1, -1));
}

void OrderTabContainerView::addTabViewItem(QWidget* page)
{
    pages_->addWidget(page);
}

int OrderTabContainerView::numberOfTabViewItems() const { return pages_->count(); }

QWidget* OrderTabContainerView::tabViewItemAtIndex(int index) const { return pages_->widget(index); }

void OrderTabContainerView::setTabCount(qint64 count)
{
    // The inner max keeps the upper bound at 1 while there are no pages: a count of 4 with 3 pages
    // gives 3, with none it gives 1.
    _tabCount = std::max<qint64>(1, std::min<qint64>(count, std::max(1, pages_->count())));
    // Moves the page directly, so selectionChanged is not emitted for this forced change.
    if (pages_->currentIndex() >= _tabCount)
        pages_->setCurrentIndex(int(_tabCount - 1));
    update();
}

bool OrderTabContainerView::selectTabViewItemAtIndex(int index)
{
    if (index < 0 || index >= _tabCount || index >= pages_->count())
        return false;
    pages_->setCurrentIndex(index);
    update();
    Q_EMIT selectionChanged(index);
    return true;
}

int OrderTabContainerView::indexOfSelectedTabViewItem() const { return pages_->currentIndex(); }

QSize OrderTabContainerView::sizeOfLabel() const
{
    const QImage picture = tabPicture(0, true);
    if (picture.isNull())
        return QSize(80, 21);
    // Converts pixels to logical units: a 160x42 picture with a ratio of 2 gives 80x21.
    return (QSizeF(picture.size()) / picture.devicePixelRatio()).toSize();
}

QRect OrderTabContainerView::tabRectAtIndex(int index) const
{
    const QSize label = sizeOfLabel();
    // x holds the right edge of the tab being placed. With 80x21 labels in a width of 200, tabs 0
    // and 1 end at 80 and 160; tab 2 would end at 240, so it wraps to x 0, y 23.
    double x = 0;
    double rowOffset = 0;
    for (int i = 0; i <= index; ++i) {
        x += label.width();
        if (x > width()) {
            rowOffset += label.height() + 1;
            x = label.width();
        }
    }
    return QRect(int(std::floor(x)) - label.width(), int(std::ceil(rowOffset + 1)), label.width(), label.height());
}

int OrderTabContainerView::indexOfTabViewItemAtPoint(const QPoint& point) const
{
    for (int i = 0; i < _tabCount && i < pages_->count(); ++i)
        if (tabRectAtIndex(i).contains(point))
            return i;
    return -1;
}

QWidget* OrderTabContainerView::tabViewItemAtPoint(const QPoint& point) const
{
    const int index = indexOfTabViewItemAtPoint(point);
    return index < 0 ? nullptr : pages_->widget(index);
}

QRect OrderTabContainerView::contentRect() const
{
    return QRect(0, 21, width(), std::max(0, height() - 21));
}

void OrderTabContainerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1.
    const int top = tabRectAtIndex(int(std::max<qint64>(0, _tabCount - 1))).bottom() + 1;
    pages_->setGeometry(QRect(1, std::max(top, 21) + 1, std::max(0, width() - 2),
                              std::max(0, height() - std::max(top, 21) - 2)));
}

void OrderTabContainerView::drawTab(QPainter& painter) const
{
    const QRect first = tabRectAtIndex(0);
    painter.setPen(QColor(128, 128, 128));
    // Drawn before the pictures, so a tab covers the frame's top line where they overlap.
    painter.drawRect(QRect(0, first.height(), width() - 1, height() - first.height() - 1));
    const int selected = pages_->currentIndex();
    for (int i = 0; i < _tabCount && i < 5; ++i) {
        const QImage picture = tabPicture(i, i == selected);
        if (!picture.isNull())
            painter.drawImage(tabRectAtIndex(i), picture);
    }
}

void OrderTabContainerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawTab(painter);
}

void OrderTabContainerView::mousePressEvent(QMouseEvent* event)
{
    const int index = indexOfTabViewItemAtPoint(event->position().toPoint());
    if (index >= 0)
        selectTabViewItemAtIndex(index);
}

} // namespace lumora
