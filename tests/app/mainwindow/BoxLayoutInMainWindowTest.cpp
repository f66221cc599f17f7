// The box-layout tab in the real main window on the sample book: the user's layouts that fit the
// shown page are listed with their previews, a layout dragged from the grid onto the page places
// its boxes in one undo step, and a layout saved from a page with the box-layout output window
// appears in the tab.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "editor/KRODocumentView.h"
#include "foundation/AppServices.h"
#include "foundation/utils/KROUtils.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "objects/KROObject.h"
#include "objects/KROObjectTypes.h"
#include "output/box/BoxOutputWindowController.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/AlertCloser.h"
#include "support/BookDefinitions.h"
#include "support/BoxLayoutFiles.h"
#include "support/FakeAppServices.h"
#include "support/TempDir.h"
#include "tabmenu/LORTabMenuView.h"
#include "tabmenu/LORTabMenuViewController.h"
#include "tabmenu/boxlayout/BaseLayoutBox.h"
#include "tabmenu/boxlayout/LORBoxThumbnailItem.h"
#include "tabmenu/boxlayout/LORBoxThumbnailView.h"
#include "tabmenu/boxlayout/LORBoxView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollArea>
#include <QTimer>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::writeTwoBoxLayout;
using D = KROAppllicationDelegate;

namespace {

// Runs the event loop until the condition holds or the time limit passes. The condition is tested
// before each pass, so one that already holds returns without processing any events. The closing
// call to done() decides the result, so a condition met during the very last pass still counts as
// success.
bool spinUntil(const std::function<bool()>& done, int milliseconds = 120000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Counts only objects of type kObjectTypeBox, so anything else on the page does not affect the
// totals the tests compare.
qint64 boxCount(const KROPageObject& page)
{
    qint64 n = 0;
    for (KROObject* o : page.getObjectArray())
        n += o->objectType() == kObjectTypeBox ? 1 : 0;
    return n;
}

class BoxLayoutTab : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Preferences outlive a single test, so they are cleared before the delegate builds its
        // window. The first test relies on automatic relocation having its default value.
        UserDefaults::standard().removeAll();
        lumora::testing::installBookDefinitions();
        root = KROUtils::boxRootFolderPath();
        // The layout folder is emptied so that the counts given to listed() cover only the files a
        // test writes or saves itself.
        QDir(root).removeRecursively();
        AppServices::setInstance(&delegate);
        // Every question is answered with 0 at once, so nothing waits for a user while the album
        // loads or closes.
        delegate.setQuestionHandler([](const QString&, const QString&, const QStringList&) { return 0; });
        delegate.shellHooks().quitApplication = [] {};
        delegate.buildMainWindow();
        delegate.mainWindowCtrl()->resize(1400, 900);
        // A failed assertion here ends SetUp and gtest skips the test body, but TearDown still
        // runs, with the pointers set further down still null.
        ASSERT_TRUE(delegate.loadAlbumObject(KROUtilsPaths::appRootFolderPath() + "/samples/sample-book.kvd"));
        album = delegate.albumObject();
        ASSERT_TRUE(album);
        view = delegate.mainWindowCtrl()->documentView();
        ASSERT_TRUE(view);
        pane = delegate.mainWindowCtrl()->tabMenuCtrl()->tabView()->boxView();
        ASSERT_TRUE(pane);
        grid = pane->boxThumbnailView();
    }
    void TearDown() override
    {
        // The album is closed while the delegate is still the installed AppServices instance. The
        // shared fake then takes its place before the delegate member is destroyed, so the global
        // instance does not point at a dead object.
        delegate.closeAlbumObj();
        AppServices::setInstance(&lumora::testing::FakeAppServices::shared());
        UserDefaults::standard().removeAll();
        UserDefaults::standard().synchronize();
        QDir(root).removeRecursively();
    }
    // Shows a page that has a box area, as the album-pages tab would.
    KROPageObject* showPageWithBoxArea()
    {
        for (const auto& page : album->pageObjects())
            if (!page->getBoxAreaArray().isEmpty() && page->getPageNum() > 0) {
                NotificationCenter::defaultCenter().post("OpenPage", QVariantList{qint64(page->getPageNum())});
                spinUntil([&] { return view->getPageObject() == page.get(); }, 120000);
                return page.get();
            }
        return nullptr;
    }
    // Waits for the item count and for the end of thumbnail making together. A count that matches
    // while previews are still being made is not accepted, so the preview images can be examined
    // afterwards.
    bool listed(qint64 count)
    {
        return spinUntil([&] { return !grid->isMakingThumbnail() && grid->viewArray().size() == count; });
    }
    // The drop point: the centre of the page's first mount area, in view coordinates.
    QPointF mountAreaCentre(const KROPageObject& page) const
    {
        // Reads the first mount area of the first box area, so the page must have at least one of
        // each; showPageWithBoxArea() checks only for the box area. The stored rectangle is in
        // pixels and has to be converted with the page's dpi before its midpoint can be mapped
        // from layer to view coordinates.
        const QVariantMap mount =
            page.getBoxAreaArray().front().toMap().value("BoxMountArea").toList().front().toMap();
        const gfx::Rect pixels = gfx::rectFromString(mount.value("BoxMountAreaBox").toString());
        const gfx::Rect micro = KROUtils::convertMicroMUnitFromFromRect(KROUtils::kUnitPixel, pixels, page.getDpi());
        const gfx::Point v = page.getViewPointFromLayerPoint({micro.midX(), micro.midY()});
        return {v.x, v.y};
    }

