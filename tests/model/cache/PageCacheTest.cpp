// The page cache: archives of pages written after edits, replaced whole, the later request
// winning, and the recovery that rebuilds a book from them after a crash.
#include "model/PageTestSupport.h"
#include "model/album/KROAlbumObject.h"
#include "model/cache/KROPageCache.h"
#include "objects/KROImplaceTextView.h"
#include "objects/KROTextObject.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/NotificationCenter.h"
#include "platform/gfx/Image.h"
#include "support/MarkerPicture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

namespace lumora {
namespace {

using testing::line;
using testing::pageDescription;
using testing::shape;
using testing::shippedSpec;
using testing::textObject;

class PageCache : public testing::ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        KROPageCache::deletePageCash();
        // The recovery reads the book definition from the definition root.
        QDir().mkpath(KROUtilsPaths::xmlRootFolderPath() + "/books");
        QFile::copy(shippedSpec("hc_a4.xml"), KROUtilsPaths::xmlRootFolderPath() + "/books/hc_a4.xml");
        UserDefaults::standard().setObject("BookSpecFilePath", "/books/hc_a4.xml");
    }
    void TearDown() override
    {
        KROPageCache::deletePageCash();
        UserDefaults::standard().remove("BookSpecFilePath");
        UserDefaults::standard().remove("CurrentSaveMode");
        ModelTest::TearDown();
    }
    static std::unique_ptr<KROAlbumObject> book()
    {
        auto album = KROAlbumObject::albumWithSpecXml(KROUtilsPaths::xmlRootFolderPath() + "/books/hc_a4.xml");
        KROPageCache::waitForPendingWrites();
        return album;
    }
    static QStringList cacheEntries()
    {
        QStringList names = QDir(KROUtilsPaths::pageCashFolderPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }
    static std::unique_ptr<KROPageObject> readBack(const QString& path)
    {
        KROPageCache::ReadStatus status = KROPageCache::ReadStatus::Missing;
        QString message;
        auto page = KROPageCache::readPageFile(path, &status, &message);
        EXPECT_EQ(status, KROPageCache::ReadStatus::Read) << message.toStdString();
        return page;
    }
};

// A page with two groups, the second holding the first and a text, comes back with the same
// nesting and rotations; the page built from the book definition keeps its own geometry.
TEST_F(PageCache, ArchiveKeepsContentNestedGroupsAndFlags)
{
    KROPageObject page(3, pageDescription(1000, 800, 72), nullptr);
    auto box = shape({{10000, 10000}, {30000, 20000}});
    auto stroke = line({5000, 5000}, {90000, 60000});
    auto text = textObject("caption", {40000, 40000});
    page.addObjectNotUpdate(box);
    page.addObjectNotUpdate(stroke);
    page.addObjectNotUpdate(text);
    auto inner = std::make_shared<KROGroupObject>(std::vector<KROObject*>{box.get(), stroke.get()});
    inner->setRotateDegree(15);
    auto outer = std::make_shared<KROGroupObject>(std::vector<KROObject*>{inner.get(), text.get()});
    outer->setRotateDegree(30);
    page.addGroupObject(inner);
    page.addGroupObject(outer);
    page.addGuideLineH(12345.5);
    page.addGuideLineV(777);
    page.setUnitType(2);
    page.setOriginPoint({1000, 2000});
    page.setFileId("file-7");
    page.setEditFlag();
    page.setProofBookEditFlag(true);

    const QString path = dir.file("apc-test");
    ASSERT_TRUE(KROPageCache::writeFile(path, KROPageCache::archivePage(page)));
    const std::unique_ptr<KROPageObject> cached = readBack(path);
    ASSERT_TRUE(cached);

    KROPageObject target(3, pageDescription(2000, 1500, 150), nullptr);
    target.setCashInfo(*cached);
    EXPECT_EQ(target.getPageWidth(), 2000);
    EXPECT_EQ(target.getDpi(), 150);
    EXPECT_EQ(target.getFileId(), "file-7");
    EXPECT_EQ(target.getUnitType(), 2);
    EXPECT_EQ(target.originPoint(), gfx::Point(1000, 2000));
    ASSERT_EQ(target.guideLineHCount(), 1);
    EXPECT_EQ(target.guideLineHAt(0), 12345.5);
    EXPECT_EQ(target.guideLineVAt(0), 777);
    EXPECT_TRUE(target.isEdited());
    EXPECT_TRUE(target.isProofBookEditFlag());

    const std::vector<KROObject*> objects = target.getObjectArray();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]->objectType(), kObjectTypeRectangle);
    EXPECT_EQ(objects[0]->getRect(), box->getRect());
    EXPECT_EQ(objects[1]->objectType(), kObjectTypeLine);
    EXPECT_EQ(objects[2]->objectType(), kObjectTypeText);
    ASSERT_EQ(target.groupObjects().size(), 2u);
    const KROGroupObject& innerBack = *target.groupObjects()[0];
    const KROGroupObject& outerBack = *target.groupObjects()[1];
    EXPECT_EQ(innerBack.containObjects(), (std::vector<KROObject*>{objects[0], objects[1]}));
    EXPECT_EQ(outerBack.containObjects(), (std::vector<KROObject*>{target.groupObjects()[0].get(), objects[2]}));
    EXPECT_FLOAT_EQ(innerBack.rotateDegree(), 15);
    EXPECT_FLOAT_EQ(outerBack.rotateDegree(), 30);
    EXPECT_EQ(target.groupObject(objects[0]), &outerBack);
}

