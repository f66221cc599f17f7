// Sloppy border and stencil: margin geometry, setters with their mutual exclusion, and the
// frame, mask and stencil images built from the decoration pictures.
#include "objects/KROBoxObject.h"

#include "effects/ImageEffect.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtilsImage.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/gfx/Image.h"

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

// Single-precision constants used in double arithmetic, as stored projects were made with them.
constexpr double kSloppyScaleW = double(1.15f);  // 1.149999976158142
constexpr double kSloppyScaleH = double(1.2f);   // 1.2000000476837158
constexpr double kSloppyOffsetW = double(0.075f); // 0.07500000298023224
constexpr double kSloppyOffsetH = double(0.1f);  // 0.10000000149011612

// Clamps in 64 bits before narrowing, so an out-of-range colour value becomes 0 or 255 instead of
// wrapping.
int channelByte(qint64 v) { return int(std::clamp<qint64>(v, 0, 255)); }

// Adding 127 rounds to nearest rather than down: colour 100 at alpha 129 gives (12900 + 127) / 255
// = 51, where plain division would give 50.
uint8_t premultiply(int c, int alpha) { return uint8_t((c * alpha + 127) / 255); }

std::unique_ptr<gfx::Image> loadDecorationPicture(const QString& path, std::optional<double> maxPixelSize)
{
    if (path.isEmpty())
        return nullptr;
    std::unique_ptr<gfx::Image> image =
        KROUtilsImage::newPreviewImage(path, false, true, maxPixelSize, nullptr, nullptr, nullptr);
    if (!image)
        return nullptr;
    // The pixel rules read 8-bit ARGB with premultiplied alpha; grey pictures are widened to it.
    if (image->format() != gfx::Image::Format::ARGB32)
        image = image->toARGB32();
    return image;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Geometry

gfx::Rect KROBoxObject::sloppyRect(const gfx::Rect& r) const
{
    // A 200 by 100 box at the origin becomes x -15, y -10, 230 by 120. Without an applied border
    // the rect comes back as it is, so callers need not test first.
    if (!isAppliedSloppyBorder())
        return r;
    return {r.minX() - kSloppyOffsetW * r.width(), r.minY() - kSloppyOffsetH * r.height(), r.width() * kSloppyScaleW,
            r.height() * kSloppyScaleH};
}

gfx::Rect KROBoxObject::boxRectWithoutSloppyBorder(const gfx::Rect& r) const
{
    if (!isAppliedSloppyBorder())
        return r;
    // Dividing first recovers the inner size, and the margins are then taken from that, not from
    // the outer size: 230 wide gives w = 200 and moves x by 0.075 * 200 = 15, which undoes
    // sloppyRect.
    const double w = r.width() / kSloppyScaleW, h = r.height() / kSloppyScaleH;
    return {r.minX() + kSloppyOffsetW * w, r.minY() + kSloppyOffsetH * h, w, h};
}

gfx::Rect KROBoxObject::boxRectWithoutSloppyBorderSloppyType(const gfx::Rect& r, long) const
{
    return boxRectWithoutSloppyBorder(r);
}

gfx::Size KROBoxObject::currentSloppyBorderSize(const gfx::Rect& r) const
{
    if (!isAppliedSloppyBorder())
        return {0, 0};
    // The fractions apply to the size passed in, so the answer matches the margin sloppyRect adds
    // on one side only when r is the box without its border.
    return {r.width() * kSloppyOffsetW, r.height() * kSloppyOffsetH};
}

long KROBoxObject::sloppyType(const gfx::Rect& r)
{
    // 150 by 300 gives 1, 300 by 150 gives 0 and 200 by 150 gives 2. A difference of exactly 100
    // still counts as 2, since both comparisons are strict.
    if (r.height() - r.width() > 100)
        return 1;
    if (r.width() - r.height() > 100)
        return 0;
    return 2;
}

// ---------------------------------------------------------------------------------------------
// Sloppy border

void KROBoxObject::setSloppyBorder(const QString& basePath, const QString& path, const ColorRGB* color)
{
    setSloppyBorderFromPathFromColorChangeBoxSize(basePath, path, color, !_isFixedBox);
}

void KROBoxObject::setSloppyBorderFromPathFromColorChangeBoxSize(const QString& basePath, const QString& path,
                                                                 const ColorRGB* color, bool changeBoxSize)
{
    setSloppyBorderFromPathOriginalPathFromColorChangeBoxSize(basePath, path, path, color, changeBoxSize);
}

void KROBoxObject::setSloppyBorderFromPathOriginalPathFromColorChangeBoxSize(const QString& basePath,
                                                                             const QString& path,
                                                                             const QString& originalPath,
                                                                             const ColorRGB* color,
                                                                             bool changeBoxSize)
{
    setSloppyBorderFull(basePath, path, originalPath, color, changeBoxSize, albumLinksFiles());
}

// The shorter setters end up here. changeBoxSize counts only when the box is not fixed, and a null
// colour is kept as no colour, which reloadDecorationImages replaces by a default ColorRGB.
void KROBoxObject::setSloppyBorderFull(const QString&, const QString& path, const QString& originalPath,
                                       const ColorRGB* color, bool changeBoxSize, bool isLink)
{
    // The base picture is asked for each time the border is drawn, so it is not kept here.
    const bool resize = changeBoxSize && !_isFixedBox;
    // An empty path means removal and is handled before the picture test, so a border can be taken
    // off even when the box holds no picture.
    if (path.isEmpty()) {
        cancelSloppyBorder(resize);
        return;
    }
    if (!hasImage())
        return;
    const QString working = isLink ? path : cachedPath(path);
    const bool sameColor = (color && _sloppyColor && _sloppyColor->isEqualToColorRGB(*color)) ||
                           (!color && !_sloppyColor);
    // Setting the same border again changes nothing as long as both images are built; with one
    // missing the setter runs through and clears both for a fresh build.
    if (working == _sloppyPath && sameColor && _sloppyImage && _sloppyMaskImage)
        return;
    // The old margin has to come off while the old border is still set; otherwise replacing a
    // border would grow the box twice, from 200 to 230 to 264.5 wide.
    if (resize)
        _Rect = getRectWithoutSloppyBorder();
    // Drop shadow, key line and stencil give way to the border; setStencilOriginalPathIsLink in
    // turn removes the border and the key line.
    _imageEffect->isEnableDropShadow = 0;
    _imageEffect->isEnableKeyLine = 0;
    cancelStencil();
    _sloppyColor = color ? color->copy() : nullptr;
    _sloppyPath = working;
    _sloppyOriginalPath = originalPath;
    _sloppyImage.reset();
    _sloppyMaskImage.reset();
    if (resize)
        _Rect = sloppyRect(_Rect);
    markRedraw();
}

void KROBoxObject::cancelSloppyBorder() { cancelSloppyBorder(!_isFixedBox); }

void KROBoxObject::cancelSloppyBorder(bool shrink)
{
    if (!isAppliedSloppyBorder())
        return;
    // The shrink comes before the fields are cleared, because the geometry methods leave a rect as
    // it is once no border is applied.
    if (shrink)
        _Rect = getRectWithoutSloppyBorder();
    _sloppyColor.reset();
    _sloppyPath.clear();
    _sloppyOriginalPath.clear();
    _sloppyImage.reset();
    _sloppyMaskImage.reset();
    markRedraw();
}

// ---------------------------------------------------------------------------------------------
// Stencil

void KROBoxObject::setStencil(const QString& path) { setStencilOriginalPath(path, path); }

void KROBoxObject::setStencilOriginalPath(const QString& path, const QString& originalPath)
{
    setStencilOriginalPathIsLink(path, originalPath, albumLinksFiles());
}

void KROBoxObject::setStencilOriginalPathIsLink(const QString& path, const QString& originalPath, bool isLink)
{
    if (path.isEmpty()) {
        cancelStencil();
        return;
    }
    if (!hasImage())
        return;
    const QString working = isLink ? path : cachedPath(path);
    if (working == _stencilPath && _stencilImage)
        return;
    _imageEffect->isEnableKeyLine = 0;
    // The border goes together with its margin, so a free box returns to its inner size, while a
    // fixed box keeps its rect. The drop shadow is left as it is, unlike in setSloppyBorderFull.
    cancelSloppyBorder(!_isFixedBox);
    _stencilPath = working;
    _stencilOriginalPath = originalPath;
    _stencilImage.reset();
    markRedraw();
}

void KROBoxObject::cancelStencil()
{
    if (!isAppliedStencil())
        return;
    _stencilPath.clear();
    _stencilOriginalPath.clear();
    _stencilImage.reset();
    markRedraw();
}

// ---------------------------------------------------------------------------------------------
// Decoration images

uint8_t KROBoxObject::sloppyFrameAlpha(int baseAlpha, int grey)
{
    // An opaque base pixel gives an alpha equal to the grey, so white pattern areas show the frame
    // colour fully and black ones not at all; the cast drops any fraction.
    return uint8_t(float(baseAlpha) / 255.0f * float(grey));
}

uint8_t KROBoxObject::sloppyMaskAlpha(int baseAlpha, int grey)
{
    // Under a fully opaque base pixel the grey no longer matters. Elsewhere dark pattern areas
    // raise the mask: base 128 with grey 55 gives 200 * 128 / 255, cut to 100, while the frame
    // alpha there is 27.
    if (baseAlpha == 255)
        return 255;
    return uint8_t(float(255 - grey) * float(baseAlpha) / 255.0f);
}

std::unique_ptr<gfx::Image> KROBoxObject::initStencilImageWithPath(const QString& path,
                                                                   std::optional<double> maxPixelSize)
{
    std::unique_ptr<gfx::Image> source = loadDecorationPicture(path, maxPixelSize);
    if (!source)
        return nullptr;
    std::unique_ptr<gfx::Image> out = gfx::Image::create(source->width(), source->height());
    if (!out)
        return nullptr;
    for (int y = 0; y < source->height(); ++y)
        for (int x = 0; x < source->width(); ++x) {
            // The picture's own alpha is not read. As its colours are premultiplied, a fully
            // transparent pixel reaches stencilAlpha as black.
            const uint32_t p = source->pixel(x, y);
            const uint8_t a = stencilAlpha(int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff));
            out->setPixel(x, y, uint32_t(a) << 24); // black: premultiplied colour stays 0
        }
    return out;
}

