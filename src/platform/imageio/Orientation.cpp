/*
 * Turns a stored picture upright by walking the output pixels and looking up, for each, the stored
 * pixel it comes from.
 */
#include "platform/imageio/Orientation.h"

#include <cairo.h>

namespace lumora::imageio {

std::unique_ptr<gfx::Image> Orientation::apply(const gfx::Image& stored, int o)
{
    if (o < 2 || o > 8 || stored.format() != gfx::Image::Format::ARGB32)
        return stored.copy();
    // w and h are the stored sides; the output swaps them for 5..8.
    const int w = stored.width(), h = stored.height();
    const bool swap = swapsAxes(o);
    auto out = gfx::Image::create(swap ? h : w, swap ? w : h, stored.format(), stored.colorSpace());
    if (!out)
        return nullptr;
    cairo_surface_flush(stored.surface());
    const int ow = out->width(), oh = out->height();
    for (int y = 0; y < oh; ++y) {
        auto* dst = reinterpret_cast<uint32_t*>(out->row(y));
        for (int x = 0; x < ow; ++x) {
            int sx = x, sy = y;
            // For 6 the output's top left pixel comes from stored (0, h - 1), the bottom left
            // corner, which makes a clockwise quarter turn.
            switch (o) {
            case 2: sx = w - 1 - x; break;
            case 3: sx = w - 1 - x; sy = h - 1 - y; break;
            case 4: sy = h - 1 - y; break;
            case 5: sx = y; sy = x; break;
            case 6: sx = y; sy = h - 1 - x; break;
            case 7: sx = w - 1 - y; sy = h - 1 - x; break;
            case 8: sx = w - 1 - y; sy = x; break;
            }
            dst[x] = reinterpret_cast<const uint32_t*>(stored.row(sy))[sx];
        }
    }
    // Cairo must learn that its memory was written directly.
    cairo_surface_mark_dirty(out->surface());
    return out;
}

} // namespace lumora::imageio
