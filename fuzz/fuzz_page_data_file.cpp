// Feeds arbitrary bytes to the page-data file reader, onto the first two pages of one book. Each
// change of the fuzzer gets its checksums made right again, so what lies behind them is fuzzed too.
#include "model/album/KROAlbumObject.h"
#include "project/bookindex/KRONewBookRecord.h"
#include "project/engine/CProject.h"

#include "FuzzBook.h"
#include "FuzzChecksums.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int)
{
    return lumora::fuzz::mutateKeepingChecksums(data, size, maxSize, lumora::fuzz::fixPageDataFileChecksums);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lumora::fuzz::prepareBookFolders("fuzz_page_data_file");
    static std::unique_ptr<lumora::KROAlbumObject> book =
        lumora::KRONewBookRecord::CreateBook({"FUZZ", "HC", "A4", "P12", "MT", "sRGB"});
    if (!book)
        return 0;
    const QString path = lumora::fuzz::scratchFile(data, size, ".kvp");
    lumora::CProject engine;
    engine.m_pAlbum = book.get();
    engine.LoadPageData(path, {0, 1}, size > 1 && data[1] == 0 ? 6 : 5);
    book->resetUndoStack();
    return 0;
}
