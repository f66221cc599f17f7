// Picture optimiser: which boxes are reduced, to what size and format, and how a stop leaves the page.
#include "objects/OptimizeImagePIController.h"

#include "foundation/utils/KROUtilsPaths.h"
#include "objects/KROBoxObject.h"
#include "platform/gfx/Image.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"
#include "support/FakeAppServices.h"
#include "support/FakeBookModel.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <map>

using namespace lumora;
using lumora::testing::FakeAlbum;
using lumora::testing::FakeAppServices;
using lumora::testing::FakePage;
using lumora::testing::TempDir;

namespace {

// Provides an album with one page, reached through the shared fake services, and a cache folder
// emptied before and after each test. The boxes are owned here and the page holds plain pointers
// to them, so they stay alive for the whole run.
class Optimizer : public ::testing::Test {
protected:
    void SetUp() override
    {
        album.mode = 2; // pictures linked where they lie
        page.pageNum = 3;
        album.pages = {&page};
        FakeAppServices& services = FakeAppServices::shared();
        services.album = &album;
        services.pageNumber = 3;
        // The limit is in percent: with 50, a picture shown at less than half of its own pixels is
        // to be reduced.
        services.systemSettings = {{"CAUTION_LIMIT_RATIO", QVariantMap{{"OPTIMAL_RATIO", 50}}}};
        // A box is shown at a fixed number of pixels across; its magnification follows its picture.
        page.magnificationOf = [this](const KROObject* object) {
            // The cast is unchecked, so pages using this function may hold boxes only.
            auto* box = static_cast<const KROBoxObject*>(object);
            const auto it = shownWidth.find(box);
            // A box without a readable picture has magnification 0; the test also keeps a zero
            // width out of the division below.
            if (it == shownWidth.end() || !box->canReadImage() || box->imageSizeReal().width <= 0)
                return 0.0;
            return 100.0 * it->second / box->imageSizeReal().width;
        };
        QDir(cacheFolder()).removeRecursively();
    }
    void TearDown() override
    {
        // The services still point at this fixture's album, so they are reset before the fixture
        // is destroyed.
        FakeAppServices::shared().reset();
        QDir(cacheFolder()).removeRecursively();
    }

    // Reduced copies are written here, so the tests recognise a reduced box by a picture path
    // inside this folder.
    static QString cacheFolder() { return KROUtilsPaths::appUserRootFolderPath() + "/cache"; }

