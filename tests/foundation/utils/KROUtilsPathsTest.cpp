/*
 * Exercises the path table, folder operations, free space check, log and "open with" menu against
 * the real file system. Expected paths are built from the XDG variables and LUMORA_SHARED_DATA, so
 * the run must set these beforehand. Folder operations work in a TempDir, but preferences, the
 * colour plist, the log and the desktop registration live in the per-user folders that the
 * variables name. Tests using those clear or overwrite their entries, and two runs sharing the
 * same folders at once would disturb each other.
 */
#include "foundation/utils/KROUtils.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "support/TempDir.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMenu>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace lumora;
using lumora::testing::TempDir;

namespace {
// An unset variable comes back as an empty string. Paths built from it would then start at the
// file system root, and the menu test would try to write there.
QString env(const char* name) { return qEnvironmentVariable(name); }
} // namespace

TEST(KROUtilsPaths, PathTableResolvesUnderXdgFolders)
{
    const QString data = env("XDG_DATA_HOME") + "/Zudidodi/LumoraEditor";
    const QString config = env("XDG_CONFIG_HOME") + "/Zudidodi/LumoraEditor";
    EXPECT_EQ(KROUtils::appUserRootFolderPath(), data);
    EXPECT_EQ(KROUtils::appUserZudidodiFolderPath(), env("XDG_DATA_HOME") + "/Zudidodi");
    EXPECT_EQ(KROUtils::userLibraryApplicationSupportPath(), env("XDG_DATA_HOME"));
    EXPECT_EQ(KROUtils::boxFavoriteFolderPath(), data + "/Box/Favorite");
    EXPECT_EQ(KROUtils::sloppyBorderBaseImagePath(), data + "/SloppyBorders/BASE.png");
    EXPECT_EQ(KROUtils::groupListTemplateMaterialListPath(), data + "/MaterialList/Template/GroupList");
    EXPECT_EQ(KROUtils::languageXmlFilePath(), data + "/root/language.xml");
    EXPECT_EQ(KROUtils::kroLogFilePath(), data + "/KROLog.log");
    // Only the leading folder is checked, as the rest of the path is left open.
    EXPECT_TRUE(KROUtils::xmlTempFolderPath().startsWith(env("XDG_CACHE_HOME") + "/"));
    EXPECT_EQ(KROUtils::imageEffectPlistPath(), config + "/com.zudidodi.LumoraEditor.imageEffect.plist");
    EXPECT_EQ(KROUtils::cacheTemplateGroupInfoPlistPath(),
              config + "/com.zudidodi.LumoraEditor.cacheGroupTemplateInfo.plist");
    EXPECT_EQ(KROUtils::userDefaultsPlistPath(), UserDefaults::standard().path());
    // The variable may contain extra slashes or dot segments, while the getter returns a
    // normalised path. Cleaning it first keeps the comparison fair.
    EXPECT_EQ(KROUtils::xmlOriginalRootFolderPath(), QDir::cleanPath(env("LUMORA_SHARED_DATA")) + "/root");
    EXPECT_TRUE(KROUtils::agreementFilePath().endsWith("/resources/agreement.txt"));
}

TEST(KROUtilsPaths, NamesFromUserDefaultsStayInsideTheRootFolder)
{
    auto& defaults = UserDefaults::standard();
    const QString root = KROUtils::xmlRootFolderPath();
    // A stored name is joined to the root folder only if it is a bare file name. "../x" would lead
    // out of the folder, and even "a/b.xml", which stays inside, is refused because it holds a
    // separator. Refused and empty names give an empty path, not the root folder itself.
    struct Case {
        const char* name;
        bool accepted;
    } cases[] = {{"charset_en.xml", true}, {"../x", false}, {"/etc/passwd", false}, {"a/b.xml", false}, {"", false}};
    for (const auto& c : cases) {
        defaults.setObject("language", QVariantMap{{"charset", QString(c.name)}});
        defaults.setObject("office", QVariantMap{{"bookindex", QString(c.name)}});
        EXPECT_EQ(KROUtils::charsetXmlFilePath(), c.accepted ? root + "/" + c.name : QString()) << c.name;
        EXPECT_EQ(KROUtils::bookIndexXmlFilePath(), c.accepted ? root + "/" + c.name : QString()) << c.name;
    }
    // The defaults object is shared by the whole process, so these names must not be left for
    // later tests. The last check then covers the case of no entry at all.
    defaults.remove("language");
    defaults.remove("office");
    EXPECT_EQ(KROUtils::charsetXmlFilePath(), QString());
}

