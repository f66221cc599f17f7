/*
 * Converts box layouts between rectangles on a page and the percentages held in an INI template.
 * For reading, readBoxTemplateFile checks the sections, and getBoxLocates or
 * getBoxLocatesAllOffset turns them into rectangles with the mount areas that getBoxAreaWithId
 * finds. For writing, outputInformation and outputBoxElement supply the sections that
 * writeBoxTemplateFile stores. Each mount area has a box rectangle, which sets the percentage
 * scale, and a maximal rectangle, whose edges 0 and 100 stand for. Box sections must be numbered
 * from 1 without a gap, because the reading loops stop at the first missing number.
 */
#include "objects/KROBoxTemplate.h"

#include "foundation/utils/KROUtilsGeometry.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "foundation/utils/KROUtilsUnits.h"

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

const QString kInformation = QStringLiteral("information");
const QString kBoxId = QStringLiteral("boxid");
const QString kOffset = QStringLiteral("offset");
const QString kRotate = QStringLiteral("rotate");
const QString kBoxIndex = QStringLiteral("box_index");
const QString kBoxRect = QStringLiteral("box_rect");
const QString kBoxDegree = QStringLiteral("box_degree");
const QString kBoxArea = QStringLiteral("BoxArea");
const QString kBoxMountArea = QStringLiteral("BoxMountArea");
// Map keys are case-sensitive, so this key of a mount area differs from "offset" in a template
// section, although both hold the same id.
const QString kMountOffset = QStringLiteral("Offset");
const QString kMountBox = QStringLiteral("BoxMountAreaBox");
const QString kMountMax = QStringLiteral("BoxMountAreaMax");

// Percentages and angles far beyond this are no layout a page can hold.
constexpr double kMaxNumber = 1.0e6;

QString sectionName(int n)
{
    return QStringLiteral("num%1").arg(n);
}

QString format1(double v)
{
    // QString::asprintf formats numbers in the C locale whatever the process locale is.
    return QString::asprintf("%.1f", v);
}

// Brings an angle into 0 up to but not including 360; a non-finite one becomes 0. The remainder
// keeps the sign, so -90 first stays -90 and then becomes 270.
double normalizedDegree(double a)
{
    if (!std::isfinite(a))
        return 0;
    double r = std::fmod(a, 360.0);
    if (r < 0)
        r += 360.0;
    // A tiny negative remainder plus 360 can round to exactly 360, which would break the upper
    // limit.
    if (r >= 360.0)
        r = 0;
    return r;
}

