/*
 * Checks how freed pixel buffers are kept for reuse while an ImageBufferPool object is alive. The
 * tests recognise a reused buffer by its address and by the bytes left in it, and read the static
 * keptBytes() to see what is held. That state is reached without a pool object, so each test that
 * needs a pool declares one on the stack and lets it end with the test, while the first relies on
 * none being active.
 */
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageBufferPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

using namespace lumora;
using gfx::Image;
using gfx::ImageBufferPool;

namespace {

// 16 MB: far above the size from which pixel buffers are mapped rather than malloc'ed.
constexpr int kPoolTestSide = 2048;

bool allBytesAre(const Image& image, uint8_t value)
{
    // A row compared with itself shifted by one byte matches only if each byte equals the next, so
    // with row[0] checked the whole row holds value. This needs a width of at least 1; padding
    // between the row's end and the stride is not looked at.
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* row = image.row(y);
        const size_t bytes = size_t(image.width()) * 4;
        if (row[0] != value || std::memcmp(row, row + 1, bytes - 1) != 0)
            return false;
    }
    return true;
}

} // namespace

TEST(ImageBufferPool, WithoutAPoolNothingIsKept)
{
    ASSERT_FALSE(ImageBufferPool::active());
    Image::create(kPoolTestSide, kPoolTestSide).reset();
    EXPECT_EQ(ImageBufferPool::keptBytes(), 0u);
}

TEST(ImageBufferPool, AFreedBufferIsTakenBackAndZeroedWhenAsked)
{
    const ImageBufferPool pool;
    auto first = Image::create(kPoolTestSide, kPoolTestSide);
    ASSERT_TRUE(first);
    std::memset(first->data(), 0xAB, size_t(first->stride()) * first->height());
    const uint8_t* buffer = first->data();
    first.reset();
    EXPECT_GE(ImageBufferPool::keptBytes(), size_t(kPoolTestSide) * kPoolTestSide * 4);

    // A zeroed picture gets the same memory, cleared; an uninitialised one takes it as it is.
    auto zeroed = Image::create(kPoolTestSide, kPoolTestSide);
    ASSERT_TRUE(zeroed);
    EXPECT_EQ(zeroed->data(), buffer);
    EXPECT_TRUE(allBytesAre(*zeroed, 0));
    EXPECT_EQ(ImageBufferPool::keptBytes(), 0u);
    std::memset(zeroed->data(), 0xCD, size_t(zeroed->stride()) * zeroed->height());
    zeroed.reset();
    // Eight rows fewer still fit the buffer, and the 0xCD bytes left in it show that nothing was
    // cleared.
    auto raw = Image::createUninitialized(kPoolTestSide, kPoolTestSide - 8);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->data(), buffer);
    EXPECT_TRUE(allBytesAre(*raw, 0xCD));
}

// Pictures of other sizes take back what was freed, down to half its size, the closest first.
TEST(ImageBufferPool, ABufferUpToTwiceThePictureServesIt)
{
    const ImageBufferPool pool;
    auto larger = Image::create(kPoolTestSide * 7 / 5, kPoolTestSide * 7 / 5); // 1.96 times the bytes
    auto closer = Image::create(kPoolTestSide * 6 / 5, kPoolTestSide * 6 / 5); // 1.44 times
    ASSERT_TRUE(larger && closer);
    const uint8_t* largerBuffer = larger->data();
    const uint8_t* closerBuffer = closer->data();
    // The larger one goes back first, so handing out the oldest buffer would fail the test.
    larger.reset();
    closer.reset();
    auto first = Image::create(kPoolTestSide, kPoolTestSide);
    auto second = Image::createUninitialized(kPoolTestSide, kPoolTestSide);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->data(), closerBuffer);
    EXPECT_TRUE(allBytesAre(*first, 0));
    EXPECT_EQ(second->data(), largerBuffer);
    EXPECT_EQ(ImageBufferPool::keptBytes(), 0u);
}

TEST(ImageBufferPool, AFarLargerBufferIsNotHandedToASmallPicture)
{
    const ImageBufferPool pool;
    // 64 MB, four times what the small picture needs.
    auto large = Image::create(2 * kPoolTestSide, 2 * kPoolTestSide);
    ASSERT_TRUE(large);
    const uint8_t* buffer = large->data();
    large.reset();
    const size_t kept = ImageBufferPool::keptBytes();
    auto small = Image::create(kPoolTestSide, kPoolTestSide);
    ASSERT_TRUE(small);
    EXPECT_NE(small->data(), buffer);
    EXPECT_EQ(ImageBufferPool::keptBytes(), kept);
}

TEST(ImageBufferPool, TheLastPoolToEndGivesEverythingBack)
{
    {
        const ImageBufferPool outer;
        {
            const ImageBufferPool inner;
            Image::create(kPoolTestSide, kPoolTestSide).reset();
        }
        // The buffer was freed while both pools lived, and stays because outer is still there.
        EXPECT_TRUE(ImageBufferPool::active());
        EXPECT_GT(ImageBufferPool::keptBytes(), 0u);
        EXPECT_LE(ImageBufferPool::keptBytes(), ImageBufferPool::capacity());
    }
    EXPECT_FALSE(ImageBufferPool::active());
    EXPECT_EQ(ImageBufferPool::keptBytes(), 0u);
}

// Pages on all cores take and give buffers at once: no buffer may have two owners.
TEST(ImageBufferPool, ConcurrentPicturesNeverShareABuffer)
{
    const ImageBufferPool pool;
    std::vector<std::thread> threads;
    // One int per thread: separate elements can be written without a lock, which the packed bits
    // of a vector<bool> would not allow.
    std::vector<int> damaged(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &damaged] {
            for (int round = 0; round < 12; ++round) {
                // Two sizes within the fit of each other, so buffers move between them.
                auto image = Image::createUninitialized(1600, 1600 + 16 * ((t + round) % 3));
                if (!image) {
                    ++damaged[size_t(t)];
                    continue;
                }
                // Rounds stay below 16, so each thread and round has its own value, up to 7 * 16 +
                // 11 = 123.
                const auto mark = uint8_t(t * 16 + round);
                std::memset(image->data(), mark, size_t(image->stride()) * image->height());
                // Lets other threads run between the fill and the check, when a shared buffer
                // would be overwritten.
                std::this_thread::yield();
                if (!allBytesAre(*image, mark))
                    ++damaged[size_t(t)];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(std::count(damaged.begin(), damaged.end(), 0), 8);
}
