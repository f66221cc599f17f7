/*
 * Empties the page: drops guide lines and selection, resets the ruler origin, then replaces the
 * content.
 */
#include "model/KROPageObject.h"

#include "foundation/color/ColorRGB.h"

namespace lumora {

void KROPageObject::clearPage()
{
    removeAllGuideLine();
    _originPoint = _initialOriginPoint;
    resetSelectedObjects();
    // One white per fill area, as colours match areas by index.
    std::vector<std::unique_ptr<ColorRGB>> white;
    for (qsizetype i = 0; i < getFillAreaArray().size(); ++i)
        white.push_back(ColorRGB::whiteColorRGB());
    replaceObjectsAtPositionAtZOderBackColor({}, std::vector<gfx::Rect>(), {}, &white);
}

} // namespace lumora
