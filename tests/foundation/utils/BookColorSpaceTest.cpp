/*
 * Checks how KROUtils finds and loads the colour profile of the current book, and how it builds
 * colour spaces from raw bytes or a plain path. The fixture stores a file name and a key in the
 * user defaults under BookAttributes and writes profiles below the XML root folder; the functions
 * under test then read both. Defaults and root folder are shared state, so teardown clears them
 * between tests. The last two tests need neither and use plain test cases without the fixture.
 */
#include "foundation/utils/KROUtils.h"
#include "foundation/IccTestProfiles.h"
#include "platform/StandardFolders.h"
#include "platform/UserDefaults.h"
#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

class BookColorSpace : public ::testing::Test {
protected:
    // GoogleTest runs this after a failed assertion too, so stored attributes and profiles never
    // reach the next test.
    void TearDown() override
    {
        UserDefaults::standard().remove(QStringLiteral("BookAttributes"));
        QDir(KROUtils::xmlRootFolderPath()).removeRecursively();
    }

    // The default key "RGB" is the value the refusal test expects to get back, so changing it
    // breaks that test.
    static void setBookAttributes(const QString& file, const QString& key = QStringLiteral("RGB"))
    {
        UserDefaults::standard().setObject(QStringLiteral("BookAttributes"),
                                           QVariantMap{{"ColorSpaceFile", file}, {"ColorSpaceKey", key}});
    }

    static QString writeFile(const QString& path, const QByteArray& bytes)
    {
        // QFile does not create missing folders, so the parent path has to exist before the file
        // is opened.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The file is closed, and its buffer written out, when the local QFile is destroyed on
        // return; callers can read the profile straight away.
        return path;
    }
};

} // namespace

TEST_F(BookColorSpace, LoadsTheNamedProfileBelowTheRootFolder)
{
    const QByteArray profile = lumora::testing::wideGamutProfileBytes();
    const QString path = writeFile(KROUtils::xmlRootFolderPath() + "/icc/book.icc", profile);
    setBookAttributes("icc/book.icc", "AdobeRGB");

    // The marker shows whether the out parameter was written: it has to change on success and
    // survive a failure.
    QString key = "untouched";
    EXPECT_EQ(KROUtils::bookColorSpacePath(&key), path);
    EXPECT_EQ(key, "AdobeRGB");
    EXPECT_EQ(KROUtils::bookColorSpacePath(nullptr), path);

    // Both functions share one signature, so a loop over function pointers holds them to the same
    // results. The bytes must come back identical, and a null key pointer must not prevent
    // loading.
    for (auto copy : {&KROUtils::copyCurrentBookColorSpace, &KROUtils::copyCurrentBookNSColorSpace}) {
        key = "untouched";
        const gfx::ColorSpacePtr space = copy(&key);
        ASSERT_TRUE(space);
        EXPECT_EQ(space->model(), gfx::ColorSpace::Model::RGB);
        EXPECT_EQ(space->iccData(), profile);
        EXPECT_EQ(key, "AdobeRGB");
        EXPECT_TRUE(copy(nullptr));
    }
}

TEST_F(BookColorSpace, UnusableProfileGivesNothingAndLeavesTheKey)
{
    const QString root = KROUtils::xmlRootFolderPath();
    writeFile(root + "/icc/garbage.icc", QByteArray(512, 'x'));
    // The first 100 bytes of a real profile are less than the 128-byte ICC header. The last name
    // in the loop, "icc", is the folder itself and must be refused like a bad file.
    writeFile(root + "/icc/short.icc", lumora::testing::wideGamutProfileBytes().left(100));
    for (const char* name : {"icc/missing.icc", "icc/garbage.icc", "icc/short.icc", "icc"}) {
        setBookAttributes(name);
        QString key = "untouched";
        EXPECT_FALSE(KROUtils::copyCurrentBookColorSpace(&key)) << name;
        EXPECT_EQ(key, "untouched") << name;
        EXPECT_FALSE(KROUtils::copyCurrentBookNSColorSpace(&key)) << name;
        EXPECT_EQ(key, "untouched") << name;
    }

    // With no attributes stored there is no file name to resolve, so the path is empty and the key
    // stays as it was.
    UserDefaults::standard().remove(QStringLiteral("BookAttributes"));
    QString key = "untouched";
    EXPECT_TRUE(KROUtils::bookColorSpacePath(nullptr).isEmpty());
    EXPECT_FALSE(KROUtils::copyCurrentBookColorSpace(&key));
    EXPECT_EQ(key, "untouched");
}

