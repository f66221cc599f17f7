/*
 * Lays a frameless, transparent plain-text editor over its parent widget. The frame is held twice,
 * unrounded for arithmetic and rounded for the widget, and setEditingFrame() sets both together
 * with the wrap width. Keys and clicks that end the editing become a call of the parent's slot,
 * while other typing goes on to QTextEdit. Text being composed by an input method widens the
 * frame, after which the base point given by the alignment is put back at the same x.
 */
#include "objects/KROImplaceTextView.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

constexpr int kComposingExtraWidth = 100;
constexpr int kMaxExtent = 10000000;

// Vertical writing is edited across: the arrows follow the columns.
int exchangedArrow(int key)
{
    // Columns of vertical writing run from right to left, while this editor shows them as rows
    // from top to bottom. Left, towards the next column, therefore becomes Down, and Down, along
    // the column, becomes Right.
    switch (key) {
    case Qt::Key_Left: return Qt::Key_Down;
    case Qt::Key_Right: return Qt::Key_Up;
    case Qt::Key_Down: return Qt::Key_Right;
    case Qt::Key_Up: return Qt::Key_Left;
    default: return key;
    }
}

} // namespace

KROImplaceTextView::KROImplaceTextView(QWidget* parent) : QTextEdit(parent)
{
    setUndoRedoEnabled(false);
    setAcceptRichText(false);
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    // Unlike NoContextMenu, this policy does not hand the right click on to the parent;
    // mousePressEvent() relies on receiving it.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    document()->setDocumentMargin(kTextMargin);
    // Unrounded advances, as the page lays the text out, so a line is as long as the page draws it.
    QTextOption option = document()->defaultTextOption();
    option.setUseDesignMetrics(true);
    document()->setDefaultTextOption(option);
}

KROImplaceTextView::~KROImplaceTextView() = default;

void KROImplaceTextView::setTextAlignment(long align)
{
    _align = align;
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(align == 2 ? Qt::AlignRight : align == 1 ? Qt::AlignHCenter : Qt::AlignLeft);
    document()->setDefaultTextOption(option);
    // Blocks typed so far carry their own alignment.
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(option.alignment());
    cursor.mergeBlockFormat(format);
}

gfx::Point KROImplaceTextView::basePoint() const
{
    const QRectF f = editingFrame();
    const double x = f.x(), y = f.y(), w = f.width(), h = f.height();
    switch (_align) {
    case 0: return {x, y + h / 2};
    case 1: return {x + w / 2, y + h / 2};
    case 2: return {x + w, y + h / 2};
    default: return {0, 0};
    }
}

// A centred frame at x 10 and 100 wide has its base at 60; asking for 80 moves the frame to x 30.
// The point's y is ignored.
void KROImplaceTextView::setBasePoint(gfx::Point point)
{
    const gfx::Point now = basePoint();
    QRectF f = editingFrame();
    f.moveLeft(f.x() + (point.x - now.x));
    setEditingFrame(f);
}

// The exact frame counts while the widget still sits where setEditingFrame() put it; if a move or
// a size limit changed the geometry, the geometry wins.
QRectF KROImplaceTextView::editingFrame() const
{
    return geometry() == _placedFrame ? _exactFrame : QRectF(geometry());
}

void KROImplaceTextView::setEditingFrame(const QRectF& frame)
{
    _exactFrame = frame;
    _placedFrame = QRect(int(std::lround(frame.x())), int(std::lround(frame.y())), int(std::lround(frame.width())),
                         int(std::lround(frame.height())));
    // The maximum goes first because Qt cuts a new size down to it: growing from 100 to 200 would
    // otherwise stop at 100.
    setMaximumSize(std::max(_placedFrame.width(), minimumWidth()), kMaxExtent);
    setGeometry(_placedFrame);
    setLineWrapColumnOrWidth(_placedFrame.width());
}

// The slot is found by name and runs before this returns, so the parent needs no particular class.
void KROImplaceTextView::stopEditing(bool cancel)
{
    if (QWidget* superview = parentWidget())
        QMetaObject::invokeMethod(superview, "stopEditing", Qt::DirectConnection, Q_ARG(bool, cancel));
}

void KROImplaceTextView::markSuperviewForRedraw()
{
    if (QWidget* superview = parentWidget())
        superview->update();
}

void KROImplaceTextView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool isReturn = key == Qt::Key_Return || (key == Qt::Key_Enter && !(mods & Qt::KeypadModifier));
    if ((isReturn && (mods & (Qt::ControlModifier | Qt::MetaModifier))) ||
        (key == Qt::Key_Enter && (mods & Qt::KeypadModifier))) {
        stopEditing(false);
        return;
    }
    if (key == Qt::Key_Escape) {
        stopEditing(true);
        return;
    }
    if (_forVertical && (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down)) {
        // The replacement carries no text, so it moves the cursor without inserting, and keeps the
        // modifiers, so Shift still selects. Its accepted state is copied back because Qt looks at
        // the original event.
        QKeyEvent exchanged(event->type(), exchangedArrow(key), mods, event->nativeScanCode(),
                            event->nativeVirtualKey(), event->nativeModifiers(), QString(), event->isAutoRepeat(),
                            quint16(event->count()), event->device());
        exchanged.setTimestamp(event->timestamp());
        QTextEdit::keyPressEvent(&exchanged);
        event->setAccepted(exchanged.isAccepted());
        return;
    }
    // update() merely schedules a repaint, so asking before the key is handled still shows its
    // result.
    markSuperviewForRedraw();
    QTextEdit::keyPressEvent(event);
}

void KROImplaceTextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        stopEditing(false);
        event->accept();
        return;
    }
    QTextEdit::mousePressEvent(event);
}

void KROImplaceTextView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept(); // no context menu over the page
}

void KROImplaceTextView::inputMethodEvent(QInputMethodEvent* event)
{
    QTextEdit::inputMethodEvent(event);
    // A commit or a cleared composition has no preedit text and leaves the frame as it is.
    if (event->preeditString().isEmpty())
        return;
    // While composing, widen the view so the composition never wraps.
    const gfx::Point base = basePoint();
    QRectF f = editingFrame();
    f.setWidth(f.width() + kComposingExtraWidth);
    setEditingFrame(f);
    // The base was read before widening because a centred base depends on the width: at x 10 it is
    // 60 for width 100 but 110 for width 200, so the frame moves to x -40.
    setBasePoint(base);
}

} // namespace lumora
