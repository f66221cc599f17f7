/*
 * Draws paths, pictures, gradients and layers into an ARGB32 image through cairo, in a y-up user
 * space laid over a top-down buffer. The graphics state lives on two stacks, cairo's own and
 * `states_`, which must be pushed and popped together. Colours, alpha and blend mode wait in
 * `states_` and reach cairo when something is painted. Large opaque fills, pictures and proofing
 * write straight into the current target's pixels when the tracked geometry allows it. Masks and
 * layers draw into cairo groups, which reach the image when their state ends, at the latest in the
 * destructor.
 */
#include "platform/gfx/Context.h"

#include "platform/WorkerPool.h"
#include "platform/gfx/Resampler.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace lumora::gfx {

namespace {

// Whether pictures tagged `a` and bitmaps tagged `b` hold their pixels in one RGB space.
bool samePixels(const ColorSpacePtr& a, const ColorSpacePtr& b)
{
    // A grey or CMYK tag stands for sRGB pixels here, so a CMYK-tagged picture matches an sRGB
    // bitmap and needs no conversion. The callers test both tags for null first.
    return pixelSpaceFor(a)->sameProfileAs(*pixelSpaceFor(b));
}

cairo_operator_t toCairo(BlendMode m)
{
    switch (m) {
    case BlendMode::Normal: return CAIRO_OPERATOR_OVER;
    case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::Darken: return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Lighten: return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::ColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case BlendMode::ColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case BlendMode::SoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case BlendMode::HardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::Difference: return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::Exclusion: return CAIRO_OPERATOR_EXCLUSION;
    case BlendMode::Hue: return CAIRO_OPERATOR_HSL_HUE;
    case BlendMode::Saturation: return CAIRO_OPERATOR_HSL_SATURATION;
    case BlendMode::Color: return CAIRO_OPERATOR_HSL_COLOR;
    case BlendMode::Luminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case BlendMode::Clear: return CAIRO_OPERATOR_CLEAR;
    case BlendMode::Copy: return CAIRO_OPERATOR_SOURCE;
    case BlendMode::SourceIn: return CAIRO_OPERATOR_IN;
    case BlendMode::SourceOut: return CAIRO_OPERATOR_OUT;
    case BlendMode::SourceAtop: return CAIRO_OPERATOR_ATOP;
    case BlendMode::DestinationOver: return CAIRO_OPERATOR_DEST_OVER;
    case BlendMode::DestinationIn: return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::DestinationOut: return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::DestinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case BlendMode::XOR: return CAIRO_OPERATOR_XOR;
    case BlendMode::PlusLighter: return CAIRO_OPERATOR_ADD;
    }
    // Reached for a value outside the enumerators above, which then paints like Normal.
    return CAIRO_OPERATOR_OVER;
}

cairo_filter_t toCairo(InterpolationQuality q)
{
    switch (q) {
    case InterpolationQuality::None: return CAIRO_FILTER_NEAREST;
    case InterpolationQuality::Low: return CAIRO_FILTER_FAST;
    case InterpolationQuality::Medium: return CAIRO_FILTER_GOOD;
    case InterpolationQuality::High: return CAIRO_FILTER_BEST;
    // Leaves the switch to share the filter Medium uses.
    case InterpolationQuality::Default: break;
    }
    return CAIRO_FILTER_GOOD;
}

// An A8 surface whose alpha is the clip coverage the mask image stands for.
cairo_surface_t* maskCoverage(const Image& mask)
{
    // The caller owns the returned surface: drawImage destroys it after painting, while clipToMask
    // keeps it in its state until popMasks frees it.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, mask.width(), mask.height());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // Pending cairo drawing has to be in memory before the rows are read directly.
    cairo_surface_flush(mask.surface());
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < mask.height(); ++y) {
        const uint8_t* in = mask.row(y);
        // Cairo may pad its rows, so the step is the stride and not the width.
        uint8_t* out = data + size_t(y) * stride;
        for (int x = 0; x < mask.width(); ++x) {
            switch (mask.format()) {
            // A mask sample of 0 paints fully and 255 not at all, the reverse of coverage: a
            // sample of 200 becomes 55.
            case Image::Format::Mask8: out[x] = static_cast<uint8_t>(255 - in[x]); break;
            case Image::Format::Gray8: out[x] = in[x]; break;
            case Image::Format::ARGB32: out[x] = in[4 * x + 3]; break; // alpha byte (little-endian)
            }
        }
    }
    // The bytes were written behind cairo's back, so it has to be told before it uses the surface.
    cairo_surface_mark_dirty(s);
    return s;
}

// Tells paintBounded which modes need the shape as a clip. With DestinationIn, for example, the
// empty source outside the shape would erase what is already there.
bool isUnbounded(BlendMode m)
{
    return m == BlendMode::Clear || m == BlendMode::Copy || m == BlendMode::SourceIn || m == BlendMode::SourceOut ||
           m == BlendMode::DestinationIn || m == BlendMode::DestinationAtop;
}

} // namespace

Gradient Gradient::twoColor(const double s[4], const double e[4])
{
    // Both arrays hold red, green, blue and alpha in that order; the stops sit at the two ends of
    // the 0..1 range.
    Gradient g;
    g.stops.push_back({0, s[0], s[1], s[2], s[3]});
    g.stops.push_back({1, e[0], e[1], e[2], e[3]});
    return g;
}

Context::Context(Image& target) : image_(&target)
{
    target.forgetOpaque();
    // The base state exists even when the context ends up unusable, because setters such as
    // setFillColor and setAlpha write to state() without testing `cr_`.
    states_.emplace_back();
    if (target.format() != Image::Format::ARGB32)
        return;
    cr_ = cairo_create(target.surface());
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
        // cairo_create reports failure through the context's status and not with null. Dropping
        // that context makes a null `cr_` the single sign that drawing calls must do nothing.
        cairo_destroy(cr_);
        cr_ = nullptr;
        return;
    }
    // Hidden base matrix: the platform's y-up user space over the top-down buffer.
    cairo_translate(cr_, 0, target.height());
    // With a height of 100, user y 0 falls on device y 100, the bottom edge, and user y 100 on
    // device y 0, the top row. getCTM takes this flip out again.
    cairo_scale(cr_, 1, -1);
    cairo_set_line_width(cr_, 1);
}