// The recovered page draws its board: the reduced board is made at the size of the page built
// from the book definition, which the archive does not carry.
TEST_F(PageCache, TheBoardComesBackDrawable)
{
    QImage tile(64, 64, QImage::Format_RGB32);
    tile.fill(qRgb(200, 30, 30));
    const QString boardPath = dir.file("board.png");
    ASSERT_TRUE(tile.save(boardPath));
    KROPageObject page(0, pageDescription(1000, 800, 72), nullptr);
    page.setBoard(boardPath);
    ASSERT_FALSE(page.getBoardPath().isEmpty());

    const QString path = dir.file("apc-board");
    ASSERT_TRUE(KROPageCache::writeFile(path, KROPageCache::archivePage(page)));
    const auto cached = readBack(path);
    ASSERT_TRUE(cached);
    KROPageObject target(0, pageDescription(1000, 800, 72), nullptr);
    target.setCashInfo(*cached);
    EXPECT_EQ(target.getBoardPath(), page.getBoardPath());
    ASSERT_TRUE(target.getBoardImage());
    ASSERT_TRUE(target.getDrawBoardImage());
    EXPECT_EQ(target.getDrawBoardImage()->width(), 250);
}

TEST_F(PageCache, DamagedFilesAreRefusedWithAReasonNeverACrash)
{
    KROPageObject page(0, pageDescription(1000, 800, 72), nullptr);
    page.addObjectNotUpdate(shape({{0, 0}, {1000, 1000}}));
    const QByteArray good = KROPageCache::archivePage(page);

    std::mt19937 random(7);
    QList<QByteArray> damaged{QByteArray(), QByteArray("not an archive"), good.left(good.size() / 2),
                              good + QByteArray("trailing")};
    for (int i = 0; i < 40; ++i) {
        QByteArray flipped = good;
        flipped[qsizetype(random() % quint32(flipped.size()))] ^= char(1 << (random() % 8));
        damaged.append(flipped);
    }
    int refused = 0;
    for (const QByteArray& bytes : damaged) {
        const QString path = dir.write("damaged", bytes);
        KROPageCache::ReadStatus status = KROPageCache::ReadStatus::Read;
        QString message;
        const auto back = KROPageCache::readPageFile(path, &status, &message);
        if (!back) {
            ++refused;
            EXPECT_EQ(status, KROPageCache::ReadStatus::Damaged);
            EXPECT_TRUE(message.contains(path)) << message.toStdString();
        }
    }
    EXPECT_GE(refused, 4);

    KROPageCache::ReadStatus status = KROPageCache::ReadStatus::Read;
    EXPECT_FALSE(KROPageCache::readPageFile(dir.file("none"), &status));
    EXPECT_EQ(status, KROPageCache::ReadStatus::Missing);
}

