/*
 * Drives the box template dialog through its public calls against real folders under the box root.
 * The fixture replaces the alert and the name prompt with scripted answers; a test then makes
 * folders, calls setPageObject to fill the lists and compares titles, selected index and disk.
 * Items 0 and 1 of the category list are fixed (no category and favourites), so a user's own
 * categories start at index 2. The two helpers further down build a page with a mount area and, on
 * request, a box in it, which is what saving needs.
 */
#include "foundation/utils/KROUtils.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "objects/KROBoxTemplate.h"
#include "output/box/BoxOutputView.h"
#include "output/box/BoxOutputWindowController.h"
#include "platform/Strings.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// The root comes from KROUtils and not from a TempDir, so it is wiped both before and after each
// test.
class BoxOutputDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = KROUtils::boxRootFolderPath();
        // A run that crashed never reached TearDown, so leftovers are removed here first.
        QDir(root).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(KROUtils::boxFavoriteFolderPath()));
        // The lambda reads the member at the time of the alert, so a test can change the reply
        // between two calls. 0 accepts and 1 declines.
        dialog.setAlertRunner([this](const PdfOutputAlert& a) {
            alerts << a.title;
            return answer;
        });
        // Acts like a user who tries again: each typed name goes through the dialog's own check,
        // the first accepted one is returned, and running out of names counts as cancelling.
        dialog.setNameAsker([this](const QString&, const std::function<bool(const QString&)>& check)
                                -> std::optional<QString> {
            for (const QString& name : typed)
                if (check(name))
                    return name;
            return std::nullopt;
        });
    }
    void TearDown() override { QDir(root).removeRecursively(); }
    void makeFolders(const QStringList& names)
    {
        for (const QString& n : names)
            ASSERT_TRUE(QDir(root).mkpath(n));
    }
    // Expected texts take the same lookup as the dialog's, so the tests do not depend on the
    // language.
    QString text(const char* key) { return localizedString(QString::fromLatin1(key)); }

    QString root;
    BoxOutputWindowController dialog;
    QStringList alerts;
    QStringList typed;
    int answer = 0;
};

} // namespace

TEST_F(BoxOutputDialog, OpensOnTheNoCategoryItemWithoutFolders)
{
    dialog.setPageObject(nullptr);
    EXPECT_EQ(dialog.categoryTitles(), (QStringList{text("STR_BOX_CATEGORY_NO"), text("STR_PAIN_BOX_FAVORITE")}));
    EXPECT_EQ(dialog.selectedCategoryIndex(), 0);
    // Without a category, templates go straight into the root folder.
    EXPECT_EQ(dialog.selectCategoryPath(), root);
    EXPECT_FALSE(dialog.deleteCategoryEnabled());
    EXPECT_FALSE(dialog.okEnabled()); // no page, no area
    dialog.selectCategory(1);
    EXPECT_FALSE(dialog.deleteCategoryEnabled());
}

TEST_F(BoxOutputDialog, CategoriesSkipHiddenAndFavouritesAndOpenOnTheFirstOwn)
{
    makeFolders({"Beta", ".hidden", "Alpha", "Gamma"});
    // A plain file in the root must not turn up as a category.
    QFile plain(root + "/notes.txt");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    dialog.setPageObject(nullptr);
    EXPECT_EQ(dialog.categoryTitles().mid(2), (QStringList{"Alpha", "Beta", "Gamma"}));
    // With a category of the user's own present, the dialog opens on it and not on item 0.
    EXPECT_EQ(dialog.selectedCategoryIndex(), 2);
    EXPECT_EQ(dialog.selectCategoryPath(), QDir(root).filePath("Alpha"));
    EXPECT_TRUE(dialog.deleteCategoryEnabled());
}

