// Feeds arbitrary bytes to the thumbnail drag payload reader. Payloads carry the running
// process's random token, which no input can guess: the seeds hold a fixed stand-in token, which
// is replaced by the real one before decoding.
#include "foundation/thumbnails/BaseThumbnailItem.h"
#include "foundation/thumbnails/ThumbnailDragPayload.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QByteArray standIn("LUMORA-FUZZTOKEN");
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    bytes.replace(standIn, lumora::ThumbnailDragPayload::sourceToken());
    const auto factory = [] { return std::make_unique<lumora::BaseThumbnailItem>(); };
    for (const char* type : {"BaseThumbnailDragging", "Other"}) {
        QString error;
        if (const auto decoded = lumora::ThumbnailDragPayload::decode(QString::fromLatin1(type), bytes, factory, &error)) {
            for (const auto& item : decoded->items)
                (void)item->fileSize();
        }
        (void)lumora::ThumbnailDragPayload::decode(QString::fromLatin1(type), bytes, {}, &error);
    }
    return 0;
}
