// Feeds arbitrary bytes to the project-file reader: header, sizes, checksums, sets, thumbnails
// and page documents, into the book the file names. Each change of the fuzzer gets its checksums
// made right again, so what lies behind them is fuzzed too.
#include "model/album/KROAlbumObject.h"
#include "project/engine/CProject.h"

#include "FuzzBook.h"
#include "FuzzChecksums.h"

#include <cstddef>
#include <cstdint>

// Each allocation keeps the top four frames of its stack instead of thirty: recording the stacks
// was about a tenth of an input's time. A finding replays with full stacks under
// ASAN_OPTIONS=malloc_context_size=30 (what the environment says wins over this).
extern "C" const char* __asan_default_options() { return "malloc_context_size=4"; }

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int)
{
    return lumora::fuzz::mutateKeepingChecksums(data, size, maxSize, lumora::fuzz::fixProjectFileChecksums);
}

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
