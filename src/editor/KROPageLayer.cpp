/*
 * Keeps the page drawing from frame to frame and redraws only what changed. Each call of drawInto
 * reads the page's drawing state, compares it with the state saved from the frame before, and
 * gathers the differing rectangles as damage in view units. compose paints that damage into the
 * bitmap, and the dirty pixels are then copied out to the frame. The bitmap, its area, its scale
 * and the saved state must describe the same drawing, so they are replaced or cleared together.
 */
#include "editor/KROPageLayer.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include <QRegion>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace lumora {

namespace {

// Past this the kept bitmap costs more memory than a frame drawn afresh costs time.
constexpr double kMaxLayerBytes = 96.0 * 1024 * 1024;
// Past this many separate parts one drawing of their bounds is cheaper.
constexpr int kMaxParts = 6;

QRect viewRectOf(const gfx::Rect& r)
{
    return QRect(int(std::floor(r.minX())), int(std::floor(r.minY())), int(std::ceil(r.width())),
                 int(std::ceil(r.height())));
}

// States are compared by content, not by address. An object without a state on either side counts
// as changed and is drawn again.
bool sameObjectState(const KROPageObject::ViewObjectState& a, const KROPageObject::ViewObjectState& b)
{
    return a.state && b.state && *a.state == *b.state && a.reach == b.reach;
}

} // namespace

KROPageLayer::KROPageLayer() = default;
// Defined here because the header only forward-declares gfx::Image, and unique_ptr needs the
// complete type to delete it.
KROPageLayer::~KROPageLayer() = default;

// With no bitmap left, the next drawInto takes the whole-area path. The drawing counters keep
// their values.
void KROPageLayer::clear()
{
    _bitmap.reset();
    _area = {};
    _scale = 0;
    _state = {};
}

// Paints one part, given in view units, into the kept bitmap. _bitmap, _area and _scale must
// already be set, since the transform is built from them.
void KROPageLayer::compose(KROPageObject& page, const QRect& part, bool draggingObj)
{
    gfx::Context ctx(*_bitmap);
    if (!ctx.isValid())
        return;
    ctx.concatYFlip();
    if (_scale != 1)
        ctx.scaleCTM(_scale, _scale);
    // Applied after the scale, so the offset is in view units: with the area at x 100 and scale 2,
    // view x 110 lands on device column 20.
    ctx.translateCTM(-_area.x(), -_area.y());
    const gfx::Rect r(part.x(), part.y(), part.width(), part.height());
    ctx.saveGState();
    // An object may reach past the part; the clip keeps it from painting over neighbouring pixels
    // that are still current.
    ctx.clipToRect(r.minX(), r.minY(), r.width(), r.height());
    ctx.setFillColor(kBackgroundGrey, kBackgroundGrey, kBackgroundGrey, 1);
    // The opaque grey wipes what was there before, which matters both for moved objects and for a
    // bitmap created uninitialised.
    ctx.fillRect(r.minX(), r.minY(), r.width(), r.height());
    page.drawContentInRect(ctx, r, draggingObj);
    ctx.restoreGState();
}

