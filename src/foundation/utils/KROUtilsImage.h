#pragma once

#include "platform/gfx/ColorSpace.h"

#include <QSizeF>
#include <QString>
#include <QUrl>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace lumora {

namespace gfx {
class Context;
class Image;
} // namespace gfx

// Picture files and bitmaps.
struct KROUtilsImage {
    // Byte layouts of raw bitmap buffers.
    enum class BitmapInfo {
        PremultipliedFirst, // A, R, G, B bytes (4 components)
        PremultipliedLast,  // R, G, B, A bytes (4 components)
        NoneSkipLast,       // R, G, B (3 components) or grey (1 component)
    };
    using RGBA = std::array<double, 4>;

    // Pixel size; orientation 1..8 through the pointer (0 when the file gives none). A missing path
    // or unreadable file gives the zero size.
    static QSizeF getImageSize(const QString& path, int64_t* orientation);
    // The colour model ("RGB", "Gray", "CMYK", "Lab"); a null text when unknown.
    static QString copyGetImageColorModel(const QString& path);
    // Bits per component; -1 when unknown.
    static int64_t getImageDepth(const QString& path);
    static bool isRgbColorModel(const QString& path);

    static std::unique_ptr<gfx::Image> newYReverseCGImage(const gfx::Image& image);
    // Fits inside width × height keeping the aspect ratio; the result has the fitted size.
    static std::unique_ptr<gfx::Image> newResizeCGImage(const gfx::Image& image, double dstWidth, double dstHeight);

    // maxSize asks for a thumbnail; without it the full picture is decoded. The result is upright,
    // top row first like every picture of the drawing layer: a widget shows it as it is
    // (gfx::Image::toQImage), a y-down page space draws it through drawReverseObjectOnOS10_11.
    static std::unique_ptr<gfx::Image> newPreviewImage(const QString& path, bool thumbnail, bool orientation,
                                                       std::optional<double> maxSize,
                                                       const gfx::ColorSpacePtr& colorSpace, QSizeF* realSize,
                                                       int64_t* outOrientation);
    static std::unique_ptr<gfx::Image> newPreviewImageFromURL(const QUrl& url, bool thumbnail, bool orientation,
                                                              std::optional<double> maxSize,
                                                              const gfx::ColorSpacePtr& colorSpace,
                                                              QSizeF* realSize, int64_t* outOrientation);

    // The picture for output: decoded at the size the drawing needs (JPEG DCT scaling by 1/2, 1/4
    // or 1/8 while the longer side stays at least `neededPixels`; other files whole), upright, in
    // `colorSpace`, and not resampled here: the drawing resamples it once, straight from these pixels.
    static std::unique_ptr<gfx::Image> newOutputImage(const QString& path, double neededPixels,
                                                      const gfx::ColorSpacePtr& colorSpace);

    // components × width × height bytes in the given layout; nothing on failure.
    static std::unique_ptr<uint8_t[]> getBitmapFromCGImage(const gfx::Image& image,
                                                           const gfx::ColorSpacePtr& colorSpace, BitmapInfo info,
                                                           int components, int64_t* fromWidth, int64_t* fromHeight);
    // Takes ownership of the buffer (components × width bytes per row).
    static std::unique_ptr<gfx::Image> newCGImageFromBitmap(std::unique_ptr<uint8_t[]> buffer,
                                                            const gfx::ColorSpacePtr& colorSpace, BitmapInfo info,
                                                            int components, int64_t width, int64_t height);
    // An 8-bit image mask over the buffer (width bytes per row): 0 paints, 255 is transparent.
    static std::unique_ptr<gfx::Image> newCGMaskImageFromBitmap(std::unique_ptr<uint8_t[]> buffer, int64_t width,
                                                                int64_t height);

    // Box-filters the alpha byte (the first of each 4-byte pixel) horizontally then vertically
    // over a window of n + 1 offsets; colour bytes of the result are 0.
    static std::unique_ptr<uint8_t[]> filterFeatheringAlpha(const uint8_t* buffer, int64_t width, int64_t height,
                                                            int64_t param);

    // The drawing operations paint into the given context (the platform's "current" context).
    static void linearGradientFill(gfx::Context& ctx, double x0, double y0, double x1, double y1, const RGBA& start,
                                   const RGBA& end);
    static void rectangleGradientFill(gfx::Context& ctx, double x, double y, double w, double h, double length,
                                      const RGBA& start, const RGBA& end);
    static void drawDiagonalStroke(gfx::Context& ctx, double x, double y, double w, double h, double space,
                                   double width, const RGBA& color, bool direction);
    // Draws the whole picture upright into a rectangle of a y-down (page) space.
    static void drawReverseObjectOnOS10_11(gfx::Context& ctx, const gfx::Image& image, double x, double y, double w,
                                           double h);
};

} // namespace lumora
