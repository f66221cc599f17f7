/*
 * Exercises the file dialogs' folder tree, volume list, sidebar, name field, tree menus and cell
 * geometry, with entries made on disk where a test needs them. The tree is reached through static
 * calls on Node: rootAt points it at a folder and rootNames reads back its top level. Tests that
 * wake a window controller set the display type first and then call awakeFromNib, after which
 * sidebar and tree can be queried. They also call waitIdle on its thumbnail view before they
 * finish, because showing a folder starts a listing there.
 */
#include "project/dialogs/KROOpenSaveBaseNode.h"
#include "project/dialogs/KROOpenSaveImageAndTextCell.h"
#include "project/dialogs/KROOpenSaveOutLineView.h"
#include "project/dialogs/KROOpenSaveTextField.h"
#include "project/dialogs/KROOpenSaveThumbnailView.h"
#include "project/dialogs/KROOpenSaveVolumes.h"
#include "project/dialogs/KROOpenSaveWindowController.h"

#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "project/dialogs/DialogTestSupport.h"
#include "support/FakeAppServices.h"
#include "support/TempDir.h"

#include <QAction>
#include <QMenu>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::testing;
using Node = KROOpenSaveBaseNode;

namespace {

// Walks the indices up to numberOfRootItem, so the names come back in the order the tree holds
// them. Every index below that count must yield a node, since the result is dereferenced
// unchecked.
QStringList rootNames()
{
    QStringList names;
    for (qint64 i = 0; i < Node::numberOfRootItem(); ++i)
        names.append(Node::rootItemOfIndex(i)->relative());
    return names;
}

// The root items are reached through static calls and so are not tied to a single test. Releasing
// them after the switch makes the next query start from the new folder.
void rootAt(const QString& folder)
{
    Node::setRootDirectory(folder);
    Node::releaseRootItems();
}

TEST(FileDialogTree, EntriesSortWithoutRegardToCaseAndHideDotNames)
{
    TempDir dir;
    for (const char* name : {".hidden", "b", "a.txt"})
        write(dir.file(QString::fromLatin1(name)));
    QDir().mkpath(dir.file(QStringLiteral("A")));
    rootAt(dir.path());
    EXPECT_EQ(rootNames(), (QStringList{QStringLiteral("A"), QStringLiteral("a.txt"), QStringLiteral("b")}));
    // The name with a leading dot is left out, so three entries take the indices 0 to 2. Index 3
    // is the first one past the end and gives a null node.
    EXPECT_EQ(Node::rootItemOfIndex(3), nullptr);
    // A root folder that does not exist counts as an empty one.
    rootAt(dir.file(QStringLiteral("missing")));
    EXPECT_TRUE(rootNames().isEmpty());
}

TEST(FileDialogTree, ChildrenAreReadOnceAndFilesHaveNoChildList)
{
    TempDir dir;
    write(dir.file(QStringLiteral("folder/inner/x.jpg")));
    write(dir.file(QStringLiteral("folder/.only-hidden/.secret")));
    write(dir.file(QStringLiteral("file.txt")));
    rootAt(dir.path());
    ASSERT_EQ(rootNames(), (QStringList{QStringLiteral("file.txt"), QStringLiteral("folder")}));
    Node::NodePtr file = Node::rootItemOfIndex(0);
    Node::NodePtr folder = Node::rootItemOfIndex(1);
    // A file answers -1, not 0, so code that uses the count must be ready for a negative value. A
    // loop like the one in rootNames simply does not run.
    EXPECT_EQ(file->numberOfChildren(), -1);
    EXPECT_FALSE(file->hasChildren());
    EXPECT_TRUE(folder->hasChild());
    ASSERT_EQ(folder->numberOfChildren(), 1); // ".only-hidden" is not shown
    Node::NodePtr inner = folder->childAtIndex(0);
    EXPECT_EQ(inner->urlString(), dir.file(QStringLiteral("folder/inner")));
    // The parent is compared as a pointer: the child leads back to the very node it was read from,
    // not to an equal copy.
    EXPECT_EQ(inner->parent(), folder.get());
    // A folder whose entries are all hidden cannot be expanded.
    write(dir.file(QStringLiteral("hiddenonly/.a")));
    // This folder is written after the top level was read, so its node is built straight from the
    // path, with no parent, and not looked up in the tree.
    EXPECT_FALSE(Node::initWithPath(dir.file(QStringLiteral("hiddenonly")), nullptr)->hasChild());
    // Found by path through the tree, and the registry keeps every top-level node.
    EXPECT_EQ(Node::findItemByPath(dir.file(QStringLiteral("folder/inner/x.jpg")))->relative(),
              QStringLiteral("x.jpg"));
    // Compares the nodes themselves, not their paths: the lookup must hand back the same object
    // that rootItemOfIndex gave above.
    EXPECT_EQ(Node::FindFileSystemItemPath(dir.file(QStringLiteral("folder"))), folder);
}

TEST(FileDialogTree, TopLevelEntriesByNameAndOwner)
{
    struct Case {
        const char* name;
        const char* owner;
        const char* user;
        bool shown;
    };
    // Name and owner both count. For alice, the root-owned home, media and usr are shown, while
    // etc and boot are not. For data the owner decides: alice's own and bob's are shown to alice,
    // and root's is shown to root but not when the user name is empty.
    const Case cases[] = {
        {"home", "root", "alice", true},  {"media", "root", "alice", true}, {"usr", "root", "alice", true},
        {"etc", "root", "alice", false},  {"boot", "root", "alice", false}, {"data", "alice", "alice", true},
        {"data", "bob", "alice", true},   {"data", "root", "root", true},   {"data", "root", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Node::isEnableTopLevelEntry(QString::fromLatin1(c.name), QString::fromLatin1(c.owner),
                                              QString::fromLatin1(c.user)),
                  c.shown)
            << c.name << " " << c.owner << " " << c.user;
    // The refusal of names such as etc holds for top-level entries only, so /some/folder/etc
    // passes. A leading dot is refused at the top as well as deeper down.
    EXPECT_TRUE(Node::isEnableChild(QStringLiteral("/home")));
    EXPECT_TRUE(Node::isEnableChild(QStringLiteral("/some/folder/etc")));
    EXPECT_FALSE(Node::isEnableChild(QStringLiteral("/some/folder/.cache")));
    EXPECT_FALSE(Node::isEnableChild(QStringLiteral("/.dockerenv")));
}

TEST(FileDialogVolumes, DevicesAreTheStartupVolumeAndTheUsersMounts)
{
    using V = KROOpenSaveVolumes::Volume;
    // The third value tells whether the volume is ready: /mnt/notready lies beside /mnt/backup and
    // also has a disk device, but its flag is false and it is dropped.
    const QList<V> mounted{
        {QStringLiteral("/"), "overlay", true},
        {QStringLiteral("/proc"), "proc", true},
        {QStringLiteral("/boot"), "/dev/sda1", true},
        {QStringLiteral("/media/alice/USB"), "/dev/sdb1", true},
        {QStringLiteral("/run/media/alice/CARD"), "/dev/mmcblk0p1", true},
        {QStringLiteral("/mnt/backup"), "/dev/sdc1", true},
        {QStringLiteral("/mnt/notready"), "/dev/sdd1", false},
        {QStringLiteral("/media/alice/tmp"), "tmpfs", true},
    };
    // The startup volume stays although its device is an overlay. The others must be mounted below
    // /media, /run/media or /mnt and have a real device: /boot fails on its place,
    // /media/alice/tmp on its tmpfs. The result keeps the order of the input.
    EXPECT_EQ(KROOpenSaveVolumes::localVolumePaths(mounted),
              (QStringList{QStringLiteral("/"), QStringLiteral("/media/alice/USB"),
                           QStringLiteral("/run/media/alice/CARD"), QStringLiteral("/mnt/backup")}));
    EXPECT_TRUE(KROOpenSaveVolumes::isRemovableMountPath(QStringLiteral("/media/alice/USB")));
    EXPECT_FALSE(KROOpenSaveVolumes::isRemovableMountPath(QStringLiteral("/")));
    // The path begins with the letters of /media but does not lie below it, so a plain comparison
    // of the first characters would give the wrong answer.
    EXPECT_FALSE(KROOpenSaveVolumes::isRemovableMountPath(QStringLiteral("/mediate")));
    // These two checks ask the running machine instead of the table, so the second one needs a
    // temporary folder on a fixed volume.
    EXPECT_TRUE(KROOpenSaveVolumes::mountedLocalVolumePaths().contains(QStringLiteral("/")));
    EXPECT_TRUE(KROOpenSaveVolumes::isOnFixedVolume(QDir::tempPath()));
}

// Gives the tests that need the place folders of PlacesTest a suite name of their own.
class SidebarTest : public PlacesTest {};

TEST_F(SidebarTest, SectionsListDevicesThenHomeDesktopDocumentsPictures)
{
    Scripted<KROOpenSaveWindowController> d;
    d.setDisplayType(13); // starts in ~/Documents
    d.awakeFromNib();
    const Node::NodeList& sections = d.shortcutContents();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0]->nodeTitle(), localizedString(QStringLiteral("STR_FILE_SAVE_DEVICES")));
    EXPECT_EQ(sections[1]->nodeTitle(), localizedString(QStringLiteral("STR_FILE_SAVE_PLACES")));
    EXPECT_TRUE(d.isSpecialGroup(sections[0].get()));
    QStringList places;
    for (const Node::NodePtr& entry : sections[1]->children()) {
        places.append(entry->urlString());
        EXPECT_TRUE(entry->isLeaf());
        EXPECT_FALSE(d.isSpecialGroup(entry.get()));
    }
    EXPECT_EQ(places, (QStringList{home(), desktop(), documents(), pictures()}));
    // Headings cannot be chosen; the Documents entry is, counted after the devices.
    EXPECT_FALSE(d.outlineViewShouldSelectItem(d.shortcutOutlineView(), sections[0].get()));
    // Rows count from 0 and include the headings. With n devices, row 0 is the first heading, rows
    // 1 to n are the devices, row n + 1 is the second heading, and Documents is the third entry
    // after it: n + 1 + 3 = n + 4. One device gives row 5.
    EXPECT_EQ(d.selectedShortcutRow(), int(sections[0]->children().size()) + 4);
    EXPECT_EQ(d.selectedShortcutNode()->urlString(), documents());
    // Nothing selected is not a state the sidebar takes.
    d.shortcutOutlineView()->clearSelection();
    // Clearing the selection must bring the same entry back, so code that asks for the selected
    // node after set-up can count on getting one.
    ASSERT_NE(d.selectedShortcutNode(), nullptr);
    EXPECT_EQ(d.selectedShortcutNode()->urlString(), documents());
    waitIdle(*d.thumbnailView());
}

