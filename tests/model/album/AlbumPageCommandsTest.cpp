// The album's page commands received as notifications: showing pages, reordering with the cache
// files, guide lines between resolutions, page copy and paste, clearing with undo, page-data
// export and replacement, and the test mode's font list.
#include "model/PageTestSupport.h"
#include "foundation/utils/KROUtils.h"
#include "model/album/KROAlbumCommandHost.h"
#include "model/album/KROAlbumFileWorkers.h"
#include "model/album/KROAlbumObject.h"
#include "model/cache/KROPageCache.h"
#include "model/page/KROUndoManager.h"
#include "objects/KROBoxObject.h"
#include "support/MarkerPicture.h"
#include "support/TempDir.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumora {
namespace {

using testing::shape;
using testing::textObject;

// Answers questions and panels from queues and records what the album asked of the windows.
class FakeCommandHost : public KROAlbumCommandHost {
public:
    QList<int> alertAnswers;
    QStringList panelAnswers;
    QStringList alertsShown; // informative texts
    QList<int> panelKinds;
    QString fontListAnswer;
    QString proposedFontList;
    QString desktop;
    KROPageObject* shown = nullptr;
    std::vector<KROPageObject*> pagesSet;
    int viewClears = 0;
    int viewRedraws = 0;
    int rulerRedraws = 0;

    int runAlert(const QString&, const QString&, const QString& informative, const QStringList&) override
    {
        alertsShown.append(informative);
        return alertAnswers.isEmpty() ? -1 : alertAnswers.takeFirst();
    }
    QString savePanel(int kind, const QString& name) override
    {
        panelKinds.append(kind);
        proposedName = name;
        return panelAnswers.isEmpty() ? QString() : panelAnswers.takeFirst();
    }
    QString openPanel(int kind, const QString&) override
    {
        panelKinds.append(kind);
        return panelAnswers.isEmpty() ? QString() : panelAnswers.takeFirst();
    }
    QString fontListSavePath(const QString& proposed) override
    {
        proposedFontList = proposed;
        return fontListAnswer;
    }
    QString desktopFolderPath() const override { return desktop; }
    void setPageObject(KROPageObject* page) override { pagesSet.push_back(page); }
    KROPageObject* shownPageObject() const override { return shown; }
    void clearShownPage() override
    {
        ++viewClears;
        if (shown)
            shown->clearPage();
    }
    void redrawPageView() override { ++viewRedraws; }
    void redrawRulers() override { ++rulerRedraws; }
    // The JPEG commands' dialog and worker: {display type, proposed name, start folder, names}
    // and {output type, rect type, path, indexes}.
    QStringList jpegPathAnswers;
    QVariantList jpegDialogs;
    QVariantList jpegExports;
    QString chooseJpegPath(int type, const QString& name, const QString& folder, const QStringList& names) override
    {
        jpegDialogs.append(QVariant(QVariantList{type, name, folder, names}));
        return jpegPathAnswers.isEmpty() ? QString() : jpegPathAnswers.takeFirst();
    }
    void runJpegExport(int outputType, int rectType, const QString& path, const QList<int>& indexes) override
    {
        QVariantList list;
        for (const int index : indexes)
            list.append(index);
        jpegExports.append(QVariant(QVariantList{outputType, rectType, path, list}));
    }

    QString proposedName;
};

// Records the worker runs and page-data calls; the page copy "writes" a file.
class FakeFileWorkers : public KROAlbumFileWorkers {
public:
    struct Call {
        int eventType;
        QString fileName;
        QString directoryName;
        qint64 saveMode;
        QVariantList selectPages;
        qint64 pageIndex;
        QString rootPath;
    };
    std::vector<Call> calls;
    bool succeed = true;
    qint64 formatVersion = 17;

