#include "foundation/utils/KROUtilsImage.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Resampler.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/KROImagePropertyInfo.h"
#include "platform/imageio/PSDlibWraper.h"

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <new>

namespace lumora {

using imageio::FileType;
using imageio::ImageSource;

QSizeF KROUtilsImage::getImageSize(const QString& path, int64_t* orientation)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    const FileType type = ImageSource::typeOfFile(path);
    QSizeF size;
    bool orientationKnown = false;
    int64_t o = 0;
    if (type == FileType::JPEG) {
        size = KROImagePropertyInfo::getSizeByJpeg(path);
    } else if (type == FileType::HEIC) {
        int heic = 0;
        size = KROImagePropertyInfo::getSizeByHeic(path, &heic);
        o = heic;
        orientationKnown = true;
    }
    auto source = ImageSource::createWithFile(path);
    const auto* props = source && source->properties() ? &*source->properties() : nullptr;
    if (!props)
        return size.isValid() && !size.isEmpty() ? size : QSizeF();
    if (size.isEmpty() && props->width > 0 && props->height > 0)
        size = QSizeF(props->width, props->height);
    if (!orientationKnown)
        o = props->orientation ? props->orientation : props->tiffOrientation;
    if (orientation)
        *orientation = o;
    return size;
}

QString KROUtilsImage::copyGetImageColorModel(const QString& path)
{
    auto source = ImageSource::createWithFile(path);
    if (!source || !source->properties() || source->properties()->colorModel.isEmpty())
        return {};
    return source->properties()->colorModel;
}

int64_t KROUtilsImage::getImageDepth(const QString& path)
{
    auto source = ImageSource::createWithFile(path);
    if (!source || !source->properties() || source->properties()->depth <= 0)
        return -1;
    return source->properties()->depth;
}

bool KROUtilsImage::isRgbColorModel(const QString& path)
{
    const QString model = copyGetImageColorModel(path);
    if (model.compare(QLatin1String("RGB"), Qt::CaseInsensitive) != 0)
        return false;
    const int64_t depth = getImageDepth(path);
    return depth <= 0 || depth == 8;
}

std::unique_ptr<gfx::Image> KROUtilsImage::newYReverseCGImage(const gfx::Image& image)
{
    auto ctx = gfx::Context::createBitmap(image.width(), image.height(), image.colorSpace());
    if (!ctx)
        return nullptr;
    ctx->setInterpolationQuality(gfx::InterpolationQuality::High);
    ctx->concatCTM({1, 0, 0, -1, 0, double(image.height())});
    ctx->drawImage(0, 0, image.width(), image.height(), image);
    return ctx->makeImage();
}

std::unique_ptr<gfx::Image> KROUtilsImage::newResizeCGImage(const gfx::Image& image, double dstWidth, double dstHeight)
{
    // Fit inside (0, 0, width, height) keeping the aspect ratio.
    const double ratio = std::min(dstWidth / image.width(), dstHeight / image.height());
    const int w = int(std::lround(float(image.width() * ratio)));
    const int h = int(std::lround(float(image.height() * ratio)));
    if (w <= 0 || h <= 0)
        return nullptr;
    if (image.format() != gfx::Image::Format::ARGB32) {
        auto argb = image.toARGB32();
        return argb ? gfx::Resampler::resize(*argb, w, h) : nullptr;
    }
    return gfx::Resampler::resize(image, w, h);
}

std::unique_ptr<gfx::Image> KROUtilsImage::newPreviewImage(const QString& path, bool thumbnail, bool orientation,
                                                           std::optional<double> maxSize,
                                                           const gfx::ColorSpacePtr& colorSpace, QSizeF* realSize,
                                                           int64_t* outOrientation)
{
    if (path.isEmpty())
        return nullptr;
    return newPreviewImageFromURL(QUrl::fromLocalFile(path), thumbnail, orientation, maxSize, colorSpace, realSize,
                                  outOrientation);
}

