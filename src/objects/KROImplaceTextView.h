#pragma once

#include "platform/gfx/Geometry.h"

#include <QTextEdit>

namespace lumora {

// The editor laid over a text object on the page. Ctrl+Return (or Meta+Return) and the keypad
// Enter finish keeping the text, Escape cancels, plain Return is a new line. Finishing is asked
// of the parent widget through its `stopEditing(bool cancel)` slot, when it has one.
class KROImplaceTextView : public QTextEdit {
    Q_OBJECT

public:
    // Space kept around the text on every side (the document's margin).
    static constexpr double kTextMargin = 1.0;

    explicit KROImplaceTextView(QWidget* parent = nullptr);
    ~KROImplaceTextView() override;

    void setForVertical(bool forVertical) { _forVertical = forVertical; }
    bool isForVertical() const { return _forVertical; }
    // 0 left, 1 centre, 2 right for the whole text.
    void setTextAlignment(long align);
    long textAlignment() const { return _align; }

    // The point of the frame that stays put while the text changes: left middle, right middle or
    // centre by alignment.
    gfx::Point basePoint() const;
    // Moves the frame horizontally so that basePoint has the point's x.
    void setBasePoint(gfx::Point point);
    // Sets the frame and the width the text is laid out in. The frame is kept unrounded, so
    // that a base point held through many changes does not drift by rounding; the widget sits at
    // the nearest pixel.
    void setEditingFrame(const QRectF& frame);
    // The frame last set (the widget's geometry when it was moved from outside since).
    QRectF editingFrame() const;

    void stopEditing(bool cancel);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void markSuperviewForRedraw();

    bool _forVertical = false;
    long _align = 0;
    QRectF _exactFrame;
    QRect _placedFrame;
};

} // namespace lumora
