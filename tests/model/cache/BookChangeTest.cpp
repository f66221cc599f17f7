// What pages do for the book as a whole: carrying content to another product, the picture files
// of linked projects, the checks before an order and mirroring in flip areas.
#include "model/PageTestSupport.h"
#include "model/cache/KROOrganizerData.h"
#include "platform/NotificationCenter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace lumora {
namespace {

using testing::pageDescription;
using testing::shape;
using testing::textObject;

class BookChange : public testing::PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        page->setFinishAreaRect({0, 0, 2000, 3000}); // 200 x 300 mm
    }
    static std::unique_ptr<KROPageObject> product(double width, double height)
    {
        auto target = std::make_unique<KROPageObject>(0, pageDescription(width, height, 254), nullptr, false);
        target->setFinishAreaRect({0, 0, width, height});
        return target;
    }
    static double turned(double angle)
    {
        const double a = std::fmod(angle, 360.0);
        return a < 0 ? a + 360 : a;
    }
};

TEST_F(BookChange, ContentIsScaledUniformlyAndCentredOnTheOtherAxis)
{
    page->addObjectNotUpdate(shape({10000, 20000, 50000, 40000}));
    struct Case {
        double width, height; // pixels at 254 dpi: 10 per millimetre
        double factor;
        gfx::Point shift;
    };
    const Case cases[] = {
        {4000, 3000, 1, {100000, 0}}, // 400 x 300 mm: SF.width x (2 - 1) x 0.5 to the right
        {2000, 6000, 1, {0, 150000}}, // 200 x 600 mm: down by 150 mm
        {1000, 1500, 0.5, {0, 0}},
        {3000, 3000, 1, {0, 0}}, // limited by the height: 1, centred across the extra 100 mm
    };
    for (const Case& c : cases) {
        const auto target = product(c.width, c.height);
        double factor = 0;
        gfx::Point offset;
        target->conversionFit(*page, &factor, &offset);
        target->convPageObject(*page);
        ASSERT_EQ(target->getObjectArray().size(), 1u);
        const gfx::Rect r = target->getObjectArray()[0]->getRect();
        const double extraX = c.width == 3000 ? 50000 : 0;
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        EXPECT_NEAR(factor, c.factor, 1e-6);
        EXPECT_NEAR(r.minX(), 10000 * c.factor + c.shift.x + extraX, 1);
        EXPECT_NEAR(r.minY(), 20000 * c.factor + c.shift.y, 1);
        EXPECT_NEAR(r.width(), 50000 * c.factor, 1);
        EXPECT_NEAR(r.height(), 40000 * c.factor, 1);
    }
}

TEST_F(BookChange, ConversionKeepsNestedGroupsAndTheUndoableOneGoesBack)
{
    auto a = shape({10000, 10000, 20000, 20000});
    auto b = shape({40000, 10000, 20000, 20000});
    auto t = textObject("title", {10000, 50000});
    page->addObjectNotUpdate(a);
    page->addObjectNotUpdate(b);
    page->addObjectNotUpdate(t);
    auto inner = std::make_shared<KROGroupObject>(std::vector<KROObject*>{a.get(), b.get()});
    auto outer = std::make_shared<KROGroupObject>(std::vector<KROObject*>{inner.get(), t.get()});
    outer->setRotateDegree(20);
    page->addGroupObject(inner);
    page->addGroupObject(outer);
    page->setFileId("source");

    for (const bool undoable : {false, true}) {
        const auto target = product(4000, 3000);
        auto before = shape({1000, 1000, 5000, 5000});
        target->addObjectNotUpdate(before);
        if (undoable)
            target->convPageObjectForUndo(*page, QString(), false);
        else
            target->convPageObject(*page);
        endUserAction();
        SCOPED_TRACE(undoable ? "undoable" : "plain");
        const std::vector<KROObject*> objects = target->getObjectArray();
        ASSERT_EQ(objects.size(), 3u);
        EXPECT_EQ(target->getFileId(), "source");
        ASSERT_EQ(target->groupObjects().size(), 2u);
        const KROGroupObject& outerCopy = *target->groupObjects()[1];
        ASSERT_EQ(outerCopy.containObjects().size(), 2u);
        EXPECT_EQ(outerCopy.containObjects()[0], target->groupObjects()[0].get());
        EXPECT_EQ(outerCopy.containObjects()[1], objects[2]);
        EXPECT_FLOAT_EQ(outerCopy.rotateDegree(), 20);
        EXPECT_EQ(target->groupObjects()[0]->containObjects(), (std::vector<KROObject*>{objects[0], objects[1]}));
        EXPECT_FALSE(target->objectSelecting());
        if (undoable) {
            ASSERT_TRUE(target->undoManager()->undo());
            ASSERT_EQ(target->getObjectArray().size(), 1u);
            EXPECT_EQ(target->getObjectArray()[0], before.get());
        }
    }
}

