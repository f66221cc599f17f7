/*
 * Shorthands for Latin-1 and localized strings, access to an effect's state field by kind, and
 * number text in the C locale with six significant digits.
 */
#pragma once

#include "effects/ImageEffect.h"
#include "platform/Strings.h"

#include <QLocale>
#include <QString>

#include <cstdint>

// Small helpers that more than one part of the effect panel's implementation uses.
namespace lumora::effectpanel {

inline QString S(const char* s) { return QString::fromLatin1(s); }
inline QString tr_(const char* key) { return localizedString(QString::fromLatin1(key)); }

// Returns a reference, so a caller can also write the state; a kind outside the four cases lands
// on isEnableInvisible.
inline int64_t& stateOf(ImageEffect& e, int kind)
{
    switch (kind) {
    case ImageEffect::DropShadow: return e.isEnableDropShadow;
    case ImageEffect::KeyLine: return e.isEnableKeyLine;
    case ImageEffect::Tone: return e.isEnableTone;
    case ImageEffect::Overlay: return e.isEnableOverlay;
    default: return e.isEnableInvisible;
    }
}

inline QString formatValue(double v) { return QLocale::c().toString(v, 'g', 6); }

} // namespace lumora::effectpanel
