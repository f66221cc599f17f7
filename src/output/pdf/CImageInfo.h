#pragma once

#include "output/pdf/WinAPI.h"

#include <cstdint>
#include <memory>

namespace lumora {

// The header facts of one picture file, read without decoding it: for a JPEG the pixel size,
// the frame's component count, the physical size in points, the resolution and an embedded ICC
// profile (kept only when it arrived whole and matches the frame); for a HEIC file the primary
// image's pixel size and orientation. The file is outside input: every size it declares is
// checked against what it holds and against fixed limits, and a malformed file is simply not
// read (false), never a crash.
class CImageInfo {
public:
    CImageInfo();
    ~CImageInfo();
    CImageInfo(CImageInfo&&) noexcept;
    CImageInfo& operator=(CImageInfo&&) noexcept;
    CImageInfo(const CImageInfo&) = delete;
    CImageInfo& operator=(const CImageInfo&) = delete;

    // True when a frame header was found. A path that does not fit `path` is refused.
    bool GetInfoByJpeg(const char* filePath);
    // True when the item property associations were read; sets width, height and orientation only.
    bool GetInfoByHeic(const char* filePath);
    // Checks the held profile ("acsp" signature, a grey, RGB or CMYK data colour space) and
    // sets `components` from its colour space.
    bool GetProfileInfo();
    // The component count an ICC profile's header names: 1 grey, 3 RGB, 4 CMYK; 0 when the
    // bytes are no profile header of those spaces.
    static int ProfileComponents(const uint8_t* profile, int64_t size);

    bool valid = false;
    uint32_t components = 0;
    int width = 0;
    int height = 0;
    double widthPoints = 0;
    double heightPoints = 0;
    int dpi = 72;
    int orientation = 1;
    std::unique_ptr<uint8_t[]> iccProfile;
    int64_t iccProfileSize = 0;
    char path[kMaxPathBuffer];

    // A profile cannot be spread over more chunks than a JPEG can number, each at most one
    // marker segment long; a declared size beyond that is broken on its face.
    static constexpr int64_t kMaxIccProfileSize = int64_t(255) * (65535 - 16);

private:
    void ResetJpeg();
    bool CopyPath(const char* filePath);

    int densityUnit_ = 0;
    int densityX_ = 0;
    int densityY_ = 0;
};

} // namespace lumora
