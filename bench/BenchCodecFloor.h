#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace lumora::bench {

// What a codec floor does, through libjpeg-turbo's own API and nothing of the project's: a JPEG
// decoded at a DCT scale of eighths/8 into BGRA rows, and BGRX rows encoded at a quality with
// the library's defaults otherwise.

// The CPUs this process may run on (its affinity mask, which taskset sets); at least 1.
int allowedCpuCount();

// The smallest DCT scale in eighths (1 to 8) whose longer side still has `needed` pixels.
int floorScaleEighths(int longer, int needed);

struct FloorPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> bgra;
};

// False when the file cannot be read or decoded.
bool floorDecodeFile(const QString& path, int eighths, FloorPicture& out);

// Rows of 4 bytes a pixel (B, G, R, unused), `stride` bytes apart; empty on failure.
QByteArray floorEncode(const uint8_t* rows, int width, int height, int stride, int quality);

} // namespace lumora::bench
