/*
 * Exports fake pages through ExpotJpegPIController and checks both the target folder and the
 * controller's temporary folder afterwards. Each test hands over the pages with a folder or path,
 * sets the output type, and lets a ModalDriver run the controller to its end. The run gives 0 on
 * success and 1 on failure or stop; getOutput and the driver's alert counters are compared with
 * that. The replaced, failed and stopped cases together show that files are rendered in the
 * temporary folder first and reach the target only after the last page.
 */
#include "output/OutputFakes.h"
#include "output/driver/ExpotJpegPIController.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::testing;

namespace {

// Hidden entries are listed too, so a leftover staged file with a leading dot would show up.
// Sorting makes the result comparable with a fixed list.
QStringList entries(const QString& folder)
{
    QStringList list = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    list.sort();
    return list;
}

// JPEG compression shifts colours slightly, so red is a range and not an exact value.
bool isRed(const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }

// The red corner is top left: a flipped or turned file fails.
bool isMarkedRender(const QString& path)
{
    // The null test comes first because an unreadable file has no pixels to ask for. Samples lie
    // one pixel inside the edges, and the top right and bottom left corners must not be red.
    const QImage image(path);
    return !image.isNull() && isRed(image.pixelColor(1, 1)) && !isRed(image.pixelColor(image.width() - 2, 1)) &&
           !isRed(image.pixelColor(1, image.height() - 2));
}

} // namespace