Context::Context(Image& target, int rowBegin, int rowEnd) : image_(&target)
{
    target.forgetOpaque();
    states_.emplace_back();
    // The end is clamped to the begin just computed, so a reversed range becomes an empty one and
    // gives a context that draws nothing.
    rowBegin = std::clamp(rowBegin, 0, target.height());
    rowEnd = std::clamp(rowEnd, rowBegin, target.height());
    // The caller flushes the target once for all bands (drawInBands does).
    if (target.format() != Image::Format::ARGB32 || rowEnd <= rowBegin)
        return;
    // The band surface borrows the target's memory without copying it. The target must therefore
    // outlive this context, and bands drawn at the same time must not share rows.
    band_ = cairo_image_surface_create_for_data(target.row(rowBegin), CAIRO_FORMAT_ARGB32, target.width(),
                                                rowEnd - rowBegin, target.stride());
    if (cairo_surface_status(band_) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(band_);
        band_ = nullptr;
        return;
    }
    // Device coordinates stay those of the whole target; the band's first row is its row 0.
    cairo_surface_set_device_offset(band_, 0, -rowBegin);
    cr_ = cairo_create(band_);
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr_);
        cr_ = nullptr;
        return;
    }
    // The flip uses the height of the whole target, not of the band, so the same drawing code
    // lands on the same image rows whichever band runs it.
    cairo_translate(cr_, 0, target.height());
    cairo_scale(cr_, 1, -1);
    cairo_set_line_width(cr_, 1);
}

// `draw` runs once per band, possibly on several threads at once, and issues the complete drawing
// each time; the band's surface drops whatever falls outside its rows. Anything the callback
// shares between calls must stand that.
void Context::drawInBands(Image& target, const std::function<void(Context&)>& draw, int bands)
{
    if (target.format() != Image::Format::ARGB32)
        return;
    const int h = target.height();
    WorkerPool& pool = WorkerPool::shared();
    // Without a requested count there is one band per 64 rows, between 1 and the pool's
    // concurrency: 200 rows give 3 bands if the pool allows that many. A requested count is capped
    // at the height, so no band is left without a row.
    const int n = bands > 0 ? std::min(bands, h) : std::clamp(h / 64, 1, pool.concurrency());
    cairo_surface_flush(target.surface());
    pool.parallelFor(n, 1, [&](int b0, int b1) {
        for (int b = b0; b < b1; ++b) {
            // Neighbouring bands compute their common edge with the same formula, so they leave no
            // gap and no overlap: 100 rows in 3 bands give 0-33, 33-66 and 66-100. The 64-bit
            // product keeps a large height times the band number from overflowing.
            Context band(target, int(int64_t(h) * b / n), int(int64_t(h) * (b + 1) / n));
            if (band.isValid())
                draw(band);
        }
    });
    // The bands wrote through surfaces of their own, so the target's surface must learn that its
    // memory changed.
    cairo_surface_mark_dirty(target.surface());
}

Context::~Context()
{
    // The band surface was made but its cairo context failed, so the surface is what remains to be
    // freed.
    if (band_ && !cr_)
        cairo_surface_destroy(band_);
    if (!cr_)
        return;
    // States still open hold drawing in groups that has not reached the image, so they are closed
    // from the innermost outwards. The two kinds need their own calls: restoreGState refuses a
    // layer, and the loop would not end if it were used for one.
    while (states_.size() > 1) {
        if (state().isLayer)
            endTransparencyLayer();
        else
            restoreGState();
    }
    // The base state has no matching cairo_save, so its masks are put back but nothing is
    // restored.
    popMasks(state());
    cairo_destroy(cr_);
    // A band flushes its own surface and leaves the shared target's surface alone, since other
    // bands may still be drawing; drawInBands marks the target afterwards.
    if (band_) {
        cairo_surface_flush(band_);
        cairo_surface_destroy(band_);
        return;
    }
    cairo_surface_flush(image_->surface());
}

std::unique_ptr<Context> Context::createBitmap(int width, int height, ColorSpacePtr space)
{
    auto image = Image::create(width, height, Image::Format::ARGB32, std::move(space));
    if (!image)
        return nullptr;
    auto ctx = std::make_unique<Context>(*image);
    if (!ctx->isValid())
        return nullptr;
    // `image_` already points at the same heap object, and moving the unique_ptr does not move
    // that object. Ownership passes over once the context is known to be valid.
    ctx->owned_ = std::move(image);
    return ctx;
}

std::unique_ptr<Image> Context::makeImage()
{
    // What was drawn inside a layer or mask that is still open sits in a separate group surface
    // and is not in the copy.
    if (cr_)
        cairo_surface_flush(band_ ? band_ : image_->surface());
    return image_->copy();
}

void Context::saveGState()
{
    if (!cr_)
        return;
    State next = state();
    // The masks stay with the state that set them. A copied entry would make popMasks pop a group
    // twice and free the coverage surface twice.
    next.masks.clear();
    // A state saved inside a layer is an ordinary one, and without this reset restoreGState would
    // refuse to close it.
    next.isLayer = false;
    cairo_save(cr_);
    states_.push_back(std::move(next));
}

void Context::popMasks(State& s)
{
    // The last mask opened the innermost cairo group, so groups are popped in reverse order of the
    // clipToMask calls.
    while (!s.masks.empty()) {
        MaskGroup m = s.masks.back();
        s.masks.pop_back();
        cairo_pattern_t* group = cairo_pop_group(cr_);
        // Back under the matrix current at clipToMask: lerp the group into place by the mask.
        cairo_save(cr_);
        // Cairo fixes a source to the matrix in force when it is set. The group is therefore set
        // before the translate and scale below, which are meant for the mask alone.
        cairo_set_source(cr_, group);
        // Through a mask, SOURCE mixes by coverage: at half coverage the result is half group and
        // half what lay below. The group began as a copy of what lay below, so OVER would count
        // that content twice along soft edges.
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        // Mask row 0 belongs at the top of a y-up rectangle. With y 10 and height 50 it starts at
        // 60, and the negative scale runs the rows down to 10.
        cairo_translate(cr_, m.x, m.y + m.h);
        const int mw = cairo_image_surface_get_width(m.mask), mh = cairo_image_surface_get_height(m.mask);
        cairo_scale(cr_, m.w / mw, -m.h / mh);
        cairo_pattern_t* maskPattern = cairo_pattern_create_for_surface(m.mask);
        cairo_pattern_set_extend(maskPattern, CAIRO_EXTEND_PAD); // the rectangle clip bounds it
        cairo_pattern_set_filter(maskPattern, CAIRO_FILTER_GOOD);
        cairo_mask(cr_, maskPattern);
        cairo_pattern_destroy(maskPattern);
        cairo_restore(cr_);
        cairo_pattern_destroy(group);
        // Ends the ownership that clipToMask handed to the state.
        cairo_surface_destroy(m.mask);
    }
}

