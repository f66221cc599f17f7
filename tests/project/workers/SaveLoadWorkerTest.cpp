// The save and load worker: the three save modes with their picture moves and undo history, the
// restore after a failure, a full volume or a stop, the atomic replacement of the target (also
// against a killed process), page saves of one and of several pages, loads and creation.
#include "model/album/KROAlbumFileWorkers.h"
#include "model/album/KROAlbumObject.h"
#include "model/cache/KROImageCache.h"
#include "model/cache/KROPageCache.h"
#include "model/ModelTestSupport.h"
#include "model/PageTestSupport.h"
#include "objects/KROBoxObject.h"
#include "project/workers/KROProjectWrap.h"
#include "project/workers/ProjectEngine.h"
#include "project/workers/ProjectFileCommit.h"
#include "project/workers/ProjectSaveLoadPIController.h"
#include "project/workers/ProjectSaveLoadWorkers.h"
#include "platform/Strings.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace lumora {
namespace {

using testing::shippedSpec;

// What the recording engine does and what it was asked.
struct EngineScript {
    bool result = true;
    QString errorText;
    QByteArray bytes = "new project";
    // Files the engine leaves in the temporary folder beside its file (the materials of mode 3).
    QStringList folderFiles;
    std::function<void(ProjectSaveLoadPIController*, qint64 pageIndex)> during;
    // Calls: "save <path> <base> <mode>", "page <index> <event> <mode>", "load <indexes> <event>", ...
    QStringList calls;
    bool templateFlag = false;
    qint64 templateSaveMode = -1;
    qint64 openedVersion = 14;
    qint64 openedTemplateMode = 2;
};

class RecordingEngine : public ProjectEngine {
public:
    explicit RecordingEngine(EngineScript& script) : script_(script) {}
    void setAlbum(KROAlbumObject* album) override { album_ = album; }
    void setSaveMode(qint64 mode) override { mode_ = mode; }
    void setTemplate(bool on) override { script_.templateFlag = on; }
    void setTemplateSaveMode(qint64 mode) override { script_.templateSaveMode = mode; }
    void setProgressController(ProjectSaveLoadPIController* controller) override { controller_ = controller; }

    bool SaveProject(const QString& path, const QString& base) override
    {
        script_.calls.append(QString("save %1 %2 %3").arg(path, base).arg(mode_));
        return write(path, -1);
    }
    bool SaveTemplateProject(const QString& path, const QString& base, const QString& watermark, bool lock) override
    {
        script_.calls.append(QString("template %1 %2 %3 %4").arg(path, base, watermark).arg(lock));
        return write(path, -1);
    }
    bool OpenProject(const QString& path) override
    {
        script_.calls.append("open " + path);
        if (controller_) {
            controller_->setSaveFormatVersion(script_.openedVersion);
            controller_->setTemplateSaveMode(script_.openedTemplateMode);
        }
        if (script_.result)
            opened_ = KROAlbumObject::albumWithSpecXml(shippedSpec("hc_a4.xml"));
        return script_.result;
    }
    std::unique_ptr<KROAlbumObject> takeCurentAlbum() override { return std::move(opened_); }
    int SavePageData(const QString& path, const QString& base, qint64 index, int event) override
    {
        script_.calls.append(QString("page %1 %2 %3 %4").arg(index).arg(event).arg(mode_).arg(base));
        return write(path, index) ? 1 : 0;
    }
    int LoadPageData(const QString& path, const std::vector<qint64>& indexes, int event) override
    {
        QStringList list;
        for (const qint64 index : indexes)
            list.append(QString::number(index));
        script_.calls.append(QString("load %1 %2 %3").arg(path, list.join(',')).arg(event));
        if (script_.during)
            script_.during(controller_, -1);
        return script_.result ? 1 : 0;
    }
    QString errorText() const override { return script_.errorText; }

private:
    bool write(const QString& path, qint64 index)
    {
        if (script_.during)
            script_.during(controller_, index);
        if (!script_.result)
            return false;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(index < 0 ? script_.bytes : script_.bytes + " page " + QByteArray::number(index));
        const QString folder = path.left(path.lastIndexOf('.'));
        for (const QString& name : script_.folderFiles) {
            QDir().mkpath(folder);
            QFile material(folder + "/" + name);
            if (material.open(QIODevice::WriteOnly))
                material.write("material");
        }
        return true;
    }

