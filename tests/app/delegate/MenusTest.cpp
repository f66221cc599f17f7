// The menu bar: the validation table, the zoom submenu from the settings, test-mode visibility,
// the recent books after the property item and the setting commands.
#include "app/delegate/KROAppllicationDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "support/TempDir.h"

#include <filesystem>

#include <gtest/gtest.h>

using namespace lumora;
using D = KROAppllicationDelegate;

namespace {

// Checks the delegate's menus at two levels: static functions that turn a state or a settings map
// into an answer are called without a delegate, while the other menu tests build a real menu bar
// and fetch items by menu number and tag. UserDefaults is one store shared by the tests, so those
// that build a delegate clear it first. Notifications are gathered through observer handles whose
// lifetime ends the observation. The last test leaves menus aside and checks, on a temporary tree,
// how a shipped folder is merged into a user's folder.
TEST(Menus, ValidationTable)
{
    D::MenuState none;
    D::MenuState modal;
    // This state carries a book as well, so replaceByJPEG: is expected enabled here and disabled
    // for none. pageShown and keyWindow stay unset, so a refusal that differs from the book state,
    // as for closeProject:, does not by itself prove that modal is the cause.
    modal.modal = true;
    modal.book = true;
    D::MenuState book;
    book.book = true;
    book.pageShown = true;
    book.keyWindow = true;
    // Each state copies the one before and sets one more flag, so a changed answer comes from that
    // flag alone: saveProject: is disabled for book, enabled for edited and disabled again for
    // editingText.
    D::MenuState edited = book;
    edited.edited = true;
    D::MenuState editingText = edited;
    editingText.editingText = true;
    // The two product window states give opposite answers: at the top, creating and opening are
    // enabled and home: is not; away from it, home: is enabled and those are not.
    D::MenuState productTop;
    productTop.productWindow = true;
    productTop.productWindowAtTop = true;
    D::MenuState productStep;
    productStep.productWindow = true;

    struct Case {
        const char* action;
        D::MenuState state;
        bool enabled;
    } cases[] = {
        {"showAbout:", none, true},
        {"showAbout:", modal, false},
        {"openProjectHistory:", modal, false},
        {"createNewProject:", productTop, true},
        {"openTemplate:", productTop, true},
        {"openProject:", productTop, true},
        {"home:", productTop, false},
        {"createNewProject:", productStep, false},
        {"openProject:", productStep, false},
        {"home:", productStep, true},
        {"saveProject:", book, false},
        {"saveProject:", edited, true},
        {"saveProject:", editingText, false},
        {"saveProjectAsOtherName:", editingText, false},
        {"createNewProject:", editingText, false},
        {"openProject:", editingText, false},
        {"home:", editingText, false},
        {"saveProjectAsOtherName:", book, true},
        {"saveTemplateProject:", none, false},
        {"closeProject:", book, true},
        {"closeProject:", modal, false},
        {"order:", none, false},
        {"exportPdf:", book, true},
        {"replaceByJPEG:", modal, true},
        {"replaceByJPEG:", none, false},
        {"showRuler:", modal, true},
        {"unitByPixel:", none, true},
        {"magRatio:", book, true},
        {"magRatio:", none, false},
        {"magFit:", book, true},
        {"selectScaleMenuItem:", modal, false},
        {"magInput:", none, true},
        {"autoFittingOfImageSize:", none, true},
        {"undefinedAction:", book, false},
    };
    // The failure text names only the action, and several rows share one, so compare the expected
    // value as well to find the failing row. The last row expects an unknown action to be disabled
    // even with a book open.
    for (const Case& c : cases)
        EXPECT_EQ(D::menuActionEnabled(c.action, c.state), c.enabled) << c.action;
}

TEST(Menus, ZoomSubmenuFromTheSettings)
{
    // LEVELCNT says how many LEVELn keys are read, and the numbers come as strings. Here "-1"
    // becomes the fit entry, "100" becomes the "100%" entry and "0" becomes the input entry, in
    // the order of the keys.
    const auto entries = D::zoomMenuEntries(
        {{"ZOOMLEVEL", QVariantMap{{"LEVELCNT", "3"}, {"LEVEL0", "-1"}, {"LEVEL1", "100"}, {"LEVEL2", "0"}}}});
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], qMakePair(localizedString("STR_MENU_M_RATE_FIT"), QString("magFit:")));
    EXPECT_EQ(entries[1], qMakePair(QString("100%"), QString("selectScaleMenuItem:")));
    EXPECT_EQ(entries[2], qMakePair(localizedString("STR_MENU_M_RATE_INPUT"), QString("magInput:")));
    // A missing ZOOMLEVEL and a count of 0 lead to the same fallback: fit first, then input, with
    // no fixed percentages between them.
    for (const QVariantMap& settings : {QVariantMap{}, QVariantMap{{"ZOOMLEVEL", QVariantMap{{"LEVELCNT", "0"}}}}}) {
        const auto two = D::zoomMenuEntries(settings);
        ASSERT_EQ(two.size(), 2);
        EXPECT_EQ(two[0].second, "magFit:");
        EXPECT_EQ(two[1].second, "magInput:");
    }
    // The percentage is divided by 100 and held between 0.15 and 4.0: 10 would give 0.1 and is
    // raised to 0.15, 1000 would give 10.0 and is cut to 4.0, 250 passes as 2.5, and 15 sits
    // exactly on the lower limit.
    struct Case {
        qint64 percent;
        double posted;
    } cases[] = {{10, 0.15}, {1000, 4.0}, {250, 2.5}, {15, 0.15}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(D::zoomInputValue(c.percent), c.posted) << c.percent;
}

