#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace lumora {

// Images composed from part pictures and button-state images cut from one strip. Results are
// ARGB32 premultiplied; an empty image when a picture cannot be read.
struct ImageExtensions {
    // The application's own picture `name` (no extension): "images/<name>.png" in the shared data
    // folder, read once per process. An empty image when the file is missing or unreadable, so the
    // caller can draw a stand-in.
    static QImage imageNamed(const QString& name);

    // Left and right pictures at their widths, the centre stretched between them, all at the height.
    static QImage imageCreatedWithSize(const QSize& size, const QString& leftPath, const QString& rightPath,
                                       const QString& centerPath);
    // The upper picture stacked on the lower one, each centred horizontally.
    static QImage imageCreatedWithSizeUpperPathBottomPath(const QString& upperPath, const QString& bottomPath);
    // From the bottom: the lower picture, the option picture `centerOptionNum` times, the book
    // picture `centerBookNum` times, the upper picture; all centred on half the widest of the upper,
    // lower and option pictures, the image 15 pixels wider than that.
    static QImage imageCreatedWithSizeUpperPathBottomPathCenterBookPathCenterOptionPathCenterBookNumCenterOptionNum(
        const QString& upperPath, const QString& bottomPath, const QString& centerBookPath,
        const QString& centerOptionPath, int centerBookNum, int centerOptionNum);

    // The picture is a vertical strip of button states, each `btnSize` high, counted from the top:
    // normal row 0, active row 1, disabled row 3.
    static QImage getNormalImageAtSplitImage(const QString& pngPath, const QSize& btnSize);
    static QImage getActiveImageAtSplitImage(const QString& pngPath, const QSize& btnSize);
    static QImage getDisabledImageAtSplitImage(const QString& pngPath, const QSize& btnSize);
};

} // namespace lumora
