#pragma once

#include <QList>
#include <QPointer>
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

    // One entry per option row: the row's name label when the item has a picture, else null.
    void addLinkLbl(QLabel* nameLabel);
    // One rectangle per option row, in this block's coordinates; empty for a row without picture.
    QList<QRect> linkLblRectArray() const;
    void setOptDscLinkLbl(QLabel* label);
    // What a mouse-up at `point` does; the release handler calls it.
    void clickAt(const QPoint& point);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QList<QPointer<QLabel>> linkLbls_;
    QLabel* optDscLinkLbl_ = nullptr;
};

} // namespace lumora
