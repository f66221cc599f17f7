#pragma once

#include <QString>

namespace lumora {

class KROPageObject;

// The page's cache archive (KROPageCache::archivePage) written by a detached writer: the page is
// read now, on the calling thread that edits it; the costly part, the compression of its
// thumbnail, runs on the writer, so that opening a book does not wait for it. The file is
// replaced whole, the later request winning, as every cache write.
void writePageCacheAsync(const QString& path, const KROPageObject& page);

} // namespace lumora
