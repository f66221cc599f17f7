// Feeds arbitrary bytes to the project-file reader: header, sizes, checksums, sets, thumbnails
// and page documents, into the book the file names.
#include "model/album/KROAlbumObject.h"
#include "project/engine/CProject.h"

#include "FuzzBook.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lumora::fuzz::prepareBookFolders("fuzz_project_file");
    const QString path = lumora::fuzz::scratchFile(data, size, ".kvd");
    lumora::CProject engine;
    engine.alertHandler = [](const QString&) {};
    engine.m_bTemplate = size > 15 && data[15] != 0;
    engine.OpenProject(path);
    return 0;
}
