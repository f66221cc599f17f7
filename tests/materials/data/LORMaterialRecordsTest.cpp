/*
 * Checks the records behind the material lists without a service: materials, template groups,
 * their cache entries, lists and the fixed categories. Records are filled through their setters,
 * sent through an archive, a dictionary or a copy, and compared field by field with the source.
 * The two stored forms have their own key names, so each is tested separately. Other tests pin
 * down how records behave in use, such as the identity by which a queue knows them and what a
 * copied list shares with its source.
 */
#include "materials/data/LORCategoryData.h"
#include "materials/data/LORMaterialCacheData.h"
#include "materials/data/LORMaterialData.h"
#include "materials/data/LORMaterialList.h"
#include "materials/data/LORQueue.h"
#include "materials/data/LORTemplateGroupCacheData.h"
#include "materials/data/LORTemplateGroupData.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

// Gives the fields values that differ from an empty record's, so that one lost on the way through
// an archive or a copy shows up in expectSameFields.
std::shared_ptr<LORMaterialData> fullMaterial()
{
    auto m = std::make_shared<LORMaterialData>();
    m->setMaterialName(QStringLiteral("tmpl01.lortemplate"));
    m->setIsActualData(true);
    m->setCategoryID(QStringLiteral("3"));
    m->setThumbnailURL(QStringLiteral("https://example.test/t.png"));
    m->setDataURL(QStringLiteral("https://example.test/d.lortemplate"));
    // In the source text this is a backslash followed by the letter n, two characters and not a
    // line break.
    m->setToolTip(QStringLiteral("two\\nlines"));
    m->setChecksum(QStringLiteral("0123456789abcdef0123456789abcdef"));
    m->setUpdateTime(QStringLiteral("2026-01-01 00:00"));
    m->setIsNewly(true);
    m->setTitleURL(QStringLiteral("https://example.test/title.jpg"));
    m->setPageThumbURLDic({{QStringLiteral("1"), QStringLiteral("https://example.test/p1.jpg")}});
    m->setBookProduct(QStringLiteral("HC-A4"));
    m->setBookName(QStringLiteral("Holiday"));
    m->setBookPageNum(24);
    m->setBookPrice(QStringLiteral("29.90"));
    m->setBookMessage(QStringLiteral("Hello"));
    m->setBookItemCode(QStringLiteral("TP-0001"));
    m->setNowPage(QStringLiteral("hc-inner"));
    // Not zero on purpose: archive and copy both leave the index out, and the tests expect 0
    // afterwards.
    m->setIndex(7);
    return m;
}

// Leaves out the index, which is not carried over; the callers check it themselves.
void expectSameFields(const LORMaterialData& a, const LORMaterialData& b)
{
    EXPECT_EQ(a.materialName(), b.materialName());
    EXPECT_EQ(a.isActualData(), b.isActualData());
    EXPECT_EQ(a.categoryID(), b.categoryID());
    EXPECT_EQ(a.thumbnailURL(), b.thumbnailURL());
    EXPECT_EQ(a.dataURL(), b.dataURL());
    EXPECT_EQ(a.toolTip(), b.toolTip());
    EXPECT_EQ(a.checksum(), b.checksum());
    EXPECT_EQ(a.updateTime(), b.updateTime());
    EXPECT_EQ(a.isNewly(), b.isNewly());
    EXPECT_EQ(a.titleURL(), b.titleURL());
    EXPECT_EQ(a.pageThumbURLDic(), b.pageThumbURLDic());
    EXPECT_EQ(a.bookProduct(), b.bookProduct());
    EXPECT_EQ(a.bookName(), b.bookName());
    EXPECT_EQ(a.bookPageNum(), b.bookPageNum());
    EXPECT_EQ(a.bookPrice(), b.bookPrice());
    EXPECT_EQ(a.bookMessage(), b.bookMessage());
    EXPECT_EQ(a.bookItemCode(), b.bookItemCode());
    EXPECT_EQ(a.nowPage(), b.nowPage());
}

TEST(LORMaterialRecordsTest, MaterialArchiveAndCopyKeepEverythingButIndex)
{
    const std::shared_ptr<LORMaterialData> original = fullMaterial();
    KeyedArchiver coder;
    original->encodeWithCoder(coder);
    const KeyedUnarchiver decoder(coder.encodedData());
    ASSERT_TRUE(decoder.isValid());
    const std::shared_ptr<LORMaterialData> decoded = LORMaterialData::initWithCoder(decoder);
    // Asked after decoding, because a value that cannot be read comes to light only when the
    // record is read, while isValid above concerns the archive as a whole.
    EXPECT_FALSE(decoder.hasError());
    expectSameFields(*original, *decoded);
    EXPECT_EQ(decoded->index(), 0);
    // The material keeps its tool tip as the service wrote it.
    EXPECT_EQ(decoded->toolTip(), QStringLiteral("two\\nlines"));

    const std::shared_ptr<LORMaterialData> copy = original->copy();
    expectSameFields(*original, *copy);
    EXPECT_EQ(copy->index(), 0);
    // Changing the copy must not reach the original. The identity follows the material name, so it
    // changes along with it.
    copy->setMaterialName(QStringLiteral("other.png"));
    EXPECT_EQ(original->materialName(), QStringLiteral("tmpl01.lortemplate"));
    EXPECT_EQ(copy->dataID(), QStringLiteral("other.png"));
}

