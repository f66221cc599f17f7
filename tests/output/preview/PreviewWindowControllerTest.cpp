/*
 * Drives the whole preview window with three generated pages and checks keys, modes, bars,
 * rendering and what is painted. The fixture writes a real marker picture, builds the pages and
 * answers alerts by recording them; open() then hands the pages over and shows the window. Key
 * presses go in as events, while countdown ticks and mouse movements are direct calls, so the bar
 * checks do not depend on real time. The last test covers the button pictures and the panel
 * position without the fixture.
 */
#include "foundation/utils/KROUtils.h"
#include "model/page/KROPageObject.h"
#include "output/preview/PreviewImageCache.h"
#include "output/preview/PreviewImageView.h"
#include "output/preview/PreviewMouseOverButton.h"
#include "output/preview/PreviewControlWindow.h"
#include "output/preview/PreviewPageNavigator.h"
#include "output/preview/PreviewRealSizeView.h"
#include "output/preview/PreviewWindowController.h"
#include "support/TestShots.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// A marker picture: red top-left quarter, green top-right, blue below.
void writePreviewMarker(const QString& path, int w, int h)
{
    QImage marker(w, h, QImage::Format_ARGB32);
    marker.fill(Qt::blue);
    QPainter p(&marker);
    p.fillRect(0, 0, w / 2, h / 2, Qt::red);
    // The width is w - w / 2 rather than w / 2, so an odd width leaves no blue column at the
    // right.
    p.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
    // Painting has to end before the image is saved. The folder is created next because save()
    // does not make missing directories.
    p.end();
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(marker.save(path));
}

// Builds a page of 2000 by 1400 pixels at 144 dpi whose finish area starts at (100, 100) and
// measures 1800 by 1200. Stamp positions count from the page's origin, so a stamp at (100, 100)
// sits in the corner of the finish area. The caller owns the page.
std::unique_ptr<KROPageObject> previewTestPage(int number, const QVariantList& stamps)
{
    const QVariantMap description{
        {"WhiteBase", QVariantMap{{"Size", "{2000, 1400}"}, {"DPI", "144"}, {"OriginCoord", "{0, 0}"}}},
        {"FinishArea", "{{100, 100}, {1800, 1200}}"},
        {"FillArea", QVariantList{}},
        {"DataFile_ID", "layout"},
        {"Document_Name", QString("Page %1").arg(number)}};
    auto page = std::make_unique<KROPageObject>(number, description, nullptr, false);
    page->setPageName(QString("Page %1").arg(number));
    page->setPrevStmpDicArray(stamps);
    return page;
}

class PreviewWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString marker = QDir(KROUtils::xmlRootFolderPath()).filePath("stamps/marker.png");
        writePreviewMarker(marker, 400, 300);
        // The first two entries use the marker, once alone and once as a row along x. The other
        // two name pictures that this fixture does not write, so two usable stamps remain for each
        // page.
        const QVariantList stamps{QVariantMap{{"filepath", "stamps/marker.png"}, {"x", "100"}, {"y", "100"}, {"repeat", ""}},
                                  QVariantMap{{"filepath", "stamps/marker.png"}, {"x", "100"}, {"y", "1000"}, {"repeat", "X"}},
                                  QVariantMap{{"filepath", "stamps/missing.png"}, {"x", "0"}, {"y", "0"}, {"repeat", ""}},
                                  QVariantMap{{"filepath", "../../escape.png"}, {"x", "0"}, {"y", "0"}, {"repeat", ""}}};
        for (int i = 0; i < 3; ++i)
            owned.push_back(previewTestPage(i + 1, stamps));
        for (auto& p : owned)
            pages.push_back(p.get());
        window.resize(900, 640);
        // Answers 0 at once, so no alert box blocks the run, and keeps the text so that the
        // warnings can be counted.
        window.setAlertRunner([this](const PdfOutputAlert& a) {
            warnings << a.message;
            return 0;
        });
    }
    // The page list comes before the initial page, because an index can be judged only against a
    // page count. The watch thread is detached before show(), since the bar test counts its own
    // updateControlView() calls and ticks from elsewhere would upset it.
    void open(int initialPage)
    {
        window.setPages(pages);
        window.setInitialPage(initialPage);
        window.detachWatchThread();
        window.show();
        QApplication::processEvents();
    }
    void key(int k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        // sendEvent() delivers before it returns and does not take ownership, so the event can
        // live on the stack and the checks can follow directly.
        QApplication::sendEvent(&window, &press);
    }
    bool enabled(PreviewPageNavigator::Move m) { return window.pageButtonEnabled(static_cast<int>(m)); }

    // Owns the pages that pages and the window refer to by plain pointer. Members are destroyed in
    // reverse order, so declaring it before window lets the pages outlive the window.
    std::vector<std::unique_ptr<KROPageObject>> owned;
    std::vector<KROPageObject*> pages;
    PreviewWindowController window;
    QStringList warnings;
};

} // namespace

