#pragma once

#include "platform/gfx/ColorSpace.h"
#include "platform/gfx/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumora {

namespace gfx {
class Context;
class Image;
} // namespace gfx
class KROBaseObject;

// The bitmap pipeline shared by the picture objects (image box and illustration): the picture with
// key line, overlay, transparency and decoration composed into a bitmap, then drawn with its drop
// shadow into the view. Everything is in device pixels of the view; the view's user space has y down.
struct PictureObjectDrawing {
    struct Layout {
        double reduction = 1; // bitmap pixels per view pixel
        long keyLineMargin = 0;
        int width = 0, height = 0;
    };
    // Screen bitmaps are limited to the preview pixel size (halved while dragging, halved again with
    // a visible shadow); export and preview draw at full size.
    static double reductionRatio(long previewPixelSize, bool fullSize, bool dragging, bool shadowVisible, double width,
                                 double height);
    // The step by which the shadow bitmap is reduced before blurring (1 at full size).
    static long dropShadowReducedStep(long shadowPixels, double scaleRatio, bool fullSize);
    // The shadow distance in view pixels for the record's spread at the paper resolution.
    static long dropShadowPixels(double spread, double paperDPI, double displayRatio);
    // A size of 0 answers a layout with a zero side.
    static Layout layout(const KROBaseObject& object, const gfx::Rect& rect, double displayRatio, double scaleRatio,
                         double paperDPI, bool fullSize, bool shadowVisible);

    struct Sources {
        const gfx::Image* picture = nullptr;
        const gfx::Image* sloppy = nullptr;
        const gfx::Image* sloppyMask = nullptr;
        const gfx::Image* stencil = nullptr;
        // A per-pixel filter (the tone chain) applied to the picture as it is drawn, at the drawn size.
        const std::function<void(uint32_t*, int)>* pictureFilter = nullptr;
        // What keeps the images above alive: the page view's screen cache keys on their addresses.
        std::vector<std::shared_ptr<const void>> holders;
    };
    // The zeroed bitmap with key line, picture (in `pictureRect` of the bitmap, turned by
    // `quarterTurn` degrees about its centre), overlay, transparency and decoration. Nothing when
    // the bitmap cannot be made.
    static std::unique_ptr<gfx::Context> composeBitmap(const KROBaseObject& object, const Layout& layout,
                                                       const gfx::Rect& pictureRect, double quarterTurn,
                                                       const Sources& sources);
    // Output and previews compose in horizontal bands on the worker pool (the same pixels as one
    // band) unless the transparency effect is on.
    // Whether the box can be drawn straight into the view without a bitmap: only the picture,
    // no shadow, key line, overlay, transparency or decoration.
    static bool drawsDirectly(const KROBaseObject& object, const Sources& sources, bool shadowVisible);
    // The picture straight into the view, as the bitmap would have held it, resampled once from
    // the picture's own pixels.
    static void drawDirect(gfx::Context& view, const KROBaseObject& object, const Layout& layout,
                           const gfx::Rect& pictureRect, double quarterTurn, const Sources& sources,
                           const gfx::Rect& rect, double displayRatio, double scaleRatio, double paperDPI);
    // The pixels of the bitmap that are opaque for certain, known from the box's geometry: an
    // output box holding the picture alone (as for drawsDirectly), upright or upside down, opaque
    // and over the whole box, drawn at full opacity with normal blending. Nothing otherwise.
    static std::optional<gfx::Rect> opaqueBitmapPart(const gfx::Context& view, const KROBaseObject& object,
                                                     const Layout& layout, const gfx::Rect& pictureRect,
                                                     double quarterTurn, const Sources& sources,
                                                     bool shadowVisible);
    // Where the bitmap's `opaquePart` lands in the view's space, a few pixels inside (clear of the
    // edge pixels the bitmap's drawing filters); nothing while the object is turned.
    static std::optional<gfx::Rect> bodyCover(const KROBaseObject& object, int bitmapWidth, int bitmapHeight,
                                              const gfx::Rect& opaquePart, const gfx::Rect& rect,
                                              double displayRatio, double scaleRatio, double paperDPI);
    // Whether the body hides the shadow whole (see drawComposed).
    static bool hidesShadow(const gfx::Context& view, const KROBaseObject& object, const gfx::Rect& cover,
                            const gfx::Rect& rect, double displayRatio, double scaleRatio, double paperDPI);
    // Draws the shadow and the finished bitmap into the view inside one transparency layer (none
    // is needed for the body alone under normal blending); the images are handed out for the
    // screen caches when asked. With the bitmap's `opaquePart`, the shadow is left out where the
    // body covers it, and not made at all when the body hides it whole. False when an image
    // cannot be made.
    static bool drawComposed(gfx::Context& view, const KROBaseObject& object, gfx::Context& bitmap,
                             const gfx::Rect& rect, double displayRatio, double scaleRatio, double paperDPI,
                             bool bodyVisible, bool shadowVisible, std::shared_ptr<gfx::Image>* keepBody,
                             std::shared_ptr<gfx::Image>* keepShadow, const gfx::Rect* opaquePart = nullptr);
    // The screen drawing from the two cached images.
    static void drawCached(gfx::Context& view, const KROBaseObject& object, const gfx::Rect& rect,
                           double displayRatio, double scaleRatio, double paperDPI, const gfx::Image* body,
                           const gfx::Image* shadow, bool isDrawObj, bool isDrawDropShadow);
    // Body and shadow visibility within the dirty rectangle (rotated rectangles enclosed first).
    static void visibleParts(const KROBaseObject& object, const gfx::Rect& rect, const gfx::Rect& dirtyRect,
                             double displayRatio, double scaleRatio, double paperDPI, bool* body, bool* shadow);
    // The object's rectangle under its transform, stroked with line width 1, with both diagonals when asked.
    static void strokeObjectRect(gfx::Context& view, const KROBaseObject& object, const gfx::Rect& rect, double r,
                                 double g, double b, bool diagonals);
    // `image` drawn into `rect` turned by `degree` about the rectangle's centre.
    static void drawTurned(gfx::Context& view, const gfx::Image& image, const gfx::Rect& rect, double degree);
};

} // namespace lumora
