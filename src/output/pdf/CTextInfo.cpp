/*
 * Fills the record of one text bitmap by clearing it first and setting path and size only once the
 * path fits, so refusal leaves an empty path and zero sizes.
 */
#include "output/pdf/CTextInfo.h"

#include <cstring>

namespace lumora {

CTextInfo::CTextInfo() { std::memset(path, 0, sizeof path); }

bool CTextInfo::SetInfo(const char* filePath, uint32_t pixelWidth, uint32_t pixelHeight)
{
    width = 0;
    height = 0;
    std::memset(path, 0, sizeof path);
    if (!filePath)
        return false;
    const size_t length = strnlen(filePath, sizeof path);
    if (length >= sizeof path)
        return false;
    std::memcpy(path, filePath, length);
    width = pixelWidth;
    height = pixelHeight;
    return true;
}

} // namespace lumora
