#pragma once

// A page shown at scale 1 with its tracker outlines laid out as the page editing view draws them,
// so that hit tests and drags can be scripted with view points.
#include "PageTestSupport.h"

#include "objects/KROBaseObject.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

namespace lumora::testing {

class TrackedPageTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        showAtScaleOne();
    }
    void showAtScaleOne()
    {
        page->setScaleRatio(1);
        // A view smaller than the page: no centring offset.
        page->calcScaleRatio(false, gfx::Rect(0, 0, 100, 100));
    }
    // Rebuilds every object's and group's handles from its view rectangle.
    void layOutTrackers()
    {
        auto image = gfx::Image::create(4, 4);
        gfx::Context ctx(*image);
        for (KROObject* o : page->getObjectArray()) {
            const gfx::Rect view = page->getViewRectFromLayerRect(o->getRect());
            if (auto* base = dynamic_cast<KROBaseObject*>(o))
                base->createTransformStruct(view);
            o->drawTracker(ctx, view, true, page->groupObject(o) != nullptr, true);
        }
        for (const auto& g : page->groupObjects())
            g->drawTracker(ctx, page->getViewRectFromLayerRect(g->getRect()), true, false, true);
    }
    gfx::Point view(gfx::Point pagePoint) const { return page->getViewPointFromLayerPoint(pagePoint); }
    gfx::Point viewCentre(const KROObject& o) const
    {
        const gfx::Rect r = o.getRect();
        return view({r.midX(), r.midY()});
    }
    // Page units per view pixel.
    double unitsPerPixel() const { return page->getLayerSizeFromViewSize({1, 1}).width; }
    static gfx::Point plus(gfx::Point p, double dx, double dy) { return {p.x + dx, p.y + dy}; }
    void add(const std::shared_ptr<KROObject>& o) { page->addObjectNotUpdate(o); }
    void select(const std::shared_ptr<KROObject>& o, bool multiple = false)
    {
        page->selectObject(page->getObjectIndex(o.get()), multiple);
    }
};

} // namespace lumora::testing
