// The picture-file cache: copies by source and modification date, stale entries, paths inside
// the cache, a failed copy and setting the folder aside.
#include "model/cache/KROImageCache.h"
#include "model/cache/KROOrganizerData.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "support/MarkerPicture.h"

#include "model/ModelTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

using namespace lumora;
using lumora::testing::TempDir;

namespace {

// Tests that turn source pictures in the test's own folder into cache paths and then check the
// path returned, the bytes behind it and how many files the cache holds. The cache and set-aside
// folders come from static functions, so every KROImageCache object shares them; the fixture
// empties both around each test, or files left by one test would upset the counts of the next.
class ImageCache : public lumora::testing::ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        cache.deleteCache();
        cache.deleteTmp();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the folders go while the base fixture is still in place.
        cache.deleteCache();
        cache.deleteTmp();
        ModelTest::TearDown();
    }
    // Counts plain files lying directly in the folder; a missing folder gives an empty list rather
    // than an error.
    static QStringList cacheFiles() { return QDir(KROImageCache::cacheFolderPath()).entryList(QDir::Files); }

    KROImageCache cache;
};

} // namespace

TEST_F(ImageCache, AnUnchangedPictureKeepsItsOneCopy)
{
    const QString source = dir.write("photo.jpg", "picture bytes");
    const QString first = cache.cachePath(source);
    EXPECT_TRUE(first.startsWith(KROImageCache::cacheFolderPath() + "/"));
    EXPECT_TRUE(first.endsWith(".jpg"));
    EXPECT_EQ(TempDir::read(first), "picture bytes");
    EXPECT_EQ(cache.cachePath(source), first);
    // The same path alone would not prove that no second file was written under another name.
    EXPECT_EQ(cacheFiles().size(), 1);
}

TEST_F(ImageCache, AChangedPictureGetsANewCopy)
{
    const QString source = dir.write("photo.png", "first");
    const QString first = cache.cachePath(source);
    dir.write("photo.png", "second");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Both writes can fall within one tick of the file clock, so the date is pushed a minute ahead
    // to make sure it differs from the one the first copy was made for.
    file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    file.close();

    const QString second = cache.cachePath(source);
    EXPECT_NE(second, first);
    EXPECT_EQ(TempDir::read(second), "second");
    // The old copy stays.
    EXPECT_EQ(cacheFiles().size(), 2);
}

TEST_F(ImageCache, AVanishedCopyIsMadeAgain)
{
    const QString source = dir.write("photo.jpg", "bytes");
    const QString first = cache.cachePath(source);
    ASSERT_TRUE(QFile::remove(first));
    const QString again = cache.cachePath(source);
    // The new copy gets a new name, so a path kept from before stays dead. The last call shows
    // that the new copy has replaced the lost one as the answer for this source.
    EXPECT_NE(again, first);
    EXPECT_EQ(TempDir::read(again), "bytes");
    EXPECT_EQ(cache.cachePath(source), again);
}

TEST_F(ImageCache, PathsInsideTheCacheAndEmptyPathsComeBackUnchanged)
{
    // No file of this name is created: the path is recognised by where it lies, not by what is
    // there.
    const QString inside = KROImageCache::cacheFolderPath() + "/abc.jpg";
    EXPECT_EQ(cache.cachePath(inside), inside);
    EXPECT_EQ(cache.cachePath(QString()), QString());
    // QString treats null and empty as equal, so these two checks do not tell which of them comes
    // back.
    EXPECT_EQ(cache.cachePath(""), "");
    // A sibling folder whose name begins like the cache folder is not inside it.
    const QString sibling = dir.write("x.jpg", "b");
    QDir().mkpath(KROImageCache::cacheFolderPath() + "_other");
    const QString outside = KROImageCache::cacheFolderPath() + "_other/x.jpg";
    QFile::copy(sibling, outside);
    EXPECT_NE(cache.cachePath(outside), outside);
    // The folder lies beside the cache folder, not in it, so the test removes it itself.
    QDir(KROImageCache::cacheFolderPath() + "_other").removeRecursively();
}

