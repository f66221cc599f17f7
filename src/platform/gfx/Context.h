#pragma once

#include "platform/gfx/AffineTransform.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/ColorSpace.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Path.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace lumora::gfx {

enum class BlendMode {
    Normal, Multiply, Screen, Overlay, Darken, Lighten, ColorDodge, ColorBurn, SoftLight, HardLight,
    Difference, Exclusion, Hue, Saturation, Color, Luminosity,
    Clear, Copy, SourceIn, SourceOut, SourceAtop, DestinationOver, DestinationIn, DestinationOut,
    DestinationAtop, XOR, PlusLighter
};
enum class LineJoin { Miter, Round, Bevel };
enum class LineCap { Butt, Round, Square };
// The platform's raw values: Default 0, None 1, Low 2, High 3, Medium 4.
enum class InterpolationQuality { Default = 0, None = 1, Low = 2, High = 3, Medium = 4 };

// Colour stops in the drawing context's space; components 0..1, alpha not premultiplied.
struct Gradient {
    struct Stop {
        double location;
        double r, g, b, a;
    };
    std::vector<Stop> stops;
    // Two colours at 0 and 1.
    static Gradient twoColor(const double start[4], const double end[4]);
};
enum GradientDrawingOptions { DrawsBeforeStartLocation = 1, DrawsAfterEndLocation = 2 };

// A drawing context on an ARGB32 bitmap with the platform's drawing model: user space has its
// origin at the bottom left and y pointing up (the buffer's first row is the top of the picture);
// `AffineTransform::yFlip` / `concatYFlip` turn it into page coordinates.
class Context {
public:
    // Draws into `target` (ARGB32), which must outlive the context.
    explicit Context(Image& target);
    // Draws into rows [rowBegin, rowEnd) of `target` only, with the coordinates of the whole
    // target: one band of a render split across threads.
    Context(Image& target, int rowBegin, int rowEnd);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // A new zeroed bitmap and a context on it; nothing when the bitmap cannot be made.
    static std::unique_ptr<Context> createBitmap(int width, int height, ColorSpacePtr space = {});
    // Runs `draw` once per horizontal band of `target` on the worker pool, each call with a
    // context of its own over its band (0 bands: one per core, each at least 64 rows). `draw`
    // must be safe to run concurrently; what it paints comes out as from one context.
    static void drawInBands(Image& target, const std::function<void(Context&)>& draw, int bands = 0);

    bool isValid() const { return cr_ != nullptr; }
    Image& image() { return *image_; }
    int width() const { return image_->width(); }
    int height() const { return image_->height(); }
    const ColorSpacePtr& colorSpace() const { return image_->colorSpace(); }
    // The space the pixels' red, green and blue are in: the bitmap's own RGB space, or sRGB for
    // a bitmap made for a grey or CMYK book (its pixels are RGB all the same).
    ColorSpacePtr pixelColorSpace() const;
    // A copy of the pixels drawn so far (pending mask groups and layers are not included).
    std::unique_ptr<Image> makeImage();
    // What is drawn within the user-space rectangle (and the clip) shown as it prints through a
    // grey or CMYK `book`: the sRGB pixels taken into the book's space and back. Nothing for an
    // RGB book or a turned user space.
    void proofRect(double x, double y, double w, double h, const ColorSpacePtr& book);

    void saveGState();
    void restoreGState();

    void translateCTM(double x, double y);
    void scaleCTM(double sx, double sy);
    void rotateCTM(double radians);
    void concatCTM(const AffineTransform& t);
    // Switch the user space to page coordinates (y down from the top) for the whole surface.
    void concatYFlip() { concatCTM(AffineTransform::yFlip(height())); }
    // User space to the y-up base space of the bitmap.
    AffineTransform getCTM() const;

    void setFillColor(double r, double g, double b, double a = 1);
    void setStrokeColor(double r, double g, double b, double a = 1);
    // A colour of any space, matched into pixelColorSpace(); an RGB colour that cannot be
    // matched is taken as it is, any other leaves the colour unchanged.
    void setFillColor(const Color& color);
    void setStrokeColor(const Color& color);
    // `color` as red, green, blue and alpha of pixelColorSpace(); nothing when it cannot be matched.
    std::optional<std::array<double, 4>> pixelComponents(const Color& color) const;
    void setAlpha(double alpha);
    double alpha() const;
    void setBlendMode(BlendMode mode);
    BlendMode blendMode() const;
    void setLineWidth(double width);
    void setLineJoin(LineJoin join);
    void setLineCap(LineCap cap);
    void setMiterLimit(double limit);
    // Empty lengths: solid lines.
    void setLineDash(double phase, const std::vector<double>& lengths);
    void setInterpolationQuality(InterpolationQuality quality);
    InterpolationQuality interpolationQuality() const;
    void setShouldAntialias(bool on);

    void beginPath();
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    void closePath();
    void addRect(double x, double y, double w, double h);
    void addEllipseInRect(double x, double y, double w, double h);
    void addPath(const Path& path);

