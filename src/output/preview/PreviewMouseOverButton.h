#pragma once

#include <QAbstractButton>
#include <QStringList>

namespace lumora {

// A mode-bar button drawn from three pictures (left, centre stretched, right) chosen by its
// state, with its title in white over them.
class PreviewMouseOverButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PreviewMouseOverButton(QWidget* parent = nullptr);

    bool isMouseOver() const { return _isMouseOver; }
    bool isMouseDown() const { return _isMouseDown; }
    // The picture names for the present state: left, centre, right.
    QStringList stateImageNames() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool _isMouseOver = false;
    bool _isMouseDown = false;
};

} // namespace lumora
