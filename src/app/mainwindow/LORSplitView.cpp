/*
 * Keeps a draggable divider between two stacked panes and collapses or restores the upper one. The
 * divider turns pointer events into calls on the split view, which limits the position, stores it
 * and sets the pane sizes from it. Each painting of the divider reports its rectangles back, and
 * the split view judges from the reported button whether it is collapsed. Until the first painting
 * there is no button rectangle, and the view counts as expanded.
 */
#include "app/mainwindow/LORSplitView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QSplitterHandle>

#include <cmath>

namespace lumora {

namespace {

// The height of 10 is repeated in kSplitButtonOffset, so the two must change together. With a
// 12-pixel divider the offset is (12 - 10) / 2 = 1.
constexpr QSize kSplitButtonSize(44, 10);
// The button's top below the divider's top.
constexpr int kSplitButtonOffset = (LORSplitView::kDividerThickness - 10) / 2;

// The divider: the stretched background, the centred button, the pointer over it.
class LORSplitViewDivider : public QSplitterHandle {
public:
    LORSplitViewDivider(Qt::Orientation orientation, LORSplitView* parent)
        : QSplitterHandle(orientation, parent), split_(parent)
    {
        // Without tracking, move events come only while a mouse button is held, and the button
        // would not light up under the pointer.
        setMouseTracking(true);
        setCursor(Qt::SizeVerCursor);
    }

    QSize sizeHint() const override { return {LORSplitView::kDividerThickness, LORSplitView::kDividerThickness}; }

