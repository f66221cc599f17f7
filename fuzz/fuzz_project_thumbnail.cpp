// Feeds arbitrary bytes to the first-thumbnail reader as a project file and as a page-data file.
#include "project/ProjectThumbnailReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    using Reader = lumora::ProjectThumbnailReader;
    for (const Reader::Container container : {Reader::Container::Project, Reader::Container::PageData})
        if (const auto thumbnail = Reader::firstThumbnailDataFromBytes(bytes, container))
            Reader::decodeThumbnail(*thumbnail);
    return 0;
}