    EngineScript& script_;
    KROAlbumObject* album_ = nullptr;
    qint64 mode_ = 0;
    ProjectSaveLoadPIController* controller_ = nullptr;
    std::unique_ptr<KROAlbumObject> opened_;
};

// The worker with its alerts recorded instead of shown.
class RecordingWorker : public ProjectSaveLoadPIController {
public:
    QStringList alerts;

protected:
    void showErrorAlert() override { alerts.append(errorMessage()); }
};

class SaveLoadWorker : public testing::ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        KROImageCacheServices::setInstance(&KROImageCache::sharedInstance());
        KROImageCache::sharedInstance().deleteCache();
        ProjectEngine::setFactory([this] { return std::make_unique<RecordingEngine>(script); });
        ProjectSaveLoadPIController::setMaterialRefresh([this](PIController&) { ++materialRefreshes; });
    }
    void TearDown() override
    {
        ProjectEngine::setFactory({});
        ProjectSaveLoadPIController::setMaterialRefresh({});
        ProjectSaveLoadPIController::setFreeSpaceCheck({});
        KROImageCache::sharedInstance().deleteCache();
        KROImageCacheServices::setInstance(nullptr);
        KROPageCache::waitForPendingWrites();
        KROPageCache::deletePageCash();
        ModelTest::TearDown();
    }

    // The shipped book with one picture on page 1, placed from the user's photo folder.
    std::unique_ptr<KROAlbumObject> bookWithPicture()
    {
        auto album = KROAlbumObject::albumWithSpecXml(shippedSpec("hc_a4.xml"));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString photo = dir.file("photos/photo.png");
        QDir().mkpath(dir.file("photos"));
        EXPECT_TRUE(image.save(photo));
        std::shared_ptr<KROBoxObject> box(KROBoxObject::initWithImage(photo, false));
        box->setRect({10000, 10000, 40000, 30000});
        album->pageObjects()[1]->addObjectNotUpdate(box);
        picture = box.get();
        return album;
    }
    // Leaves one undoable edit on page 2.
    static void editPage(KROAlbumObject& album)
    {
        KROPageObject& page = *album.pageObjects()[2];
        page.addObjectNotUpdate(testing::shape({{1000, 1000}, {5000, 5000}}));
        page.clearPage();
        ASSERT_TRUE(page.undoManager()->canUndo());
    }
    static bool hasHistory(const KROAlbumObject& album) { return album.pageObjects()[2]->undoManager()->canUndo(); }

    bool run(RecordingWorker& worker)
    {
        worker.runModal();
        return worker.getOutput().toBool();
    }
    bool save(KROAlbumObject& album, const QString& path, qint64 mode, RecordingWorker* into = nullptr)
    {
        RecordingWorker local;
        RecordingWorker& worker = into ? *into : local;
        worker.setTypeAndAlbumAndPageArrayAndFileName(1, &album, path, mode);
        return run(worker);
    }
    static QString cacheFolder() { return KROImageCache::cacheFolderPath(); }
    static QStringList filesUnder(const QString& folder)
    {
        QStringList names;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            names.append(QDir(folder).relativeFilePath(it.next()));
        names.sort();
        return names;
    }
    static QByteArray contents(const QString& path) { return testing::TempDir::read(path); }

    EngineScript script;
    KROBoxObject* picture = nullptr;
    int materialRefreshes = 0;
};