    Result runWorker(const Request& request) override
    {
        calls.push_back({request.eventType, request.fileName, request.directoryName, request.saveMode,
                         request.selectPages, -1, QString()});
        Result result;
        result.ok = succeed;
        result.saveFormatVersion = formatVersion;
        return result;
    }
    bool savePageData(KROAlbumObject& album, const QString& path, const QString& rootPath, qint64 pageIndex,
                      int eventType, qint64 saveMode, QString*) override
    {
        calls.push_back({eventType, path, QString(), saveMode, {}, pageIndex, rootPath});
        if (!succeed)
            return false;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("page");
        album.setPagecopyFileID(album.pageObjects()[size_t(pageIndex)]->getPageFileId());
        return true;
    }
    bool loadPageData(KROAlbumObject&, const QString& path, const QVariantList& pages, int eventType,
                      QString*) override
    {
        calls.push_back({eventType, path, QString(), -1, pages, -1, QString()});
        return succeed;
    }
};

// Counts the notifications of the given names.
class PostLog {
public:
    explicit PostLog(const QStringList& names)
    {
        for (const QString& name : names)
            handles.emplace_back(NotificationCenter::defaultCenter(),
                                 NotificationCenter::defaultCenter().addObserver(
                                     name, [this](const Notification& n) { posts.push_back(n); }));
    }
    std::vector<Notification> named(const QString& name) const
    {
        std::vector<Notification> found;
        for (const Notification& n : posts)
            if (n.name == name)
                found.push_back(n);
        return found;
    }
    std::vector<Notification> posts;

private:
    std::vector<ObserverHandle> handles;
};

class PageCommands : public testing::ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        KROPageCache::deletePageCash();
        KROAlbumCommandHost::setInstance(&host);
        KROAlbumFileWorkers::setInstance(&workers);
        host.desktop = dir.path();
    }
    void TearDown() override
    {
        KROAlbumCommandHost::setInstance(nullptr);
        KROAlbumFileWorkers::setInstance(nullptr);
        KROPageCache::waitForPendingWrites();
        KROPageCache::deletePageCash();
        QDir(KROAlbumObject::pageCopyFolderPath()).removeRecursively();
        ModelTest::TearDown();
    }

    // Three pages: two at 300 dpi of layout "a", one at 350 dpi of layout "b".
    std::unique_ptr<KROAlbumObject> threePages()
    {
        const QString path = signedFile("three.xml", bookspec(R"(
  <files>
    <datafile id="a"><whitebase width="600" height="400" dpi="300"/><fill-area>{{0, 0}, {600, 400}}</fill-area></datafile>
    <datafile id="b"><whitebase width="700" height="466.6666" dpi="350"/></datafile>
  </files>
  <page-set booktype="ALL" size="ALL" page="ALL" finish="ALL">
    <document file="a" iofilename="first" pdftitle="One">Name 0</document>
    <document file="a" iofilename="second" pdftitle="Two">Name 1</document>
    <document file="b" iofilename="third" pdftitle="Three">Name 2</document>
  </page-set>)"));
        auto album = KROAlbumObject::albumWithSpecXml(path);
        KROPageCache::waitForPendingWrites();
        return album;
    }
    static void post(const QString& name, const QVariant& object, const QVariantMap& userInfo = {})
    {
        NotificationCenter::defaultCenter().post(name, object, userInfo);
    }
    static QByteArray cacheFile(qint64 position)
    {
        QFile file(KROPageCache::pageCashName(position));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    FakeCommandHost host;
    FakeFileWorkers workers;
};

TEST_F(PageCommands, OpenPageShowsEachPageAndAnswersWithIt)
{
    const auto album = threePages();
    PostLog log({"AlbumDidCreate", "AlbumDidCreateChange"});
    post("OpenPage", QVariantList{2});
    ASSERT_EQ(log.posts.size(), 1u);
    EXPECT_EQ(log.posts[0].name, "AlbumDidCreate");
    EXPECT_EQ(log.posts[0].userInfo.value("page").value<KROPageObject*>(), album->pageObjects()[2].get());
    EXPECT_EQ(log.posts[0].userInfo.value("isConvertBook").toBool(), false);
    ASSERT_EQ(host.pagesSet.size(), 1u);
    EXPECT_EQ(host.pagesSet[0], album->pageObjects()[2].get());

    post("OpenPageChange", QVariantList{0, 1}, {{"isConvertBook", true}});
    const auto changed = log.named("AlbumDidCreateChange");
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[1].userInfo.value("page").value<KROPageObject*>(), album->pageObjects()[1].get());
    EXPECT_TRUE(changed[1].userInfo.value("isConvertBook").toBool());
}

TEST_F(PageCommands, ClosingPagesAsksForTheirCacheFiles)
{
    const auto album = threePages();
    PostLog log({"CreatePageCashNotification"});
    post("ClosePageNotification", QVariantList{2, 0});
    ASSERT_EQ(log.posts.size(), 2u);
    EXPECT_EQ(log.posts[0].object.toLongLong(), 2);
    EXPECT_EQ(log.posts[1].object.toLongLong(), 0);
}

