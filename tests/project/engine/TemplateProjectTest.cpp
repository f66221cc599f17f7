// The template project: watermarked copies in place of the pictures during the save, the
// template code, and the book as it was afterwards.
#include "project/engine/ProjectFileFixture.h"

#include "objects/KROBoxObject.h"
#include "platform/gfx/Image.h"
#include "platform/imageio/ImageDestination.h"

#include <QDir>
#include <QImage>

using namespace lumora;
using namespace lumora::testing;

namespace {

// Saves a small album with SaveTemplateProject, then checks the written bytes, the book still in
// memory and, in some tests, the book a second CProject reads back. The tests put photo boxes on
// the page at index 1, set the engine's fields, save and compare. What goes into the file can
// differ from what stays in the album, so the two are checked separately. The last test does
// without the fixture and scans the template files in the source data folder.
class TemplateProject : public ProjectFileTestBase {
protected:
    // The returned pointer owns nothing; the box lives on through the shared pointer handed to the
    // page. Path and original path start out equal, so a test can check that both are unchanged
    // after a save.
    KROBoxObject* addBox(const QString& picture, bool locked)
    {
        auto box = std::make_shared<KROBoxObject>();
        box->setImagePathOriginalPathImageSizeIsEncodingIsLink(picture, picture, gfx::Size{40, 30}, false, true);
        box->setRect(gfx::Rect(10000, 10000, 20000, 15000));
        box->setLocked(locked);
        KROBoxObject* raw = box.get();
        album->pageObjects()[1]->addObjectNotUpdate(box);
        return raw;
    }
    QStringList cachedPngs() const
    {
        return QDir(KROUtilsPaths::appUserRootFolderPath() + "/cache").entryList({"*.png"}, QDir::Files);
    }
};

} // namespace

TEST_F(TemplateProject, UnlockedBoxesGoAsCopiesAndEverythingIsPutBack)
{
    const QString photo = dir.write("pictures/photo.jpg", markerJpeg(40, 30));
    const QString kept = dir.write("pictures/kept.jpg", markerJpeg(40, 30));
    KROBoxObject* unlocked = addBox(photo, false);
    KROBoxObject* locked = addBox(kept, true);
    // This differs from the engine's m_nSaveMode of 1, so a save that left that 1 on the album
    // would fail the saveMode check below.
    album->setSaveMode(2);
    const QStringList before = cachedPngs();

    CProject engine;
    engine.m_pAlbum = album.get();
    engine.m_nSaveMode = 1;
    engine.m_nTemplateSaveMode = 2;
    const QString path = dir.file("design.lortemplate");
    ASSERT_TRUE(engine.SaveTemplateProject(path, dir.file("design"), QStringLiteral("SAMPLE"), false))
        << engine.m_strErrorText.toStdString();

    const QByteArray file = TempDir::read(path);
    EXPECT_EQ(quint8(file[15]), 3) << "template save mode 2";
    // The unlocked box went in as a PNG copy, the locked one with its own JPEG.
    EXPECT_TRUE(file.contains(".png\" split-count="));
    // The entry's picture is a copy, but it still records where the user's photo came from.
    EXPECT_TRUE(file.contains("original-path=\"" + photo.toUtf8() + "\""));
    EXPECT_TRUE(file.contains(".jpg\" split-count="));
    EXPECT_TRUE(file.contains("template=\"true\""));
    EXPECT_FALSE(file.contains("template=\"false\""));
    EXPECT_EQ(unlocked->imagePath(), photo);
    EXPECT_EQ(unlocked->imageOriginalPath(), photo);
    EXPECT_EQ(locked->imagePath(), kept);
    EXPECT_EQ(album->saveMode(), 2);
    // Compared with the list taken just before the save: no PNG made for the save may stay in the
    // cache folder.
    EXPECT_EQ(cachedPngs(), before);

    CProject reader;
    reader.m_bTemplate = true;
    FakeProjectProgress progress;
    reader.m_pProgress = &progress;
    ASSERT_TRUE(reader.OpenProject(path)) << reader.m_strErrorText.toStdString();
    // The mode comes back as 2 although the code byte in the file is 3.
    EXPECT_EQ(progress.templateSaveMode, 2);
    const auto objects = reader.curentAlbum()->pageObjects()[1]->getObjectArray();
    ASSERT_EQ(objects.size(), 2u);
    const auto* copy = dynamic_cast<const KROBoxObject*>(objects[0]);
    ASSERT_TRUE(copy);
    const QImage picture(copy->imagePath());
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(40, 30));
    // A point near the corner must still be strongly red with little blue, so the copy shows the
    // photo's own colours; the wide limits leave room for JPEG loss.
    const QColor corner = picture.pixelColor(2, 2);
    EXPECT_GT(corner.red(), 200);
    EXPECT_LT(corner.blue(), 80);
}

TEST_F(TemplateProject, TheTemplateCodeFollowsTheTemplateSaveMode)
{
    struct Case {
        int templateSaveMode;
        int code;
    };
    // Modes 2 and 3 trade places in the file: mode 3 is written as 2 and mode 2 as 3. Writing the
    // mode unchanged would pass only the first case.
    for (const Case& c : {Case{1, 1}, Case{3, 2}, Case{2, 3}}) {
        SCOPED_TRACE(c.templateSaveMode);
        CProject engine;
        engine.m_pAlbum = album.get();
        engine.m_nTemplateSaveMode = c.templateSaveMode;
        const QString path = dir.file(QStringLiteral("t%1.lortemplate").arg(c.templateSaveMode));
        ASSERT_TRUE(engine.SaveTemplateProject(path, dir.file("t"), QStringLiteral("W"), true));
        EXPECT_EQ(quint8(TempDir::read(path)[15]), c.code);
        // Nothing in the loop sets the album's mode directly, yet the one shared album must read
        // 1, then 3, then 2.
        EXPECT_EQ(album->saveMode(), c.templateSaveMode);
    }
}

