/*
 * Finds out which link label lies under the mouse and acts on it. Press, release and move events
 * arrive at the block itself, and label rectangles are computed afresh for each lookup, so they
 * follow layout changes. A release goes through clickAt, which tests the description link before
 * the option rows.
 */
#include "order/form/InputOrderInnerBottomView.h"

#include "order/form/LOROrderLookups.h"
#include "platform/NotificationCenter.h"

#include <QLabel>
#include <QMouseEvent>

namespace lumora {

namespace {

// Uses mapTo because a label may sit deeper than a direct child; the block must be an ancestor of
// the label.
QRect inBlock(const QWidget* block, const QLabel* label)
{
    return QRect(label->mapTo(block, QPoint(0, 0)), label->size());
}

} // namespace

InputOrderInnerBottomView::InputOrderInnerBottomView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InputOrderInnerBottomView"));
    // Without tracking, move events would come only while a button is held, and the hand cursor
    // would not appear on hovering.
    setMouseTracking(true);
}

void InputOrderInnerBottomView::addLinkLbl(QLabel* nameLabel) { linkLbls_.append(nameLabel); }

QList<QRect> InputOrderInnerBottomView::linkLblRectArray() const
{
    QList<QRect> rects;
    // A missing label still adds an empty rectangle, so that position i stays option row i.
    for (const QPointer<QLabel>& label : linkLbls_)
        rects.append(label ? inBlock(this, label) : QRect());
    return rects;
}

void InputOrderInnerBottomView::setOptDscLinkLbl(QLabel* label)
{
    optDscLinkLbl_ = label;
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void InputOrderInnerBottomView::clickAt(const QPoint& point)
{
    if (optDscLinkLbl_ && inBlock(this, optDscLinkLbl_).contains(point)) {
        LOROrderLookups::openLinkPage(QStringLiteral("4306"));
        return;
    }
    const QList<QRect> rects = linkLblRectArray();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        if (!rects[i].isEmpty() && rects[i].contains(point)) {
            NotificationCenter::defaultCenter().post(QStringLiteral("InputOrderUpdateImage"), {},
                                                     {{QStringLiteral("InputOrderImageIndexKey"), qint64(i)}}, this);
            return;
        }
    }
}

// Accepting the press makes this block the receiver of the matching release.
void InputOrderInnerBottomView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void InputOrderInnerBottomView::mouseReleaseEvent(QMouseEvent* event) { clickAt(event->position().toPoint()); }

void InputOrderInnerBottomView::mouseMoveEvent(QMouseEvent* event)
{
    // The pointing hand over every link.
    const QPoint point = event->position().toPoint();
    bool overLink = optDscLinkLbl_ && inBlock(this, optDscLinkLbl_).contains(point);
    for (const QRect& rect : linkLblRectArray())
        overLink = overLink || (!rect.isEmpty() && rect.contains(point));
    if (overLink)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

} // namespace lumora
