#pragma once

#include <QAbstractButton>
#include <QPixmap>

#include <memory>

class QMenu;
class QTimer;

namespace lumora {

// An image button with normal, mouse-over, pressed and disabled images. With a context menu, a
// press held for 0.3 seconds opens the menu instead of clicking.
class MouseOverButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 300;

    explicit MouseOverButton(QWidget* parent = nullptr);
    explicit MouseOverButton(const QRect& frame, QWidget* parent = nullptr);
    ~MouseOverButton() override;

    QPixmap normalImage() const { return normalImage_; }
    void setNormalImage(const QPixmap& image) { normalImage_ = image; }
    QPixmap mouseOverImage() const { return mouseOverImage_; }
    void setMouseOverImage(const QPixmap& image) { mouseOverImage_ = image; }
    QPixmap disabledImage() const { return disabledImage_; }
    void setDisabledImage(const QPixmap& image) { disabledImage_ = image; }

    // The image shown now and the one shown while pressed.
    QPixmap image() const { return image_; }
    void setImage(const QPixmap& image);
    QPixmap alternateImage() const { return alternateImage_; }
    void setAlternateImage(const QPixmap& image);
    void setBordered(bool bordered);
    bool isBordered() const { return bordered_; }

    void setEnabled(bool enabled);
    // The button takes ownership of the menu.
    void setContextMenu(QMenu* menu);
    QMenu* contextMenu() const { return contextMenu_.get(); }

    void displayNormalImage();
    // Cuts the picture at `path` into four `btnSize` tiles from the top down: normal, pressed,
    // mouse-over, disabled. False, with nothing changed, when the picture cannot be read.
    bool setSplitButtonImage(const QString& path, const QSize& btnSize);
    // The same for a picture already loaded.
    void setSplitButtonImage(const QImage& strip, const QSize& btnSize);

    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void openContextMenu();

    QPixmap normalImage_;
    QPixmap mouseOverImage_;
    QPixmap disabledImage_;
    std::unique_ptr<QMenu> contextMenu_;
    QPixmap image_;
    QPixmap alternateImage_;
    bool bordered_ = false;
    QTimer* longPressTimer_ = nullptr;
    QPoint longPressPoint_;
    bool longPressActive_ = false;
};

} // namespace lumora
