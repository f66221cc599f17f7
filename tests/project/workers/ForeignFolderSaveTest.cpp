// Saves through the real worker and project-file engine where the folder a book keeps its
// pictures in cannot be used: something of the user's stands at its name, or the copies into it
// fail. The save is refused with a message that says what, the user's thing is left byte for
// byte, and the book file saved there before is whole and opens.
#include "model/album/KROAlbumObject.h"
#include "model/cache/KROImageCache.h"
#include "objects/KROBoxObject.h"
#include "platform/Strings.h"
#include "project/bookindex/KRONewBookRecord.h"
#include "project/workers/EngineTestSupport.h"
#include "project/workers/ProjectSaveLoadPIController.h"
#include "support/MarkerPicture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace lumora {
namespace {

class RecordingWorker : public ProjectSaveLoadPIController {
public:
    QStringList alerts;

protected:
    void showErrorAlert() override { alerts.append(errorMessage()); }
};

QByteArray sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// The start of a message with one "%@", to match a message made from it.
std::string leadOf(const char* key) { return localizedString(key).section(QStringLiteral("%@"), 0, 0).toStdString(); }

class ForeignFolderSave : public testing::ProjectEngineTest {
protected:
    void SetUp() override
    {
        ProjectEngineTest::SetUp();
        KROImageCache::sharedInstance().deleteCache();
        QDir().mkpath(dir.file("photos"));
        QDir().mkpath(dir.file("books"));
        album = KRONewBookRecord::CreateBook({"FILE-1", "HC", "A4", "P12", "MT", "sRGB"});
        addBox(1, "one.png", {120, 80});
        addBox(1, "two.png", {90, 60});
        addBox(2, "three.png", {60, 90});
    }

    KROBoxObject* addBox(size_t page, const QString& name, QSize size)
    {
        const QString path = dir.file("photos/" + name);
        EXPECT_TRUE(testing::markerPicture(size).save(path));
        std::shared_ptr<KROBoxObject> box(KROBoxObject::initWithImage(path, false));
        box->setRect({10000, 10000, 60000, 40000});
        album->pageObjects()[page]->addObjectNotUpdate(box);
        return box.get();
    }

    bool run(int event, const QString& path, qint64 mode)
    {
        RecordingWorker worker;
        worker.setTypeAndAlbumAndPageArrayAndFileName(event, album.get(), path, mode);
        if (event == 3)
            worker.setSelectPageArray({1});
        worker.runModal();
        alerts = worker.alerts;
        return worker.getOutput().toBool();
    }
    bool save(const QString& path, qint64 mode) { return run(1, path, mode); }

    std::unique_ptr<KROAlbumObject> open(const QString& path)
    {
        RecordingWorker worker;
        worker.setTypeAndAlbumAndPageArrayAndFileName(2, nullptr, path, -1);
        worker.runModal();
        EXPECT_TRUE(worker.alerts.isEmpty()) << worker.alerts.join(' ').toStdString();
        return worker.takeAlbum();
    }

    // The book file opens and every picture it names is there.
    void expectOpensWhole(const QString& path)
    {
        const auto reopened = open(path);
        ASSERT_TRUE(reopened);
        QString missing;
        EXPECT_TRUE(reopened->existAllImageFilePath(&missing)) << missing.toStdString();
    }

