#pragma once

#include "output/driver/KROOutputPage.h"

#include <memory>
#include <vector>

namespace lumora {

class KROPageObject;

// A page of the book model as the print output sees it. It does not own the page: the book
// outlives every output run.
class KROOutputModelPage : public KROOutputPage {
public:
    explicit KROOutputModelPage(KROPageObject& page) : page_(page) {}

    // The open book's pages in order; empty when no book is open.
    static std::vector<std::shared_ptr<KROOutputPage>> pagesOfOpenBook(bool* bookOpen = nullptr);

    bool exportJpeg(const QString& path, bool forPdf, bool isCheck, const std::atomic<int32_t>* threadStateFlag,
                    double maxPIValue) override;
    bool exportJpegFinishArea(const QString& path, bool forPdf, const std::atomic<int32_t>* threadStateFlag,
                              double maxPIValue) override;
    bool exportThumbJpeg(const QString& path, const std::atomic<int32_t>* threadStateFlag, double maxPIValue) override;
    bool exportTextBitmaps(const QString& prefix, QVariantList* fileInfo) override;
    void releaseWithoutMinimumInfo() override;

    qint64 textObjectCount() const override;
    double getDpi() const override;
    double getPageWidth() const override;
    double getPageHeight() const override;
    gfx::Size getPdfPageSize() const override;
    gfx::Point getPdfPageOffset() const override;
    QVariantList getPdfLineArray() const override;
    QVariantList getPdfQuadArray() const override;
    QString getPdfTitle() const override;
    QString getIOFileName() const override;

private:
    KROPageObject& page_;
};

} // namespace lumora