namespace {
std::unique_ptr<gfx::Image> decodePreviewImage(const QUrl& url, bool thumbnail, bool orientation,
                                               std::optional<double> maxSize, bool atLeastMaxSize,
                                               const gfx::ColorSpacePtr& colorSpace, QSizeF* realSize,
                                               int64_t* outOrientation);
} // namespace

std::unique_ptr<gfx::Image> KROUtilsImage::newPreviewImageFromURL(const QUrl& url, bool thumbnail, bool orientation,
                                                                  std::optional<double> maxSize,
                                                                  const gfx::ColorSpacePtr& colorSpace,
                                                                  QSizeF* realSize, int64_t* outOrientation)
{
    return decodePreviewImage(url, thumbnail, orientation, maxSize, false, colorSpace, realSize, outOrientation);
}

std::unique_ptr<gfx::Image> KROUtilsImage::newOutputImage(const QString& path, double neededPixels,
                                                          const gfx::ColorSpacePtr& colorSpace)
{
    if (path.isEmpty())
        return nullptr;
    const std::optional<double> size = neededPixels > 0 ? std::optional<double>(std::ceil(neededPixels)) : std::nullopt;
    return decodePreviewImage(QUrl::fromLocalFile(path), false, true, size, true, colorSpace, nullptr, nullptr);
}

namespace {
std::unique_ptr<gfx::Image> decodePreviewImage(const QUrl& url, bool thumbnail, bool orientation,
                                               std::optional<double> maxSize, bool atLeastMaxSize,
                                               const gfx::ColorSpacePtr& colorSpace, QSizeF* realSize,
                                               int64_t* outOrientation)
{
    const QString path = url.toLocalFile();
    const FileType type = ImageSource::typeOfFile(path);
    if (type == FileType::PSD) {
        // The PSD reader's image as it gives it, only matched into the asked space like every
        // other picture of the drawing layer.
        auto image = imageio::PSDlibWraper::newImage(path, thumbnail, maxSize, realSize, outOrientation);
        const gfx::ColorSpacePtr pixels = colorSpace ? gfx::pixelSpaceFor(colorSpace) : nullptr;
        if (image && pixels && image->colorSpace() && !image->colorSpace()->sameProfileAs(*pixels))
            return image->convertedTo(pixels);
        return image;
    }
    const bool isJpeg = type == FileType::JPEG, isHeic = type == FileType::HEIC;
    auto source = ImageSource::createWithFile(path);
    if (!source)
        return nullptr;
    ImageSource::ThumbnailOptions options;
    if (maxSize) {
        options.fromImageIfAbsent = thumbnail;
        options.fromImageAlways = !thumbnail;
        options.maxPixelSize = int(std::max(1.0, *maxSize));
        options.withTransform = !isHeic && orientation;
        options.decodeAtLeastMaxPixelSize = atLeastMaxSize;
    }
    int64_t g = 1;
    if (const auto& props = source->properties()) {
        int64_t o = 0;
        bool fromHeic = false;
        if (realSize) {
            if (isJpeg) {
                *realSize = KROImagePropertyInfo::getSizeByJpeg(path);
            } else if (isHeic) {
                int heic = 0;
                *realSize = KROImagePropertyInfo::getSizeByHeic(path, &heic);
                o = heic;
                fromHeic = true;
            } else if (props->width > 0 && props->height > 0) {
                *realSize = QSizeF(props->width, props->height);
            }
        } else if (isHeic) {
            int heic = 0;
            KROImagePropertyInfo::getSizeByHeic(path, &heic);
            o = heic;
            fromHeic = true;
        }
        if (!fromHeic)
            o = props->orientation ? props->orientation : props->tiffOrientation;
        if (outOrientation)
            *outOrientation = o;
        g = o >= 1 && o <= 8 ? o : 1;
    }
    std::unique_ptr<gfx::Image> decoded;
    bool correct;
    // Pictures of a grey or CMYK book are drawn in sRGB like its colours, and printed through it.
    const gfx::ColorSpacePtr space = gfx::pixelSpaceFor(colorSpace);
    if (maxSize) {
        decoded = source->createThumbnail(options, space);
        correct = g > 1 && isHeic;
    } else {
        decoded = source->createImage(space);
        correct = g > 1;
    }
    if (!decoded)
        return nullptr;
    // Upright as decoded, in the asked space: like every picture of the drawing layer, top row first.
    if (!correct && decoded->format() == gfx::Image::Format::ARGB32 && decoded->colorSpace() &&
        decoded->colorSpace()->sameProfileAs(*space))
        return decoded;
    const int w = decoded->width(), h = decoded->height();
    const bool swap = correct && g >= 5;
    auto ctx = gfx::Context::createBitmap(swap ? h : w, swap ? w : h, space);
    if (!ctx)
        return nullptr;
    if (!correct) {
        ctx->drawImage(0, 0, w, h, *decoded);
        return ctx->makeImage();
    }
    // The orientation's turn or mirror, in the bitmap's y-up space (a positive angle turns
    // anticlockwise as seen).
    constexpr double kQuarter = 1.5707963267948966;
    ctx->translateCTM(ctx->width() / 2.0, ctx->height() / 2.0);
    switch (g) {
    case 2: ctx->scaleCTM(-1, 1); break;                          // mirrored left to right
    case 3: ctx->scaleCTM(-1, -1); break;                         // half turn
    case 4: ctx->scaleCTM(1, -1); break;                          // mirrored top to bottom
    case 5: ctx->scaleCTM(1, -1); ctx->rotateCTM(kQuarter); break;  // transposed
    case 6: ctx->rotateCTM(-kQuarter); break;                     // quarter turn clockwise
    case 7: ctx->scaleCTM(-1, 1); ctx->rotateCTM(kQuarter); break;  // transversed
    case 8: ctx->rotateCTM(kQuarter); break;                      // quarter turn anticlockwise
    default: break;
    }
    ctx->drawImage(-w / 2.0, -h / 2.0, w, h, *decoded);
    return ctx->makeImage();
}
} // namespace

