// The picture-file cache: copies by source and modification date, stale entries, paths inside
// the cache, a failed copy and setting the folder aside.
#include "model/KROImageCache.h"

#include "ModelTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

using namespace lumora;
using lumora::testing::TempDir;

namespace {

// Empties the cache and the set-aside folder before and after every test. Their paths are static
// and so the same for all tests, and leftovers would upset the file counts and the renames.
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
        // Runs in reverse order of SetUp, so the folders are cleared before the base class ends
        // its own setup.
        cache.deleteCache();
        cache.deleteTmp();
        ModelTest::TearDown();
    }
    // Counts plain files directly in the folder; a missing folder gives an empty list.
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
    // The second call has to find the first copy: same path, and still one file in the folder.
    EXPECT_EQ(cache.cachePath(source), first);
    EXPECT_EQ(cacheFiles().size(), 1);
}

TEST_F(ImageCache, AChangedPictureGetsANewCopy)
{
    const QString source = dir.write("photo.png", "first");
    const QString first = cache.cachePath(source);
    dir.write("photo.png", "second");
    QFile file(source);
    // ReadWrite keeps the contents, while WriteOnly alone would truncate the file and lose
    // "second".
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Two writes in quick succession can carry the same time stamp; a minute ahead makes the dates
    // differ for certain.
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
    // The replacement gets a new name, and the next call returns that name, so the stale entry was
    // replaced.
    EXPECT_NE(again, first);
    EXPECT_EQ(TempDir::read(again), "bytes");
    EXPECT_EQ(cache.cachePath(source), again);
}

TEST_F(ImageCache, PathsInsideTheCacheAndEmptyPathsComeBackUnchanged)
{
    // No such file is created, so the answer depends on the path alone.
    const QString inside = KROImageCache::cacheFolderPath() + "/abc.jpg";
    EXPECT_EQ(cache.cachePath(inside), inside);
    // QString treats null and empty as equal, so these two checks do not tell them apart.
    EXPECT_EQ(cache.cachePath(QString()), QString());
    EXPECT_EQ(cache.cachePath(""), "");
    // A sibling folder whose name begins like the cache folder is not inside it.
    const QString sibling = dir.write("x.jpg", "b");
    QDir().mkpath(KROImageCache::cacheFolderPath() + "_other");
    const QString outside = KROImageCache::cacheFolderPath() + "_other/x.jpg";
    QFile::copy(sibling, outside);
    EXPECT_NE(cache.cachePath(outside), outside);
    // This folder lies beside the cache folder, not in it, so the test removes it itself.
    QDir(KROImageCache::cacheFolderPath() + "_other").removeRecursively();
}

TEST_F(ImageCache, APictureThatCannotBeCopiedIsUsedWhereItLiesAndCopiedLater)
{
    const QString source = dir.write("photo.jpg", "bytes");
    // A file where the cache folder belongs: no copy can be made.
    QDir().mkpath(KROUtilsPaths::appUserRootFolderPath());
    dir.write("blocker", "");
    // QFile::copy never overwrites, so this works only because SetUp has removed the cache folder.
    ASSERT_TRUE(QFile::copy(dir.file("blocker"), KROImageCache::cacheFolderPath()));
    EXPECT_EQ(cache.cachePath(source), source);

    ASSERT_TRUE(QFile::remove(KROImageCache::cacheFolderPath()));
    // The earlier failure is not remembered: once the way is free, the same call makes a copy.
    const QString copied = cache.cachePath(source);
    EXPECT_NE(copied, source);
    EXPECT_EQ(TempDir::read(copied), "bytes");
}

TEST_F(ImageCache, TheFolderCanBeSetAsideAndBroughtBack)
{
    const QString source = dir.write("photo.jpg", "bytes");
    const QString copy = cache.cachePath(source);
    ASSERT_TRUE(cache.renameCache2Tmp());
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(QDir(KROImageCache::tmpCacheFolderPath()).exists());
    ASSERT_TRUE(cache.renameTmp2Cache());
    EXPECT_TRUE(QFile::exists(copy));
    // The entry survives the round trip, so the same path comes back without a new copy.
    EXPECT_EQ(cache.cachePath(source), copy);

    cache.renameCache2Tmp();
    cache.deleteTmp();
    EXPECT_FALSE(QDir(KROImageCache::tmpCacheFolderPath()).exists());

    // The set-aside folder is gone by now, so this call has to create the cache folder anew.
    const QString fresh = cache.cachePath(source);
    cache.deleteCache();
    EXPECT_FALSE(QDir(KROImageCache::cacheFolderPath()).exists());
    // After deletion the unchanged picture gets a copy under another name, not the old path.
    EXPECT_NE(cache.cachePath(source), fresh);
}
