#pragma once

#include <QString>

#include <cstdint>

namespace lumora {

// One stencil mask (kind 1) or sloppy border (kind 2) of the file engine: its place in its set,
// its picture file and, for sloppy borders, the colour as red + green * 256 + blue * 65536.
// While a set is read the split count and the Base64 text of its pieces are kept here too.
struct CKRODecoration {
    int64_t index = 0;
    QString path;
    uint64_t color = 0;
    int64_t kind = 0;
    bool isTemplate = false;
    int64_t splitCount = 0;
    QString base64;
};

} // namespace lumora
