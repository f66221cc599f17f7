// The page-delete sheet of a conversion to fewer pages: the count rule, the ticked pages in
// ascending order, closing as Cancel, and a grid that cannot change the book while it waits.
#include "foundation/thumbnails/BaseThumbnailItem.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "tabmenu/PageDeleteThumbnailView.h"
#include "tabmenu/PageDeleteWindowController.h"
#include "tabmenu/TabMenuTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// The sheet works on a book of 13 pages built from a specification file. Tests tick boxes by page
// number, or send mouse events to the grid, and read the choice back through checkPageArray. The
// album owns the pages and the sheet gets bare pointers to them, so the sheet is declared last and
// destroyed first.
class PageDeleteSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().setObject("BookAttributes", QVariantMap{{"BookTypeKey", "HC"},
                                                                         {"SizeKey", "A4"},
                                                                         {"PageKey", "P12"},
                                                                         {"FinishKey", "GL"},
                                                                         {"ColorSpaceKey", "sRGB"}});
        album = KROAlbumObject::albumWithSpecXml(KROUtilsPaths::xmlOriginalRootFolderPath() + "/books/hc_a4.xml");
        ASSERT_TRUE(album);
        // The pages are numbered 0 to 12; the page numbers used in the tests rely on this count.
        ASSERT_EQ(album->pageObjects().size(), 13u);
        for (const auto& page : album->pageObjects())
            pages.push_back(page.get());
    }
    // Five choosable pages (3, 5, 6, 9, 11) of which two are to be dropped.
    void load()
    {
        // The count, the choosable pages and the book's pages are all handed over before
        // awakeFromNib, so the sheet has what it needs when it sets itself up.
        sheet.setNeedSelectPages(2);
        sheet.setCanDeletePageArray({qint64(3), qint64(5), qint64(6), qint64(9), qint64(11)});
        sheet.setPageArray(pages);
        sheet.awakeFromNib();
    }
    // There is one box for each page of the book, choosable or not, so the page number is the
    // index here.
    QCheckBox* box(int page) const { return sheet.thumbnailView()->checkBoxArray().at(size_t(page)); }
    void click(int page)
    {
        // click on a disabled box does nothing, just as with a user, so ticks past the allowed
        // number cannot slip in this way.
        box(page)->click();
    }
    // Cells hold only the choosable pages, packed together, so the cell has to be found by its
    // page number: page 9 is in the fourth cell. A page without a cell gives a point outside the
    // grid.
    QPointF cellCentre(qint64 page) const
    {
        for (const auto& item : sheet.thumbnailView()->viewArray())
            if (item->thumbIndex() == page)
                return item->thumbnailDisps().backRect.center();
        return {-1, -1};
    }

    std::unique_ptr<KROAlbumObject> album;
    std::vector<KROPageObject*> pages;
    PageDeleteWindowController sheet;
};

TEST_F(PageDeleteSheet, OkOnlyAtTheExactCountAndTheOtherBoxesStopTakingTicks)
{
    load();
    EXPECT_FALSE(sheet.okButton()->isEnabled());
    EXPECT_TRUE(sheet.guidanceLabel()->text().startsWith(localizedString("STR_DEL_LBL")));
    click(9);
    click(3);
    EXPECT_TRUE(sheet.okButton()->isEnabled());
    // Two of two are chosen, so the other boxes are locked. A ticked box stays open to clicks, or
    // the choice could not be changed.
    for (int page : {5, 6, 11})
        EXPECT_FALSE(box(page)->isEnabled()) << page;
    EXPECT_TRUE(box(3)->isEnabled());
    EXPECT_FALSE(sheet.guidanceLabel()->text().contains('-')) << "the count never shows below 0";
    EXPECT_EQ(sheet.checkPageArray(), (QVariantList{qint64(3), qint64(9)})) << "ascending, whatever the order of ticking";
    // One tick fewer leaves one of two: OK is locked again and the boxes are free again.
    click(9);
    EXPECT_FALSE(sheet.okButton()->isEnabled());
    for (int page : {5, 6, 9, 11})
        EXPECT_TRUE(box(page)->isEnabled()) << page;
}

