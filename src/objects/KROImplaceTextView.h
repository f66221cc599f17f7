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
    // Sets the frame and the width the text is laid out in.
    void setEditingFrame(const QRect& frame);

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
};

} // namespace lumora
