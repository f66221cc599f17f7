#pragma once

#include "platform/gfx/Geometry.h"

#include <QString>
#include <QVariantList>

#include <atomic>
#include <cstdint>

namespace lumora {

// What the print output asks of a book page: its renders into files and the facts of its print
// page from the book definition. Book pages answer through KROOutputModelPage; tests give fakes.
// The render calls may run on several worker threads at once, each for a different page.
class KROOutputPage {
public:
    virtual ~KROOutputPage() = default;

    // The whole page as JPEG (forPdf: for a PDF; isCheck: sized for the confirmation PDF). With a
    // flag the render waits while it is 1 and stops, writing nothing, when it becomes 2; the
    // progress share is spread over the page's objects ("IncrementPI"). False when nothing was
    // written.
    virtual bool exportJpeg(const QString& path, bool forPdf, bool isCheck, const std::atomic<int32_t>* threadStateFlag,
                            double maxPIValue) = 0;
    virtual bool exportJpegFinishArea(const QString& path, bool forPdf, const std::atomic<int32_t>* threadStateFlag,
                                      double maxPIValue) = 0;
    virtual bool exportThumbJpeg(const QString& path, const std::atomic<int32_t>* threadStateFlag,
                                 double maxPIValue) = 0;
    // One 800-dpi text bitmap per text, named "<prefix>TextNN.bmp", with {"TextDataPath",
    // "TextPixelSize", "TextPosition" (micrometres from the top-left corner), "TextColor"} each.
    virtual bool exportTextBitmaps(const QString& prefix, QVariantList* fileInfo) = 0;
    // Drops decoded pictures kept for drawing; the page reloads them when next drawn.
    virtual void releaseWithoutMinimumInfo() {}

    virtual qint64 textObjectCount() const = 0;
    virtual double getDpi() const = 0;
    virtual double getPageWidth() const = 0;  // pixels at the page's resolution
    virtual double getPageHeight() const = 0;
    virtual gfx::Size getPdfPageSize() const = 0;   // pixels
    virtual gfx::Point getPdfPageOffset() const = 0; // pixels
    virtual QVariantList getPdfLineArray() const = 0;
    virtual QVariantList getPdfQuadArray() const = 0;
    virtual QString getPdfTitle() const = 0;
    virtual QString getIOFileName() const = 0;
};

} // namespace lumora