    std::unique_ptr<KROAlbumObject> album;
    QStringList alerts;
};

// A file, a link to a folder or a dangling link where the book's folder goes: the copying and
// linking saves (from a book kept in the file and from a linked one, Save As and page save
// alike) refuse and name it; the self-contained save needs no folder and leaves it be.
TEST_F(ForeignFolderSave, WhatStandsWhereTheFolderGoesIsNeverReplacedOrRemoved)
{
    enum class Thing { File, LinkToFolder, DanglingLink };
    struct Case {
        const char* name;
        qint64 before; // the book's mode before (2: saved linked elsewhere first)
        qint64 mode;
        int event; // 1 book, 3 page
        Thing thing;
        bool refused;
    };
    const Case cases[] = {
        {"copying save from a book in its file, a file beside", 1, 3, 1, Thing::File, true},
        {"linking save from a book in its file, a file beside", 1, 2, 1, Thing::File, true},
        {"linking save of a linked book, a file beside", 2, 2, 1, Thing::File, true},
        {"copying save of a linked book, a file beside", 2, 3, 1, Thing::File, true},
        {"self-contained save, a file beside", 1, 1, 1, Thing::File, false},
        {"self-contained save of a linked book, a file beside", 2, 1, 1, Thing::File, false},
        {"copying save, a link to a folder", 1, 3, 1, Thing::LinkToFolder, true},
        {"linking save, a link to a folder", 1, 2, 1, Thing::LinkToFolder, true},
        {"copying save, a dangling link", 1, 3, 1, Thing::DanglingLink, true},
        {"copying page save, a file beside", 1, 3, 3, Thing::File, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString stem = dir.file(QStringLiteral("books/Other%1").arg(++round));
        const QString target = stem + (c.event == 3 ? ".kvp" : ".kvd");
        if (c.before == 2) {
            ASSERT_TRUE(save(dir.file(QStringLiteral("books/Linked%1.kvd").arg(round)), 2)) << alerts.join(' ').toStdString();
        }
        // A former book at the target, saved where its folder is not needed.
        if (c.event == 1) {
            ASSERT_TRUE(save(target, 1)) << alerts.join(' ').toStdString();
            if (c.before == 2) {
                ASSERT_TRUE(save(dir.file(QStringLiteral("books/Linked%1.kvd").arg(round)), 2));
            }
        }
        const QByteArray bookBefore = sha256Of(target);
        const QString kept = dir.file(QStringLiteral("kept%1").arg(round));
        QDir().mkpath(kept);
        const QString keptFile = dir.write(QStringLiteral("kept%1/mine.txt").arg(round), "the user's own");
        switch (c.thing) {
        case Thing::File: dir.write(QFileInfo(stem).fileName().prepend("books/"), "a file of the user's"); break;
        case Thing::LinkToFolder: ASSERT_TRUE(QFile::link(kept, stem)); break;
        case Thing::DanglingLink: ASSERT_TRUE(QFile::link(dir.file("nowhere"), stem)); break;
        }
        const QByteArray thingBefore = sha256Of(stem);
        const QByteArray keptBefore = sha256Of(keptFile);
        const QString linkBefore = QFileInfo(stem).symLinkTarget();
        const QVariantMap picturesBefore = album->allImageFilePath();
        const qint64 modeBefore = album->saveMode();

        const bool saved = run(c.event, target, c.mode);

        EXPECT_EQ(saved, !c.refused) << alerts.join(' ').toStdString();
        if (c.refused) {
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts[0].toStdString(),
                      localizedString(c.event == 3 ? "STR_ERROR_PAGE_SAVE_FOLDER_TAKEN" : "STR_ERROR_PROJECT_SAVE_FOLDER_TAKEN")
                          .replace("%@", stem)
                          .toStdString());
            EXPECT_EQ(sha256Of(target), bookBefore);
            EXPECT_EQ(album->saveMode(), modeBefore);
            EXPECT_EQ(album->allImageFilePath(), picturesBefore);
        } else {
            EXPECT_TRUE(alerts.isEmpty()) << alerts.join(' ').toStdString();
        }
        const QFileInfo thing(stem);
        EXPECT_EQ(thing.isSymLink(), c.thing != Thing::File);
        EXPECT_EQ(thing.symLinkTarget(), linkBefore);
        EXPECT_EQ(sha256Of(stem), thingBefore);
        EXPECT_EQ(sha256Of(keptFile), keptBefore);
        EXPECT_EQ(QDir(kept).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"mine.txt"});
        EXPECT_FALSE(QFileInfo::exists(stem + ".lumora-new"));
        EXPECT_FALSE(QFileInfo::exists(stem + ".lumora-old"));
        if (c.event == 1 && QFileInfo::exists(target))
            expectOpensWhole(target);
        KROImageCache::sharedInstance().deleteCacheKeeping({});
        album = KRONewBookRecord::CreateBook({"FILE-1", "HC", "A4", "P12", "MT", "sRGB"});
        addBox(1, QStringLiteral("r%1-one.png").arg(round), {120, 80});
        addBox(2, QStringLiteral("r%1-two.png").arg(round), {60, 90});
    }
}

