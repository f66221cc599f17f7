// Page turns in the real window: a turn to a page whose pictures were never decoded is painted at
// once and the window's thread goes back to its events while the decode runs on a worker; the
// picture arrives later and is drawn then. A decode that ends after its page was left is kept by
// its own object, so the page shows it at once when it comes back.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/realshell/RealShellFixture.h"
#include "editor/KRODocumentView.h"
#include "editor/KROPageLayer.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "objects/ScreenPreviews.h"
#include "support/HeldPreviewDecodes.h"
#include "support/TestShots.h"

#include <QTimer>

#include <memory>

using namespace lumora;
using namespace lumora::testing;

namespace {

class PageTurns : public RealShell {
protected:
    void TearDown() override
    {
        held_.reset();
        RealShell::TearDown();
    }

    // Every picture decode waits at its start until released.
    void holdDecodes() { held_ = std::make_unique<HeldPreviewDecodes>(); }
    void release() { held_->release(); }
    int held() const { return held_->held(); }

    // The image boxes holding a picture whose preview was never decoded, of a page not shown.
    std::vector<std::pair<qint64, KROBoxObject*>> undecodedPictures() const
    {
        std::vector<std::pair<qint64, KROBoxObject*>> found;
        for (qint64 n = 0; n < album()->getPageCount(); ++n) {
            KROPageObject* candidate = album()->getPageObjectAtPage(n);
            if (!candidate || candidate == page())
                continue;
            for (KROObject* object : candidate->getObjectArray())
                if (auto* box = dynamic_cast<KROBoxObject*>(object);
                    box && box->hasImage() && !box->drawPreviewCIImage())
                    found.emplace_back(n, box);
        }
        return found;
    }

    size_t pageDrawings() const { return view()->pageLayer().wholeDrawings() + view()->pageLayer().partialDrawings(); }

private:
    std::unique_ptr<HeldPreviewDecodes> held_;
};

TEST_F(PageTurns, ATurnToPicturesNotDecodedReturnsToTheEventLoopBeforeTheirDecodeEnds)
{
    // A decode already running (ahead, for the pages beside the shown one) passes no gate.
    ASSERT_TRUE(waitFor([] { return ScreenPreviews::shared().idle(); }, 30000));
    const auto pictures = undecodedPictures();
    ASSERT_FALSE(pictures.empty()) << "the sample book has pictures on more than one page";
    const auto [target, box] = pictures.front();
    holdDecodes();
    const size_t wholeBefore = view()->pageLayer().wholeDrawings();
    bool loopRan = false;
    showPage(target);
    // The window's thread takes a timer set after the turn while the picture's decode is held.
    QTimer::singleShot(0, view(), [&loopRan] { loopRan = true; });
    ASSERT_TRUE(waitFor([&] { return loopRan && held() > 0 && view()->pageLayer().wholeDrawings() > wholeBefore; },
                        30000));
    EXPECT_EQ(page()->getPageNum(), target);
    EXPECT_FALSE(box->drawPreviewCIImage());
    EXPECT_TRUE(ScreenPreviews::shared().pending(box));
    // For a look: the page as shown while its pictures decode.
    view()->grab().save(shotPath(QStringLiteral("page-turn-while-decoding.png")));

    // Once decoded the picture reaches its box and the view draws again by itself.
    const size_t drawnWhileHeld = pageDrawings();
    release();
    ASSERT_TRUE(waitFor([&] { return box->drawPreviewCIImage() != nullptr && pageDrawings() > drawnWhileHeld; },
                        30000));
    EXPECT_FALSE(ScreenPreviews::shared().pending(box));
    ASSERT_TRUE(waitForPictures());
    view()->grab().save(shotPath(QStringLiteral("page-turn-decoded.png")));
}

TEST_F(PageTurns, ADecodeEndingAfterItsPageWasLeftStaysWithItsOwnPicture)
{
    ASSERT_TRUE(waitFor([] { return ScreenPreviews::shared().idle(); }, 30000));
    const auto pictures = undecodedPictures();
    ASSERT_FALSE(pictures.empty());
    const qint64 target = pictures.front().first;
    const qint64 first = page()->getPageNum();
    holdDecodes();
    showPage(target);
    ASSERT_TRUE(waitFor([&] { return held() > 0; }, 30000));
    // Left while the decodes run: they end for a page no longer shown.
    showPage(first);
    release();
    ASSERT_TRUE(waitFor([] { return ScreenPreviews::shared().idle(); }, 30000));
    EXPECT_EQ(page()->getPageNum(), first);
    std::vector<std::pair<KROBoxObject*, std::shared_ptr<gfx::Image>>> kept;
    for (const auto& [n, box] : pictures)
        if (n == target && box->drawPreviewCIImage())
            kept.emplace_back(box, box->drawPreviewCIImage());
    ASSERT_FALSE(kept.empty()) << "a decode that ran for the left page was kept by its picture";

    // Back on its page: what was kept is drawn without another decode, the rest arrives.
    showPage(target);
    view()->repaint();
    for (const auto& [box, preview] : kept) {
        EXPECT_FALSE(ScreenPreviews::shared().pending(box));
        EXPECT_EQ(box->drawPreviewCIImage(), preview);
    }
    EXPECT_TRUE(waitFor(
        [&] {
            for (const auto& [n, box] : pictures)
                if (n == target && !box->drawPreviewCIImage())
                    return false;
            return true;
        },
        30000));
}

} // namespace