bool KROPageLayer::drawInto(gfx::Image& frame, KROPageObject& page, const QRect& dirty, const QRect& shown,
                            double deviceScale, bool draggingObj)
{
    const QRect area = shown.united(dirty);
    // Four bytes per pixel, worked out in double so a large area cannot overflow int. An area of
    // 2000 x 1500 takes 48,000,000 bytes at scale 2 and is kept; at scale 3 it takes 108,000,000
    // and is not.
    const double bytes = double(area.width()) * deviceScale * area.height() * deviceScale * 4;
    // Only a whole scale puts every view rectangle on pixel edges; at 1.5 a part starting at x 1
    // would begin in the middle of a column.
    if (dirty.isEmpty() || deviceScale <= 0 || std::abs(deviceScale - std::round(deviceScale)) > 1e-9 ||
        bytes > kMaxLayerBytes) {
        clear();
        return false;
    }
    KROPageObject::ViewState state = page.viewDrawingState(draggingObj);

    bool whole = !_bitmap || deviceScale != _scale || state.page != _state.page ||
                 state.fillAreas != _state.fillAreas || state.whiteBaseLines != _state.whiteBaseLines ||
                 state.whiteBaseQuads != _state.whiteBaseQuads || !area.intersects(_area);
    QRegion damage;
    if (!whole && area != _area) {
        // A scroll: the pixels both areas show move over, the rest is drawn.
        std::unique_ptr<gfx::Image> moved = gfx::Image::createUninitialized(
            int(std::lround(area.width() * deviceScale)), int(std::lround(area.height() * deviceScale)));
        if (!moved) {
            clear();
            return false;
        }
        const QRect common = area & _area;
        // Cairo must finish pending drawing before the pixels are read directly, and must be told
        // after they are written directly.
        cairo_surface_flush(_bitmap->surface());
        // The shared rectangle is measured from the old area for the source and from the new one
        // for the target. Scrolling from y 0 to y 100 at scale 2 gives sy 200 and ty 0.
        const int sx = int(std::lround((common.x() - _area.x()) * deviceScale));
        const int sy = int(std::lround((common.y() - _area.y()) * deviceScale));
        const int tx = int(std::lround((common.x() - area.x()) * deviceScale));
        const int ty = int(std::lround((common.y() - area.y()) * deviceScale));
        const int rows = int(std::lround(common.height() * deviceScale));
        const size_t rowBytes = size_t(std::lround(common.width() * deviceScale)) * 4;
        const gfx::Image& from = *_bitmap;
        for (int y = 0; y < rows; ++y)
            std::memcpy(moved->row(ty + y) + size_t(tx) * 4, from.row(sy + y) + size_t(sx) * 4, rowBytes);
        cairo_surface_mark_dirty(moved->surface());
        _bitmap = std::move(moved);
        // The strips the copy did not fill hold undefined pixels, so they must be drawn whether or
        // not an object changed there.
        damage = QRegion(area) - QRegion(common);
        _area = area;
    }
    if (!whole) {
        const std::vector<KROPageObject::ViewObjectState>& before = _state.objects;
        const std::vector<KROPageObject::ViewObjectState>& now = state.objects;
        const bool sameOrder = before.size() == now.size() &&
                               std::equal(before.begin(), before.end(), now.begin(),
                                          [](const auto& a, const auto& b) { return a.object == b.object; });
        if (sameOrder) {
            for (size_t i = 0; i < now.size(); ++i)
                if (!sameObjectState(before[i], now[i]))
                    damage += viewRectOf(before[i].reach).united(viewRectOf(now[i].reach));
        } else {
            // Added and removed objects are drawn again where they were and are; objects kept
            // in another order draw it all again.
            std::unordered_map<const KROObject*, size_t> old;
            for (size_t i = 0; i < before.size(); ++i)
                old.emplace(before[i].object, i);
            std::vector<bool> kept(before.size(), false);
            size_t last = 0;
            bool first = true;
            for (const KROPageObject::ViewObjectState& o : now) {
                const auto found = old.find(o.object);
                if (found == old.end()) {
                    damage += viewRectOf(o.reach);
                    continue;
                }
                const size_t i = found->second;
                // Kept objects must come in rising old positions. From A B C to A C B the
                // positions run 0, 2, 1, and the fall to 1 asks for a whole drawing, because the
                // stacking changed. An object listed twice repeats its position and does the same.
                if (!first && i <= last)
                    whole = true;
                first = false;
                last = i;
                kept[i] = true;
                if (!sameObjectState(before[i], o))
                    damage += viewRectOf(before[i].reach).united(viewRectOf(o.reach));
            }
            for (size_t i = 0; i < before.size(); ++i)
                if (!kept[i])
                    damage += viewRectOf(before[i].reach);
        }
        damage &= area;
        if (!whole && !damage.isEmpty()) {
            // Drawing most of the area in parts costs more than drawing it once.
            const QRect bounds = damage.boundingRect();
            double drawn = 0;
            // Measures what the partial path below would really paint: the bounding rectangle past
            // kMaxParts, otherwise the sum of the parts.
            if (damage.rectCount() > kMaxParts)
                drawn = double(bounds.width()) * bounds.height();
            else
                for (const QRect& part : damage)
                    drawn += double(part.width()) * part.height();
            if (drawn > 0.9 * double(area.width()) * area.height())
                whole = true;
        }
    }

    if (whole) {
        const int width = int(std::ceil(area.width() * deviceScale));
        const int height = int(std::ceil(area.height() * deviceScale));
        if (!_bitmap || _bitmap->width() != width || _bitmap->height() != height)
            _bitmap = gfx::Image::createUninitialized(width, height);
        if (!_bitmap) {
            clear();
            return false;
        }
        // Set before compose, which reads both.
        _area = area;
        _scale = deviceScale;
        compose(page, area, draggingObj);
        ++_wholeDrawings;
    } else if (!damage.isEmpty()) {
        if (damage.rectCount() > kMaxParts) {
            compose(page, damage.boundingRect(), draggingObj);
        } else {
            for (const QRect& part : damage)
                compose(page, part, draggingObj);
        }
        ++_partialDrawings;
    }
    // Read after drawing: what a drawing settles in its objects (the zoom it was made at) is no change.
    if (whole || !damage.isEmpty())
        _state = page.viewDrawingState(draggingObj);
    else
        _state = std::move(state);

    // The kept pixels of the dirty rectangle, row by row.
    cairo_surface_flush(_bitmap->surface());
    const int x0 = int(std::lround((dirty.x() - _area.x()) * deviceScale));
    const int y0 = int(std::lround((dirty.y() - _area.y()) * deviceScale));
    // Limits the copy to what both the frame and the bitmap hold from this corner on.
    const int w = std::min(frame.width(), _bitmap->width() - x0);
    const int h = std::min(frame.height(), _bitmap->height() - y0);
    if (x0 < 0 || y0 < 0 || w <= 0 || h <= 0)
        return false;
    const size_t rowBytes = size_t(w) * 4;
    const uint8_t* source = static_cast<const gfx::Image&>(*_bitmap).row(y0) + size_t(x0) * 4;
    uint8_t* target = frame.data();
    for (int y = 0; y < h; ++y)
        std::memcpy(target + size_t(y) * frame.stride(), source + size_t(y) * _bitmap->stride(), rowBytes);
    cairo_surface_mark_dirty(frame.surface());
    return true;
}

} // namespace lumora