// A book kept in its file or copied beside it, saved linked over itself while the copies cannot
// be made: the save fails, says which picture and why, and leaves the file, the folder and the
// open book as they were; the pictures the book uses stay where they are.
TEST_F(ForeignFolderSave, ALinkingSaveWhoseCopiesFailIsRefusedAndLeavesTheOldBookWhole)
{
    enum class Fault { PictureFolderIsAFile, FolderReadOnly, PictureGoneHalfWay };
    struct Case {
        const char* name;
        qint64 before;
        Fault fault;
    };
    const Case cases[] = {
        {"book in its file, its picture folder taken by a file", 1, Fault::PictureFolderIsAFile},
        {"book in its file, a read-only folder of its name", 1, Fault::FolderReadOnly},
        {"book in its file, the second page's picture gone", 1, Fault::PictureGoneHalfWay},
        {"copied book, the second page's picture gone", 3, Fault::PictureGoneHalfWay},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault == Fault::FolderReadOnly && ::geteuid() == 0) {
            // Nothing is read-only to the superuser.
            continue;
        }
        const QString stem = dir.file(QStringLiteral("books/Book%1").arg(++round));
        const QString target = stem + ".kvd";
        ASSERT_TRUE(save(target, c.before)) << alerts.join(' ').toStdString();
        QString failing;
        switch (c.fault) {
        case Fault::PictureFolderIsAFile:
            QDir().mkpath(stem);
            dir.write(QStringLiteral("books/Book%1/Picture").arg(round), "the user's file");
            failing = stem + "/Picture";
            break;
        case Fault::FolderReadOnly:
            QDir().mkpath(stem);
            QFile::setPermissions(stem, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            failing = stem;
            break;
        case Fault::PictureGoneHalfWay: {
            KROBoxObject* gone = addBox(2, QStringLiteral("gone%1.png").arg(round), {40, 40});
            ASSERT_TRUE(save(target, c.before)) << alerts.join(' ').toStdString();
            failing = gone->imagePath();
            ASSERT_TRUE(QFile::remove(failing));
            break;
        }
        }
        const QByteArray bookBefore = sha256Of(target);
        const QStringList folderBefore = QDir(stem).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const QByteArray pictureFileBefore = sha256Of(stem + "/Picture");
        const QVariantMap picturesBefore = album->allImageFilePath();

        EXPECT_FALSE(save(target, 2));

        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].toStdString().substr(0, leadOf("STR_ERROR_PROJECT_SAVE_PICTURE_COPY").size()),
                  leadOf("STR_ERROR_PROJECT_SAVE_PICTURE_COPY"));
        EXPECT_TRUE(alerts[0].contains(failing)) << alerts[0].toStdString();
        EXPECT_EQ(sha256Of(target), bookBefore);
        EXPECT_EQ(QDir(stem).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), folderBefore);
        EXPECT_EQ(sha256Of(stem + "/Picture"), pictureFileBefore);
        EXPECT_EQ(album->saveMode(), c.before);
        EXPECT_EQ(album->allImageFilePath(), picturesBefore);
        // The pictures the open book uses are still there, the gone one aside.
        QString missing;
        const bool whole = album->existAllImageFilePath(&missing);
        EXPECT_TRUE(c.fault == Fault::PictureGoneHalfWay ? !whole && missing == failing : whole) << missing.toStdString();
        if (c.fault == Fault::FolderReadOnly)
            QFile::setPermissions(stem, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (c.fault != Fault::PictureGoneHalfWay)
            expectOpensWhole(target);
        else
            EXPECT_TRUE(open(target));
        KROImageCache::sharedInstance().deleteCacheKeeping({});
        album = KRONewBookRecord::CreateBook({"FILE-1", "HC", "A4", "P12", "MT", "sRGB"});
        addBox(1, QStringLiteral("r%1-one.png").arg(round), {120, 80});
        addBox(2, QStringLiteral("r%1-two.png").arg(round), {60, 90});
    }
}

} // namespace
} // namespace lumora
