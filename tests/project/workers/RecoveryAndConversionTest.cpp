// The recovery from the page cache and the conversion of a book's pages onto a book of another
// product: layouts, conversion rules, full layouts, dropped pages, organizer data and a stop.
#include "model/album/KROAlbumObject.h"
#include "model/cache/KROOrganizerData.h"
#include "model/cache/KROPageCache.h"
#include "model/ModelTestSupport.h"
#include "model/PageTestSupport.h"
#include "project/workers/ConvertBookPIController.h"
#include "project/workers/ProjectSaveLoadPIController.h"
#include "project/workers/RecoveryProjectPIController.h"

#include <QPushButton>
#include <QTimer>

namespace lumora {
namespace {

using testing::shippedSpec;

class RecordingRecovery : public RecoveryProjectPIController {
public:
    int alerts = 0;

protected:
    void showOpenErrorAlert() override { ++alerts; }
};

class Recovery : public testing::ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        KROPageCache::deletePageCash();
        QDir().mkpath(KROUtilsPaths::xmlRootFolderPath() + "/books");
        QFile::copy(shippedSpec("hc_a4.xml"), KROUtilsPaths::xmlRootFolderPath() + "/books/hc_a4.xml");
        UserDefaults::standard().setObject("BookSpecFilePath", "/books/hc_a4.xml");
        ProjectSaveLoadPIController::setMaterialRefresh([this](PIController&) { ++refreshes; });
    }
    void TearDown() override
    {
        ProjectSaveLoadPIController::setMaterialRefresh({});
        KROPageCache::waitForPendingWrites();
        KROPageCache::deletePageCash();
        UserDefaults::standard().remove("BookSpecFilePath");
        ModelTest::TearDown();
    }
    int refreshes = 0;
};

TEST_F(Recovery, RebuildsTheBookOrSaysItCannot)
{
    {
        const auto album = KROAlbumObject::albumWithSpecXml(KROUtilsPaths::xmlRootFolderPath() + "/books/hc_a4.xml");
        album->pageObjects()[3]->addObjectNotUpdate(testing::shape({{1000, 1000}, {4000, 4000}}));
        album->createPageCash(3);
        KROPageCache::waitForPendingWrites();
    }
    RecordingRecovery recovery;
    EXPECT_EQ(recovery.runModal(), RecoveryProjectPIController::kModalAbortCode);
    const auto album = recovery.takeAlbum();
    ASSERT_TRUE(album);
    EXPECT_EQ(album->pageObjects()[3]->getObjectArray().size(), 1u);
    EXPECT_EQ(recovery.alerts, 0);
    EXPECT_EQ(refreshes, 1);

    KROPageCache::waitForPendingWrites();
    KROPageCache::deletePageCash();
    RecordingRecovery failing;
    failing.runModal();
    EXPECT_FALSE(failing.takeAlbum());
    EXPECT_EQ(failing.alerts, 1);
}

class Conversion : public testing::ModelTest {
protected:
    // A book whose pages have the given layouts, in order.
    std::unique_ptr<KROAlbumObject> book(const QString& name, const QStringList& layouts)
    {
        QString files;
        QString documents;
        QStringList seen;
        for (const QString& layout : layouts) {
            if (!seen.contains(layout))
                files += QString(R"(<datafile id="%1"><whitebase width="600" height="400" dpi="300"/></datafile>)")
                             .arg(layout);
            seen.append(layout);
            documents += QString(R"(<document file="%1" iofilename="p%2" pdftitle="%2">P</document>)")
                             .arg(layout)
                             .arg(seen.size());
        }
        const QString path = signedFile(name + ".xml", bookspec("<files>" + files + "</files>"
                                                                + R"(<page-set booktype="ALL" size="ALL" page="ALL" finish="ALL">)"
                                                                + documents + "</page-set>"));
        auto album = KROAlbumObject::albumWithSpecXml(path);
        EXPECT_TRUE(album);
        return album;
    }
    // Old page i carries i + 1 shapes, so where its content went can be counted.
    std::unique_ptr<KROAlbumObject> oldBook(const QStringList& layouts)
    {
        auto album = book("old", layouts);
        for (size_t i = 0; i < album->pageObjects().size(); ++i)
            for (size_t n = 0; n <= i; ++n)
                album->pageObjects()[i]->addObjectNotUpdate(
                    testing::shape({{1000.0 + 5000.0 * double(n), 1000}, {4000, 4000}}));
        return album;
    }
    static std::vector<const KROPageObject*> pagesOf(const KROAlbumObject& album)
    {
        std::vector<const KROPageObject*> pages;
        for (const auto& page : album.pageObjects())
            pages.push_back(page.get());
        return pages;
    }
    static std::vector<size_t> objectCounts(const KROAlbumObject& album)
    {
        std::vector<size_t> counts;
        for (const auto& page : album.pageObjects())
            counts.push_back(page->getObjectArray().size());
        return counts;
    }
    static QVariantMap rule(const QStringList& from, const QStringList& to, const QVariant& noConvert = {})
    {
        QVariantMap r{{"ConvRule_From", from}, {"ConvRule_To", to}};
        if (noConvert.isValid())
            r.insert("ConvRule_NoConvert", noConvert);
        return r;
    }
};