// Moving the first page to the end: numbers follow the positions, names stay with positions,
// every moved page is edited and the cache files move with their pages.
TEST_F(PageCommands, ReorderMovesPagesAndTheirCacheFiles)
{
    const auto album = threePages();
    KROPageObject* formerPages[3];
    QByteArray formerFiles[3];
    for (int i = 0; i < 3; ++i) {
        formerPages[i] = album->pageObjects()[size_t(i)].get();
        formerPages[i]->setFileId(QString("content-%1").arg(i));
        formerPages[i]->cancelEditedFlag();
        album->createPageCash(i);
    }
    KROPageCache::waitForPendingWrites();
    for (int i = 0; i < 3; ++i) {
        formerFiles[i] = cacheFile(i);
        ASSERT_FALSE(formerFiles[i].isEmpty());
    }
    ASSERT_NE(formerFiles[0], formerFiles[1]);

    PostLog log({"PageDidReplace"});
    post("ReplacePageNotification", QVariantList{1, 2, 0});
    EXPECT_EQ(log.posts.size(), 1u);
    const int order[] = {1, 2, 0};
    for (int i = 0; i < 3; ++i) {
        const KROPageObject& page = *album->pageObjects()[size_t(i)];
        EXPECT_EQ(&page, formerPages[order[i]]) << i;
        EXPECT_EQ(page.getPageNum(), i);
        EXPECT_EQ(page.getPageName(), QString("Name %1").arg(i));
        EXPECT_EQ(page.getIOFileName(), (QStringList{"first", "second", "third"}[i]));
        EXPECT_EQ(page.getPdfTitle(), (QStringList{"One", "Two", "Three"}[i]));
        EXPECT_TRUE(page.isEdited()) << i;
        EXPECT_EQ(cacheFile(i), formerFiles[order[i]]) << "apc" << i;
    }
    EXPECT_FALSE(QFileInfo::exists(KROPageCache::pageCashTmpName()));
    // A page rebuilt from its moved file is the content that moved there.
    QString message;
    ASSERT_EQ(album->readPageCash(2, &message), KROPageCache::ReadStatus::Read) << message.toStdString();
    EXPECT_EQ(album->pageObjects()[2]->getFileId(), "content-0");
}

// Lists from outside that are no permutation of the pages change nothing.
TEST_F(PageCommands, ReorderRefusesListsThatAreNoPermutation)
{
    const auto album = threePages();
    for (int i = 0; i < 3; ++i)
        album->pageObjects()[size_t(i)]->cancelEditedFlag();
    const std::vector<std::pair<const char*, QVariant>> cases = {
        {"too short", QVariantList{1, 0}},
        {"too long", QVariantList{1, 2, 0, 3}},
        {"repeated", QVariantList{0, 0, 1}},
        {"out of range", QVariantList{0, 1, 3}},
        {"negative", QVariantList{-1, 1, 0}},
        {"fraction", QVariantList{0.5, 1, 2}},
        {"text", QVariantList{"1", "2", "0"}},
        {"not a list", QVariant(3)},
    };
    PostLog log({"PageDidReplace"});
    for (const auto& [label, list] : cases) {
        const KROPageObject* first = album->pageObjects()[0].get();
        post("ReplacePageNotification", list);
        EXPECT_EQ(album->pageObjects()[0].get(), first) << label;
        EXPECT_FALSE(album->pageObjects()[0]->isEdited()) << label;
    }
    EXPECT_TRUE(log.posts.empty());
    // Whole numbers held as doubles are accepted.
    post("ReplacePageNotification", QVariantList{2.0, 0.0, 1.0});
    EXPECT_EQ(log.posts.size(), 1u);
}