TEST_F(SidebarTest, FoldersWithUsablePicturesAreBold)
{
    writePicture(pictures() + QStringLiteral("/with/a.jpg"));
    write(pictures() + QStringLiteral("/without/notes.txt"));
    // The only picture here has a dot name and does not count, so the folder stays in normal type
    // like the one that holds just a text file.
    write(pictures() + QStringLiteral("/hidden/.b.jpg"));
    Scripted<KROOpenSaveWindowController> d;
    d.setDisplayType(6);
    d.awakeFromNib();
    waitIdle(*d.thumbnailView());
    // The row checks below rely on this order: hidden is 0, with is 1, without is 2. The folder
    // called hidden is listed because its own name has no leading dot.
    ASSERT_EQ(rootNames(), (QStringList{QStringLiteral("hidden"), QStringLiteral("with"), QStringLiteral("without")}));
    EXPECT_FALSE(d.isBoldText(Node::rootItemOfIndex(0).get()));
    EXPECT_TRUE(d.isBoldText(Node::rootItemOfIndex(1).get()));
    EXPECT_FALSE(d.isBoldText(Node::rootItemOfIndex(2).get()));
    // Read after isBoldText was asked for the same nodes: the status held in the node must agree
    // with the answer given for it.
    EXPECT_EQ(Node::rootItemOfIndex(1)->boldStatus(), Node::kBoldBold);
    EXPECT_EQ(Node::rootItemOfIndex(2)->boldStatus(), Node::kBoldNormal);
}