namespace {
bool validLayout(KROUtilsImage::BitmapInfo info, int components)
{
    if (info == KROUtilsImage::BitmapInfo::NoneSkipLast)
        return components == 3 || components == 1;
    return components == 4;
}
} // namespace

std::unique_ptr<uint8_t[]> KROUtilsImage::getBitmapFromCGImage(const gfx::Image& image,
                                                               const gfx::ColorSpacePtr& colorSpace, BitmapInfo info,
                                                               int components, int64_t* fromWidth, int64_t* fromHeight)
{
    if (!validLayout(info, components))
        return nullptr;
    auto drawn = image.convertedTo(colorSpace ? colorSpace : image.colorSpace());
    if (!drawn)
        return nullptr;
    const int w = drawn->width(), h = drawn->height();
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[size_t(w) * h * components]());
    if (!out)
        return nullptr;
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(drawn->row(y));
        uint8_t* o = out.get() + size_t(y) * w * components;
        for (int x = 0; x < w; ++x, o += components) {
            const uint8_t a = uint8_t(in[x] >> 24), r = uint8_t(in[x] >> 16), g = uint8_t(in[x] >> 8), b = uint8_t(in[x]);
            switch (info) {
            case BitmapInfo::PremultipliedFirst: o[0] = a; o[1] = r; o[2] = g; o[3] = b; break;
            case BitmapInfo::PremultipliedLast: o[0] = r; o[1] = g; o[2] = b; o[3] = a; break;
            case BitmapInfo::NoneSkipLast:
                if (components == 3) {
                    o[0] = r; o[1] = g; o[2] = b;
                } else {
                    o[0] = uint8_t((r * 77 + g * 150 + b * 29) >> 8);
                }
                break;
            }
        }
    }
    if (fromWidth)
        *fromWidth = w;
    if (fromHeight)
        *fromHeight = h;
    return out;
}