TEST_F(BookColorSpace, NamesLeavingTheRootFolderAreRefused)
{
    // Valid profiles wait where each escape would lead, so only the refusal keeps them out.
    const QByteArray profile = lumora::testing::wideGamutProfileBytes();
    const QString outside = writeFile(StandardFolders::userDataFolder() + "/x.icc", profile);
    lumora::testing::TempDir elsewhere;
    const QString absolute = elsewhere.write("x.icc", profile);
    // This also creates the icc folder; "icc/../../x.icc" can only be resolved by the file system
    // if that folder exists.
    writeFile(KROUtils::xmlRootFolderPath() + "/icc/inside.icc", profile);

    for (const QString& name : {QStringLiteral("../x.icc"), QStringLiteral("icc/../../x.icc"), absolute}) {
        setBookAttributes(name);
        QString key;
        EXPECT_TRUE(KROUtils::bookColorSpacePath(&key).isEmpty()) << name.toStdString();
        EXPECT_EQ(key, "RGB"); // the key is still answered
        // A refused name still reports its key through bookColorSpacePath, but the loading
        // function must leave the key alone, hence the reset to the marker in between.
        key = "untouched";
        EXPECT_FALSE(KROUtils::copyCurrentBookColorSpace(&key)) << name.toStdString();
        EXPECT_EQ(key, "untouched");
    }
    // This file lies outside the root folder that teardown removes, so it has to be deleted here.
    QFile::remove(outside);
}

TEST(ColorSpaceFromBytes, MadeInMemoryWithoutTemporaryFiles)
{
    const QStringList folders = {StandardFolders::runTemporaryFolder(), QDir::tempPath()};
    // Collects entry names, hidden ones included, from the top level of both temporary folders.
    // Comparing the lists before and after shows whether a file was left behind.
    auto listing = [&] {
        QStringList all;
        for (const QString& folder : folders)
            all += QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        return all;
    };
    const QStringList before = listing();

    const QByteArray profile = lumora::testing::wideGamutProfileBytes();
    const gfx::ColorSpacePtr space = KROUtils::newColorSpaceLength(profile.constData(), qint32(profile.size()));
    ASSERT_TRUE(space);
    EXPECT_EQ(space->iccData(), profile);

    const QByteArray garbage(1024, '\x7f');
    EXPECT_FALSE(KROUtils::newColorSpaceLength(garbage.constData(), qint32(garbage.size())));
    EXPECT_FALSE(KROUtils::newColorSpaceLength(profile.constData(), 64)); // truncated
    // A negative length and a null pointer with a positive length are both answered with null.
    EXPECT_FALSE(KROUtils::newColorSpaceLength(profile.constData(), -1));
    EXPECT_FALSE(KROUtils::newColorSpaceLength(nullptr, 128));

    EXPECT_EQ(listing(), before);
}

TEST(ColorSpaceFromPath, ReadsAProfileFile)
{
    lumora::testing::TempDir dir;
    const gfx::ColorSpacePtr space = KROUtils::newColorSpaceFromPath(dir.write("p.icc", lumora::testing::wideGamutProfileBytes()));
    ASSERT_TRUE(space);
    EXPECT_EQ(space->model(), gfx::ColorSpace::Model::RGB);
    // Unreadable content, a missing file and a null path end alike in a null result.
    EXPECT_FALSE(KROUtils::newColorSpaceFromPath(dir.write("bad.icc", "not a profile")));
    EXPECT_FALSE(KROUtils::newColorSpaceFromPath(dir.file("none.icc")));
    EXPECT_FALSE(KROUtils::newColorSpaceFromPath(QString()));
}