    // Members are destroyed in reverse order of declaration, so the delegate goes while the alert
    // closer and the temporary folder still exist.
    lumora::testing::TempDir dir;
    lumora::testing::AlertCloser alertCloser;
    QString root;
    D delegate;
    // These pointers are borrowed from the delegate and its window. They are filled in by SetUp
    // and must not be deleted here.
    KROAlbumObject* album = nullptr;
    KRODocumentView* view = nullptr;
    LORBoxView* pane = nullptr;
    LORBoxThumbnailView* grid = nullptr;
};

} // namespace

TEST_F(BoxLayoutTab, ALayoutDraggedOntoThePageIsPlacedAndUndoneInOneStep)
{
    KROPageObject* page = showPageWithBoxArea();
    ASSERT_TRUE(page) << "the sample book has a page with a box area";
    const QString boxId = page->getBoxAreaArray().front().toMap().value("BoxArea").toString();
    writeTwoBoxLayout(root + "/two.txt", boxId);
    // The second layout names a box area the page does not have. It must be filtered out, which is
    // why one item is expected below although two files exist.
    writeTwoBoxLayout(root + "/elsewhere.txt", boxId + "-not-here");
    delegate.mainWindowCtrl()->tabMenuCtrl()->tabView()->selectTab(2);
    // The files were written straight to disk after the window was built, so the tab is told by
    // notification to update its list.
    NotificationCenter::defaultCenter().post("DockingBoxViewUpdateNotification");
    ASSERT_TRUE(listed(1)) << grid->viewArray().size();
    EXPECT_EQ(grid->activePageNum(), page->getPageNum());
    auto item = grid->activePageThumbnailArray().value(0);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->layoutBox()->layoutBoxImage().isNull());
    delegate.mainWindowCtrl()->show();
    QCoreApplication::processEvents();
    const QString shots = qEnvironmentVariable("LUMORA_SCREENSHOTS", dir.path());
    delegate.mainWindowCtrl()->grab().toImage().save(shots + "/box-tab.png");

    // With automatic relocation (on by default) the boxes already on the page take the layout's
    // places and new boxes fill the rest: two boxes in all.
    const qint64 before = boxCount(*page);
    // The expected total of two holds only if the page starts with no more than two boxes. With
    // one box, for example, that box is moved and one is added, and undo must return to one.
    ASSERT_LE(before, 2);
    // Records the rectangles of all objects in page order, not just the boxes, so the comparison
    // after undo also catches a changed count or order.
    std::vector<gfx::Rect> rectsBefore;
    for (KROObject* o : page->getObjectArray())
        rectsBefore.push_back(o->getRect());
    // The drag data is built from the grid's selection, so the item has to be selected first.
    grid->setSelIndexArrayPtr({0});
    const std::unique_ptr<QMimeData> drag = grid->newDragPasteboardData();
    ASSERT_TRUE(view->performDrop(*drag, KRODocumentView::dragSourceKind(grid), mountAreaCentre(*page), 0));
    EXPECT_EQ(boxCount(*page), 2);
    // If the page already had two boxes, the count alone would prove nothing. The moved first
    // object shows that the layout was really applied.
    EXPECT_NE(page->getObjectArray().front()->getRect(), rectsBefore.front());
    QCoreApplication::processEvents();
    delegate.mainWindowCtrl()->grab().toImage().save(shots + "/box-dropped.png");
    view->undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxCount(*page), before) << "one undo takes the whole layout away";
    std::vector<gfx::Rect> rectsAfter;
    for (KROObject* o : page->getObjectArray())
        rectsAfter.push_back(o->getRect());
    EXPECT_EQ(rectsAfter, rectsBefore);
}

TEST_F(BoxLayoutTab, ALayoutSavedFromAPageAppearsInTheTab)
{
    KROPageObject* page = showPageWithBoxArea();
    ASSERT_TRUE(page);
    const QString boxId = page->getBoxAreaArray().front().toMap().value("BoxArea").toString();
    writeTwoBoxLayout(root + "/two.txt", boxId);
    NotificationCenter::defaultCenter().post("DockingBoxViewUpdateNotification");
    ASSERT_TRUE(listed(1));
    grid->setSelIndexArrayPtr({0});
    // This drop is only preparation: it puts a layout's boxes on the page so that the output
    // dialog has something to save.
    ASSERT_TRUE(view->performDrop(*grid->newDragPasteboardData(), 2, mountAreaCentre(*page), 0));
    QDir(root).mkpath("Mine");

    BoxOutputWindowController dialog;
    // The alert and the name prompt are replaced by handlers that answer at once, so
    // okInBoxOutputWin() can run to its end without user input.
    dialog.setAlertRunner([](const PdfOutputAlert&) { return 0; });
    dialog.setNameAsker([](const QString&, const std::function<bool(const QString&)>&) -> std::optional<QString> {
        return QStringLiteral("saved");
    });
    dialog.setPageObject(page);
    ASSERT_TRUE(dialog.okEnabled());
    dialog.okInBoxOutputWin();
    // The test posts no update notification after saving, so the rise from one item to two must
    // come from the save itself.
    ASSERT_TRUE(listed(2)) << "the saved layout is offered at once";
    QStringList names;
    for (const auto& shownItem : grid->viewArray())
        names << shownItem->fileName();
    // The name given was "saved", so the extension is added on saving. The names are searched as a
    // list because the order of the items is not part of the check.
    EXPECT_TRUE(names.contains("saved.txt")) << names.join(", ").toStdString();
}