// The platform's point-in-rectangle test: the far edges lie outside.
bool pointInRect(gfx::Point p, const gfx::Rect& r)
{
    // With the far edges outside, a point on the border between two adjoining areas belongs to
    // just one of them.
    return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

// An empty rectangle is contained nowhere.
bool containsRect(const gfx::Rect& outer, const gfx::Rect& inner)
{
    // Touching edges count as contained, so a box that was snapped onto the maximal rectangle
    // still fits.
    return !inner.isEmpty() && inner.minX() >= outer.minX() && inner.minY() >= outer.minY()
        && inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
}

// The box rectangle is the scale for percentages; the maximal one gives the edges for 0 and 100
// and is used for the searches.
struct MountArea {
    QString id;
    gfx::Rect box;
    gfx::Rect max;
};

MountArea mountAreaFrom(const QVariantMap& m)
{
    return {m.value(kMountOffset).toString(), gfx::rectFromString(m.value(kMountBox).toString()),
            gfx::rectFromString(m.value(kMountMax).toString())};
}

// The values are floats because resolve compares them exactly with 0 and 100, which single
// precision holds without rounding.
struct Section {
    QString offset;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, rotate = 0;
};

// A number of a section: a text in the C locale (as the files hold them) or a number.
std::optional<float> numberFrom(const QVariant& v)
{
    bool ok = false;
    double d = 0;
    if (v.typeId() == QMetaType::QString)
        d = v.toString().trimmed().toDouble(&ok);
    else if (v.isValid() && v.canConvert<double>())
        d = v.toDouble(&ok);
    // Text can also parse to an infinity or NaN, which would spread through the rectangle
    // arithmetic, so such values are refused along with those beyond the limit.
    if (!ok || !std::isfinite(d) || std::fabs(d) > kMaxNumber)
        return std::nullopt;
    return static_cast<float>(d);
}

// Reads one "num" section; nothing, with the reason, when a key is missing or not a number.
std::optional<Section> parseSection(const QVariantMap& s, QString* why)
{
    Section out;
    // Lower case makes sections that spell the same area differently, such as "A1" and "a1", share
    // one key in the result of getBoxLocates.
    out.offset = s.value(kOffset).toString().toLower();
    if (out.offset.isEmpty()) {
        if (why)
            *why = QStringLiteral("no mount area id (\"offset\")");
        return std::nullopt;
    }
    // The coordinates may also be spelled in upper case, "X1" for instance, while "rotate" is
    // looked up only as written. The lower-case spelling wins if both are present.
    const struct {
        const char* key;
        float* target;
        bool upper;
    } fields[] = {{"x1", &out.x1, true}, {"y1", &out.y1, true}, {"x2", &out.x2, true},
                  {"y2", &out.y2, true}, {"rotate", &out.rotate, false}};
    for (const auto& f : fields) {
        const QString key = QLatin1String(f.key);
        QVariant v = s.value(key);
        if (!v.isValid() && f.upper)
            v = s.value(key.toUpper());
        // An absent key gives an invalid value, which numberFrom refuses too; its validity then
        // decides between the two messages.
        const std::optional<float> n = numberFrom(v);
        if (!n) {
            if (why)
                *why = v.isValid() ? QStringLiteral("\"%1\" is not a number").arg(key)
                                   : QStringLiteral("\"%1\" is missing").arg(key);
            return std::nullopt;
        }
        *f.target = *n;
    }
    return out;
}

// 0 and 100 stand for the maximal rectangle's edges, anything else lies relative to the box
// rectangle.
double resolve(float p, double boxNear, double boxExtent, double maxNear, double maxFar)
{
    // With a box rectangle from 10 to 110 and a maximal one from 0 to 120, 0 gives 0, 100 gives
    // 120 and 50 gives 60. The step at the ends is intended by the format: 1 already gives 11.
    if (p == 0.0f)
        return maxNear;
    if (p == 100.0f)
        return maxFar;
    return boxNear + boxExtent * p / 100.0;
}

// Each edge is resolved on its own, so one may lie on the maximal rectangle and the other inside
// the box. With those numbers, x1 = 0 and x2 = 50 give a left edge at 0 and a width of 60.
gfx::Rect resolveRect(float x1, float y1, float x2, float y2, const MountArea& m)
{
    const double left = resolve(x1, m.box.minX(), m.box.width(), m.max.minX(), m.max.maxX());
    const double right = resolve(x2, m.box.minX(), m.box.width(), m.max.minX(), m.max.maxX());
    const double top = resolve(y1, m.box.minY(), m.box.height(), m.max.minY(), m.max.maxY());
    const double bottom = resolve(y2, m.box.minY(), m.box.height(), m.max.minY(), m.max.maxY());
    return {left, top, right - left, bottom - top};
}

QVariantMap locateEntry(int n, const gfx::Rect& r, float degree)
{
    return {{kBoxIndex, n}, {kBoxRect, gfx::stringFromRect(r)}, {kBoxDegree, QVariant::fromValue(degree)}};
}

// An edge within the edge zone moves onto the maximal rectangle's edge.
double snapEdge(double v, double boxNear, double boxFar, double maxNear, double maxFar)
{
    // For a box rectangle from 10 to 110 within 0 to 120, 4 moves to 0 and 115 to 120. A value of
    // 60 stays, and so does -3, which lies outside the maximal rectangle.
    if (v >= maxNear && v <= boxNear)
        return maxNear;
    if (v >= boxFar && v <= maxFar)
        return maxFar;
    return v;
}

// Reverses resolve: in the same example 60 gives 50 and 4 gives 0, while -3 lies beyond the zone
// and gives -13. The box sides must not be equal, so the caller turns down an empty box rectangle
// first.
double percentOf(double v, double boxNear, double boxFar, double maxNear, double maxFar)
{
    if (v >= maxNear && v <= boxNear)
        return 0;
    if (v >= boxFar && v <= maxFar)
        return 100;
    return (v - boxNear) / (boxFar - boxNear) * 100.0;
}

// The page starts at 0, 0; a box from -5 to 45 therefore keeps its right edge and becomes 45 wide.
gfx::Rect clipToPage(const gfx::Rect& r, gfx::Size page)
{
    const double l = std::max(0.0, r.minX());
    const double t = std::max(0.0, r.minY());
    const double rr = std::min(page.width, r.maxX());
    const double b = std::min(page.height, r.maxY());
    return {l, t, rr - l, b - t};
}

void setMalformed(IniError* error, const QString& path, const QString& why)
{
    // A caller that needs only the failure itself may pass no error object.
    if (!error)
        return;
    error->domain = QLatin1String(KROBoxTemplate::kErrorDomain);
    error->code = KROBoxTemplate::kErrorMalformed;
    error->description = QStringLiteral("The layout-box template \"%1\" is damaged: %2.").arg(path, why);
}

} // namespace