// 1 -> 2 -> 2 -> 1: into the folder beside the project with the cache emptied and the history
// dropped, a second mode-2 save keeping the history, and back into the cache.
TEST_F(SaveLoadWorker, SaveModesMoveThePicturesAndDropTheHistoryWhenTheyMove)
{
    const auto album = bookWithPicture();
    const QString target = dir.file("books/Book.kvd");
    QDir().mkpath(dir.file("books"));
    const QString projectFolder = dir.file("books/Book");
    ASSERT_TRUE(picture->imagePath().startsWith(cacheFolder())) << picture->imagePath().toStdString();
    editPage(*album);

    ASSERT_TRUE(save(*album, target, 2));
    EXPECT_EQ(album->saveMode(), 2);
    EXPECT_EQ(contents(target), "new project");
    EXPECT_TRUE(picture->imagePath().startsWith(projectFolder + "/Picture/")) << picture->imagePath().toStdString();
    EXPECT_TRUE(QFileInfo(picture->imagePath()).isFile());
    EXPECT_TRUE(filesUnder(cacheFolder()).isEmpty());
    EXPECT_FALSE(hasHistory(*album));
    EXPECT_EQ(script.calls.value(0), QString("save %1/Book.kvd %2 2")
                                         .arg(ProjectSaveLoadPIController::temporaryFolderPath(), projectFolder));

    editPage(*album);
    script.bytes = "second save";
    ASSERT_TRUE(save(*album, target, 2));
    EXPECT_EQ(contents(target), "second save");
    EXPECT_TRUE(hasHistory(*album));
    EXPECT_TRUE(picture->imagePath().startsWith(projectFolder + "/Picture/"));

    ASSERT_TRUE(save(*album, target, 1));
    EXPECT_EQ(album->saveMode(), 1);
    EXPECT_TRUE(picture->imagePath().startsWith(cacheFolder())) << picture->imagePath().toStdString();
    EXPECT_TRUE(QFileInfo(picture->imagePath()).isFile());
    EXPECT_FALSE(hasHistory(*album));
    // Nothing is left behind in the private folder.
    EXPECT_TRUE(filesUnder(ProjectSaveLoadPIController::temporaryFolderPath()).isEmpty());
}