TEST_F(ImageCache, APictureThatCannotBeCopiedIsUsedWhereItLiesAndCopiedLater)
{
    const QString source = dir.write("photo.jpg", "bytes");
    // A file where the cache folder belongs: no copy can be made.
    QDir().mkpath(KROUtilsPaths::appUserRootFolderPath());
    dir.write("blocker", "");
    // QFile::copy neither creates parent folders nor overwrites, so this needs the root folder
    // made above and the cache folder deleted in SetUp.
    ASSERT_TRUE(QFile::copy(dir.file("blocker"), KROImageCache::cacheFolderPath()));
    EXPECT_EQ(cache.cachePath(source), source);
    // The failure is told, not passed off as a copy.
    bool copied = true;
    // The flag starts as true, so only the call itself can have made it false.
    EXPECT_EQ(cache.cachePath(source, &copied), source);
    EXPECT_FALSE(copied);

    ASSERT_TRUE(QFile::remove(KROImageCache::cacheFolderPath()));
    // The same cache object is asked again: a failed attempt must not be remembered as the answer
    // for this source.
    const QString copy = cache.cachePath(source, &copied);
    EXPECT_TRUE(copied);
    EXPECT_NE(copy, source);
    EXPECT_EQ(TempDir::read(copy), "bytes");
}

TEST_F(ImageCache, TheFolderCanBeSetAsideAndBroughtBack)
{
    const QString source = dir.write("photo.jpg", "bytes");
    const QString copy = cache.cachePath(source);
    ASSERT_TRUE(cache.renameCache2Tmp());
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(QDir(KROImageCache::tmpCacheFolderPath()).exists());
    // Setting aside and bringing back keeps the file names, so paths handed out earlier are valid
    // again and the unchanged source needs no new copy.
    ASSERT_TRUE(cache.renameTmp2Cache());
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_EQ(cache.cachePath(source), copy);

    cache.renameCache2Tmp();
    cache.deleteTmp();
    EXPECT_FALSE(QDir(KROImageCache::tmpCacheFolderPath()).exists());

    // Neither folder exists at this point, so the call has to build the cache folder anew before
    // it can copy.
    const QString fresh = cache.cachePath(source);
    cache.deleteCache();
    EXPECT_FALSE(QDir(KROImageCache::cacheFolderPath()).exists());
    EXPECT_NE(cache.cachePath(source), fresh);
}

TEST_F(ImageCache, OrganizerPicturesNormaliseTheirTurnAndSeeTheOrientationTag)
{
    KROOrganizerData data;
    EXPECT_TRUE(data.isUsedExifRotation());
    // Turns are kept in the range 0 to 359: -90 + 360 = 270 and 450 - 360 = 90, while whole turns
    // such as 720 and -720 become 0. The C++ remainder alone would leave -90 negative.
    const std::pair<qint64, qint64> turns[] = {{-90, 270}, {720, 0}, {359, 359}, {360, 0}, {-720, 0}, {450, 90}};
    for (const auto& [given, stored] : turns) {
        data.setRotation(given);
        EXPECT_EQ(data.rotation(), stored) << given;
    }

    // Stored 40 x 30, tagged 6: seen 30 x 40.
    data.setCachePath(lumora::testing::writeOrientedMarker(dir.file("turned.jpg"), 6, {30, 40}));
    EXPECT_EQ(data.imageSize(), (gfx::Rect{0, 0, 30, 40}));
    // Tag 1 means stored as seen, so the same seen size must come out with no swap of width and
    // height.
    data.setCachePath(lumora::testing::writeOrientedMarker(dir.file("plain.jpg"), 1, {30, 40}));
    EXPECT_EQ(data.imageSize(), (gfx::Rect{0, 0, 30, 40}));
    data.setCachePath(dir.file("missing.jpg"));
    // The size follows the current path: a missing file gives an empty rectangle, not the size of
    // the picture before it.
    EXPECT_EQ(data.imageSize(), gfx::Rect());

    data.setOriginalPath("/pictures/a.jpg");
    data.setRotation(90);
    // The flag is true by default, so only false can show that it was really stored. The cache
    // path still names the missing file, which encoding does not mind.
    data.setUsedExifRotation(false);
    KeyedArchiver coder;
    data.encodeWithCoder(coder);
    const auto back = KROOrganizerData::initWithCoder(KeyedUnarchiver(coder.encodedData()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->originalPath(), "/pictures/a.jpg");
    EXPECT_EQ(back->cachePath(), data.cachePath());
    EXPECT_EQ(back->rotation(), 90);
    EXPECT_FALSE(back->isUsedExifRotation());
    // Unreadable bytes give a null result, so callers must check it before use.
    EXPECT_FALSE(KROOrganizerData::initWithCoder(KeyedUnarchiver(QByteArray("junk"))));
    EXPECT_EQ(data.copy()->cachePath(), data.cachePath());
}