// Display types 6 and 9 agree on all three nodes: an existing file is refused, while a folder and
// a path with nothing behind it are accepted. Neither controller is woken, so isSelectText has to
// work before awakeFromNib.
TEST_F(SidebarTest, SelectabilityFollowsWhatIsChosen)
{
    const QString file = write(pictures() + QStringLiteral("/a.jpg"));
    QDir().mkpath(pictures() + QStringLiteral("/folder"));
    Scripted<KROOpenSaveWindowController> files;
    files.setDisplayType(6);
    Scripted<KROOpenSaveWindowController> folders;
    folders.setDisplayType(9);
    Node::NodePtr fileNode = Node::initWithPath(file, nullptr);
    Node::NodePtr folderNode = Node::initWithPath(pictures() + QStringLiteral("/folder"), nullptr);
    Node::NodePtr gone = Node::initWithPath(pictures() + QStringLiteral("/gone"), nullptr);
    EXPECT_FALSE(files.isSelectText(fileNode.get()));
    EXPECT_TRUE(files.isSelectText(folderNode.get()));
    EXPECT_TRUE(files.isSelectText(gone.get()));
    EXPECT_FALSE(folders.isSelectText(fileNode.get()));
    EXPECT_TRUE(folders.isSelectText(folderNode.get()));
    EXPECT_TRUE(folders.isSelectText(gone.get()));
}

