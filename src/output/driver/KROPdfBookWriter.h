#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumora {

class KROOutputPage;

// One print or confirmation PDF of a book, from its pages' renders, through CDirectPDF in the
// writer's fixed call order. The pages are drawn on all cores: every page's text bitmaps are
// started first (their placements go into the content streams, which precede the images), then
// the page JPEGs, which the writer appends in page order as they finish once the document is
// begun; a page is started only while fewer than `threads` pages wait to be appended, so memory
// and temporary files stay bounded by the pages in flight, not by the book.
//
// Page files live in `tempFolder` (the run's private folder) under names with the page index
// ("PDFOutputImage07.jpg", "PDFOutputImage07_Text00.bmp"), so pages of one name never collide;
// each is removed once appended and every one is gone when write returns. The finished document
// replaces `outputPath` only when it is complete: a failed or stopped run leaves an earlier file
// there untouched.
class KROPdfBookWriter {
public:
    enum class Step {
        Started,        // before the first page
        PageStarting,   // a page is about to be drawn (index given)
        PageDone,       // a page's image was appended to the document (index given)
        ImagesAppended, // every image and text mask is in the document
        FormsWritten    // the lines and rectangles of every page are written
    };

    struct Options {
        std::vector<std::shared_ptr<KROOutputPage>> pages;
        QVariantList fonts;       // order-form fonts (KROOutputDefinitionReader)
        QVariantList items;       // order-form items; written only in order-form mode
        QStringList xmlFragments; // the XML metadata, concatenated
        bool orderForm = false;   // the info page first and the real checksum
        bool isCheck = false;     // page images sized for the confirmation PDF
        QString outputPath;
        QString tempFolder;
        QString creator;
        QString iccPath;          // empty: the book colour space's profile
        int languageCodePage = 0; // "pdfencoding" of the language, 0 for none
        int threads = 0;          // 0: every core the process may use
        std::time_t moment = 0;   // 0: now
        // The page titles' named values; the application's when not set.
        std::function<std::optional<QString>(const QString&)> paramResolver;
    };

    struct Callbacks {
        // Called between steps on the calling thread; false abandons the run.
        std::function<bool()> checkpoint;
        // Polled by the page renders (1 pause, 2 stop).
        const std::atomic<int32_t>* threadStateFlag = nullptr;
        // Called on the calling thread.
        std::function<void(Step step, int pageIndex)> progress;
    };

    // False, writing nothing, when a page's definition gives no print page size
    // (pageWithoutPdfPageSize).
    static bool write(const Options& options, const Callbacks& callbacks);
    // The index of the first page whose definition has no "PDFPageSize" (no positive size), -1
    // when every page has one. Such a page would make an empty, unreadable PDF page.
    static int pageWithoutPdfPageSize(const std::vector<std::shared_ptr<KROOutputPage>>& pages);

    static QString pageImagePath(const QString& folder, int index);
    static QString textBitmapPrefix(const QString& folder, int index);
};

} // namespace lumora
