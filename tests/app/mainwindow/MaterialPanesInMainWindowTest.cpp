// The material panes in the real main window, with a fresh user folder and the sample print
// service: the book's load fetches the lists, the panes show the service's materials with their
// thumbnails, and an illustration dragged onto the page, a mask applied to a picture box and a
// board applied to the page are fetched first, each undo in one step, and come back after the
// book is saved and opened again.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "editor/KRODocumentView.h"
#include "foundation/AppServices.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "materials/grid/LORTabMenuThumbnailItem.h"
#include "materials/grid/LORTabMenuThumbnailView.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "objects/KROObject.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/AlertCloser.h"
#include "support/BookDefinitions.h"
#include "support/FakeAppServices.h"
#include "support/MarkerPicture.h"
#include "support/SamplePrintService.h"
#include "support/TempDir.h"
#include "tabmenu/LORMenuView.h"
#include "tabmenu/LORTabMenuManager.h"
#include "tabmenu/LORTabMenuView.h"
#include "tabmenu/LORTabMenuViewController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>

#include <gtest/gtest.h>

using namespace lumora;
using D = KROAppllicationDelegate;
using lumora::testing::TempDir;

namespace {

// Runs the event loop in slices of at most 10 ms until done() holds or the time is up. The
// condition is asked at least twice, in the loop and again for the result, so it must have no side
// effects; the last call also catches a condition that came true in the final slice.
bool spinUntil(const std::function<bool()>& done, int milliseconds = 120000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Where a test run keeps its screenshots for a person to look at (LUMORA_SCREENSHOTS), else none.
void keepScreenshot(const QImage& shot, const QString& name)
{
    // An unset variable reads as an empty string, so an ordinary run writes nothing. mkpath makes
    // missing parent folders and also succeeds when the folder is already there.
    const QString folder = qEnvironmentVariable("LUMORA_SCREENSHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        shot.save(folder + QLatin1Char('/') + name);
}

// The readiness test that showPane polls. The count must match exactly, so a half-filled list and
// one with extra entries both keep the wait going.
bool allThumbnailsMade(const LORTabMenuThumbnailView& grid, qint64 count)
{
    if (grid.viewArray().size() != count)
        return false;
    for (const auto& base : grid.viewArray()) {
        const auto item = std::dynamic_pointer_cast<LORTabMenuThumbnailItem>(base);
        // An entry of another class, one not yet marked as made, or one marked but without a
        // picture counts as not ready. A true result therefore means that each small picture can
        // be drawn.
        if (!item || !item->isMakeThumbnail() || item->smallThumbCGImage().isNull())
            return false;
    }
    return true;
}

// Joins a running print service, a real delegate and its main window. Questions, alerts and panels
// are answered by the fixture, so no dialog waits for a person, and the texts are collected in
// messages to explain a failed assertion.
class MaterialPanesShell : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service has to run before its address is put into the delegate's settings below. A
        // fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(service.start());
        UserDefaults::standard().removeAll();
        // A fresh user folder: nothing downloaded yet.
        QDir(KROUtilsPaths::materialListPath()).removeRecursively();
        QFile::remove(KROUtilsPaths::cacheMaterialInfoPlistPath());
        QFile::remove(KROUtilsPaths::favoriteMaterialInfoPlistPath());
        lumora::testing::installBookDefinitions();
        // The service address is read from URL / LINK in this dictionary. It is set before the
        // test builds the window or loads a book, so the material lists come from the sample
        // service.
        delegate.setSystemSettingKRODic({{QStringLiteral("URL"), QVariantMap{{QStringLiteral("LINK"), service.interfaceUrl()}}}});
        AppServices::setInstance(&delegate);
        // Each question gets answer 0 at once, and its text is kept for the failure output.
        delegate.setQuestionHandler([this](const QString&, const QString& message, const QStringList&) {
            messages << message;
            return 0;
        });
        // Panels return the queued texts in order. With the queue empty the answer is a null
        // string, and takeFirst is not called, since it needs a non-empty list.
        delegate.setPanelRunner([this](const D::PanelRequest&) { return typed.isEmpty() ? QString() : typed.takeFirst(); });
        // Replaced by an empty function so that a quit cannot end the test process.
        delegate.shellHooks().quitApplication = [] {};
    }
    void TearDown() override
    {
        // The book is closed while the delegate is still the application's services; only then is
        // the shared fake put back. The delegate dies with the fixture, so the global pointer must
        // not stay on it.
        delegate.closeAlbumObj();
        AppServices::setInstance(&lumora::testing::FakeAppServices::shared());
        UserDefaults::standard().removeAll();
        UserDefaults::standard().synchronize();
        // Removes what the test fetched, so the next run starts without material files again.
        QDir(KROUtilsPaths::materialListPath()).removeRecursively();
    }
    LORTabMenuView* tabs() const { return delegate.mainWindowCtrl()->tabMenuCtrl()->tabView(); }
    // The pane type doubles as the tab index: showPane hands the same number to selectTab and to
    // this lookup.
    LORTabMenuThumbnailView* gridOf(qint64 type) const { return tabs()->paneOfType(type)->thumbnailView(); }
    // Shows the pane and waits until its materials and thumbnails are there.
    void showPane(qint64 type, qint64 count)
    {
        tabs()->selectTab(type);
        // A fatal assertion in a helper leaves only the helper, not the calling test. The message
        // gives the pane type, the number of entries found and the alerts so far, which tells a
        // short list from a refused request.
        ASSERT_TRUE(spinUntil([&] { return allThumbnailsMade(*gridOf(type), count); }))
            << type << ": " << gridOf(type)->viewArray().size() << " " << messages.join(" | ").toStdString();
        // Lets pending repaints run, so that the screenshot has the finished thumbnails.
        QApplication::processEvents();
        keepScreenshot(delegate.mainWindowCtrl()->window()->grab().toImage(), QStringLiteral("pane-%1.png").arg(type));
    }
    static void endEvent()
    {
        // The end of the event that made an edit closes its undo group.
        QApplication::processEvents();
    }

    // Declared before the delegate and so destroyed after it: the service outlives the object that
    // talks to it.
    lumora::testing::SamplePrintService service;
    D delegate;
    TempDir dir;
    QStringList typed;
    QStringList messages;
    // Message boxes bypass the question handler, so their texts are gathered here into the same
    // list.
    lumora::testing::AlertCloser alertCloser{
        [this](const QMessageBox& box) { messages << box.text() + " " + box.informativeText(); }};
};

TEST_F(MaterialPanesShell, IllustrationMaskAndBoardReachThePageAndStayAfterReopening)
{
    delegate.buildMainWindow();
    delegate.mainWindowCtrl()->window()->resize(1400, 900);
    delegate.mainWindowCtrl()->window()->show();
    const QString book = dir.file("book.kvd");
    // Works on a copy in the temporary folder, because the test later saves the book under this
    // path.
    ASSERT_TRUE(QFile::copy(KROUtilsPaths::appRootFolderPath() + "/samples/sample-book.kvd", book));
    ASSERT_TRUE(delegate.loadAlbumObject(book)) << messages.join(" | ").toStdString();
    KROAlbumObject* album = delegate.albumObject();
    ASSERT_TRUE(album);

    // The page with a picture box is the one shown.
    KROPageObject* page = nullptr;
    KROBoxObject* box = nullptr;
    // Finds the first unlocked object of type 1. Once box is set, the guard stops later matches
    // from replacing it or its page; if the cast gives null, the search goes on and the next match
    // sets both again.
    for (const auto& candidate : album->pageObjects())
        for (KROObject* object : candidate->getObjectArray())
            if (!box && object->objectType() == 1 && !object->isLocked()) {
                page = candidate.get();
                box = dynamic_cast<KROBoxObject*>(object);
            }
    ASSERT_TRUE(page && box);
    // The index is kept because the page pointer belongs to this loaded book. After the book is
    // opened again, the page is found by this number.
    const qint64 pageIndex = page->getPageNum();
    delegate.mainWindowCtrl()->setPageObject(page);
    KRODocumentView* view = delegate.mainWindowCtrl()->documentView();
    ASSERT_TRUE(view);
    endEvent();

    // Illustrations: the three sample materials with their thumbnails, dragged onto the page.
    showPane(3, 3);
    LORTabMenuThumbnailView* illustrations = gridOf(3);
    const auto star = std::dynamic_pointer_cast<LORTabMenuThumbnailItem>(illustrations->viewArray()[0]);
    ASSERT_EQ(star->materialName(), "star.png");
    EXPECT_FALSE(QFileInfo::exists(star->filePath())) << "the material file is fetched only when needed";
    // Index 0 is the star checked above, so the drag data below carries that one material.
    illustrations->setSelIndexArrayPtr({0});
    ASSERT_TRUE(illustrations->canDragCurrentItem());
    const std::unique_ptr<QMimeData> drag = illustrations->newDragPasteboardData();
    const size_t objectsBefore = page->getObjectArray().size();
    const QRectF visible = QRectF(view->visibleRegion().boundingRect());
    // A point a sixth of the visible width to the right of the centre: with 600 visible pixels it
    // lies 100 to the right, still well inside the 300 up to the edge.
    const QPointF dropAt = visible.center() + QPointF(visible.width() / 6, 0);
    // Hands the drag data straight to the view, with the grid's type as the source, so no mouse
    // events are needed. The fetch has finished when the call returns, as the file check below
    // shows.
    ASSERT_TRUE(view->performDrop(*drag, int(illustrations->type()), dropAt, 0))
        << messages.join(" | ").toStdString();
    endEvent();
    EXPECT_TRUE(QFileInfo::exists(star->filePath())) << "fetched and checked before it reached the page";
    ASSERT_EQ(page->getObjectArray().size(), objectsBefore + 1);
    const QString illustrationPath = star->filePath();
    // Undo is sent as the notification that the menu command would use. The endEvent() above
    // matters: without it the drop's undo group would still be open.
    NotificationCenter::defaultCenter().post(QStringLiteral("TOOLUNDO"));
    endEvent();
    EXPECT_EQ(page->getObjectArray().size(), objectsBefore) << "one undo takes the illustration away";
    // The redo brings the illustration back, since it has to be on the page when the book is
    // saved.
    NotificationCenter::defaultCenter().post(QStringLiteral("TOOLREDO"));
    endEvent();
    ASSERT_EQ(page->getObjectArray().size(), objectsBefore + 1);

    // A die-cut mask on the selected picture box.
    showPane(4, 2);
    page->resetSelectedObjects();
    // The index is looked up only now, because the drop has changed the object list. False selects
    // the box alone instead of adding it to a selection.
    ASSERT_TRUE(page->selectObject(page->getObjectIndex(box), false));
    LORTabMenuThumbnailView* masks = gridOf(4);
    masks->setSelIndexArrayPtr({0});
    // Applies the grid's selected material to the page's selected box, so both selections have to
    // be in place first.
    masks->apply();
    endEvent();
    ASSERT_TRUE(box->isAppliedStencil()) << messages.join(" | ").toStdString();
    const QString maskPath = box->stencilImagePath();
    NotificationCenter::defaultCenter().post(QStringLiteral("TOOLUNDO"));
    endEvent();
    EXPECT_FALSE(box->isAppliedStencil()) << "one undo takes the mask off";
    NotificationCenter::defaultCenter().post(QStringLiteral("TOOLREDO"));
    endEvent();
    // Checked again after the redo, as the mask must be there for the save.
    ASSERT_TRUE(box->isAppliedStencil());

    // A board on the page.
    showPane(5, 2);
    // The undo is compared with this path and not with an empty one, so the check also holds for a
    // sample page that already has a board.
    const QString boardBefore = page->getBoardPath();
    LORTabMenuThumbnailView* boards = gridOf(5);
    boards->setSelIndexArrayPtr({0});
    boards->apply();
    endEvent();
    ASSERT_FALSE(page->getBoardPath().isEmpty()) << messages.join(" | ").toStdString();
    const QString boardPath = page->getBoardPath();
    NotificationCenter::defaultCenter().post(QStringLiteral("TOOLUNDO"));
    endEvent();
    EXPECT_EQ(page->getBoardPath(), boardBefore) << "one undo takes the board away";
    NotificationCenter::defaultCenter().post(QStringLiteral("TOOLREDO"));
    endEvent();
    // The redo must bring back the very same path, not just some board.
    ASSERT_EQ(page->getBoardPath(), boardPath);
    view->update();
    endEvent();
    keepScreenshot(delegate.mainWindowCtrl()->window()->grab().toImage(), QStringLiteral("page-with-materials.png"));

    // Saved, closed and opened again: all three are there.
    album->setEditedFlag();
    // The book is marked as edited just before, so that the save has a change to write even after
    // the undo and redo steps.
    ASSERT_TRUE(delegate.saveAlbumObject(false)) << messages.join(" | ").toStdString();
    // The album, page and box pointers come from this book and are not used beyond this point.
    ASSERT_TRUE(delegate.deleteAlbumObject());
    ASSERT_TRUE(delegate.loadAlbumObject(book)) << messages.join(" | ").toStdString();
    KROPageObject* reopened = delegate.albumObject()->pageObjects()[size_t(pageIndex)].get();
    // One object more than at the start: the undo and redo pairs left a single illustration, while
    // the mask and the board belong to the box and the page and add no object.
    EXPECT_EQ(reopened->getObjectArray().size(), objectsBefore + 1);
    EXPECT_FALSE(reopened->getBoardPath().isEmpty());
    bool masked = false;
    bool illustrated = false;
    // The loaded objects are new ones and cannot be compared by pointer, so the page is searched
    // for a box with a mask and for an object of type 0.
    for (KROObject* object : reopened->getObjectArray()) {
        if (auto* again = dynamic_cast<KROBoxObject*>(object); again && again->isAppliedStencil())
            masked = true;
        if (object->objectType() == 0)
            illustrated = true;
    }
    EXPECT_TRUE(masked);
    EXPECT_TRUE(illustrated);
    delegate.mainWindowCtrl()->setPageObject(reopened);
    endEvent();
    keepScreenshot(delegate.mainWindowCtrl()->window()->grab().toImage(), QStringLiteral("reopened.png"));

    // The shell's end takes the material manager away before the window goes, while the window
    // still repaints: no grid keeps the manager that went.
    LORTabMenuManager::sharedInstance().setMaterialManager(nullptr);
    // Covers type 6 as well, a pane this test has not opened, since the change must reach each of
    // these grids.
    for (qint64 type = 3; type <= 6; ++type)
        EXPECT_EQ(gridOf(type)->materialManager(), nullptr) << type;
    // repaint() draws at once instead of queueing an update, so a grid still using the old manager
    // would show it here.
    gridOf(5)->repaint();
    // Put back for the teardown, which closes the book with the manager in place. The grids must
    // pick it up without being opened again.
    LORTabMenuManager::sharedInstance().setMaterialManager(delegate.materialManager());
    EXPECT_EQ(gridOf(5)->materialManager(), delegate.materialManager());
    (void)illustrationPath;
    (void)maskPath;
}

} // namespace
