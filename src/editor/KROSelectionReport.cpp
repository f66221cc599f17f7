/*
 * Describes one object of a page as a dictionary of AppMenu entries. Both public methods pick the
 * object and its kind, let objectReportEntries fill in the geometry and flags, and then add the
 * page's resolution and size. For a selection the pick is the last selected object or its whole
 * group, and the kind turns to mixed when the selected objects differ. Without a page or an
 * object, the answer is kind -1 with the page entries.
 */
#include "editor/KROSelectionReport.h"

#include "model/page/KROPageObject.h"
#include "objects/KROBaseObject.h"
#include "objects/KROGroupObject.h"
#include "objects/KROObjectTypes.h"
#include "objects/PictureObject.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <algorithm>

namespace lumora {

namespace {

// The kind of a selection holding objects of different kinds.
constexpr long kReportKindMixed = 6;

// The page may be null; the entries are then written as zeros, so readers find the keys in every
// report.
void addPageEntries(const KROPageObject* page, QVariantMap* report)
{
    report->insert(QStringLiteral("AppMenuDpi"), QVariant(float(page ? page->getDpi() : 0)));
    report->insert(QStringLiteral("AppMenuWbSize"),
                   QVariant(QSizeF(page ? page->getPageWidth() : 0, page ? page->getPageHeight() : 0)));
}

QVariantMap emptySelectionReport(const KROPageObject* page)
{
    QVariantMap report{{QStringLiteral("AppMenuObjType"), -1}};
    addPageEntries(page, &report);
    return report;
}

// The entries of one reported object: its attributes, rectangle or end points, picture and
// lock state, relative to the origin point.
QVariantMap objectReportEntries(const KROPageObject* page, const KROObject* object, long kind, bool realRect)
{
    QVariantMap attributes;
    gfx::Rect rect = realRect ? object->getRealRectAndAttributes(&attributes) : object->getRectAndAttributes(&attributes);
    const gfx::Point origin = page->originPoint();
    rect.origin.x -= origin.x;
    rect.origin.y -= origin.y;
    // The object's own attributes go in first, so an entry inserted below replaces an attribute of
    // the same key.
    QVariantMap report = attributes;
    // The branch follows the kind passed in, not the object's class. A mixed selection whose last
    // object is a picture box arrives as kind 6 and gets a rectangle, without magnification or
    // fixed state.
    if (kind == kObjectTypeIllust || kind == kObjectTypeBox) {
        const auto* picture = dynamic_cast<const PictureObject*>(object);
        if (picture && picture->hasImage()) {
            // A picture whose image cannot be read reports 100 instead of a computed
            // magnification.
            const double magni = picture->canReadImage() ? page->magnificationBox(object) : 100;
            report.insert(QStringLiteral("AppMenuMagni"), QVariant(float(magni)));
        }
        report.insert(QStringLiteral("AppMenuIsFixd"), picture && picture->isFixed());
        report.insert(QStringLiteral("AppMenuRectangle"), QRectF(rect.minX(), rect.minY(), rect.width(), rect.height()));
    } else if (kind == kObjectTypeLine) {
        const auto* ends = dynamic_cast<const KROGroupObject::LineEnds*>(object);
        const gfx::Point start = ends ? ends->getStartPoint() : gfx::Point{};
        const gfx::Point end = ends ? ends->getEndPoint() : gfx::Point{};
        report.insert(QStringLiteral("AppMenuStartPoint"), QPointF(start.x - origin.x, start.y - origin.y));
        report.insert(QStringLiteral("AppMenuEndPoint"), QPointF(end.x - origin.x, end.y - origin.y));
    } else {
        report.insert(QStringLiteral("AppMenuRectangle"), QRectF(rect.minX(), rect.minY(), rect.width(), rect.height()));
    }
    report.insert(QStringLiteral("AppMenuIsLocked"), object->isLocked());
    report.insert(QStringLiteral("AppMenuObjType"), qint64(kind));
    report.insert(QStringLiteral("AppMenuUnitType"), qint64(page->getUnitType()));
    return report;
}

} // namespace

QVariantMap KROSelectionReport::selectionReport(const KROPageObject* page)
{
    KROObject* last = page ? page->getLastSelectObject() : nullptr;
    if (!last)
        return emptySelectionReport(page);

    KROGroupObject* group = page->groupObject(last);
    // An empty tracker list means no member is picked out inside the group, so the group is
    // reported as a unit.
    const bool wholeGroup = group && group->drawTrackerObjects().empty();
    const std::vector<KROObject*> selection = page->getSelectedObjectArray();
    const KROObject* reported = last;
    long kind = 0;
    if (wholeGroup) {
        reported = group;
        kind = kObjectTypeGroup;
        const std::vector<KROObject*> members = group->allObjects();
        // One selected object outside the group is enough to make the selection mixed.
        for (KROObject* object : selection) {
            if (std::find(members.begin(), members.end(), object) == members.end()) {
                kind = kReportKindMixed;
                break;
            }
        }
    } else {
        kind = last->objectType();
        // With members picked inside a group, only those are compared; otherwise the page's whole
        // selection is.
        const std::vector<KROObject*>& others = group ? group->drawTrackerObjects() : selection;
        // The final entry is the last-selected object itself.
        for (size_t i = 0; i + 1 < others.size(); ++i) {
            // Compares through isEqualObjectType rather than ==, so that method decides which
            // types count as the same kind.
            if (!KROBaseObject::isEqualObjectType(kind, others[i]->objectType())) {
                kind = kReportKindMixed;
                break;
            }
        }
    }

    QVariantMap report = objectReportEntries(page, reported, kind, true);
    // True only while members are picked inside a group; a group selected as a whole reports
    // false.
    report.insert(QStringLiteral("AppMenuIsGrouped"), group && !group->drawTrackerObjects().empty());
    addPageEntries(page, &report);
    return report;
}

// Uses the shape's plain rectangle, where selectionReport asks for the real one, and adds no
// AppMenuIsGrouped entry.
QVariantMap KROSelectionReport::drawingReport(const KROPageObject* page)
{
    KROObject* shape = page ? page->tempShapeObject() : nullptr;
    if (!shape)
        return emptySelectionReport(page);
    QVariantMap report = objectReportEntries(page, shape, shape->objectType(), false);
    addPageEntries(page, &report);
    return report;
}

} // namespace lumora