TEST_F(PageCommands, GuideLinesKeepTheirPixelsOnAPageOfAnotherResolution)
{
    const auto album = threePages();
    KROPageObject& source = *album->pageObjects()[0]; // 300 dpi
    KROPageObject& target = *album->pageObjects()[2]; // 350 dpi
    ASSERT_EQ(source.getDpi(), 300);
    ASSERT_EQ(target.getDpi(), 350);
    const double vPixels[] = {100, 355.5};
    const double hPixels[] = {200};
    for (const double px : vPixels)
        source.addGuideLineV(KROUtils::convertMicroMUnitFrom(KROUtils::kUnitPixel, px, 300));
    for (const double px : hPixels)
        source.addGuideLineH(KROUtils::convertMicroMUnitFrom(KROUtils::kUnitPixel, px, 300));
    target.addGuideLineV(1234);

    EXPECT_FALSE(album->isCanPasteGuideLine());
    PostLog log({"CreatePageCashNotification"});
    post("PasteGuideline", QVariantList{2});
    EXPECT_EQ(target.guideLineVCount(), 1) << "nothing copied yet";
    EXPECT_TRUE(log.posts.empty());

    post("CopyGuideline", QVariantList{0});
    ASSERT_TRUE(album->isCanPasteGuideLine());
    post("PasteGuideline", QVariantList{2});
    ASSERT_EQ(target.guideLineVCount(), 2);
    ASSERT_EQ(target.guideLineHCount(), 1);
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(KROUtils::convertMicroMUnitTo(KROUtils::kUnitPixel, target.guideLineVAt(i), 350), vPixels[i], 0.01);
    EXPECT_NEAR(KROUtils::convertMicroMUnitTo(KROUtils::kUnitPixel, target.guideLineHAt(0), 350), hPixels[0], 0.01);
    // The page units differ: the same pixels are further apart on the coarser page.
    EXPECT_GT(source.guideLineVAt(0), target.guideLineVAt(0));
    ASSERT_EQ(log.posts.size(), 1u);
    EXPECT_EQ(log.posts[0].object.toLongLong(), 2);
}

TEST_F(PageCommands, PageCopyWritesTheCopyFileAndPasteRunsTheWorkerOnEachTarget)
{
    const auto album = threePages();
    PostLog log({"ChangeCopyAndPasteButton", "CreatePageCashNotification"});

    // Nothing copied: a paste does nothing and posts nothing.
    post("PastePage", QVariantList{1});
    EXPECT_TRUE(workers.calls.empty());
    EXPECT_TRUE(log.posts.empty());

    post("CopyPage", QVariantList{0, 2});
    ASSERT_EQ(workers.calls.size(), 1u);
    const FakeFileWorkers::Call copy = workers.calls[0];
    EXPECT_EQ(copy.eventType, 6);
    EXPECT_EQ(copy.saveMode, -1);
    EXPECT_EQ(copy.pageIndex, 0);
    EXPECT_EQ(copy.fileName, KROAlbumObject::pageCopyFilePath());
    EXPECT_TRUE(copy.fileName.endsWith("/cachePageCopy/PageCopy.tmp"));
    EXPECT_EQ(copy.rootPath, KROAlbumObject::pageCopyFolderPath() + "/PageCopy");
    EXPECT_TRUE(album->isPageCopy());
    EXPECT_EQ(album->getPagecopyFileID(), "a");
    EXPECT_EQ(log.named("ChangeCopyAndPasteButton").size(), 1u);
    EXPECT_TRUE(album->canPageCopy({0, 1}));
    EXPECT_FALSE(album->canPageCopy({1, 2})) << "page 2 has another layout";
    EXPECT_FALSE(album->canPageCopy({1, 7})) << "no page 7";

    host.shown = album->pageObjects()[1].get();
    post("PastePage", QVariantList{1, 0});
    ASSERT_EQ(workers.calls.size(), 2u);
    const FakeFileWorkers::Call paste = workers.calls[1];
    EXPECT_EQ(paste.eventType, 5);
    EXPECT_EQ(paste.fileName, KROAlbumObject::pageCopyFilePath());
    EXPECT_EQ(paste.saveMode, 3);
    EXPECT_EQ(paste.selectPages, (QVariantList{1, 0}));
    const auto caches = log.named("CreatePageCashNotification");
    ASSERT_EQ(caches.size(), 2u);
    EXPECT_EQ(caches[0].object.toLongLong(), 1);
    EXPECT_EQ(caches[1].object.toLongLong(), 0);
    EXPECT_EQ(host.viewRedraws, 1) << "only the shown page is redrawn";
    EXPECT_EQ(log.named("ChangeCopyAndPasteButton").size(), 2u);

    // A new copy starts from an empty folder; a failed one leaves nothing to paste.
    workers.succeed = false;
    post("CopyPage", QVariantList{2});
    EXPECT_FALSE(album->isPageCopy());
    EXPECT_FALSE(QFileInfo::exists(KROAlbumObject::pageCopyFilePath()));
    album->deletePageCopy();
    EXPECT_FALSE(QFileInfo::exists(KROAlbumObject::pageCopyFolderPath()));
}

