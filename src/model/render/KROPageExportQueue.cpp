/*
 * Exports a list of pages on several threads that share one atomic job counter. Each thread, the
 * caller's included, takes the next index, runs the export that the kind selects and stores the
 * result in that job's own slot. The call returns once all threads are joined. A page must not
 * appear in two jobs, since two threads could then draw it at once.
 */
#include "model/render/KROPageExportQueue.h"

#include "model/page/KROPageObject.h"
#include "platform/WorkerPool.h"
#include "platform/gfx/ImageBufferPool.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace lumora {

namespace {

bool exportOnePage(KROPageObject& page, const QString& path, KROPageExportQueue::Kind kind,
                   const std::atomic<int32_t>* flag, double share)
{
    using Kind = KROPageExportQueue::Kind;
    switch (kind) {
    case Kind::Export:
        return page.exportJpeg(path, false, false, flag, share);
    case Kind::PrintPage:
        return page.exportJpeg(path, true, false, flag, share);
    case Kind::CheckPage:
        return page.exportJpeg(path, true, true, flag, share);
    case Kind::FinishArea:
        return page.exportJpegFinishArea(path, false, flag, share);
    case Kind::PrintFinishArea:
        return page.exportJpegFinishArea(path, true, flag, share);
    case Kind::Thumbnail:
        return page.exportThumbJpeg(path, flag, share);
    }
    return false;
}

} // namespace

int KROPageExportQueue::defaultThreadCount()
{
    return WorkerPool::usableCores();
}

std::vector<bool> KROPageExportQueue::exportPages(const std::vector<Job>& jobs, Kind kind,
                                                  const std::atomic<int32_t>* threadStateFlag,
                                                  double maxPIValuePerPage, int threads)
{
    // One char per job, not vector<bool>: its packed bits share bytes, so threads writing
    // neighbouring results would race.
    std::vector<char> written(jobs.size(), 0);
    // Every page needs buffers of the same few sizes: later pages take back the earlier ones'.
    const gfx::ImageBufferPool keptBuffers;
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            // Checked before a page is taken up; jobs never started keep the result false, as do
            // jobs with a null page.
            if (threadStateFlag && threadStateFlag->load() == 2)
                return;
            if (jobs[i].page)
                written[i] = exportOnePage(*jobs[i].page, jobs[i].path, kind, threadStateFlag, maxPIValuePerPage);
        }
    };
    // The caller is one of the workers: 3 jobs on 8 cores give a count of 3, so two threads are
    // started.
    const size_t count = std::min(jobs.size(), size_t(threads > 0 ? threads : defaultThreadCount()));
    std::vector<std::thread> pool;
    for (size_t t = 1; t < count; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer threads: the ones running take the remaining pages
        }
    }
    work();
    // The threads use this call's locals by reference, so they must end before it returns.
    for (std::thread& thread : pool)
        thread.join();
    return std::vector<bool>(written.begin(), written.end());
}

} // namespace lumora
