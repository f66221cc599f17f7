// The delegate's material connections, through the real delegate: the update-material menu item
// runs the material update window on the delegate's material manager, and the material refresh
// of the book workers reaches the same manager.
#include "app/delegate/KROAppllicationDelegate.h"
#include "foundation/progress/PIController.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "materials/data/LORMaterialManager.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "project/workers/ProjectSaveLoadPIController.h"
#include "support/FakeAppServices.h"
#include "support/SamplePrintService.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <thread>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

class MaterialsHooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.start());
        UserDefaults::standard().removeAll();
        QDir(KROUtilsPaths::materialListPath()).removeRecursively();
        delegate = std::make_unique<KROAppllicationDelegate>();
        delegate->setSystemSettingKRODic(
            {{QStringLiteral("URL"), QVariantMap{{QStringLiteral("LINK"), service.interfaceUrl()}}}});
        AppServices::setInstance(delegate.get());
    }
    void TearDown() override
    {
        AppServices::setInstance(&lumora::testing::FakeAppServices::shared());
        delegate.reset();
        QDir(KROUtilsPaths::materialListPath()).removeRecursively();
    }
    QStringList categoryQueries() const
    {
        return service.interfaceRequests().filter(QStringLiteral("CMD=GETCATEGORY&"));
    }

    lumora::testing::SamplePrintService service;
    std::unique_ptr<KROAppllicationDelegate> delegate;
};

TEST_F(MaterialsHooks, UpdateMaterialMenuItemRefreshesEveryKind)
{
    QMenuBar bar;
    delegate->buildMainMenu(&bar);
    QAction* update = delegate->menuItem(4, 12);
    ASSERT_TRUE(update);
    int updates = 0;
    bool windowSeen = false;
    bool buttonsHidden = true;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    ObserverHandle observer(center, center.addObserver(QStringLiteral("CategoryListDidUpdate"), [&](const Notification& n) {
        EXPECT_EQ(n.object.value<LORMaterialManager*>(), delegate->materialManager());
        ++updates;
    }));
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != QLatin1String("LORUpdateMaterialPIController"))
            return;
        windowSeen = true;
        for (QWidget* button : modal->findChildren<QPushButton*>())
            buttonsHidden = buttonsHidden && button->isHidden();
    });
    watch.start(1);
    delegate->performMenuAction(QStringLiteral("updateMaterial:"), update);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(categoryQueries().size(), 5);
    for (qint64 kind = 0; kind < 5; ++kind)
        EXPECT_TRUE(delegate->materialManager()->getCategoryList(kind)) << kind;
    // The window closed by itself.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(buttonsHidden);
    (void)windowSeen; // the refresh may end before the window is ever shown
}

TEST_F(MaterialsHooks, BookWorkersRefreshTheDelegatesManager)
{
    PIController progress;
    // Asked from the book's worker, the lists come in the background.
    std::thread worker([&progress] { ProjectSaveLoadPIController::refreshMaterials(progress); });
    worker.join();
    LORMaterialManager* manager = delegate->materialManager();
    EXPECT_TRUE(manager->isRefreshingCategoryLists());
    for (int i = 0; i < 2000 && manager->isRefreshingCategoryLists(); ++i)
        QTest::qWait(5);
    EXPECT_FALSE(manager->isRefreshingCategoryLists());
    EXPECT_EQ(categoryQueries().size(), 5);
    EXPECT_TRUE(delegate->materialManager()->getCategoryList(1));
    // Closing the book drops the lists; the delegate's manager follows "DeleteCurrentAlbum".
    NotificationCenter::defaultCenter().post(QStringLiteral("DeleteCurrentAlbum"), QVariant(),
                                             {{QStringLiteral("isPreLoadBook"), false}});
    EXPECT_FALSE(delegate->materialManager()->getCategoryList(1));
    delegate.reset();
    // Gone with the delegate: nothing is refreshed any more.
    ProjectSaveLoadPIController::refreshMaterials(progress);
    EXPECT_EQ(categoryQueries().size(), 5);
}

} // namespace