TEST(KROUtilsPaths, PreferenceReadersGiveEmptyForMissingOrWrongKind)
{
    // Clears what an earlier run may have left, so that the first check really sees a missing
    // file.
    QFile::remove(KROUtils::colorInfoPlistPath());
    EXPECT_TRUE(KROUtils::colorInfo().isEmpty());
    ASSERT_TRUE(PropertyList::write(KROUtils::colorInfoPlistPath(), QVariantMap{{"a", 1}}));
    EXPECT_TRUE(KROUtils::colorInfo().isEmpty()); // a dictionary where an array belongs
    ASSERT_TRUE(PropertyList::write(KROUtils::colorInfoPlistPath(), QVariantList{1, "two"}));
    EXPECT_EQ(KROUtils::colorInfo().size(), 2);
    QFile::remove(KROUtils::colorInfoPlistPath());
}

TEST(KROUtilsPaths, MakeDirectoryCreatesMissingLevelsOnly)
{
    TempDir tmp;
    // A folder that already exists counts as success.
    EXPECT_TRUE(KROUtils::makeDirectory(tmp.path()));
    EXPECT_TRUE(KROUtils::makeDirectory(tmp.file("a/b/c")));
    EXPECT_TRUE(QFileInfo(tmp.file("a/b/c")).isDir());
    // Makes the parent folders only; the last part is taken as a file name and is not created.
    EXPECT_TRUE(KROUtils::makeDirectoryFromFilePath(tmp.file("x/y/file.txt")));
    EXPECT_TRUE(QFileInfo(tmp.file("x/y")).isDir());
    EXPECT_FALSE(QFileInfo::exists(tmp.file("x/y/file.txt")));
    tmp.write("plain", "data");
    EXPECT_FALSE(KROUtils::makeDirectory(tmp.file("plain")));     // a file stands there
    EXPECT_FALSE(KROUtils::makeDirectory(tmp.file("plain/sub"))); // cannot go below a file

    // Threads making sibling folders under the same missing levels all succeed, whichever of
    // them makes each shared level.
    for (int round = 0; round < 20; ++round) {
        // Atomic because eight threads add to it at once.
        std::atomic<int> made{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, round, t] {
                // The round number gives new r0, r1, ... folders, so each round starts with the
                // shared levels missing and the threads race for them again. mkdir fails for a
                // thread that comes second, and that must count as success once the folder is
                // there.
                if (KROUtils::makeDirectory(tmp.file(QStringLiteral("r%1/shared/deep/t%2").arg(round).arg(t))))
                    ++made;
            });
        // All threads must be joined before the count is read, and before tmp and made, which they
        // hold by reference, go out of scope.
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(made.load(), 8) << round;
    }
}

TEST(KROUtilsPaths, DeleteDirectoryRemovesTreeButNeverFollowsLinks)
{
    // The second folder stands for data outside the tree. A link inside the tree points to it, and
    // deletion must remove the link itself without going through it.
    TempDir tmp, outside;
    const QString kept = outside.write("keep/precious.txt", "x");
    tmp.write("tree/a/b/file.txt", "1");
    tmp.write("tree/.hidden", "2");
    ASSERT_EQ(::symlink(QFile::encodeName(outside.file("keep")).constData(),
                        QFile::encodeName(tmp.file("tree/a/link")).constData()), 0);
    const QString file = tmp.write("lonely.txt", "z");

    // A plain file is refused and left in place, and a missing path is also a failure.
    EXPECT_FALSE(KROUtils::deleteDirectory(file));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(KROUtils::deleteDirectory(tmp.file("missing")));
    EXPECT_TRUE(KROUtils::deleteDirectory(tmp.file("tree")));
    EXPECT_FALSE(QFileInfo::exists(tmp.file("tree")));
    EXPECT_TRUE(QFileInfo::exists(kept));
}