TEST(LORMaterialRecordsTest, CacheDictionaryHoldsOnlyWhatIsSet)
{
    LORMaterialCacheData cache;
    cache.setThumbnailPath(QStringLiteral("/c/Illust/Cache/star.png/thumb/star_t.png"));
    const QVariantMap dictionary = cache.cacheDatadictionary();
    // A field that is not set gets no key at all, not an empty value. Reading the dictionary back
    // turns the absent keys into empty fields.
    EXPECT_EQ(dictionary.keys(), QStringList{QStringLiteral("thumbnailPath")});
    const auto back = LORMaterialCacheData::materialCacheDataFromDic(dictionary);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->thumbnailPath(), cache.thumbnailPath());
    EXPECT_TRUE(back->dataPath().isEmpty());
    EXPECT_TRUE(back->checksum().isEmpty());
    EXPECT_TRUE(back->pageThumbPathDic().isEmpty());
    // Folder and file name are split at the last slash of the thumbnail path, and the folder comes
    // without a slash at its end.
    EXPECT_EQ(back->thumbnailFolder(), QStringLiteral("/c/Illust/Cache/star.png/thumb"));
    EXPECT_EQ(back->thumbnailFileName(), QStringLiteral("star_t.png"));
    // Anything that is not a map gives a null pointer and not an empty record, so callers have to
    // check the result before using it.
    EXPECT_EQ(LORMaterialCacheData::materialCacheDataFromDic(QVariant()), nullptr);
    EXPECT_EQ(LORMaterialCacheData::materialCacheDataFromDic(QStringLiteral("not a map")), nullptr);
}

TEST(LORMaterialRecordsTest, CacheRecordsRoundTripBothForms)
{
    LORMaterialCacheData cache;
    cache.setThumbnailPath(QStringLiteral("/t.png"));
    cache.setDataPath(QStringLiteral("/d/x.lortemplate"));
    cache.setChecksum(QStringLiteral("abc"));
    cache.setTitlePath(QStringLiteral("/title.jpg"));
    cache.setPageThumbPathDic({{QStringLiteral("1"), QStringLiteral("/p1.jpg")}});
    KeyedArchiver coder;
    cache.encodeWithCoder(coder);
    // The unarchiver is a temporary that is gone after this statement, so the record must have
    // taken its values out by then.
    const auto decoded = LORMaterialCacheData::initWithCoder(KeyedUnarchiver(coder.encodedData()));
    const auto fromDic = LORMaterialCacheData::materialCacheDataFromDic(cache.cacheDatadictionary());
    // Both ways back must give the same record, so one set of checks serves the archive form and
    // the dictionary form.
    for (const auto& back : {decoded, fromDic}) {
        EXPECT_EQ(back->thumbnailPath(), cache.thumbnailPath());
        EXPECT_EQ(back->dataPath(), cache.dataPath());
        EXPECT_EQ(back->checksum(), cache.checksum());
        EXPECT_EQ(back->titlePath(), cache.titlePath());
        EXPECT_EQ(back->pageThumbPathDic(), cache.pageThumbPathDic());
    }
    // The page paths are stored as a map inside the map, keyed by page, and not flattened into
    // separate entries.
    EXPECT_EQ(cache.cacheDatadictionary().value(QStringLiteral("pageThumbPath")).toMap(), cache.pageThumbPathDic());
}

TEST(LORMaterialRecordsTest, TemplateGroupTextsTurnBackslashNIntoLineBreaks)
{
    LORTemplateGroupData group;
    group.setToolTip(QStringLiteral("Holiday\\nTemplates"));
    // Two occurrences, to show that the setter does not stop at the first: the seven characters
    // given here become five. LORMaterialData, by contrast, keeps its tool tip unchanged.
    group.setMessage(QStringLiteral("a\\nb\\nc"));
    EXPECT_EQ(group.toolTip(), QStringLiteral("Holiday\nTemplates"));
    EXPECT_EQ(group.message(), QStringLiteral("a\nb\nc"));
    // A null text must stay null and not turn into an empty string; isNull tells the two apart
    // where a comparison would not.
    group.setToolTip(QString());
    EXPECT_TRUE(group.toolTip().isNull());
    group.setToolTip(QStringLiteral("plain"));
    EXPECT_EQ(group.toolTip(), QStringLiteral("plain"));
}

TEST(LORMaterialRecordsTest, TemplateGroupsShareQueueIdentityByName)
{
    auto a = std::make_shared<LORTemplateGroupData>();
    a->setGroupName(QStringLiteral("Holiday"));
    a->setGroupID(QStringLiteral("101"));
    auto b = std::make_shared<LORTemplateGroupData>();
    b->setGroupName(QStringLiteral("Holiday"));
    b->setGroupID(QStringLiteral("102"));
    // The identity comes from the group name alone, so the groups 101 and 102 count as the same
    // item.
    EXPECT_EQ(a->dataID(), b->dataID());
    // Both are fetched: a second normal request of the same identity queues again.
    LORQueue queue;
    queue.enqueue(a, false);
    queue.enqueue(b, false);
    // Compares pointers, since the two groups could not be told apart by identity. They come out
    // in the order in which they went in.
    EXPECT_EQ(queue.dequeue(), a);
    EXPECT_EQ(queue.dequeue(), b);
}

