/*
 * Paints a button in one of two ways: a plain image at first, and a background colour with a
 * rotatable image once startAnimation() has been called. Animations, stored by key, write their
 * value into rotation_ and request a repaint, and paintEvent() reads it. Enter and leave events
 * swap bgColor_ between the two stored colours.
 */
#include "foundation/controls/MouseAnimationButton.h"

#include <QPainter>
#include <QVariantAnimation>

namespace lumora {

namespace {
// One half turn per repetition, the default length of a layer animation.
constexpr int kHalfTurnMs = 250;
// 999 turns of 250 ms last about 250 seconds; afterwards the animation keeps its key and the image
// rests at 180 degrees until stopAnimation().
constexpr int kRepeatCount = 999;
} // namespace

MouseAnimationButton::MouseAnimationButton(QWidget* parent) : QAbstractButton(parent) {}

MouseAnimationButton::MouseAnimationButton(const QRect& frame, QWidget* parent) : MouseAnimationButton(parent)
{
    setGeometry(frame);
}

MouseAnimationButton::~MouseAnimationButton() { stopAnimation(); }

void MouseAnimationButton::setImageCALayer(const QImage& image)
{
    imageLayer_ = image;
    hasImageLayer_ = true;
    update();
}

void MouseAnimationButton::setNormalBackgroundCALayer()
{
    // Takes effect at once, even with the pointer over the button, while
    // setMouseOverBackgroundColor() only stores a colour for the next enter event.
    normalBgColor_ = QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.1f);
    bgColor_ = normalBgColor_;
    hasBgLayer_ = true;
    update();
}

void MouseAnimationButton::setMouseOverBackgroundColor()
{
    mouseOverBgColor_ = QColor::fromRgbF(0.0f, 1.0f, 1.0f, 1.0f);
}

QImage MouseAnimationButton::loadCGImage(const QImage& image)
{
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void MouseAnimationButton::startAnimation()
{
    layerBacked_ = true;
    auto* animation = new QVariantAnimation;
    animation->setStartValue(0.0);
    // Each repetition jumps from 180 back to 0, so the spin looks continuous only for an image
    // that looks the same after half a turn.
    animation->setEndValue(180.0);
    animation->setDuration(kHalfTurnMs);
    animation->setLoopCount(kRepeatCount);
    addAnimation(animation, QStringLiteral("transformAnimation"));
}

void MouseAnimationButton::addAnimation(QVariantAnimation* animation, const QString& key)
{
    // The old animation goes first, so it cannot keep writing rotation_ beside its replacement.
    // Animations under different keys do share rotation_, and the latest value wins.
    if (QVariantAnimation* old = animations_.take(key))
        delete old;
    animation->setParent(this);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        rotation_ = value.toReal();
        update();
    });
    animations_.insert(key, animation);
    animation->start();
}

void MouseAnimationButton::stopAnimation()
{
    // The map is emptied before the animations stop, so hasAnimation() is already false for
    // whatever runs in response. The button stays layer-backed afterwards and shows the image
    // upright.
    const auto all = animations_.values();
    animations_.clear();
    for (QVariantAnimation* animation : all) {
        animation->stop();
        delete animation;
    }
    rotation_ = 0.0;
    update();
}

void MouseAnimationButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // Without a hover colour the current background stays.
    if (mouseOverBgColor_.isValid()) {
        bgColor_ = mouseOverBgColor_;
        update();
    }
}

void MouseAnimationButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    if (normalBgColor_.isValid()) {
        bgColor_ = normalBgColor_;
        update();
    }
}

void MouseAnimationButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!layerBacked_) {
        if (!image_.isNull())
            painter.drawImage(rect(), image_);
        return;
    }
    if (hasBgLayer_ && bgColor_.isValid())
        painter.fillRect(rect(), bgColor_);
    if (hasImageLayer_ && !imageLayer_.isNull()) {
        // The image fills the button and turns counter-clockwise about its centre.
        painter.translate(width() / 2.0, height() / 2.0);
        // Positive angles turn clockwise in QPainter, hence the minus: a rotation_ of 90 brings
        // the image's top edge to the left.
        painter.rotate(-rotation_);
        // Moves the origin back from the centre, so that rect() again covers the button and the
        // turn has its middle as pivot.
        painter.translate(-width() / 2.0, -height() / 2.0);
        painter.drawImage(rect(), imageLayer_);
    }
}

} // namespace lumora
