// The page view's previews: kept up to the byte limit, the least recently drawn given back first
// but never those drawn since the last page was shown; a decode's result reaches only an owner
// that still waits for it.
#include "objects/ScreenPreviews.h"
#include "platform/gfx/Image.h"
#include "support/HeldPreviewDecodes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::HeldPreviewDecodes;

namespace {

struct FakeOwner : ScreenPreviews::Owner {
    int taken = 0;
    int dropped = 0;
    bool takeScreenPreview(ScreenPreviews::Preview&& preview) override
    {
        taken += preview.path == QLatin1String("wanted") ? 1 : 100;
        return true;
    }
    void dropScreenPreview() override { ++dropped; }
};

bool spinUntilIdle()
{
    const QDeadlineTimer deadline(30000);
    while (!ScreenPreviews::shared().idle() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return ScreenPreviews::shared().idle();
}

TEST(ScreenPreviews, PastTheLimitTheOldestGiveBackTheirsButNotThoseDrawnSinceThePageWasShown)
{
    ScreenPreviews& previews = ScreenPreviews::shared();
    const size_t standard = previews.byteLimit();
    previews.setByteLimit(1000);
    FakeOwner a, b, c, d;
    previews.pageShown();
    previews.used(&a, 400);
    previews.used(&b, 400);
    previews.used(&c, 400);
    // One page may hold more than the limit: nothing of it goes.
    EXPECT_EQ(a.dropped + b.dropped + c.dropped, 0);
    EXPECT_EQ(previews.bytesInUse(), 1200u);

    // The next page shows c again and d: a and b, drawn longest ago, give theirs back.
    previews.pageShown();
    previews.used(&c, 400);
    previews.used(&d, 400);
    EXPECT_EQ(a.dropped, 1);
    EXPECT_EQ(b.dropped, 1);
    EXPECT_EQ(c.dropped + d.dropped, 0);
    EXPECT_EQ(previews.bytesInUse(), 800u);
    EXPECT_EQ(previews.ownerCount(), 2u);

    for (FakeOwner* owner : {&a, &b, &c, &d})
        previews.forget(owner);
    EXPECT_EQ(previews.bytesInUse(), 0u);
    previews.setByteLimit(standard);
}

TEST(ScreenPreviews, AResultReachesOnlyAnOwnerThatStillWaitsForIt)
{
    ScreenPreviews& previews = ScreenPreviews::shared();
    HeldPreviewDecodes gate;
    const auto decodeAs = [](const char* path) {
        return [path] {
            ScreenPreviews::Preview preview;
            preview.path = QLatin1String(path);
            preview.original = std::shared_ptr<gfx::Image>(gfx::Image::create(4, 4));
            preview.filtered = preview.original;
            return preview;
        };
    };
    auto gone = std::make_unique<FakeOwner>();
    FakeOwner kept, askedAgain;
    previews.request(gone.get(), decodeAs("unwanted"), false);
    previews.request(&kept, decodeAs("wanted"), false);
    previews.request(&askedAgain, decodeAs("unwanted"), false);
    EXPECT_TRUE(previews.pending(&kept));
    // While the decodes run: one owner goes, one lets go of its request and asks anew.
    const FakeOwner* goneAddress = gone.get();
    previews.forget(goneAddress);
    gone.reset();
    previews.cancel(&askedAgain);
    previews.request(&askedAgain, decodeAs("wanted"), false);
    gate.release();
    ASSERT_TRUE(spinUntilIdle());

    EXPECT_EQ(kept.taken, 1);
    // The first decode of the owner that asked again was dropped; its second was taken.
    EXPECT_EQ(askedAgain.taken, 1);
    EXPECT_FALSE(previews.pending(&kept));
    previews.forget(&kept);
    previews.forget(&askedAgain);
}

} // namespace