std::unique_ptr<gfx::Image> KROUtilsImage::newCGImageFromBitmap(std::unique_ptr<uint8_t[]> buffer,
                                                                const gfx::ColorSpacePtr& colorSpace, BitmapInfo info,
                                                                int components, int64_t width, int64_t height)
{
    if (!buffer || !validLayout(info, components) || width <= 0 || height <= 0 || width > INT32_MAX ||
        height > INT32_MAX)
        return nullptr;
    auto image = gfx::Image::create(int(width), int(height),
                                    components == 1 ? gfx::Image::Format::Gray8 : gfx::Image::Format::ARGB32, colorSpace);
    if (!image)
        return nullptr;
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* in = buffer.get() + size_t(y) * width * components;
        if (components == 1) {
            std::memcpy(image->row(int(y)), in, size_t(width));
            continue;
        }
        auto* o = reinterpret_cast<uint32_t*>(image->row(int(y)));
        for (int64_t x = 0; x < width; ++x, in += components) {
            uint32_t a = 255, r, g, b;
            switch (info) {
            case BitmapInfo::PremultipliedFirst: a = in[0]; r = in[1]; g = in[2]; b = in[3]; break;
            case BitmapInfo::PremultipliedLast: r = in[0]; g = in[1]; b = in[2]; a = in[3]; break;
            default: r = in[0]; g = in[1]; b = in[2]; break;
            }
            o[x] = (a << 24) | (std::min(r, a) << 16) | (std::min(g, a) << 8) | std::min(b, a);
        }
    }
    cairo_surface_mark_dirty(image->surface());
    return image; // the buffer is released here, as the image owns its own copy
}

std::unique_ptr<gfx::Image> KROUtilsImage::newCGMaskImageFromBitmap(std::unique_ptr<uint8_t[]> buffer, int64_t width,
                                                                    int64_t height)
{
    if (!buffer || width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return nullptr;
    auto mask = gfx::Image::create(int(width), int(height), gfx::Image::Format::Mask8);
    if (!mask)
        return nullptr;
    for (int64_t y = 0; y < height; ++y)
        std::memcpy(mask->row(int(y)), buffer.get() + size_t(y) * width, size_t(width));
    cairo_surface_mark_dirty(mask->surface());
    return mask;
}

std::unique_ptr<uint8_t[]> KROUtilsImage::filterFeatheringAlpha(const uint8_t* buffer, int64_t width, int64_t height,
                                                                int64_t n)
{
    if (!buffer || width <= 0 || height <= 0)
        return nullptr;
    const size_t total = size_t(width) * size_t(height);
    std::unique_ptr<uint8_t[]> result(new (std::nothrow) uint8_t[total * 4]);
    if (!result)
        return nullptr;
    if (n < 1) {
        std::memcpy(result.get(), buffer, total * 4);
        return result;
    }
    std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[total * 4]());
    if (!scratch)
        return nullptr;
    std::memset(result.get(), 0, total * 4);
    const int64_t e = (n + 1) / 2;
    const int64_t count = int64_t(total);
    // Pass 1: horizontal, input → scratch.
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width; ++x) {
            const int64_t i = y * width + x;
            int64_t sum = 0, cnt = 0;
            for (int64_t k = -e; k <= n - e; ++k) {
                if (k == 0)
                    continue;
                const int64_t p = i + k;
                if (x + k < 0 || p >= count) {
                    ++cnt; // transparent
                } else if (x + k >= width) {
                    // Past the end of the row but inside the buffer: left out.
                } else {
                    sum += buffer[p * 4];
                    ++cnt;
                }
            }
            if (cnt)
                scratch[i * 4] = uint8_t(sum / cnt);
            else
                scratch[i * 4] = buffer[i * 4];
        }
    }
    // Pass 2: vertical, scratch → result.
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width; ++x) {
            const int64_t i = y * width + x;
            int64_t sum = 0, cnt = 0;
            for (int64_t k = -e; k <= n - e; ++k) {
                if (k == 0)
                    continue;
                const int64_t p = i + k * width;
                if (p < 0 || p >= count)
                    ++cnt;
                else {
                    sum += scratch[p * 4];
                    ++cnt;
                }
            }
            if (cnt)
                result[i * 4] = uint8_t(sum / cnt);
            else
                result[i * 4] = scratch[i * 4];
        }
    }
    return result;
}