TEST(Menus, TestModeItemsAndZoomPostings)
{
    UserDefaults::standard().removeAll();
    for (const bool testMode : {false, true}) {
        // A new delegate and bar are made for each mode. Mode and zoom settings are in place
        // before buildMainMenu, so this test says nothing about changing either on a menu already
        // built.
        D delegate;
        delegate.setTestMode(testMode);
        delegate.setSystemSettingKRODic(
            {{"ZOOMLEVEL", QVariantMap{{"LEVELCNT", "3"}, {"LEVEL0", "-1"}, {"LEVEL1", "50"}, {"LEVEL2", "0"}}}});
        QMenuBar bar;
        delegate.buildMainMenu(&bar);
        for (const int tag : {3, 4, 5})
            EXPECT_EQ(delegate.menuItem(3, tag)->isVisible(), testMode) << "show " << tag;
        for (const int tag : {0, 1, 2, 3, 4, 5, 7, 8, 13, 14, 15, 16})
            EXPECT_EQ(delegate.menuItem(4, tag)->isVisible(), testMode) << "tool " << tag;
        // These tags must stay visible in both passes; together with the tags above they show that
        // test mode hides single items and not the whole menu.
        for (const int tag : {6, 9, 11, 12, 17})
            EXPECT_TRUE(delegate.menuItem(4, tag)->isVisible()) << "tool " << tag;
        EXPECT_EQ(delegate.menuItem(4, 3)->text(), localizedString("STR_MENU_M_EXPDF"));
        EXPECT_EQ(delegate.menuItem(1, 0)->text(), localizedString("STR_MENU_M_HOME"));

        QMenu* zoom = delegate.menuItem(3, 2)->menu();
        ASSERT_TRUE(zoom);
        ASSERT_EQ(zoom->actions().size(), 3);
        EXPECT_EQ(zoom->actions()[1]->text(), "50%");
        EXPECT_TRUE(zoom->actions()[1]->shortcut().isEmpty());
        QVariantList scales;
        NotificationCenter& center = NotificationCenter::defaultCenter();
        // The handle is declared after scales, so it is destroyed first and the lambda cannot be
        // called with a dangling reference. It also ends with each pass, which keeps an earlier
        // observer from seeing the next pass's postings.
        ObserverHandle observer(center, center.addObserver("ChangeScaleDocumentWindow",
                                                           [&](const Notification& n) { scales << n.object; }));
        // The percentage entry posts a factor, 50% as 0.5, while the fit entry posts -1.0 as its
        // marker. Triggering them in reverse menu order fixes which value lands at which index of
        // scales.
        zoom->actions()[1]->trigger();
        zoom->actions()[0]->trigger();
        ASSERT_EQ(scales.size(), 2);
        EXPECT_DOUBLE_EQ(scales[0].toDouble(), 0.5);
        EXPECT_DOUBLE_EQ(scales[1].toDouble(), -1.0);
    }
}