std::unique_ptr<gfx::Image> KROBoxObject::initSloppyBorderImage(const QString& basePath, const QString& path,
                                                                const ColorRGB& color,
                                                                std::optional<double> maxPixelSize,
                                                                std::unique_ptr<gfx::Image>* maskImage,
                                                                const gfx::ColorSpacePtr& colorSpace)
{
    std::unique_ptr<gfx::Image> base = loadDecorationPicture(basePath, maxPixelSize);
    std::unique_ptr<gfx::Image> pattern = loadDecorationPicture(path, maxPixelSize);
    // The loops read both pictures at the same coordinates, so unequal sizes answer null, and
    // maskImage is then left untouched.
    if (!base || !pattern || base->width() != pattern->width() || base->height() != pattern->height())
        return nullptr;
    const int w = base->width(), h = base->height();
    std::unique_ptr<gfx::Image> frame = gfx::Image::create(w, h, gfx::Image::Format::ARGB32, colorSpace);
    std::unique_ptr<gfx::Image> mask = gfx::Image::create(w, h, gfx::Image::Format::ARGB32, colorSpace);
    if (!frame || !mask)
        return nullptr;
    const int r = channelByte(color.selectColorRed());
    const int g = channelByte(color.selectColorGreen());
    const int b = channelByte(color.selectColorBlue());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int a = int(base->pixel(x, y) >> 24);
            const uint32_t q = pattern->pixel(x, y);
            const int grey = (int((q >> 16) & 0xff) + int((q >> 8) & 0xff) + int(q & 0xff)) / 3;
            const uint8_t fa = sloppyFrameAlpha(a, grey);
            // The colour channels are scaled by the new alpha because the image is premultiplied:
            // pure red with fa 128 is stored as 0x80800000.
            frame->setPixel(x, y,
                            uint32_t(fa) << 24 | uint32_t(premultiply(r, fa)) << 16 |
                                uint32_t(premultiply(g, fa)) << 8 | premultiply(b, fa));
            mask->setPixel(x, y, uint32_t(sloppyMaskAlpha(a, grey)) << 24);
        }
    if (maskImage)
        *maskImage = std::move(mask);
    return frame;
}

void KROBoxObject::reloadDecorationImages()
{
    const std::optional<double> limit =
        _readImageSizeVal > 0 ? std::optional<double>(double(_readImageSizeVal)) : std::nullopt;
    if (isAppliedStencil() && !_stencilImage)
        _stencilImage = std::shared_ptr<gfx::Image>(initStencilImageWithPath(_stencilPath, limit));
    // Frame and mask come out of one pass over the same two pictures, so if either is absent both
    // are rebuilt. A failed load leaves both null and is tried again at the next call.
    if (isAppliedSloppyBorder() && (!_sloppyImage || !_sloppyMaskImage)) {
        const ColorRGB black;
        std::unique_ptr<gfx::Image> mask;
        _sloppyImage = std::shared_ptr<gfx::Image>(
            initSloppyBorderImage(KROUtilsPaths::sloppyBorderBaseImagePath(), _sloppyPath,
                                  _sloppyColor ? *_sloppyColor : black, limit, &mask, _bookColorSpace));
        _sloppyMaskImage = std::move(mask);
    }
}

} // namespace lumora