    // In the divider's own coordinates: a divider 400 wide and 12 high has its button at x = 178,
    // y = 1.
    QRect buttonRect() const
    {
        return QRect(QPoint((width() - kSplitButtonSize.width()) / 2, (height() - kSplitButtonSize.height()) / 2),
                     kSplitButtonSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient background(0, 0, 0, height());
        background.setColorAt(0, QColor(0xe4, 0xe6, 0xea));
        background.setColorAt(1, QColor(0xc8, 0xcc, 0xd2));
        p.fillRect(rect(), background);
        p.setPen(QColor(0xa0, 0xa4, 0xaa));
        p.drawLine(0, height() - 1, width(), height() - 1);

        const QRect button = buttonRect();
        p.setRenderHint(QPainter::Antialiasing);
        const bool over = split_->isPointerOverButton();
        p.setPen(Qt::NoPen);
        p.setBrush(over ? QColor(0x5a, 0x8d, 0xd8) : QColor(0x8a, 0x90, 0x98));
        p.drawRoundedRect(button, 4, 4);
        // An arrow pointing where a click moves the divider.
        const bool collapsed = split_->closeButtonImage().contains(QLatin1String("down"));
        // The direction was read from the picture's name, so renaming the "down" pictures in
        // closeButtonImage would also turn this arrow.
        QPainterPath arrow;
        const QPointF c = QRectF(button).center();
        if (collapsed) {
            arrow.moveTo(c.x() - 5, c.y() - 2);
            arrow.lineTo(c.x() + 5, c.y() - 2);
            arrow.lineTo(c.x(), c.y() + 3);
        } else {
            arrow.moveTo(c.x() - 5, c.y() + 2);
            arrow.lineTo(c.x() + 5, c.y() + 2);
            arrow.lineTo(c.x(), c.y() - 3);
        }
        p.setBrush(Qt::white);
        p.drawPath(arrow);
        // The button is moved by the divider's origin because the split view keeps it in its own
        // coordinates.
        split_->dividerDrawn(geometry(), button.translated(geometry().topLeft()));
    }

    // The base class handler is not called here or in the move and release handlers, so a drag
    // reaches the panes through setDividerPosition and its limits, not through Qt's own splitter
    // movement.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (buttonRect().contains(event->position().toPoint()))
            return; // swallowed: the release decides
        dragging_ = event->button() == Qt::LeftButton;
        grabOffset_ = event->position().y();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const bool over = buttonRect().contains(event->position().toPoint());
        split_->setPointerOverButton(over);
        setCursor(over ? Qt::ArrowCursor : Qt::SizeVerCursor);
        if (dragging_) {
            // Subtracting the grab offset keeps the divider from jumping to the pointer: grabbed 5
            // below its top, with the pointer at 105 in the split view, it goes to 100.
            const double y = mapToParent(event->position().toPoint()).y() - grabOffset_;
            split_->setDividerPosition(y);
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A drag that happens to end over the button must not count as a click, hence the test of
        // dragging_ before it is cleared.
        if (!dragging_ && buttonRect().contains(event->position().toPoint()))
            split_->toggleDivider();
        dragging_ = false;
    }

    void leaveEvent(QEvent*) override { split_->setPointerOverButton(false); }

private:
    LORSplitView* split_;
    bool dragging_ = false;
    double grabOffset_ = 0;
};

} // namespace

LORSplitView::LORSplitView(QWidget* parent) : QSplitter(Qt::Vertical, parent)
{
    setObjectName(QStringLiteral("LORSplitView"));
    setHandleWidth(kDividerThickness);
    setChildrenCollapsible(false);
    connect(this, &QSplitter::splitterMoved, this, [this](int pos, int) { position_ = pos; });
}

QSplitterHandle* LORSplitView::createHandle() { return new LORSplitViewDivider(orientation(), this); }

void LORSplitView::setDividerPosition(double position)
{
    // The limits come first, then the rounding down to a whole pixel: an allowed 120.7 is stored
    // as 120.
    position_ = std::floor(constrained(position));
    applyPosition();
}

void LORSplitView::applyPosition()
{
    // With a pane missing or no height yet, the position just stays stored, and a later resize
    // applies it.
    if (count() < 2 || height() <= 0)
        return;
    const int first = int(position_);
    // At height 600 and position 100 the panes get 100 and 600 - 100 - 12 = 488. The lower bound
    // of 0 covers a position beyond the view's height.
    setSizes({first, std::max(0, height() - first - handleWidth())});
}

void LORSplitView::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    // The tab menu keeps its height; the operation area takes what is left.
    applyPosition();
}

bool LORSplitView::isCollapseDivider() const
{
    if (buttonRect_.isEmpty())
        return false;
    // The 2 pixels allow for the button's offset of 1 and one pixel more. If the limits allow no
    // less than 50, a button top of 51 or 52 counts as collapsed and 53 does not.
    return constrained(0) >= buttonRect_.y() - 2;
}

void LORSplitView::collapseDivider()
{
    // Saves the button's top, not the divider's. Call this while expanded, as toggleDivider does,
    // or the collapsed place becomes the one to return to.
    expandPosition_ = buttonRect_.y();
    setDividerPosition(constrained(0));
    // isCollapseDivider reads this rectangle, so it is moved at once and does not wait for the
    // next painting to report it.
    buttonRect_.moveTop(int(position_) + kSplitButtonOffset);
}

void LORSplitView::expandDivider()
{
    // The divider goes back to where its button stood.
    setDividerPosition(expandPosition_ - kSplitButtonOffset);
    buttonRect_.moveTop(int(position_) + kSplitButtonOffset);
}

void LORSplitView::toggleDivider()
{
    if (isCollapseDivider())
        expandDivider();
    else
        collapseDivider();
    update();
}

QString LORSplitView::closeButtonImage() const
{
    const bool collapsed = isCollapseDivider();
    if (orientation() == Qt::Horizontal) {
        if (collapsed)
            return overButton_ ? QStringLiteral("closer_tate_btn_close_hov.jpg") : QStringLiteral("closer_tate_btn_close.jpg");
        return overButton_ ? QStringLiteral("closer_tate_btn_hov.jpg") : QStringLiteral("closer_tate_btn.jpg");
    }
    if (collapsed)
        return overButton_ ? QStringLiteral("separate_btn_down_ovr.png") : QStringLiteral("separate_btn_down.png");
    return overButton_ ? QStringLiteral("separate_btn_up_ovr.png") : QStringLiteral("separate_btn_up.png");
}

void LORSplitView::dividerDrawn(const QRect& dividerRect, const QRect& buttonRect)
{
    dividerRect_ = dividerRect;
    buttonRect_ = buttonRect;
    // The -1 marks that no place was saved yet; the first drawing supplies one, so expanding has a
    // target even before any collapse.
    if (expandPosition_ == -1)
        expandPosition_ = buttonRect.y();
    // The handler runs once per change, from within the divider's painting. As lastCollapsed_
    // starts false, a first drawing in the expanded state reports nothing.
    const bool collapsed = isCollapseDivider();
    if (collapsed != lastCollapsed_) {
        lastCollapsed_ = collapsed;
        if (stateChanged_)
            stateChanged_(collapsed);
    }
}

void LORSplitView::setPointerOverButton(bool over)
{
    // Pointer moves arrive in quick succession; only a real change is worth a repaint.
    if (over == overButton_)
        return;
    overButton_ = over;
    for (int i = 0; i < count(); ++i)
        if (QSplitterHandle* h = handle(i))
            h->update();
}

} // namespace lumora