TEST(Menus, RecentBooksFollowThePropertyItem)
{
    UserDefaults::standard().removeAll();
    D delegate;
    QMenuBar bar;
    delegate.buildMainMenu(&bar);
    QAction* property = delegate.menuItem(1, 7);
    ASSERT_TRUE(property);
    // The menu is reached through the action's parent, so the property item has to be created as a
    // child of its QMenu.
    QMenu* file = qobject_cast<QMenu*>(property->parent());
    ASSERT_TRUE(file);
    // Validating the property item is what fills in the recent books; with an empty history it
    // must leave the item last in the menu.
    delegate.validateMenuItem(property);
    EXPECT_EQ(file->actions().back(), property) << "nothing after the property item without history";

    for (const char* path : {"/b/one.kvd", "/b/two.kvd", "/b/three.kvd"})
        delegate.setOpenedBookHistory(path);
    delegate.validateMenuItem(property);
    delegate.validateMenuItem(property); // rebuilt, not added twice
    QList<QAction*> items = file->actions();
    const qsizetype at = items.indexOf(property);
    // The menu ends with the property item at index at, a separator at at + 1 and three books at
    // at + 2 to at + 4, which makes at + 5 entries. A second validation that only appended would
    // give a larger size.
    ASSERT_EQ(items.size(), at + 5);
    EXPECT_TRUE(items[at + 1]->isSeparator());
    QStringList titles;
    for (qsizetype i = at + 2; i < items.size(); ++i)
        titles << items[i]->text();
    // Titles are the full paths in history order, with the book opened last at the top.
    EXPECT_EQ(titles, delegate.openBookHistory());
    EXPECT_EQ(titles.value(0), "/b/three.kvd");
}

TEST(Menus, SettingCommandsStoreAndAnnounce)
{
    UserDefaults::standard().removeAll();
    // The unit is stored before the delegate exists. Value 1 is what unitByMM: selects, so that
    // command finds nothing to change below, while unitByInch: stores 2 and posts "ToggleRuler".
    UserDefaults::standard().setObject("DocumentWindowSetting", QVariantMap{{"DocumentWindowRulerUnit", 1}});
    D delegate;
    QMenuBar bar;
    delegate.buildMainMenu(&bar);
    QStringList posted;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    std::vector<ObserverHandle> observers;
    for (const char* name : {"ToggleRuler", "ToggleGuideLine", "AutoEliminate"})
        observers.emplace_back(center, center.addObserver(name, [&](const Notification& n) { posted << n.name; }));

    delegate.performMenuAction("unitByMM:", nullptr);
    EXPECT_TRUE(posted.isEmpty()) << "the checked unit changes nothing";
    delegate.performMenuAction("unitByInch:", nullptr);
    EXPECT_EQ(posted, QStringList{"ToggleRuler"});
    EXPECT_EQ(UserDefaults::standard().dictionary("DocumentWindowSetting").value("DocumentWindowRulerUnit").toInt(), 2);

    QAction* ruler = delegate.menuItem(3, 0);
    // validateMenuItem brings the check mark in line with the stored setting. The visibility key
    // is absent at first and reads as false; the first trigger stores true, and the second stores
    // false again.
    delegate.validateMenuItem(ruler);
    EXPECT_FALSE(ruler->isChecked());
    ruler->trigger();
    EXPECT_TRUE(UserDefaults::standard().dictionary("DocumentWindowSetting").value("DocumentWindowVisibleRuler").toBool());
    delegate.validateMenuItem(ruler);
    EXPECT_TRUE(ruler->isChecked());
    ruler->trigger();
    EXPECT_FALSE(UserDefaults::standard().dictionary("DocumentWindowSetting").value("DocumentWindowVisibleRuler").toBool());

    QAction* marks = delegate.menuItem(3, 4);
    delegate.validateMenuItem(marks);
    marks->trigger();
    EXPECT_EQ(UserDefaults::standard().dictionary("DocumentWindowSetting").value("DocumentWindowMarkEliminateTxt").toInt(), 1);
    // Only the newest name is compared, because the ruler commands before it may have left entries
    // in the list.
    EXPECT_EQ(posted.back(), "AutoEliminate");
    // Clears the stored unit, ruler and mark settings so that later tests don't start with them.
    UserDefaults::standard().removeAll();
}

} // namespace

