#include "model/page/KROPageObject.h"

#include "foundation/AppServices.h"
#include "foundation/utils/KROUtils.h"
#include "model/render/KROPageJpegWriter.h"
#include "model/render/KROTextBitmapWriter.h"
#include "objects/KROObject.h"
#include "objects/KROTextObject.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include <cmath>

namespace lumora {

namespace {

constexpr float kNoScaleTolerance = 0.001f;
// Below half of cairo's 1/256 pixel steps: an edge this near a pixel boundary lands on it.
constexpr double kPaperEdgeSlack = 1.0 / 1024;

bool nearZero(double value)
{
    return std::fabs(float(value)) <= kNoScaleTolerance;
}

// Halves away from zero, in single precision.
int wholePixels(double value)
{
    return int(std::lround(float(value)));
}

// The book's colour-space key for the Exif tag; a page drawing in the sRGB stand-in says sRGB.
QString exportColorSpaceName(bool fellBack)
{
    if (fellBack)
        return QStringLiteral("sRGB");
    QString key;
    KROUtils::bookColorSpacePath(&key);
    return key;
}

} // namespace

bool KROPageObject::exportJpeg(const QString& path, bool forPdf, bool isCheck,
                               const std::atomic<int32_t>* threadStateFlag, double maxPIValue)
{
    const gfx::Size page{getPageWidth(), getPageHeight()};
    gfx::Size size = page;
    if (!forPdf || isCheck) {
        const QString section = forPdf ? QStringLiteral("PDF") : KROPageJpegWriter::exportSectionName();
        const double factor = KROPageJpegWriter::exportFactor(KROPageJpegWriter::systemSettingSection(section), page);
        size = {page.width * factor, page.height * factor};
    }
    return exportJpegForPdfWithSize(path, forPdf, size, gfx::Rect({}, page), threadStateFlag, maxPIValue, false);
}

bool KROPageObject::exportJpegFinishArea(const QString& path, bool forPdf,
                                         const std::atomic<int32_t>* threadStateFlag, double maxPIValue)
{
    const gfx::Size finish = _finishAreaRect.size;
    gfx::Size size = finish;
    if (!forPdf) {
        const double factor = KROPageJpegWriter::exportFactor(
            KROPageJpegWriter::systemSettingSection(KROPageJpegWriter::exportSectionName()), finish);
        size = {finish.width * factor, finish.height * factor};
    }
    return exportJpegForPdfWithSize(path, forPdf, size, gfx::Rect({}, finish), threadStateFlag, maxPIValue, true);
}

bool KROPageObject::exportThumbJpeg(const QString& path, const std::atomic<int32_t>* threadStateFlag,
                                    double maxPIValue)
{
    const gfx::Size page{getPageWidth(), getPageHeight()};
    const double factor =
        KROPageJpegWriter::exportFactor(KROPageJpegWriter::systemSettingSection(QStringLiteral("THUMB_JPEG")), page);
    return exportJpegForPdfWithSize(path, false, {page.width * factor, page.height * factor}, gfx::Rect({}, page),
                                    threadStateFlag, maxPIValue, false);
}

bool KROPageObject::paperCoversExport(const gfx::Rect& drawRect, int width, int height) const
{
    if (_whiteBaseSize.width == 0 && _whiteBaseSize.height == 0)
        return false;
    double ratio = 0;
    gfx::Point origin;
    fitPaper(drawRect, 0, &ratio, &origin);
    const double minX = std::max(origin.x, drawRect.minX());
    const double minY = std::max(origin.y, drawRect.minY());
    const double maxX = std::min(origin.x + ratio * _viewPaperRect.width(), drawRect.maxX());
    const double maxY = std::min(origin.y + ratio * _viewPaperRect.height(), drawRect.maxY());
    // The bitmap's space is y down from its top edge (the drawing flips it); an edge within a
    // fraction of a pixel still covers the pixel whole once drawn.
    return minX <= kPaperEdgeSlack && minY <= kPaperEdgeSlack && maxX >= width - kPaperEdgeSlack &&
           maxY >= height - kPaperEdgeSlack;
}

std::unique_ptr<gfx::Image> KROPageObject::renderExportBitmap(bool forPdf, gfx::Size z, const gfx::Rect& source,
                                                              const std::atomic<int32_t>* threadStateFlag,
                                                              double maxPIValue, bool isFinishArea)
{
    const gfx::Size page{getPageWidth(), getPageHeight()};
    const gfx::Size s = source.size;
    gfx::Size bitmapSize;
    gfx::Rect drawRect;
    if (s.width <= z.width && s.height <= z.height) {
        // Never enlarged: the source at its own pixel size.
        bitmapSize = s;
        drawRect = gfx::Rect(isFinishArea ? gfx::Point{-_finishAreaRect.minX(), -_finishAreaRect.minY()} : gfx::Point{},
                             page);
    } else {
        double q = std::min(z.width / s.width, z.height / s.height);
        if (nearZero(z.width) || nearZero(z.height) || nearZero(s.width) || nearZero(s.height))
            q = 1;
        const gfx::Size base = isFinishArea ? _finishAreaRect.size : page;
        bitmapSize = {base.width * q, base.height * q};
        drawRect = gfx::Rect(isFinishArea ? gfx::Point{-_finishAreaRect.minX() * q, -_finishAreaRect.minY() * q}
                                          : gfx::Point{},
                             gfx::Size{page.width * q, page.height * q});
    }
    // The page's space is the book's profile or, when the book has none usable, sRGB.
    // The page is drawn into the bitmap handed out: no copy of it at the end. The drawing paints
    // the paper opaque white before anything else, so when the paper covers the whole bitmap its
    // old contents never show and zeroing it first would be a wasted pass over the page.
    const int width = wholePixels(bitmapSize.width), height = wholePixels(bitmapSize.height);
    const bool covered = paperCoversExport(drawRect, width, height);
    std::unique_ptr<gfx::Image> bitmap =
        covered ? gfx::Image::createUninitialized(width, height, gfx::Image::Format::ARGB32, _bookColorSpace)
                : gfx::Image::create(width, height, gfx::Image::Format::ARGB32, _bookColorSpace);
    if (!bitmap)
        return nullptr;
    {
        gfx::Context ctx(*bitmap);
        if (!ctx.isValid())
            return nullptr;
        ctx.concatYFlip();
        drawSelect(false, false, false, false, true, forPdf);
        const bool drawn = drawPageView(ctx, drawRect, false, true, threadStateFlag, maxPIValue);
        if (!drawn || (threadStateFlag && threadStateFlag->load() == 2))
            return nullptr;
    }
    return bitmap;
}

bool KROPageObject::exportJpegForPdfWithSize(const QString& path, bool forPdf, gfx::Size size, const gfx::Rect& rect,
                                             const std::atomic<int32_t>* threadStateFlag, double maxPIValue,
                                             bool isFinishArea)
{
    const std::unique_ptr<gfx::Image> bitmap =
        renderExportBitmap(forPdf, size, rect, threadStateFlag, maxPIValue, isFinishArea);
    if (!bitmap)
        return false;
    // A page for a PDF is a file of the run's private folder; exports are the user's files.
    const QString colorSpace = exportColorSpaceName(_isBookColorSpaceFallback);
    return forPdf ? KROPageJpegWriter::writeRunFile(*bitmap, path, _dpi, colorSpace)
                  : KROPageJpegWriter::write(*bitmap, path, _dpi, colorSpace);
}

bool KROPageObject::exportTextBitmaps(const QString& prefix, QVariantList* fileInfo)
{
    const AppServices* services = AppServices::instance();
    const bool testMode = services && services->isTestMode();
    std::vector<KROTextObject*> texts;
    for (const std::shared_ptr<KROObject>& object : _objectArray) {
        if (object->objectType() != kObjectTypeText || (object->isAutoEliminate() && !testMode))
            continue;
        if (auto* text = dynamic_cast<KROTextObject*>(object.get()))
            texts.push_back(text);
    }
    if (texts.empty())
        return true;
    const gfx::Size pageSize{pixelsToPageUnits(getPageWidth()), pixelsToPageUnits(getPageHeight())};
    return KROTextBitmapWriter::writeTexts(texts, pageSize, prefix, fileInfo);
}

} // namespace lumora