// Checks the whole template before handing it out, because the functions that resolve it drop an
// unreadable section without a message. The result holds the sections as read, not the parsed
// numbers.
std::optional<QVariantMap> KROBoxTemplate::readBoxTemplateFile(const QString& path, IniError* error)
{
    std::optional<QVariantMap> sections = KROUtilsIni::readWindowsIniFile(path, error);
    if (!sections)
        return std::nullopt;
    if (sections->value(kInformation).toMap().value(kBoxId).toString().isEmpty()) {
        setMalformed(error, path, QStringLiteral("no box area id (\"boxid\")"));
        return std::nullopt;
    }
    // Only the sections a reader reaches count: the numbering stops at the first gap.
    for (int n = 1; sections->contains(sectionName(n)); ++n) {
        // The test comes before parsing, so exactly kMaxBoxCount boxes pass and the next one ends
        // the reading, whatever it contains.
        if (n > kMaxBoxCount) {
            setMalformed(error, path, QStringLiteral("more than %1 boxes").arg(kMaxBoxCount));
            return std::nullopt;
        }
        QString why;
        // Only success and the reason matter here; the parsed section is discarded, and
        // getBoxLocates parses it again.
        if (!parseSection(sections->value(sectionName(n)).toMap(), &why)) {
            setMalformed(error, path, QStringLiteral("box %1: %2").arg(n).arg(why));
            return std::nullopt;
        }
    }
    return sections;
}

bool KROBoxTemplate::writeBoxTemplateFile(const QString& path, const QVariantMap& info, IniError* error)
{
    // The outcome of creating the directory is not looked at; the return value is that of the
    // write. An empty path has no directory and goes straight to the writer.
    if (!path.isEmpty())
        KROUtilsPaths::makeDirectoryFromFilePath(path);
    return KROUtilsIni::writeWindowsIniFile(path, info, error);
}

// The area's "BoxArea" id becomes "boxid" in the information section, without which
// readBoxTemplateFile refuses the file.
QVariantMap KROBoxTemplate::outputInformation(const QVariantMap& boxArea)
{
    return {{kInformation, QVariantMap{{kBoxId, boxArea.value(kBoxArea).toString()}}}};
}

std::optional<QVariantMap> KROBoxTemplate::outputBoxElement(const QVariantMap& boxArea, gfx::Size pageSize,
                                                            const gfx::Rect& microMRect, double dpi, double degree,
                                                            bool isHReverse, bool isVReverse)
{
    // Conversion comes first, because the rectangle is then compared with the page size and the
    // mount areas, which must be in pixels at the same resolution.
    const gfx::Rect pixels = KROUtilsUnits::convertMicroMUnitToFromRect(KROUtilsUnits::kUnitPixel, microMRect, dpi);
    // One mirroring reverses the sense of rotation and two cancel out: 30 degrees becomes 330 with
    // one flag and stays 30 with both.
    double a = degree;
    if (isHReverse)
        a = -a;
    if (isVReverse)
        a = -a;
    return getOutputBoxLocatesElement(boxArea, pageSize, pixels, normalizedDegree(a));
}

