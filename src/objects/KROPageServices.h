#pragma once

#include "platform/gfx/Geometry.h"

#include <QString>
#include <QVariantMap>

#include <vector>

namespace lumora {

class KROObject;

// What the drawing objects ask of a page of the book model.
class KROPageServices {
public:
    virtual ~KROPageServices() = default;

    // Snaps one page coordinate (micrometres) to a guide line or the page edge; toH YES for a y
    // value (horizontal guides), NO for an x value. With useLimit the snapped value must stay
    // strictly below (underOrOver NO) or above (YES) limitVal. Changes nothing.
    virtual double getAdsorbValue(double value, bool toH, bool toPageEdge, bool useLimit, double limitVal,
                                  bool underOrOver) const = 0;
    // The page's objects in drawing order, lowest first.
    virtual std::vector<KROObject*> getObjectArray() const = 0;
    virtual qint64 getPageNum() const = 0;
    // Mean scale in percent of a box's or illustration's picture against its size at the page's
    // resolution; 0 when the picture cannot be read. Called from worker threads.
    virtual double magnificationBox(const KROObject* box) const = 0;
    // Marks the page edited. Called from worker threads.
    virtual void setEditFlag() = 0;

    // The temporary text object of the text tool.
    virtual void createTextObjectAt(gfx::Point viewPoint, const QVariantMap& attributes) = 0;
    virtual KROObject* tempTextObject() const = 0;
    virtual void setTextObject() = 0;
    virtual void clearTextObject() = 0;
    virtual void endTextObjectEditing(KROObject* textObject, const QString& beforeText) = 0;
    virtual void setTextToTextObject(KROObject* textObject, const QString& text, bool isAutoEliminate) = 0;

    // Removes the objects, registering their re-insertion for undo.
    virtual void removeObject(const std::vector<KROObject*>& objects) = 0;
};

} // namespace lumora