TEST_F(PreviewWindow, OpensAtTheInitialPageAndNavigatesWithKeys)
{
    open(1);
    EXPECT_EQ(window.pageNum(), 3);
    EXPECT_EQ(window.currentIndex(), 1);
    EXPECT_EQ(window.pageName(), "Page 2");
    EXPECT_EQ(window.mode(), PreviewModeState::FinishImage);
    EXPECT_FALSE(window.modeButtonEnabled(PreviewModeState::FinishImage));
    // Starting from index 1, End leads to 2, Page Down is refused there, Left goes back to 1, Home
    // to 0 and Down forward to 1. The name has to follow the index at the end.
    key(Qt::Key_End);
    EXPECT_EQ(window.currentIndex(), 2);
    EXPECT_FALSE(enabled(PreviewPageNavigator::Move::Next));
    EXPECT_FALSE(enabled(PreviewPageNavigator::Move::Last));
    EXPECT_TRUE(enabled(PreviewPageNavigator::Move::Previous));
    key(Qt::Key_PageDown);
    EXPECT_EQ(window.currentIndex(), 2);
    key(Qt::Key_Left);
    EXPECT_EQ(window.currentIndex(), 1);
    key(Qt::Key_Home);
    EXPECT_EQ(window.currentIndex(), 0);
    EXPECT_FALSE(enabled(PreviewPageNavigator::Move::First));
    EXPECT_FALSE(enabled(PreviewPageNavigator::Move::Previous));
    key(Qt::Key_Down);
    EXPECT_EQ(window.currentIndex(), 1);
    EXPECT_EQ(window.pageName(), "Page 2");
}

TEST_F(PreviewWindow, OnePageDisablesEveryPageButton)
{
    // Shortens just the list handed to the window; owned still holds three pages. The requested
    // index 4 is then out of range and falls back to 0.
    pages.resize(1);
    open(4);
    EXPECT_EQ(window.currentIndex(), 0);
    for (auto m : {PreviewPageNavigator::Move::Next, PreviewPageNavigator::Move::Previous,
                   PreviewPageNavigator::Move::First, PreviewPageNavigator::Move::Last})
        EXPECT_FALSE(enabled(m));
    key(Qt::Key_End);
    key(Qt::Key_Right);
    EXPECT_EQ(window.currentIndex(), 0);
}

TEST_F(PreviewWindow, ModesBarsAndTheWarningEachTime)
{
    open(0);
    window.realSizeMode();
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_EQ(window.mode(), PreviewModeState::RealSize);
    EXPECT_FALSE(window.modeButtonEnabled(PreviewModeState::RealSize));
    window.pageListMode();
    // The page list hides the navigation bar but keeps the mode bar, which is the way back to the
    // other modes.
    EXPECT_FALSE(window.navigationBarVisible());
    EXPECT_TRUE(window.modeBarVisible());
    window.realSizeMode();
    EXPECT_EQ(warnings.size(), 2);
    window.finishImageMode();
    EXPECT_TRUE(window.navigationBarVisible());

    // The 31 calls are the 30 silent ticks and the one that shows the bars once more; the 32nd
    // hides both. The numbers must match those in the countdown tests.
    for (int i = 0; i < 31; ++i)
        window.updateControlView();
    EXPECT_TRUE(window.modeBarVisible());
    window.updateControlView();
    EXPECT_FALSE(window.modeBarVisible());
    EXPECT_FALSE(window.navigationBarVisible());
    window.mouseMoved();
    EXPECT_TRUE(window.modeBarVisible());
    EXPECT_TRUE(window.navigationBarVisible());

    window.hideControlButtonView();
    EXPECT_FALSE(window.modeBarVisible());
    window.mouseMoved(); // straight after: still hidden
    EXPECT_FALSE(window.modeBarVisible());
    window.nextPage(); // a page change brings them back
    EXPECT_TRUE(window.modeBarVisible());
}