TEST(KROUtilsPaths, DeleteContentsKeepsTheFolder)
{
    TempDir tmp;
    // A missing folder has no contents to delete, so this succeeds, unlike deleteDirectory on a
    // missing path.
    EXPECT_TRUE(KROUtils::deleteContentsInDirectory(tmp.file("missing")));
    tmp.write("f/a/1.txt", "1");
    tmp.write("f/2.txt", "2");
    tmp.write("f/.3", "3");
    EXPECT_TRUE(KROUtils::deleteContentsInDirectory(tmp.file("f")));
    EXPECT_TRUE(QFileInfo(tmp.file("f")).isDir());
    // The Hidden flag matters: without it a leftover .3 would go unseen and the folder would pass
    // as empty.
    EXPECT_TRUE(QDir(tmp.file("f")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(KROUtilsPaths, RenameFromTo)
{
    TempDir tmp;
    tmp.write("old.txt", "x");
    EXPECT_TRUE(KROUtils::renameFrom(tmp.file("old.txt"), tmp.file("new.txt")));
    EXPECT_EQ(TempDir::read(tmp.file("new.txt")), "x");
    // The first rename took old.txt away, so the second has no source and must report failure.
    EXPECT_FALSE(KROUtils::renameFrom(tmp.file("old.txt"), tmp.file("other.txt")));
}

TEST(KROUtilsPaths, FreeSpaceCheckComparesWithTheDestinationVolume)
{
    TempDir tmp;
    const QString small = tmp.write("small.bin", QByteArray(1000, 'x'));
    EXPECT_TRUE(KROUtils::checkDirectoryFreeSizeOfFileData(tmp.path(), small));
    // statvfs fails on a path that does not exist, so the answer has to come from a folder further
    // up that does.
    EXPECT_TRUE(KROUtils::checkDirectoryFreeSizeOfFileData(tmp.file("not/yet/made"), small));
    EXPECT_FALSE(KROUtils::checkDirectoryFreeSizeOfFileData(tmp.path(), tmp.file("missing")));

    // A sparse file larger than the free space is not "smaller" (a margin, because other
    // programs free and fill the disk between the two looks).
    struct statvfs v {};
    ASSERT_EQ(::statvfs(QFile::encodeName(tmp.path()).constData(), &v), 0);
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize, so the two belong
    // together.
    const qint64 freeBytes = qint64(v.f_bavail) * qint64(v.f_frsize);
    QFile big(tmp.file("big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // resize sets the length to 1 GiB beyond the free space without writing data. The check must
    // therefore go by the file's length, not by the blocks it occupies. A file system that refuses
    // such a length skips the test.
    if (!big.resize(freeBytes + (qint64(1) << 30)))
        GTEST_SKIP() << "sparse files not supported here";
    big.close();
    EXPECT_FALSE(KROUtils::checkDirectoryFreeSizeOfFileData(tmp.path(), big.fileName()));
}

TEST(KROUtilsPaths, LogEntriesAreAppendedWithDate)
{
    const QDateTime when(QDate(2024, 3, 5), QTime(7, 8, 9));
    // An entry is two lines: the date with zero-padded fields, then the text in UTF-8, where the
    // accented e takes the two bytes C3 A9.
    EXPECT_EQ(KROUtils::logEntry("Saved \u00e9", when), QByteArray("2024/03/05 07:08:09\nSaved \xc3\xa9\n"));

    // Entries are appended, so an old log would upset the line count below.
    QFile::remove(KROUtils::kroLogFilePath());
    KROUtils::writeKROLog("first");
    KROUtils::writeKROLog("second");
    const QList<QByteArray> lines = TempDir::read(KROUtils::kroLogFilePath()).split('\n');
    // Two entries of two lines each give four pieces, and the final newline adds an empty fifth.
    // Dates fall at 0 and 2, texts at 1 and 3.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[1], "first");
    EXPECT_EQ(lines[3], "second");
    EXPECT_EQ(lines[4], "");
    // The date depends on the clock, so only its length is checked: 10 characters for the day, a
    // space and 8 for the time.
    EXPECT_EQ(lines[0].size(), qsizetype(19));
}

TEST(KROUtilsPaths, OpenWithMenuStartsWithDefaultApplication)
{
    // A private application registered as the default for plain text.
    const QString apps = env("XDG_DATA_HOME") + "/applications";
    QDir().mkpath(apps);
    QFile desktop(apps + "/lumora-test-viewer.desktop");
    ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
    desktop.write("[Desktop Entry]\nType=Application\nName=Lumora Test Viewer\nExec=/bin/true %f\n"
                  "MimeType=text/plain;\n");
    // Closing writes out the buffered data, which must be on disk before the application registry
    // reads the entry.
    desktop.close();
    QDir().mkpath(env("XDG_CONFIG_HOME"));
    // Names the entry above as the default for text/plain. Without this it would merely be one of
    // the applications that can open the file.
    QFile mimeapps(env("XDG_CONFIG_HOME") + "/mimeapps.list");
    ASSERT_TRUE(mimeapps.open(QIODevice::WriteOnly));
    mimeapps.write("[Default Applications]\ntext/plain=lumora-test-viewer.desktop;\n");
    mimeapps.close();

    TempDir tmp;
    const QString text = tmp.write("note.txt", "hello\n");
    auto menu = KROUtils::otherApplicationList(text, nullptr, nullptr);
    ASSERT_TRUE(menu);
    const QList<QAction*> items = menu->actions();
    if (items.isEmpty())
        GTEST_SKIP() << "the desktop's application registry is not available here";
    // Stops here if the default and its separator are not both present, because the next lines
    // index them directly.
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "Lumora Test Viewer");
    // An item carries its application in a map under "url", which here leads to the .desktop file
    // and not to the program it starts.
    const QUrl url = items[0]->data().toMap().value("url").toUrl();
    EXPECT_EQ(url.toLocalFile(), desktop.fileName());
    EXPECT_TRUE(items[1]->isSeparator());
    // The other applications begin after the separator, at index 2. The default also handles
    // text/plain and must be left out of this part.
    for (int i = 2; i < items.size(); ++i)
        EXPECT_NE(items[i]->data().toMap().value("url").toUrl(), url) << "default listed twice";
    EXPECT_EQ(KROUtils::getDefaultApplicationPath(text), desktop.fileName());
}