void KROUtilsImage::linearGradientFill(gfx::Context& ctx, double x0, double y0, double x1, double y1, const RGBA& s,
                                       const RGBA& e)
{
    ctx.drawLinearGradient(gfx::Gradient::twoColor(s.data(), e.data()), x0, y0, x1, y1, 0);
}

void KROUtilsImage::rectangleGradientFill(gfx::Context& ctx, double x, double y, double w, double h, double len,
                                          const RGBA& s, const RGBA& e)
{
    const gfx::Gradient g = gfx::Gradient::twoColor(s.data(), e.data());
    const double ix = x + len, iy = y + len, iw = w - 2 * len, ih = h - 2 * len;
    // Corners: radial gradients of radius len about the inner corners.
    const double cx[2] = {ix, ix + iw}, cy[2] = {iy, iy + ih};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            ctx.saveGState();
            ctx.clipToRect(i ? ix + iw : x, j ? iy + ih : y, len, len);
            ctx.drawRadialGradient(g, cx[i], cy[j], 0, cx[i], cy[j], len, 0);
            ctx.restoreGState();
        }
    // Sides: linear gradients from the inner edge outwards.
    struct Side {
        double rx, ry, rw, rh, x0, y0, x1, y1;
    } sides[4] = {{ix, y, iw, len, ix, iy, ix, y},
                  {ix, iy + ih, iw, len, ix, iy + ih, ix, y + h},
                  {x, iy, len, ih, ix, iy, x, iy},
                  {ix + iw, iy, len, ih, ix + iw, iy, x + w, iy}};
    for (const Side& sd : sides) {
        ctx.saveGState();
        ctx.clipToRect(sd.rx, sd.ry, sd.rw, sd.rh);
        ctx.drawLinearGradient(g, sd.x0, sd.y0, sd.x1, sd.y1, 0);
        ctx.restoreGState();
    }
}

void KROUtilsImage::drawDiagonalStroke(gfx::Context& ctx, double x, double y, double w, double h, double s,
                                       double lw, const RGBA& c, bool direction)
{
    ctx.setStrokeColor(c[0], c[1], c[2], c[3]);
    if (s <= 0)
        return;
    const int64_t n = int64_t((w + h) / s);
    if (n < 1)
        return;
    ctx.setLineWidth(lw);
    for (int64_t k = 0; k < n; ++k) {
        const double base = x + s + double(k) * s;
        // Bottom end (y) and top end (y + h).
        double bx = direction ? base - h : base, by = y;
        double tx = direction ? base : base - h, ty = y + h;
        // Move ends beyond the sides along the 45° line.
        auto clampEnd = [&](double& ex, double& ey, double ox, double oy) {
            (void)ox;
            const double slope = (ty - by) / (tx - bx); // ±1
            if (ex < x) {
                ey += (x - ex) * slope;
                ex = x;
            } else if (ex > x + w) {
                ey -= (ex - (x + w)) * slope;
                ex = x + w;
            }
            (void)oy;
        };
        clampEnd(bx, by, tx, ty);
        clampEnd(tx, ty, bx, by);
        ctx.beginPath();
        ctx.moveTo(bx, by);
        ctx.lineTo(tx, ty);
        ctx.strokePath();
    }
}

void KROUtilsImage::drawReverseObjectOnOS10_11(gfx::Context& ctx, const gfx::Image& image, double x, double y,
                                               double w, double h)
{
    ctx.drawImageInFlippedRect(x, y, w, h, image);
}

} // namespace lumora
