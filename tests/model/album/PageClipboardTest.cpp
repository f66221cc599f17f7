// The object clipboard: what a copy holds, pastes across resolutions, the paste offsets and the
// pointer, the limits, the stacking order of pasted objects and the states pasted objects arrive in.
#include "model/PageTestSupport.h"

#include "effects/ImageEffect.h"
#include "model/album/KROAlbumObject.h"
#include "platform/NotificationCenter.h"
#include "foundation/utils/KROUtils.h"

using namespace lumora;
using namespace lumora::testing;

namespace {

class PageClipboard : public PageTest {
protected:
    static std::unique_ptr<KROPageObject> pageAt(double dpi, double width = 3000, double height = 3000)
    {
        return std::make_unique<KROPageObject>(0, pageDescription(width, height, dpi), nullptr, false);
    }
    static void selectAll(KROPageObject& p)
    {
        p.resetSelectedObjects();
        for (qint64 i = 0; i < p.totalObjectCount(); ++i)
            p.selectObject(i, true);
    }
    static gfx::Rect pixels(const gfx::Rect& r, double dpi)
    {
        return KROUtils::convertMicroMUnitToFromRect(KROUtils::kUnitPixel, r, dpi);
    }
    static void expectNear(const gfx::Rect& a, const gfx::Rect& b, double tolerance)
    {
        EXPECT_NEAR(a.minX(), b.minX(), tolerance);
        EXPECT_NEAR(a.minY(), b.minY(), tolerance);
        EXPECT_NEAR(a.width(), b.width(), tolerance);
        EXPECT_NEAR(a.height(), b.height(), tolerance);
    }
    // The page-unit offset of the n-th menu paste after a copy at this page's resolution.
    gfx::Point menuOffset(int pastes) const
    {
        gfx::Point offset;
        for (int i = 0; i < pastes; ++i)
            offset = KROPageObject::shiftPoint(offset);
        return KROUtils::convertMicroMUnitFromFromPoint(KROUtils::kUnitPixel, offset, page->getDpi());
    }
};

} // namespace

TEST_F(PageClipboard, APasteAtAnotherResolutionKeepsThePixelSizes)
{
    auto source = pageAt(350);
    const gfx::Rect frame{25400, 12700, 50800, 25400}; // 350 x 175 at (350, 175) pixels at 350 dpi
    source->addObjectNotUpdate(shape(frame));
    selectAll(*source);
    const QVariantMap clipboard = source->getSelectedSortObjectDict(false);
    const QRectF stored = clipboard.value("rectArray").toList().value(0).toRectF();
    EXPECT_NEAR(stored.x(), 350, 1e-3);
    EXPECT_NEAR(stored.width(), 700, 1e-3);

    auto target = pageAt(300);
    int status = -1;
    target->pasteObjects(clipboard, {0, 0}, {}, true, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(target->totalObjectCount(), 1);
    const gfx::Rect pasted = target->getObjectArray()[0]->getRect();
    expectNear(pixels(pasted, 300), {350, 175, 700, 350}, 1e-2);
    // The same pixels at a lower resolution cover more of the page: page units grow by 350 / 300.
    EXPECT_NEAR(pasted.width(), frame.width() * 350 / 300, 1);
}

TEST_F(PageClipboard, MenuPastesStepOnAHundredPixelsEachAndThePointerTakesTheTurnedBox)
{
    auto turned = shape({20000, 20000, 40000, 10000});
    turned->setRotateDegree(90);
    page->addObjectNotUpdate(turned);
    page->selectObject(0, false);
    const QVariantMap clipboard = page->getSelectedSortObjectDict(false);
    const gfx::Rect frame = turned->getRect();

    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        int status = -1;
        page->pasteObjects(clipboard, menuOffset(n), {}, true, &status);
        endUserAction();
        EXPECT_EQ(status, 0);
        ASSERT_EQ(page->totalObjectCount(), 1 + n);
        const gfx::Rect pasted = page->getObjectArray().back()->getRect();
        // 100 and 200 pixels right and down: 10 and 20 mm at 254 dpi.
        EXPECT_NEAR(pasted.minX(), frame.minX() + 10000 * n, 1);
        EXPECT_NEAR(pasted.minY(), frame.minY() + 10000 * n, 1);
        EXPECT_EQ(page->getSelectedObjectArray(), std::vector<KROObject*>{page->getObjectArray().back()});
    }

    int status = -1;
    page->pasteObjects(clipboard, {100000, 120000}, {}, false, &status);
    const KROObject* atPointer = page->getObjectArray().back();
    const gfx::Rect box = KROPageObject::boundingRectOfUnit(atPointer);
    EXPECT_NEAR(box.minX(), 100000, 1);
    EXPECT_NEAR(box.minY(), 120000, 1);
    EXPECT_DOUBLE_EQ(atPointer->rotateDegree(), 90);

    // Each paste is one undo step.
    const PageState beforeUndo = snapshot(*page);
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(page->totalObjectCount(), 3);
    ASSERT_TRUE(undo().redo());
    EXPECT_EQ(snapshot(*page), beforeUndo);
}

