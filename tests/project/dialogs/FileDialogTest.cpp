/*
 * Drives the open/save dialog through its widgets against real folders on disk and checks what it
 * shows, asks and returns. PlacesTest empties the sidebar folders and forgets the remembered
 * folder before each test, and the `open` helper then brings up a dialog of a given type with an
 * optional proposed path. Tests type a name, press Return, click OK or pick from the grid or path
 * bar, and then read the recorded alerts, `selectPath` and `modalEndCode`. An unset end code means
 * the dialog is still open, 1 means accepted and 0 cancelled. Alerts never block, because Scripted
 * answers them at once, with the default button unless a test sets `answer` before the action that
 * raises the alert.
 */
#include "project/dialogs/KROOpenSaveWindowController.h"

#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "project/dialogs/DialogTestSupport.h"
#include "project/dialogs/KROOpenSavePathControl.h"
#include "project/dialogs/KROOpenSaveTextField.h"
#include "project/dialogs/KROOpenSaveThumbnailView.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::testing;

namespace {

using Dialog = Scripted<KROOpenSaveWindowController>;

// PlacesTest has already recreated the desktop, documents and pictures folders empty, so the
// folder a dialog starts in depends on its type and proposal unless a test stores a remembered
// folder itself.
class FileDialogTest : public PlacesTest {
protected:
    // A dialog of the type, set up, with its delayed default selection and first listing done.
    std::unique_ptr<Dialog> open(qint64 type, const QString& proposal = QString())
    {
        // The type goes first because it sets the flags, suffix and start folder. The proposal
        // follows, and both must be in place before awakeFromNib starts the selection and the
        // listing.
        auto dialog = std::make_unique<Dialog>();
        dialog->setDisplayType(type);
        // The default argument is a null string, so a call without a proposal leaves the dialog's
        // own start path alone.
        if (!proposal.isNull())
            dialog->setDefaultFilePath(proposal);
        dialog->awakeFromNib();
        // The fixed wait has to come before waitIdle: the delayed selection needs the event loop
        // to run, and a grid that is idle before that selection says nothing about the first
        // listing.
        QTest::qWait(150);
        waitIdle(*dialog->thumbnailView());
        return dialog;
    }
    static void type(Dialog& dialog, const QString& text)
    {
        // A dialog usually opens with a proposed name or path in the field, so it is cleared
        // first. The text then arrives as single key presses, the way a user would enter it, and
        // not through a setter.
        dialog.nameField()->clear();
        QTest::keyClicks(dialog.nameField(), text);
    }
};

TEST_F(FileDialogTest, DisplayTypesSetFlagsFolderTitleAndGrid)
{
    // One row holds what setDisplayType must produce for a type. An empty `folder` means the type
    // has no start folder of its own, and `title` and `label` are string keys that are localized
    // before the comparison.
    struct Row {
        qint64 type;
        bool open, files, folders, typed, subfolderBox;
        const char* suffix; // "-" for none set
        QString folder;
        const char* title;
        const char* label;
        qint64 kind;
        bool selectable, multi;
    };
    // Some rules run through these rows: the grid is selectable exactly where files can be chosen,
    // a path can be typed exactly where folders can be chosen, and only type 12 allows several
    // items. Type 14 can choose neither files nor folders. A new type needs a row here with all of
    // its values.
    const Row rows[] = {
        {0, true, true, false, false, false, "-", desktop(), "STR_MENU_M_OPEN", "STR_FILE_FILE_PATH", 7, true, false},
        {1, false, true, false, false, false, "-", desktop(), "STR_MENU_M_SAVE", "STR_FILE_FILE_PATH", 7, true, false},
        {2, true, false, true, true, false, "", pictures(), "STR_FILE_TITL_SELECT", "STR_FILE_FOLDER_PATH", 0, false,
         false},
        {3, false, true, false, false, false, ".pdf", documents(), "STR_FILE_TITL_PDF", "STR_FILE_FILE_PATH", 8, true,
         false},
        {4, false, true, false, false, false, "-", desktop(), "STR_MENU_P_EXPORT_PAGEDATA", "STR_FILE_FILE_PATH", 9,
         true, false},
        {5, true, true, false, false, false, "-", desktop(), "STR_MENU_P_REPRACE_PAGEDATA", "STR_FILE_FILE_PATH", 9,
         true, false},
        {6, false, true, false, false, false, ".jpg", pictures(), "STR_MENU_P_EXPORT_JPEG", "STR_FILE_FILE_PATH", 10,
         true, false},
        {7, false, false, true, true, false, ".jpg", pictures(), "STR_MENU_P_EXPORT_JPEG", "STR_FILE_FOLDER_PATH", 10,
         false, false},
        {8, true, true, false, false, false, ".jpg", pictures(), "STR_MENU_P_REPRACE_JPEG", "STR_FILE_FILE_PATH", 10,
         true, false},
        {9, true, false, true, true, false, ".jpg", pictures(), "STR_MENU_P_REPRACE_JPEG", "STR_FILE_FOLDER_PATH", 10,
         false, false},
        {10, false, false, true, true, false, "-", desktop(), "STR_MENU_P_EXPORT_PAGEDATA", "STR_FILE_FILE_PATH", 9,
         false, false},
        {11, true, false, true, true, true, "", QString(), "STR_FILE_TITL_SELECT", "STR_FILE_FOLDER_PATH", 0, false,
         false},
        {12, true, true, false, false, false, "", QString(), "STR_FILE_TITL_SELECT_GRAPHIC_FILE", "STR_FILE_FILE_PATH",
         10, true, true},
        {13, false, true, false, false, false, ".tsv", documents(), "STR_MENU_EXPORT_TEXTINFO", "STR_FILE_FILE_PATH",
         10, true, false},
        {14, true, false, false, false, false, "-", QString(), "STR_FILE_TITL_SELECT", "STR_FILE_FOLDER_PATH", 0, false,
         false},
    };
    for (const Row& r : rows) {
        // Puts the type number into each failure message, since all rows share the same checks.
        SCOPED_TRACE(r.type);
        std::unique_ptr<Dialog> d = open(r.type);
        EXPECT_EQ(d->isOpen(), r.open);
        EXPECT_EQ(d->canChooseFiles(), r.files);
        EXPECT_EQ(d->canChooseDirectories(), r.folders);
        EXPECT_EQ(d->canInputDirectories(), r.typed);
        // The dialog is not shown in this test, so isVisible would be false for every type.
        // isVisibleTo tells whether the box would appear together with the dialog.
        EXPECT_EQ(d->addSubFolderCheckBox()->isVisibleTo(d.get()), r.subfolderBox);
        // QString treats null and empty as equal in a comparison, so an unset suffix has to be
        // checked with isNull.
        if (QByteArray(r.suffix) == "-")
            EXPECT_TRUE(d->sfxStr().isNull());
        else
            EXPECT_EQ(d->sfxStr(), QString::fromLatin1(r.suffix));
        EXPECT_EQ(d->defaultPath(), r.folder);
        EXPECT_EQ(d->windowTitle(), localizedString(QString::fromLatin1(r.title)));
        EXPECT_EQ(d->nameLabel()->text(), localizedString(QString::fromLatin1(r.label)));
        EXPECT_EQ(d->thumbnailView()->type(), r.kind);
        EXPECT_EQ(d->thumbnailView()->isSelectable(), r.selectable);
        EXPECT_EQ(d->thumbnailView()->allowMutiSelect(), r.multi);
        // The caption follows the open flag alone. Type 10, for example, works on folders but
        // saves, so it gets the save caption.
        EXPECT_EQ(d->okButton()->text(), localizedString(r.open ? QStringLiteral("STR_FILE_OPEN_BTN")
                                                                 : QStringLiteral("STR_FILE_SAVE_BTN")));
        // An open dialog takes typing only where a folder path is entered.
        EXPECT_EQ(d->nameField()->isReadOnly(), r.open && !r.typed);
        // The save mode starts at 1 for every type in the table, whether it opens or saves.
        EXPECT_EQ(d->saveMode(), 1);
    }
}

// The suffix is appended unless the name already ends in it, in any letter case.
TEST_F(FileDialogTest, OkAppendsTheSuffixUnlessTheNameEndsInIt)
{
    // `typed` replaces the proposed name, and `result` is the file name expected at the end of the
    // selected path.
    struct Case {
        qint64 type;
        const char* typed;
        const char* result;
    };
    // A foreign extension counts as part of the name: "photo.png" under type 6 becomes
    // "photo.png.jpg". A matching one keeps its letter case, so "photo.JPG" is not rewritten.
    // Types 1 and 4 report no suffix when they are set up, yet their names still end in .kvd and
    // .kvp after OK.
    const Case cases[] = {
        {6, "photo.JPG", "photo.JPG"},   {6, "photo.png", "photo.png.jpg"}, {6, "photo", "photo.jpg"},
        {6, "page1.jpg", "page1.jpg"},   {3, "report", "report.pdf"},       {3, "report.PDF", "report.PDF"},
        {1, "book", "book.kvd"},         {1, "book.KVD", "book.KVD"},       {4, "page", "page.kvp"},
        {13, "fonts.txt", "fonts.txt.tsv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The start folder is taken from the type's own setup, so the expected path fits save
        // types that begin in different places. The proposal serves to fix the folder, as its file
        // name is typed over.
        const QString folder = KROOpenSaveWindowController::startFolderPath(
            KROOpenSaveWindowController::displayTypeSetup(c.type).defaultFolder);
        std::unique_ptr<Dialog> d = open(c.type, folder + QStringLiteral("/proposal.jpg"));
        type(*d, QString::fromLatin1(c.typed));
        d->clickOkButton();
        // None of the resulting files exist in the emptied folders, so no overwrite question may
        // appear.
        EXPECT_TRUE(d->alerts.isEmpty());
        // Stops here when OK was refused, because the path comparison below would then only add a
        // misleading second failure.
        ASSERT_EQ(d->modalEndCode(), 1);
        EXPECT_EQ(d->selectPath(), folder + QLatin1Char('/') + QString::fromLatin1(c.result));
    }
}

// Covers a leading dot, a colon, a slash and a question mark. The slash is refused because type 3
// takes a bare file name, while the folder types accept whole paths in the same field.
TEST_F(FileDialogTest, BadNamesAreRefusedAndTheDialogStaysOpen)
{
    for (const char* name : {".hidden", "a:b", "x/y", "what?"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<Dialog> d = open(3, documents() + QStringLiteral("/report.pdf"));
        type(*d, QString::fromLatin1(name));
        d->clickOkButton();
        // Alerts carry the string keys and not the translated texts, so they are compared without
        // localizedString.
        EXPECT_EQ(d->alertTitles(), QStringList{QStringLiteral("STR_COMMON_WARNING_TITLE")});
        EXPECT_EQ(d->alerts.first().message, QStringLiteral("STR_FILE_CREATE_FOLDER_WARNING_SPECIAL_TEKENS"));
        // The end code is an optional, so this checks that no code was set at all. A cancel code
        // of 0 would fail here, since an optional holding 0 still counts as true.
        EXPECT_FALSE(d->modalEndCode());
        // The refused name stays in the field fully selected, so the next key press replaces it.
        EXPECT_EQ(d->nameField()->selectedText(), QString::fromLatin1(name));
    }
}

TEST_F(FileDialogTest, EmptyNameGivesTheNoFileAlert)
{
    // The proposal fills the field at first, so the emptiness comes from the clear below. An empty
    // name has its own alert title, different from the one for forbidden characters.
    std::unique_ptr<Dialog> d = open(6, pictures() + QStringLiteral("/page1.jpg"));
    d->nameField()->clear();
    d->clickOkButton();
    EXPECT_EQ(d->alertTitles(), QStringList{QStringLiteral("STR_FILE_TITL_WARNIG_FILE")});
    EXPECT_FALSE(d->modalEndCode());
}

TEST_F(FileDialogTest, ExistingFileIsReplacedOnlyAfterTheDefaultButton)
{
    // The file sits at exactly the proposed path, so OK runs into it without any typing.
    write(pictures() + QStringLiteral("/page1.jpg"));
    // The refusal comes first and must leave the dialog open. A new dialog is built for each
    // answer, so the alert count starts from zero both times.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        std::unique_ptr<Dialog> d = open(6, pictures() + QStringLiteral("/page1.jpg"));
        d->answer = [replace](const KROOpenSaveAlert&) { return replace; };
        d->clickOkButton();
        ASSERT_EQ(d->alerts.size(), 1);
        EXPECT_EQ(d->alerts.first().title, QStringLiteral("STR_FILE_OVERWRITE_WARNING_TITLE"));
        EXPECT_EQ(d->alerts.first().defaultButton, QStringLiteral("STR_FILE_OVERWRITE_WARNING_OK_BTN"));
        // Accepting gives 1. Declining leaves the code unset, which is not the same as cancelling
        // with 0.
        EXPECT_EQ(d->modalEndCode(), replace ? std::optional<int>(1) : std::nullopt);
    }
}

TEST_F(FileDialogTest, ReturnInTheNameFieldActsAsOk)
{
    write(documents() + QStringLiteral("/fonts.tsv"));
    std::unique_ptr<Dialog> d = open(13, documents() + QStringLiteral("/fonts.tsv"));
    // Declining first keeps the dialog open, so the same dialog can take a second Return. That
    // shows that a declined question does not block a later attempt.
    d->answer = [](const KROOpenSaveAlert&) { return false; };
    QTest::keyClick(d->nameField(), Qt::Key_Return);
    EXPECT_EQ(d->count(QStringLiteral("STR_FILE_OVERWRITE_WARNING_TITLE")), 1);
    EXPECT_FALSE(d->modalEndCode());
    d->answer = [](const KROOpenSaveAlert&) { return true; };
    QTest::keyClick(d->nameField(), Qt::Key_Return);
    EXPECT_EQ(d->modalEndCode(), 1);
    EXPECT_EQ(d->selectPath(), documents() + QStringLiteral("/fonts.tsv"));
}

TEST_F(FileDialogTest, JpegFolderProposalCountsPastExistingFolders)
{
    // With JPEG and JPEG(1) taken, the first free name is JPEG(2). The proposal for this type is a
    // full path, not just a name.
    QDir().mkpath(pictures() + QStringLiteral("/JPEG"));
    QDir().mkpath(pictures() + QStringLiteral("/JPEG(1)"));
    std::unique_ptr<Dialog> d = open(7);
    const QString proposal = pictures() + QStringLiteral("/JPEG(2)");
    EXPECT_EQ(d->nameField()->text(), proposal);
    d->clickOkButton();
    EXPECT_TRUE(d->alerts.isEmpty());
    EXPECT_EQ(d->modalEndCode(), 1);
    EXPECT_EQ(d->selectPath(), proposal);
    // The test never makes this folder, so it exists only if OK created it.
    EXPECT_TRUE(QFileInfo(proposal).isDir());
}

TEST_F(FileDialogTest, JpegFolderWithExistingFilesAsksOnce)
{
    const QString target = pictures() + QStringLiteral("/export");
    // Only page2 and page3 exist, while page1 is also in the list given to the dialog. Two clashes
    // must still lead to a single question about files, which is why two alerts are expected and
    // not three.
    write(target + QStringLiteral("/page2.jpg"));
    write(target + QStringLiteral("/page3.jpg"));
    std::unique_ptr<Dialog> d = open(7);
    // The dialog has to know the names before OK, because it looks for exactly these in the typed
    // folder.
    d->setFileNameArray({QStringLiteral("page1.jpg"), QStringLiteral("page2.jpg"), QStringLiteral("page3.jpg")});
    type(*d, target);
    d->clickOkButton();
    // The folder is there (asked first), then one question for the files.
    ASSERT_EQ(d->alerts.size(), 2);
    EXPECT_EQ(d->alerts[0].message, QStringLiteral("STR_JPEG_CREATE_OVERWRITE_MESSAGE"));
    EXPECT_EQ(d->alerts[1].message, QStringLiteral("STR_FILE_OVERWRITE_WARNING_MSG"));
    EXPECT_EQ(d->modalEndCode(), 1);
    EXPECT_EQ(d->selectPath(), target);
}

TEST_F(FileDialogTest, DecliningTheExistingFolderKeepsTheDialogOpen)
{
    const QString target = pictures() + QStringLiteral("/export");
    QDir().mkpath(target);
    std::unique_ptr<Dialog> d = open(7);
    d->answer = [](const KROOpenSaveAlert&) { return false; };
    type(*d, target);
    d->clickOkButton();
    // Counting by title and message makes sure the refused question was the one about the folder,
    // not one about files inside it.
    EXPECT_EQ(d->count(QStringLiteral("STR_FILE_OVERWRITE_WARNING_TITLE"), QStringLiteral("STR_JPEG_CREATE_OVERWRITE_MESSAGE")),
              1);
    EXPECT_FALSE(d->modalEndCode());
    // The typed path is kept after the refusal, so the user can change it instead of entering it
    // again.
    EXPECT_EQ(d->nameField()->text(), target);
}

// The listed names have no extension, but the file on disk is p2.kvp. The question can only come
// up if "p2" is looked up as "p2.kvp".
TEST_F(FileDialogTest, PageDataNamesGetTheirExtensionForTheQuestion)
{
    const QString target = desktop() + QStringLiteral("/pages");
    write(target + QStringLiteral("/p2.kvp"));
    std::unique_ptr<Dialog> d = open(10);
    d->setFileNameArray({QStringLiteral("p1"), QStringLiteral("p2")});
    type(*d, target);
    d->clickOkButton();
    EXPECT_EQ(d->count(QStringLiteral("STR_FILE_OVERWRITE_WARNING_TITLE")), 1);
    // No suffix is set when this type is set up. It is filled in by the time OK has finished, and
    // without a leading dot, unlike the ".jpg" of the JPEG types.
    EXPECT_EQ(d->sfxStr(), QStringLiteral("kvp"));
    EXPECT_EQ(d->modalEndCode(), 1);
}

TEST_F(FileDialogTest, TypedFolderMustBeAnExistingFolder)
{
    const QString file = write(pictures() + QStringLiteral("/a.jpg"));
    // Three ways to be wrong: a path that exists but is a file, an absolute path that does not
    // exist, and a relative path.
    for (const QString& typed : {file, pictures() + QStringLiteral("/missing"), QStringLiteral("relative/folder")}) {
        SCOPED_TRACE(typed.toStdString());
        std::unique_ptr<Dialog> d = open(9);
        // Taken before typing, because a refused entry is thrown away and the field goes back to
        // this path. That differs from a refused file name, which stays in the field.
        const QString before = d->selectPath();
        type(*d, typed);
        d->clickOkButton();
        EXPECT_EQ(d->alertTitles(), QStringList{QStringLiteral("STR_FILE_TITL_WARNING_INVALID_FOLDER_PATH")});
        EXPECT_EQ(d->nameField()->text(), before);
        EXPECT_FALSE(d->modalEndCode());
    }
}

TEST_F(FileDialogTest, ReturnInAFolderTypeMovesThereOrRefuses)
{
    const QString sub = pictures() + QStringLiteral("/holiday");
    // Writing the picture also creates the holiday folder around it.
    writePicture(sub + QStringLiteral("/beach.jpg"));
    std::unique_ptr<Dialog> d = open(9);
    type(*d, sub);
    QTest::keyClick(d->nameField(), Qt::Key_Return);
    // Moving to the folder starts a new listing in the background, so the names can be read only
    // once the grid is idle again.
    waitIdle(*d->thumbnailView());
    EXPECT_EQ(d->selectPath(), sub);
    EXPECT_EQ(d->pathControl()->url(), sub);
    EXPECT_EQ(shownNames(*d->thumbnailView()), QStringList{QStringLiteral("beach.jpg")});
    // In a folder type Return only moves there. The dialog stays open, while Return in a file type
    // acts as OK.
    EXPECT_FALSE(d->modalEndCode());

    type(*d, sub + QStringLiteral("/nothing"));
    QTest::keyClick(d->nameField(), Qt::Key_Return);
    EXPECT_EQ(d->alertTitles(), QStringList{QStringLiteral("STR_FILE_TITL_WARNING_INVALID_FOLDER_PATH")});
    // The field falls back to the last folder that was accepted, here holiday, and not to the
    // folder the dialog opened with.
    EXPECT_EQ(d->nameField()->text(), sub);
}

TEST_F(FileDialogTest, RememberedFolderIsShownFirstExceptByTypeTwo)
{
    TempDir elsewhere;
    // Must be stored before setDisplayType, which is where the start folder is decided. That is
    // also why the plain controller is enough below, without awakeFromNib or a wait.
    UserDefaults::standard().setObject(KROOpenSaveWindowController::kDefaultOpenSaveDirPath, elsewhere.path());
    for (const qint64 t : {3, 6, 7, 13}) {
        KROOpenSaveWindowController d;
        d.setDisplayType(t);
        EXPECT_EQ(d.defaultPath(), elsewhere.path()) << t;
    }
    // Type 2 ignores the remembered folder and starts in pictures.
    KROOpenSaveWindowController two;
    two.setDisplayType(2);
    EXPECT_EQ(two.defaultPath(), pictures());

    // A remembered folder that no longer exists is passed over, and the type's own folder is used
    // again.
    UserDefaults::standard().setObject(KROOpenSaveWindowController::kDefaultOpenSaveDirPath,
                                       elsewhere.path() + QStringLiteral("/deleted"));
    KROOpenSaveWindowController six;
    six.setDisplayType(6);
    EXPECT_EQ(six.defaultPath(), pictures());
}

// A fresh account has no pictures or desktop folder: the dialogs open where a save can land.
TEST_F(FileDialogTest, MissingStartFoldersAreMadeOrLeftForTheHomeFolder)
{
    struct Case {
        const char* what;
        qint64 type;
        QString place;
        bool fileInTheWay; // the folder cannot be made
        QString expected;
    };
    // A missing pictures folder is created, but a missing desktop is not, and the dialog falls
    // back to the home folder. Home is also the answer when a plain file occupies the path, since
    // no folder can be made there.
    const Case cases[] = {
        {"missing pictures folder", 6, pictures(), false, pictures()},
        {"missing pictures folder, folder export", 7, pictures(), false, pictures()},
        {"a file where the pictures folder goes", 6, pictures(), true, home()},
        {"missing desktop", 4, desktop(), false, home()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(c.place).removeRecursively();
        // Writes a plain file at the folder's own path, which makes creating the folder fail.
        if (c.fileInTheWay)
            write(c.place);
        std::unique_ptr<Dialog> d = open(c.type);
        EXPECT_EQ(d->defaultPath(), c.expected);
        EXPECT_TRUE(QFileInfo(d->defaultPath()).isDir());
        // For type 6 the fallback is followed through to OK, so the final path is checked as well
        // as the start folder.
        if (c.type == 6) {
            type(*d, QStringLiteral("page1"));
            d->clickOkButton();
            EXPECT_EQ(d->modalEndCode(), 1);
            EXPECT_EQ(d->selectPath(), c.expected + QStringLiteral("/page1.jpg"));
        }
        // A file in the way must go before mkpath can make the folder again.
        // QDir::removeRecursively, used by the next case and by TearDown, does not clear a plain
        // file.
        QFile::remove(c.place);
        QDir().mkpath(c.place);
    }
}

TEST_F(FileDialogTest, OkRemembersTheChosenFolder)
{
    TempDir other;
    std::unique_ptr<Dialog> d = open(6, other.path() + QStringLiteral("/page1.jpg"));
    // No sidebar entry is that folder: the tree shows it among its siblings, selected.
    ASSERT_NE(d->selectedTreeNode(), nullptr);
    EXPECT_EQ(d->selectedTreeNode()->urlString(), other.path());
    d->clickOkButton();
    EXPECT_EQ(d->modalEndCode(), 1);
    EXPECT_EQ(d->selectPath(), other.path() + QStringLiteral("/page1.jpg"));
    // What is remembered is the folder, without the file name. setDisplayType reads the same key
    // for the next dialog.
    EXPECT_EQ(UserDefaults::standard().string(KROOpenSaveWindowController::kDefaultOpenSaveDirPath), other.path());
}

TEST_F(FileDialogTest, CancelEndsWithZeroWhateverWasChosen)
{
    std::unique_ptr<Dialog> d = open(6, pictures() + QStringLiteral("/page1.jpg"));
    // runModal blocks until the dialog ends, so the click has to be scheduled before the call.
    QTimer::singleShot(50, d.get(), [&] { d->cancelButton()->click(); });
    EXPECT_EQ(d->runModal(), 0);
    // Cancelling does not clear the path. A caller must therefore look at the returned code before
    // using selectPath.
    EXPECT_EQ(d->selectPath(), pictures() + QStringLiteral("/page1.jpg"));

    std::unique_ptr<Dialog> ok = open(6, pictures() + QStringLiteral("/page2.jpg"));
    QTimer::singleShot(50, ok.get(), [&] { ok->okButton()->click(); });
    EXPECT_EQ(ok->runModal(), 1);
}

TEST_F(FileDialogTest, ChoosingAPictureInTheGridFillsTheName)
{
    const QString picture = writePicture(pictures() + QStringLiteral("/beach.jpg"));
    writePicture(pictures() + QStringLiteral("/city.jpg"));
    std::unique_ptr<Dialog> d = open(8);
    d->resize(900, 560);
    // The dialog needs a size and must be shown, so that the grid lays out its cells and the click
    // below lands on a real one.
    d->show();
    waitIdle(*d->thumbnailView());
    ASSERT_EQ(shownNames(*d->thumbnailView()), (QStringList{QStringLiteral("beach.jpg"), QStringLiteral("city.jpg")}));
    const QRectF cell = d->thumbnailView()->viewArray().first()->thumbnailDisps().backRect;
    QTest::mouseClick(d->thumbnailView(), Qt::LeftButton, {}, cell.center().toPoint());
    // The name field is read only for this type, so the text comes from the selection in the grid.
    EXPECT_EQ(d->nameField()->text(), QStringLiteral("beach.jpg"));
    EXPECT_EQ(d->selectPath(), picture);
    saveShot(*d, QStringLiteral("file-dialog-type8.png"));
    // A double-click accepts.
    QTest::mouseDClick(d->thumbnailView(), Qt::LeftButton, {}, cell.center().toPoint());
    EXPECT_EQ(d->modalEndCode(), 1);
    EXPECT_EQ(d->selectPath(), picture);
}

TEST_F(FileDialogTest, IncludeSubfoldersListsRecursively)
{
    TempDir root;
    writePicture(root.file(QStringLiteral("top.jpg")));
    writePicture(root.file(QStringLiteral("inner/deep.jpg")));
    std::unique_ptr<Dialog> d = open(11);
    // The box is ticked before the folder is entered, so the listing started by Return already
    // includes subfolders. Without it deep.jpg, one level down, would be missing.
    d->addSubFolderCheckBox()->setChecked(true);
    EXPECT_TRUE(d->isAddSubFolder());
    type(*d, root.path());
    QTest::keyClick(d->nameField(), Qt::Key_Return);
    waitIdle(*d->thumbnailView());
    EXPECT_EQ(shownNames(*d->thumbnailView()), (QStringList{QStringLiteral("deep.jpg"), QStringLiteral("top.jpg")}));
}

TEST_F(FileDialogTest, PathControlClickChangesTheFolder)
{
    const QString sub = pictures() + QStringLiteral("/a/b");
    QDir().mkpath(sub);
    std::unique_ptr<Dialog> d = open(9);
    type(*d, sub);
    QTest::keyClick(d->nameField(), Qt::Key_Return);
    const QStringList components = d->pathControl()->componentPaths();
    ASSERT_GE(components.size(), 2);
    EXPECT_EQ(components.last(), sub);
    // The last component is the current folder, so the one before it is its parent: from a/b the
    // click leads to a. The size check above keeps this index from going negative.
    d->pathControl()->clickComponent(int(components.size()) - 2);
    EXPECT_EQ(d->nameField()->text(), pictures() + QStringLiteral("/a"));
    EXPECT_EQ(d->selectPath(), pictures() + QStringLiteral("/a"));
    // The folder reached this way leaves no entry selected in the tree.
    EXPECT_EQ(d->selectedTreeNode(), nullptr);
}

} // namespace

namespace {

TEST_F(FileDialogTest, ReleasingTheDialogWhileItListsStopsEverything)
{
    // Enough pictures to make it likely that the grid is still working when the dialog is
    // destroyed.
    for (int i = 0; i < 60; ++i)
        writePicture(pictures() + QStringLiteral("/p%1.jpg").arg(i), 16, 16);
    TempDir other;
    for (const qint64 t : {8, 6}) {
        auto d = std::make_unique<Dialog>();
        d->setDisplayType(t);
        // A folder outside the sidebar, so the delayed tree selection is still pending too.
        d->setDefaultFilePath(t == 6 ? other.path() + QStringLiteral("/x.jpg") : QString());
        d->awakeFromNib();
        // Destroyed right after setup, before the event loop has had a turn, so the delayed work
        // is still queued.
        d.reset();
        // Gives leftover timers and thread results time to arrive. One that still reached the
        // destroyed dialog would show up here as a crash.
        QTest::qWait(150);
    }
    // There is no value to compare; getting this far without a crash is the result.
    SUCCEED();
}

} // namespace