TEST_F(PageCache, BookLeavesOneFileAPageAndTheFlagsFollowTheDefaults)
{
    const auto album = book();
    QStringList expected;
    for (int i = 0; i < album->getPageCount(); ++i)
        expected << QString("apc%1").arg(i);
    expected.sort();
    EXPECT_EQ(cacheEntries(), expected);
    EXPECT_EQ(album->pageCashPathArray().size(), album->getPageCount());
    EXPECT_TRUE(KROAlbumObject::existCashData());

    UserDefaults::standard().remove("BookSpecFilePath");
    EXPECT_FALSE(KROAlbumObject::existCashData());
    UserDefaults::standard().setObject("BookSpecFilePath", "/books/hc_a4.xml");
    UserDefaults::standard().remove("BookAttributes");
    EXPECT_FALSE(KROAlbumObject::existCashData());
}

// Switched off (only a fuzzing harness does), a book made or edited writes no cache file; back on,
// the next book writes one per page again.
TEST_F(PageCache, SwitchedOffABookWritesNoCacheFile)
{
    {
        struct Off {
            Off() { KROPageCache::setEnabled(false); }
            ~Off() { KROPageCache::setEnabled(true); }
        } off;
        const auto album = book();
        NotificationCenter::defaultCenter().post("CreatePageCashNotification", qint64(1), {}, album.get());
        KROPageCache::waitForPendingWrites();
        EXPECT_TRUE(cacheEntries().isEmpty()) << cacheEntries().join(' ').toStdString();
        EXPECT_FALSE(KROAlbumObject::existCashData());
    }
    const auto album = book();
    EXPECT_EQ(cacheEntries().size(), album->getPageCount());
}

TEST_F(PageCache, DeletionTakesOnlyCacheFiles)
{
    const QString folder = KROUtilsPaths::pageCashFolderPath();
    QDir().mkpath(folder);
    for (const char* name : {"apc0", "apctmp", "readme"})
        QFile(folder + "/" + name).open(QIODevice::WriteOnly);
    KROAlbumObject::deletePageCash();
    EXPECT_EQ(cacheEntries(), QStringList{"readme"});
    EXPECT_FALSE(KROAlbumObject::existCashData());
    QFile::remove(folder + "/readme");
}

// A book closed while its writers are still busy leaves no file behind: requests made before the
// deletion are dropped or finish before it.
TEST_F(PageCache, WritesRequestedBeforeADeletionDoNotComeBack)
{
    QDir().mkpath(KROUtilsPaths::pageCashFolderPath());
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 40; ++i)
            KROPageCache::writeAsync(KROPageCache::pageCashName(i % 8), QByteArray(20000, 'x'));
        KROAlbumObject::deletePageCash();
        KROPageCache::waitForPendingWrites();
        EXPECT_EQ(cacheEntries(), QStringList()) << "round " << round;
    }
}

// Requests are written in any order by their threads; the state asked for last is what stays.
TEST_F(PageCache, TheLaterRequestForAFileWins)
{
    const QString path = KROPageCache::pageCashName(42);
    QDir().mkpath(KROUtilsPaths::pageCashFolderPath());
    for (int round = 0; round < 200; ++round)
        KROPageCache::writeAsync(path, QByteArray(1000 + round % 7, char('a' + round % 26)) + QByteArray::number(round));
    KROPageCache::waitForPendingWrites();
    EXPECT_TRUE(testing::TempDir::read(path).endsWith("199"));
    EXPECT_EQ(cacheEntries(), QStringList{"apc42"}); // no temporary left beside it
}

// The archive is taken when the request is made, on the editing thread: an edit made right after
// does not reach a file being written for the state before it.
TEST_F(PageCache, AWriterArchivesTheStateOfTheRequestNotTheLivePage)
{
    const auto album = book();
    KROPageObject& page = *album->pageObjects()[1];
    for (int i = 0; i < 20; ++i)
        page.addObjectNotUpdate(shape({{1000.0 * i, 1000}, {500, 500}}));
    NotificationCenter::defaultCenter().post("CreatePageCashNotification", qint64(1), {}, album.get());
    for (int i = 0; i < 50; ++i)
        page.addObjectNotUpdate(shape({{1000.0 * i, 5000}, {500, 500}}));
    KROPageCache::waitForPendingWrites();
    const auto cached = readBack(KROPageCache::pageCashName(1));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->getObjectArray().size(), 20u);
}