TEST_F(BoxOutputDialog, DeleteSelectsTheItemBeforeAndKeepsFixedItems)
{
    makeFolders({"Alpha", "Beta"});
    dialog.setPageObject(nullptr);
    // The list is no category, favourites, Alpha, Beta, so 3 is Beta. The reply 0 confirms the
    // deletion.
    dialog.selectCategory(3);
    dialog.deleteCategory();
    EXPECT_FALSE(QDir(root + "/Beta").exists());
    EXPECT_EQ(dialog.categoryTitles().size(), 3);
    EXPECT_EQ(dialog.selectedCategoryIndex(), 2);
    dialog.deleteCategory(); // the first own category: the favourites item follows
    EXPECT_FALSE(QDir(root + "/Alpha").exists());
    EXPECT_EQ(dialog.selectedCategoryIndex(), 1);
    EXPECT_FALSE(dialog.deleteCategoryEnabled());
    alerts.clear();
    // No alert at all means that the call stops before it asks for confirmation.
    dialog.deleteCategory(); // fixed items cannot be deleted
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(QDir(KROUtils::boxFavoriteFolderPath()).exists());

    // Declining the confirmation keeps the folder.
    makeFolders({"Keep"});
    // The folder was made behind the dialog's back, so item 2 exists only after the list is read
    // again.
    dialog.refleshCategory();
    dialog.selectCategory(2);
    answer = 1;
    dialog.deleteCategory();
    EXPECT_TRUE(QDir(root + "/Keep").exists());
}

TEST_F(BoxOutputDialog, FolderEventsRebuildAndKeepTheIndex)
{
    makeFolders({"Alpha", "Beta"});
    dialog.setPageObject(nullptr);
    dialog.selectCategory(3);
    makeFolders({"Aardvark"});
    dialog.catchObserveEventCallBack({root + "/"}, {1}); // flags not 0: ignored
    EXPECT_EQ(dialog.categoryTitles().size(), 4);
    // One matching pair is enough: the first path is foreign, the second is the root with flag 0.
    dialog.catchObserveEventCallBack({"/elsewhere/Other", root}, {0, 0});
    EXPECT_EQ(dialog.categoryTitles().size(), 5);
    // The index is kept, not the category: Aardvark sorts first, so item 3 is now Alpha where it
    // was Beta.
    EXPECT_EQ(dialog.selectedCategoryIndex(), 3);
    // Removed from outside: fewer items than the remembered index gives the last one.
    QDir(root + "/Alpha").removeRecursively();
    QDir(root + "/Beta").removeRecursively();
    // The dialog has not heard of the two removals yet, so its list still has five items and 4 can
    // be selected. After the event only the two fixed items remain and 4 falls to 1.
    dialog.selectCategory(4);
    QDir(root + "/Aardvark").removeRecursively();
    dialog.catchObserveEventCallBack({root}, {0});
    EXPECT_EQ(dialog.categoryTitles().size(), 2);
    EXPECT_EQ(dialog.selectedCategoryIndex(), 1);
}

TEST_F(BoxOutputDialog, NameChecksInOrder)
{
    dialog.setPageObject(nullptr);
    struct Case { QString name; const char* alert; bool ok; };
    const Case cases[] = {
        {"", "STR_BOX_INPUT_ERR_TITLE", false},
        {".start", "STR_BOX_FAILED_ERR_MAKE_CATEGORY_TITLE", false},
        {"a:b", "STR_BOX_FAILED_ERR_MAKE_CATEGORY_TITLE", false},
        {"a/b", "STR_BOX_FAILED_ERR_MAKE_CATEGORY_TITLE", false},
        {"fine", nullptr, true},
    };
    for (const Case& c : cases) {
        alerts.clear();
        EXPECT_EQ(dialog.isValidSaveNameString(c.name), c.ok) << c.name.toStdString();
        if (c.alert)
            EXPECT_EQ(alerts, QStringList{text(c.alert)}) << c.name.toStdString();
        else
            EXPECT_TRUE(alerts.isEmpty());
    }
    QFile existing(root + "/taken.txt");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    alerts.clear();
    answer = 0;
    // The check adds the extension before it looks, so "taken" meets taken.txt. The name itself is
    // fine, and the reply to the overwrite question decides.
    EXPECT_TRUE(dialog.isValidSaveNameString("taken"));
    answer = 1;
    EXPECT_FALSE(dialog.isValidSaveNameString("taken"));
    EXPECT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts.first(), text("STR_BOX_OVERWRITE_WARNING_TITLE"));

    struct FileCase { const char* name; const char* file; };
    // The extension is added unless the name has it in either case, and the typed case is kept.
    // Another extension does not count, so "a.png" gets a second one.
    const FileCase files[] = {{"a", "a.txt"}, {"a.TXT", "a.TXT"}, {"a.txt", "a.txt"}, {"a.png", "a.png.txt"}};
    for (const FileCase& f : files)
        EXPECT_EQ(BoxOutputWindowController::boxFileName(f.name), f.file);
}

