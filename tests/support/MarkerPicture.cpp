/*
 * Draws a two-colour marker, stores it in a JPEG under a chosen EXIF orientation, and reads it
 * back from a screenshot. Writing applies the inverse of the orientation to the pixels, so a
 * viewer that honours the tag restores the upright picture. Reading locates the marker by colour
 * alone and then measures the red share in each quarter. The drawn colours and the red and blue
 * thresholds therefore have to change together.
 */
#include "support/MarkerPicture.h"

#include "platform/gfx/Image.h"
#include "platform/imageio/ImageDestination.h"

#include <QFont>
#include <QPainter>
#include <QTransform>

namespace lumora::testing {

namespace {

// Loose bounds around the drawn (230, 0, 0) and (0, 90, 200) leave room for JPEG and scaling
// changes; the white letters match neither.
bool isRed(QRgb p) { return qRed(p) > 170 && qGreen(p) < 90 && qBlue(p) < 90; }
bool isBlue(QRgb p) { return qBlue(p) > 140 && qRed(p) < 80 && qGreen(p) < 150; }

} // namespace

QImage markerPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0, 90, 200));
    QPainter p(&image);
    const QRect quarter(0, 0, size.width() / 2, size.height() / 2);
    p.fillRect(quarter, QColor(230, 0, 0));
    QFont font;
    // At 120 x 80 the quarter is 60 x 40 and the letters 13 pixels high; the minimum of 6 keeps
    // the size valid for tiny pictures.
    font.setPixelSize(std::max(6, quarter.height() / 3));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(quarter.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("TL"));
    return image;
}

QString writeOrientedMarker(const QString& path, int orientation, QSize uprightSize)
{
    const QImage upright = markerPicture(uprightSize);
    // The stored picture is the upright one taken back through the orientation's turn or mirror.
    QImage stored;
    // Orientations 5 to 8 swap the sides, so a 120 x 80 marker is stored as 80 x 120. Values
    // outside 2 to 8 store the upright pixels, yet the tag still receives the number as given.
    switch (orientation) {
    case 2: stored = upright.mirrored(true, false); break;
    case 3: stored = upright.mirrored(true, true); break;
    case 4: stored = upright.mirrored(false, true); break;
    case 5: stored = upright.transformed(QTransform(0, 1, 1, 0, 0, 0)); break;  // transposed
    case 6: stored = upright.transformed(QTransform().rotate(-90)); break;      // shown turned clockwise
    case 7: stored = upright.transformed(QTransform(0, -1, -1, 0, 0, 0)); break; // transversed
    case 8: stored = upright.transformed(QTransform().rotate(90)); break;       // shown turned anticlockwise
    default: stored = upright; break;
    }
    std::unique_ptr<gfx::Image> pixels = gfx::Image::fromQImage(stored);
    imageio::ImageDestination::Options options;
    options.exif = {{QStringLiteral("Exif.Image.Orientation"), QString::number(orientation)}};
    // An empty string tells the caller that the image conversion or the write failed.
    return pixels && imageio::ImageDestination::writeJPEG(*pixels, path, options) ? path : QString();
}

QString MarkerReading::describe() const
{
    return QStringLiteral("area %1,%2 %3x%4, red share per quarter %5 %6 / %7 %8")
        .arg(area.x())
        .arg(area.y())
        .arg(area.width())
        .arg(area.height())
        .arg(red[0], 0, 'f', 2)
        .arg(red[1], 0, 'f', 2)
        .arg(red[2], 0, 'f', 2)
        .arg(red[3], 0, 'f', 2);
}

MarkerReading readMarker(const QImage& shot, const QRect& within)
{
    MarkerReading r;
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    const QRect box = within.intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (isRed(p) || isBlue(p))
                r.area |= QRect(x, y, 1, 1);
        }
    // Too small to split into quarters: the area found is still reported, with upright false and
    // all shares zero.
    if (r.area.width() < 4 || r.area.height() < 4)
        return r;
    const int midX = r.area.left() + r.area.width() / 2, midY = r.area.top() + r.area.height() / 2;
    int red[4] = {0, 0, 0, 0}, all[4] = {0, 0, 0, 0};
    for (int y = r.area.top(); y <= r.area.bottom(); ++y)
        for (int x = r.area.left(); x <= r.area.right(); ++x) {
            // One pixel of margin either side of the middle lines, which are blurred.
            if (std::abs(x - midX) <= 1 || std::abs(y - midY) <= 1)
                continue;
            // Index bit 1 is the lower half and bit 0 the right half, matching the order of the
            // red array.
            const int q = (y > midY ? 2 : 0) + (x > midX ? 1 : 0);
            const QRgb p = image.pixel(x, y);
            red[q] += isRed(p);
            ++all[q];
        }
    // In a very small area the skipped middle band can leave a quarter without pixels, hence the
    // guard against dividing by zero.
    for (int q = 0; q < 4; ++q)
        r.red[q] = all[q] ? double(red[q]) / all[q] : 0;
    // The first quarter needs only 0.6 because the white letters take up part of it. Mirrored left
    // to right, the red would land in quarter 1 and fail both of the first two tests.
    r.upright = r.red[0] > 0.6 && r.red[1] < 0.05 && r.red[2] < 0.05 && r.red[3] < 0.05;
    return r;
}

} // namespace lumora::testing
