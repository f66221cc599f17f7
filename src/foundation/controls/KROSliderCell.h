#pragma once

#include <QColor>
#include <QImage>

class QPainter;
class QRectF;

namespace lumora {

// Draws the magnifier slider's bar and knob with the application's images.
class KROSliderCell {
public:
    // Starts with the control colour as background.
    KROSliderCell();

    QColor backgroundColor() const { return bgColor_; }
    void setBackgroundColor(const QColor& color) { bgColor_ = color; }

    // The knob image in a 12 x 12 square inset by 2 from the knob rectangle's corner.
    void drawKnob(QPainter& painter, const QRectF& knobRect) const;
    // The background colour over the bar rectangle, then the bar image inset into it.
    void drawBarInside(QPainter& painter, const QRectF& barRect, bool flipped) const;

    // A picture from the shared data folder's "images" folder ("<name>.png"); a drawn stand-in
    // when the file is missing, so the control is never blank.
    static QImage namedImage(const QString& name);

private:
    QColor bgColor_;
};

} // namespace lumora