// Finds the mount area under the box's centre, clips and snaps the edges, looks for an area that
// holds the result, and expresses the edges as percentages of it. Nothing is returned if the
// centre lies in no area. The degree must already be within 0 to 360, as the angle windows cover
// no other values.
std::optional<QVariantMap> KROBoxTemplate::getOutputBoxLocatesElement(const QVariantMap& boxArea, gfx::Size pageSize,
                                                                      const gfx::Rect& rect, double degree)
{
    const QVariantList mounts = boxArea.value(kBoxMountArea).toList();
    const std::optional<QVariantMap> first = getBoxMountAreaWithPoint(mounts, {rect.midX(), rect.midY()});
    if (!first)
        return std::nullopt;
    MountArea m = mountAreaFrom(*first);

    // The angle windows are compared in single precision.
    const float a = static_cast<float>(degree);
    // Angles within about 0.05 of a right angle count as exact. Around 0 this takes two windows,
    // so 359.97 is upright just like 0.03.
    const bool upright = (a >= 0.0f && a < 0.05f) || (a >= 179.95f && a < 180.05f) || (a >= 359.95f && a < 360.0f);
    const bool sideways = (a >= 89.95f && a < 90.05f) || (a >= 269.95f && a < 270.05f);
    gfx::Rect e = rect;
    // Page clipping needs edges parallel to the page, so an oblique box is left whole. For a
    // sideways one the inverted rectangle is clipped, and the result is inverted again.
    if (upright)
        e = clipToPage(rect, pageSize);
    else if (sideways)
        e = KROUtilsGeometry::invertHorzVert(clipToPage(KROUtilsGeometry::invertHorzVert(rect), pageSize));

    const double left = snapEdge(e.minX(), m.box.minX(), m.box.maxX(), m.max.minX(), m.max.maxX());
    const double right = snapEdge(e.maxX(), m.box.minX(), m.box.maxX(), m.max.minX(), m.max.maxX());
    const double top = snapEdge(e.minY(), m.box.minY(), m.box.maxY(), m.max.minY(), m.max.maxY());
    const double bottom = snapEdge(e.maxY(), m.box.minY(), m.box.maxY(), m.max.minY(), m.max.maxY());

    // The area under the centre need not hold the entire box. One that holds the snapped and
    // turned box replaces it as the percentage scale; if there is none, the first stays.
    if (const std::optional<QVariantMap> holder =
            getBoxMountAreaWithRectDegree(mounts, {left, top, right - left, bottom - top}, degree))
        m = mountAreaFrom(*holder);
    // A mount area without a box rectangle has no scale for percentages.
    if (m.box.isEmpty())
        return std::nullopt;

    double x1 = percentOf(left, m.box.minX(), m.box.maxX(), m.max.minX(), m.max.maxX());
    double x2 = percentOf(right, m.box.minX(), m.box.maxX(), m.max.minX(), m.max.maxX());
    double y1 = percentOf(top, m.box.minY(), m.box.maxY(), m.max.minY(), m.max.maxY());
    double y2 = percentOf(bottom, m.box.minY(), m.box.maxY(), m.max.minY(), m.max.maxY());
    // Only boxes parallel to the page are limited to 0 and 100, so an x1 of -3 becomes 0 and an x2
    // of 104 becomes 100. The unturned rectangle of an oblique box may reach past these limits and
    // keeps its values.
    if (upright || sideways) {
        x1 = std::max(x1, 0.0);
        y1 = std::max(y1, 0.0);
        x2 = std::min(x2, 100.0);
        y2 = std::min(y2, 100.0);
    }
    return QVariantMap{{kOffset, m.id},   {QStringLiteral("x1"), format1(x1)}, {QStringLiteral("y1"), format1(y1)},
                       {QStringLiteral("x2"), format1(x2)}, {QStringLiteral("y2"), format1(y2)},
                       {kRotate, format1(degree)}};
}