// Texts being typed in their in-place editors come back as finishing would leave them: an
// existing text with what was typed so far, not in editing, its area grown to the text; a new
// text joining the page unless it is blank. The page itself stays in the middle of its editing.
TEST_F(PageCache, TextsBeingTypedAreCachedAsTheirEditingWouldEnd)
{
    const auto album = book();
    KROPageObject& page = *album->pageObjects()[1];
    // A text as the text tool makes it, sized by the page.
    page.createTextObjectAt({100, 100}, {});
    auto* existing = dynamic_cast<KROTextObject*>(page.tempTextObject());
    ASSERT_TRUE(existing);
    existing->setText("Old");
    page.setTextObject();
    ASSERT_EQ(page.getObjectArray().size(), 1u);
    const gfx::Rect before = existing->getRect();
    std::unique_ptr<KROImplaceTextView> editor(existing->newEditingViewWithRect(page.getViewRectFromLayerRect(before)));
    ASSERT_TRUE(editor);
    editor->setPlainText("Old and a good deal more typed since");
    ASSERT_TRUE(existing->isEditing());

    gfx::Rect cachedRect;
    struct Case {
        const char* typedNew;
        qsizetype objectsBack;
    };
    for (const Case& c : {Case{"A new one", 2}, Case{"  \n ", 1}}) {
        SCOPED_TRACE(c.typedNew);
        page.createTextObjectAt({300, 300}, {});
        auto* fresh = dynamic_cast<KROTextObject*>(page.tempTextObject());
        ASSERT_TRUE(fresh);
        std::unique_ptr<KROImplaceTextView> freshEditor(fresh->newEditingViewWithRect(page.getViewRectFromLayerRect(fresh->getRect())));
        freshEditor->setPlainText(c.typedNew);

        NotificationCenter::defaultCenter().post("CreatePageCashNotification", qint64(1), {}, album.get());
        KROPageCache::waitForPendingWrites();
        const auto cached = readBack(KROPageCache::pageCashName(1));
        ASSERT_TRUE(cached);
        ASSERT_EQ(qsizetype(cached->getObjectArray().size()), c.objectsBack);
        auto* back = dynamic_cast<KROTextObject*>(cached->getObjectArray()[0]);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->text(), "Old and a good deal more typed since");
        EXPECT_FALSE(back->isEditing());
        EXPECT_GT(back->getRect().width(), before.width());
        cachedRect = back->getRect();
        if (c.objectsBack == 2) {
            EXPECT_EQ(dynamic_cast<KROTextObject*>(cached->getObjectArray()[1])->text(), c.typedNew);
        }
        EXPECT_TRUE(existing->isEditing());
        EXPECT_EQ(existing->getRect(), before);
        fresh->finalizeEditingView(freshEditor.get());
        page.clearTextObject();
    }
    // Finishing the editing gives the area the cache has.
    existing->finalizeEditingView(editor.get());
    EXPECT_EQ(existing->getRect(), cachedRect);
}

// The thumbnail is compressed on the writer, after the request returned: the file is byte for
// byte the archive of the page as asked for, although the page has a new thumbnail by then, and
// the thumbnail read back is the one of the request, upright.
TEST_F(PageCache, TheWriterCompressesTheThumbnailOfTheRequest)
{
    const auto album = book();
    KROPageObject& page = *album->pageObjects()[1];
    page.setThumbnailData(*gfx::Image::fromQImage(testing::markerPicture({200, 140})));
    page.addObjectNotUpdate(shape({{1000, 1000}, {500, 500}}));
    const QByteArray expected = KROPageCache::archivePage(page);
    NotificationCenter::defaultCenter().post("CreatePageCashNotification", qint64(1), {}, album.get());
    QImage later = testing::markerPicture({200, 140}).mirrored(true, true);
    page.setThumbnailData(*gfx::Image::fromQImage(later));
    KROPageCache::waitForPendingWrites();
    EXPECT_EQ(testing::TempDir::read(KROPageCache::pageCashName(1)), expected);
    const auto cached = readBack(KROPageCache::pageCashName(1));
    ASSERT_TRUE(cached && cached->thumbnailData());
    const testing::MarkerReading reading = testing::readMarker(cached->thumbnailData()->toQImage());
    EXPECT_TRUE(reading.upright) << reading.describe().toStdString();
}

