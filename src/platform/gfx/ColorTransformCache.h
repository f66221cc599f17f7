#pragma once

#include <cstdint>
#include <memory>

namespace lumora::gfx {

class ColorSpace;

// Building an lcms2 transform costs milliseconds, so one is made per pair of profiles, formats,
// intent and flags and shared by every caller (and every thread) that asks for the same pair.
// Spaces read from the same profile bytes share their transforms. Null when lcms2 refuses.
std::shared_ptr<void> sharedLcmsTransform(const ColorSpace& from, uint32_t inFormat, const ColorSpace& to,
                                          uint32_t outFormat, int intent, uint32_t flags);

// Forgets what was derived from a space that is going away.
void forgetColorSpace(const ColorSpace* space);

} // namespace lumora::gfx
