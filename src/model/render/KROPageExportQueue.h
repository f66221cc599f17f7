#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

namespace lumora {

class KROPageObject;

// Page JPEGs of many pages at once, on all cores: whole-book exports and the print PDF's pages.
// Each page is drawn by one thread (its drawing mode lives on the page); pages are taken in
// order as threads come free, and a stop (thread-state flag 2) lets running pages end and starts
// no more. Progress posts ("IncrementPI") come from the drawing threads.
class KROPageExportQueue {
public:
    enum class Kind {
        Export,          // exportJpeg: sized by the language's "JPEG_" section
        PrintPage,       // exportJpeg for the print PDF: the page's own size
        CheckPage,       // exportJpeg for the confirmation PDF: sized by "PDF"
        FinishArea,      // exportJpegFinishArea for an export
        PrintFinishArea, // exportJpegFinishArea for the print PDF
        Thumbnail        // exportThumbJpeg
    };
    struct Job {
        KROPageObject* page = nullptr;
        QString path;
    };

    // One result per job, in job order: true when its file was written.
    static std::vector<bool> exportPages(const std::vector<Job>& jobs, Kind kind,
                                         const std::atomic<int32_t>* threadStateFlag, double maxPIValuePerPage,
                                         int threads = 0);
    // The cores of the machine (at least 1).
    static int defaultThreadCount();
};

} // namespace lumora
