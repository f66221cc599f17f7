// Inside information, decoration transfer, the picture files as a set and the template picture.
#include "objects/KROBoxObject.h"

#include "effects/ImageEffect.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtilsColor.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "foundation/utils/KROUtilsImage.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "foundation/extensions/OutlinedText.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/imageio/ImageDestination.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

// The kFile keys belong to the file path map, the others to the inside information map. Writers
// and readers share these constants, so a changed text would leave entries stored under the old
// one unread.
#define KEY(name, text) const QString name = QStringLiteral(text)
KEY(kEffect, "imageEffect");
KEY(kDegree, "degree");
KEY(kOffsetDegree, "offsetDegree");
KEY(kImageOffset, "image_offset");
KEY(kImageScale, "image_scale");
KEY(kImageScaleFactor, "image_scale_factor");
KEY(kSloppyColor, "sloppy_color");
KEY(kSloppyPath, "sloppy_path");
KEY(kStencilPath, "stencil_path");
KEY(kAutoEliminate, "auto_eliminate");
KEY(kFileSloppyOriginal, "SloppyOriginalPath");
KEY(kFileSloppy, "SloppyPath");
KEY(kFileStencilOriginal, "StencilOriginalPath");
KEY(kFileStencil, "StencilPath");
#undef KEY

constexpr double kPi = 3.14159265358979323846;

bool hasText(const QVariantMap& m, const QString& key) { return !m.value(key).toString().isEmpty(); }

// The width of the text in the font at that size, in the context's units.
double textWidth(cairo_t* cr, const QString& text, const QString& family, int size)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    const QString font = family + QLatin1Char(' ') + QString::number(size);
    PangoFontDescription* desc = pango_font_description_from_string(font.toUtf8().constData());
    pango_layout_set_font_description(layout, desc);
    const QByteArray utf8 = text.toUtf8();
    pango_layout_set_text(layout, utf8.constData(), int(utf8.size()));
    int w = 0;
    pango_layout_get_size(layout, &w, nullptr);
    pango_font_description_free(desc);
    g_object_unref(layout);
    return w / double(PANGO_SCALE);
}

gfx::Size textSize(cairo_t* cr, const QString& text, const QString& family, double size)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_from_string(family.toUtf8().constData());
    // Setting the size in Pango units keeps fractions that a whole-number size would lose: 10.5
    // becomes 10752.
    pango_font_description_set_size(desc, int(size * PANGO_SCALE));
    pango_layout_set_font_description(layout, desc);
    const QByteArray utf8 = text.toUtf8();
    pango_layout_set_text(layout, utf8.constData(), int(utf8.size()));
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    pango_font_description_free(desc);
    g_object_unref(layout);
    return {w / double(PANGO_SCALE), h / double(PANGO_SCALE)};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Inside information

QVariantMap KROBoxObject::getInsideInformation() const
{
    QVariantMap m = PictureObject::getInsideInformation();
    m.insert(kOffsetDegree, float(_offsetRotateDegree));
    m.insert(kImageOffset, QPointF(_imageOffsetInBox.x, _imageOffsetInBox.y));
    m.insert(kImageScale, float(_imageZoomingInBox));
    m.insert(kImageScaleFactor, float(fitImageToBoxFactor()));
    if (isAppliedSloppyBorder()) {
        if (_sloppyColor)
            m.insert(kSloppyColor, _sloppyColor->archiveValues());
        m.insert(kSloppyPath, _sloppyPath);
    }
    if (isAppliedStencil())
        m.insert(kStencilPath, _stencilPath);
    m.insert(kAutoEliminate, _isAutoEliminate);
    return m;
}

void KROBoxObject::setInsideInformation(const QVariantMap& info)
{
    PictureObject::setInsideInformation(info);
    const QPointF offset = info.value(kImageOffset).toPointF();
    const QVariant scale = info.value(kImageScale);
    const QString sloppyPath = info.value(kSloppyPath).toString();
    const QString stencilPath = info.value(kStencilPath).toString();
    std::unique_ptr<ColorRGB> sloppyColor;
    if (info.contains(kSloppyColor))
        sloppyColor = ColorRGB::fromArchiveValues(info.value(kSloppyColor).toMap());

    setOffsetRotateDegree(info.value(kOffsetDegree).toLongLong());
    setImageZoomingInBox(scale.isValid() ? double(scale.toFloat()) : 0.0);
    setImageOffsetInBox({offset.x(), offset.y()});
    // The same decoration path keeps its original path: restoring must not lose the user's file.
    const QString sloppyOriginal = sloppyPath == _sloppyPath ? _sloppyOriginalPath : sloppyPath;
    // The box keeps its rect here, as changeBoxSize is false. An empty path takes the cancelling
    // branch, again without shrinking, so a border not named in info is removed.
    setSloppyBorderFromPathOriginalPathFromColorChangeBoxSize(KROUtilsPaths::sloppyBorderBaseImagePath(),
                                                              sloppyPath, sloppyOriginal, sloppyColor.get(),
                                                              false);
    const QString stencilOriginal = stencilPath == _stencilPath ? _stencilOriginalPath : stencilPath;
    // The order matters when a border gives way to a stencil: the call above has removed the
    // border without shrinking, so the stencil setter finds none to cancel and leaves the box
    // alone. The other way round it would shrink a free box.
    setStencilOriginalPath(stencilPath, stencilOriginal);
    setIsAutoEliminate(info.value(kAutoEliminate).toBool());
    markRedraw();
}

