#pragma once

// Pages with objects for the page-editing tests: a page description, object makers and a
// snapshot of everything an edit may change, so that undo and redo can be compared with the
// states they must bring back.
#include "ModelTestSupport.h"
#include "foundation/color/ColorRGB.h"
#include "model/page/KROPageObject.h"
#include "model/page/KROUndoManager.h"
#include "objects/KROBoxObject.h"
#include "objects/KROGroupObject.h"
#include "objects/KROLineObject.h"
#include "objects/KROShapeObject.h"
#include "objects/KROTextObject.h"
#include "objects/LORIllustObject.h"

#include <QCoreApplication>
#include <QImage>

#include <memory>
#include <ostream>
#include <vector>

namespace lumora::gfx {
inline std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "{" << r.minX() << ", " << r.minY() << ", " << r.width() << ", " << r.height() << "}";
}
inline std::ostream& operator<<(std::ostream& out, const Point& p) { return out << "(" << p.x << ", " << p.y << ")"; }
} // namespace lumora::gfx

namespace lumora::testing {

inline QVariantMap pageDescription(double width, double height, double dpi, const QVariantList& fillAreas = {})
{
    return {{"WhiteBase", QVariantMap{{"Size", QString("{%1, %2}").arg(width).arg(height)},
                                      {"DPI", QString::number(dpi)},
                                      {"OriginCoord", "{0, 0}"}}},
            {"FillArea", fillAreas},
            {"DataFile_ID", "layout"},
            {"Document_Name", "Page"}};
}

inline std::shared_ptr<KROShapeObject> shape(const gfx::Rect& rect, long type = kObjectTypeRectangle)
{
    auto s = std::make_shared<KROShapeObject>();
    s->createShape(type, rect.origin);
    s->setRect(rect);
    return s;
}

inline std::shared_ptr<KROTextObject> textObject(const QString& content, gfx::Point at)
{
    auto t = std::make_shared<KROTextObject>();
    t->setText(content);
    t->setRect({at, {10000, 5000}});
    return t;
}

inline std::shared_ptr<KROLineObject> line(gfx::Point start, gfx::Point end)
{
    auto l = std::make_shared<KROLineObject>();
    l->setStartPointEndPoint(start, end);
    return l;
}

// One recorded state of an object: what the page's edits change.
struct ObjectState {
    const KROObject* object = nullptr;
    long type = 0;
    gfx::Rect rect;
    double angle = 0;
    bool locked = false;
    gfx::Point start, end;
    QString picture;
    gfx::Point pictureOffset;
    float pictureZoom = 0;
    qint64 pictureTurn = 0;
    bool fixed = false;
    bool autoEliminate = false;
    bool templateImage = false;
    friend bool operator==(const ObjectState&, const ObjectState&) = default;
};

struct PageState {
    std::vector<ObjectState> objects;
    // Each listed group's direct members.
    std::vector<std::vector<const KROObject*>> groups;
    QString board;
    std::vector<QString> colors;
    friend bool operator==(const PageState&, const PageState&) = default;
};

inline PageState snapshot(const KROPageObject& page)
{
    PageState state;
    for (KROObject* o : page.getObjectArray()) {
        ObjectState s;
        s.object = o;
        s.type = o->objectType();
        s.rect = o->getRect();
        s.angle = o->rotateDegree();
        s.locked = o->isLocked();
        s.autoEliminate = o->isAutoEliminate();
        if (auto* l = dynamic_cast<KROLineObject*>(o)) {
            s.start = l->getStartPoint();
            s.end = l->getEndPoint();
        }
        if (auto* b = dynamic_cast<KROBoxObject*>(o)) {
            s.picture = b->imagePath();
            s.pictureOffset = b->imageOffsetInBox();
            // Picture information keeps the zoom in single precision.
            s.pictureZoom = float(b->imageZoomingInBox());
            s.pictureTurn = b->offsetRotateDegree();
            s.fixed = b->isFixed();
            s.templateImage = b->isTemplateImage();
        }
        state.objects.push_back(s);
    }
    for (const auto& g : page.groupObjects())
        state.groups.emplace_back(g->containObjects().begin(), g->containObjects().end());
    state.board = page.getBoardPath();
    for (const auto& c : page.getBackColorArray())
        state.colors.push_back(c->hexString());
    return state;
}

inline void PrintTo(const PageState& state, std::ostream* out)
{
    for (const ObjectState& o : state.objects)
        *out << "\n  " << o.object << " type " << o.type << " rect " << o.rect << " angle " << o.angle << " picture '"
             << o.picture.toStdString() << "' offset (" << o.pictureOffset.x << ", " << o.pictureOffset.y
             << ") zoom " << o.pictureZoom << " turn " << o.pictureTurn << " fixed " << o.fixed;
    *out << "\n  groups " << state.groups.size() << " board '" << state.board.toStdString() << "'";
    for (const QString& c : state.colors)
        *out << " " << c.toStdString();
}

// A page of 2000 x 3000 pixels at 254 dpi (20 x 30 cm) in a clean shell.
class PageTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        shell().systemSettings.insert("DISPLAY_DPI", 72.0);
        page = std::make_unique<KROPageObject>(0, pageDescription(2000, 3000, 254, fillAreas()), nullptr, false);
    }
    virtual QVariantList fillAreas() const { return {}; }

    static void endUserAction() { QCoreApplication::processEvents(); }
    KROUndoManager& undo() const { return *page->undoManager(); }
    double pageWidth() const { return page->getLayerRect().width(); }
    double pageHeight() const { return page->getLayerRect().height(); }

    // A PNG with a red top-left quarter on blue.
    QString picture(const QString& name, int w = 300, int h = 200)
    {
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, x < w / 2 && y < h / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
        const QString path = dir.file(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    std::shared_ptr<KROBoxObject> box(const gfx::Rect& rect, bool fixed, const QString& picturePath = QString())
    {
        std::shared_ptr<KROBoxObject> b;
        if (picturePath.isEmpty())
            b = std::make_shared<KROBoxObject>(fixed);
        else
            b = std::shared_ptr<KROBoxObject>(KROBoxObject::initWithImage(picturePath, fixed).release());
        EXPECT_TRUE(b);
        b->setRect(rect);
        b->fitImageToBox();
        return b;
    }

    std::unique_ptr<KROPageObject> page;
};

} // namespace lumora::testing