    // Top half red, bottom half blue.
    QString picture(const QString& name, int w, int h, const char* format = "PNG")
    {
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, y < h / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
        const QString path = dir.file(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }

    KROBoxObject* addBox(const QString& path, double pixelsShown)
    {
        // The vector holds owning pointers, so a box returned earlier stays valid when the vector
        // grows.
        boxes.push_back(KROBoxObject::initWithImage(path, false));
        KROBoxObject* box = boxes.back().get();
        box->setRect({0, 0, 100000, 75000});
        if (!path.isEmpty())
            box->createPreviewCGImage(path);
        shownWidth[box] = pixelsShown;
        page.objects.push_back(box);
        return box;
    }

    static int runOptimizer(OptimizeImagePIController& pi) { return pi.runModal(); }

    TempDir dir;
    FakeAlbum album;
    FakePage page;
    std::vector<std::unique_ptr<KROBoxObject>> boxes;
    std::map<const KROBoxObject*, double> shownWidth;
};

QByteArray digest(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty array, which differs from any real digest, so a file lost
    // during the run is noticed.
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

} // namespace

TEST_F(Optimizer, ReducesOnlyBoxesBelowTheRatioToTheSizeTheyAreShownAt)
{
    const QString wide = picture("wide.png", 1000, 800);
    const QString large = picture("large.png", 4000, 3000);
    const QByteArray wideDigest = digest(wide);
    KROBoxObject* below = addBox(wide, 499);   // 49.9 %
    KROBoxObject* atRatio = addBox(wide, 500); // 50 %
    KROBoxObject* quarter = addBox(large, 1000); // 25 %
    KROBoxObject* empty = addBox(QString(), 0);
    EXPECT_DOUBLE_EQ(page.magnificationBox(below), 49.9);

    OptimizeImagePIController pi;
    EXPECT_EQ(runOptimizer(pi), 0);

    struct Case {
        KROBoxObject* box;
        bool reduced;
        gfx::Size pixels;
    };
    // 49.9 % of 1000 by 800 is 499 by 399.2, which becomes 499 by 399. The limit itself is not
    // included: the box at exactly 50 % keeps its picture.
    for (const Case& c : {Case{below, true, {499, 399}}, Case{atRatio, false, {1000, 800}},
                          Case{quarter, true, {1000, 750}}}) {
        SCOPED_TRACE(c.pixels.width);
        EXPECT_EQ(c.box->imageSizeReal(), c.pixels);
        EXPECT_EQ(QFileInfo(c.box->imagePath()).absolutePath() == QDir(cacheFolder()).absolutePath(), c.reduced);
        if (c.reduced) {
            // The copy is opened again, so the size reported by the box is also checked against
            // the file on disk.
            auto source = imageio::ImageSource::createWithFile(c.box->imagePath());
            ASSERT_TRUE(source && source->properties());
            EXPECT_EQ(source->properties()->width, int(c.pixels.width));
            EXPECT_EQ(source->properties()->height, int(c.pixels.height));
        }
    }
    // The box is still shown 1000 pixels wide and its picture is now 1000 wide, so 25 % has become
    // 100 %.
    EXPECT_NEAR(page.magnificationBox(quarter), 100.0, 0.01);
    // The user's files stay as they were and the boxes still know them.
    EXPECT_EQ(digest(wide), wideDigest);
    EXPECT_EQ(below->imageOriginalPath(), wide);
    EXPECT_FALSE(empty->hasImage());

    // The result lists what was reduced; the empty box was no candidate.
    const auto reduced = pi.reducedBoxes();
    ASSERT_TRUE(reduced.has_value());
    EXPECT_EQ(*reduced, (QList<KROBoxObject*>{below, quarter}));
    EXPECT_EQ(OptimizeImagePIController::messageKeyForOutput(pi.getOutput()), "STR_OPTIMIZE_IMAGE_MSG_END");
    // The page is marked once for the run, not once for each of the two reduced boxes.
    EXPECT_EQ(page.editFlagCount.load(), 1);
    EXPECT_EQ(pi.valuePI(), 100.0);
    EXPECT_FALSE(pi.isVisible());
}

TEST_F(Optimizer, NothingToReduceGivesAnEmptyResultAndStillMarksThePage)
{
    addBox(QString(), 0);
    addBox(dir.file("missing.png"), 10); // unreadable: magnification 0, nothing to aim at
    // 150 of 200 pixels is 75 %, which is above the limit of 50.
    addBox(picture("fits.png", 200, 100), 150);

    OptimizeImagePIController pi;
    EXPECT_EQ(runOptimizer(pi), 0);
    // A present but empty list means that the run finished and found nothing to reduce, which
    // selects a different message from a run that reduced something.
    ASSERT_TRUE(pi.reducedBoxes().has_value());
    EXPECT_TRUE(pi.reducedBoxes()->isEmpty());
    EXPECT_EQ(OptimizeImagePIController::messageKeyForOutput(pi.getOutput()), "STR_OPTIMIZE_IMAGE_MSG_NOTHING");
    EXPECT_EQ(page.editFlagCount.load(), 1);
    // The folder may be absent or exist without content; only a file left in it fails the check.
    EXPECT_FALSE(QDir(cacheFolder()).exists() && !QDir(cacheFolder()).isEmpty());
}

TEST_F(Optimizer, CopiesKeepTheirFormatUnderAMatchingName)
{
    KROBoxObject* png = addBox(picture("p.png", 100, 80), 20);
    KROBoxObject* jpeg = addBox(picture("j.jpg", 100, 80, "JPEG"), 20);

    OptimizeImagePIController pi;
    runOptimizer(pi);
    EXPECT_TRUE(png->imagePath().endsWith(".png"));
    EXPECT_EQ(imageio::ImageSource::typeOfFile(png->imagePath()), imageio::FileType::PNG);
    EXPECT_TRUE(jpeg->imagePath().endsWith(".jpg"));
    EXPECT_EQ(imageio::ImageSource::typeOfFile(jpeg->imagePath()), imageio::FileType::JPEG);
    // 20 of 100 pixels is 20 %, and the height follows as 80 x 0.2 = 16.
    EXPECT_EQ(png->imageSizeReal(), (gfx::Size{20, 16}));
}

TEST_F(Optimizer, AThinPictureKeepsAtLeastOnePixelOnEachSide)
{
    KROBoxObject* thin = addBox(picture("thin.png", 1000, 4), 100); // 10 %: 100 x 0.4
    OptimizeImagePIController pi;
    runOptimizer(pi);
    ASSERT_TRUE(thin->imagePath().startsWith(cacheFolder()));
    // The height of 0.4 is raised to 1 and the width then follows the picture's 1000 to 4
    // proportion. That gives 250 rather than the 100 pixels shown, so the picture is not
    // distorted.
    EXPECT_EQ(thin->imageSizeReal(), (gfx::Size{250, 1}));
}

TEST_F(Optimizer, TurnedJpegIsWrittenUprightWithItsExifAndNoOrientation)
{
    // Stored 40 x 20, left half red and right half blue; orientation 6 shows it turned a quarter
    // clockwise, red on top.
    QImage stored(40, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            stored.setPixel(x, y, x < 20 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    imageio::ImageDestination::Options options;
    options.exif = {{"Exif.Image.Orientation", "6"}, {"Exif.Photo.DateTimeOriginal", "2024:05:06 07:08:09"}};
    const QString path = dir.file("turned.jpg");
    ASSERT_TRUE(imageio::ImageDestination::writeJPEG(*gfx::Image::fromQImage(stored), path, options));
    // Orientation 6 swaps the sides, so the stored 40 x 20 counts as 20 x 40. At 50 % the box
    // would just escape the fixture's limit of 50, which is why the limit is raised to 60 below.
    KROBoxObject* box = addBox(path, 10); // upright 20 wide: 50 %
    page.objects = {box};
    FakeAppServices::shared().systemSettings = {{"CAUTION_LIMIT_RATIO", QVariantMap{{"OPTIMAL_RATIO", 60}}}};

    OptimizeImagePIController pi;
    runOptimizer(pi);
    ASSERT_TRUE(box->imagePath().startsWith(cacheFolder()));
    auto source = imageio::ImageSource::createWithFile(box->imagePath());
    ASSERT_TRUE(source && source->properties());
    const imageio::ImageProperties& props = *source->properties();
    EXPECT_EQ(props.width, 10);
    EXPECT_EQ(props.height, 20);
    // The pixels of the copy are already turned; an orientation of 6 kept beside them would make
    // viewers turn the picture again.
    EXPECT_EQ(props.orientation, 0);
    EXPECT_EQ(props.dateTimeOriginal, "2024:05:06 07:08:09");
    const QImage copy = source->createImage()->toQImage();
    // JPEG changes colours slightly, so the samples are compared with ranges and taken well away
    // from the border between red and blue at row 10.
    EXPECT_GT(qRed(copy.pixel(5, 2)), 200);
    EXPECT_LT(qBlue(copy.pixel(5, 2)), 60);
    EXPECT_GT(qBlue(copy.pixel(5, 17)), 200);
}

TEST_F(Optimizer, StopAfterTwoOfFiveBoxesKeepsThoseTwoAndMarksThePage)
{
    const QString path = picture("five.png", 400, 300);
    std::vector<KROBoxObject*> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(addBox(path, 100));
    OptimizeImagePIController pi;
    // Confirm the stop while the second box is being reduced: the worker stops before the third.
    int asked = 0;
    // The old function is copied into inner before the new one replaces it, so the call at the end
    // does not come back here. The stop is raised at the second query for the second box; the
    // expected results depend on how often the worker asks for a box's magnification.
    page.magnificationOf = [&, inner = page.magnificationOf](const KROObject* object) {
        if (object == five[1] && ++asked == 2)
            pi.setCanselFlag();
        return inner(object);
    };

    // A stopped run answers 1, where a completed one answers 0.
    EXPECT_EQ(runOptimizer(pi), 1);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(five[size_t(i)]->imagePath().startsWith(cacheFolder()), i < 2);
        EXPECT_EQ(five[size_t(i)]->imageSizeReal(), (i < 2 ? gfx::Size{100, 75} : gfx::Size{400, 300}));
    }
    // The two boxes already reduced keep their new pictures, so the page has changed and is marked
    // although the run was stopped.
    EXPECT_EQ(page.editFlagCount.load(), 1);
    const auto reduced = pi.reducedBoxes();
    ASSERT_TRUE(reduced.has_value());
    EXPECT_EQ(*reduced, (QList<KROBoxObject*>{five[0], five[1]}));
    // Both flags are down again once the call returns, so the stop does not linger in the
    // controller.
    EXPECT_FALSE(pi.isCancel());
    EXPECT_FALSE(pi.isRunThread());
}

TEST_F(Optimizer, AllPagesReducesEveryPageAndMarksEachOne)
{
    FakePage second;
    second.pageNum = 4;
    second.magnificationOf = page.magnificationOf;
    // This page has no boxes and needs no magnification function, yet it is expected to be marked
    // like the others.
    FakePage blank;
    blank.pageNum = 5;
    KROBoxObject* first = addBox(picture("a.png", 400, 300), 100);
    addBox(picture("b.png", 400, 300), 100);
    // addBox puts each box on the first page, so the lists are set by hand to give the first two
    // pages one box each.
    page.objects = {first};
    second.objects = {boxes.back().get()};
    album.pages = {&page, &second, &blank};
    FakeAppServices::shared().pageNumber = -1; // the shown page plays no part

    OptimizeImagePIController pi;
    pi.setIsOptimizeAllPage(true);
    EXPECT_EQ(runOptimizer(pi), 0);
    EXPECT_TRUE(first->imagePath().startsWith(cacheFolder()));
    EXPECT_TRUE(boxes.back()->imagePath().startsWith(cacheFolder()));
    EXPECT_EQ(page.editFlagCount.load(), 1);
    EXPECT_EQ(second.editFlagCount.load(), 1);
    EXPECT_EQ(blank.editFlagCount.load(), 1);
    // A run over all pages leaves no output, unlike a run over one page, which gives a list even
    // when nothing was reduced.
    EXPECT_FALSE(pi.getOutput().isValid());
}
