// The page view's store of finished picture drawings: found only under their key, least
// recently used dropped first once the bytes pass the limit, sources held while an entry lives.
#include "objects/ScreenPictureCache.h"
#include "platform/gfx/Image.h"

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// 10 x 10 ARGB pixels: 400 bytes.
ScreenPictureCache::Drawing drawing(int side = 10)
{
    return {std::shared_ptr<const gfx::Image>(gfx::Image::create(side, side)), {-2, -3}};
}

TEST(ScreenPictureCache, FoundOnlyUnderItsKeyAndReplacedPerOwner)
{
    ScreenPictureCache cache;
    const int a = 0, b = 0;
    cache.store(&a, "k1", drawing());
    const std::optional<ScreenPictureCache::Drawing> hit = cache.find(&a, "k1");
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->offset.x, -2);
    EXPECT_EQ(hit->offset.y, -3);
    EXPECT_FALSE(cache.find(&a, "k2"));
    EXPECT_FALSE(cache.find(&b, "k1"));
    // One entry per owner: a new key replaces the old drawing.
    cache.store(&a, "k2", drawing());
    EXPECT_FALSE(cache.find(&a, "k1"));
    EXPECT_TRUE(cache.find(&a, "k2"));
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.bytesInUse(), 400u);
    EXPECT_EQ(cache.storedCount(), 2u);
    cache.forget(&a);
    EXPECT_FALSE(cache.find(&a, "k2"));
    EXPECT_EQ(cache.bytesInUse(), 0u);
}

TEST(ScreenPictureCache, LeastRecentlyUsedGoFirstOnceTheBytesPassTheLimit)
{
    ScreenPictureCache cache;
    cache.setByteLimit(1200); // three drawings
    const int owners[5] = {};
    for (int i = 0; i < 3; ++i)
        cache.store(&owners[i], "k", drawing());
    ASSERT_TRUE(cache.find(&owners[0], "k")); // now the most recently used
    cache.store(&owners[3], "k", drawing());
    EXPECT_TRUE(cache.find(&owners[0], "k"));
    EXPECT_FALSE(cache.find(&owners[1], "k"));
    EXPECT_TRUE(cache.find(&owners[2], "k"));
    EXPECT_TRUE(cache.find(&owners[3], "k"));
    EXPECT_EQ(cache.bytesInUse(), 1200u);

    // A drawing larger than the whole limit is not kept, and its owner's old one is gone too.
    cache.store(&owners[2], "k2", drawing(20));
    EXPECT_FALSE(cache.find(&owners[2], "k"));
    EXPECT_FALSE(cache.find(&owners[2], "k2"));
    EXPECT_EQ(cache.bytesInUse(), 800u);

    // A lower limit drops at once; 0 keeps nothing.
    cache.setByteLimit(400);
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_TRUE(cache.find(&owners[3], "k"));
    cache.setByteLimit(0);
    cache.store(&owners[4], "k", drawing());
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.bytesInUse(), 0u);
}

TEST(ScreenPictureCache, KeptSourcesLiveAsLongAsTheEntry)
{
    ScreenPictureCache cache;
    const int a = 0;
    auto source = std::make_shared<int>(7);
    const std::weak_ptr<int> watch = source;
    cache.store(&a, "k", drawing(), {source});
    source.reset();
    EXPECT_FALSE(watch.expired()) << "the address the key names cannot be taken by another image";
    cache.store(&a, "k2", drawing());
    EXPECT_TRUE(watch.expired());
}

} // namespace