TEST(FileDialogNameField, ReturnPostsTheTextAndTabPostsNothing)
{
    KROOpenSaveTextField field;
    QStringList posted;
    // The last argument limits the observer to notifications sent by this field. The typed text
    // travels as the notification's object.
    ObserverHandle observer(NotificationCenter::defaultCenter(),
                            NotificationCenter::defaultCenter().addObserver(
                                KROOpenSaveTextField::kUpdateOutlineViewNotification,
                                [&](const Notification& n) { posted.append(n.object.toString()); }, &field));
    QTest::keyClicks(&field, QStringLiteral("/some/folder"));
    EXPECT_TRUE(field.isEditing());
    // Tab is pressed before Return so that the list can be seen empty in between. The single entry
    // afterwards shows that Return posts once and that Tab left the text as it was.
    QTest::keyClick(&field, Qt::Key_Tab);
    EXPECT_TRUE(posted.isEmpty());
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(posted, QStringList{QStringLiteral("/some/folder")});
    EXPECT_FALSE(field.isEditing());
}

TEST(FileDialogTreeMenu, NewFolderNamesAreCheckedBeforeTheFolderIsMade)
{
    TempDir dir;
    QDir().mkpath(dir.file(QStringLiteral("exists")));
    FakeAppServices& services = FakeAppServices::shared();
    KROOpenSaveOutLineView tree;
    QStringList alerts;
    QString rootedAt;
    // Alerts are recorded by their message and answered at once, so no window waits for a click.
    tree.setAlertHandler([&](const KROOpenSaveAlert& a) {
        alerts.append(a.message);
        return true;
    });
    tree.setFolderMadeHandler([&](const QString& folder) { rootedAt = folder; });
    struct Case {
        const char* name;
        int code;
        const char* alert; // nullptr: made, or nothing for a cancelled entry
    };
    // Code 1 confirms the entry and 0 cancels it. An empty name, a leading dot, a slash and a name
    // already taken raise one alert each. The cancelled case raises none and makes no folder,
    // although the entry window did hand back a name.
    const Case cases[] = {
        {"", 1, "STR_FILE_CREATE_FOLDER_WARNING_CHARACTER"},
        {".dot", 1, "STR_FILE_CREATE_FOLDER_WARNING_SPECIAL_TEKENS"},
        {"a/b", 1, "STR_FILE_CREATE_FOLDER_WARNING_SPECIAL_TEKENS"},
        {"exists", 1, "STR_FILE_CREATE_FOLDER_WARNING_FOR_FOLDER_ONE_SAVE"},
        {"ignored", 0, nullptr},
        {"New", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        rootedAt.clear();
        services.enterWindow = [&](const QString& title, QString* value) {
            EXPECT_EQ(title, localizedString(QStringLiteral("STR_FILE_CREATE_FOLDER")));
            *value = QString::fromLatin1(c.name);
            return c.code;
        };
        // The menu is never shown: its one action goes straight to handleAddFolder. The folder to
        // work in travels with the action, so the handler needs no other argument.
        std::unique_ptr<QMenu> menu = tree.makeAddFolderMenu(dir.path());
        ASSERT_EQ(menu->actions().size(), 1);
        tree.handleAddFolder(menu->actions().first());
        EXPECT_EQ(alerts, c.alert ? QStringList{QString::fromLatin1(c.alert)} : QStringList());
    }
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("New"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("ignored"))));
    // Making New is the last case, and rootedAt is cleared at the start of each one, so this value
    // comes from it. The handler receives the parent folder, not the path of the folder just made.
    EXPECT_EQ(rootedAt, dir.path());
    // The shared services outlive this test, while enterWindow still refers to an entry of the
    // local table. It has to be dropped before that table goes out of scope.
    services.reset();
}