namespace {

// Shipped materials over the user's: same names replaced (also one folder down), the user's own
// entries kept, a file standing where the shipped folder has a folder replaced, modes normalised.
TEST(Menus, RestoringTheShippedMaterialsKeepsTheUsersOwn)
{
    lumora::testing::TempDir dir;
    const QString shipped = dir.path() + QStringLiteral("/shipped");
    const QString user = dir.path() + QStringLiteral("/user");
    dir.write(QStringLiteral("shipped/heart.png"), "shipped heart");
    dir.write(QStringLiteral("shipped/cat1/star.png"), "shipped star");
    dir.write(QStringLiteral("shipped/cat2/moon.png"), "shipped moon");
    dir.write(QStringLiteral("shipped/cat1/deep/far.png"), "two levels down");
    dir.write(QStringLiteral("user/heart.png"), "user's edited heart");
    dir.write(QStringLiteral("user/mine.png"), "user's own");
    dir.write(QStringLiteral("user/cat1/star.png"), "user's star");
    dir.write(QStringLiteral("user/cat1/extra.png"), "user's extra");
    dir.write(QStringLiteral("user/cat2"), "a file where a folder belongs");
    // The file starts as 0600, so finding 0644 later proves that modes are changed even on a
    // user's file that has no shipped counterpart.
    QFile(user + QStringLiteral("/mine.png")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    EXPECT_TRUE(D::replacePreset(user, shipped));
    EXPECT_EQ(dir.read(user + QStringLiteral("/heart.png")), QByteArray("shipped heart"));
    EXPECT_EQ(dir.read(user + QStringLiteral("/cat1/star.png")), QByteArray("shipped star"));
    EXPECT_EQ(dir.read(user + QStringLiteral("/cat1/extra.png")), QByteArray("user's extra"));
    EXPECT_EQ(dir.read(user + QStringLiteral("/mine.png")), QByteArray("user's own"));
    // The merge goes one folder down and no further: cat1/star.png is copied, but the folder
    // cat1/deep is not created.
    EXPECT_FALSE(QFileInfo::exists(user + QStringLiteral("/cat1/deep")));
    // No file with the ".preset-copy" suffix may be left beside the replaced one.
    EXPECT_FALSE(QFileInfo::exists(user + QStringLiteral("/heart.png.preset-copy")));
    EXPECT_EQ(dir.read(user + QStringLiteral("/cat2/moon.png")), QByteArray("shipped moon"));
    const auto modeOf = [](const QString& path) {
        return std::filesystem::status(path.toStdString()).permissions() & std::filesystem::perms::mask;
    };
    EXPECT_EQ(modeOf(user + QStringLiteral("/mine.png")), std::filesystem::perms(0644));
    EXPECT_EQ(modeOf(user + QStringLiteral("/cat1")), std::filesystem::perms(0755));

    // A missing user folder is made; a missing shipped folder changes nothing.
    EXPECT_TRUE(D::replacePreset(dir.path() + QStringLiteral("/fresh"), shipped));
    EXPECT_EQ(dir.read(dir.path() + QStringLiteral("/fresh/cat2/moon.png")), QByteArray("shipped moon"));
    // A missing source returns false, and the read that follows shows that the user's folder was
    // not emptied on the way.
    EXPECT_FALSE(D::replacePreset(user, dir.path() + QStringLiteral("/none")));
    EXPECT_EQ(dir.read(user + QStringLiteral("/mine.png")), QByteArray("user's own"));
}

} // namespace
