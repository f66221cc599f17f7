#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QMap>

class QVariantAnimation;

namespace lumora {

// A button drawn as a background colour that changes under the pointer and an image that can
// spin. The image and background "layers" are what the button paints once startAnimation() has
// made it layer-backed; before that it paints its plain image.
class MouseAnimationButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit MouseAnimationButton(QWidget* parent = nullptr);
    explicit MouseAnimationButton(const QRect& frame, QWidget* parent = nullptr);
    ~MouseAnimationButton() override;

    void setImage(const QImage& image) { image_ = image; update(); }
    void setImageCALayer(const QImage& image);
    void setNormalBackgroundCALayer();
    void setMouseOverBackgroundColor();
    // The image as a plain bitmap (32-bit, premultiplied); null for null.
    static QImage loadCGImage(const QImage& image);

    void startAnimation();
    // Adds an animation of the image's rotation (degrees) under a key; the button owns it and
    // starts it. One with the same key is replaced.
    void addAnimation(QVariantAnimation* animation, const QString& key);
    void stopAnimation();

    bool isLayerBacked() const { return layerBacked_; }
    bool hasAnimation(const QString& key) const { return animations_.contains(key); }
    qreal imageRotation() const { return rotation_; }
    QColor backgroundColor() const { return bgColor_; }
    QColor normalBgColor() const { return normalBgColor_; }
    QColor mouseOverBgColor() const { return mouseOverBgColor_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    QImage imageLayer_;
    bool hasImageLayer_ = false;
    bool hasBgLayer_ = false;
    QColor bgColor_;
    QColor normalBgColor_;
    QColor mouseOverBgColor_;
    bool layerBacked_ = false;
    qreal rotation_ = 0.0;
    QMap<QString, QVariantAnimation*> animations_;
};

} // namespace lumora