TEST_F(PageDeleteSheet, OnlyChoosablePagesArePackedInPageOrder)
{
    load();
    const auto& items = sheet.thumbnailView()->viewArray();
    ASSERT_EQ(items.size(), 5);
    const qint64 expected[] = {3, 5, 6, 9, 11};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(items[i]->thumbIndex(), expected[i]);
    EXPECT_EQ(sheet.thumbnailView()->checkBoxArray().size(), 13u);
    // The sheet is not on screen, so isVisible would be false for all the boxes. isVisibleTo asks
    // whether the box would show if the grid did.
    EXPECT_FALSE(box(0)->isVisibleTo(sheet.thumbnailView())) << "a page that may not be dropped has no box shown";
    EXPECT_TRUE(box(3)->isVisibleTo(sheet.thumbnailView()));
}

TEST_F(PageDeleteSheet, PressAndReleaseOnOnePageTicksItAndNothingElseActs)
{
    load();
    PageDeleteThumbnailView* grid = sheet.thumbnailView();
    // sendEvent delivers before it returns, so the choice can be read without a wait. At the
    // release the left button is no longer down, hence NoButton as the state.
    const auto press = [grid](QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, grid->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid, &event);
    };
    press(QEvent::MouseButtonPress, cellCentre(5));
    press(QEvent::MouseButtonRelease, cellCentre(6));
    EXPECT_TRUE(sheet.checkPageArray().isEmpty()) << "press on one page, release on another";
    press(QEvent::MouseButtonPress, cellCentre(6));
    press(QEvent::MouseButtonRelease, cellCentre(6));
    EXPECT_EQ(sheet.checkPageArray(), QVariantList{qint64(6)});

    // Ctrl+A must leave the choice as it is, with page 6 alone.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "a");
    QApplication::sendEvent(grid, &key);
    EXPECT_EQ(sheet.checkPageArray(), QVariantList{qint64(6)});

    // No page context menu while the conversion waits.
    bool menuShown = false;
    // Set before the event is sent, because a menu run by exec would block sendEvent. The timer
    // would then fire inside the menu's own loop, note it and close it.
    QTimer::singleShot(50, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menuShown = true;
            popup->close();
        }
    });
    QContextMenuEvent menu(QContextMenuEvent::Mouse, cellCentre(6).toPoint(), grid->mapToGlobal(cellCentre(6).toPoint()));
    QApplication::sendEvent(grid, &menu);
    // The condition is never met, so this simply runs the event loop for 150 ms. The timer fires
    // in that time even when no menu has opened, and while menuShown still exists.
    lumora::testing::spinUntil([] { return false; }, 150);
    EXPECT_FALSE(menuShown);
}

TEST_F(PageDeleteSheet, CloseAndCancelEndAsCancel)
{
    load();
    click(3);
    click(5);
    // runModal blocks, so the action is queued first and runs once the modal loop has started.
    QTimer::singleShot(0, &sheet, [this] { sheet.close(); });
    EXPECT_EQ(sheet.runModal(), 0);
    QTimer::singleShot(0, &sheet, [this] { sheet.cancelButton()->click(); });
    EXPECT_EQ(sheet.runModal(), 0);
    // The same sheet is run a third time: the two ticks must have outlived both cancels for OK to
    // be enabled and to end it with 1.
    QTimer::singleShot(0, &sheet, [this] { sheet.okButton()->click(); });
    EXPECT_EQ(sheet.runModal(), 1);
    EXPECT_EQ(sheet.checkPageArray(), (QVariantList{qint64(3), qint64(5)}));
}

TEST_F(PageDeleteSheet, WithTooFewChoosablePagesOnlyCancelEnds)
{
    // Three are needed and only two can be chosen, so even with both ticked the count stays one
    // short.
    sheet.setNeedSelectPages(3);
    sheet.setCanDeletePageArray({qint64(1), qint64(2)});
    sheet.setPageArray(pages);
    sheet.awakeFromNib();
    click(1);
    click(2);
    EXPECT_FALSE(sheet.okButton()->isEnabled());
    // Calls the handler directly, past the disabled button: it must check the count itself and not
    // leave an accepted result behind for runModal.
    sheet.clickOk();
    // The click on the disabled OK does nothing, so close is what ends the loop. Had OK been
    // accepted, the result would be 1.
    QTimer::singleShot(0, &sheet, [this] { sheet.okButton()->click(); sheet.close(); });
    EXPECT_EQ(sheet.runModal(), 0);
}

} // namespace
