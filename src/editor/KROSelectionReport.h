#pragma once

#include <QVariantMap>

namespace lumora {

class KROPageObject;

// The dictionary the property bar reads to choose its pane ("DOCWNDSELECTOBJECT"): what is
// selected on a page, or the shape being drawn. Lengths in micrometres; rectangles and points
// relative to the page's origin point.
class KROSelectionReport {
public:
    static QString notificationName() { return QStringLiteral("DOCWNDSELECTOBJECT"); }

    // The report of the page's selection; {"AppMenuObjType": -1} plus the page's size entries when
    // nothing is selected or there is no page.
    static QVariantMap selectionReport(const KROPageObject* page);
    // The report of the shape being drawn with the shape tool.
    static QVariantMap drawingReport(const KROPageObject* page);
};

} // namespace lumora