bool KROBoxObject::isDecoration(const QVariantMap& info)
{
    return PictureObject::isDecoration(info) || hasText(info, kSloppyPath) || hasText(info, kStencilPath);
}

// Starts from target, so entries not written below, its degree among them, stay as they were.
// Placement is taken from source in either case, the effect and the border or stencil only when
// target has no decoration yet.
QVariantMap KROBoxObject::getDecoration(const QVariantMap& source, const QVariantMap& target)
{
    QVariantMap result = target;
    // The source's box angle and its quarter turn are summed and folded into a single quarter
    // turn: 30 + 90 = 120 becomes 90, and the remaining 30 is dropped.
    float angle = source.value(kDegree).toFloat() + float(source.value(kOffsetDegree).toLongLong());
    if (!std::isfinite(angle))
        angle = 0;
    // fmod keeps the sign, so a negative angle needs one more turn: -400 gives -40, then 320,
    // which falls outside the ranges below and leaves quarter at 0.
    angle = std::fmod(angle, 360.0f);
    if (angle < 0)
        angle += 360.0f;
    int quarter = 0;
    // Each range leaves out its lower end and takes in its upper one: 45 stays 0, 135 gives 90 and
    // 315 gives 270.
    if (angle > 45 && angle <= 135)
        quarter = 90;
    else if (angle > 135 && angle <= 225)
        quarter = 180;
    else if (angle > 225 && angle <= 315)
        quarter = 270;
    result.insert(kOffsetDegree, quarter);
    for (const QString& key : {kImageOffset, kImageScale, kImageScaleFactor})
        if (source.contains(key))
            result.insert(key, source.value(key));
    if (isDecoration(source) && !isDecoration(target)) {
        if (source.contains(kEffect))
            result.insert(kEffect, source.value(kEffect));
        if (hasText(source, kSloppyPath)) {
            result.insert(kSloppyPath, source.value(kSloppyPath));
            // A colour left in target is removed when source has none, so the copied border does
            // not pick up a foreign colour.
            if (source.contains(kSloppyColor))
                result.insert(kSloppyColor, source.value(kSloppyColor));
            else
                result.remove(kSloppyColor);
            result.remove(kStencilPath);
        }
        // Border and stencil exclude each other. If source holds both, the stencil wins, as this
        // block runs last and takes the border entries out again.
        if (hasText(source, kStencilPath)) {
            result.insert(kStencilPath, source.value(kStencilPath));
            result.remove(kSloppyColor);
            result.remove(kSloppyPath);
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Picture files

std::optional<QVariantMap> KROBoxObject::allImageFilePath() const
{
    QVariantMap m = *PictureObject::allImageFilePath();
    // Empty paths get no entry; setAllImageFilePath reads a missing entry as an empty string, so a
    // round trip keeps them empty.
    const auto put = [&](const QString& key, const QString& value) {
        if (!value.isEmpty())
            m.insert(key, value);
    };
    put(kFileSloppyOriginal, _sloppyOriginalPath);
    put(kFileSloppy, _sloppyPath);
    put(kFileStencilOriginal, _stencilOriginalPath);
    put(kFileStencil, _stencilPath);
    return m;
}

void KROBoxObject::setAllImageFilePath(const QVariantMap& paths)
{
    PictureObject::setAllImageFilePath(paths);
    // The four paths are overwritten without a test, so a map lacking a key clears that path
    // rather than keeping the old one.
    _sloppyOriginalPath = paths.value(kFileSloppyOriginal).toString();
    _sloppyPath = paths.value(kFileSloppy).toString();
    _stencilOriginalPath = paths.value(kFileStencilOriginal).toString();
    _stencilPath = paths.value(kFileStencil).toString();
    markRedraw();
}

void KROBoxObject::moveToCacheDirectoryForAllImageFile()
{
    PictureObject::moveToCacheDirectoryForAllImageFile();
    // Only the working paths are replaced by cached ones. The original paths stay, because
    // linkAllImageFile needs them to lead back to the source files.
    for (QString* p : {&_sloppyPath, &_stencilPath})
        if (!p->isEmpty())
            *p = cachedPath(*p);
    markRedraw();
}

void KROBoxObject::linkAllImageFile()
{
    PictureObject::linkAllImageFile();
    if (!_sloppyOriginalPath.isEmpty())
        _sloppyPath = _sloppyOriginalPath;
    if (!_stencilOriginalPath.isEmpty())
        _stencilPath = _stencilOriginalPath;
    markRedraw();
}

// ---------------------------------------------------------------------------------------------
// Template picture

bool KROBoxObject::outputImage(const QString& filePath, gfx::Size maxSize, const QString& watermark,
                               const QString& fontName, double fontSize, double fontPercent,
                               const QColor& textColor, const QColor& borderColor, double borderWidth)
{
    (void)borderWidth;
    // With no readable picture no file is written and the answer is still true, so true does not
    // prove that filePath exists.
    if (!canReadImage())
        return true;
    QString name;
    const gfx::ColorSpacePtr space = KROUtilsColor::copyCurrentBookColorSpace(&name);
    if (!space)
        return false;
    if (name.isEmpty()) // a book whose profile has no key is named by its profile
        name = space->description();
    if (name.isEmpty())
        return false;

    // The smaller ratio fits the whole picture inside maxSize with its proportions kept: 4000 by
    // 3000 into 1000 by 1000 gives s = 0.25 and 1000 by 750. A picture smaller than maxSize is
    // enlarged.
    const double s = std::min(maxSize.width / _imageSizeReal.width, maxSize.height / _imageSizeReal.height);
    const float fw = std::round(float(s * _imageSizeReal.width));
    const float fh = std::round(float(s * _imageSizeReal.height));
    // The negated test also catches NaN, which a picture size of 0 by 0 produces as infinity times
    // zero.
    if (!(fw >= 1 && fh >= 1) || fw > 65535 || fh > 65535)
        return false;
    const int W = int(fw), H = int(fh);
    // In Exif, 1 stands for sRGB and 65535 for uncalibrated, which is used here for any other book
    // space.
    const QString colorSpaceTag = name.compare(QStringLiteral("srgb"), Qt::CaseInsensitive) == 0
                                      ? QStringLiteral("1")
                                      : QStringLiteral("65535");

    // A picture that cannot be loaded must not become a blank template picture reported as written.
    std::unique_ptr<gfx::Image> picture = KROUtilsImage::newPreviewImage(
        _imageFilePath, false, true, double(std::max(W, H)), space, nullptr, nullptr);
    if (!picture)
        return false;

    std::unique_ptr<gfx::Context> ctx = gfx::Context::createBitmap(W, H, space);
    if (!ctx || !ctx->isValid())
        return false;
    ctx->concatYFlip(); // origin at the top left
    ctx->setInterpolationQuality(gfx::InterpolationQuality::High);
    KROUtilsImage::drawReverseObjectOnOS10_11(*ctx, *picture, 0, 0, W, H);

    if (!watermark.isEmpty()) {
        ctx->saveGState();
        cairo_t* cr = ctx->cairo();
        QString family = fontName;
        if (family.isEmpty())
            family = KROUtilsFiles::fontNameForString(watermark);
        if (family.isEmpty())
            family = QStringLiteral("DejaVu Sans");
        const gfx::Rect r = _Rect;
        const gfx::Rect p = getImageRect(false);
        double size = fontSize;
        // A negative size asks for fitting. With a 200 wide box on a 400 wide picture, W 1000 and
        // fontPercent 0.5, target is (500 - 10) * 0.5 = 245. The loop stops at the first size that
        // reaches it and the size before is used, so the text stays narrower; if 6 is already too
        // wide, 5 is taken.
        if (size < 0) {
            const double target = (r.width() / p.width() * W - 10) * fontPercent;
            int n = 6;
            // Bounded so that a huge target cannot loop for long.
            while (n < 4096 && textWidth(cr, watermark, family, n) < target)
                ++n;
            size = n - 1;
        }
        const gfx::Size t = textSize(cr, watermark, family, size);
        // Maps the box centre into the bitmap, with the picture's centre at W / 2. A box centre 50
        // to the right of it on a 400 wide picture with W 1000 lands at 125 + 500 = 625; half the
        // text width is then taken off to centre the text there.
        const double x = ((r.midX() - p.midX()) / p.width()) * W + W / 2.0 - t.width / 2;
        const double y = ((r.midY() - p.midY()) / p.height()) * H + H / 2.0 - t.height / 2;
        // Turned about the centre by minus the quarter turn. The outlined text is laid out in this
        // top-left space, so its point is the text's bottom edge (y + height) from the centre.
        ctx->translateCTM(W / 2.0, H / 2.0);
        // The rotation comes after the move of the origin, so it turns about the bitmap's centre;
        // the text point below is therefore given relative to that centre.
        ctx->rotateCTM(-double(_offsetRotateDegree) * kPi / 180.0);
        OutlinedTextAttributes attributes;
        attributes.font = family + QLatin1Char(' ') + QString::number(size);
        // The bitmap is in the book space: the colour's numbers are taken as book-space values.
        attributes.foreground = textColor;
        OutlinedText::drawAtPoint(cr, watermark, QPointF(x - W / 2.0, y + t.height - H / 2.0), attributes,
                                  borderColor);
        ctx->restoreGState();
    }

    std::unique_ptr<gfx::Image> image = ctx->makeImage();
    if (!image)
        return false;
    imageio::ImageDestination::Options options;
    options.exif.insert(QStringLiteral("Exif.Photo.ColorSpace"), colorSpaceTag);
    return imageio::ImageDestination::writePNG(*image, filePath, options);
}

} // namespace lumora
