/*
 * Keeps the process-wide workers pointer, null until one is set; whoever sets it keeps ownership
 * and must outlive its use.
 */
#include "model/album/KROAlbumFileWorkers.h"

#include <atomic>

namespace lumora {

namespace {
std::atomic<KROAlbumFileWorkers*> albumFileWorkersInstance{nullptr};
} // namespace

KROAlbumFileWorkers* KROAlbumFileWorkers::instance() { return albumFileWorkersInstance.load(); }

void KROAlbumFileWorkers::setInstance(KROAlbumFileWorkers* workers) { albumFileWorkersInstance.store(workers); }

} // namespace lumora