TEST(JpegExport, EveryOutputTypeWritesItsRender)
{
    // The centre colour tells which render the page was asked for: types 0 to 2 give blue with
    // rect 0, types 1 and 2 give green with rect 1, and types 3 and 4 give yellow.
    const struct {
        int type, rect;
        QColor centre;
        const char* file;
    } cases[] = {
        {0, 0, QColor(0, 0, 255), "page2.jpg"}, {1, 0, QColor(0, 0, 255), "page1.jpg"},
        {1, 1, QColor(0, 160, 0), "page3.jpg"}, {3, 0, QColor(255, 255, 0), "page2.jpg"},
        {2, 0, QColor(0, 0, 255), "cover.jpg"}, {4, 1, QColor(255, 255, 0), "cover.jpg"},
        {2, 1, QColor(0, 160, 0), "cover.jpg"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::vector<std::shared_ptr<KROOutputPage>> pages = fakePages(3);
        ExpotJpegPIController pi;
        // Type 0 takes a list of zero-based indexes, so {1} yields page2.jpg alone. Types 2 and 4
        // take one page and a full path; types 1 and 3 export every page into the folder.
        if (c.type == 0)
            pi.setDirAndIndexListAndPageObjectArray(dir.path(), {1}, pages);
        else if (c.type == 2 || c.type == 4)
            pi.setPath(dir.file(QStringLiteral("cover")), pages[0]); // no extension: ".jpg" is added
        else
            pi.setDirAndPageObjectArray(dir.path(), pages);
        pi.setOutputType(c.type, c.rect);
        ModalDriver driver(pi);
        EXPECT_EQ(driver.run(), 0) << c.type;
        EXPECT_TRUE(pi.getOutput().toBool());
        const QString path = dir.file(QLatin1String(c.file));
        EXPECT_TRUE(isMarkedRender(path)) << c.type << " " << c.file;
        const QColor centre = FakeOutputPage::centreColour(path);
        EXPECT_NEAR(centre.red(), c.centre.red(), 40) << c.type;
        EXPECT_NEAR(centre.green(), c.centre.green(), 40) << c.type;
        EXPECT_NEAR(centre.blue(), c.centre.blue(), 40) << c.type;
        const qsizetype expected = c.type == 0 || c.type == 2 || c.type == 4 ? 1 : 3;
        EXPECT_EQ(entries(dir.path()).size(), expected) << entries(dir.path()).join(' ').toStdString();
        // A missing folder also lists as empty, so this holds whether the temporary folder was
        // cleared or removed.
        EXPECT_EQ(entries(pi.getTempFilePath()), QStringList());
        EXPECT_EQ(driver.errorAlerts, 0);
    }
}

TEST(JpegExport, ExistingFilesAreReplacedOnlyWhenEveryPageSucceeded)
{
    TempDir dir;
    dir.write(QStringLiteral("page1.jpg"), "old one");
    dir.write(QStringLiteral("page3.jpg"), "old three");
    {
        // Three selected pages, the second fails: nothing reaches the folder, one alert.
        std::vector<FakeOutputPage*> raw;
        // `raw` only borrows the pages. Its pointers are good while the controller holds them, so
        // they are used inside this block only.
        ExpotJpegPIController pi;
        pi.setDirAndIndexListAndPageObjectArray(dir.path(), {0, 1, 2}, fakePages(3, &raw));
        pi.setOutputType(0, 0);
        raw[1]->failRender = true;
        ModalDriver driver(pi);
        EXPECT_EQ(driver.run(), 1);
        EXPECT_FALSE(pi.getOutput().toBool());
        EXPECT_EQ(driver.errorAlerts, 1);
        // Pages are rendered in order and the first failure ends the run, so the third is never
        // started.
        EXPECT_EQ(raw[2]->rendersStarted.load(), 0);
        EXPECT_EQ(entries(dir.path()), QStringList({"page1.jpg", "page3.jpg"}));
        EXPECT_EQ(TempDir::read(dir.file("page1.jpg")), "old one");
        EXPECT_EQ(entries(pi.getTempFilePath()), QStringList()); // the first page's file is gone too
    }
    {
        ExpotJpegPIController pi;
        pi.setDirAndPageObjectArray(dir.path(), fakePages(3));
        pi.setOutputType(1, 0);
        ModalDriver driver(pi);
        EXPECT_EQ(driver.run(), 0);
        EXPECT_EQ(entries(dir.path()), QStringList({"page1.jpg", "page2.jpg", "page3.jpg"}));
        EXPECT_TRUE(isMarkedRender(dir.file("page1.jpg")));
        EXPECT_TRUE(isMarkedRender(dir.file("page3.jpg")));
    }
}

TEST(JpegExport, AFileThatCannotBePutInPlaceIsReported)
{
    TempDir dir;
    // A folder where the second file should go: its rename must fail.
    dir.write(QStringLiteral("page2.jpg/inside"), "x");
    dir.write(QStringLiteral("page1.jpg"), "old one");
    ExpotJpegPIController pi;
    pi.setDirAndPageObjectArray(dir.path(), fakePages(3));
    pi.setOutputType(1, 0);
    ModalDriver driver(pi);
    // All three pages can be rendered here; the failure comes only when the files are put in
    // place. The test leaves open whether page1.jpg was already replaced by then.
    EXPECT_EQ(driver.run(), 1);
    EXPECT_FALSE(pi.getOutput().toBool());
    EXPECT_EQ(driver.errorAlerts, 1);
    EXPECT_EQ(entries(pi.getTempFilePath()), QStringList());
    // No staged copy is left behind.
    for (const QString& name : entries(dir.path()))
        EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
}

TEST(JpegExport, PagesOfOneNameDoNotShareATemporaryFile)
{
    TempDir dir;
    std::vector<std::shared_ptr<KROOutputPage>> pages;
    std::vector<FakeOutputPage*> raw;
    // Both pages want the name same.jpg. With one shared temporary path the second render would
    // write over the first; in the target folder a single file remains.
    for (int i = 0; i < 2; ++i) {
        auto page = std::make_shared<FakeOutputPage>(QStringLiteral("same"));
        raw.push_back(page.get());
        pages.push_back(page);
    }
    ExpotJpegPIController pi;
    pi.setDirAndPageObjectArray(dir.path(), pages);
    pi.setOutputType(1, 0);
    ModalDriver driver(pi);
    EXPECT_EQ(driver.run(), 0);
    // These stop the test if a page was not asked exactly once, since index 0 is read next.
    ASSERT_EQ(raw[0]->pathsAsked.size(), 1);
    ASSERT_EQ(raw[1]->pathsAsked.size(), 1);
    EXPECT_NE(raw[0]->pathsAsked[0], raw[1]->pathsAsked[0]);
    for (FakeOutputPage* page : raw)
        EXPECT_TRUE(page->pathsAsked[0].startsWith(pi.getTempFilePath()));
    EXPECT_EQ(entries(dir.path()), QStringList({"same.jpg"}));
}

TEST(JpegExport, OutsideNamesStayInTheFolder)
{
    TempDir dir;
    auto page = std::make_shared<FakeOutputPage>(QStringLiteral("../escape"));
    ExpotJpegPIController pi;
    pi.setDirAndPageObjectArray(dir.file(QStringLiteral("target")), {page});
    // The folder exists before the run, so the failure below comes from the page name and not from
    // a missing target. Resolved from there, "../escape" would land beside it, where the last
    // check looks.
    QDir().mkpath(dir.file(QStringLiteral("target")));
    pi.setOutputType(1, 0);
    ModalDriver driver(pi);
    EXPECT_EQ(driver.run(), 1);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("escape.jpg"))));
}

TEST(JpegExport, StopWritesNothingAndShowsNoAlert)
{
    TempDir dir;
    dir.write(QStringLiteral("page1.jpg"), "old one");
    std::vector<FakeOutputPage*> raw;
    ExpotJpegPIController pi;
    pi.setDirAndPageObjectArray(dir.path(), fakePages(3, &raw));
    pi.setOutputType(1, 0);
    // The second render waits until it is stopped, so the cancel arrives in the middle of the run,
    // with page 1 already rendered and page 3 still to come.
    raw[1]->holdUntilStopped = true;
    ModalDriver driver(pi);
    driver.cancelWhen = [&] { return raw[1]->rendersStarted.load() > 0; };
    EXPECT_EQ(driver.run(), 1);
    // The user is asked once whether to stop. Stopping returns 1 like a failure but raises no
    // error alert.
    EXPECT_EQ(driver.stopQuestions, 1);
    EXPECT_EQ(driver.errorAlerts, 0);
    EXPECT_EQ(entries(dir.path()), QStringList({"page1.jpg"}));
    EXPECT_EQ(TempDir::read(dir.file("page1.jpg")), "old one");
    EXPECT_EQ(entries(pi.getTempFilePath()), QStringList());
}