TEST_F(BoxOutputDialog, NewCategoryIsSelectedAndADuplicateIsRefused)
{
    makeFolders({"Alpha"});
    dialog.setPageObject(nullptr);
    typed = {"Middle"};
    dialog.inputCategory();
    EXPECT_TRUE(QDir(root + "/Middle").exists());
    EXPECT_EQ(dialog.categoryTitles().value(dialog.selectedCategoryIndex()), "Middle");
    EXPECT_EQ(dialog.selectCategoryIdx(), dialog.selectedCategoryIndex());
    EXPECT_EQ(dialog.selectCategoryPath(), QDir(root).filePath("Middle"));
    EXPECT_TRUE(dialog.deleteCategoryEnabled());
    alerts.clear();
    typed = {"Alpha"};
    // "Alpha" fails the check, the asker runs out of names and the input ends as cancelled, so the
    // list keeps its four items.
    dialog.inputCategory();
    EXPECT_EQ(alerts, QStringList{text("STR_BOX_FAILED_ERR_MAKE_CATEGORY_TITLE")});
    EXPECT_EQ(dialog.categoryTitles().size(), 4);
}

namespace {
// The Max rectangle is 20 wider than the mount area on each side, and both lie inside the 1200 by
// 1000 page.
QVariantMap boxDialogArea()
{
    const QVariantMap mount{{"Offset", "a"},
                            {"BoxMountAreaBox", gfx::stringFromRect({100, 100, 1000, 800})},
                            {"BoxMountAreaMax", gfx::stringFromRect({80, 80, 1040, 840})}};
    return {{"BoxArea", "A01"}, {"BoxAreaName", "two-up"}, {"BoxMountArea", QVariantList{mount}}};
}

// At 25.4 dpi a pixel is one millimetre, which keeps the numbers readable: the box lies at 200,200
// with 300 by 200 pixels, inside the mount area. Without it the area is still listed but has
// nothing to save.
std::unique_ptr<KROPageObject> boxDialogPage(bool withBox)
{
    const QVariantMap description{
        {"WhiteBase", QVariantMap{{"Size", "{1200, 1000}"}, {"DPI", "25.4"}, {"OriginCoord", "{0, 0}"}}},
        {"FillArea", QVariantList{}},
        {"BoxArea", QVariantList{boxDialogArea()}},
        {"DataFile_ID", "layout"},
        {"Document_Name", "Page"}};
    auto page = std::make_unique<KROPageObject>(1, description, nullptr, false);
    if (withBox) {
        auto box = std::make_shared<KROBoxObject>();
        box->setRect({200000, 200000, 300000, 200000}); // micrometres: 200 px at 25.4 dpi
        page->addObjectNotUpdate(box);
    }
    return page;
}
} // namespace

TEST_F(BoxOutputDialog, SavesTheTemplateReadBackByTheReader)
{
    makeFolders({"Alpha"});
    auto page = boxDialogPage(true);
    dialog.setPageObject(page.get());
    ASSERT_EQ(dialog.areaTitles().size(), 1);
    ASSERT_TRUE(dialog.okEnabled());
    ASSERT_TRUE(dialog.boxOutputView()->hasOutputBox());
    // The empty name is refused with the single alert expected at the end, then "layout" is
    // accepted.
    typed = {"", "layout"};
    dialog.okInBoxOutputWin();
    EXPECT_EQ(dialog.result(), 1);
    const QString path = QDir(root).filePath("Alpha/layout.txt");
    const std::optional<QVariantMap> read = KROBoxTemplate::readBoxTemplateFile(path);
    ASSERT_TRUE(read.has_value());
    // The reader's map must equal the dialog's own, so no value or type may change on the way
    // through the file.
    EXPECT_EQ(*read, dialog.boxInfoDict());
    EXPECT_EQ(read->value("information").toMap().value("boxid").toString(), "A01");
    EXPECT_TRUE(read->contains("num1"));
    EXPECT_EQ(alerts, QStringList{text("STR_BOX_INPUT_ERR_TITLE")});
}

TEST_F(BoxOutputDialog, AnAreaWithoutBoxesKeepsOkDisabled)
{
    auto page = boxDialogPage(false);
    dialog.setPageObject(page.get());
    EXPECT_EQ(dialog.areaTitles().size(), 1);
    // The area is listed and drawn, but OK also needs a box in it.
    EXPECT_FALSE(dialog.okEnabled());
    EXPECT_FALSE(dialog.boxOutputView()->whitebaseRect().isEmpty()); // page and mount area still drawn
}