// Magnifications exactly at a limit are fine; just past it the icon shows.
class FixedMagnificationPage : public KROPageObject {
public:
    using KROPageObject::KROPageObject;
    double magnificationBox(const KROObject*) const override { return magnification; }
    double magnification = 100;
};

TEST_F(BookChange, CautionIconOutsideTheMagnificationLimits)
{
    FixedMagnificationPage limits(0, pageDescription(2000, 3000, 254), nullptr, false);
    auto box = std::make_shared<KROBoxObject>(false);
    box->setRect({10000, 20000, 30000, 30000});
    limits.addObjectNotUpdate(box);
    const gfx::Point iconAt = limits.getViewRectFromLayerRect(box->getRealRect()).origin;
    struct Case {
        double magnification;
        qint64 maxLimit;
        bool caution;
    };
    const Case cases[] = {{500, 0, false}, {500.1, 0, true}, {50, 0, false}, {49.9, 0, true},
                          {100, 0, false}, {400, 300, true}, {300, 300, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.magnification);
        shell().systemSettings["CAUTION_LIMIT_RATIO"] =
            c.maxLimit ? QVariantMap{{"MAX_LIMIT", c.maxLimit}} : QVariantMap();
        limits.magnification = c.magnification;
        const gfx::Rect boxIcon = limits.calcCautionIconRectBox(box.get());
        const gfx::Rect illustIcon = limits.calcCautionIconRectIllust(box.get());
        if (c.caution) {
            EXPECT_EQ(boxIcon.origin, iconAt);
            EXPECT_FALSE(boxIcon.isEmpty());
        } else {
            EXPECT_EQ(boxIcon, gfx::Rect());
        }
        EXPECT_EQ(illustIcon, boxIcon);
    }
}

TEST_F(BookChange, PicturesGoIntoTheLinkedProjectLayout)
{
    const QString folder = dir.file("Book");
    page->setIOFileName("page01");
    auto organizerBox = box({10000, 10000, 30000, 30000}, false, picture("o3.png"));
    auto first = box({50000, 10000, 30000, 30000}, false, picture("a.png"));
    auto second = box({90000, 10000, 30000, 30000}, false, picture("b.png"));
    page->addObjectNotUpdate(organizerBox);
    page->addObjectNotUpdate(first);
    page->addObjectNotUpdate(second);
    std::vector<std::shared_ptr<KROOrganizerData>> organizer;
    for (const QString& cache : {picture("o1.png"), picture("o2.png"), organizerBox->imagePath()}) {
        organizer.push_back(std::make_shared<KROOrganizerData>());
        organizer.back()->setOriginalPath(cache);
        organizer.back()->setCachePath(cache);
    }
    page->setOrganizerData(organizer);
    QDir().mkpath(folder + "/Picture");
    QFile(folder + "/Picture/page01-1.png").open(QIODevice::WriteOnly); // taken already

    QStringList failures;
    EXPECT_TRUE(page->moveToPackageFormatForAllImageFile(folder, true, &failures)) << failures.join("\n").toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/Picture/page01-2.png.page01-3.png.lnk").isFile());
    EXPECT_EQ(QFileInfo(folder + "/Picture/page01-2.png.page01-3.png.lnk").size(), 0);
    EXPECT_EQ(first->imagePath(), folder + "/Picture/page01-3.png");
    EXPECT_EQ(second->imagePath(), folder + "/Picture/page01-4.png");
    EXPECT_EQ(organizerBox->imagePath(), folder + "/Picture/Organizer/page01-3.png");
    for (int k = 1; k <= 3; ++k) {
        const QString target = folder + QString("/Picture/Organizer/page01-%1.png").arg(k);
        EXPECT_TRUE(QFileInfo(target).isFile()) << k;
        EXPECT_EQ(organizer[size_t(k - 1)]->cachePath(), target);
        EXPECT_EQ(organizer[size_t(k - 1)]->originalPath(), target);
    }
    QString missing;
    EXPECT_TRUE(page->existAllImageFilePath(&missing)) << missing.toStdString();
}

