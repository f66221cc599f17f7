/*
 * Lets the print output work on the open book through the KROOutputPage interface. pagesOfOpenBook
 * finds the book through the application services and wraps its page objects; later calls on a
 * wrapper go to its page with arguments and results unchanged. A wrapper's only state is the
 * reference to that page.
 */
#include "output/driver/KROOutputModelPage.h"

#include "foundation/AppServices.h"
#include "model/page/KROPageObject.h"
#include "objects/KROAlbumServices.h"

namespace lumora {

std::vector<std::shared_ptr<KROOutputPage>> KROOutputModelPage::pagesOfOpenBook(bool* bookOpen)
{
    std::vector<std::shared_ptr<KROOutputPage>> pages;
    const AppServices* services = AppServices::instance();
    KROAlbumServices* album = services ? services->getAlbumObject() : nullptr;
    // Set before the early return, so a caller can tell a missing book from an open one without
    // usable pages; both give an empty list.
    if (bookOpen)
        *bookOpen = album != nullptr;
    if (!album)
        return pages;
    // An entry that is null or not a KROPageObject is skipped, so positions can differ from the
    // album's: with the third of five skipped, the fourth lands at index 2.
    for (KROPageServices* page : album->getPageArray())
        if (auto* modelPage = dynamic_cast<KROPageObject*>(page))
            pages.push_back(std::make_shared<KROOutputModelPage>(*modelPage));
    return pages;
}

bool KROOutputModelPage::exportJpeg(const QString& path, bool forPdf, bool isCheck,
                                    const std::atomic<int32_t>* threadStateFlag, double maxPIValue)
{
    // The flag goes on as a pointer, so the render can notice a change while it runs.
    return page_.exportJpeg(path, forPdf, isCheck, threadStateFlag, maxPIValue);
}

bool KROOutputModelPage::exportJpegFinishArea(const QString& path, bool forPdf,
                                              const std::atomic<int32_t>* threadStateFlag, double maxPIValue)
{
    return page_.exportJpegFinishArea(path, forPdf, threadStateFlag, maxPIValue);
}

bool KROOutputModelPage::exportThumbJpeg(const QString& path, const std::atomic<int32_t>* threadStateFlag,
                                         double maxPIValue)
{
    return page_.exportThumbJpeg(path, threadStateFlag, maxPIValue);
}

bool KROOutputModelPage::exportTextBitmaps(const QString& prefix, QVariantList* fileInfo)
{
    return page_.exportTextBitmaps(prefix, fileInfo);
}

void KROOutputModelPage::releaseWithoutMinimumInfo() { page_.releaseWithoutMinimumInfo(); }
qint64 KROOutputModelPage::textObjectCount() const { return page_.textObjectCount(); }
double KROOutputModelPage::getDpi() const { return page_.getDpi(); }
double KROOutputModelPage::getPageWidth() const { return page_.getPageWidth(); }
double KROOutputModelPage::getPageHeight() const { return page_.getPageHeight(); }
gfx::Size KROOutputModelPage::getPdfPageSize() const { return page_.getPdfPageSize(); }
gfx::Point KROOutputModelPage::getPdfPageOffset() const { return page_.getPdfPageOffset(); }
QVariantList KROOutputModelPage::getPdfLineArray() const { return page_.getPdfLineArray(); }
QVariantList KROOutputModelPage::getPdfQuadArray() const { return page_.getPdfQuadArray(); }
QString KROOutputModelPage::getPdfTitle() const { return page_.getPdfTitle(); }
QString KROOutputModelPage::getIOFileName() const { return page_.getIOFileName(); }

} // namespace lumora
