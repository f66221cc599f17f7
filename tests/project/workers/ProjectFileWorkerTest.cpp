// The workers with the project-file engine itself: the album's page copy and paste through the
// page-copy file, and a project saved and opened again under the worker.
#include "model/album/KROAlbumFileWorkers.h"
#include "model/cache/KROPageCache.h"
#include "model/page/KROUndoManager.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "project/engine/ProjectFileFixture.h"
#include "project/workers/ProjectSaveLoadPIController.h"
#include "project/workers/ProjectSaveLoadWorkers.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace lumora {
namespace {

class ProjectFileWorker : public testing::ProjectFileTestBase {
protected:
    void SetUp() override
    {
        ProjectFileTestBase::SetUp();
        KROAlbumFileWorkers::setInstance(&workers);
        // An error alert would wait for a click: record and close it.
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                alerts.append(box->informativeText());
                box->accept();
            }
        });
        closer.start(20);
    }
    void TearDown() override
    {
        closer.stop();
        KROAlbumFileWorkers::setInstance(nullptr);
        if (album)
            album->deletePageCopy();
        KROPageCache::waitForPendingWrites();
        KROPageCache::deletePageCash();
        ProjectFileTestBase::TearDown();
    }
    static QStringList texts(const KROPageObject& page)
    {
        QStringList found;
        for (KROObject* object : page.getObjectArray())
            if (object->objectType() == kObjectTypeText)
                found.append(static_cast<const KROTextObject*>(object)->text());
        return found;
    }

    ProjectSaveLoadWorkers workers;
    QTimer closer;
    QStringList alerts;
};

TEST_F(ProjectFileWorker, APageCopiedAndPastedArrivesOnTheTargetPages)
{
    fillPages();
    const QString layout = album->pageObjects()[1]->getPageFileId();
    ASSERT_EQ(album->pageObjects()[2]->getPageFileId(), layout);
    ASSERT_TRUE(texts(*album->pageObjects()[2]).isEmpty());

    NotificationCenter::defaultCenter().post("CopyPage", QVariantList{1});
    ASSERT_TRUE(album->isPageCopy()) << alerts.join('\n').toStdString();
    EXPECT_EQ(album->getPagecopyFileID(), layout);
    EXPECT_TRUE(QFileInfo(KROAlbumObject::pageCopyFilePath()).isFile());
    EXPECT_TRUE(album->canPageCopy({2, 3}));

    NotificationCenter::defaultCenter().post("PastePage", QVariantList{2, 3});
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join('\n').toStdString();
    EXPECT_EQ(texts(*album->pageObjects()[2]), QStringList{"Hello"});
    EXPECT_EQ(texts(*album->pageObjects()[3]), QStringList{"Hello"});
    // The source is untouched and the copy can be pasted again.
    EXPECT_EQ(texts(*album->pageObjects()[1]), QStringList{"Hello"});
    EXPECT_TRUE(album->isPageCopy());
    // The paste onto a page is one undo step, recorded safely from the worker thread.
    KROPageObject& pasted = *album->pageObjects()[2];
    ASSERT_TRUE(pasted.undoManager()->canUndo());
    ASSERT_TRUE(pasted.undoManager()->undo());
    EXPECT_TRUE(texts(pasted).isEmpty());
    EXPECT_FALSE(pasted.undoManager()->canUndo());
}

TEST_F(ProjectFileWorker, ASavedProjectOpensAgainWithItsPages)
{
    fillPages();
    const QString path = dir.file("book.kvd");
    ASSERT_TRUE(album->saveProject(path, 1)) << alerts.join('\n').toStdString();
    EXPECT_EQ(album->getAlbumFilePath(), path);
    const QByteArray first = testing::TempDir::read(path);
    ASSERT_FALSE(first.isEmpty());

    qint64 saveMode = 0;
    qint64 version = 0;
    const auto opened = KROAlbumObject::loadProject(path, &saveMode, &version);
    ASSERT_TRUE(opened) << alerts.join('\n').toStdString();
    EXPECT_EQ(version, 17);
    ASSERT_EQ(opened->pageObjects().size(), album->pageObjects().size());
    EXPECT_EQ(texts(*opened->pageObjects()[1]), QStringList{"Hello"});
    EXPECT_EQ(opened->pageObjects()[0]->getObjectArray().size(), 1u);

    // A full volume leaves the saved file as it was.
    ProjectSaveLoadPIController::setFreeSpaceCheck([](const QString&, const QString&) { return false; });
    auto later = std::make_shared<KROTextObject>();
    later->setText("Later");
    later->setRect(gfx::Rect(1000, 20000, 30000, 8000));
    album->pageObjects()[1]->addObjectNotUpdate(later);
    EXPECT_FALSE(album->saveProject(path, 1));
    ProjectSaveLoadPIController::setFreeSpaceCheck({});
    EXPECT_EQ(testing::TempDir::read(path), first);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0], localizedString("STR_ERROR_PROJECT_SAVE_DISKFULL"));
}

} // namespace
} // namespace lumora
