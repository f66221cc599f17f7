/*
 * Runs LORGroupManager against the sample print service. An update fetches the group list, renews
 * the cached record of each usable group and queues the thumbnails that are needed; the download
 * thread then works through the queue and reports to the delegate. Tests wait for that thread to
 * end before they look at files or reports. Several of them replace the list on the service and
 * update again, to see what the manager keeps and what it drops.
 */
#include "materials/MaterialServiceFixture.h"

#include "materials/data/LORGroupManager.h"
#include "materials/data/LORMaterialPaths.h"
#include "materials/data/LORQueue.h"
#include "materials/data/LORTemplateGroupCacheData.h"
#include "materials/data/LORTemplateGroupData.h"
#include "materials/data/LORMaterialWait.h"

#include <QFileInfo>

#include <mutex>

namespace lumora {
namespace {

using testing::MaterialServiceFixture;

// Collects each report as "id:ok" or "id:failed". The mutex lets reports arrive on another thread
// while the test reads them.
struct RecordingGroupDelegate : LORGroupManagerDelegate {
    void onDownloadGroupTemplate(const std::shared_ptr<LORTemplateGroupData>& group, bool success) override
    {
        std::lock_guard lock(mutex);
        reports.append(group->groupID() + (success ? QStringLiteral(":ok") : QStringLiteral(":failed")));
    }
    // Returns a copy made under the lock, so the caller can compare it without holding the mutex.
    QStringList taken()
    {
        std::lock_guard lock(mutex);
        return reports;
    }
    std::mutex mutex;
    QStringList reports;
};

// Builds a group list reply for the service. Each entry needs all four strings, and they are
// inserted without XML escaping, so they must not contain characters such as "&" or "<". The tips
// hold a backslash and an "n", not a real line break.
QByteArray groupList(const QList<QStringList>& groups) // {id, name, checksum, thumbnail path}
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list value=\"0\">\n";
    for (const QStringList& g : groups)
        xml += "<item newly=\"true\"><thumbnail>{{BASE}}/" + g[3].toUtf8() + "</thumbnail><group_id>" + g[0].toUtf8()
               + "</group_id><group_name>" + g[1].toUtf8() + "</group_name><checksum>" + g[2].toUtf8()
               + "</checksum><tips>a\\nb</tips></item>\n";
    return xml + "</list>\n";
}

class LORGroupManagerTest : public MaterialServiceFixture {};

TEST_F(LORGroupManagerTest, QueryPutsVersionBeforeParam)
{
    // The whole address is compared as one string, so the order of the parameters counts too. VER
    // is joined from the four version parts that the fixture sets.
    EXPECT_EQ(LORGroupManager::getGroupTemplateListLinkPath(QStringLiteral("000"), QStringLiteral("HC"),
                                                            QStringLiteral("SQUARE"), QStringLiteral("A4")),
              service().interfaceUrl()
                  + QStringLiteral("?CMD=GETTEMPLATEGROUP_LIST&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&VER=1.0.0.1&PARAM=4208"
                                   "&CATEGORYID=000&BTYPE=HC&BSHAPE=SQUARE&BSIZE=A4"));
}

TEST_F(LORGroupManagerTest, GroupsListedCachedAndFetched)
{
    LORGroupManager manager;
    RecordingGroupDelegate delegate;
    manager.setDelegate(&delegate);
    ASSERT_TRUE(manager.updateGroupTempalteList(QStringLiteral("000"), QStringLiteral("HC"), QStringLiteral("VERTICAL"),
                                                QStringLiteral("A4")));
    ASSERT_EQ(manager.getGroupTemplateList().size(), 2u);
    EXPECT_EQ(manager.getGroupTemplateList()[0]->groupName(), QStringLiteral("Holiday"));
    EXPECT_EQ(manager.getGroupTemplateList()[0]->toolTip(), QStringLiteral("Holiday\nTemplates for every page"));
    EXPECT_TRUE(QFileInfo::exists(LORMaterialPaths::groupListFolder() + QStringLiteral("/grouplist.xml")));
    // The record exists as soon as the update returns and already names the place of the
    // thumbnail, before the download thread has run.
    const auto cache = LORGroupManager::cacheDataForGroup(QStringLiteral("101"));
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->thumbnailPath(), LORMaterialPaths::groupListFolder() + QStringLiteral("/101/group101.png"));
    EXPECT_EQ(cache->listChecksum(), QStringLiteral("799819"));

    manager.runDownloadTemplateGroupListThread();
    // The queue is worked through in the background, so reports and files are complete only once
    // the thread has stopped.
    waitServingEvents([&] { return !manager.isDownloadThreadRunning(); });
    EXPECT_EQ(delegate.taken(), (QStringList{QStringLiteral("101:ok"), QStringLiteral("102:ok")}));
    EXPECT_TRUE(QFileInfo(cache->thumbnailPath()).size() > 0);