TEST_F(Conversion, PagesGoToTheFirstFreePageOfTheirLayoutOrOfTheRules)
{
    const struct {
        const char* label;
        QStringList oldLayouts;
        QStringList newLayouts;
        QVariantList rules;
        std::vector<size_t> expected; // shapes per new page
        std::vector<qint64> dropped;
    } cases[] = {
        {"no rules, case ignored", {"p", "q", "p"}, {"Q", "P", "p", "x"}, {}, {2, 1, 3, 0}, {}},
        {"two of a layout, the third dropped", {"p", "p", "p"}, {"p", "q", "p"}, {}, {1, 0, 2}, {2}},
        {"NoConvert TRUE skips the rule", {"p"}, {"p", "x"}, {rule({"p"}, {"x"}, "TRUE")}, {1, 0}, {}},
        {"NoConvert false applies", {"p"}, {"p", "x"}, {rule({"p"}, {"x"}, "false")}, {0, 1}, {}},
        {"no NoConvert applies", {"p"}, {"p", "x"}, {rule({"p"}, {"x"})}, {0, 1}, {}},
        {"one rule fills two layouts", {"p"}, {"y", "x", "p"}, {rule({"p"}, {"x", "y"})}, {1, 1, 0}, {}},
        {"a layout the book lacks drops", {"p", "q"}, {"q"}, {rule({"p"}, {"zz"})}, {2}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto old = oldBook(c.oldLayouts);
        const auto fresh = book("new", c.newLayouts);
        ConvertBookPIController worker;
        worker.setPageArray(pagesOf(*old));
        worker.setAlbumObject(fresh.get());
        worker.setConvRuleArray(c.rules);
        EXPECT_TRUE(worker.convertBook({}));
        EXPECT_EQ(objectCounts(*fresh), c.expected);
        EXPECT_EQ(worker.droppedPages(), c.dropped);
    }
}

// Pages 0 and 2 of five are dropped: the organizer data follows the count of kept pages.
TEST_F(Conversion, DeletedPagesAreSkippedAndOrganizerDataFollowsTheKeptCount)
{
    const auto old = oldBook({"a", "b", "c", "d", "e"});
    const auto fresh = book("new", {"d", "b", "x", "y", "z"});
    std::vector<ConvertBookPIController::OrganizerEntries> sorted(5);
    for (int i = 0; i < 5; ++i) {
        auto entry = std::make_shared<KROOrganizerData>();
        entry->setOriginalPath(QString("/organizer/%1.png").arg(i));
        entry->setCachePath(QString("/organizer/%1.png").arg(i));
        sorted[size_t(i)] = {entry};
    }
    ConvertBookPIController worker;
    worker.setPageArray(pagesOf(*old));
    worker.setAlbumObject(fresh.get());
    worker.setDeletePageArray({0, 2});
    worker.setOrganizerThumnailAndSorted({}, sorted);
    UserDefaults::standard().setObject("UIFilePath", "/ui.xml");
    ASSERT_TRUE(worker.convertBook({}));
    EXPECT_EQ(objectCounts(*fresh), (std::vector<size_t>{4, 2, 0, 0, 0}));
    ASSERT_EQ(fresh->pageObjects()[0]->organizerData().size(), 1u);
    EXPECT_EQ(fresh->pageObjects()[0]->organizerData()[0]->originalPath(), "/organizer/1.png");
    EXPECT_EQ(fresh->pageObjects()[1]->organizerData()[0]->originalPath(), "/organizer/3.png");
    EXPECT_EQ(fresh->pageObjects()[2]->organizerData()[0]->originalPath(), "/organizer/4.png");
    EXPECT_TRUE(fresh->pageObjects()[3]->organizerData().empty());
    EXPECT_EQ(fresh->userDefDict().value("UIFilePath").toString(), "/ui.xml");
    EXPECT_TRUE(fresh->userDefDict().contains("BookAttributes"));
    UserDefaults::standard().remove("UIFilePath");
}

// A stop ends after the page in progress with false; the old pages are untouched, so the caller
// can keep the old book.
TEST_F(Conversion, AStopLeavesTheOldBookWhole)
{
    const auto old = oldBook({"p", "p", "p"});
    const auto fresh = book("new", {"p", "p", "p"});
    ConvertBookPIController worker;
    worker.setPageArray(pagesOf(*old));
    worker.setAlbumObject(fresh.get());
    worker.setCanselFlag();
    EXPECT_FALSE(worker.convertBook({}));
    EXPECT_EQ(objectCounts(*fresh), (std::vector<size_t>{1, 0, 0}));
    EXPECT_EQ(objectCounts(*old), (std::vector<size_t>{1, 2, 3}));
}

TEST_F(Conversion, TheWindowClosesByItselfOnlyForAFinishChange)
{
    const auto old = oldBook({"p"});
    for (const bool cut : {true, false}) {
        const auto fresh = book(cut ? "cut" : "full", {"p"});
        ConvertBookPIController worker;
        worker.setPageArray(pagesOf(*old));
        worker.setAlbumObject(fresh.get());
        worker.setCutFinishMsg(cut);
        // Without the flag the window waits for OK: press it once it is offered.
        QTimer presser;
        QObject::connect(&presser, &QTimer::timeout, [&worker] {
            if (auto* ok = worker.findChild<QPushButton*>("okButton"); ok && ok->isEnabled())
                ok->click();
        });
        presser.start(20);
        const int code = worker.runModal();
        EXPECT_EQ(code, cut ? ConvertBookPIController::kModalAbortCode : 0);
        EXPECT_TRUE(worker.getOutput().toBool());
    }
}

} // namespace
} // namespace lumora