TEST_F(TemplateProject, WithTheLockFlagLockedBoxesGoAsCopiesToo)
{
    const QString photo = dir.write("pictures/locked.jpg", markerJpeg(40, 30));
    KROBoxObject* locked = addBox(photo, true);
    CProject engine;
    engine.m_pAlbum = album.get();
    const QString path = dir.file("all.lortemplate");
    ASSERT_TRUE(engine.SaveTemplateProject(path, dir.file("all"), QStringLiteral("W"), true));
    const QByteArray file = TempDir::read(path);
    EXPECT_TRUE(file.contains(".png\" split-count="));
    // The search text runs on into split-count because the original path may still end in .jpg
    // elsewhere in the entry.
    EXPECT_FALSE(file.contains(".jpg\" split-count="));
    EXPECT_EQ(locked->imagePath(), photo);
}

// The size limit of the copies: pixels when both sides say pixel, a share when both say "%",
// otherwise the picture's own size.
TEST_F(TemplateProject, TheCopiesSizeLimitFollowsBothUnits)
{
    const QString photo = dir.write("pictures/sized.jpg", markerJpeg(40, 30));
    addBox(photo, false);
    struct Case {
        const char* width;
        const char* height;
        QSize expected;
    };
    // The photo is 40 by 30, so 50% of each side gives the same 20 by 15 as the pixel limits.
    // Capitals and a space before the unit make no difference.
    const Case cases[] = {
        {"20pixel", "15pixel", QSize(20, 15)},
        {"20 PIXEL", "15 Pixel", QSize(20, 15)},
        {"50%", "50%", QSize(20, 15)},
        {"20pixel", "50%", QSize(40, 30)},
        {"", "", QSize(40, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        // Replaces the whole settings map on the shared services before each save, so no limit
        // carries over from the previous round.
        FakeAppServices::shared().systemSettings = {
            {"TEMPLATE_SAVE", QVariantMap{{"JPEG_WIDTH", c.width}, {"JPEG_HEIGHT", c.height}}}};
        CProject engine;
        engine.m_pAlbum = album.get();
        const QString path = dir.file("sized.lortemplate");
        ASSERT_TRUE(engine.SaveTemplateProject(path, dir.file("sized"), QStringLiteral("W"), false));
        CProject reader;
        reader.m_bTemplate = true;
        ASSERT_TRUE(reader.OpenProject(path));
        const auto objects = reader.curentAlbum()->pageObjects()[1]->getObjectArray();
        ASSERT_EQ(objects.size(), 1u);
        const auto* box = dynamic_cast<const KROBoxObject*>(objects[0]);
        ASSERT_TRUE(box);
        EXPECT_EQ(QImage(box->imagePath()).size(), c.expected);
    }
}

// The sample service's template books are template projects: their template code, every picture
// entry marked as a template's, and each picture a watermarked copy (the grey text with its white
// border over the picture's own colours).
TEST(ShippedTemplateProjects, CarryTheirTemplateCodeAndWatermarkedPictures)
{
    const QDir folder(QString::fromUtf8(LUMORA_SOURCE_DATA_DIR) + QStringLiteral("/service/materials/Template/data"));
    const QStringList templates = folder.entryList({QStringLiteral("*.lortemplate")}, QDir::Files);
    ASSERT_FALSE(templates.isEmpty());
    for (const QString& name : templates) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray file = TempDir::read(folder.filePath(name));
        ASSERT_GT(file.size(), 16);
        EXPECT_TRUE(quint8(file[15]) >= 1 && quint8(file[15]) <= 3) << int(quint8(file[15]));
        EXPECT_FALSE(file.contains("template=\"false\""));
        int pictures = 0;
        for (qsizetype at = file.indexOf("<value_1>"); at >= 0; at = file.indexOf("<value_1>", at + 1)) {
            const qsizetype end = file.indexOf("</value_1>", at);
            ASSERT_GT(end, at);
            // The opening tag is 9 characters long: with a tag at 100 and its end at 150, the
            // Base64 text starts at 109 and is 41 bytes long.
            const QImage picture = QImage::fromData(QByteArray::fromBase64(file.mid(at + 9, end - at - 9)));
            // Values that do not decode as a picture are passed over uncounted; the minimum of two
            // after the loop catches a file where nothing decodes.
            if (picture.isNull())
                continue;
            ++pictures;
            int grey = 0;
            for (int y = 0; y < picture.height(); y += 2)
                for (int x = 0; x < picture.width(); x += 2) {
                    const QColor c = picture.pixelColor(x, y);
                    // Adds 1 when all three channels lie between 41 and 87. Every second pixel is
                    // sampled both ways, so 200 hits stand for roughly 800 pixels of the picture.
                    grey += std::abs(c.red() - 64) < 24 && std::abs(c.green() - 64) < 24 && std::abs(c.blue() - 64) < 24;
                }
            EXPECT_GT(grey, 200) << "picture " << pictures << " carries no watermark";
        }
        EXPECT_GE(pictures, 2);
    }
}
