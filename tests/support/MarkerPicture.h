#pragma once

#include <QImage>
#include <QRect>
#include <QString>

namespace lumora::testing {

// The picture for orientation checks: the top-left quarter red with "TL" in white, the rest
// blue. A picture turned or mirrored on its way to the screen cannot pass for it.
QImage markerPicture(QSize size);

// Writes the marker as a JPEG whose stored pixels are turned or mirrored so that EXIF
// orientation `orientation` (1 to 8) shows it upright at `uprightSize`.
QString writeOrientedMarker(const QString& path, int orientation, QSize uprightSize = {120, 80});

// Where the marker is drawn inside `within` (the box of its red and blue pixels), and whether it
// is upright there: red in the top-left quarter, blue in the other three.
struct MarkerReading {
    QRect area;
    bool upright = false;
    QString describe() const;
    double red[4] = {0, 0, 0, 0}; // share of red pixels per quarter: top left, top right, bottom left, bottom right
};
MarkerReading readMarker(const QImage& shot, const QRect& within);
inline MarkerReading readMarker(const QImage& shot) { return readMarker(shot, shot.rect()); }

} // namespace lumora::testing
