#pragma once

#include "platform/gfx/Geometry.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace lumora {

// The plain records a page document is read into before the page is built from them. Each
// field starts at the value a document that leaves it out stands for.

// The picture of an illustration or an image box, with its placement and decoration reference.
struct TKROPictData {
    int64_t organizerIndex = -1;
    QString path;           // the file the object will use
    QString originalPath;
    int64_t splitCount = 0;
    int64_t rotationOffset = 0;
    gfx::Point offsetInBox;
    double rotationInBox = 0;
    bool movable = true;
    double magnification = 0;
    int64_t decorationKind = -1;   // -1 none, 1 mask, 2 sloppy border
    int64_t decorationIndex = 0;
    int64_t width = 0;
    int64_t height = 0;
    bool isTemplate = false;
    QString decorationPath;
    QString decorationOriginalPath;
};

struct TKROTextData {
    QString text;
    QString fontName;
    int64_t size = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int64_t kerning = 0;
    int32_t direction = 0;   // 0 horizontal, 1 vertical
    int32_t alignment = 0;   // 0 left or top, 1 centre, 2 right or bottom
};

struct TKROLineData {
    gfx::Point begin;
    gfx::Point end;
    int64_t width = 0;
    uint64_t color = 0;
    int32_t mirroring = 3;   // 0 both directions, 1 horizontal only, 2 vertical only, 3 none
};

struct TKRODropShadowData {
    bool enabled = false;
    int64_t size = 100, length = 10, transparency = 50, diffusion = 5, angle = -45;
};

struct TKROKeyLineData {
    bool enabled = false;
    uint64_t color = 0;
    int64_t width = 6;
};

struct TKROToneData {
    bool enabled = false;
    int64_t exposure = 0, saturation = 0, contrast = 0, sharpness = 0;
    double gamma = 1.0;
    int64_t luminance = 0, hue = 0;
    int64_t unionFlag = 0;
    // Rows red, green, blue, gray; columns r, g, b.
    int64_t mixer[4][3] = {{100, 0, 0}, {0, 100, 0}, {0, 0, 100}, {100, 100, 100}};
    int64_t monochrome = 0;
};

struct TKROGradationEffectData {
    bool enabled = false;
    int64_t gradationEnabled = 0;
    uint64_t color = 0;   // overlays only
    int64_t application = 50;
    int64_t gradationAngle = -45, gradationApplication = 100, fadeIn = 0;
};

struct TKROObjectData {
    int64_t kind = -1;   // object type 0 to 5, -1 none
    gfx::Rect rect;
    double rotation = 0;
    bool lock = false;
    bool autoRemove = false;
    TKROPictData picture;
    TKROTextData text;
    TKROLineData line;
    TKRODropShadowData dropShadow;
    TKROKeyLineData keyLine;
    TKROToneData tone;
    TKROGradationEffectData overlay;
    TKROGradationEffectData transparency{false, 0, 0, 50, -45, 100, 100};
};

struct TKROGuideLine {
    int32_t horizontal = 1;
    int64_t position = 0;
};

struct CKROGroup {
    double rotation = 0;
    std::vector<int64_t> positions;
};

struct CKROBoard {
    int64_t splitCount = 0;
    QString path;
};

} // namespace lumora