// Resolves each section against its mount area first and then mirrors it about the centre of all
// the areas together. The entries are grouped by lower-case area id and keep the section number as
// their index.
QVariantMap KROBoxTemplate::getBoxLocates(const QVariantMap& sections, const QVariantList& mountAreas,
                                          bool isHReverse, bool isVReverse)
{
    QVariantMap result;
    const gfx::Rect all = getAllBoxMountArea(mountAreas);
    const double qx = all.midX();
    const double qy = all.midY();
    for (int n = 1; sections.contains(sectionName(n)); ++n) {
        const std::optional<Section> s = parseSection(sections.value(sectionName(n)).toMap(), nullptr);
        // An unreadable section, or one that names an unknown area, is skipped without ending the
        // loop, so the later boxes keep their own numbers.
        if (!s)
            continue;
        const std::optional<QVariantMap> mount = getBoxMountAreaWithId(mountAreas, s->offset);
        if (!mount)
            continue;
        const gfx::Rect r = resolveRect(s->x1, s->y1, s->x2, s->y2, mountAreaFrom(*mount));
        double left = r.minX(), right = r.maxX(), top = r.minY(), bottom = r.maxY();
        float angle = s->rotate;
        if (isHReverse) {
            // Near and far edges swap roles: with the centre at 100, a box from 10 to 60 becomes
            // 140 to 190. The new left edge waits in a local because the old one is still needed
            // for the right.
            const double l = 2 * qx - right;
            right = 2 * qx - left;
            left = l;
            angle = -angle;
        }
        if (isVReverse) {
            const double t = 2 * qy - bottom;
            bottom = 2 * qy - top;
            top = t;
            angle = -angle;
        }
        // The map returns a copy of the list, so the extended list must be inserted again.
        QVariantList list = result.value(s->offset).toList();
        // Negating 0 gives a negative zero; the comparison turns it back into a plain 0.
        list.append(locateEntry(n, {left, top, right - left, bottom - top}, angle == 0.0f ? 0.0f : angle));
        result.insert(s->offset, list);
    }
    return result;
}

// Mirrors the percentages before resolving them, so a box is reflected within its own mount area
// and not about the centre of all the areas, as in getBoxLocates. The result is one flat list in
// section order.
QVariantList KROBoxTemplate::getBoxLocatesAllOffset(const QVariantMap& sections, const QVariantList& mountAreas,
                                                    bool isHReverse, bool isVReverse)
{
    QVariantList result;
    for (int n = 1; sections.contains(sectionName(n)); ++n) {
        const std::optional<Section> s = parseSection(sections.value(sectionName(n)).toMap(), nullptr);
        if (!s)
            continue;
        const std::optional<QVariantMap> mount = getBoxMountAreaWithId(mountAreas, s->offset);
        if (!mount)
            continue;
        float x1 = s->x1, y1 = s->y1, x2 = s->x2, y2 = s->y2, angle = s->rotate;
        if (isHReverse) {
            // A range from 0 to 30 becomes 70 to 100. As 0 and 100 change places, a box edge on
            // the maximal rectangle remains on it after mirroring.
            const float l = 100.0f - x2;
            x2 = 100.0f - x1;
            x1 = l;
            if (angle != 0.0f)
                angle = -angle;
        }
        if (isVReverse) {
            const float t = 100.0f - y2;
            y2 = 100.0f - y1;
            y1 = t;
            if (angle != 0.0f)
                angle = -angle;
        }
        result.append(locateEntry(n, resolveRect(x1, y1, x2, y2, mountAreaFrom(*mount)), angle));
    }
    return result;
}

// The first area with the id wins. An empty result means that no such area exists, whereas a found
// area without mounts gives an empty list.
std::optional<QVariantList> KROBoxTemplate::getBoxAreaWithId(const QVariantList& boxAreas, const QString& boxId)
{
    for (const QVariant& v : boxAreas) {
        const QVariantMap area = v.toMap();
        if (area.value(kBoxArea).toString().compare(boxId, Qt::CaseInsensitive) == 0)
            return area.value(kBoxMountArea).toList();
    }
    return std::nullopt;
}