TEST_F(PageClipboard, APasteOverTheLimitsAddsNothing)
{
    struct Case {
        const char* what;
        int onPage;
        bool boxesOnPage;
        int copied;
        bool boxesCopied;
        int status;
    };
    const Case cases[] = {
        {"10 objects onto 250", 250, false, 10, false, 1},
        {"5 objects onto 250", 250, false, 5, false, 0},
        {"5 boxes onto 98 boxes", 98, true, 5, true, 2},
        {"2 boxes onto 98 boxes", 98, true, 2, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = pageAt(254);
        for (int i = 0; i < c.copied; ++i) {
            const gfx::Rect r{10000.0 + i * 100, 10000, 5000, 5000};
            source->addObjectNotUpdate(c.boxesCopied ? box(r, false) : std::shared_ptr<KROObject>(shape(r)));
        }
        selectAll(*source);
        const QVariantMap clipboard = source->getSelectedSortObjectDict(false);

        auto target = pageAt(254);
        for (int i = 0; i < c.onPage; ++i) {
            const gfx::Rect r{10000, 10000, 5000, 5000};
            target->addObjectNotUpdate(c.boxesOnPage ? box(r, false) : std::shared_ptr<KROObject>(shape(r)));
        }
        int status = -1;
        target->pasteObjects(clipboard, {}, {}, true, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(target->totalObjectCount(), c.onPage + (c.status == 0 ? c.copied : 0));
        EXPECT_EQ(target->undoManager()->canUndo(), c.status == 0);
        endUserAction();
    }
}

TEST_F(PageClipboard, CopyKeepsLockedObjectsAndCutLeavesThemOut)
{
    for (int i = 0; i < 2; ++i) {
        auto s = shape({10000.0 + i * 20000, 10000, 10000, 10000});
        s->setLocked(true);
        page->addObjectNotUpdate(s);
    }
    page->addObjectNotUpdate(shape({10000, 50000, 10000, 10000}));
    for (qint64 i = 0; i < 3; ++i)
        page->selectObject(i, true);

    const QVariantMap copy = page->getSelectedSortObjectDict(false);
    EXPECT_EQ(copy.value("copyArray").toList().size(), 3);
    EXPECT_EQ(copy.value("zorderArray").toList(), (QVariantList{0ull, 1ull, 2ull}));
    const QVariantMap cut = page->getSelectedSortObjectDict(true);
    EXPECT_EQ(cut.value("copyArray").toList().size(), 1);
    EXPECT_EQ(cut.value("zorderArray").toList(), (QVariantList{2ull}));

    page->resetSelectedObjects();
    page->selectObject(0, true);
    page->selectObject(1, true);
    // Nothing left to copy: no lists at all.
    EXPECT_FALSE(page->getSelectedSortObjectDict(true).contains("copyArray"));
}

TEST_F(PageClipboard, PastedObjectsArriveUnlockedAndFreeUnlessTheyComeWithTheirGroup)
{
    const QString picturePath = picture("photo.png");
    auto lone = box({10000, 10000, 30000, 20000}, true, picturePath);
    lone->setLocked(true);
    page->addObjectNotUpdate(lone);
    page->selectObject(0, false);
    const QVariantMap single = page->getSelectedSortObjectDict(false);

    auto member = box({10000, 60000, 30000, 20000}, true, picturePath);
    member->setLocked(true);
    auto other = shape({50000, 60000, 10000, 10000});
    page->addObjectNotUpdate(member);
    page->addObjectNotUpdate(other);
    page->resetSelectedObjects();
    page->addGroupWithGroupObject(std::make_shared<KROGroupObject>(std::vector<KROObject*>{member.get(), other.get()}));
    const QVariantMap grouped = page->getSelectedSortObjectDict(false);
    EXPECT_EQ(grouped.value("copyGroupArray").toList().size(), 1);
    EXPECT_EQ(grouped.value("containCopyArray").toList().size(), 2);
    EXPECT_FALSE(grouped.contains("copyImageEffect"));

    auto target = std::make_unique<KROPageObject>(0, pageDescription(2000, 3000, 254), nullptr, false);
    int status = -1;
    target->pasteObjects(single, {}, {}, true, &status);
    ASSERT_EQ(target->totalObjectCount(), 1);
    auto* pastedLone = dynamic_cast<KROBoxObject*>(target->getObjectArray()[0]);
    ASSERT_TRUE(pastedLone);
    EXPECT_FALSE(pastedLone->isLocked());
    EXPECT_FALSE(pastedLone->isFixed());
    EXPECT_EQ(pastedLone->imagePath(), lone->imagePath());
    endUserAction();

    target->pasteObjects(grouped, {}, {}, true, &status);
    ASSERT_EQ(target->totalObjectCount(), 3);
    ASSERT_EQ(target->groupObjects().size(), 1u);
    const std::vector<KROObject*> members = target->groupObjects()[0]->allObjects();
    ASSERT_EQ(members.size(), 2u);
    auto* pastedMember = dynamic_cast<KROBoxObject*>(members[0]);
    ASSERT_TRUE(pastedMember);
    EXPECT_NE(pastedMember, member.get());
    EXPECT_TRUE(pastedMember->isLocked());
    EXPECT_TRUE(pastedMember->isFixed());
    // The group's members are the page's own objects.
    for (KROObject* m : members)
        EXPECT_NE(target->getObjectIndex(m), KROPageObject::kNotFound);

    // The pasted group is one step: undo takes it away whole, redo brings it back grouped.
    endUserAction();
    ASSERT_TRUE(target->undoManager()->undo());
    EXPECT_EQ(target->totalObjectCount(), 1);
    EXPECT_TRUE(target->groupObjects().empty());
    ASSERT_TRUE(target->undoManager()->redo());
    EXPECT_EQ(target->totalObjectCount(), 3);
    ASSERT_EQ(target->groupObjects().size(), 1u);
    EXPECT_EQ(target->groupObjects()[0]->allObjects(), members);
}

TEST_F(PageClipboard, ACutGroupPastesWithoutItsLockedMembers)
{
    auto locked = shape({10000, 10000, 10000, 10000});
    locked->setLocked(true);
    auto free = shape({30000, 10000, 10000, 10000});
    page->addObjectNotUpdate(locked);
    page->addObjectNotUpdate(free);
    page->addGroupWithGroupObject(std::make_shared<KROGroupObject>(std::vector<KROObject*>{locked.get(), free.get()}));
    const QVariantMap cut = page->getSelectedSortObjectDict(true);
    EXPECT_EQ(cut.value("containCopyArray").toList().size(), 1);

    auto target = std::make_unique<KROPageObject>(0, pageDescription(2000, 3000, 254), nullptr, false);
    int status = -1;
    target->pasteObjects(cut, {}, {}, true, &status);
    ASSERT_EQ(target->totalObjectCount(), 1);
    // No group may point at an object that is not on the page.
    for (const auto& group : target->groupObjects())
        for (KROObject* m : group->allObjects())
            EXPECT_NE(target->getObjectIndex(m), KROPageObject::kNotFound);
}

TEST_F(PageClipboard, PastedObjectsGoBelowThePagesTextsAndPastedTextsOnTop)
{
    page->addObjectNotUpdate(shape({10000, 10000, 10000, 10000}));
    page->addObjectNotUpdate(textObject("on top", {10000, 30000}));
    auto source = std::make_unique<KROPageObject>(0, pageDescription(2000, 3000, 254), nullptr, false);
    auto copiedShape = shape({50000, 10000, 10000, 10000});
    auto copiedText = textObject("copied", {50000, 40000});
    source->addObjectNotUpdate(copiedShape);
    source->addObjectNotUpdate(copiedText);
    selectAll(*source);
    int status = -1;
    page->pasteObjects(source->getSelectedSortObjectDict(false), {}, {}, true, &status);
    ASSERT_EQ(page->totalObjectCount(), 4);
    const std::vector<KROObject*> list = page->getObjectArray();
    EXPECT_EQ(list[0]->objectType(), kObjectTypeRectangle);
    EXPECT_EQ(list[1]->objectType(), kObjectTypeRectangle); // the pasted shape, below the page's text
    EXPECT_EQ(list[2]->objectType(), kObjectTypeText);
    EXPECT_EQ(dynamic_cast<KROTextObject*>(list[3])->text(), "copied");
}

TEST_F(PageClipboard, PastingTheEffectOnlyDressesTheSelection)
{
    const QString picturePath = picture("photo.png");
    auto dressed = box({10000, 10000, 30000, 20000}, false, picturePath);
    const auto red = ColorRGB::colorRGBWithRed(255, 0, 0);
    dressed->setSloppyBorderFromPathOriginalPathFromColorChangeBoxSize(KROUtils::sloppyBorderBaseImagePath(),
                                                                       "/materials/frame.png", "/orig/frame.png",
                                                                       red.get(), false);
    dressed->imageEffect()->isEnableTone = 1;
    page->addObjectNotUpdate(dressed);
    page->selectObject(0, false);
    const QVariantMap clipboard = page->getSelectedSortObjectDict(false);
    ASSERT_TRUE(clipboard.contains("copyImageEffect"));
    EXPECT_EQ(clipboard.value("sloppyDic").toMap().value("sloppyImageOriginalPath").toString(), "/orig/frame.png");
    EXPECT_TRUE(clipboard.value("stencilDic").toMap().isEmpty());

    auto plain = box({10000, 50000, 30000, 20000}, false, picturePath);
    page->addObjectNotUpdate(plain);
    page->selectObject(1, false);
    page->pasteCopyInfoDic(clipboard);
    EXPECT_EQ(plain->sloppyImagePath(), "/materials/frame.png");
    EXPECT_EQ(plain->sloppyImageOriginalPath(), "/orig/frame.png");
    ASSERT_TRUE(plain->sloppyColor());
    EXPECT_TRUE(plain->sloppyColor()->isEqualToColorRGB(*red));
    EXPECT_EQ(plain->imageEffect()->isEnableTone, 1);
    endUserAction();
    ASSERT_TRUE(undo().undo());
    EXPECT_FALSE(plain->isAppliedSloppyBorder());
    EXPECT_EQ(plain->imageEffect()->isEnableTone, 0);
}

TEST_F(PageClipboard, TheAlbumKeepsTheCopyAndCountsTheMenuPasteOffset)
{
    KROAlbumObject album;
    EXPECT_FALSE(album.copyMode());
    const QString picturePath = picture("photo.png");
    auto source = box({10000, 10000, 30000, 20000}, false, picturePath);
    source->imageEffect()->isEnableTone = 1;
    page->addObjectNotUpdate(source);
    page->selectObject(0, false);
    NotificationCenter::defaultCenter().post("CopyModeNotification", {}, page->getSelectedSortObjectDict(false));
    ASSERT_TRUE(album.copyMode());
    ASSERT_TRUE(album.copyModeEffect());
    EXPECT_EQ(album.storedImageEffect()->isEnableTone, 1);

    // The view's menu paste: the album's next offset, pixels at this page's resolution.
    for (int n = 1; n <= 2; ++n) {
        const gfx::Point offset = album.getCopyOffsetPoint();
        EXPECT_EQ(offset, (gfx::Point{100.0 * n, 100.0 * n}));
        int status = -1;
        page->pasteObjects(album.storedInfoDict(),
                           KROUtils::convertMicroMUnitFromFromPoint(KROUtils::kUnitPixel, offset, page->getDpi()), {},
                           true, &status);
        const gfx::Rect pasted = page->getObjectArray().back()->getRect();
        EXPECT_NEAR(pixels(pasted, page->getDpi()).minX(), 100.0 + 100 * n, 1e-3);
        EXPECT_NEAR(pixels(pasted, page->getDpi()).minY(), 100.0 + 100 * n, 1e-3);
    }
    EXPECT_EQ(page->totalObjectCount(), 3);

    // A new copy starts the offsets again; one without an image box holds no effect.
    page->resetSelectedObjects();
    page->selectObject(0, true);
    page->selectObject(1, true);
    NotificationCenter::defaultCenter().post("CopyModeNotification", {}, page->getSelectedSortObjectDict(false));
    EXPECT_FALSE(album.copyModeEffect());
    EXPECT_EQ(album.getCopyOffsetPoint(), (gfx::Point{100, 100}));
}