// Clearing asks first; it empties the page, and one undo brings objects and colours back but not
// the guide lines or the origin.
TEST_F(PageCommands, ClearAsksAndUndoBringsTheContentBack)
{
    const auto album = threePages();
    KROPageObject& page = *album->pageObjects()[1];
    page.addObjectNotUpdate(shape({{20000, 10000}, {20000, 10000}}));
    page.addObjectNotUpdate(textObject("Hello", {5000, 5000}));
    page.addGuideLineV(5000);
    page.setOriginPoint({777, 888});
    ASSERT_EQ(page.getBackColorArray().size(), 1u);
    std::vector<std::unique_ptr<ColorRGB>> red;
    red.push_back(ColorRGB::colorRGBWithRed(255, 0, 0));
    page.setBackColorArray(red);
    page.undoManager()->removeAllActions();

    host.alertAnswers = {1}; // Cancel
    post("ClearPage", QVariantList{1});
    EXPECT_EQ(page.getObjectArray().size(), 2u);

    PostLog log({"CreatePageCashNotification"});
    host.alertAnswers = {0};
    post("ClearPage", QVariantList{1});
    EXPECT_TRUE(page.getObjectArray().empty());
    EXPECT_EQ(page.guideLineVCount(), 0);
    EXPECT_EQ(page.originPoint(), page.initialOriginPoint());
    EXPECT_EQ(page.getBackColorArray()[0]->hexString(), "FFFFFF");
    ASSERT_EQ(log.posts.size(), 1u);
    EXPECT_EQ(log.posts[0].object.toLongLong(), 1);

    ASSERT_TRUE(page.undoManager()->canUndo());
    page.undoManager()->undo();
    ASSERT_EQ(page.getObjectArray().size(), 2u);
    EXPECT_EQ(page.getObjectArray()[0]->getRect(), gfx::Rect(20000, 10000, 20000, 10000));
    EXPECT_EQ(page.getBackColorArray()[0]->hexString(), "FF0000");
    EXPECT_EQ(page.guideLineVCount(), 0);
    EXPECT_EQ(page.originPoint(), page.initialOriginPoint());
    page.undoManager()->redo();
    EXPECT_TRUE(page.getObjectArray().empty());

    // The page the view shows is cleared by the view.
    page.addObjectNotUpdate(shape({{0, 0}, {1000, 1000}}));
    host.shown = &page;
    host.alertAnswers = {0};
    post("ClearPage", QVariantList{1});
    EXPECT_EQ(host.viewClears, 1);
    EXPECT_TRUE(page.getObjectArray().empty());
}

TEST_F(PageCommands, ExportAsksForAFileOrAFolderAndRunsThePageSave)
{
    const auto album = threePages();
    album->setSaveMode(3);

    // One page: the save panel proposes its export name.
    host.panelAnswers = {dir.path() + "/one.kvp"};
    post("ExportPageData", QVariantList{1});
    EXPECT_EQ(host.proposedName, "second");
    ASSERT_EQ(workers.calls.size(), 1u);
    EXPECT_EQ(workers.calls[0].eventType, 3);
    EXPECT_EQ(workers.calls[0].fileName, dir.path() + "/one.kvp");
    EXPECT_EQ(workers.calls[0].saveMode, 3);
    EXPECT_EQ(workers.calls[0].selectPages, QVariantList{1});

    // Several pages into a folder where one file exists: declining asks for a folder again.
    const QString first = dir.path() + "/taken";
    const QString second = dir.path() + "/free";
    QDir().mkpath(first);
    QDir().mkpath(second);
    QFile(first + "/third.kvp").open(QIODevice::WriteOnly);
    host.panelAnswers = {first, second};
    host.alertAnswers = {1};
    post("ExportPageData", QVariantList{0, 2});
    ASSERT_EQ(workers.calls.size(), 2u);
    EXPECT_EQ(workers.calls[1].directoryName, second);
    EXPECT_TRUE(workers.calls[1].fileName.isEmpty());
    EXPECT_EQ(host.alertsShown.size(), 1);

    // A cancelled panel ends the command.
    post("ExportPageData", QVariantList{0, 2});
    EXPECT_EQ(workers.calls.size(), 2u);
}