// Books share the cache file names: a request is answered by the book that posts it only, so
// another open book neither overwrites the file with its own page nor touches its pages from the
// requesting thread; a request naming no book is answered by none.
TEST_F(PageCache, OnlyTheRequestingBookWritesItsPage)
{
    const auto first = book();
    const auto second = book();
    for (int i = 0; i < 3; ++i)
        first->pageObjects()[1]->addObjectNotUpdate(shape({{1000.0 * i, 1000}, {500, 500}}));
    second->pageObjects()[1]->addObjectNotUpdate(shape({{1000, 1000}, {500, 500}}));
    KROPageCache::deletePageCash();
    NotificationCenter::defaultCenter().post("CreatePageCashNotification", qint64(1), {}, first.get());
    KROPageCache::waitForPendingWrites();
    EXPECT_EQ(cacheEntries(), QStringList{"apc1"});
    const auto cached = readBack(KROPageCache::pageCashName(1));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->getObjectArray().size(), 3u);

    KROPageCache::deletePageCash();
    NotificationCenter::defaultCenter().post("CreatePageCashNotification", qint64(1));
    KROPageCache::waitForPendingWrites();
    EXPECT_TRUE(cacheEntries().isEmpty()) << cacheEntries().join(' ').toStdString();
}

// A request for a later position first must not put that page's name at an earlier index.
TEST_F(PageCache, PositionsAskedOutOfOrderKeepTheirOwnFiles)
{
    KROAlbumObject::setRecoveringFromPageCache(true);
    const auto album = book();
    KROAlbumObject::setRecoveringFromPageCache(false);
    ASSERT_TRUE(album->pageCashPathArray().isEmpty());
    album->pageObjects()[2]->setFileId("page-two");
    album->pageObjects()[0]->setFileId("page-zero");
    album->createPageCash(2);
    album->createPageCash(0);
    KROPageCache::waitForPendingWrites();
    EXPECT_EQ(album->pageCashPathArray(),
              (QStringList{KROPageCache::pageCashName(0), KROPageCache::pageCashName(1), KROPageCache::pageCashName(2)}));
    EXPECT_EQ(readBack(KROPageCache::pageCashName(2))->getFileId(), "page-two");
    EXPECT_EQ(readBack(KROPageCache::pageCashName(0))->getFileId(), "page-zero");
}

TEST_F(PageCache, RecoveryRebuildsTheBookFromItsFiles)
{
    UserDefaults::standard().setObject("CurrentSaveMode", 2);
    {
        const auto album = book();
        KROPageObject& page = *album->pageObjects()[1];
        page.addObjectNotUpdate(shape({{20000, 30000}, {40000, 10000}}));
        page.addGuideLineV(5000);
        album->createPageCash(1);
        KROPageCache::waitForPendingWrites();
    } // the run "ends" without deleting the cache

    ASSERT_TRUE(KROAlbumObject::existCashData());
    QStringList messages;
    const auto recovered = KROAlbumObject::loadProjectWithCashData(&messages);
    ASSERT_TRUE(recovered);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(recovered->saveMode(), 2);
    const KROPageObject& page = *recovered->pageObjects()[1];
    ASSERT_EQ(page.getObjectArray().size(), 1u);
    EXPECT_EQ(page.getObjectArray()[0]->getRect(), gfx::Rect(20000, 30000, 40000, 10000));
    EXPECT_EQ(page.guideLineVCount(), 1);
    EXPECT_EQ(page.getPageNum(), 1);
    EXPECT_EQ(page.getPageWidth(), 2480);
}

TEST_F(PageCache, RecoveryFailsOnAMissingPageAndSkipsADamagedOne)
{
    { const auto album = book(); }
    const QString folder = KROUtilsPaths::pageCashFolderPath();

    QFile::remove(folder + "/apc2");
    QDir().mkdir(folder + "/apc2"); // a folder in a page's place is no cache file
    EXPECT_FALSE(KROAlbumObject::loadProjectWithCashData());
    QDir(folder + "/apc2").removeRecursively();
    { const auto album = book(); }

    {
        QFile damaged(folder + "/apc3");
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("LMKA garbage");
    }
    QStringList messages;
    const auto recovered = KROAlbumObject::loadProjectWithCashData(&messages);
    ASSERT_TRUE(recovered);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("apc3")) << messages[0].toStdString();
    EXPECT_EQ(recovered->pageObjects()[3]->getPageWidth(), 2480);
    KROPageCache::waitForPendingWrites();
    // The recovered book wrote its pages again, the damaged one included.
    EXPECT_TRUE(readBack(folder + "/apc3"));
}