// A copy that cannot be made is reported, and the box is not pointed at a file never written.
TEST_F(BookChange, AFailedPackageCopyIsReported)
{
    const QString folder = dir.file("Book");
    page->setIOFileName("page01");
    auto kept = box({10000, 10000, 30000, 30000}, false, picture("a.png"));
    auto lost = box({50000, 10000, 30000, 30000}, false, picture("b.png"));
    page->addObjectNotUpdate(kept);
    page->addObjectNotUpdate(lost);
    const QString lostPath = lost->imagePath();
    ASSERT_TRUE(QFile::remove(lostPath));

    QStringList failures;
    EXPECT_FALSE(page->moveToPackageFormatForAllImageFile(folder, true, &failures));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(lostPath)) << failures[0].toStdString();
    EXPECT_EQ(kept->imagePath(), folder + "/Picture/page01-1.png");
    EXPECT_EQ(lost->imagePath(), lostPath);
    QString missing;
    EXPECT_FALSE(page->existAllImageFilePath(&missing));
    EXPECT_EQ(missing, lostPath);
}

TEST_F(BookChange, MirroringInAFlipArea)
{
    struct Case {
        double angle, mirrored;
    };
    for (const Case c : {Case{90, 90}, Case{30, -30}, Case{300, -120}, Case{0, 0}, Case{180, -180}}) {
        SCOPED_TRACE(c.angle);
        auto s = shape({10000, 10000, 20000, 10000});
        s->setRotateDegree(c.angle);
        page->addObjectNotUpdate(s);
        // Flip area: the left half of the page, 100 mm wide: the axis is x = 50 mm.
        const gfx::Rect area(0, 0, 1000, 3000);
        ASSERT_EQ(page->getObjectArrayInFlipRect(area), std::vector<KROObject*>{s.get()});
        page->flipObjects(1, {s.get()}, area);
        endUserAction();
        EXPECT_NEAR(s->getRect().minX(), 70000, 0.01);
        EXPECT_NEAR(turned(s->rotateDegree()), turned(c.mirrored), 1e-4);
        // The undo puts the former angle back, also where mirroring twice would not.
        ASSERT_TRUE(page->undoManager()->undo());
        EXPECT_NEAR(turned(s->rotateDegree()), turned(c.angle), 1e-4);
        EXPECT_NEAR(s->getRect().minX(), 10000, 0.01);
        ASSERT_TRUE(page->undoManager()->redo());
        EXPECT_NEAR(turned(s->rotateDegree()), turned(c.mirrored), 1e-4);
        page->removeObjectAbsolutely({s.get()});
        endUserAction();
    }

    auto l = testing::line({10000, 10000}, {30000, 20000});
    page->addObjectNotUpdate(l);
    page->flipObjects(2, {l.get()}, {0, 0, 2000, 1000}); // axis y = 50 mm
    EXPECT_NEAR(l->getStartPoint().y, 90000, 0.01);
    EXPECT_NEAR(l->getEndPoint().y, 80000, 0.01);
    EXPECT_NEAR(l->getStartPoint().x, 10000, 0.01);
    endUserAction();
    page->undoManager()->removeAllActions();
    page->flipObjects(2, {}, {0, 0, 2000, 1000});
    endUserAction();
    EXPECT_FALSE(page->undoManager()->canUndo());
}

TEST_F(BookChange, FlipAreasByTheirShownName)
{
    page->setPageInfo({});
    EXPECT_EQ(page->getFlipAreaRectFromName("Left"), gfx::Rect());
    EXPECT_TRUE(page->getObjectArrayInFlipRect(page->getFlipAreaRectFromName("Left")).empty());
}

TEST_F(BookChange, PicturesChangedAfterTheLastLinkageMarkThePageForTheProof)
{
    auto b = box({10000, 10000, 30000, 30000}, false, picture("a.png"));
    page->addObjectNotUpdate(b);
    struct Case {
        QString linkage;
        bool marked;
    };
    const QString past = QDateTime::currentDateTimeUtc().addDays(-1).toString("yyyyMMddHHmmss");
    const QString future = QDateTime::currentDateTimeUtc().addDays(1).toString("yyyyMMddHHmmss");
    for (const Case& c : {Case{"", false}, Case{"garbage", false}, Case{past, true}, Case{future, false}}) {
        SCOPED_TRACE(c.linkage.toStdString());
        page->cancelProofBookEditFlag();
        page->setLastLinkageTime(c.linkage);
        page->checkUpdatingthumbnails();
        EXPECT_EQ(page->isProofBookEditFlag(), c.marked);
    }
}

