// A linked save (a book not yet linked saved as linked over an existing project) and a copied
// save, each killed with SIGKILL at every one of its steps in turn: whatever the moment, the
// next open finds a whole project with all its pictures, the previous one or the new one.
//
// The save runs in a child: this test program started again on the one test below that saves
// and stops itself at the step it is told.
#include "model/album/KROAlbumObject.h"
#include "model/cache/KROImageCache.h"
#include "model/cache/KROPageCache.h"
#include "model/ModelTestSupport.h"
#include "platform/UserDefaults.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "objects/KROBoxObject.h"
#include "project/bookindex/KRONewBookRecord.h"
#include "project/workers/CProjectEngine.h"
#include "project/workers/EngineTestSupport.h"
#include "project/workers/ProjectEngine.h"
#include "project/workers/ProjectFileCommit.h"
#include "project/workers/ProjectPairCommit.h"
#include "project/workers/ProjectSaveLoadPIController.h"
#include "support/MarkerPicture.h"
#include "support/SpawnedTool.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace lumora {
namespace {

using testing::shippedSpec;

constexpr int kRuns = 50;

// The worker with its alerts kept instead of shown.
class QuietWorker : public ProjectSaveLoadPIController {
public:
    QStringList alerts;

protected:
    void showErrorAlert() override { alerts.append(errorMessage()); }
};

// The shipped book with one marker picture per path, on pages 1, 2, ...
std::unique_ptr<KROAlbumObject> bookWithPictures(const QStringList& photos)
{
    auto album = KRONewBookRecord::CreateBook({"FILE-1", "HC", "A4", "P12", "MT", "sRGB"});
    for (qsizetype i = 0; i < photos.size(); ++i) {
        std::shared_ptr<KROBoxObject> box(KROBoxObject::initWithImage(photos[i], false));
        box->setRect({10000, 10000, 60000, 40000});
        album->pageObjects()[size_t(i + 1)]->addObjectNotUpdate(box);
    }
    return album;
}

bool saveBook(KROAlbumObject& album, const QString& path, qint64 mode, QStringList* alerts = nullptr)
{
    QuietWorker worker;
    worker.setTypeAndAlbumAndPageArrayAndFileName(1, &album, path, mode);
    worker.runModal();
    if (alerts)
        *alerts = worker.alerts;
    return worker.getOutput().toBool();
}

std::unique_ptr<KROAlbumObject> openBook(const QString& path)
{
    QuietWorker worker;
    worker.setTypeAndAlbumAndPageArrayAndFileName(2, nullptr, path, -1);
    worker.runModal();
    std::unique_ptr<KROAlbumObject> album = worker.takeAlbum();
    if (!album)
        ADD_FAILURE() << "open: " << worker.alerts.join(' ').toStdString();
    return album;
}

// The pictures of the book's boxes whose files are there.
int picturesPresent(const KROAlbumObject& album, QStringList* missing)
{
    int present = 0;
    for (const auto& page : album.pageObjects())
        for (KROObject* object : page->getObjectArray())
            if (auto* box = dynamic_cast<KROBoxObject*>(object); box && box->hasImage()) {
                if (QFileInfo(box->imagePath()).isFile())
                    ++present;
                else
                    missing->append(box->imagePath());
            }
    return present;
}

QStringList leftovers(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (const QString path = it.next(); path.contains(QLatin1String(".lumora-")))
            found.append(path);
    return found;
}

class SaveCrash : public testing::ProjectEngineTest {
protected:
    // Runs the saving child on a copy of `pristine` in `run`; the number of steps it passed, or
    // -1 when it was killed.
    int runChild(const QString& pristine, const QString& run, int mode, int stopAt, QString* output)
    {
        ProjectFileCommit::copyFolder(pristine, run, true);
        const testing::SpawnedToolResult child = testing::runSpawnedTool(
            QCoreApplication::applicationFilePath(),
            {"--gtest_filter=SaveCrashChild.SavesAndStopsAtItsStep", "--gtest_brief=1"}, 120000,
            {"LUMORA_SAVE_CRASH_RUN=" + run, "LUMORA_SAVE_CRASH_MODE=" + QString::number(mode),
             "LUMORA_SAVE_CRASH_AT=" + QString::number(stopAt), "LUMORA_TEST_HOME=" + run + "/home"});
        EXPECT_FALSE(child.timedOut);
        *output = child.output;
        // The child's own home is no part of the project.
        QDir(run + "/home").removeRecursively();
        if (child.exitCode < 0)
            return -1;
        const qsizetype at = output->indexOf("steps=");
        return at < 0 ? -2 : output->mid(at + 6).section('\n', 0, 0).trimmed().toInt();
    }

