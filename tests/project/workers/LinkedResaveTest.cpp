// Linked saves through the real save road (worker and project-file engine): a book with a board,
// masks, sloppy borders and pictures saved linked again and again, edited in between. Every save
// succeeds, every file the open book names is there afterwards, and the folder beside the file
// holds what the saved book names and nothing of former versions.
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtils.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "model/cache/KROImageCache.h"
#include "model/cache/KROPageCache.h"
#include "model/ModelTestSupport.h"
#include "objects/KROBoxObject.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "project/bookindex/KRONewBookRecord.h"
#include "project/workers/CProjectEngine.h"
#include "project/workers/EngineTestSupport.h"
#include "project/workers/ProjectEngine.h"
#include "project/workers/ProjectSaveLoadPIController.h"
#include "support/MarkerPicture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace lumora {
namespace {

class QuietWorker : public ProjectSaveLoadPIController {
public:
    QStringList alerts;

protected:
    void showErrorAlert() override { alerts.append(errorMessage()); }
};

class LinkedResave : public testing::ProjectEngineTest {
protected:
    void SetUp() override
    {
        ProjectEngineTest::SetUp();
        KROImageCache::sharedInstance().deleteCache();
        QDir().mkpath(dir.file("photos"));
        QDir().mkpath(dir.file("books"));
        // The base picture every sloppy border is made with.
        const QString base = KROUtils::sloppyBorderBaseImagePath();
        QDir().mkpath(QFileInfo(base).path());
        QFile::copy(KROUtilsPaths::appRootFolderPath() + "/SloppyBorders/BASE.png", base);
    }

    QString photo(const QString& name, QSize size)
    {
        const QString path = dir.file("photos/" + name);
        EXPECT_TRUE(testing::markerPicture(size).save(path));
        return path;
    }

    // A picture box on the page; with a mask, a sloppy border or both.
    KROBoxObject* addBox(KROPageObject& page, const QString& picture, const QString& mask, const QString& sloppy)
    {
        std::shared_ptr<KROBoxObject> box(KROBoxObject::initWithImage(picture, false));
        box->setRect({10000, 10000, 60000, 40000});
        if (!mask.isEmpty())
            box->setStencil(mask);
        if (!sloppy.isEmpty()) {
            const auto color = ColorRGB::colorRGBWithRed(200, 10, 10);
            box->setSloppyBorderFromPathOriginalPathFromColorChangeBoxSize(KROUtils::sloppyBorderBaseImagePath(), sloppy,
                                                                           sloppy, color.get(), false);
        }
        page.addObjectNotUpdate(box);
        return box.get();
    }

    // Board, masks, borders and pictures on pages 1 and 2.
    std::unique_ptr<KROAlbumObject> decoratedBook()
    {
        auto album = KRONewBookRecord::CreateBook({"FILE-1", "HC", "A4", "P12", "MT", "sRGB"});
        KROPageObject& first = *album->pageObjects()[1];
        KROPageObject& second = *album->pageObjects()[2];
        first.setBoard(photo("board.png", {64, 64}));
        EXPECT_FALSE(first.getBoardPath().isEmpty());
        const QString sloppy = dir.file("photos/brush.png");
        EXPECT_TRUE(QFile::copy(KROUtilsPaths::appRootFolderPath() + "/SloppyBorders/brush.png", sloppy));
        addBox(first, photo("one.png", {120, 80}), photo("mask.png", {40, 40}), QString());
        addBox(first, photo("two.png", {90, 60}), QString(), sloppy);
        addBox(second, photo("three.png", {60, 90}), photo("mask2.png", {30, 30}), sloppy);
        return album;
    }

    static bool save(KROAlbumObject& album, const QString& path, qint64 mode, QStringList* alerts)
    {
        QuietWorker worker;
        worker.setTypeAndAlbumAndPageArrayAndFileName(1, &album, path, mode);
        worker.runModal();
        *alerts = worker.alerts;
        return worker.getOutput().toBool();
    }

    // Every file the open book names: boards, pictures, masks, borders, organizer copies.
    static QStringList namedFiles(const KROAlbumObject& album)
    {
        QStringList named;
        for (const auto& page : album.pageObjects()) {
            if (!page->getBoardPath().isEmpty())
                named.append(page->getBoardPath());
            for (KROObject* object : page->getObjectArray())
                if (auto* box = dynamic_cast<KROBoxObject*>(object)) {
                    if (box->hasImage())
                        named.append(box->imagePath());
                    if (box->isAppliedSloppyBorder())
                        named.append(box->sloppyImagePath());
                    if (box->isAppliedStencil())
                        named.append(box->stencilImagePath());
                }
            for (const auto& entry : page->organizerData())
                named.append(entry->cachePath());
        }
        return named;
    }

    static QSet<QString> filesUnder(const QString& folder)
    {
        QSet<QString> files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.insert(QFileInfo(it.next()).absoluteFilePath());
        return files;
    }

    static std::string relative(const QString& folder, const QSet<QString>& paths)
    {
        QStringList names;
        for (const QString& path : paths)
            names.append(QDir(folder).relativeFilePath(path));
        names.sort();
        return names.join('\n').toStdString();
    }

