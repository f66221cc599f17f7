#pragma once

#include "platform/gfx/Geometry.h"

#include <QImage>
#include <QString>
#include <QWidget>

namespace lumora {

// The drop highlight: a picture with a caption over the image box that would receive a dragged
// picture, turned like that box. Its frame is the box's 75 x 75 centre square with the origin
// turned about the square's centre; the highlight is turned by its angle about that origin.
// Set the angle before the frame. Main thread only.
class KRODropBox : public QWidget {
public:
    explicit KRODropBox(QWidget* parent = nullptr);

    // Kept in 0 <= angle < 360.
    void setRotate(double angle);
    double rotate() const { return _rotate; }
    // The unturned square (view units of the page view).
    void setFrame(const gfx::Rect& rect);
    // The turned frame: its origin and size.
    gfx::Point frameOrigin() const { return _frameOrigin; }
    gfx::Size frameSize() const { return _frameSize; }
    void setBoxObjectIndex(qint64 index) { _boxObjectIndex = index; }
    qint64 boxObjectIndex() const { return _boxObjectIndex; }
    // A point of the page view inside the turned highlight.
    bool containsPoint(gfx::Point point) const;
    const QString& caption() const { return _viewString; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _rotate = 0;
    qint64 _boxObjectIndex = 0;
    QString _viewString;
    QImage _imageDrop;
    gfx::Point _frameOrigin;
    gfx::Size _frameSize;
};

} // namespace lumora
