#pragma once

#include "effects/ImageEffect.h"
#include "foundation/color/ColorRGB.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"

#include <QString>

#include <bit>
#include <cstdint>

namespace lumora {

// An effect's switches and values in one order, for any writer of digests or keys (`integer`,
// `number`).
template <typename Writer>
void writeEffectValues(Writer& w, const ImageEffect& e)
{
    for (int64_t v : {e.isEnableDropShadow, e.isEnableKeyLine, e.isEnableTone, e.isEnableOverlay, e.isEnableInvisible})
        w.integer(v);
    for (double v : {e.dropShadowSize, e.dropShadowRange, e.dropShadowAlpha, e.dropShadowSpread, e.dropShadowAngles,
                     e.keyLineWidth, e.toneColorExposure, e.toneColorGamma, e.toneColorTone, e.toneColorColor,
                     e.toneColorBright, e.toneColorContrust, e.toneColorSharpe, e.overlayApplyRate, e.overlayAngles,
                     e.overlayGradationRate, e.overlayFadeinRate, e.invisibleApplyRate, e.invisibleAngles,
                     e.invisibleGradationRate, e.invisibleFadeinRate})
        w.number(v);
}

// A running 64-bit digest of the values an object's screen pixels are drawn from. Two equal
// digests of one object mean the same pixels at the same place and zoom, so the page view keeps
// what it drew of the object; images and colour spaces count by address, since whoever replaces
// one makes a new one.
class DrawingState {
public:
    void integer(int64_t v) { mix(uint64_t(v)); }
    void flag(bool v) { mix(v ? 0x9e37u : 0x51edu); }
    void number(double v) { mix(v == 0 ? 0 : std::bit_cast<uint64_t>(v)); }
    void address(const void* p) { mix(uint64_t(reinterpret_cast<uintptr_t>(p))); }
    void point(gfx::Point p)
    {
        number(p.x);
        number(p.y);
    }
    void rect(const gfx::Rect& r)
    {
        point(r.origin);
        number(r.size.width);
        number(r.size.height);
    }
    void text(const QString& s)
    {
        integer(s.size());
        for (QChar c : s)
            mix(c.unicode());
    }
    void color(const gfx::Color& c)
    {
        address(c.colorSpace().get());
        for (int i = 0; i < c.componentCount(); ++i)
            number(c.component(i));
        number(c.alpha());
    }
    void color(const ColorRGB* c)
    {
        if (!c)
            return integer(-1);
        integer(c->selectColorRed() << 32 | c->selectColorGreen() << 16 | c->selectColorBlue());
    }
    void color(const RGBColor& c) { integer(int64_t(c.red) << 32 | int64_t(c.green) << 16 | c.blue); }
    void effect(const ImageEffect* e)
    {
        if (!e)
            return integer(-1);
        writeEffectValues(*this, *e);
        flag(e->toneColorUnify);
        flag(e->overlayIsGradation);
        flag(e->invisibleIsGradation);
        color(e->keylineColor);
        color(e->overlayColor);
        const Channelmixer& m = e->channelmixer();
        for (double v : {m.channelmixerRedR, m.channelmixerRedG, m.channelmixerRedB, m.channelmixerGreenR,
                         m.channelmixerGreenG, m.channelmixerGreenB, m.channelmixerBlueR, m.channelmixerBlueG,
                         m.channelmixerBlueB, m.channelmixerGrayR, m.channelmixerGrayG, m.channelmixerGrayB})
            number(v);
        flag(m.channelmixerMonochrome);
    }

    uint64_t value() const { return _h; }

private:
    // One round of a 64-bit multiply-xorshift mix per value, in order.
    void mix(uint64_t v)
    {
        _h ^= v + 0x9e3779b97f4a7c15ull + (_h << 6) + (_h >> 2);
        _h *= 0xff51afd7ed558ccdull;
        _h ^= _h >> 33;
    }
    uint64_t _h = 0xcbf29ce484222325ull;
};

} // namespace lumora
