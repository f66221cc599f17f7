// Feeds arbitrary bytes to the readers of the mask, sloppy-border and organizer-thumbnail sets.
#include "project/engine/CKROXmlOrganizerThumbData.h"
#include "project/engine/CKROXmlSlopyBorderData.h"
#include "project/engine/CKROXmlStencilData.h"

#include "FuzzFile.h"

#include <QDir>

#include <cstddef>
#include <cstdint>

// One input is read in turn as all three kinds of set. Its first two bytes also choose the save
// mode and format version, yet stay part of the document.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString cache = lumora::fuzz::scratchPath("-set-cache");
    // The remainder 0 to 3 becomes mode -1 to 2: a leading '<' (60) gives -1. Empty input gets 1.
    const int32_t mode = size > 0 ? int32_t(data[0] % 4) - 1 : 1;
    lumora::CKROXmlStencilData masks;
    masks.saveMode = mode;
    masks.formatVersion = size > 1 && (data[1] & 1) ? 11 : 17;
    masks.baseFolder = cache;
    masks.cacheFolder = cache;
    masks.ReadXMLFile(bytes);
    lumora::CKROXmlSlopyBorderData sloppies;
    sloppies.saveMode = mode;
    sloppies.baseFolder = cache;
    sloppies.cacheFolder = cache;
    sloppies.ReadXMLFile(bytes);
    lumora::CKROXmlOrganizerThumbData organizer;
    organizer.ReadXMLFile(bytes);
    // Removed after each input, so no cached file carries over into the next one.
    QDir(cache).removeRecursively();
    return 0;
}