TEST_F(PageCommands, ExportWithAMissingPictureStopsOnCancel)
{
    const auto album = threePages();
    auto box = std::shared_ptr<KROBoxObject>(KROBoxObject::initWithImage(dir.path() + "/gone.png", false));
    album->pageObjects()[0]->addObjectNotUpdate(box);
    QString missing;
    ASSERT_FALSE(album->pageObjects()[0]->existAllImageFilePath(&missing));

    host.alertAnswers = {1};
    host.panelAnswers = {dir.path() + "/p.kvp"};
    post("ExportPageData", QVariantList{0});
    EXPECT_TRUE(workers.calls.empty());
    ASSERT_EQ(host.alertsShown.size(), 1);
    EXPECT_TRUE(host.alertsShown[0].contains(missing)) << host.alertsShown[0].toStdString();

    host.alertAnswers = {0};
    post("ExportPageData", QVariantList{0});
    EXPECT_EQ(workers.calls.size(), 1u);
}

TEST_F(PageCommands, ReplacingFromAnOldFileWarnsAboutTexts)
{
    const auto album = threePages();
    PostLog log({"CreatePageCashNotification"});
    const struct {
        qint64 version;
        bool ok;
        int warnings;
    } cases[] = {{12, true, 1}, {13, true, 0}, {5, false, 0}};
    for (const auto& c : cases) {
        host.alertsShown.clear();
        workers.calls.clear();
        workers.formatVersion = c.version;
        workers.succeed = c.ok;
        host.panelAnswers = {dir.path() + "/page.kvp"};
        post("ReplacePageData", QVariantList{2, 1});
        ASSERT_EQ(workers.calls.size(), 1u);
        EXPECT_EQ(workers.calls[0].eventType, 4);
        EXPECT_EQ(workers.calls[0].saveMode, -1);
        EXPECT_EQ(workers.calls[0].selectPages, (QVariantList{2, 1}));
        EXPECT_EQ(host.alertsShown.size(), c.warnings) << c.version;
    }
    EXPECT_EQ(log.posts.size(), 6u);
    workers.calls.clear();
    post("ReplacePageData", QVariantList{1}); // no file chosen
    EXPECT_TRUE(workers.calls.empty());
}

TEST_F(PageCommands, CommandsRefuseIndexesOutsideTheBook)
{
    const auto album = threePages();
    host.alertAnswers = {0, 0, 0};
    host.panelAnswers = {dir.path() + "/x.kvp", dir.path() + "/y.kvp"};
    PostLog log({"CreatePageCashNotification", "AlbumDidCreate", "ChangeCopyAndPasteButton"});
    for (const char* command : {"OpenPage", "ClosePageNotification", "CopyPage", "CopyGuideline", "ExportPageData",
                                "ReplacePageData", "ClearPage"}) {
        post(command, QVariantList{0, 3});
        post(command, QVariantList{qint64(1) << 40});
        post(command, QVariantList{-1});
    }
    EXPECT_TRUE(log.posts.empty());
    EXPECT_TRUE(workers.calls.empty());
    EXPECT_FALSE(album->isCanPasteGuideLine());
}

TEST_F(PageCommands, FontListNamesAndRows)
{
    const QDate day(2026, 12, 17);
    EXPECT_EQ(KROAlbumObject::fontListProposedName(dir.path(), "Book", day), "LUMORA_FONT_Book_20261217_01");
    dir.write("LUMORA_FONT_Book_20261217_01.tsv", "x");
    EXPECT_EQ(KROAlbumObject::fontListProposedName(dir.path(), "Book", day), "LUMORA_FONT_Book_20261217_02");
    for (int n = 2; n <= 99; ++n)
        dir.write(QString("LUMORA_FONT_Book_20261217_%1.tsv").arg(n, 2, 10, QLatin1Char('0')), "x");
    EXPECT_EQ(KROAlbumObject::fontListProposedName(dir.path(), "Book", day), "Book");

    const auto album = threePages();
    album->pageObjects()[2]->addObjectNotUpdate(textObject("Hi", {0, 0}));
    album->pageObjects()[0]->addObjectNotUpdate(shape({{0, 0}, {100, 100}}));
    const QList<QByteArray> rows = album->textObjectListData().split('\n');
    ASSERT_EQ(rows.size(), 3); // header, one text, the final newline
    EXPECT_EQ(rows[0], "Page\tText\tFontType\tFontSize\tItalic\tBold\tSample");
    EXPECT_TRUE(rows[1].startsWith("Name 2\tHi\t")) << rows[1].toStdString();

    // An untitled book proposes the plain Japanese name; the file goes where the dialog says.
    host.fontListAnswer = dir.path() + "/list.tsv";
    album->outPutTextObjctList();
    EXPECT_TRUE(host.proposedFontList.startsWith(dir.path() + "/LUMORA_FONT_無題_")) << host.proposedFontList.toStdString();
    QFile list(host.fontListAnswer);
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll(), album->textObjectListData());
}