    static std::unique_ptr<KROAlbumObject> open(const QString& path)
    {
        QuietWorker worker;
        worker.setTypeAndAlbumAndPageArrayAndFileName(2, nullptr, path, -1);
        worker.runModal();
        EXPECT_TRUE(worker.alerts.isEmpty()) << worker.alerts.join(' ').toStdString();
        return worker.takeAlbum();
    }

    // Every file the open book names is there, and so is every file the saved book names when
    // it is opened again; the folder holds those (and `kept`) and nothing else.
    void expectWholeAfterSave(const KROAlbumObject& album, const QString& target, const QSet<QString>& kept)
    {
        const QString folder = target.left(target.lastIndexOf('.'));
        const auto reopened = open(target);
        ASSERT_TRUE(reopened);
        QSet<QString> inFolder;
        for (const QString& path : namedFiles(album) + namedFiles(*reopened)) {
            EXPECT_TRUE(QFileInfo(path).isFile()) << "missing: " << path.toStdString();
            if (path.startsWith(folder + "/"))
                inFolder.insert(QFileInfo(path).absoluteFilePath());
        }
        EXPECT_FALSE(inFolder.isEmpty());
        EXPECT_EQ(relative(folder, filesUnder(folder)), relative(folder, inFolder + kept));
    }
};

TEST_F(LinkedResave, EveryLinkedSaveOfAnEditedBookSucceedsAndKeepsItsFilesAndNoMore)
{
    const auto album = decoratedBook();
    const QString target = dir.file("books/Book.kvd");
    QStringList alerts;
    ASSERT_TRUE(save(*album, target, 2, &alerts)) << alerts.join(' ').toStdString();
    expectWholeAfterSave(*album, target, {});

    KROBoxObject* added = nullptr;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Each round takes away the box the round before added and adds another.
        KROPageObject& page = *album->pageObjects()[3];
        if (added)
            page.removeObjectAbsolutely({added});
        added = addBox(page, photo(QString("round-%1.png").arg(round), {70 + round, 50}),
                       photo(QString("round-mask-%1.png").arg(round), {20, 20}), QString());
        album->pageObjects()[1]->setBoard(photo(QString("board-%1.png").arg(round), {32, 32 + round}));
        ASSERT_TRUE(save(*album, target, 2, &alerts)) << alerts.join(' ').toStdString();
        EXPECT_TRUE(alerts.isEmpty()) << alerts.join(' ').toStdString();
        expectWholeAfterSave(*album, target, {});
    }
}

// Saved linked, copied into the file, linked again over the same folder: no copies of former
// versions pile up, and what the user put into the folder stays.
TEST_F(LinkedResave, LinkingAgainOverTheSameFolderLeavesNoFormerCopies)
{
    const auto album = decoratedBook();
    const QString target = dir.file("books/Book.kvd");
    const QString folder = dir.file("books/Book");
    QDir().mkpath(folder + "/Picture");
    const QString ownNote = dir.write("books/Book/notes.txt", "mine");
    const QString ownPicture = folder + "/Picture/holiday.png";
    ASSERT_TRUE(testing::markerPicture({20, 20}).save(ownPicture));
    const QSet<QString> kept{QFileInfo(ownNote).absoluteFilePath(), QFileInfo(ownPicture).absoluteFilePath()};
    QStringList alerts;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(save(*album, target, 2, &alerts)) << alerts.join(' ').toStdString();
        expectWholeAfterSave(*album, target, kept);
        ASSERT_TRUE(save(*album, target, 1, &alerts)) << alerts.join(' ').toStdString();
        for (const QString& path : namedFiles(*album))
            EXPECT_TRUE(QFileInfo(path).isFile()) << "missing: " << path.toStdString();
    }
}

// The same folder reached through a link: the files the book names under the other spelling are
// its own, and none of them goes.
TEST_F(LinkedResave, ASaveThroughALinkedSpellingOfTheFolderKeepsEveryNamedFile)
{
    const auto album = decoratedBook();
    QStringList alerts;
    ASSERT_TRUE(save(*album, dir.file("books/Book.kvd"), 2, &alerts)) << alerts.join(' ').toStdString();
    ASSERT_TRUE(QFile::link(dir.file("books"), dir.file("linked")));
    ASSERT_TRUE(save(*album, dir.file("linked/Book.kvd"), 2, &alerts)) << alerts.join(' ').toStdString();
    for (const QString& path : namedFiles(*album))
        EXPECT_TRUE(QFileInfo(path).isFile()) << "missing: " << path.toStdString();
}

// A picture that went missing fails a copying save with the general message: the volume has
// room, and the alert says nothing of free space.
TEST_F(LinkedResave, APictureGoneMissingIsNotReportedAsAFullVolume)
{
    const auto album = decoratedBook();
    KROBoxObject* box = addBox(*album->pageObjects()[4], photo("gone.png", {40, 40}), QString(), QString());
    ASSERT_TRUE(QFile::remove(box->imagePath()));
    QStringList alerts;
    const QString target = dir.file("books/Gone.kvd");
    EXPECT_FALSE(save(*album, target, 3, &alerts));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].toStdString(), localizedString("STR_ERROR_PROJECT_SAVE").toStdString());
    EXPECT_FALSE(QFileInfo::exists(target));
}

} // namespace
} // namespace lumora
