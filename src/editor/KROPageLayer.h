#pragma once

#include "model/page/KROPageObject.h"

#include <QRect>

#include <cstddef>
#include <memory>

namespace lumora {

namespace gfx {
class Image;
}

// The editing view's kept drawing of its page: the page and its objects drawn once into a bitmap
// of the view's shown area at the view's zoom and device pixel ratio, and kept from frame to frame.
// Before each frame the page's drawing state is read again: where an object's state changed, was
// added or removed, its old and its new reach are drawn again; a change of the page itself, the
// zoom, the density or the area draws it all again. What lies over the objects (trackers, icons,
// guides) is not kept: the view draws it on each frame. Main thread only.
class KROPageLayer {
public:
    // The grey around the page.
    static constexpr double kBackgroundGrey = 0.667;

    KROPageLayer();
    ~KROPageLayer();
    KROPageLayer(const KROPageLayer&) = delete;
    KROPageLayer& operator=(const KROPageLayer&) = delete;

    // Copies the page's drawing of `dirty` (view units) into `frame`, a bitmap of dirty's size
    // times `deviceScale` device pixels, after bringing the kept drawing of `area` (the shown part
    // of the view, which takes in `dirty`) up to date. False when it cannot be kept (a density of
    // no whole number of pixels, an area too large to hold): the frame is then the caller's to
    // draw, and nothing is kept.
    bool drawInto(gfx::Image& frame, KROPageObject& page, const QRect& dirty, const QRect& area, double deviceScale,
                  bool draggingObj);
    // Lets go of the kept drawing; the next frame draws it all.
    void clear();

    // How often the whole area and how often changed parts of it were drawn (for tests).
    size_t wholeDrawings() const { return _wholeDrawings; }
    size_t partialDrawings() const { return _partialDrawings; }

private:
    void compose(KROPageObject& page, const QRect& part, bool draggingObj);

    std::unique_ptr<gfx::Image> _bitmap;
    QRect _area;
    double _scale = 0;
    KROPageObject::ViewState _state;
    size_t _wholeDrawings = 0;
    size_t _partialDrawings = 0;
};

} // namespace lumora
