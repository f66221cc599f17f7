/*
 * Takes the template save dialog through set-up, naming, watermark, lock, replacing and
 * cancelling. The fixture's open builds a dialog for a proposed path and lets it settle, and type
 * replaces the name as a user would. Pressing OK then either raises an alert, which the Scripted
 * dialog records, or ends with code 1 and the result in selectPath. Templates that a test wants to
 * choose are written before open, so they are on disk when the dialog first lists its folder.
 */
#include "project/dialogs/KROOpenSaveTempWindowController.h"

#include "platform/Strings.h"
#include "project/ProjectFileFixtures.h"
#include "project/dialogs/DialogTestSupport.h"
#include "project/dialogs/KROOpenSaveOutLineView.h"
#include "project/dialogs/KROOpenSaveOutlineModel.h"
#include "project/dialogs/KROOpenSaveTextField.h"
#include "project/dialogs/KROOpenSaveThumbnailView.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::testing;

namespace {

using Dialog = Scripted<KROOpenSaveTempWindowController>;

class TemplateDialogTest : public PlacesTest {
protected:
    // The proposal has to be set before awakeFromNib, because set-up takes the shown name from it.
    // Events run for 150 ms before waitIdle so that work put off by set-up gets its turn first.
    std::unique_ptr<Dialog> open(const QString& proposal)
    {
        auto d = std::make_unique<Dialog>();
        d->setDefaultFilePath(proposal);
        d->awakeFromNib();
        QTest::qWait(150);
        waitIdle(*d->thumbnailView());
        return d;
    }
    // Key presses insert at the cursor, so the old name is cleared first. Real key events are
    // sent, and the field's own edit handling runs as it does for a user.
    static void type(Dialog& d, const QString& text)
    {
        d.nameField()->clear();
        QTest::keyClicks(d.nameField(), text);
    }
    // Writes a complete project file, with a 60 x 80 thumbnail, so that the grid accepts it as a
    // template. Returns what write gives back, which the tests compare with selectPath.
    static QString writeTemplate(const QString& path)
    {
        ProjectFileParts parts;
        parts.thumbnail = markerJpeg(60, 80);
        return write(path, projectFileBytes(parts));
    }
};

TEST_F(TemplateDialogTest, SetUpShowsTheProposalWithoutItsExtension)
{
    std::unique_ptr<Dialog> d = open(documents() + QStringLiteral("/My Book.kvd"));
    EXPECT_EQ(d->windowTitle(), localizedString(QStringLiteral("STR_FILE_TEMPLATE_TITLE")));
    EXPECT_EQ(d->nameField()->text(), QStringLiteral("My Book"));
    // The whole name is selected, so the first key pressed replaces the proposal.
    EXPECT_EQ(d->nameField()->selectedText(), QStringLiteral("My Book"));
    EXPECT_EQ(d->watermarkText(), localizedString(QStringLiteral("STR_FILE_TEMPLATE_WATERMARK_DEFAULT")));
    EXPECT_FALSE(d->watermarkText().isEmpty());
    EXPECT_FALSE(d->lockCheckBox()->isChecked());
    EXPECT_FALSE(d->isLockObject());
    EXPECT_EQ(d->thumbnailView()->type(), 11);
    EXPECT_EQ(d->okButton()->text(), localizedString(QStringLiteral("STR_FILE_SAVE_BTN")));
}

// Whatever the name, the result ends in the template suffix exactly once and never keeps a
// project's ".kvd" before it.
TEST_F(TemplateDialogTest, SaveGivesATemplatePath)
{
    struct Case {
        const char* typed; // nullptr: the proposal untouched
        const char* result;
    };
    // A name without a known ending gets the suffix added, and ".v2" counts as part of the name.
    // An existing suffix is kept in the case it was typed, while ".kvd" is taken off first:
    // copy.kvd becomes copy, then copy.lortemplate.
    const Case cases[] = {
        {nullptr, "book.lortemplate"},      {"My Book", "My Book.lortemplate"},
        {"Mine.LORTEMPLATE", "Mine.LORTEMPLATE"}, {"copy.kvd", "copy.lortemplate"},
        {"notes.v2", "notes.v2.lortemplate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "untouched");
        // Each case needs a dialog of its own, since a successful OK ends it.
        std::unique_ptr<Dialog> d = open(documents() + QStringLiteral("/book.kvd"));
        if (c.typed)
            type(*d, QString::fromLatin1(c.typed));
        d->clickOkButton();
        EXPECT_TRUE(d->alerts.isEmpty());
        ASSERT_EQ(d->modalEndCode(), 1);
        EXPECT_EQ(d->selectPath(), documents() + QLatin1Char('/') + QString::fromLatin1(c.result));
        EXPECT_FALSE(d->selectPath().endsWith(QStringLiteral(".kvd.lortemplate"), Qt::CaseInsensitive));
    }
    // The static helper drops the project ending whatever its case: a.KVD in /x becomes
    // /x/a.lortemplate.
    EXPECT_EQ(KROOpenSaveTempWindowController::templatePath(QStringLiteral("/x"), QStringLiteral("a.KVD")),
              QStringLiteral("/x/a.lortemplate"));
}

TEST_F(TemplateDialogTest, EmptyWatermarkIsRefusedAlsoOnReturn)
{
    std::unique_ptr<Dialog> d = open(documents() + QStringLiteral("/book.kvd"));
    d->watermarkField()->clear();
    d->clickOkButton();
    // Return in the name field goes through the same check as the OK button, so the alert appears
    // a second time and the dialog still does not end.
    QTest::keyClick(d->nameField(), Qt::Key_Return);
    EXPECT_EQ(d->alertTitles(), (QStringList{QStringLiteral("STR_FILE_TEMPLATE_WARNING_WATERMARK"),
                                             QStringLiteral("STR_FILE_TEMPLATE_WARNING_WATERMARK")}));
    EXPECT_FALSE(d->modalEndCode());
}

TEST_F(TemplateDialogTest, NamesAreChecked)
{
    std::unique_ptr<Dialog> d = open(documents() + QStringLiteral("/book.kvd"));
    type(*d, QStringLiteral(".hidden"));
    d->clickOkButton();
    EXPECT_EQ(d->count(QStringLiteral("STR_COMMON_WARNING_TITLE"),
                       QStringLiteral("STR_FILE_CREATE_FOLDER_WARNING_SPECIAL_TEKENS")),
              1);
    // The refused name left the dialog open, so the same one is used for the empty name, which has
    // an alert of its own.
    d->nameField()->clear();
    d->clickOkButton();
    EXPECT_EQ(d->count(QStringLiteral("STR_FILE_TITL_WARNIG_FILE")), 1);
    EXPECT_FALSE(d->modalEndCode());
}

TEST_F(TemplateDialogTest, LockCheckboxTogglesTheFlag)
{
    std::unique_ptr<Dialog> d = open(documents() + QStringLiteral("/book.kvd"));
    // The box starts unchecked, so the first click sets the flag and the second takes it back.
    d->lockCheckBox()->click();
    EXPECT_TRUE(d->isLockObject());
    d->lockCheckBox()->click();
    EXPECT_FALSE(d->isLockObject());
}

TEST_F(TemplateDialogTest, TypingAfterChoosingATemplateInTheTreeSavesBesideIt)
{
    const QString folder = documents() + QStringLiteral("/templates");
    const QString existing = writeTemplate(folder + QStringLiteral("/old.lortemplate"));
    std::unique_ptr<Dialog> d = open(documents() + QStringLiteral("/book.kvd"));
    // The sidebar chose Documents, so the tree shows its contents: choose the template there.
    d->updateOutlineViewWithPath(folder);
    KROOpenSaveOutLineView* tree = d->outlineView();
    ASSERT_EQ(tree->model()->rowCount(), 1);
    tree->setCurrentIndex(tree->model()->index(0, 0));
    EXPECT_EQ(d->nameField()->text(), QStringLiteral("old"));
    EXPECT_EQ(d->selectPath(), existing);
    // Until here selectPath is the existing file. Typing has to give up that file but keep its
    // folder: falling back to the proposal would save in Documents, and keeping the choice would
    // overwrite old.lortemplate.
    type(*d, QStringLiteral("new"));
    d->clickOkButton();
    EXPECT_EQ(d->modalEndCode(), 1);
    EXPECT_EQ(d->selectPath(), folder + QStringLiteral("/new.lortemplate"));
}

TEST_F(TemplateDialogTest, ChoosingATemplateInTheGridAsksBeforeReplacingIt)
{
    const QString existing = writeTemplate(documents() + QStringLiteral("/design.lortemplate"));
    std::unique_ptr<Dialog> d = open(documents() + QStringLiteral("/book.kvd"));
    d->resize(900, 560);
    d->show();
    waitIdle(*d->thumbnailView());
    ASSERT_EQ(shownNames(*d->thumbnailView()), QStringList{QStringLiteral("design.lortemplate")});
    QTest::qWait(50);
    saveShot(*d, QStringLiteral("template-dialog.png"));
    // The cell rectangle is in the view's own coordinates, as the click position is. It is read
    // only after waitIdle, when the item exists.
    const QRectF cell = d->thumbnailView()->viewArray().first()->thumbnailDisps().backRect;
    QTest::mouseClick(d->thumbnailView(), Qt::LeftButton, {}, cell.center().toPoint());
    EXPECT_EQ(d->nameField()->text(), QStringLiteral("design"));
    d->clickOkButton();
    // OK on the name of an existing file asks exactly once. The question is answered with yes
    // here, so the dialog ends with 1 and the path is the file to be replaced.
    EXPECT_EQ(d->count(QStringLiteral("STR_FILE_OVERWRITE_WARNING_TITLE")), 1);
    EXPECT_EQ(d->modalEndCode(), 1);
    EXPECT_EQ(d->selectPath(), existing);
}

// Closing the window must give the same code as the Cancel button, so a caller can treat both
// alike.
TEST_F(TemplateDialogTest, CancelAndClosingEndWithZero)
{
    std::unique_ptr<Dialog> d = open(documents() + QStringLiteral("/book.kvd"));
    d->clickCancelButton();
    EXPECT_EQ(d->modalEndCode(), 0);
    std::unique_ptr<Dialog> closed = open(documents() + QStringLiteral("/book.kvd"));
    closed->show();
    closed->close();
    EXPECT_EQ(closed->modalEndCode(), 0);
}

} // namespace
