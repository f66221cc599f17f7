// What a user meets on the main road through the real application: texts and views that must
// say what is there.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "app/realshell/RealShellFixture.h"
#include "model/album/KROAlbumObject.h"
#include "platform/Strings.h"
#include "tabmenu/LORPageThumbnailView.h"
#include "tabmenu/LORPageView.h"
#include "tabmenu/LORTabMenuView.h"
#include "tabmenu/LORTabMenuViewController.h"

#include <QApplication>

using namespace lumora;
using namespace lumora::testing;

namespace {

class MainRoad : public RealShell {
protected:
    LORPageView* pagesPane() const { return window()->tabMenuCtrl()->tabView()->pageView(); }
};

TEST_F(MainRoad, ThePagesPaneCountsThePagesItLists)
{
    const qsizetype pages = qsizetype(album()->pageObjects().size());
    ASSERT_GT(pages, 1);
    ASSERT_TRUE(waitFor([this, pages] { return pagesPane()->pageThumbnailView()->viewArray().size() == pages; }));
    const QString expected = localizedString(QStringLiteral("STR_PAIN_COMMON_STATUS_BAR_FILE_COUNT")).arg(pages);
    EXPECT_EQ(pagesPane()->statusText().toStdString(), expected.toStdString());

    // Closed and opened again: the count follows the book, not the empty grid in between.
    delegate().deleteAlbumObjectIsPreLoadBook(false, false);
    QApplication::processEvents();
    EXPECT_EQ(pagesPane()->statusText().toStdString(),
              localizedString(QStringLiteral("STR_PAIN_COMMON_STATUS_BAR_FILE_COUNT")).arg(0).toStdString());
    ASSERT_TRUE(delegate().loadAlbumObject(bookPath()));
    ASSERT_TRUE(waitFor([this, pages] { return pagesPane()->pageThumbnailView()->viewArray().size() == pages; }));
    EXPECT_EQ(pagesPane()->statusText().toStdString(), expected.toStdString());
}

} // namespace