TEST(FileDialogTreeMenu, MenusAppearOnFoldersAndBelowTheRows)
{
    TempDir dir;
    QDir().mkpath(dir.file(QStringLiteral("folder")));
    write(dir.file(QStringLiteral("notes.txt")));
    Scripted<KROOpenSaveWindowController> d;
    d.setDisplayType(6);
    d.awakeFromNib();
    // Replaces the folder the dialog opened with, so that the tree holds exactly two rows, the
    // folder at 0 and the text file at 1.
    d.updateOutlineViewWithPath(dir.path());
    d.resize(900, 560);
    d.show();
    // Row rectangles and viewport height are only meaningful once the window is laid out, so
    // events run for a moment after show and before they are read.
    QTest::qWait(20);
    KROOpenSaveOutLineView* tree = d.outlineView();
    ASSERT_EQ(tree->model()->rowCount(), 2);
    const QRect folderRow = tree->visualRect(tree->model()->index(0, 0));
    const QRect fileRow = tree->visualRect(tree->model()->index(1, 0));
    std::unique_ptr<QMenu> onFolder = tree->menuForEvent(folderRow.center());
    ASSERT_TRUE(onFolder);
    EXPECT_EQ(onFolder->actions().first()->data().toString(), dir.file(QStringLiteral("folder")));
    // Asking for the menu also selects the row under the pointer, so tree selection and menu speak
    // of the same folder.
    EXPECT_EQ(d.selectedTreeNode()->urlString(), dir.file(QStringLiteral("folder")));
    EXPECT_FALSE(tree->menuForEvent(fileRow.center()));
    // A point 3 pixels above the bottom of the viewport lies below both rows. With no row hit, the
    // menu is for the folder the tree itself shows.
    std::unique_ptr<QMenu> below = tree->menuForEvent(QPoint(5, tree->viewport()->height() - 3));
    ASSERT_TRUE(below);
    EXPECT_EQ(below->actions().first()->data().toString(), dir.path());
    waitIdle(*d.thumbnailView());
}

TEST(FileDialogCell, IconAndTitleLayout)
{
    using Cell = KROOpenSaveImageAndTextCell;
    const QRect frame(10, 20, 150, 18);
    // The icon is 16 x 16 and centred in the row height of 18: (18 - 16) / 2 = 1, so y is 20 + 1 =
    // 21, and x is 14.
    EXPECT_EQ(Cell::imageRect(frame), QRect(10 + 3 + 1, 21, 16, 16));
    // An icon takes 19 from the left and from the width, giving 150 - 19 = 131. The further shift
    // of 2 is not taken from the width, so with or without an icon the text ends 2 beyond the
    // frame.
    EXPECT_EQ(Cell::textRect(frame, true), QRect(10 + 19 + 2, 20, 150 - 19, 18));
    EXPECT_EQ(Cell::textRect(frame, false), frame.translated(2, 0));
    // The title starts 2 further right than the text, at 33, and loses 2 at top and bottom: 18 - 4
    // = 14.
    EXPECT_EQ(Cell::titleRectForBounds(frame, true), QRect(10 + 19 + 4, 22, 150 - 19, 14));
    // A title 14 high in a row of 24 is centred: (24 - 14) / 2 = 5.
    EXPECT_EQ(Cell::groupTitleRect(QRect(0, 0, 100, 24), 14), QRect(0, 5, 100, 14));
    // A heading is told by having a title but no icon. A cell with neither is not a heading.
    EXPECT_TRUE(Cell::isGroupCell(QIcon(), QStringLiteral("PLACES")));
    EXPECT_FALSE(Cell::isGroupCell(QIcon(), QString()));
}

} // namespace
