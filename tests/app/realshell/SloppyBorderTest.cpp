// Sloppy borders as the user sees them in the real window: the sample book's framed picture on
// page 2 drawn with its brown ragged frame around the picture, and the border carried to another
// picture by Copy and Paste Image Effect.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/realshell/RealShellFixture.h"
#include "editor/KRODocumentView.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"

#include <QApplication>
#include <QImage>

using namespace lumora;
using namespace lumora::testing;

namespace {

class SloppyBorders : public RealShell {
protected:
    // The page's image boxes, top to bottom.
    std::vector<KROBoxObject*> boxes() const
    {
        std::vector<KROBoxObject*> found;
        for (KROObject* object : page()->getObjectArray())
            if (auto* box = dynamic_cast<KROBoxObject*>(object))
                found.push_back(box);
        std::sort(found.begin(), found.end(),
                  [](KROBoxObject* a, KROBoxObject* b) { return a->getRect().minY() < b->getRect().minY(); });
        return found;
    }

    // The box's rectangle in the view's pixels.
    QRectF onScreen(const KROBoxObject& box) const
    {
        const gfx::Rect r = page()->getViewRectFromLayerRect(box.getRect());
        return {r.minX(), r.minY(), r.width(), r.height()};
    }

    QImage shot()
    {
        view()->repaint();
        waitForPictures();
        return view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The share of brown pixels (the border colour over the page) along the box's left and right
    // margins, at a tenth of the margin's depth steps from the outer edge inwards.
    static double brownInMargins(const QImage& image, const QRectF& box)
    {
        int brown = 0, all = 0;
        for (double fy = 0.2; fy <= 0.8; fy += 0.02)
            for (double fx : {0.04, 0.045, 0.05, 0.95, 0.955, 0.96}) {
                const QPoint p(int(box.left() + box.width() * fx), int(box.top() + box.height() * fy));
                if (!image.rect().contains(p))
                    continue;
                const QColor c(image.pixel(p));
                ++all;
                brown += c.red() - c.green() >= 22 && c.green() - c.blue() >= 12 && c.red() < 190 ? 1 : 0;
            }
        return all ? double(brown) / all : 0;
    }
};

} // namespace

TEST_F(SloppyBorders, TheSampleBooksFramedPictureShowsItsBorder)
{
    showPage(2);
    const std::vector<KROBoxObject*> found = boxes();
    ASSERT_GE(found.size(), 2u);
    KROBoxObject* framed = found.back();
    ASSERT_TRUE(framed->isAppliedSloppyBorder());
    const QImage image = shot();
    const QRectF at = onScreen(*framed);
    ASSERT_GT(at.width(), 100) << "the page is shown large enough to read";
    EXPECT_GT(brownInMargins(image, at), 0.7) << "the brown frame in the box's margins";
    // Inside, the picture with its red corner at the top left, not covered by the frame.
    const QRectF inner(at.left() + at.width() * 0.1, at.top() + at.height() * 0.12, at.width() * 0.8, at.height() * 0.76);
    const QColor corner(image.pixel(QPoint(int(inner.left() + 3), int(inner.top() + 3))));
    EXPECT_TRUE(corner.red() > 200 && corner.green() < 60) << corner.name().toStdString();
    EXPECT_LT(brownInMargins(image, inner), 0.3);
}

TEST_F(SloppyBorders, PasteImageEffectCarriesTheBorderToAnotherPicture)
{
    showPage(2);
    std::vector<KROBoxObject*> found = boxes();
    ASSERT_GE(found.size(), 2u);
    KROBoxObject* framed = found.back();
    KROBoxObject* other = found.front();
    ASSERT_FALSE(other->isAppliedSloppyBorder());
    const QRectF before = onScreen(*other);
    EXPECT_LT(brownInMargins(shot(), before), 0.2);

    click(onScreen(*framed).center());
    ASSERT_EQ(page()->getSelectedObjectArray().size(), 1u);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    click(before.center());
    ASSERT_EQ(page()->getSelectedObjectArray().size(), 1u);
    ASSERT_EQ(page()->getSelectedObjectArray().front(), other);
    ASSERT_TRUE(choose(2, 5)) << "Paste Image Effect with a copied picture";
    ASSERT_TRUE(other->isAppliedSloppyBorder());
    page()->resetSelectedObjects();
    EXPECT_GT(brownInMargins(shot(), onScreen(*other)), 0.7);
}
