#pragma once

#include "objects/PictureObjectDrawing.h"
#include "objects/ScreenPictureCache.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace lumora {

namespace gfx {
class Context;
class Image;
} // namespace gfx
class KROBaseObject;

// The page view's drawing of a picture object through the screen cache: the composed bitmap and
// its shadow are drawn once into a drawing of their own, aligned with the view's pixels, which
// the view then copies on every redraw until the key changes. Rectangles are view rectangles in
// device pixels (y down), as the drawing steps of the picture objects take them.
struct PictureScreenDrawing {
    // What the screen pixels of the object depend on, its position left out: the drawing's size
    // and phase, zoom, layout, picture placement, transform, effects and the source images.
    static QByteArray key(const KROBaseObject& object, const PictureObjectDrawing::Layout& layout,
                          const gfx::Rect& pictureRect, double quarterTurn, const PictureObjectDrawing::Sources& sources,
                          const gfx::Rect& rect, double displayRatio, double scaleRatio, double paperDPI);
    // Whether drawings made at the view's pixel size land on the view's pixels: the context maps
    // its y-down user space onto whole device pixels, scaled alike on both axes (a high-density
    // screen) and not turned.
    static bool viewTakesDrawings(const gfx::Context& view);
    // Device pixels per view unit of such a view (2 on a screen of double density); nothing for
    // any other view.
    static std::optional<double> viewScale(const gfx::Context& view);
    // The same, 1 for any other view: what the page view's screen bitmaps are made for.
    static double deviceScale(const gfx::Context& view);
    // PictureObjectDrawing::layout for a screen of that density: the bitmap holds up to that many
    // pixels per view unit, within the same preview size (in device pixels).
    static PictureObjectDrawing::Layout layout(const KROBaseObject& object, const gfx::Rect& rect, double displayRatio,
                                               double scaleRatio, double paperDPI, bool fullSize, bool shadowVisible,
                                               double deviceScale);
    // Whether the page view's drawing into `view` goes through the screen cache: caching is on
    // and the view takes drawings.
    static bool servesView(const gfx::Context& view);
    // The whole pixels (view units) a drawing of the object covers: the body under its transform,
    // the shadow turned about its centre, with room for anti-aliased edges. Nothing when empty or
    // beyond any bitmap.
    static std::optional<gfx::Rect> drawingBounds(const KROBaseObject& object, const gfx::Rect& rect,
                                                  double displayRatio, double scaleRatio, double paperDPI);
    // The composed bitmap with its shadow drawn as the view would draw them, into a drawing over
    // `bounds` (device pixels: view units times `deviceScale`). Nothing when the drawing cannot be
    // made. The images of body and shadow are handed out when asked.
    static std::optional<ScreenPictureCache::Drawing> makeDrawing(const KROBaseObject& object, gfx::Context& bitmap,
                                                                  const gfx::ColorSpacePtr& viewSpace,
                                                                  const gfx::Rect& bounds,
                                                                  const gfx::Rect& rect, double displayRatio,
                                                                  double scaleRatio, double paperDPI,
                                                                  std::shared_ptr<gfx::Image>* keepBody = nullptr,
                                                                  std::shared_ptr<gfx::Image>* keepShadow = nullptr,
                                                                  double deviceScale = 1);
    // Copies a drawing into the view at the object's rectangle, with the view's alpha and blend mode.
    static void draw(gfx::Context& view, const ScreenPictureCache::Drawing& drawing, const gfx::Rect& rect,
                     double deviceScale = 1);
    // `image` drawn into `rect` turned by `degree` about its centre, as PictureObjectDrawing::drawTurned
    // draws it, through the owner's entry: drawn once onto pixels aligned with the view's and copied
    // until the image, the rectangle's size or phase, the turn or the view's density or colour space
    // change. False, with nothing drawn, when the view cannot be served this way.
    static bool drawTurnedThroughCache(gfx::Context& view, const void* owner,
                                       const std::shared_ptr<const gfx::Image>& image, const gfx::Rect& rect,
                                       double degree);
    // The page view's drawing of a picture object (`owner` names its entry): the kept drawing when
    // its key holds, else the picture composed, kept and copied. True when drawn, false when an
    // image could not be made. Nothing when the view or the object cannot be served this way (the
    // caching is off, the view is scaled or turned, a source is not held, the drawing would not
    // fit in the store): the caller then draws as without the cache. A picture composed afresh
    // hands out its body and shadow images (the object's own caches of its last composition).
    static std::optional<bool> drawThroughCache(gfx::Context& view, const KROBaseObject& object, const void* owner,
                                                const PictureObjectDrawing::Layout& layout,
                                                const gfx::Rect& pictureRect, double quarterTurn,
                                                const PictureObjectDrawing::Sources& sources, const gfx::Rect& rect,
                                                double displayRatio, double scaleRatio, double paperDPI,
                                                std::shared_ptr<gfx::Image>* keepBody,
                                                std::shared_ptr<gfx::Image>* keepShadow);
};

} // namespace lumora