// A new book gives every page whose layout names an existing page-data file that file's content;
// the bar rises to the end value in one step a page.
TEST_F(PageCommands, ReadyMadeContentLoadsEachLayoutsFile)
{
    const QString path = signedFile("ready.xml", bookspec(R"(
  <files>
    <datafile id="a" filepath="/ready/a.kvp"><whitebase width="600" height="400" dpi="300"/></datafile>
    <datafile id="b" filepath="/ready/missing.kvp"><whitebase width="600" height="400" dpi="300"/></datafile>
    <datafile id="c"><whitebase width="600" height="400" dpi="300"/></datafile>
  </files>
  <page-set booktype="ALL" size="ALL" page="ALL" finish="ALL">
    <document file="a" iofilename="p1" pdftitle="1">A</document>
    <document file="b" iofilename="p2" pdftitle="2">B</document>
    <document file="c" iofilename="p3" pdftitle="3">C</document>
    <document file="a" iofilename="p4" pdftitle="4">D</document>
  </page-set>)"));
    const auto album = KROAlbumObject::albumWithSpecXml(path);
    ASSERT_TRUE(album);
    QDir().mkpath(KROUtils::xmlRootFolderPath() + "/ready");
    QFile(KROUtils::xmlRootFolderPath() + "/ready/a.kvp").open(QIODevice::WriteOnly);

    EXPECT_TRUE(album->readDefaultSettingPageData(nullptr, 100));
    ASSERT_EQ(workers.calls.size(), 2u);
    for (const auto& [call, page] : {std::pair{workers.calls[0], 0}, std::pair{workers.calls[1], 3}}) {
        EXPECT_EQ(call.eventType, 4);
        EXPECT_EQ(call.fileName, KROUtils::xmlRootFolderPath() + "/ready/a.kvp");
        EXPECT_EQ(call.selectPages, QVariantList{page});
    }
    workers.succeed = false;
    EXPECT_FALSE(album->readDefaultSettingPageData(nullptr, 100));
}

TEST_F(PageCommands, JpegExportsAskTheDialogAndHandTheWorkerItsOutputType)
{
    const auto album = threePages();
    struct Case {
        const char* name;
        QVariantMap userInfo;
        int dialogType;
        const char* proposed; // the page name the dialog proposes, "" for a folder
        qsizetype names;      // file names the folder dialog is told
        int outputType, rectType;
        QVariantList indexes;
    } cases[] = {
        {"ExportJpegData", {{"kIndexArray", QVariantList{1}}, {"kIsFinishArea", true}}, 6, "second", 0, 2, 1, {1}},
        {"ExportJpegData", {{"kIndexArray", QVariantList{0, 2}}}, 7, "", 2, 0, 0, {0, 2}},
        {"ExportThumbJpegData", {{"kIndexArray", QVariantList{2}}}, 6, "third", 0, 4, 0, {2}},
        {"ExportAllPageJpegData", {{"kIsFinishArea", true}}, 7, "", 3, 1, 1, {}},
        {"ExportAllThumbJpegData", {}, 7, "", 3, 3, 0, {}},
    };
    for (const Case& c : cases) {
        host.jpegDialogs.clear();
        host.jpegExports.clear();
        host.jpegPathAnswers = {dir.file("chosen")};
        post(QString::fromLatin1(c.name), {}, c.userInfo);
        ASSERT_EQ(host.jpegDialogs.size(), 1) << c.name;
        const QVariantList dialog = host.jpegDialogs[0].toList();
        EXPECT_EQ(dialog[0].toInt(), c.dialogType) << c.name;
        EXPECT_EQ(dialog[1].toString(), QLatin1String(c.proposed)) << c.name;
        EXPECT_EQ(dialog[3].toStringList().size(), c.names) << c.name;
        ASSERT_EQ(host.jpegExports.size(), 1) << c.name;
        const QVariantList run = host.jpegExports[0].toList();
        EXPECT_EQ(run[0].toInt(), c.outputType) << c.name;
        EXPECT_EQ(run[1].toInt(), c.rectType) << c.name;
        EXPECT_EQ(run[2].toString(), dir.file("chosen")) << c.name;
        EXPECT_EQ(run[3].toList(), c.indexes) << c.name;
    }
    // Thumbnails start on the desktop; a cancelled dialog runs nothing.
    host.jpegDialogs.clear();
    host.jpegExports.clear();
    post("ExportAllThumbJpegData", {});
    ASSERT_EQ(host.jpegDialogs.size(), 1);
    EXPECT_EQ(host.jpegDialogs[0].toList()[2].toString(), host.desktop);
    EXPECT_TRUE(host.jpegExports.isEmpty());
    // No page list, or pages outside the book: nothing is asked.
    post("ExportJpegData", {}, {{"kIndexArray", QVariantList{7}}});
    post("ReplaceJpegData", QVariantList{});
    EXPECT_EQ(host.jpegDialogs.size(), 1);
}

TEST_F(PageCommands, ReplacingAllPagesTakesMatchingNamesFirstThenTheOthersInOrder)
{
    const auto album = threePages();
    testing::TempDir folder;
    for (const char* name : {"second.jpg", "b.jpg", "a1.jpg", "notes.txt"}) {
        const QImage picture = testing::markerPicture({60, 40});
        if (QString::fromLatin1(name).endsWith(QLatin1String(".jpg")))
            ASSERT_TRUE(picture.save(folder.file(QString::fromLatin1(name)), "JPEG"));
        else
            folder.write(QString::fromLatin1(name), "text");
    }
    host.jpegPathAnswers = {folder.path()};
    post("ReplaceAllPageJpegData", {});
    const auto pictureOf = [&](size_t page) {
        const std::vector<KROObject*> objects = album->pageObjects()[page]->getObjectArray();
        const auto* box = objects.size() == 1 ? dynamic_cast<const KROBoxObject*>(objects[0]) : nullptr;
        return box ? QFileInfo(box->imagePath()).fileName() : QStringLiteral("-");
    };
    // "second" has its own file; the others take the unmatched files in replacement order, where
    // letters come before digits: "a1.jpg", then "b.jpg".
    EXPECT_EQ(pictureOf(0), QStringLiteral("a1.jpg"));
    EXPECT_EQ(pictureOf(1), QStringLiteral("second.jpg"));
    EXPECT_EQ(pictureOf(2), QStringLiteral("b.jpg"));
    // Each page's replacement is one undoable step.
    album->pageObjects()[1]->undoManager()->undo();
    EXPECT_EQ(pictureOf(1), QStringLiteral("-"));
}

TEST_F(PageCommands, ReplacingListedPagesByOneJpeg)
{
    const auto album = threePages();
    const QString picture = dir.file("one.jpg");
    ASSERT_TRUE(testing::markerPicture({60, 40}).save(picture, "JPEG"));
    host.jpegPathAnswers = {picture};
    PostLog log({"CreatePageCashNotification"});
    post("ReplaceJpegData", QVariantList{0, 2});
    EXPECT_EQ(album->pageObjects()[0]->getObjectArray().size(), 1u);
    EXPECT_TRUE(album->pageObjects()[1]->getObjectArray().empty());
    EXPECT_EQ(album->pageObjects()[2]->getObjectArray().size(), 1u);
    EXPECT_EQ(log.posts.size(), 2u);
    EXPECT_EQ(host.jpegDialogs[0].toList()[0].toInt(), 8);
}

TEST_F(PageCommands, TextsInAFaceOfAnInstalledFamilyUseNoFontThatIsNotInstalled)
{
    for (const char* face : {"DejaVu Sans", "DejaVu Serif Bold", "DejaVu Sans Bold Oblique"}) {
        const auto album = threePages();
        ASSERT_TRUE(album);
        EXPECT_FALSE(album->usingNotSystemFont());
        auto text = textObject(QStringLiteral("words"), {100, 100});
        ASSERT_TRUE(text->changeTextFont(QString::fromLatin1(face))) << face;
        album->pageObjects()[1]->addObject(text);
        EXPECT_FALSE(album->usingNotSystemFont()) << face;
    }
}

} // namespace
} // namespace lumora
