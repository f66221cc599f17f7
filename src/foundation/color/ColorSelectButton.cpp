/*
 * Paints a button as two outlines around a fill of the selected colour, whose components are read
 * in a working colour space. The colour is copied on the way in and out, so no caller can alter it
 * without the repaint that the setters request. A "CreateNewAlbum" notification resets the colour
 * to black and may replace the working space.
 */
#include "foundation/color/ColorSelectButton.h"

#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtilsColor.h"

#include <QPainter>
#include <QPainterPath>

namespace lumora {

ColorSelectButton::ColorSelectButton(QWidget* parent)
    : QAbstractButton(parent), selectColorRGB_(ColorRGB::blackColorRGB()),
      workingColorSpace_(KROUtilsColor::newSRGBColorSpace())
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The callback captures this, so the registration must not outlive the button; for that reason
    // its handle is a member.
    albumObserver_ = ObserverHandle(
        center, center.addObserver(QStringLiteral("CreateNewAlbum"),
                                   [this](const Notification& n) { newAlbumCreated(n); }));
}

ColorSelectButton::~ColorSelectButton() = default;

void ColorSelectButton::setSelectColorRGB(const ColorRGB& color)
{
    selectColorRGB_ = color.copy();
    update();
}

std::unique_ptr<ColorRGB> ColorSelectButton::selectColorRGB() const { return selectColorRGB_->copy(); }

void ColorSelectButton::setSelectRGBColor(RGBColor rgb)
{
    selectColorRGB_ = KROUtilsColor::colorRGBFromRGBColor(rgb);
    update();
}

void ColorSelectButton::newAlbumCreated(const Notification&)
{
    selectColorRGB_ = ColorRGB::blackColorRGB();
    // When no space is returned, the previous one stays in use, so painting still has a space to
    // work with.
    if (gfx::ColorSpacePtr space = KROUtilsColor::copyCurrentBookColorSpace(nullptr))
        workingColorSpace_ = std::move(space);
    update();
}

void ColorSelectButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor line = isEnabled() ? QColor(Qt::black) : QColor(Qt::gray);
    const QRectF bounds = QRectF(rect());

    QPainterPath outer;
    outer.addRect(bounds);
    outer.closeSubpath();
    // The pen is centred on the widget's edge, so the outer half of its width is clipped.
    p.strokePath(outer, QPen(line, 1.4));

    QPainterPath inner;
    inner.addRect(bounds.adjusted(3.5, 3.5, -3.5, -3.5));
    inner.closeSubpath();
    p.strokePath(inner, QPen(line, 0.3));

    // The components are values of the working space, shown as they are; a grey or CMYK
    // colour through sRGB.
    std::optional<gfx::Color> c = KROUtilsColor::colorWithColorSpaceRawColor(workingColorSpace_, *selectColorRGB_);
    // The fill below reads components 0, 1 and 2 as red, green and blue, so any other count has to
    // be converted first.
    if (c && c->componentCount() != 3)
        c = c->convertedTo(gfx::ColorSpace::sRGB());
    if (c) {
        QPainterPath fill;
        // The inner line is centred at 3.5 and reaches to 3.65, so a fill starting at 3.8 does not
        // cover it.
        fill.addRect(bounds.adjusted(3.8, 3.8, -3.8, -3.8));
        p.fillPath(fill, QColor::fromRgbF(float(c->component(0)), float(c->component(1)),
                                          float(c->component(2)), float(c->alpha())));
    }
}

} // namespace lumora
