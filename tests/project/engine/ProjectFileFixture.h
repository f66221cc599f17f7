/*
 * Builds a small book album, saves it through the project engine and lets a test read, patch and
 * re-sign the header bytes of the result. SetUp makes the album that fillPages fills and save
 * writes, so the calls come in that order and share one album and one temporary folder. A test
 * that alters header bytes signs them again afterwards, or the header checksum no longer matches.
 * The application services and user defaults are shared by the whole process, so they are put back
 * around each test.
 */
#pragma once

#include "foundation/codec/KROSha256.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "objects/KROShapeObject.h"
#include "objects/KROTextObject.h"
#include "objects/ObjectColorArchive.h"
#include "foundation/color/ColorRGB.h"
#include "platform/UserDefaults.h"
#include "project/bookindex/KRONewBookRecord.h"
#include "project/engine/CProject.h"
#include "project/engine/CProjectProgress.h"
#include "project/engine/Util.h"
#include "support/FakeAppServices.h"
#include "support/TempDir.h"
#include "project/ProjectFileFixtures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumora::testing {

// The lowest byte comes first in the file, so the loop starts at the highest one and shifts it up:
// the bytes 10 02 followed by six zeros give 0x0210, which is 528. The caller makes sure that
// eight bytes exist at the offset.
inline quint64 getU64(const QByteArray& bytes, qint64 offset)
{
    quint64 value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

inline qint32 getI32(const QByteArray& bytes, qint64 offset)
{
    // The value is gathered unsigned and gets its sign only in the final cast, so four bytes of ff
    // read as -1.
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return qint32(value);
}

inline void putI32(QByteArray& bytes, qint64 offset, qint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((quint32(value) >> (8 * i)) & 0xff);
}

inline qint64 projectHeaderSize(const QByteArray& file)
{
    // Byte 0 is the format version and byte 7 the page count. Both are read as unsigned, or 255
    // pages could turn into -1. Version 17 with four pages gives 560 + 80 * 4 = 880 bytes, version
    // 4 gives 864.
    return (quint8(file[0]) >= 5 ? 560 : 544) + 80 * qint64(quint8(file[7]));
}

// Gives a changed project header the checksum it needs (over the header part, with the
// placeholder standing in the checksum's place).
inline void resignProjectHeader(QByteArray& file)
{
    const qint64 size = projectHeaderSize(file);
    QByteArray header = file.left(size);
    header.replace(16, 64, QByteArray::fromStdString(KROSha256::checksumPlaceholder()));
    file.replace(16, 64, sha256Hex(header));
}

// A worker stand-in: pause, stop and cancel answers, and the progress seen.
class FakeProjectProgress : public CProjectProgress {
public:
    std::function<int32_t()> state = [] { return 0; };
    std::function<bool()> cancel = [] { return false; };
    std::vector<double> values;
    int formatVersion = -1;
    int templateSaveMode = -1;

    int32_t threadStateFlag() const override { return state(); }
    bool isCancel() const override { return cancel(); }
    void requestSetValuePI(double value) override { values.push_back(value); }
    void setSaveFormatVersion(int version) override { formatVersion = version; }
    void setTemplateSaveMode(int mode) override { templateSaveMode = mode; }
};

// The shipped book index and book definitions under the definition root, and the product of the
// shipped "HC A4" book current; teardown removes what the tests changed.
class ProjectFileTestBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeAppServices::shared().reset();
        FakeAppServices::shared().systemValues = {{"os-version-major", "12"}, {"os-version-minor", "5"},
                                                  {"os-version-revision", "1"}};
        root = KROUtilsPaths::xmlRootFolderPath();
        QDir(root).removeRecursively();
        QDir().mkpath(root + "/books");
        QDir().mkpath(root + "/profile");
        for (const char* name : {"bookindex.xml", "books/hc_a4.xml", "books/sc_sq21.xml", "profile/sRGB.icc"})
            QFile::copy(KROUtilsPaths::xmlOriginalRootFolderPath() + "/" + name, root + "/" + name);
        UserDefaults::standard().setObject("office", QVariantMap{{"bookindex", "bookindex.xml"}});
        album = KRONewBookRecord::CreateBook({"FILE-1", "HC", "A4", "P12", "MT", "sRGB"});
        ASSERT_TRUE(album);
        ASSERT_GE(album->pageObjects().size(), 2u);
        // A static member outlives the engine of the test that changed it.
        CProject::m_nEventType = 0;
    }
    void TearDown() override
    {
        FakeAppServices::shared().reset();
        for (const char* key : {"office", "BookAttributes", "BookSpecFilePath", "OrderFormFilePath",
                                "XMLFormatFilePath", "UIFilePath"})
            UserDefaults::standard().remove(key);
        QDir(root).removeRecursively();
    }

    // A red rectangle on the first page and a text on the second.
    void fillPages()
    {
        const auto red = ColorRGB::colorRGBWithRed(255, 0, 0);
        auto rectangle = std::make_shared<KROShapeObject>();
        rectangle->setAttributes({{QStringLiteral("AppMenuColorRGB"), objectcolor::colorRGBAttribute(red.get())}});
        rectangle->createShape(kObjectTypeRectangle, gfx::Point{20000, 20000});
        rectangle->setRect(gfx::Rect(20000, 20000, 8000, 4000));
        album->pageObjects()[0]->addObjectNotUpdate(rectangle);
        auto text = std::make_shared<KROTextObject>();
        text->setText(QStringLiteral("Hello"));
        text->setAttributes({{QStringLiteral("AppMenuFontFamily"), QStringLiteral("DejaVu Sans")},
                             {QStringLiteral("AppMenuFontSize"), 24}});
        text->setRect(gfx::Rect(1000, 1000, 30000, 8000));
        album->pageObjects()[1]->addObjectNotUpdate(text);
        album->pageObjects()[0]->addGuideLineH(1500);
    }

    QByteArray save(const QString& name = QStringLiteral("book.kvd"))
    {
        CProject engine;
        // The engine gets a bare pointer while the fixture keeps the album, so one test can save
        // the same album several times.
        engine.m_pAlbum = album.get();
        const QString path = dir.file(name);
        // EXPECT and not ASSERT, since a failing ASSERT returns without a value and cannot stand
        // in a function that returns bytes.
        EXPECT_TRUE(engine.SaveProject(path, dir.file("book"))) << engine.m_strErrorText.toStdString();
        return TempDir::read(path);
    }

    QString root;
    TempDir dir;
    std::unique_ptr<KROAlbumObject> album;
};

} // namespace lumora::testing