TEST_F(BookChange, PicturePathsAndFontsInUse)
{
    auto b = box({10000, 10000, 30000, 30000}, false, picture("a.jpg"));
    auto t = textObject("words", {10000, 60000});
    page->addObjectNotUpdate(b);
    page->addObjectNotUpdate(t);
    EXPECT_EQ(page->usingImagePath(), QStringList{b->imageOriginalPath()});
    ASSERT_EQ(page->usingTextFont().size(), 1);
    EXPECT_EQ(page->usingTextFont()[0], t->attribute("AppMenuFontFamily").toString());
    EXPECT_FALSE(page->reloadImageIfHeic());

    const QVariantMap paths = page->allImageFilePath();
    EXPECT_EQ(paths.value("Object").toList().size(), 2);
    page->setAllImageFilePath(paths);
    EXPECT_EQ(page->usingImagePath(), QStringList{b->imageOriginalPath()});
}

} // namespace
} // namespace lumora

namespace lumora {
namespace {

class BookChecks : public testing::PageTest {};

TEST_F(BookChecks, HeicPicturesAreReloadedInsideGroupsToo)
{
    // The reload goes by the extension, whatever case it is written in.
    auto jpeg = box({10000, 10000, 30000, 30000}, false, picture("plain.jpg"));
    page->addObjectNotUpdate(jpeg);
    EXPECT_FALSE(page->reloadImageIfHeic());

    auto heic = box({50000, 10000, 30000, 30000}, false, picture("shot.HEIC"));
    auto heif = box({90000, 10000, 30000, 30000}, false, picture("grouped.heif"));
    auto other = shape({90000, 60000, 10000, 10000});
    page->addObjectNotUpdate(heic);
    page->addObjectNotUpdate(heif);
    page->addObjectNotUpdate(other);
    page->addGroupObject(std::make_shared<KROGroupObject>(std::vector<KROObject*>{heif.get(), other.get()}));
    int redraws = 0;
    ObserverHandle watch(NotificationCenter::defaultCenter(),
                         NotificationCenter::defaultCenter().addObserver(
                             "UpdateThumbnailNotification", [&](const Notification&) { ++redraws; }));
    EXPECT_TRUE(page->reloadImageIfHeic());
    EXPECT_EQ(redraws, 1);
    EXPECT_TRUE(heic->hasImage());
    EXPECT_TRUE(heif->hasImage());

    page->removeObjectAbsolutely({heic.get()});
    EXPECT_TRUE(page->reloadImageIfHeic()); // the grouped one alone
}

TEST_F(BookChecks, CautionAndEliminationIcons)
{
    FixedMagnificationPage limits(0, pageDescription(2000, 3000, 254), nullptr, false);
    auto readable = box({10000, 10000, 30000, 30000}, false, picture("a.png"));
    limits.addObjectNotUpdate(readable);
    limits.magnification = 600;
    EXPECT_TRUE(limits.isCautionObject());
    limits.magnification = 100;
    EXPECT_FALSE(limits.isCautionObject());
    // A box whose picture cannot be read is never a caution object.
    auto unreadable = box({50000, 10000, 30000, 30000}, false, picture("b.png"));
    QFile::remove(unreadable->imagePath());
    FixedMagnificationPage lost(0, pageDescription(2000, 3000, 254), nullptr, false);
    lost.addObjectNotUpdate(unreadable);
    lost.magnification = 600;
    if (!unreadable->canReadImage()) {
        EXPECT_FALSE(lost.isCautionObject());
    }

    auto text = textObject("note", {10000, 60000});
    text->setIsAutoEliminate(true);
    page->addObjectNotUpdate(text);
    EXPECT_EQ(page->calcEliminateIconRect(text.get()), gfx::Rect());
    shell().testMode = true;
    const gfx::Rect mark = page->calcEliminateIconRect(text.get());
    EXPECT_EQ(mark.origin, page->getViewRectFromLayerRect(text->getRealRect()).origin);
    EXPECT_FALSE(mark.isEmpty());
    text->setIsAutoEliminate(false);
    EXPECT_EQ(page->calcEliminateIconRect(text.get()), gfx::Rect());
}

TEST_F(BookChecks, HalvingKeepsTheFramingOfAPicture)
{
    page->setFinishAreaRect({0, 0, 2000, 3000});
    auto framed = box({20000, 20000, 60000, 40000}, false, picture("a.png"));
    framed->setImageOffsetInBox({4000, -2000});
    const gfx::Point offset = framed->imageOffsetInBox();
    page->addObjectNotUpdate(framed);
    KROPageObject half(0, pageDescription(1000, 1500, 254), nullptr, false);
    half.setFinishAreaRect({0, 0, 1000, 1500});
    half.convPageObject(*page);
    const auto* copy = dynamic_cast<const KROBoxObject*>(half.getObjectArray().at(0));
    ASSERT_TRUE(copy);
    EXPECT_NEAR(copy->getRect().width(), 30000, 1);
    EXPECT_NEAR(copy->imageOffsetInBox().x, offset.x * 0.5, 1);
    EXPECT_NEAR(copy->imageOffsetInBox().y, offset.y * 0.5, 1);
    EXPECT_EQ(copy->imagePath(), framed->imagePath());
}

TEST_F(BookChecks, SelectedPicturesCountedByShape)
{
    const QString path = picture("a.png");
    const gfx::Rect rects[] = {{10000, 10000, 30000, 30000}, {50000, 10000, 20000, 40000},
                               {90000, 10000, 40000, 20000}, {10000, 60000, 20000, 40000},
                               {50000, 60000, 20000, 40000}};
    for (const gfx::Rect& r : rects)
        page->addObjectNotUpdate(box(r, false, path));
    page->getObjectArray()[3]->setLocked(true);
    page->addObjectNotUpdate(box({90000, 60000, 20000, 40000}, false)); // no picture
    for (qint64 i = 0; i < 6; ++i)
        page->selectObject(i, true);
    page->resetSelectedObject(4);
    const QVariantMap counts = page->numberOfImageCnt();
    EXPECT_EQ(counts.value("square").toLongLong(), 1);
    EXPECT_EQ(counts.value("vertical").toLongLong(), 1);
    EXPECT_EQ(counts.value("horizontal").toLongLong(), 1);
}

TEST_F(BookChecks, OrganizerRecordsFindTheirCacheCopies)
{
    const QString original = picture("organizer.png");
    auto entry = std::make_shared<KROOrganizerData>();
    entry->setOriginalPath(original);
    page->setOrganizerData({entry});
    page->organizerDataMoveCache();
    ASSERT_FALSE(entry->cachePath().isEmpty());
    EXPECT_NE(entry->cachePath(), original);
    EXPECT_TRUE(QFileInfo(entry->cachePath()).isFile());
    EXPECT_EQ(page->indexOfOrganizerData(entry->cachePath()), 0);
    EXPECT_EQ(page->orgnaizerDataFromFilePath(entry->cachePath()), entry.get());
    EXPECT_EQ(page->indexOfOrganizerData("elsewhere.png"), KROPageObject::kNotFound);
    EXPECT_EQ(page->orgnaizerDataFromFilePath("elsewhere.png"), nullptr);
    EXPECT_EQ(entry->imageSize(), gfx::Rect(0, 0, 300, 200));

    const QVariantMap paths = page->allImageFilePath();
    entry->setCachePath("moved.png");
    page->setAllImageFilePath(paths);
    EXPECT_EQ(page->indexOfOrganizerData(paths.value("Organizer").toList()[0].toMap().value("CachePath").toString()), 0);

    for (const auto& [given, kept] : {std::pair<qint64, qint64>{-90, 270}, {720, 0}, {359, 359}, {-360, 0}}) {
        entry->setRotation(given);
        EXPECT_EQ(entry->rotation(), kept) << given;
    }
}

// A group mirrored as a unit, and its undo putting every member back where it was.
TEST_F(BookChecks, MirroringAGroupAndItsUndo)
{
    auto a = shape({10000, 10000, 20000, 10000});
    auto b = shape({40000, 30000, 10000, 10000});
    b->setRotateDegree(30);
    page->addObjectNotUpdate(a);
    page->addObjectNotUpdate(b);
    auto group = std::make_shared<KROGroupObject>(std::vector<KROObject*>{a.get(), b.get()});
    page->addGroupObject(group);
    const std::vector<KROObject*> units = page->getObjectArrayInFlipRect({0, 0, 2000, 3000});
    ASSERT_EQ(units, std::vector<KROObject*>{group.get()});
    const gfx::Rect aBefore = a->getRect();
    const gfx::Rect bBefore = b->getRect();
    const double bAngle = b->rotateDegree();
    page->flipObjects(1, units, {0, 0, 2000, 3000}); // axis x = 100 mm
    endUserAction();
    EXPECT_NE(a->getRect(), aBefore);
    ASSERT_TRUE(page->undoManager()->undo());
    EXPECT_EQ(a->getRect(), aBefore);
    EXPECT_EQ(b->getRect(), bBefore);
    EXPECT_DOUBLE_EQ(b->rotateDegree(), bAngle);
    EXPECT_DOUBLE_EQ(group->rotateDegree(), 0);
}

} // namespace
} // namespace lumora