    // Every moment of a save of `mode` over the pristine project leaves a project that opens
    // whole: the old one (one picture) or the new one (two pictures).
    void killAtEveryStep(int mode)
    {
        const QString pristine = dir.file("pristine");
        QDir().mkpath(pristine + "/photos");
        testing::markerPicture({120, 80}).save(pristine + "/photos/old.png");
        testing::markerPicture({90, 60}).save(pristine + "/photos/new-1.png");
        testing::markerPicture({60, 90}).save(pristine + "/photos/new-2.png");
        {
            const auto old = bookWithPictures({pristine + "/photos/old.png"});
            ASSERT_TRUE(saveBook(*old, pristine + "/Book.kvd", 3));
            KROImageCache::sharedInstance().deleteCache();
        }
        ASSERT_TRUE(ProjectFileCommit::isFolder(pristine + "/Book"));

        QString output;
        const int steps = runChild(pristine, dir.file("dry"), mode, 0, &output);
        ASSERT_GT(steps, 3) << output.toStdString();
        int killed = 0, oldFound = 0, newFound = 0;
        for (int i = 0; i < kRuns; ++i) {
            SCOPED_TRACE(i);
            const QString run = dir.file(QString("run-%1").arg(i));
            const int stopAt = 1 + i % steps;
            const int result = runChild(pristine, run, mode, stopAt, &output);
            ASSERT_EQ(result, -1) << "the child was to stop at step " << stopAt << ": " << output.toStdString();
            ++killed;
            const auto reopened = openBook(run + "/Book.kvd");
            ASSERT_TRUE(reopened) << "step " << stopAt;
            QStringList missing;
            const int pictures = picturesPresent(*reopened, &missing);
            EXPECT_TRUE(missing.isEmpty()) << "step " << stopAt << ": " << missing.join(' ').toStdString();
            EXPECT_TRUE(pictures == 1 || pictures == 2) << "step " << stopAt << ": " << pictures;
            (pictures == 1 ? oldFound : newFound)++;
            EXPECT_TRUE(leftovers(run).isEmpty()) << leftovers(run).join(' ').toStdString();
            KROImageCache::sharedInstance().deleteCache();
            QDir(run).removeRecursively();
        }
        EXPECT_EQ(killed, kRuns);
        // Both sides of the commit were reached.
        EXPECT_GT(oldFound, 0);
        EXPECT_GT(newFound, 0);
    }
};

TEST_F(SaveCrash, LinkedSaveOverAnExistingProjectKilledAtEveryStep) { killAtEveryStep(2); }

TEST_F(SaveCrash, CopiedSaveKilledAtEveryStepIncludingBetweenTheFolderRenames) { killAtEveryStep(3); }

// A copied project whose folder lost a picture opens with that picture named and missing, so
// the open says so and the next save asks, instead of a book whose picture silently went.
TEST_F(SaveCrash, AnOpenThatFindsAPictureMissingSaysSo)
{
    const QString photo = dir.file("photos/one.png");
    QDir().mkpath(dir.file("photos"));
    ASSERT_TRUE(testing::markerPicture({120, 80}).save(photo));
    const auto book = bookWithPictures({photo});
    ASSERT_TRUE(saveBook(*book, dir.file("Book.kvd"), 3));
    ASSERT_TRUE(QDir(dir.file("Book")).removeRecursively());
    const auto reopened = openBook(dir.file("Book.kvd"));
    ASSERT_TRUE(reopened);
    QString missing;
    EXPECT_FALSE(reopened->existAllImageFilePath(&missing));
    EXPECT_TRUE(missing.startsWith(dir.file("Book/Picture/"))) << missing.toStdString();
}

// The child: saves a new book over the project in its run folder and kills itself at step
// LUMORA_SAVE_CRASH_AT (0: never; it prints how many steps it passed).
class SaveCrashChild : public SaveCrash {};

TEST_F(SaveCrashChild, SavesAndStopsAtItsStep)
{
    const QString run = qEnvironmentVariable("LUMORA_SAVE_CRASH_RUN");
    if (run.isEmpty())
        GTEST_SKIP() << "run by the kill tests only";
    const int mode = qEnvironmentVariableIntValue("LUMORA_SAVE_CRASH_MODE");
    const int stopAt = qEnvironmentVariableIntValue("LUMORA_SAVE_CRASH_AT");
    static std::atomic<int> passed{0};
    ProjectPairCommit::setStepHook([stopAt](const char*) {
        if (++passed == stopAt)
            std::raise(SIGKILL);
    });
    const auto book = bookWithPictures({run + "/photos/new-1.png", run + "/photos/new-2.png"});
    QStringList alerts;
    const bool saved = saveBook(*book, run + "/Book.kvd", mode, &alerts);
    ProjectPairCommit::setStepHook({});
    EXPECT_TRUE(saved) << alerts.join(' ').toStdString();
    std::printf("steps=%d\n", passed.load());
    std::fflush(stdout);
}

} // namespace
} // namespace lumora