    // Painting consumes the current path.
    void fillPath(bool evenOdd = false);
    void strokePath();
    void fillRect(double x, double y, double w, double h);
    void strokeRect(double x, double y, double w, double h);
    void fillEllipseInRect(double x, double y, double w, double h);
    void strokeEllipseInRect(double x, double y, double w, double h);
    // Makes the rectangle fully transparent whatever the blend mode.
    void clearRect(double x, double y, double w, double h);

    // Intersect the clip with the current path (consumed) or a rectangle.
    void clip(bool evenOdd = false);
    void clipToRect(double x, double y, double w, double h);
    // Intersect the clip with a mask mapped into the rectangle: a Mask8 image's samples act as
    // inverse alpha, a Gray8 image's as alpha (white shows), an ARGB32 image's alpha as alpha.
    // Lasts until the graphics state that was current at the call is restored.
    void clipToMask(double x, double y, double w, double h, const Image& mask);

    // The image's top row lands at the top (largest y) of the rectangle. Images in another
    // colour space are converted into the context's space first. A Mask8 image paints the fill colour.
    void drawImage(double x, double y, double w, double h, const Image& image);
    // The one way to draw a picture into a user space whose y points down (page coordinates,
    // after concatYFlip): upright, its top row at the rectangle's top (smallest y).
    void drawImageInFlippedRect(double x, double y, double w, double h, const Image& image);
    // The same at print quality, straight from the picture's pixels with the separable resampler
    // when the user space maps onto the bitmap without turning or shearing, the clip is made of
    // one rectangle and the blend mode is normal, destination-in or destination-out (for these two,
    // only the rectangle is affected); otherwise as drawImageInFlippedRect. The pixels do not
    // depend on how a render is split into bands. A `filter` (per pixel, premultiplied ARGB32 in
    // place, safe to call from several threads) is applied to the picture as drawn: to its
    // resampled rows on the resampler's way, otherwise to a copy of the picture first.
    void drawPictureInFlippedRect(double x, double y, double w, double h, const Image& image,
                                  const std::function<void(uint32_t*, int)>* filter = nullptr);

    // The same without a filter, leaving out the whole device pixels inside `hidden` (user space)
    // where the resampler draws: the caller paints them over with opaque pixels next, so what
    // lies under them need not be computed. The pixels outside are those of the whole drawing.
    void drawPictureInFlippedRectAround(double x, double y, double w, double h, const Image& image, double hx,
                                        double hy, double hw, double hh);
    // Whether every pixel a picture drawn into the rectangle could touch, within the clip, lies
    // among the whole device pixels inside `cover` (both in user space). False when the user
    // space turns or shears or the clip is not one rectangle.
    bool isHiddenBehind(double x, double y, double w, double h, double cx, double cy, double cw, double ch) const;

    void drawLinearGradient(const Gradient& g, double x0, double y0, double x1, double y1, int options = 0);
    void drawRadialGradient(const Gradient& g, double x0, double y0, double r0, double x1, double y1, double r1,
                            int options = 0);

    // Until the end, drawing goes to a transparent buffer (alpha 1, normal blending inside);
    // the end composites it with the alpha and blend mode current at the beginning.
    void beginTransparencyLayer();
    void endTransparencyLayer();

    cairo_t* cairo() const { return cr_; }

private:
    struct MaskGroup {
        cairo_surface_t* mask;
        double x, y, w, h;
    };
    struct State {
        double fill[4] = {0, 0, 0, 1};
        double stroke[4] = {0, 0, 0, 1};
        double alpha = 1;
        BlendMode blend = BlendMode::Normal;
        InterpolationQuality interpolation = InterpolationQuality::Default;
        std::vector<MaskGroup> masks;
        bool isLayer = false;
        // The clip in device space while it is one rectangle (masks clip at their groups' end).
        bool clipIsRect = true;
        double clip[4] = {-1e15, -1e15, 1e15, 1e15}; // x0, y0, x1, y1
    };
    void noteRectClip(double x, double y, double w, double h);
    // Device rectangles (x0, y0, x1, y1, device offset included) of the target surface.
    struct DeviceBox {
        double x0, y0, x1, y1;
    };
    // The user-space rectangle in device pixels; nothing when the user space turns or shears.
    std::optional<DeviceBox> deviceBox(double x, double y, double w, double h) const;
    // The clip's device rectangle within the surface.
    DeviceBox deviceClip() const;
    // The whole device pixels inside the user-space rectangle and the clip (possibly empty).
    std::optional<DeviceBox> wholePixelsInside(double x, double y, double w, double h) const;
    // An opaque fill of whole device pixels over a large area, row bands on the worker pool (the
    // first touch of a fresh page's memory included). False when it does not apply.
    bool fillOpaquePixels(double x, double y, double w, double h);
    void drawPicture(double x, double y, double w, double h, const Image& image,
                     const std::function<void(uint32_t*, int)>* filter, const DeviceBox* hidden);

    void applyOperator();
    void paintBounded(bool evenOdd); // fills the current path honouring bounded blend semantics
    void popMasks(State& s);
    State& state() { return states_.back(); }
    const State& state() const { return states_.back(); }

    Image* image_ = nullptr;
    std::unique_ptr<Image> owned_;
    cairo_surface_t* band_ = nullptr; // the band's own surface over the target's rows
    cairo_t* cr_ = nullptr;
    std::vector<State> states_;
};

} // namespace lumora::gfx