TEST_F(PreviewWindow, EscapeIsIgnoredWhileDraggingAndOtherwiseEndsWithOne)
{
    open(0);
    // While paused, Escape must leave the window open. The same key closes it with result 1 once
    // the pause is lifted, which shows that the pause alone held it back.
    window.setIsPause(true);
    key(Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    window.setIsPause(false);
    key(Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), 1);
}

TEST_F(PreviewWindow, PagesAreRenderedOnceAndStampsSkipMissingFiles)
{
    open(0);
    ASSERT_NE(window.cache(), nullptr);
    // Taken as a baseline, because opening the window renders on its own. Going to page 1, back to
    // 0 and to 1 again may add one rendering; a second would mean that a visited page was not
    // kept.
    const int rendered = window.cache()->renderCount();
    window.nextPage();
    window.prevPage();
    window.nextPage();
    EXPECT_EQ(window.cache()->renderCount(), rendered + 1);
    const QImage image = window.previewImage(0);
    // 1800 × 1200 pixels at 144 dpi on a 72 dpi screen.
    EXPECT_EQ(image.width(), 900);
    EXPECT_EQ(image.height(), 600);
    EXPECT_EQ(window.previewImageView()->stamps().size(), 2u);
    EXPECT_TRUE(window.cache()->cachePath(0).startsWith(PreviewImageCache::defaultFolder()));
}

TEST_F(PreviewWindow, ShotsOfEachMode)
{
    open(0);
    QImage shot = window.grab().toImage();
    ASSERT_TRUE(shot.save(lumora::testing::shotPath("preview-one-page.png")));
    // The rectangle is used directly as a position in the grabbed picture, so it relies on the
    // view starting at the window's origin and on one image pixel per unit. The 3 added pixels
    // step clear of the edge, and the loose colour bounds allow for smoothing when the picture is
    // scaled.
    const gfx::Rect draw = window.previewImageView()->drawRect();
    // The first stamp starts at the page's top-left corner: red there, green to its right.
    const QPoint topLeft(int(draw.minX()) + 3, int(draw.minY()) + 3);
    const QColor c = shot.pixelColor(topLeft);
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 60);

    window.pageListMode();
    // Lets the events pending after the mode change run, so that the new view is laid out before
    // it is grabbed.
    QApplication::processEvents();
    ASSERT_TRUE(window.grab().toImage().save(lumora::testing::shotPath("preview-page-list.png")));
    window.realSizeMode();
    QApplication::processEvents();
    ASSERT_TRUE(window.grab().toImage().save(lumora::testing::shotPath("preview-real-size.png")));
    // The real-size view follows the finish area and not the 900 by 640 window: 1800 * 72 / 144 =
    // 900 and 1200 * 72 / 144 = 600.
    EXPECT_EQ(window.previewRealSizeView()->size(), QSize(900, 600));
}

TEST(PreviewControls, ButtonPicturesByStateAndPanelStopsAtTheTop)
{
    PreviewMouseOverButton button;
    // The "hov" pictures belong to the button at rest and the names without a suffix to the one
    // under the pointer, so the names must not be swapped to fit their wording.
    EXPECT_EQ(button.stateImageNames().first(), "preview_top_bt_hov_left");
    button.setEnabled(false);
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&button, &enter);
    EXPECT_FALSE(button.isMouseOver()); // a disabled button ignores the pointer
    EXPECT_EQ(button.stateImageNames().first(), "preview_top_bt_dis_left");
    button.setEnabled(true);
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.isMouseOver());
    EXPECT_EQ(button.stateImageNames(),
              (QStringList{"preview_top_bt_left", "preview_top_bt_center", "preview_top_bt_right"}));

    // Only y has a lower bound, given by the second argument: -30 is raised to 0, while 300
    // already exceeds 25. x passes through unchanged, even when it is negative.
    EXPECT_EQ(PreviewControlWindow::clampedPosition(QPoint(40, -30), 0), QPoint(40, 0));
    EXPECT_EQ(PreviewControlWindow::clampedPosition(QPoint(-40, 300), 25), QPoint(-40, 300));
}
