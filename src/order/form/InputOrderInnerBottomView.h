#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

class QLabel;

namespace lumora {

// The lower block of the order form's body (payment, options, delivery). It takes the clicks on
// the option names: a mouse-up on the option-description link opens the service's page "4306",
// one on a linked option name posts "InputOrderUpdateImage" with the row's index.
class InputOrderInnerBottomView : public QWidget {
    Q_OBJECT
public:
    explicit InputOrderInnerBottomView(QWidget* parent = nullptr);

    // One rectangle per option row, in this block's coordinates; empty for a row without picture.
    void addLinkLblRect(const QRect& rect);
    const QList<QRect>& linkLblRectArray() const { return linkLblRectArray_; }
    void setOptDscLinkLbl(QLabel* label);
    // What a mouse-up at `point` does; the release handler calls it.
    void clickAt(const QPoint& point);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QList<QRect> linkLblRectArray_;
    QLabel* optDscLinkLbl_ = nullptr;
};

} // namespace lumora