TEST(LORMaterialRecordsTest, TemplateGroupRecordsRoundTrip)
{
    LORTemplateGroupData group;
    group.setGroupName(QStringLiteral("Family"));
    group.setGroupID(QStringLiteral("102"));
    group.setThumbnailURL(QStringLiteral("https://example.test/g.png"));
    group.setToolTip(QStringLiteral("x\\ny"));
    group.setChecksum(QStringLiteral("808"));
    group.setIsNewly(true);
    // A map within a map with a number inside, to show that nested details come through the
    // archive with their structure and values.
    group.setDetailInfoDict({{QStringLiteral("SQUARE"), QVariantMap{{QStringLiteral("page"), 24}}}});
    group.setTemplateItemCode(QStringLiteral("TP-1"));
    KeyedArchiver coder;
    group.encodeWithCoder(coder);
    const auto back = LORTemplateGroupData::initWithCoder(KeyedUnarchiver(coder.encodedData()));
    EXPECT_EQ(back->groupName(), group.groupName());
    EXPECT_EQ(back->groupID(), group.groupID());
    // The setter has already turned the two characters into a line break, so the archive holds the
    // converted text and reading it back must not change it.
    EXPECT_EQ(back->toolTip(), QStringLiteral("x\ny"));
    EXPECT_TRUE(back->isNewly());
    EXPECT_EQ(back->detailInfoDict(), group.detailInfoDict());
    EXPECT_EQ(back->templateItemCode(), group.templateItemCode());

    LORTemplateGroupCacheData cache;
    cache.setThumbnailPath(QStringLiteral("/g/102/g.png"));
    cache.setListChecksum(QStringLiteral("808"));
    cache.setDetailInfoDict({{QStringLiteral("k"), QStringLiteral("v")}});
    const QVariantMap dictionary = cache.cacheDatadictionary();
    // The details go under "detailInfo" in the dictionary form, "_detailInfoDict" in the archive.
    EXPECT_TRUE(dictionary.contains(QStringLiteral("detailInfo")));
    // As with the material cache, a path that was not set leaves no key behind.
    EXPECT_FALSE(dictionary.contains(QStringLiteral("dataPath")));
    KeyedArchiver cacheCoder;
    cache.encodeWithCoder(cacheCoder);
    const KeyedUnarchiver cacheDecoder(cacheCoder.encodedData());
    // The two key names are part of the stored forms: changing one would make details that are
    // already saved unreadable.
    EXPECT_TRUE(cacheDecoder.containsValueForKey(QStringLiteral("_detailInfoDict")));
    const auto fromDic = LORTemplateGroupCacheData::templateGroupCacheDataFromDic(dictionary);
    const auto fromArchive = LORTemplateGroupCacheData::initWithCoder(cacheDecoder);
    // Whichever key the details were stored under, both readers must fill the same field.
    for (const auto& r : {fromDic, fromArchive}) {
        EXPECT_EQ(r->thumbnailPath(), cache.thumbnailPath());
        EXPECT_EQ(r->listChecksum(), cache.listChecksum());
        EXPECT_EQ(r->detailInfoDict(), cache.detailInfoDict());
    }
}

TEST(LORMaterialRecordsTest, ListCopySharesRecordsNotTheDictionary)
{
    LORMaterialList list;
    list.setFavoriteFrag(true);
    list.setMaterialDataDic({{QStringLiteral("a.png"), fullMaterial()}});
    const auto copy = list.copy();
    EXPECT_TRUE(copy->isFavorite());
    // Compares pointers: the copy refers to the same record, so a change to that record is seen
    // through both lists.
    EXPECT_EQ(copy->materialDataForKey(QStringLiteral("a.png")), list.materialDataForKey(QStringLiteral("a.png")));
    // Emptying the copy affects its own dictionary alone; the source still finds the record.
    copy->resetMateriallist();
    EXPECT_TRUE(list.materialDataForKey(QStringLiteral("a.png")));
    EXPECT_FALSE(copy->materialDataForKey(QStringLiteral("a.png")));
}

TEST(LORMaterialRecordsTest, FixedCategories)
{
    // These identifiers are the ones passed to updateMaterialList as a category to get the
    // favourites, "-1", or the user's own files, "-2". They are negative, unlike the identifiers
    // in the served lists.
    EXPECT_EQ(LORCategoryData::favoriteData()->categoryID(), QStringLiteral("-1"));
    EXPECT_EQ(LORCategoryData::userData()->categoryID(), QStringLiteral("-2"));
    EXPECT_EQ(LORCategoryData::userData()->parentID(), QStringLiteral(""));
}

} // namespace
} // namespace lumora