void Context::restoreGState()
{
    // An extra restore is ignored, so the base state stays. A layer has a group to composite and
    // must be closed by endTransparencyLayer.
    if (!cr_ || states_.size() < 2 || state().isLayer)
        return;
    // The mask groups were pushed after this state's cairo_save, so they must be popped before the
    // matching cairo_restore.
    popMasks(state());
    cairo_restore(cr_);
    states_.pop_back();
}

void Context::translateCTM(double x, double y)
{
    if (cr_)
        cairo_translate(cr_, x, y);
}

void Context::scaleCTM(double sx, double sy)
{
    if (cr_)
        cairo_scale(cr_, sx, sy);
}

void Context::rotateCTM(double radians)
{
    if (cr_)
        cairo_rotate(cr_, radians);
}

void Context::concatCTM(const AffineTransform& t)
{
    if (!cr_)
        return;
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    // The new transform acts on user points first and the existing matrix after it, so it works
    // within the coordinates already set up.
    cairo_transform(cr_, &m);
}

AffineTransform Context::getCTM() const
{
    if (!cr_)
        return {};
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    const AffineTransform device{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    // Takes the base flip off again so that callers see their own transforms. On a fresh context
    // of height 100, y goes to 100 - y and back to y, which is the identity.
    return device.concat(AffineTransform::yFlip(image_->height()));
}

ColorSpacePtr Context::pixelColorSpace() const { return pixelSpaceFor(image_->colorSpace()); }

void Context::proofRect(double x, double y, double w, double h, const ColorSpacePtr& book)
{
    if (!cr_ || !needsProof(book))
        return;
    // A rotated or skewed rectangle has no device box, and nothing is proofed then.
    const std::optional<DeviceBox> r = deviceBox(x, y, w, h);
    // This is the surface being drawn to now, so inside a layer or mask the group's pixels are
    // converted and not the image's.
    cairo_surface_t* target = cairo_get_group_target(cr_);
    if (!r || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
        return;
    const DeviceBox c = deviceClip();
    // Rounds outwards, so a pixel the rectangle merely touches is converted whole: 10.3 to 20.2
    // covers columns 10 to 20. deviceClip has already bounded the box by the surface, which keeps
    // the row pointers inside the buffer.
    const int x0 = int(std::floor(std::max(r->x0, c.x0))), y0 = int(std::floor(std::max(r->y0, c.y0)));
    const int x1 = int(std::ceil(std::min(r->x1, c.x1))), y1 = int(std::ceil(std::min(r->y1, c.y1)));
    if (x1 <= x0 || y1 <= y0)
        return;
    cairo_surface_flush(target);
    uint8_t* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    for (int row = y0; row < y1; ++row)
        proofPixels(book, data + size_t(row) * size_t(stride) + size_t(x0) * 4, x1 - x0);
    cairo_surface_mark_dirty(target);
}

std::optional<std::array<double, 4>> Context::pixelComponents(const Color& color) const
{
    if (!color.isValid())
        return std::nullopt;
    std::optional<Color> matched = color.convertedTo(pixelColorSpace());
    if (!matched) {
        // When no conversion is possible, an RGB colour is used with its numbers unchanged. A grey
        // or CMYK one has no red, green and blue to take, so it yields nothing.
        if (color.colorSpace()->model() != ColorSpace::Model::RGB)
            return std::nullopt;
        matched = color;
    }
    return std::array<double, 4>{matched->component(0), matched->component(1), matched->component(2),
                                 matched->alpha()};
}

void Context::setFillColor(const Color& color)
{
    // An invalid or unconvertible colour leaves the previous fill colour in place.
    if (const std::optional<std::array<double, 4>> c = pixelComponents(color))
        setFillColor((*c)[0], (*c)[1], (*c)[2], (*c)[3]);
}

void Context::setStrokeColor(const Color& color)
{
    if (const std::optional<std::array<double, 4>> c = pixelComponents(color))
        setStrokeColor((*c)[0], (*c)[1], (*c)[2], (*c)[3]);
}

void Context::setFillColor(double r, double g, double b, double a)
{
    // The colour is just stored. Painting hands it to cairo together with the alpha of that
    // moment, so setAlpha may come before or after this call.
    double* f = state().fill;
    f[0] = r;
    f[1] = g;
    f[2] = b;
    f[3] = a;
}

void Context::setStrokeColor(double r, double g, double b, double a)
{
    double* f = state().stroke;
    f[0] = r;
    f[1] = g;
    f[2] = b;
    f[3] = a;
}

// Multiplies the colour's own alpha at paint time: a colour alpha of 0.8 with 0.5 here paints at
// 0.4.
void Context::setAlpha(double a) { state().alpha = std::clamp(a, 0.0, 1.0); }
double Context::alpha() const { return state().alpha; }
void Context::setBlendMode(BlendMode mode) { state().blend = mode; }

BlendMode Context::blendMode() const { return state().blend; }

// Line width, join, cap, miter limit, dash and antialiasing go straight into cairo's state, where
// cairo_save and cairo_restore look after them.
void Context::setLineWidth(double w)
{
    if (cr_)
        cairo_set_line_width(cr_, w);
}

void Context::setLineJoin(LineJoin j)
{
    if (cr_)
        cairo_set_line_join(cr_, j == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                                 : j == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                        : CAIRO_LINE_JOIN_MITER);
}

void Context::setLineCap(LineCap c)
{
    if (cr_)
        cairo_set_line_cap(cr_, c == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                                : c == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                       : CAIRO_LINE_CAP_BUTT);
}

void Context::setMiterLimit(double limit)
{
    if (cr_)
        cairo_set_miter_limit(cr_, limit);
}

void Context::setLineDash(double phase, const std::vector<double>& lengths)
{
    // A count of zero turns dashing off and gives a solid line.
    if (cr_)
        cairo_set_dash(cr_, lengths.empty() ? nullptr : lengths.data(), int(lengths.size()), phase);
}

void Context::setInterpolationQuality(InterpolationQuality q) { state().interpolation = q; }
InterpolationQuality Context::interpolationQuality() const { return state().interpolation; }

void Context::setShouldAntialias(bool on)
{
    if (cr_)
        cairo_set_antialias(cr_, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void Context::beginPath()
{
    if (cr_)
        cairo_new_path(cr_);
}

// Path points go through the matrix in force at this call, so changing the matrix later does not
// move what has already been added.
void Context::moveTo(double x, double y)
{
    if (cr_)
        cairo_move_to(cr_, x, y);
}

void Context::lineTo(double x, double y)
{
    if (cr_)
        cairo_line_to(cr_, x, y);
}

void Context::curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y)
{
    if (cr_)
        cairo_curve_to(cr_, c1x, c1y, c2x, c2y, x, y);
}

void Context::closePath()
{
    if (cr_)
        cairo_close_path(cr_);
}

void Context::addRect(double x, double y, double w, double h)
{
    if (cr_)
        cairo_rectangle(cr_, x, y, w, h);
}

void Context::addEllipseInRect(double x, double y, double w, double h)
{
    Path p;
    p.addEllipseInRect(x, y, w, h);
    addPath(p);
}

void Context::addPath(const Path& path)
{
    if (!cr_)
        return;
    // Appends to cairo's current path without clearing it. A curve's six numbers are its two
    // control points followed by its end point.
    for (const Path::Element& e : path.elements()) {
        switch (e.op) {
        case Path::Op::MoveTo: cairo_move_to(cr_, e.pts[0], e.pts[1]); break;
        case Path::Op::LineTo: cairo_line_to(cr_, e.pts[0], e.pts[1]); break;
        case Path::Op::CurveTo: cairo_curve_to(cr_, e.pts[0], e.pts[1], e.pts[2], e.pts[3], e.pts[4], e.pts[5]); break;
        case Path::Op::Close: cairo_close_path(cr_); break;
        }
    }
}

// Has to run before each paint that should follow the blend mode, because setBlendMode does not
// touch cairo. Callers have tested `cr_` already.
void Context::applyOperator() { cairo_set_operator(cr_, toCairo(state().blend)); }

// Expects the source to be set and the shape to be cairo's current path. Either branch uses the
// path up, so it is empty afterwards.
void Context::paintBounded(bool evenOdd)
{
    cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    applyOperator();
    if (isUnbounded(state().blend)) {
        // The platform composites only inside the painted shape; cairo's unbounded operators
        // would also touch everything else in the clip.
        cairo_save(cr_);
        cairo_clip(cr_);
        cairo_paint(cr_);
        cairo_restore(cr_);
    } else {
        cairo_fill(cr_);
    }
}

void Context::fillPath(bool evenOdd)
{
    if (!cr_)
        return;
    const State& s = state();
    cairo_set_source_rgba(cr_, s.fill[0], s.fill[1], s.fill[2], s.fill[3] * s.alpha);
    paintBounded(evenOdd);
}

void Context::strokePath()
{
    if (!cr_)
        return;
    const State& s = state();
    cairo_set_source_rgba(cr_, s.stroke[0], s.stroke[1], s.stroke[2], s.stroke[3] * s.alpha);
    applyOperator();
    cairo_stroke(cr_);
}

// Returns true when the whole rectangle has been painted. It returns false before any target pixel
// is changed, so fillRect can then take the ordinary route.
bool Context::fillOpaquePixels(double x, double y, double w, double h)
{
    // Below this many pixels cairo's own fill is as quick.
    constexpr double kPoolFillPixels = 1 << 20;
    const State& s = state();
    // Pixels are overwritten and not blended, which equals a Normal fill just when the final alpha
    // is 1. Writing the test as a negated comparison turns NaN away as well.
    if (!cr_ || s.blend != BlendMode::Normal || !(s.fill[3] * s.alpha >= 1) || !s.clipIsRect)
        return false;
    cairo_surface_t* target = cairo_get_group_target(cr_);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
        return false;
    const std::optional<DeviceBox> r = deviceBox(x, y, w, h);
    if (!r)
        return false;
    const DeviceBox c = deviceClip();
    // A clip past a pixel's edge would weigh the edge pixels in; those fills stay cairo's.
    if (c.x0 != std::floor(c.x0) || c.y0 != std::floor(c.y0) || c.x1 != std::floor(c.x1) || c.y1 != std::floor(c.y1))
        return false;
    const double x0 = std::max(r->x0, c.x0), y0 = std::max(r->y0, c.y0);
    const double x1 = std::min(r->x1, c.x1), y1 = std::min(r->y1, c.y1);
    // The whole pixels inside are written here; partly covered edge pixels are left to cairo.
    const double ix0 = std::ceil(x0), iy0 = std::ceil(y0), ix1 = std::floor(x1), iy1 = std::floor(y1);
    // The limit is 1,048,576 whole pixels: 1024 by 1024 passes and 1000 by 1000 does not. The
    // negated comparisons also reject an empty or NaN box.
    if (!(ix1 > ix0) || !(iy1 > iy0) || (ix1 - ix0) * (iy1 - iy0) < kPoolFillPixels)
        return false;
    // The pixel cairo paints for this colour.
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    // Cairo itself premultiplies and rounds the colour on a 1 by 1 surface, so the inside matches
    // the rim that cairo fills below.
    cairo_t* pc = cairo_create(probe);
    cairo_set_source_rgba(pc, s.fill[0], s.fill[1], s.fill[2], s.fill[3] * s.alpha);
    cairo_paint(pc);
    cairo_destroy(pc);
    cairo_surface_flush(probe);
    const uint32_t pixel = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(probe));
    const bool probed = cairo_surface_status(probe) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(probe);
    if (!probed)
        return false;
    // Drawing that cairo still holds back must land first, or it could end up on top of the new
    // pixels.
    cairo_surface_flush(target);
    uint8_t* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    // A box from 10.4 to 2000.6 gives left 11 and width 1989, leaving columns 10 and 2000 to the
    // rim.
    const int left = int(ix0), width = int(ix1 - ix0), top = int(iy0), rows = int(iy1 - iy0);
    WorkerPool::shared().parallelFor(rows, 64, [&](int b0, int b1) {
        for (int row = b0; row < b1; ++row)
            std::fill_n(reinterpret_cast<uint32_t*>(data + size_t(top + row) * size_t(stride)) + left, width, pixel);
    });
    cairo_surface_mark_dirty(target);
    // Leaves the current path empty, as fillRect's ordinary route does.
    cairo_new_path(cr_);
    if (ix0 != x0 || iy0 != y0 || ix1 != x1 || iy1 != y1) {
        // The rim around them, in the surface's own pixels: bands that meet the inside on whole
        // pixels, so each edge pixel gets the coverage the whole rectangle gives it.
        double ox = 0, oy = 0;
        // The box is in surface pixels, but cairo adds the device offset to coordinates by itself,
        // so the offset is subtracted again in `band`.
        cairo_surface_get_device_offset(target, &ox, &oy);
        const auto band = [&](double bx0, double by0, double bx1, double by1) {
            if (bx1 > bx0 && by1 > by0)
                cairo_rectangle(cr_, bx0 - ox, by0 - oy, bx1 - bx0, by1 - by0);
        };
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        // The top and bottom bands run the full width, corners included, while the side bands stay
        // between them. No edge pixel is covered by two bands.
        band(x0, y0, x1, iy0);
        band(x0, iy1, x1, y1);
        band(x0, iy0, ix0, iy1);
        band(ix1, iy0, x1, iy1);
        cairo_set_source_rgba(cr_, s.fill[0], s.fill[1], s.fill[2], s.fill[3] * s.alpha);
        applyOperator();
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr_);
        cairo_restore(cr_);
    }
    return true;
}

void Context::fillRect(double x, double y, double w, double h)
{
    // Both routes discard the path the caller had built.
    if (fillOpaquePixels(x, y, w, h))
        return;
    beginPath();
    addRect(x, y, w, h);
    fillPath();
}

void Context::strokeRect(double x, double y, double w, double h)
{
    beginPath();
    addRect(x, y, w, h);
    strokePath();
}

void Context::fillEllipseInRect(double x, double y, double w, double h)
{
    beginPath();
    addEllipseInRect(x, y, w, h);
    fillPath();
}

void Context::strokeEllipseInRect(double x, double y, double w, double h)
{
    beginPath();
    addEllipseInRect(x, y, w, h);
    strokePath();
}

void Context::clearRect(double x, double y, double w, double h)
{
    if (!cr_)
        return;
    // The saved cairo state confines the clip and the operator to this call. The area becomes
    // transparent whatever alpha and blend mode are set, and the current path is lost.
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_clip(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

// Repeats in `clip` what cairo is told about rectangular clips, because the direct pixel routes
// need the rectangle as numbers. It must run under the same matrix as the cairo clip it describes.
void Context::noteRectClip(double x, double y, double w, double h)
{
    State& s = state();
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    if (std::fabs(m.xy) > 1e-12 || std::fabs(m.yx) > 1e-12) {
        // Nothing in this function sets the flag back to true, so it holds until the enclosing
        // state returns. fillOpaquePixels, wholePixelsInside, isHiddenBehind and drawPicture's
        // direct route give up when it is false.
        s.clipIsRect = false;
        return;
    }
    const double x0 = m.xx * x + m.x0, x1 = m.xx * (x + w) + m.x0;
    // The y-up matrix swaps the ends, hence the min and max below: at height 100, y 10 with h 20
    // gives 90 and 70, noted as 70 to 90.
    const double y0 = m.yy * y + m.y0, y1 = m.yy * (y + h) + m.y0;
    // The order is left, top, right, bottom, and each clip can only shrink the box. The numbers
    // leave out the surface's device offset, so they stay valid inside bands and groups, where
    // deviceClip adds it.
    s.clip[0] = std::max(s.clip[0], std::min(x0, x1));
    s.clip[1] = std::max(s.clip[1], std::min(y0, y1));
    s.clip[2] = std::min(s.clip[2], std::max(x0, x1));
    s.clip[3] = std::min(s.clip[3], std::max(y0, y1));
}

void Context::clip(bool evenOdd)
{
    if (!cr_)
        return;
    // Any path counts as not rectangular, even one made by addRect, so use clipToRect to keep the
    // direct routes available.
    state().clipIsRect = false;
    cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr_);
}

void Context::clipToRect(double x, double y, double w, double h)
{
    if (!cr_)
        return;
    noteRectClip(x, y, w, h);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_clip(cr_);
}

void Context::clipToMask(double x, double y, double w, double h, const Image& mask)
{
    if (!cr_ || w == 0 || h == 0)
        return;
    cairo_surface_t* coverage = maskCoverage(mask);
    if (!coverage)
        return;
    // Everything outside the mask's rectangle is clipped away as well.
    noteRectClip(x, y, w, h);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_clip(cr_);
    // Drawing goes to a copy of what lies below; the copy is put back through the mask when
    // this graphics state ends.
    cairo_surface_t* below = cairo_get_group_target(cr_);
    // `below` had to be fetched first, because from here on the group target is the new group.
    cairo_push_group(cr_);
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    // Both surfaces' device offsets (groups, bands) are applied by cairo: device space lines up.
    cairo_set_source_surface(cr_, below, 0, 0);
    // Copies transparent pixels as they are. The clip just set limits the copy to the mask's
    // rectangle.
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr_);
    cairo_restore(cr_);
    // The state takes over the coverage surface. The rectangle is kept in user units, which works
    // because popping the group brings back the matrix in force here.
    state().masks.push_back({coverage, x, y, w, h});
}

void Context::drawImageInFlippedRect(double x, double y, double w, double h, const Image& image)
{
    saveGState();
    // drawImage puts row 0 at the high-y edge, and this flip moves it to `y`. With y 10 and h 50,
    // row 0 is at local 50 and lands on 60 - 50 = 10.
    translateCTM(x, y + h);
    scaleCTM(1, -1);
    drawImage(0, 0, w, h, image);
    restoreGState();
}

void Context::drawPictureInFlippedRect(double x, double y, double w, double h, const Image& img,
                                       const std::function<void(uint32_t*, int)>* filter)
{
    drawPicture(x, y, w, h, img, filter, nullptr);
}

void Context::drawPictureInFlippedRectAround(double x, double y, double w, double h, const Image& img, double hx,
                                             double hy, double hw, double hh)
{
    // Pixels that the hidden rectangle covers just partly are still painted. If no whole pixel
    // qualifies, the entire picture is drawn.
    const std::optional<DeviceBox> hidden = wholePixelsInside(hx, hy, hw, hh);
    drawPicture(x, y, w, h, img, nullptr, hidden ? &*hidden : nullptr);
}

std::optional<Context::DeviceBox> Context::deviceBox(double x, double y, double w, double h) const
{
    if (!cr_)
        return std::nullopt;
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    // The tolerance grows with the scale, so rounding left over from a half turn passes while a
    // quarter turn is refused.
    const double tiny = 1e-9 * std::max(std::fabs(m.xx), std::fabs(m.yy));
    if (!(std::fabs(m.xy) <= tiny && std::fabs(m.yx) <= tiny))
        return std::nullopt;
    double ox = 0, oy = 0;
    // Turns device coordinates into pixels of the current target: in a band starting at row 64 the
    // offset is -64, so device y 70 is the band's row 6.
    cairo_surface_get_device_offset(cairo_get_group_target(cr_), &ox, &oy);
    const double left = m.xx * x + m.x0 + ox, right = m.xx * (x + w) + m.x0 + ox;
    const double top = m.yy * y + m.y0 + oy, bottom = m.yy * (y + h) + m.y0 + oy;
    // Sorting the edges makes the box independent of flips and of negative sizes.
    return DeviceBox{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

Context::DeviceBox Context::deviceClip() const
{
    const State& s = state();
    double ox = 0, oy = 0;
    cairo_surface_t* target = cairo_get_group_target(cr_);
    cairo_surface_get_device_offset(target, &ox, &oy);
    // A target that is not an image surface keeps a size of zero, which makes the clip box empty.
    double sw = 0, sh = 0;
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
        sw = cairo_image_surface_get_width(target);
        sh = cairo_image_surface_get_height(target);
    }
    return {std::max(s.clip[0] + ox, 0.0), std::max(s.clip[1] + oy, 0.0), std::min(s.clip[2] + ox, sw),
            std::min(s.clip[3] + oy, sh)};
}

std::optional<Context::DeviceBox> Context::wholePixelsInside(double x, double y, double w, double h) const
{
    const std::optional<DeviceBox> r = deviceBox(x, y, w, h);
    if (!r || !state().clipIsRect)
        return std::nullopt;
    const DeviceBox c = deviceClip();
    // Rounds inwards, so 10.4 to 20.6 keeps pixels 11 to 19, the ones covered completely.
    const DeviceBox inside{std::ceil(std::max(r->x0, c.x0)), std::ceil(std::max(r->y0, c.y0)),
                           std::floor(std::min(r->x1, c.x1)), std::floor(std::min(r->y1, c.y1))};
    if (!(inside.x1 > inside.x0) || !(inside.y1 > inside.y0))
        return std::nullopt;
    return inside;
}

bool Context::isHiddenBehind(double x, double y, double w, double h, double cx, double cy, double cw,
                             double ch) const
{
    const std::optional<DeviceBox> r = deviceBox(x, y, w, h);
    if (!r || !state().clipIsRect)
        return false;
    const DeviceBox c = deviceClip();
    // The picture's box is rounded outwards and the cover's inwards, so the answer errs towards
    // visible. With both starting at 10.3, the picture touches pixel 10 but the cover begins at
    // 11, and the picture is not hidden.
    const DeviceBox touched{std::floor(std::max(r->x0, c.x0)), std::floor(std::max(r->y0, c.y0)),
                            std::ceil(std::min(r->x1, c.x1)), std::ceil(std::min(r->y1, c.y1))};
    // A picture that is clipped away entirely counts as hidden, whatever the cover is.
    if (!(touched.x1 > touched.x0) || !(touched.y1 > touched.y0))
        return true;
    const std::optional<DeviceBox> cover = wholePixelsInside(cx, cy, cw, ch);
    return cover && cover->x0 <= touched.x0 && cover->y0 <= touched.y0 && cover->x1 >= touched.x1 &&
           cover->y1 >= touched.y1;
}

// The rectangle is y-down: row 0 of the picture belongs at `y`. The direct route resamples into
// the target's memory, and drawImageInFlippedRect is the fallback through cairo.
void Context::drawPicture(double x, double y, double w, double h, const Image& img,
                          const std::function<void(uint32_t*, int)>* filter, const DeviceBox* hidden)
{
    if (!cr_ || w == 0 || h == 0)
        return;
    // An empty std::function would throw when called, so it is treated as no filter.
    if (filter && !*filter)
        filter = nullptr;
    // The filter applied to a copy of the picture, in the picture's own space and pixels.
    auto filteredCopy = [&img, filter]() -> std::unique_ptr<Image> {
        std::unique_ptr<Image> filtered = img.toARGB32();
        if (!filtered)
            return nullptr;
        for (int row = 0; row < filtered->height(); ++row)
            (*filter)(reinterpret_cast<uint32_t*>(filtered->row(row)), filtered->width());
        cairo_surface_mark_dirty(filtered->surface());
        return filtered;
    };
    const State& s = state();
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    const double tiny = 1e-9 * std::max(std::fabs(m.xx), std::fabs(m.yy));
    cairo_surface_t* target = cairo_get_group_target(cr_);
    // These are the three modes that have a Resampler composite below; other modes go through
    // cairo.
    const bool composable = s.blend == BlendMode::Normal || s.blend == BlendMode::DestinationIn ||
                            s.blend == BlendMode::DestinationOut;
    const bool direct = img.format() == Image::Format::ARGB32 && composable && s.clipIsRect &&
                        std::fabs(m.xy) <= tiny && std::fabs(m.yx) <= tiny && m.xx != 0 && m.yy != 0 &&
                        cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE &&
                        cairo_image_surface_get_format(target) == CAIRO_FORMAT_ARGB32;
    // A missing tag on either side counts as a match, and the pixels are then used as they are.
    const bool sameSpace = !(img.colorSpace() && colorSpace() && !samePixels(img.colorSpace(), colorSpace()));
    // The filter is meant for the picture's own pixels, so it must run before any colour
    // conversion. The call below passes no filter, so it cannot come back here.
    if (filter && (!direct || !sameSpace)) {
        if (std::unique_ptr<Image> filtered = filteredCopy())
            drawPicture(x, y, w, h, *filtered, nullptr, hidden);
        return;
    }
    if (!direct) {
        drawImageInFlippedRect(x, y, w, h, img);
        return;
    }
    std::unique_ptr<Image> converted;
    const Image* source = &img;
    if (!sameSpace) {
        converted = img.convertedTo(colorSpace());
        if (!converted)
            return;
        source = converted.get();
    }
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(target, &ox, &oy);
    // The picture's left column and top row (smallest y of a y-down rectangle) in target pixels.
    const double left = m.xx * x + m.x0 + ox, right = m.xx * (x + w) + m.x0 + ox;
    const double top = m.yy * y + m.y0 + oy, bottom = m.yy * (y + h) + m.y0 + oy;
    // The size is made positive here, and mirroring is passed on separately as `right < left` and
    // `bottom < top`.
    const Resampler::Rect placement{std::min(left, right), std::min(top, bottom), std::fabs(right - left),
                                    std::fabs(bottom - top)};
    // The clip as the graphics state tracks it (device space, shared by every band), less the
    // hidden whole pixels: up to four disjoint rectangles around them, bounded by whole pixels,
    // so every pixel outside gets the coverage it has in the whole clip.
    const Resampler::Rect clip{s.clip[0] + ox, s.clip[1] + oy, s.clip[2] - s.clip[0], s.clip[3] - s.clip[1]};
    std::vector<Resampler::Rect> clips;
    // The hidden box is cut out if it lies wholly inside the clip. Otherwise the whole clip is
    // painted.
    if (hidden && hidden->x0 >= clip.x && hidden->y0 >= clip.y && hidden->x1 <= clip.x + clip.w &&
        hidden->y1 <= clip.y + clip.h) {
        const double cx1 = clip.x + clip.w, cy1 = clip.y + clip.h;
        auto add = [&clips](double x0, double y0, double x1, double y1) {
            if (x1 > x0 && y1 > y0)
                clips.push_back({x0, y0, x1 - x0, y1 - y0});
        };
        // For a clip of 100 by 80 and a hidden box from (20, 10) to (60, 50), the strips are
        // 100x10, 20x40, 40x40 and 100x30. That makes 6400 pixels, the clip's 8000 less the hidden
        // 1600.
        add(clip.x, clip.y, cx1, hidden->y0);
        add(clip.x, hidden->y0, hidden->x0, hidden->y1);
        add(hidden->x1, hidden->y0, cx1, hidden->y1);
        add(clip.x, hidden->y1, cx1, cy1);
    } else {
        clips.push_back(clip);
    }
    cairo_surface_flush(target);
    const Resampler::Target pixels{cairo_image_surface_get_data(target), cairo_image_surface_get_width(target),
                                   cairo_image_surface_get_height(target), cairo_image_surface_get_stride(target)};
    const Resampler::Composite composite = s.blend == BlendMode::DestinationIn    ? Resampler::Composite::DestinationIn
                                           : s.blend == BlendMode::DestinationOut ? Resampler::Composite::DestinationOut
                                                                                  : Resampler::Composite::Over;
    // No strips means the hidden pixels fill the clip, so there is nothing to paint and that
    // counts as success.
    const bool ok =
        clips.empty() ||
        Resampler::draw(*source, pixels, placement, right < left, bottom < top, clips, s.alpha, composite, filter);
    cairo_surface_mark_dirty(target);
    if (!ok) {
        // Cairo takes over when the resampler declines, and here it paints the hidden part too. A
        // filter gets this far just when the spaces match, so filtering a copy of `img` needs no
        // conversion.
        if (filter) {
            if (std::unique_ptr<Image> filtered = filteredCopy())
                drawImageInFlippedRect(x, y, w, h, *filtered);
            return;
        }
        drawImageInFlippedRect(x, y, w, h, *source);
    }
}

void Context::drawImage(double x, double y, double w, double h, const Image& img)
{
    if (!cr_ || w == 0 || h == 0)
        return;
    const State& s = state();
    if (img.format() == Image::Format::Mask8) {
        // An image mask paints the fill colour where its samples are 0.
        cairo_surface_t* coverage = maskCoverage(img);
        if (!coverage)
            return;
        cairo_save(cr_);
        cairo_new_path(cr_);
        cairo_rectangle(cr_, x, y, w, h);
        cairo_clip(cr_);
        // The picture supplies coverage alone; the colour is the current fill colour.
        cairo_set_source_rgba(cr_, s.fill[0], s.fill[1], s.fill[2], s.fill[3] * s.alpha);
        applyOperator();
        cairo_translate(cr_, x, y + h);
        cairo_scale(cr_, w / img.width(), -h / img.height());
        cairo_mask_surface(cr_, coverage, 0, 0);
        cairo_restore(cr_);
        cairo_surface_destroy(coverage);
        return;
    }
    std::unique_ptr<Image> converted;
    const Image* source = &img;
    // ARGB32 pixels with a tag missing on either side are drawn unconverted. Other formats are
    // converted in any case, since the pattern below needs ARGB32.
    if (img.format() != Image::Format::ARGB32 ||
        (img.colorSpace() && colorSpace() && !samePixels(img.colorSpace(), colorSpace()))) {
        converted = img.convertedTo(colorSpace());
        if (!converted)
            return;
        source = converted.get();
    }
    cairo_surface_flush(source->surface());
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    // The padded pattern has no end of its own, so this clip is what bounds the paint to the
    // rectangle, for the unbounded blend modes as well.
    cairo_clip(cr_);
    cairo_translate(cr_, x, y + h);
    // One unit becomes one picture pixel: 300 pixels in a width of 150 give 0.5. The negative y
    // scale runs the rows down from the top edge.
    cairo_scale(cr_, w / source->width(), -h / source->height());
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source->surface());
    // Repeats the border pixels outwards, so filtering at the edge does not blend in transparency.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, toCairo(s.interpolation));
    cairo_set_source(cr_, pattern);
    applyOperator();
    if (s.alpha >= 1)
        cairo_paint(cr_);
    else
        cairo_paint_with_alpha(cr_, s.alpha);
    cairo_pattern_destroy(pattern);
    cairo_restore(cr_);
}

namespace {
void addStops(cairo_pattern_t* p, const Gradient& g)
{
    // Stop colours are passed on as plain numbers, with no colour conversion.
    for (const Gradient::Stop& s : g.stops)
        cairo_pattern_add_color_stop_rgba(p, s.location, s.r, s.g, s.b, s.a);
}
} // namespace

void Context::drawLinearGradient(const Gradient& g, double x0, double y0, double x1, double y1, int options)
{
    if (!cr_ || g.stops.empty())
        return;
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
    addStops(p, g);
    const bool before = options & DrawsBeforeStartLocation, after = options & DrawsAfterEndLocation;
    // Cairo can extend a gradient at both ends or at neither, so a one-sided request starts as
    // both and is cut down below.
    cairo_pattern_set_extend(p, (before || after) ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_save(cr_);
    if (before != after) {
        // Only one side extends: clip away the half-plane beyond the other end.
        const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
        // With both points in one place there is no direction to cut along, so no clip is set.
        if (len > 0) {
            const double ux = dx / len, uy = dy / len, big = 1e7;
            // The cut passes through the end that must not extend, at a right angle to the
            // gradient.
            const double ox = before ? x1 : x0, oy = before ? y1 : y0;
            // For a gradient from x 0 to x 100 that extends before its start, the edge is at x 100
            // and the sign is -1, so the clip covers x below 100.
            const double sgn = before ? -1 : 1; // keep the side towards the extended end
            cairo_new_path(cr_);
            cairo_move_to(cr_, ox - uy * big, oy + ux * big);
            cairo_line_to(cr_, ox + uy * big, oy - ux * big);
            cairo_line_to(cr_, ox + uy * big + sgn * ux * big, oy - ux * big + sgn * uy * big);
            cairo_line_to(cr_, ox - uy * big + sgn * ux * big, oy + ux * big + sgn * uy * big);
            cairo_close_path(cr_);
            cairo_clip(cr_);
        }
    }
    cairo_set_source(cr_, p);
    applyOperator();
    cairo_paint_with_alpha(cr_, state().alpha);
    cairo_restore(cr_);
    cairo_pattern_destroy(p);
}

void Context::drawRadialGradient(const Gradient& g, double x0, double y0, double r0, double x1, double y1, double r1,
                                 int options)
{
    if (!cr_ || g.stops.empty())
        return;
    cairo_pattern_t* p = cairo_pattern_create_radial(x0, y0, r0, x1, y1, r1);
    addStops(p, g);
    cairo_pattern_set_extend(p, options ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_save(cr_);
    if ((options & DrawsAfterEndLocation) && !(options & DrawsBeforeStartLocation) && r0 > 0 && x0 == x1 &&
        y0 == y1) {
        // Concentric: the inside of the start circle stays empty.
        cairo_new_path(cr_);
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_rectangle(cr_, -1e7, -1e7, 2e7, 2e7);
        // Without a new subpath cairo would draw a line from the rectangle to the start of the
        // arc.
        cairo_new_sub_path(cr_);
        cairo_arc(cr_, x0, y0, r0, 0, 2 * M_PI);
        cairo_clip(cr_);
    } else if ((options & DrawsBeforeStartLocation) && !(options & DrawsAfterEndLocation)) {
        // Padding would carry the last colour on past the end circle, so painting is limited to
        // that circle.
        cairo_new_path(cr_);
        cairo_arc(cr_, x1, y1, r1, 0, 2 * M_PI);
        cairo_clip(cr_);
    }
    cairo_set_source(cr_, p);
    applyOperator();
    cairo_paint_with_alpha(cr_, state().alpha);
    cairo_restore(cr_);
    cairo_pattern_destroy(p);
}

void Context::beginTransparencyLayer()
{
    if (!cr_)
        return;
    // The layer inherits the colours and the tracked clip, but its masks list starts empty, since
    // the outer masks belong to groups outside this one.
    State inside = state();
    inside.masks.clear();
    inside.isLayer = true;
    cairo_save(cr_);
    // Pushed after cairo_save, so endTransparencyLayer has to pop the group before it restores.
    cairo_push_group(cr_);
    states_.push_back(std::move(inside));
    // The outer alpha and blend mode apply once, to the finished layer. If 0.5 also held inside, a
    // solid shape would end up at 0.25.
    state().alpha = 1;
    state().blend = BlendMode::Normal;
}

void Context::endTransparencyLayer()
{
    if (!cr_ || states_.size() < 2)
        return;
    // Close any states left open inside the layer.
    while (states_.size() > 1 && !state().isLayer)
        restoreGState();
    if (!state().isLayer)
        return;
    // Masks set directly in the layer opened groups inside the layer's group, so they must be
    // closed before it can be popped.
    popMasks(state());
    // Dropping the layer's state here makes state() below the enclosing one, whose blend mode and
    // alpha the layer is painted with.
    states_.pop_back();
    cairo_pattern_t* group = cairo_pop_group(cr_);
    cairo_restore(cr_);
    cairo_set_source(cr_, group);
    applyOperator();
    cairo_paint_with_alpha(cr_, state().alpha);
    cairo_pattern_destroy(group);
}

} // namespace lumora::gfx