    // A thumbnail on disk with an unchanged checksum is not fetched again.
    ASSERT_TRUE(manager.updateGroupTempalteList(QStringLiteral("000"), QStringLiteral("HC"), QStringLiteral("SQUARE"),
                                                QStringLiteral("A4")));
    EXPECT_TRUE(manager.groupTempalteDataQueue()->isEmpty());
    // The delegate is declared after the manager and is therefore destroyed first. Detaching it
    // keeps the manager from holding a pointer to a dead object.
    manager.setDelegate(nullptr);
}

TEST_F(LORGroupManagerTest, ChangedChecksumEmptiesTheFolderAndDropsWizardData)
{
    LORGroupManager manager;
    ASSERT_TRUE(manager.updateGroupTempalteList(QStringLiteral("000"), QString(), QString(), QString()));
    manager.runDownloadTemplateGroupListThread();
    waitServingEvents([&] { return !manager.isDownloadThreadRunning(); });
    auto cache = LORGroupManager::cacheDataForGroup(QStringLiteral("101"));
    ASSERT_TRUE(cache && QFileInfo::exists(cache->thumbnailPath()));
    // Adds template data to the record, which the changed checksum must drop later. The path is
    // only stored text, so no such file is needed. Changing this object does not by itself update
    // the cache, hence the explicit store that follows.
    cache->setDataPath(QStringLiteral("/somewhere/template.lortemplate"));
    cache->setDataChecksum(QStringLiteral("abc"));
    ASSERT_TRUE(LORGroupManager::setCacheDataForGroup(QStringLiteral("101"), *cache));
    EXPECT_EQ(LORGroupManager::cacheDataForGroup(QStringLiteral("101"))->dataChecksum(), QStringLiteral("abc"));

    // Group 101 returns with the checksum "new" in place of the one cached by the first update;
    // that difference is what triggers the renewal.
    service().write(QStringLiteral("service/materials/Template/grouplist.xml"),
                    groupList({{QStringLiteral("101"), QStringLiteral("Holiday"), QStringLiteral("new"),
                                QStringLiteral("materials/Template/groups/group101.png")}}));
    ASSERT_TRUE(manager.updateGroupTempalteList(QStringLiteral("000"), QString(), QString(), QString()));
    // The old record still holds the thumbnail path, so it can be used to see that the file is
    // gone.
    EXPECT_FALSE(QFileInfo::exists(cache->thumbnailPath()));
    const auto renewed = LORGroupManager::cacheDataForGroup(QStringLiteral("101"));
    EXPECT_EQ(renewed->listChecksum(), QStringLiteral("new"));
    EXPECT_TRUE(renewed->dataPath().isEmpty());
    // With its thumbnail deleted, the group has to be queued for download again.
    EXPECT_EQ(manager.groupTempalteDataQueue()->count(), 1);
}

TEST_F(LORGroupManagerTest, RepliesWithoutGroupsOrRefusedKeepWhatWasThere)
{
    LORGroupManager manager;
    ASSERT_TRUE(manager.updateGroupTempalteList(QStringLiteral("000"), QString(), QString(), QString()));
    const std::shared_ptr<LORQueue> queue = manager.groupTempalteDataQueue();
    // A list value of 1 is a refusal: the update fails and the two groups read before stay in
    // place.
    service().write(QStringLiteral("service/materials/Template/grouplist.xml"), "<list value=\"1\"/>");
    EXPECT_FALSE(manager.updateGroupTempalteList(QStringLiteral("000"), QString(), QString(), QString()));
    EXPECT_EQ(manager.getGroupTemplateList().size(), 2u);
    // A value of 0 without any items is a valid answer, so the update succeeds and the list
    // becomes empty. The queue object remains the same one through both replies.
    service().write(QStringLiteral("service/materials/Template/grouplist.xml"), "<list value=\"0\"/>");
    EXPECT_TRUE(manager.updateGroupTempalteList(QStringLiteral("000"), QString(), QString(), QString()));
    EXPECT_TRUE(manager.getGroupTemplateList().empty());
    EXPECT_EQ(manager.groupTempalteDataQueue(), queue);
}

TEST_F(LORGroupManagerTest, UnsafeGroupIdentifiersGetNoFolder)
{
    // Used as a folder name, this identifier would climb two levels up. The group still appears in
    // the list, but it gets neither a cache record nor a folder.
    service().write(QStringLiteral("service/materials/Template/grouplist.xml"),
                    groupList({{QStringLiteral("../../x"), QStringLiteral("Bad"), QStringLiteral("1"),
                                QStringLiteral("materials/Template/groups/group101.png")}}));
    LORGroupManager manager;
    ASSERT_TRUE(manager.updateGroupTempalteList(QStringLiteral("000"), QString(), QString(), QString()));
    EXPECT_EQ(manager.getGroupTemplateList().size(), 1u);
    EXPECT_TRUE(LORGroupManager::cacheTemplateGroupInfo().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(KROUtilsPaths::materialListPath() + QStringLiteral("/x")));
}

} // namespace
} // namespace lumora
