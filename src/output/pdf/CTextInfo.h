#pragma once

#include "output/pdf/WinAPI.h"

#include <cstdint>

namespace lumora {

// One text bitmap of the print PDF: the file holding its zlib-compressed 1-bit rows and its
// pixel size at the text resolution.
class CTextInfo {
public:
    CTextInfo();

    // Copies the three values. False, the record left empty, for a path that does not fit
    // `path`: a path is never cut short.
    bool SetInfo(const char* filePath, uint32_t pixelWidth, uint32_t pixelHeight);

    uint32_t width = 0;
    uint32_t height = 0;
    char path[kMaxPathBuffer];
};

} // namespace lumora