std::optional<QVariantList> KROBoxTemplate::getBoxAreaWithIdByPointIsHReverseIsVReverseCenterPoint(
    const QVariantList& boxAreas, const QString& boxId, gfx::Point point, bool isHReverse, bool isVReverse,
    gfx::Point centerPoint)
{
    // Reflects the far edge to get the new near edge: about a centre of 100, a rectangle at 10
    // with a width of 50 moves to 140. The size is unchanged.
    const auto mirrored = [&](gfx::Rect r) {
        if (isHReverse)
            r.origin.x = 2 * centerPoint.x - (r.minX() + r.width());
        if (isVReverse)
            r.origin.y = 2 * centerPoint.y - (r.minY() + r.height());
        return r;
    };
    for (const QVariant& v : boxAreas) {
        const QVariantMap area = v.toMap();
        if (area.value(kBoxArea).toString().compare(boxId, Qt::CaseInsensitive) != 0)
            continue;
        QVariantList copies;
        bool hit = false;
        // Every mount is copied and mirrored even after a hit, because the caller receives the
        // complete list. The given areas stay unchanged.
        for (const QVariant& mv : area.value(kBoxMountArea).toList()) {
            QVariantMap mount = mv.toMap();
            const gfx::Rect box = mirrored(gfx::rectFromString(mount.value(kMountBox).toString()));
            const gfx::Rect max = mirrored(gfx::rectFromString(mount.value(kMountMax).toString()));
            hit = hit || pointInRect(point, max);
            mount.insert(kMountBox, gfx::stringFromRect(box));
            mount.insert(kMountMax, gfx::stringFromRect(max));
            copies.append(mount);
        }
        // If the point misses all the mounts, the search goes on, as a later area may carry the
        // same id.
        if (hit)
            return copies;
    }
    return std::nullopt;
}

gfx::Rect KROBoxTemplate::getAllBoxMountArea(const QVariantList& mountAreas)
{
    if (mountAreas.isEmpty())
        return {};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (const QVariant& v : mountAreas) {
        const gfx::Rect r = gfx::rectFromString(v.toMap().value(kMountMax).toString());
        // The first rectangle seeds the bounds; comparing it with the zeros would stretch them to
        // the origin.
        if (first) {
            minX = r.minX();
            minY = r.minY();
            maxX = r.maxX();
            maxY = r.maxY();
            first = false;
            continue;
        }
        minX = std::min(minX, r.minX());
        minY = std::min(minY, r.minY());
        maxX = std::max(maxX, r.maxX());
        maxY = std::max(maxY, r.maxY());
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

std::optional<QVariantMap> KROBoxTemplate::getBoxMountAreaWithId(const QVariantList& mountAreas, const QString& offsetId)
{
    for (const QVariant& v : mountAreas) {
        const QVariantMap m = v.toMap();
        // The case is ignored because parseSection has put the section's id in lower case.
        if (m.value(kMountOffset).toString().compare(offsetId, Qt::CaseInsensitive) == 0)
            return m;
    }
    return std::nullopt;
}

// Searches the maximal rectangles, so a point in the edge zone outside the box rectangle still
// finds its area. Where areas overlap, the first in the list wins.
std::optional<QVariantMap> KROBoxTemplate::getBoxMountAreaWithPoint(const QVariantList& mountAreas, gfx::Point point)
{
    for (const QVariant& v : mountAreas) {
        const QVariantMap m = v.toMap();
        if (pointInRect(point, gfx::rectFromString(m.value(kMountMax).toString())))
            return m;
    }
    return std::nullopt;
}

std::optional<QVariantMap> KROBoxTemplate::getBoxMountAreaWithRectDegree(const QVariantList& mountAreas,
                                                                         const gfx::Rect& rect, double degree)
{
    // The turned box's enclosing rectangle has to fit, not just its centre, so a box that spans
    // two areas is found in neither.
    const gfx::Rect bounds = KROUtilsGeometry::circumscribedRect(rect, degree);
    for (const QVariant& v : mountAreas) {
        const QVariantMap m = v.toMap();
        if (containsRect(gfx::rectFromString(m.value(kMountMax).toString()), bounds))
            return m;
    }
    return std::nullopt;
}

bool KROBoxTemplate::isSquare(const gfx::Rect& rect)
{
    const double w = rect.width();
    const double h = rect.height();
    // The equality test is needed for a rectangle of zero size, which the strict comparison below
    // would refuse. That comparison accepts 95 by 100 but not 90 by 100.
    if (w == h)
        return true;
    return std::min(w, h) > 0.9 * std::max(w, h);
}

// Tells whether the rectangle stands upright once turned: 200 by 100 at 90 degrees does, 100 by
// 200 at 90 does not. Equal sides count as upright until the angle falls in a sideways range,
// which includes 45 and 225 but not 135 and 315.
bool KROBoxTemplate::isVerticalImageOrBox(const gfx::Rect& rect, double degree)
{
    const double a = normalizedDegree(degree);
    const bool sideways = (a >= 45 && a < 135) || (a >= 225 && a < 315);
    if (rect.width() <= rect.height())
        return !sideways;
    return sideways;
}

} // namespace lumora
