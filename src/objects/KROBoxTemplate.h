#pragma once

#include "foundation/utils/KROUtilsIni.h"
#include "objects/KROObjectTypes.h"
#include "platform/gfx/Geometry.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace lumora {

// Layout-box templates: where the image boxes of a page lie relative to the mount areas of the
// page's box area, stored as INI text so the layout can be applied to any page with a box area of
// the same id.
//
// A box area is {"BoxArea": id, "BoxMountArea": [mount area, ...]}; a mount area is
// {"Offset": id, "BoxMountAreaBox": rect text, "BoxMountAreaMax": rect text}, pixels at the page
// resolution. A template is {"information": {"boxid": id}, "num1": {...}, "num2": {...}, ...}.
// A box locate entry is {"box_index": n, "box_rect": rect text, "box_degree": float}.
class KROBoxTemplate {
public:
    // Domain and code of a template whose text reads as INI but not as a template.
    static constexpr const char* kErrorDomain = "BoxTemplateErrorDomain";
    static constexpr int kErrorMalformed = 1;
    // More boxes than any page can hold: the file is refused rather than walked.
    static constexpr int kMaxBoxCount = 1000;

    // The sections of a template file. Nothing, with the error, when the file cannot be read as INI
    // text or when the sections it reaches (information, then num1, num2, ... up to the first gap)
    // lack a key, hold a text where a number belongs, or are too many.
    static std::optional<QVariantMap> readBoxTemplateFile(const QString& path, IniError* error = nullptr);
    // Creates the folder of the path, then writes the sections atomically.
    static bool writeBoxTemplateFile(const QString& path, const QVariantMap& info, IniError* error = nullptr);

    // The template of a page: the image boxes among the page objects (rectangles in micrometres),
    // in list order, against one box area, with the page size in pixels at the page dpi. Any
    // object answering the object contract's objectType, getRect, rotateDegree, isHReverse and
    // isVReverse will do.
    template <class Object>
    static QVariantMap getOutputBoxLocates(const QList<Object*>& objects, const QVariantMap& boxArea,
                                           gfx::Size pageSize, double dpi)
    {
        QVariantMap result = outputInformation(boxArea);
        int n = 1;
        for (const Object* object : objects) {
            if (!object || object->objectType() != kObjectTypeBox)
                continue;
            if (std::optional<QVariantMap> s = outputBoxElement(boxArea, pageSize, object->getRect(), dpi,
                                                                object->rotateDegree(), object->isHReverse(),
                                                                object->isVReverse()))
                result.insert(QStringLiteral("num%1").arg(n++), *s);
        }
        return result;
    }
    // The section of one box (pixels, angle in [0, 360)), or nothing when its centre lies in no
    // mount area of the box area.
    static std::optional<QVariantMap> getOutputBoxLocatesElement(const QVariantMap& boxArea, gfx::Size pageSize,
                                                                 const gfx::Rect& rect, double degree);

    // Lower-case mount-area id -> list of box locate entries, mirrored about the centre of all
    // mount areas (for drawing a template).
    static QVariantMap getBoxLocates(const QVariantMap& sections, const QVariantList& mountAreas, bool isHReverse,
                                     bool isVReverse);
    // All box locate entries, each mirrored within its own mount area (for placing a template).
    static QVariantList getBoxLocatesAllOffset(const QVariantMap& sections, const QVariantList& mountAreas,
                                               bool isHReverse, bool isVReverse);

    // The mount areas of the first box area with the id (case-insensitive).
    static std::optional<QVariantList> getBoxAreaWithId(const QVariantList& boxAreas, const QString& boxId);
    // The mount areas of the first box area with the id one of whose mirrored maximal rectangles
    // contains the point, as copies with both rectangles mirrored about the centre point.
    static std::optional<QVariantList> getBoxAreaWithIdByPointIsHReverseIsVReverseCenterPoint(
        const QVariantList& boxAreas, const QString& boxId, gfx::Point point, bool isHReverse, bool isVReverse,
        gfx::Point centerPoint);
    // Union of the maximal rectangles; the zero rectangle for no mount areas.
    static gfx::Rect getAllBoxMountArea(const QVariantList& mountAreas);
    static std::optional<QVariantMap> getBoxMountAreaWithId(const QVariantList& mountAreas, const QString& offsetId);
    static std::optional<QVariantMap> getBoxMountAreaWithPoint(const QVariantList& mountAreas, gfx::Point point);
    static std::optional<QVariantMap> getBoxMountAreaWithRectDegree(const QVariantList& mountAreas,
                                                                    const gfx::Rect& rect, double degree);

    // Width equals height, or the shorter side is more than 0.9 of the longer.
    static bool isSquare(const gfx::Rect& rect);
    // Whether the rectangle stands upright as seen after turning by the angle.
    static bool isVerticalImageOrBox(const gfx::Rect& rect, double degree);

private:
    static QVariantMap outputInformation(const QVariantMap& boxArea);
    // One page object's section: micrometres to pixels, the angle mirrored and normalised.
    static std::optional<QVariantMap> outputBoxElement(const QVariantMap& boxArea, gfx::Size pageSize,
                                                       const gfx::Rect& microMRect, double dpi, double degree,
                                                       bool isHReverse, bool isVReverse);
};

} // namespace lumora