// A failed engine, a full volume or a stop: the old file, the old folder beside it, the picture
// cache and the album's mode and pictures are all as they were.
TEST_F(SaveLoadWorker, AFailedFullOrStoppedSaveRestoresEverything)
{
    const struct {
        const char* label;
        bool engineFails;
        bool full;
        bool stop;
        const char* message;
    } cases[] = {
        {"engine fails", true, false, false, "engine said no"},
        {"volume full", false, true, false, "STR_ERROR_PROJECT_SAVE_DISKFULL"},
        {"stopped", false, false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        KROImageCache::sharedInstance().deleteCache();
        const auto album = bookWithPicture();
        editPage(*album);
        const QString target = dir.file(QString("%1/Book.kvd").arg(c.label));
        const QString projectFolder = target.left(target.size() - 4);
        dir.write(QString("%1/Book.kvd").arg(c.label), "old project");
        dir.write(QString("%1/Book/Picture/old.png").arg(c.label), "old picture");
        const QString cachedPicture = picture->imagePath();
        const QStringList cacheBefore = filesUnder(cacheFolder());
        ASSERT_FALSE(cacheBefore.isEmpty());

        script = EngineScript();
        script.result = !c.engineFails;
        script.errorText = c.engineFails ? "engine said no" : "";
        if (c.stop)
            script.during = [](ProjectSaveLoadPIController* worker, qint64) { worker->requestStop(); };
        ProjectSaveLoadPIController::setFreeSpaceCheck([&c](const QString&, const QString&) { return !c.full; });

        RecordingWorker worker;
        EXPECT_FALSE(save(*album, target, 2, &worker));
        EXPECT_EQ(contents(target), "old project");
        EXPECT_EQ(filesUnder(projectFolder), QStringList{"Picture/old.png"});
        EXPECT_EQ(filesUnder(cacheFolder()), cacheBefore);
        EXPECT_EQ(album->saveMode(), 1);
        EXPECT_EQ(picture->imagePath(), cachedPicture);
        EXPECT_TRUE(hasHistory(*album));
        const QString message = QString::fromLatin1(c.message);
        EXPECT_EQ(worker.alerts, message.isEmpty()               ? QStringList()
                                 : message.startsWith("STR_") ? QStringList{localizedString(message)}
                                                              : QStringList{message});
        EXPECT_TRUE(filesUnder(ProjectSaveLoadPIController::temporaryFolderPath()).isEmpty());
    }
}

// Going from mode 2 to 1 copies the pictures into the cache; a full volume deletes that copy
// again and leaves the pictures linked in the project folder.
TEST_F(SaveLoadWorker, AFullVolumeLeavesALinkedBookLinked)
{
    const auto album = bookWithPicture();
    const QString target = dir.file("Book.kvd");
    ASSERT_TRUE(save(*album, target, 2));
    const QString linked = picture->imagePath();
    ProjectSaveLoadPIController::setFreeSpaceCheck([](const QString&, const QString&) { return false; });
    EXPECT_FALSE(save(*album, target, 1));
    EXPECT_EQ(album->saveMode(), 2);
    EXPECT_EQ(picture->imagePath(), linked);
    EXPECT_TRUE(QFileInfo(linked).isFile());
    EXPECT_TRUE(filesUnder(cacheFolder()).isEmpty());
    EXPECT_EQ(contents(target), "new project");
}

// Mode 3 replaces the folder beside the project with the materials the engine wrote.
TEST_F(SaveLoadWorker, ModeThreeReplacesTheMaterialFolder)
{
    const auto album = bookWithPicture();
    const QString target = dir.file("Book.kvd");
    dir.write("Book/stale.png", "stale");
    script.folderFiles = {"Picture-1.png"};
    ASSERT_TRUE(save(*album, target, 3));
    EXPECT_EQ(filesUnder(dir.file("Book")), QStringList{"Picture-1.png"});
    EXPECT_EQ(album->saveMode(), 3);
}

// The target is replaced by a synced rename: a process killed while the new bytes are copied
// leaves the previous file whole, and the next save clears what it left.
TEST_F(SaveLoadWorker, AProcessKilledDuringTheCommitLeavesThePreviousFileWhole)
{
    const QString target = dir.write("Book.kvd", "previous project");
    QByteArray big(8 << 20, 'n');
    const QString fresh = dir.write("fresh.kvd", big);

    int signal[2];
    ASSERT_EQ(pipe(signal), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(signal[0]);
        ProjectFileCommit::commitFile(fresh, target, nullptr, [&](qint64 copied) {
            if (copied >= 3 << 20) {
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
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(contents(target), "previous project");
    ASSERT_TRUE(ProjectFileCommit::commitFile(fresh, target));
    EXPECT_EQ(contents(target), big);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << QDir(dir.path()).entryList().join(' ').toStdString();
}

// A target that cannot be replaced is a failure with everything put back, never a success.
TEST_F(SaveLoadWorker, ATargetThatCannotBeWrittenFailsTheSave)
{
    const auto album = bookWithPicture();
    const QString cachedPicture = picture->imagePath();
    // The target's folder is a file: nothing can be written there.
    dir.write("blocked", "a file");
    const QString target = dir.file("blocked/Book.kvd");
    RecordingWorker worker;
    EXPECT_FALSE(save(*album, target, 2, &worker));
    EXPECT_EQ(contents(dir.file("blocked")), "a file");
    // The linking save fails at its first copy into the folder, and says so.
    ASSERT_EQ(worker.alerts.size(), 1);
    EXPECT_TRUE(worker.alerts[0].startsWith(localizedString("STR_ERROR_PROJECT_SAVE_PICTURE_COPY").section("%@", 0, 0)))
        << worker.alerts[0].toStdString();
    EXPECT_TRUE(worker.alerts[0].contains(cachedPicture)) << worker.alerts[0].toStdString();
    EXPECT_EQ(album->saveMode(), 1);
    EXPECT_EQ(picture->imagePath(), cachedPicture);
    EXPECT_TRUE(QFileInfo(cachedPicture).isFile());
}

TEST_F(SaveLoadWorker, TemplateSaveKeepsTheBooksModeAndPassesTheDialogsChoices)
{
    const auto album = bookWithPicture();
    album->setSaveMode(3);
    RecordingWorker worker;
    worker.setTemplateData(album.get(), dir.file("T.lortemplate"), "SAMPLE", true);
    ASSERT_TRUE(run(worker));
    EXPECT_EQ(contents(dir.file("T.lortemplate")), "new project");
    EXPECT_EQ(album->saveMode(), 3);
    EXPECT_TRUE(script.templateFlag);
    EXPECT_EQ(script.templateSaveMode, 3);
    EXPECT_TRUE(script.calls.value(0).endsWith(dir.file("T") + " SAMPLE 1")) << script.calls.value(0).toStdString();
}

// Three pages into a folder where the second page's file exists; a stop during the third
// removes the first two new files and brings the second's old file back.
TEST_F(SaveLoadWorker, AStoppedSaveOfSeveralPagesPutsTheFolderBack)
{
    const auto album = KROAlbumObject::albumWithSpecXml(shippedSpec("hc_a4.xml"));
    const QString folder = dir.file("pages");
    dir.write("pages/page02.kvp", "old second");
    dir.write("pages/other.txt", "unrelated");
    script.during = [](ProjectSaveLoadPIController* worker, qint64 index) {
        if (index == 3)
            worker->requestStop();
    };
    RecordingWorker worker;
    worker.setTypeAndAlbumAndPageArrayAndDirectoryName(3, album.get(), folder, 2);
    worker.setSelectPageArray({1, 2, 3});
    EXPECT_FALSE(run(worker));
    EXPECT_EQ(filesUnder(folder), (QStringList{"other.txt", "page02.kvp"}));
    EXPECT_EQ(contents(folder + "/page02.kvp"), "old second");
    // Every page was written as a self-contained file, whatever the book's mode.
    ASSERT_EQ(script.calls.size(), 3);
    EXPECT_TRUE(script.calls[0].startsWith("page 1 4 1 ")) << script.calls[0].toStdString();

    script.during = {};
    RecordingWorker again;
    again.setTypeAndAlbumAndPageArrayAndDirectoryName(3, album.get(), folder, 1);
    again.setSelectPageArray({1, 2, 3});
    EXPECT_TRUE(run(again));
    EXPECT_EQ(filesUnder(folder), (QStringList{"other.txt", "page01.kvp", "page02.kvp", "page03.kvp"}));
    EXPECT_EQ(contents(folder + "/page02.kvp"), "new project page 2");
    EXPECT_TRUE(filesUnder(ProjectSaveLoadPIController::temporaryFolderPath()).isEmpty());
}

TEST_F(SaveLoadWorker, ASavedPageInModeThreeReplacesItsFolder)
{
    const auto album = KROAlbumObject::albumWithSpecXml(shippedSpec("hc_a4.xml"));
    dir.write("p.kvp", "old page");
    dir.write("p/old.png", "old");
    script.folderFiles = {"new.png"};
    RecordingWorker worker;
    worker.setTypeAndAlbumAndPageArrayAndFileName(3, album.get(), dir.file("p.kvp"), 3);
    worker.setSelectPageArray({4});
    ASSERT_TRUE(run(worker));
    EXPECT_EQ(contents(dir.file("p.kvp")), "new project page 4");
    EXPECT_EQ(filesUnder(dir.file("p")), QStringList{"new.png"});
    EXPECT_EQ(script.calls.value(0), QString("page 4 4 3 %1").arg(dir.file("p")));

    // A full volume keeps the old page and says so.
    ProjectSaveLoadPIController::setFreeSpaceCheck([](const QString&, const QString&) { return false; });
    script.bytes = "never";
    RecordingWorker full;
    full.setTypeAndAlbumAndPageArrayAndFileName(3, album.get(), dir.file("p.kvp"), 1);
    full.setSelectPageArray({4});
    EXPECT_FALSE(run(full));
    EXPECT_EQ(contents(dir.file("p.kvp")), "new project page 4");
    EXPECT_EQ(full.alerts, QStringList{localizedString("STR_ERROR_PAGE_SAVE_DISKFULL")});
}

TEST_F(SaveLoadWorker, PageLoadsPassTheirEventAndAStopIsAFailure)
{
    const auto album = KROAlbumObject::albumWithSpecXml(shippedSpec("hc_a4.xml"));
    const struct {
        int event;
        int engineEvent;
        bool stop;
        bool expected;
    } cases[] = {{4, 5, false, true}, {5, 6, false, true}, {4, 5, true, false}};
    for (const auto& c : cases) {
        script = EngineScript();
        if (c.stop)
            script.during = [](ProjectSaveLoadPIController* worker, qint64) { worker->requestStop(); };
        RecordingWorker worker;
        worker.setTypeAndAlbumAndPageArrayAndFileName(c.event, album.get(), dir.file("in.kvp"), -1);
        worker.setSelectPageArray({3, 1});
        EXPECT_EQ(run(worker), c.expected) << c.event;
        EXPECT_EQ(script.calls, QStringList{QString("load %1 3,1 %2").arg(dir.file("in.kvp")).arg(c.engineEvent)});
    }
    // Indexes that are no pages never reach the engine.
    script = EngineScript();
    RecordingWorker worker;
    worker.setTypeAndAlbumAndPageArrayAndFileName(4, album.get(), dir.file("in.kvp"), -1);
    worker.setSelectPageArray({3, 99});
    EXPECT_FALSE(run(worker));
    EXPECT_TRUE(script.calls.isEmpty());
    EXPECT_EQ(worker.alerts.size(), 1);
}

TEST_F(SaveLoadWorker, OpeningATemplateSetsTheFlagAndReportsModeAndVersion)
{
    for (const bool isTemplate : {false, true}) {
        script = EngineScript();
        RecordingWorker worker;
        const QString path = dir.write(isTemplate ? "t.lortemplate" : "b.kvd", "a book");
        worker.setTypeAndAlbumAndPageArrayAndFileName(2, nullptr, path, -1);
        worker.runModal();
        const auto album = worker.takeAlbum();
        ASSERT_TRUE(album);
        EXPECT_EQ(album->getPageCount(), 9);
        EXPECT_EQ(script.templateFlag, isTemplate);
        EXPECT_EQ(worker.saveFormatVersion(), 14);
        EXPECT_EQ(worker.templateSaveMode(), 2);
    }
    EXPECT_EQ(materialRefreshes, 2);
    script.result = false;
    script.errorText = "cannot open";
    RecordingWorker failing;
    failing.setTypeAndAlbumAndPageArrayAndFileName(2, nullptr, dir.file("b.kvd"), -1);
    failing.runModal();
    EXPECT_FALSE(failing.takeAlbum());
    EXPECT_EQ(failing.alerts, QStringList{"cannot open"});
}

TEST_F(SaveLoadWorker, CreationBuildsTheBookOrShowsTheReadersAlert)
{
    RecordingWorker worker;
    worker.setTypeAndAlbumAndPageArrayAndFileName(0, nullptr, shippedSpec("hc_a4.xml"), -1);
    worker.runModal();
    const auto album = worker.takeAlbum();
    ASSERT_TRUE(album);
    EXPECT_EQ(album->getPageCount(), 9);
    EXPECT_EQ(materialRefreshes, 1);
    EXPECT_TRUE(worker.alerts.isEmpty());

    RecordingWorker missing;
    missing.setTypeAndAlbumAndPageArrayAndFileName(0, nullptr, dir.file("none.xml"), -1);
    missing.runModal();
    EXPECT_FALSE(missing.takeAlbum());
    ASSERT_EQ(missing.alerts.size(), 1);
    EXPECT_TRUE(missing.alerts[0].contains("none.xml")) << missing.alerts[0].toStdString();
}

TEST_F(SaveLoadWorker, AnEventWithoutAnOperationEndsAtOnceWithoutOutput)
{
    for (const int event : {6, 8, -1}) {
        RecordingWorker worker;
        worker.setTypeAndAlbumAndPageArrayAndFileName(event, nullptr, dir.file("x"), -1);
        EXPECT_EQ(worker.runModal(), ProjectSaveLoadPIController::kModalAbortCode);
        EXPECT_FALSE(worker.getOutput().isValid());
        EXPECT_TRUE(script.calls.isEmpty());
    }
}

// The album's own save goes through the installed workers and takes the path on success only.
TEST_F(SaveLoadWorker, TheAlbumsSaveTakesThePathOnSuccess)
{
    ProjectSaveLoadWorkers workers;
    KROAlbumFileWorkers::setInstance(&workers);
    const auto album = bookWithPicture();
    EXPECT_TRUE(album->saveProject(dir.file("A.kvd"), 1));
    EXPECT_EQ(album->getAlbumFilePath(), dir.file("A.kvd"));
    script.result = false;
    // The failing save's alert is the real one: close it as soon as it shows.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->accept();
    });
    closer.start(50);
    EXPECT_FALSE(album->saveProject(dir.file("B.kvd"), 1));
    EXPECT_EQ(album->getAlbumFilePath(), dir.file("A.kvd"));
    KROAlbumFileWorkers::setInstance(nullptr);
}

} // namespace
} // namespace lumora
