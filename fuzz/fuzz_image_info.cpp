// Feeds arbitrary bytes to the PDF writer's picture header reader: the JPEG marker walk with
// its ICC chunk reassembly, and the HEIC box walk.
#include "FuzzFile.h"
#include "output/pdf/CImageInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray path = QFile::encodeName(lumora::fuzz::scratchFile(data, size, ".hdr"));
    lumora::CImageInfo jpeg;
    if (jpeg.GetInfoByJpeg(path.constData()) && jpeg.iccProfile) {
        // A kept profile is whole and names the frame's space.
        if (jpeg.iccProfileSize < 128 || jpeg.iccProfileSize > lumora::CImageInfo::kMaxIccProfileSize ||
            int(jpeg.components) != lumora::CImageInfo::ProfileComponents(jpeg.iccProfile.get(), jpeg.iccProfileSize))
            __builtin_trap();
    }
    lumora::CImageInfo heic;
    if (heic.GetInfoByHeic(path.constData()) && (heic.width < 0 || heic.height < 0 || heic.orientation < 1))
        __builtin_trap();
    return 0;
}
