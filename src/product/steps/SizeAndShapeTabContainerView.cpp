/*
 * Paints a centred row of picture tabs above a stack of pages and turns a press on a tab into a
 * notification and a page change. tabRectAtIndex() is the shared geometry, so painting and hit
 * testing agree, and labelImageName() decides what each tab shows. The names and the shape flag
 * are stored without a repaint; setTabCount() and selectTabViewItemAtIndex() request one.
 */
#include "product/steps/SizeAndShapeTabContainerView.h"

#include "foundation/extensions/ImageExtensions.h"
#include "platform/NotificationCenter.h"
#include "platform/StandardFolders.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>

#include <cmath>

namespace lumora {

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

// The two tables run in parallel: the picture at an index belongs to the shape at the same index.
// In shape mode that index is also the tab's position.
constexpr const char* kShapes[] = {"SQUARE", "VERTICAL", "HORIZONTAL"};
constexpr const char* kTabImages[] = {"tab_S", "tab_T", "tab_Y"};

int shapeIndex(const QString& name)
{
    for (int i = 0; i < 3; ++i)
        if (name == QLatin1String(kShapes[i]))
            return i;
    return -1;
}

} // namespace

SizeAndShapeTabContainerView::SizeAndShapeTabContainerView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // All three pages exist from the start, whatever the tab count, so itemView() has a widget for
    // indexes 0 to 2 and null for others.
    items_ = new QStackedWidget(this);
    for (int i = 0; i < kItemCount; ++i)
        items_->addWidget(new QWidget);
    items_->setGeometry(contentRect());
}

void SizeAndShapeTabContainerView::setTabCount(int count)
{
    tabCount_ = qBound(0, count, kItemCount);
    update();
}

QRect SizeAndShapeTabContainerView::tabRectAtIndex(int index) const
{
    // With a width of 1000 and three tabs, left is 500 - 342 = 158 and the tabs start at 158, 386
    // and 614. A widget narrower than the row gives a negative left, which cuts off both ends.
    const int left = int(std::floor(width() / 2.0 - tabCount_ * kTabWidth / 2.0));
    return QRect(index * kTabWidth + left, 1, kTabWidth, kTabHeight);
}

int SizeAndShapeTabContainerView::indexOfTabViewItemAtPoint(const QPoint& point) const
{
    for (int i = 0; i < tabCount_; ++i)
        if (tabRectAtIndex(i).contains(point))
            return i;
    return -1;
}

QRect SizeAndShapeTabContainerView::contentRect() const { return rect().adjusted(0, kTabHeight + 1, 0, 0); }

QWidget* SizeAndShapeTabContainerView::itemView(int index) const { return items_->widget(index); }

// An index out of range leaves the page as it is. Nothing is posted from here, so selecting in
// code does not notify observers.
void SizeAndShapeTabContainerView::selectTabViewItemAtIndex(int index)
{
    if (index >= 0 && index < items_->count())
        items_->setCurrentIndex(index);
    update();
}

int SizeAndShapeTabContainerView::selectedIndex() const { return items_->currentIndex(); }

void SizeAndShapeTabContainerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    items_->setGeometry(contentRect());
}

QString SizeAndShapeTabContainerView::labelImageName(int index, int* state) const
{
    *state = index == selectedIndex() ? 1 : 0;
    if (!isShape_) {
        // In size mode a single name needs no choice, so no tab picture is drawn. Otherwise the
        // name decides the picture: with "VERTICAL" first, tab 0 draws "tab_T".
        if (tabArray_.size() < 2)
            return QString();
        const int shape = shapeIndex(tabArray_.value(index));
        return shape < 0 ? QString() : s(kTabImages[shape]);
    }
    if (index < 0 || index > 2)
        return QString();
    // Disabled replaces active, so a missing shape is drawn disabled even when its page is the
    // current one.
    if (!tabArray_.contains(s(kShapes[index])))
        *state = 3;
    return s(kTabImages[index]);
}

void SizeAndShapeTabContainerView::paintEvent(QPaintEvent*)
{
    if (tabCount_ == 0)
        return;
    QPainter painter(this);
    painter.setPen(QColor(160, 160, 160));
    // The frame's top line lies at y = 50, the last row of the tabs, so it is drawn first and the
    // tab pictures go over it.
    painter.drawRect(rect().adjusted(0, kTabHeight, -1, -1));
    const QString folder = StandardFolders::sharedDataFolder() + QStringLiteral("/images/");
    for (int i = 0; i < tabCount_; ++i) {
        int state = 0;
        const QString name = labelImageName(i, &state);
        if (name.isEmpty())
            continue;
        const QString path = folder + name + QStringLiteral(".png");
        const QSize size(kTabWidth, kTabHeight);
        const QImage picture = state == 3 ? ImageExtensions::getDisabledImageAtSplitImage(path, size)
                               : state == 1 ? ImageExtensions::getActiveImageAtSplitImage(path, size)
                                            : ImageExtensions::getNormalImageAtSplitImage(path, size);
        painter.drawImage(tabRectAtIndex(i), picture);
    }
}

void SizeAndShapeTabContainerView::mousePressEvent(QMouseEvent* event)
{
    const int index = indexOfTabViewItemAtPoint(event->position().toPoint());
    if (index < 0)
        return;
    if (isShape_ && (index > 2 || !tabArray_.contains(s(kShapes[index]))))
        return;
    if (!itemView(index))
        return;
    // Posted before the page changes: an observer that runs during the post still reads the
    // earlier selectedIndex() and should use the index it is sent. Pressing the current tab posts
    // again.
    NotificationCenter::defaultCenter().post(isShape_ ? s("SelectBookShapeTab") : s("SelectBookSizeTab"), index, {},
                                             this);
    selectTabViewItemAtIndex(index);
}

} // namespace lumora
