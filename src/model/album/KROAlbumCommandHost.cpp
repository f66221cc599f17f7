/*
 * Holds the process-wide host pointer in an atomic; it is null until set, and the host is not
 * owned.
 */
#include "model/album/KROAlbumCommandHost.h"

#include <atomic>

namespace lumora {

namespace {
std::atomic<KROAlbumCommandHost*> albumCommandHostInstance{nullptr};
} // namespace

KROAlbumCommandHost* KROAlbumCommandHost::instance() { return albumCommandHostInstance.load(); }

void KROAlbumCommandHost::setInstance(KROAlbumCommandHost* host) { albumCommandHostInstance.store(host); }

} // namespace lumora
