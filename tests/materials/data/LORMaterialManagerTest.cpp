/*
 * Drives LORMaterialManager against a local service whose files the tests rewrite, then checks the
 * lists, requests, cache entries and files that result. Most tests call updateCategoryList first
 * and updateMaterialList second; the latter fills the current list, records cache entries and
 * queues materials whose files are absent or renewed, which queuedNames then drains. Cache and
 * favourite entries are read through static methods, so they are not tied to one manager object.
 * Closing a book reaches the manager through NotificationCenter. The background refresh needs the
 * event loop, so its tests wait with spinUntil instead of checking right after the call.
 */
#include "materials/MaterialServiceFixture.h"

#include "materials/data/LORCategoryData.h"
#include "materials/data/LORCategoryList.h"
#include "materials/data/LORMaterialCacheData.h"
#include "materials/data/LORMaterialData.h"
#include "materials/data/LORMaterialList.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/data/LORMaterialPaths.h"
#include "materials/data/LORQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "services/KROServiceQuery.h"
#include "support/TestHttpServer.h"

#include <QDirIterator>
#include <QTest>
#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace lumora {
namespace {

using testing::FakeAppServices;
using testing::MaterialServiceFixture;

// Kind 1: the second entry in the table of parameter codes, 4202, and the key "1" in the sort list
// paths.
constexpr qint64 kIllust = LORMaterialKind::kIllust;

// Empties the queue while reading it, so a second call without a new update in between finds
// nothing. The names come back in the order in which the queue hands them out.
QStringList queuedNames(const std::shared_ptr<LORQueue>& queue)
{
    QStringList names;
    // The pointer does not change inside the loop, so this condition serves as the null check: a
    // missing queue gives an empty list. The loop itself ends at the first empty item.
    while (queue)
        if (LORQueue::Item item = queue->dequeue())
            names.append(item->dataID());
        else
            break;
    return names;
}

// A failed ASSERT_TRUE returns from this helper alone; the calling test records the failure but
// runs on.
void touch(const QString& path)
{
    // QFile does not create missing folders, and at this point nothing has been downloaded that
    // would have made them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// An item list of the illustrations served in place of the shipped one.
QByteArray illustItems(const QList<QPair<QString, QString>>& nameAndChecksum)
{
    // The value "0" marks a reply that is accepted; a list with "1" is refused. All items share
    // the same thumbnail and data addresses, so two items differ by name and checksum alone. Names
    // go in without XML escaping, so callers must not pass characters such as & or <.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list value=\"0\">\n";
    for (const auto& item : nameAndChecksum)
        xml += "<item categoryid=\"3\"><name>" + item.first.toUtf8() + "</name><thumbnail>{{BASE}}/materials/Illust/thumb/star_t.png</thumbnail>"
               "<data>{{BASE}}/materials/Illust/data/star.png</data><datachecksum>" + item.second.toUtf8()
               + "</datachecksum></item>\n";
    return xml + "</list>\n";
}

class LORMaterialManagerTest : public MaterialServiceFixture {};

TEST_F(LORMaterialManagerTest, QueriesAreExact)
{
    // With the settings cleared the addresses start from the built-in one. An address under URL
    // and LINK would take its place, which is how ErrorStatusRepliesAreNeverCached points the
    // manager at its own server.
    FakeAppServices::shared().systemSettings.clear();
    const QString base = QString::fromLatin1(KROServiceQuery::kBuiltInServiceUrl);
    EXPECT_EQ(LORMaterialManager::getCategoryListLinkPath(kIllust),
              base + QStringLiteral("?CMD=GETCATEGORY&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&PARAM=4202&VER=1.0.0.1&BOOKTYPE=T&SIZE=S&PAGE=P"));
    // The template kind sends BOOKTYPE, SIZE and PAGE with empty values; the names stay in the
    // address.
    EXPECT_EQ(LORMaterialManager::getCategoryListLinkPath(LORMaterialKind::kTemplate),
              base + QStringLiteral("?CMD=GETCATEGORY&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&PARAM=4208&VER=1.0.0.1&BOOKTYPE=&SIZE=&PAGE="));
    // Values from replies and book definitions are percent-encoded.
    EXPECT_EQ(LORMaterialManager::getMaterialListLinkPath(LORMaterialKind::kDesignBoard, QStringLiteral("3&x=1"),
                                                          QStringLiteral("2"), QString(), QStringLiteral("hc inner")),
              base + QStringLiteral("?CMD=GETITEM&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&PARAM=4207&VER=1.0.0.1&BOOKSIZEID=&KEYWORD="
                                    "&CATEGORYID=3%26x%3D1&ORDER=2&BOOKTYPE=T&SIZE=S&PAGE=P&NOWPAGE=hc%20inner"));
    // Indexed by kind, so the order matters: entry 1 is the code of kIllust, entry 4 that of
    // kDesignBoard and entry 5 that of kTemplate.
    const QStringList codes = {QStringLiteral("4205"), QStringLiteral("4202"), QStringLiteral("4203"),
                               QStringLiteral("4204"), QStringLiteral("4207"), QStringLiteral("4208")};
    for (qint64 kind = 0; kind < 6; ++kind) {
        EXPECT_EQ(LORMaterialManager::materialParamCode(kind), codes[kind]);
        // The key and the kind must convert both ways, since queues are looked up by the key and
        // lists by the number.
        EXPECT_EQ(LORMaterialManager::downloadTypeForKey(LORMaterialManager::getMaterialInfoKey(kind)), kind);
    }
    // 6 is the first number past the known kinds. Its key must be null, while the check for kind
    // -1 below accepts a null or an empty string, because Qt compares the two as equal.
    EXPECT_TRUE(LORMaterialManager::getMaterialInfoKey(6).isNull());
    EXPECT_EQ(LORMaterialManager::downloadTypeForKey(QStringLiteral("Other")), -1);
    EXPECT_EQ(LORMaterialManager::materialParamCode(-1), QString());
}

TEST_F(LORMaterialManagerTest, CategoryListUnderItsFixedName)
{
    LORMaterialManager manager;
    manager.updateCategoryList(kIllust);
    const auto list = manager.getCategoryList(kIllust);
    ASSERT_TRUE(list);
    // The keys are expected in text order, not in number order, so "10" stands before "3".
    EXPECT_EQ(list->categoryDataDic().keys(), (QStringList{QStringLiteral("000"), QStringLiteral("10"), QStringLiteral("3")}));
    EXPECT_EQ(list->categoryDataForKey(QStringLiteral("3"))->categoryName(), QStringLiteral("Spring"));
    EXPECT_EQ(list->categoryDataForKey(QStringLiteral("3"))->parentID(), QStringLiteral("000"));
    EXPECT_EQ(list->orderDic().size(), 2);
    EXPECT_TRUE(list->bookSizeDic().isEmpty());
    const QStringList files = QDir(LORMaterialPaths::categoryFolder(kIllust)).entryList(QDir::Files);
    // Comparing the whole folder also shows that no second file, such as a partly written one, is
    // left beside the list.
    EXPECT_EQ(files, QStringList{QStringLiteral("category.xml")});
    // Asking for the category list is enough to create the folders for materials and cache as
    // well.
    for (const char* folder : {"Category", "Material", "Cache"})
        EXPECT_TRUE(QFileInfo(LORMaterialPaths::kindFolder(kIllust) + QLatin1Char('/') + QLatin1String(folder)).isDir());
}

TEST_F(LORMaterialManagerTest, RefusedReplyKeepsTheListUntilAReload)
{
    LORMaterialManager manager;
    manager.updateCategoryList(kIllust);
    ASSERT_TRUE(manager.getCategoryList(kIllust));
    // The value "1" makes the service's answer a refusal although the list holds a category. If it
    // were taken over, "9" would replace "3" and the check below would fail.
    service().write(QStringLiteral("service/materials/Illust/category.xml"),
                    "<?xml version=\"1.0\"?><list value=\"1\"><category id=\"9\">x</category></list>");
    manager.updateCategoryList(kIllust);
    ASSERT_TRUE(manager.getCategoryList(kIllust));
    EXPECT_TRUE(manager.getCategoryList(kIllust)->categoryDataForKey(QStringLiteral("3")));
    // A full reload does not fall back on the earlier list: the kind whose reply is refused ends
    // up with none, while kMask, whose reply is still good, gets its list.
    manager.updateCategoryListWithPIController(nullptr);
    EXPECT_FALSE(manager.getCategoryList(kIllust));
    EXPECT_TRUE(manager.getCategoryList(LORMaterialKind::kMask));
}

TEST_F(LORMaterialManagerTest, ErrorStatusRepliesAreNeverCached)
{
    testing::TestHttpServer server;
    server.server().Get("/if.php", [](const httplib::Request&, httplib::Response& response) {
        // The body is a well-formed list with the accepted value "0", so the status is the one
        // thing that can get this reply rejected.
        response.status = 500;
        response.set_content("<list value=\"0\"><category id=\"000\">All</category></list>", "text/xml");
        // A file name that leads out of the folder. The check at the end makes sure that the name
        // from this header does not decide where anything is written.
        response.set_header("Content-Disposition", "attachment; filename=\"../../escaped.xml\"");
    });
    ASSERT_TRUE(server.start());
    // Replaces the whole settings map, which sends the manager's queries to this server instead of
    // the fixture's service.
    FakeAppServices::shared().systemSettings = {
        {QStringLiteral("URL"), QVariantMap{{QStringLiteral("LINK"), server.url(QStringLiteral("/if.php"))}}}};
    LORMaterialManager manager;
    manager.updateCategoryList(kIllust);
    EXPECT_FALSE(manager.getCategoryList(kIllust));
    EXPECT_TRUE(QDir(LORMaterialPaths::categoryFolder(kIllust)).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(KROUtilsPaths::materialListPath() + QStringLiteral("/escaped.xml")));
}

TEST_F(LORMaterialManagerTest, MaterialListFetchedOncePerAddress)
{
    LORMaterialManager manager;
    manager.updateCategoryList(kIllust);
    // Two passes over two categories make four calls. The address differs by category alone, so
    // two requests go out and the second pass is answered without the service.
    for (int pass = 0; pass < 2; ++pass) {
        manager.updateMaterialList(kIllust, QStringLiteral("000"), QStringLiteral("1"), QString(), QString());
        manager.updateMaterialList(kIllust, QStringLiteral("3"), QStringLiteral("1"), QString(), QString());
    }
    EXPECT_EQ(requestsOf(QStringLiteral("GETITEM")).size(), 2);
    const auto list = manager.getMaterialList(kIllust);
    ASSERT_TRUE(list);
    // The current list belongs to the last call, category "3". It lacks leaf.png, which the list
    // for "000" does contain.
    EXPECT_EQ(list->materialDataDic().keys(), (QStringList{QStringLiteral("heart.png"), QStringLiteral("star.png")}));
    // The all-materials list is the one favourites are ordered by.
    const QString sortFile = manager.getSortMaterialListPathDic().value(QStringLiteral("1"));
    // The key "1" is the kind's number. For design boards the page follows the number, as in
    // "4hc-inner".
    EXPECT_TRUE(sortFile.startsWith(LORMaterialPaths::materialFolder(kIllust) + QLatin1Char('/')));
    EXPECT_TRUE(sortFile.endsWith(QStringLiteral("/material.xml")));
    // A deleted list file is fetched again; a reset forgets every file.
    QFile::remove(sortFile);
    // Having asked for an address before is not enough to skip the request; its file must still be
    // there. That makes 2 + 1 = 3 requests.
    manager.updateMaterialList(kIllust, QStringLiteral("000"), QStringLiteral("1"), QString(), QString());
    EXPECT_EQ(requestsOf(QStringLiteral("GETITEM")).size(), 3);
    // The reset covers the lists in memory and the material folder on disk, so the next update has
    // to go back to the service.
    manager.resetAllList();
    EXPECT_FALSE(manager.getCategoryList(kIllust));
    EXPECT_FALSE(manager.getMaterialList(kIllust));
    EXPECT_FALSE(QFileInfo::exists(LORMaterialPaths::materialFolder(kIllust)));
}

// The values of a list request become nested folders. Two different requests must not end up in
// the same folder, or one would be answered with the other's list.
TEST_F(LORMaterialManagerTest, EmptyValuesKeepTheirPositionInListFolders)
{
    // Both calls carry the same filled values, "1" and "2", but at different positions. If empty
    // values were skipped, both would give the same folder.
    const QString a = LORMaterialPaths::materialListFolder(kIllust, QStringLiteral("1"), QString(), QString(), QStringLiteral("2"));
    const QString b = LORMaterialPaths::materialListFolder(kIllust, QStringLiteral("1"), QStringLiteral("2"), QString(), QString());
    EXPECT_NE(a, b);
    const QString hostile = LORMaterialPaths::materialListFolder(kIllust, QStringLiteral("../../.."), QStringLiteral("a/b"),
                                                                 QStringLiteral(".."), QStringLiteral("x"));
    // cleanPath resolves each "..", so a value that climbed out of the material folder would lose
    // this prefix.
    EXPECT_TRUE(QDir::cleanPath(hostile).startsWith(LORMaterialPaths::materialFolder(kIllust) + QLatin1Char('/')));
    // Four values must give four levels. The slash in "a/b" may not add a fifth, and ".." may not
    // count as a step up.
    EXPECT_EQ(hostile.count(QLatin1Char('/')) - LORMaterialPaths::materialFolder(kIllust).count(QLatin1Char('/')), 4);
}

TEST_F(LORMaterialManagerTest, CacheCheckQueuesOnlyWhatIsMissingOrRenewed)
{
    LORMaterialManager manager;
    manager.updateCategoryList(kIllust);
    manager.updateMaterialList(kIllust, QStringLiteral("000"), QStringLiteral("1"), QString(), QString());
    // None of the files exist yet, so all three materials are queued, in the order of the
    // service's list. Sorted by name, heart.png would come first.
    EXPECT_EQ(queuedNames(manager.materialDataQueue(QStringLiteral("Illust"))),
              (QStringList{QStringLiteral("star.png"), QStringLiteral("heart.png"), QStringLiteral("leaf.png")}));
    // The entries already name the paths before any file has been fetched, which lets the test put
    // files exactly where the manager will look for them.
    QVariantMap entries = LORMaterialManager::cacheMaterialInfo();
    const auto star = LORMaterialManager::cacheDataFor(entries, kIllust, QStringLiteral("star.png"));
    ASSERT_TRUE(star);
    // Thumbnails and data files live apart, inside the material's own folder.
    const QString folder = LORMaterialPaths::cacheFolder(kIllust) + QStringLiteral("/star.png");
    EXPECT_EQ(star->thumbnailPath(), folder + QStringLiteral("/thumb/star_t.png"));
    EXPECT_EQ(star->dataPath(), folder + QStringLiteral("/data/star.png"));
    EXPECT_EQ(star->checksum().size(), 32);
    // Both files are needed for the material to count as complete. Their content is a single byte,
    // so the test relies on their presence and the recorded checksum.
    touch(star->thumbnailPath());
    touch(star->dataPath());

    // Unchanged checksum, both files there: nothing to fetch.
    manager.updateMaterialList(kIllust, QStringLiteral("000"), QStringLiteral("1"), QString(), QString());
    // heart.png and leaf.png come up again although they were queued before: what counts is
    // whether the files exist, not whether they were asked for.
    EXPECT_EQ(queuedNames(manager.materialDataQueue(QStringLiteral("Illust"))),
              (QStringList{QStringLiteral("heart.png"), QStringLiteral("leaf.png")}));
    EXPECT_TRUE(QFileInfo::exists(star->dataPath()));

    // The service renewed it: the old files go and the thumbnail is fetched again.
    service().write(QStringLiteral("service/materials/Illust/items.xml"),
                    illustItems({{QStringLiteral("star.png"), QStringLiteral("ffffffffffffffffffffffffffffffff")}}));
    // The list address is the same as before and would not be fetched twice, so without the reset
    // the renewed checksum would go unseen.
    manager.resetAllList();
    manager.updateCategoryList(kIllust);
    manager.updateMaterialList(kIllust, QStringLiteral("000"), QStringLiteral("1"), QString(), QString());
    EXPECT_EQ(queuedNames(manager.materialDataQueue(QStringLiteral("Illust"))), QStringList{QStringLiteral("star.png")});
    // The record in star was read before the renewal and still holds the old paths, so it can be
    // used to see that both files were removed.
    EXPECT_FALSE(QFileInfo::exists(star->dataPath()));
    EXPECT_FALSE(QFileInfo::exists(star->thumbnailPath()));
    // The entries are read again because the local map is a copy from before the renewal and would
    // still show the old checksum.
    EXPECT_EQ(LORMaterialManager::cacheDataFor(LORMaterialManager::cacheMaterialInfo(), kIllust, QStringLiteral("star.png"))
                  ->checksum(),
              QStringLiteral("ffffffffffffffffffffffffffffffff"));
}

TEST_F(LORMaterialManagerTest, KindsKeepTheirOwnCacheEntries)
{
    LORMaterialManager manager;
    // The items served for Mask use the same name and the same file addresses as those for Illust.
    // Different paths can therefore come only from the kind, which is part of the entry's key.
    service().write(QStringLiteral("service/materials/Mask/items.xml"),
                    illustItems({{QStringLiteral("star.png"), QStringLiteral("11111111111111111111111111111111")}}));
    for (qint64 kind : {kIllust, LORMaterialKind::kMask}) {
        manager.updateCategoryList(kind);
        manager.updateMaterialList(kind, QStringLiteral("000"), QStringLiteral("1"), QString(), QString());
    }
    const QVariantMap entries = LORMaterialManager::cacheMaterialInfo();
    const auto illust = LORMaterialManager::cacheDataFor(entries, kIllust, QStringLiteral("star.png"));
    const auto mask = LORMaterialManager::cacheDataFor(entries, LORMaterialKind::kMask, QStringLiteral("star.png"));
    ASSERT_TRUE(illust && mask);
    EXPECT_NE(illust->dataPath(), mask->dataPath());
    EXPECT_NE(illust->checksum(), mask->checksum());
}

TEST_F(LORMaterialManagerTest, UnsafeNamesNeverBecomePaths)
{
    // The usable name stands last, so finding it shows that the three unusable ones are skipped
    // one by one and do not end the reading or spoil the whole list.
    service().write(QStringLiteral("service/materials/Illust/items.xml"),
                    illustItems({{QStringLiteral("../../evil.png"), QStringLiteral("a")},
                                 {QStringLiteral(".."), QStringLiteral("b")},
                                 {QStringLiteral(""), QStringLiteral("c")},
                                 {QStringLiteral("fine.png"), QStringLiteral("d")}}));
    LORMaterialManager manager;
    manager.updateCategoryList(kIllust);
    manager.updateMaterialList(kIllust, QStringLiteral("000"), QStringLiteral("1"), QString(), QString());
    ASSERT_TRUE(manager.getMaterialList(kIllust));
    EXPECT_EQ(manager.getMaterialList(kIllust)->materialDataDic().keys(), QStringList{QStringLiteral("fine.png")});
    // A folder per material is made as soon as the list is read. The listing leaves out "." and
    // "..", so a folder made for a rejected name would show up here.
    EXPECT_EQ(QDir(LORMaterialPaths::cacheFolder(kIllust)).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("fine.png")});
    EXPECT_FALSE(QFileInfo::exists(KROUtilsPaths::materialListPath() + QStringLiteral("/evil.png")));
}

TEST_F(LORMaterialManagerTest, FavouritesMergedAndWritten)
{
    const QString key = LORMaterialPaths::cacheEntryKey(kIllust, QStringLiteral("heart.png"));
    // The stored thumbnail path is stale on purpose. It has to give way to the path from the cache
    // once the material turns up in a list.
    ASSERT_TRUE(LORMaterialManager::writeFavoriteMaterialInfo(
        {{key, QVariantMap{{QStringLiteral("thumbnailPath"), QStringLiteral("/gone/heart_t.png")}}}}));
    LORMaterialManager manager;
    ASSERT_TRUE(manager.getFavoriteMaterialList(kIllust));
    EXPECT_TRUE(manager.getFavoriteMaterialList(kIllust)->isFavorite());
    // The stored entry alone does not make a record: the favourites list exists from the start but
    // stays empty until a material list brings heart.png.
    EXPECT_TRUE(manager.getFavoriteMaterialList(kIllust)->materialDataDic().isEmpty());
    manager.updateCategoryList(kIllust);
    manager.updateMaterialList(kIllust, QStringLiteral("000"), QStringLiteral("1"), QString(), QString());

    const auto favorites = manager.getFavoriteMaterialList(kIllust);
    EXPECT_EQ(favorites->materialDataDic().keys(), QStringList{QStringLiteral("heart.png")});
    // Compares pointers, so both lists must hold the same record and not two equal ones.
    EXPECT_EQ(favorites->materialDataForKey(QStringLiteral("heart.png")),
              manager.getMaterialList(kIllust)->materialDataForKey(QStringLiteral("heart.png")));
    // The favourite's entry now names the files the cache has for it.
    const QVariantMap written = LORMaterialManager::favoriteMaterialInfo();
    // Updating the entries must not add to them: star.png and leaf.png are in the cache too but
    // are no favourites.
    EXPECT_EQ(written.keys(), QStringList{key});
    EXPECT_EQ(written.value(key), LORMaterialManager::cacheMaterialInfo().value(key));

    // The favourites category shows them and queues their missing thumbnails.
    manager.updateMaterialList(kIllust, QStringLiteral("-1"), QStringLiteral("1"), QString(), QString());
    ASSERT_TRUE(manager.getMaterialList(kIllust));
    EXPECT_TRUE(manager.getMaterialList(kIllust)->isFavorite());
    // The update before this one queued three materials that nobody took out. Finding heart.png
    // alone shows that an update replaces what was waiting.
    EXPECT_EQ(queuedNames(manager.materialDataQueue(QStringLiteral("Illust"))), QStringList{QStringLiteral("heart.png")});
    // Own files list nothing here.
    manager.updateMaterialList(kIllust, QStringLiteral("-2"), QStringLiteral("1"), QString(), QString());
    EXPECT_TRUE(manager.getMaterialList(kIllust)->isFavorite());
}

TEST_F(LORMaterialManagerTest, DesignBoardFavouritesBelongToTheirPage)
{
    const qint64 kind = LORMaterialKind::kDesignBoard;
    const QString key = LORMaterialPaths::cacheEntryKey(kind, QStringLiteral("frame-blue.kvp"));
    // The key alone makes the material a favourite; the map with its paths may be empty.
    ASSERT_TRUE(LORMaterialManager::writeFavoriteMaterialInfo({{key, QVariantMap()}}));
    LORMaterialManager manager;
    manager.updateCategoryList(kind);
    manager.updateMaterialList(kind, QStringLiteral("000"), QStringLiteral("1"), QString(), QStringLiteral("hc-inner"));
    // The record carries the page that was asked for, and the favourites below are chosen by it.
    EXPECT_EQ(manager.getMaterialList(kind)->materialDataForKey(QStringLiteral("frame-blue.kvp"))->nowPage(),
              QStringLiteral("hc-inner"));
    EXPECT_TRUE(manager.getSortMaterialListPathDic().contains(QStringLiteral("4hc-inner")));
    manager.updateMaterialList(kind, QStringLiteral("-1"), QStringLiteral("1"), QString(), QStringLiteral("hc-inner"));
    EXPECT_EQ(manager.getMaterialList(kind)->materialDataDic().keys(), QStringList{QStringLiteral("frame-blue.kvp")});
    // The stored favourite is unchanged, but it was listed for "hc-inner", so a request for
    // another page gives an empty list that still counts as favourites.
    manager.updateMaterialList(kind, QStringLiteral("-1"), QStringLiteral("1"), QString(), QStringLiteral("hc-cover"));
    EXPECT_TRUE(manager.getMaterialList(kind)->materialDataDic().isEmpty());
    EXPECT_TRUE(manager.getMaterialList(kind)->isFavorite());
}

TEST_F(LORMaterialManagerTest, ClosingTheBookDropsEveryListReplacingItDoesNot)
{
    LORMaterialManager manager;
    int updates = 0;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The lambda refers to the manager and the counter on the stack. Both are declared before the
    // handle, so they outlive it.
    ObserverHandle observer(center, center.addObserver(QStringLiteral("CategoryListDidUpdate"), [&](const Notification& n) {
        EXPECT_EQ(n.object.value<LORMaterialManager*>(), &manager);
        ++updates;
    }));
    manager.updateCategoryListWithPIController(nullptr);
    // This reload posts once after all kinds, unlike the background refresh, which posts once for
    // each kind.
    EXPECT_EQ(updates, 1);
    // Kinds 0 to 4 are loaded. The template kind, 5, is not part of the reload, though the loop
    // after closing covers it too.
    for (qint64 kind = 0; kind < 5; ++kind)
        EXPECT_TRUE(manager.getCategoryList(kind)) << kind;
    manager.updateMaterialList(kIllust, QStringLiteral("000"), QStringLiteral("1"), QString(), QString());

    // With isPreLoadBook true another book takes the place of this one, so the lists remain and no
    // update is posted. With false they are dropped and observers are told, which raises the count
    // to 2.
    center.post(QStringLiteral("DeleteCurrentAlbum"), QVariant(), {{QStringLiteral("isPreLoadBook"), true}});
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(manager.getCategoryList(kIllust));
    center.post(QStringLiteral("DeleteCurrentAlbum"), QVariant(), {{QStringLiteral("isPreLoadBook"), false}});
    EXPECT_EQ(updates, 2);
    for (qint64 kind = 0; kind < 6; ++kind) {
        EXPECT_FALSE(manager.getCategoryList(kind));
        EXPECT_FALSE(manager.getMaterialList(kind));
    }
    // The caches stay for the next run.
    EXPECT_FALSE(LORMaterialManager::cacheMaterialInfo().isEmpty());
}

// Serves the event loop until `done` holds; false when it never did within the limit.
bool spinUntil(const std::function<bool()>& done)
{
    // 2000 waits of 10 ms give a limit of about 20 seconds. A condition that already holds returns
    // without waiting. It is called many times and once more at the end, so it must be harmless to
    // repeat.
    for (int i = 0; i < 2000 && !done(); ++i)
        QTest::qWait(10);
    return done();
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened looks the same as an empty one, so callers check for content
    // before they compare with it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(LORMaterialManagerTest, BackgroundRefreshKeepsTheListsUntilNewOnesArriveWhole)
{
    LORMaterialManager manager;
    manager.updateCategoryList(kIllust);
    manager.updateMaterialList(kIllust, QStringLiteral("000"), QStringLiteral("1"), QString(), QString());
    const QString categoryFile = LORMaterialPaths::categoryFolder(kIllust) + QStringLiteral("/category.xml");
    const QByteArray oldFile = fileBytes(categoryFile);
    ASSERT_FALSE(oldFile.isEmpty());
    const QByteArray renewed = "<?xml version=\"1.0\"?><list value=\"0\"><category id=\"000\" parentid=\"\">All</category>"
                               "<category id=\"7\" parentid=\"000\">Winter</category><order id=\"1\">New</order></list>";
    service().write(QStringLiteral("service/materials/Illust/category.xml"), renewed);
    QList<qint64> renewedKinds;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    ObserverHandle observer(center, center.addObserver(QStringLiteral("CategoryListDidUpdate"), [&](const Notification& n) {
        // A missing kind would read as 0. The exact comparison of the kinds further down would
        // then fail on the repeated zero.
        renewedKinds.append(n.userInfo.value(QStringLiteral("kind")).toLongLong());
    }));
    // Looks at the list in memory and the file together, because a refresh that changed just one
    // of them would leave the two apart.
    const auto stillOld = [&] {
        const auto list = manager.getCategoryList(kIllust);
        return list && list->categoryDataForKey(QStringLiteral("3")) && fileBytes(categoryFile) == oldFile;
    };

    // Held, then dropped (a book closed, a newer refresh): the list in use and its file stay.
    service().service().holdReplies(true, {QStringLiteral("GETCATEGORY")});
    manager.requestCategoryListRefresh();
    EXPECT_TRUE(manager.isRefreshingCategoryLists());
    // Waits until a request has really reached the service; otherwise the refresh could be
    // cancelled before there is a reply to drop.
    ASSERT_TRUE(spinUntil([&] { return service().service().heldRequests() >= 1; }));
    EXPECT_TRUE(stillOld());
    manager.cancelCategoryListRefresh();
    EXPECT_FALSE(manager.isRefreshingCategoryLists());
    service().service().holdReplies(false);
    ASSERT_TRUE(spinUntil([&] { return service().service().heldRequests() == 0; }));
    // Gives the released replies time to come in. If a cancelled refresh still handled them, the
    // checks below would see the new list or a notification.
    QTest::qWait(100);
    EXPECT_TRUE(stillOld());
    EXPECT_TRUE(renewedKinds.isEmpty());

    // Answered: every kind is renewed once, file and list together, and the kind's material lists
    // are asked for again.
    manager.requestCategoryListRefresh();
    ASSERT_TRUE(spinUntil([&] { return !manager.isRefreshingCategoryLists(); }));
    // The replies may arrive in any order, so the kinds are sorted before the comparison, which
    // also catches one that is reported twice.
    std::sort(renewedKinds.begin(), renewedKinds.end());
    EXPECT_EQ(renewedKinds, (QList<qint64>{0, 1, 2, 3, 4}));
    ASSERT_TRUE(manager.getCategoryList(kIllust));
    EXPECT_TRUE(manager.getCategoryList(kIllust)->categoryDataForKey(QStringLiteral("7")));
    EXPECT_FALSE(manager.getCategoryList(kIllust)->categoryDataForKey(QStringLiteral("3")));
    EXPECT_EQ(fileBytes(categoryFile), renewed);
    // The address of this list was already fetched above and would normally be skipped. One more
    // request shows that renewing the categories also forgot the kind's material lists.
    const qsizetype items = requestsOf(QStringLiteral("GETITEM")).size();
    manager.updateMaterialList(kIllust, QStringLiteral("000"), QStringLiteral("1"), QString(), QString());
    EXPECT_EQ(requestsOf(QStringLiteral("GETITEM")).size(), items + 1);
}

TEST_F(LORMaterialManagerTest, AKindTheRefreshCouldNotFetchIsAskedAgainUntilItArrives)
{
    const QByteArray shipped = fileBytes(service().dataFolder() + QStringLiteral("/service/materials/Illust/category.xml"));
    ASSERT_FALSE(shipped.isEmpty());
    service().write(QStringLiteral("service/materials/Illust/category.xml"), "<list value=\"1\"/>");
    LORMaterialManager manager;
    // A short delay lets several attempts fit into the time that spinUntil allows.
    manager.setCategoryListRetryDelay(20);
    manager.requestCategoryListRefresh();
    // The & behind the code ties the match to the whole parameter. A second request for the same
    // kind is the retry.
    ASSERT_TRUE(spinUntil([&] { return requestsOf(QStringLiteral("GETCATEGORY")).filter("PARAM=4202&").size() >= 2; }));
    EXPECT_FALSE(manager.getCategoryList(kIllust));
    EXPECT_TRUE(manager.getCategoryList(LORMaterialKind::kMask));

    // The service mends: the next attempt brings the list, and asking stops.
    service().write(QStringLiteral("service/materials/Illust/category.xml"), shipped);
    ASSERT_TRUE(spinUntil([&] { return manager.getCategoryList(kIllust) != nullptr; }));
    const qsizetype asked = requestsOf(QStringLiteral("GETCATEGORY")).size();
    QTest::qWait(200);
    // Once the last missing list has arrived, the count must stand still; a retry left running
    // would raise it during the wait.
    EXPECT_EQ(requestsOf(QStringLiteral("GETCATEGORY")).size(), asked);

    // Closing the book ends the asking for a kind that still fails.
    service().write(QStringLiteral("service/materials/Mask/category.xml"), "<list value=\"1\"/>");
    manager.requestCategoryListRefresh();
    // The count still includes the request for this kind from the first refresh, so the threshold
    // is one higher than the 2 used above.
    ASSERT_TRUE(spinUntil([&] { return requestsOf(QStringLiteral("GETCATEGORY")).filter("PARAM=4203&").size() >= 3; }));
    NotificationCenter::defaultCenter().post(QStringLiteral("DeleteCurrentAlbum"), QVariant(),
                                             {{QStringLiteral("isPreLoadBook"), false}});
    // A request already on its way when the book closes may still arrive. The pause lets it be
    // counted before the number is taken that must not grow.
    QTest::qWait(100);
    const qsizetype afterClose = requestsOf(QStringLiteral("GETCATEGORY")).size();
    QTest::qWait(200);
    EXPECT_EQ(requestsOf(QStringLiteral("GETCATEGORY")).size(), afterClose);
}

TEST_F(LORMaterialManagerTest, ManagerGoesWhileItsRefreshIsHeld)
{
    service().service().holdReplies(true, {QStringLiteral("GETCATEGORY")});
    {
        // The inner scope destroys the manager while its requests are still unanswered.
        LORMaterialManager manager;
        manager.requestCategoryListRefresh();
        ASSERT_TRUE(spinUntil([&] { return service().service().heldRequests() >= 1; }));
    }
    // The replies let through after it went reach nothing.
    EXPECT_GE(service().service().heldRequests(), 1);
    service().service().holdReplies(false);
    // Runs the event loop so that late replies are delivered. There is nothing left to compare:
    // the test passes if they do not touch the destroyed manager.
    QTest::qWait(50);
}

} // namespace
} // namespace lumora