// A page heavy enough to take several pieces to write.
std::unique_ptr<KROPageObject> heavyPage(qint64 marker)
{
    auto page = std::make_unique<KROPageObject>(1, pageDescription(2480, 3508, 300), nullptr, false);
    for (int i = 0; i < 250; ++i)
        page->addObjectNotUpdate(shape({{100.0 * i, 100.0 * i}, {1000, 1000}}));
    page->setFileId(QString("version-%1").arg(marker));
    return page;
}

// The child writes the cache file of page 1 and is killed in the middle of a write: the file
// keeps the last version whose write completed, and the recovery brings every page back.
TEST_F(PageCache, AProcessKilledWhileWritingLeavesTheLastCompletedPage)
{
    {
        const auto album = book();
        album->pageObjects()[1]->setFileId("version-1");
        album->createPageCash(1);
    }
    const QString path = KROPageCache::pageCashName(1);
    const QByteArray next = KROPageCache::archivePage(*heavyPage(2));
    ASSERT_GT(next.size(), 3 * 64 * 1024);

    int signal[2];
    ASSERT_EQ(pipe(signal), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(signal[0]);
        KROPageCache::writeFile(path, next, nullptr, [&](qint64 written) {
            if (written >= 2 * 64 * 1024) {
                const char mid = 'M';
                (void)!write(signal[1], &mid, 1);
                for (;;)
                    pause();
            }
        });
        _exit(0);
    }
    close(signal[1]);
    char got = 0;
    ASSERT_EQ(read(signal[0], &got, 1), 1);
    close(signal[0]);
    ASSERT_EQ(got, 'M');
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    const auto recovered = KROAlbumObject::loadProjectWithCashData();
    ASSERT_TRUE(recovered);
    EXPECT_EQ(recovered->pageObjects()[1]->getFileId(), "version-1");
    KROPageCache::waitForPendingWrites();
    // The rewrite of the recovered book clears what the killed writer left.
    for (const QString& name : cacheEntries())
        EXPECT_FALSE(name.contains("tmp")) << name.toStdString();
}

// Kills at random moments while a child writes version after version: whatever moment, the file
// is a whole archive of the last version reported written or the one just committed.
TEST_F(PageCache, KillsAtRandomMomentsNeverLeaveAHalfWrittenFile)
{
    const QString path = KROPageCache::pageCashName(1);
    QDir().mkpath(KROUtilsPaths::pageCashFolderPath());
    std::vector<QByteArray> versions;
    for (qint64 v = 0; v < 3; ++v)
        versions.push_back(KROPageCache::archivePage(*heavyPage(v)));
    ASSERT_TRUE(KROPageCache::writeFile(path, versions[0]));

    std::mt19937 random(11);
    for (int round = 0; round < 6; ++round) {
        int reports[2];
        ASSERT_EQ(pipe(reports), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(reports[0]);
            for (quint8 n = 1;; ++n) {
                if (KROPageCache::writeFile(path, versions[n % 3])) {
                    (void)!write(reports[1], &n, 1);
                }
            }
        }
        close(reports[1]);
        usleep(useconds_t(5000 + random() % 60000));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        int last = -1;
        quint8 n = 0;
        while (read(reports[0], &n, 1) == 1)
            last = n;
        close(reports[0]);

        const QByteArray onDisk = testing::TempDir::read(path);
        const auto found = std::find(versions.begin(), versions.end(), onDisk);
        ASSERT_NE(found, versions.end()) << "round " << round;
        const int index = int(found - versions.begin());
        if (last >= 0) {
            EXPECT_TRUE(index == last % 3 || index == (last + 1) % 3) << "round " << round;
        }
        ASSERT_TRUE(readBack(path));
        ASSERT_TRUE(KROPageCache::writeFile(path, versions[0])); // also clears a stale temporary
    }
}

} // namespace
} // namespace lumora
