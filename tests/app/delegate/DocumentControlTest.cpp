// Document control with a real album and scripted alerts: creating, loading (old-format warning,
// templates), the save roads and their questions, closing; the save reminder and its retry; the
// product change's page-drop choice; the order road; the test-mode flag around the output roads.
#include "app/delegate/KROAppllicationDelegate.h"
#include "model/album/KROAlbumFileWorkers.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "project/workers/ProjectEngine.h"
#include "project/workers/ProjectSaveLoadPIController.h"
#include "model/ModelTestSupport.h"
#include "support/AlertCloser.h"
#include "support/TempDir.h"
#include "foundation/utils/KROUtilsPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

using namespace lumora;
using D = KROAppllicationDelegate;
using lumora::testing::TempDir;

namespace {

// What the scripted file engine does: opens build a book of the shipped definition.
struct DocEngineScript {
    // When false, OpenProject changes BookSpecFilePath in the defaults and then fails, so tests
    // can see whether the delegate puts the old value back.
    bool openOk = true;
    // Reported to the progress controller on opening. The load test puts the limit between 12,
    // which warns, and 13, which does not, so the default raises no warning.
    qint64 version = 17;
    // Given to the opened book; the template case of the load test shows the delegate replacing 2
    // by 1.
    qint64 storedSaveMode = 2;
    bool saveOk = true;
    // Holds the path of each save attempt, including those that saveOk makes fail, so its size
    // counts attempts and not files written.
    QStringList saved;
};
// The delegate creates its engines through a factory without arguments, so the script reaches them
// through this pointer. It points into the running fixture and is reset in TearDown.
DocEngineScript* docScript = nullptr;

// Takes the place of the file engine. Saving writes four bytes, opening ignores the file's content
// and builds the shipped A4 book, and the delegate then collects that book with takeCurentAlbum.
class DocScriptEngine : public ProjectEngine {
public:
    void setAlbum(KROAlbumObject* album) override { album_ = album; }
    void setSaveMode(qint64) override {}
    void setTemplate(bool) override {}
    void setTemplateSaveMode(qint64) override {}
    void setProgressController(ProjectSaveLoadPIController* controller) override { controller_ = controller; }
    bool SaveProject(const QString& path, const QString&) override { return write(path); }
    bool SaveTemplateProject(const QString& path, const QString&, const QString&, bool) override { return write(path); }
    bool OpenProject(const QString&) override
    {
        // The version is passed on before the outcome is decided, so a failing open has reported
        // it as well. The controller is optional.
        if (controller_)
            controller_->setSaveFormatVersion(docScript->version);
        if (!docScript->openOk) {
            // A failed open may leave the defaults of the file it read.
            UserDefaults::standard().setObject("BookSpecFilePath", "books/changed-by-the-load.xml");
            return false;
        }
        opened_ = KROAlbumObject::albumWithSpecXml(lumora::testing::shippedSpec("hc_a4.xml"));
        if (opened_)
            opened_->setSaveMode(docScript->storedSaveMode);
        return opened_ != nullptr;
    }
    // Ownership passes to the caller, and a second call gives null until another open succeeds.
    std::unique_ptr<KROAlbumObject> takeCurentAlbum() override { return std::move(opened_); }
    int SavePageData(const QString&, const QString&, qint64, int) override { return 0; }
    int LoadPageData(const QString&, const std::vector<qint64>&, int) override { return 0; }
    QString errorText() const override { return {}; }

private:
    // Shared by plain and template saves. The path is noted first, and success means that all four
    // bytes of "book" were written; tests look for that text in the target file.
    bool write(const QString& path)
    {
        docScript->saved << path;
        if (!docScript->saveOk)
            return false;
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("book") == 4;
    }
    KROAlbumObject* album_ = nullptr;
    ProjectSaveLoadPIController* controller_ = nullptr;
    std::unique_ptr<KROAlbumObject> opened_;
};

// One question as the delegate put it. The order of the buttons matters because answers are
// indexes: the save question has Cancel at 2, and answering 2 cancels it.
struct Asked {
    QString title;
    QString message;
    QStringList buttons;
};

// Replaces everything that would wait for a person with scripts. A test queues answers and typed
// paths, calls the delegate, and then checks what was asked, saved and posted.
class DocumentControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Defaults are shared by the process, and the delegate keeps its book choice and
        // history-like state there, so each test begins from none.
        UserDefaults::standard().removeAll();
        UserDefaults::standard().setObject("BookAttributes",
                                           QVariantMap{{"BookTypeKey", "HC"}, {"SizeKey", "A4"}, {"PageKey", "P8"},
                                                       {"FinishKey", "GL"}, {"ColorSpaceKey", "sRGB"}, {"PageValue", "8"}});
        UserDefaults::standard().setObject("BookSpecFilePath", "books/hc_a4.xml");
        // The user's definition folder holds the book definition conversions build from.
        QDir().mkpath(KROUtilsPaths::xmlRootFolderPath() + "/books");
        // QFile::copy does not overwrite, so an earlier copy has to go first.
        QFile::remove(KROUtilsPaths::xmlRootFolderPath() + "/books/hc_a4.xml");
        QFile::copy(lumora::testing::shippedSpec("hc_a4.xml"), KROUtilsPaths::xmlRootFolderPath() + "/books/hc_a4.xml");
        // Set before anything can create an engine, since the engine dereferences the pointer
        // without a check.
        docScript = &script;
        ProjectEngine::setFactory([] { return std::make_unique<DocScriptEngine>(); });
        // Answers are used up in the order the questions come. With none left the answer is 0, the
        // first button, which for the save question means saving without optimising.
        delegate.setQuestionHandler([this](const QString& title, const QString& message, const QStringList& buttons) {
            asked.push_back({title, message, buttons});
            return answers.isEmpty() ? 0 : answers.takeFirst();
        });
        // An empty text is what a cancelled panel gives, so a test that queues no path has its
        // panel cancelled. The panel type is noted even then.
        delegate.setPanelRunner([this](const D::PanelRequest& request) {
            panels.push_back(request.type);
            return typed.isEmpty() ? QString() : typed.takeFirst();
        });
        // Keeps a quit request from ending the test program.
        delegate.shellHooks().quitApplication = [] {};
        D::DocumentHooks& hooks = delegate.documentHooks();
        // The requested definition is only noted; the book built is the shipped A4 one whatever
        // was asked for. With createOk false it gives null, the failed creation.
        hooks.createBook = [this](const QString& definition) {
            createdFrom = definition;
            return createOk ? KROAlbumObject::albumWithSpecXml(lumora::testing::shippedSpec("hc_a4.xml")) : nullptr;
        };
        // The tick goes back through the pointer and the button through the result: 0 stops the
        // save and 1 lets it go on.
        hooks.runFolderAlert = [this](bool* checked) {
            ++folderAlerts;
            *checked = tickDoNotAsk;
            return folderAlertCode;
        };
        hooks.runOptimizeAllPages = [this] { ++optimised; };
        hooks.updateShipDate = [this](bool clear) { shipDate << clear; };
        hooks.isTextEditing = [this] { return editingText; };
        hooks.openUrl = [this](const QString& url) { opened << url; };
        hooks.runProductSelection = [](int) {};
        NotificationCenter& center = NotificationCenter::defaultCenter();
        // The names are kept in the order posted, so tests can check sequences. Only the delete
        // notice has its pre-load flag read, which tells a plain close from one made for loading
        // another book.
        for (const char* name : {"CreateNewAlbum", "OpenPage", "ChangeToEditView", "DeleteCurrentAlbum", "NextPageView"})
            observers.emplace_back(center, center.addObserver(name, [this](const Notification& n) {
                posted << n.name;
                if (n.name == "DeleteCurrentAlbum")
                    preLoad << n.userInfo.value("isPreLoadBook").toBool();
            }));
    }
    void TearDown() override
    {
        // Observers go before the book is closed, so whatever closing posts no longer reaches the
        // lists. The script pointer is cleared only after the close and the factory reset, because
        // an engine may still use it until then.
        observers.clear();
        delegate.closeAlbumObj();
        ProjectEngine::setFactory({});
        docScript = nullptr;
        UserDefaults::standard().removeAll();
        UserDefaults::standard().synchronize();
    }

    // Creating the book leaves questions and notices behind; clearing them lets a test compare
    // whole lists with just its own steps. Ship-date calls are kept, so tests that need an empty
    // list clear it themselves.
    bool openBook()
    {
        const bool ok = delegate.createAlbumObject();
        asked.clear();
        posted.clear();
        return ok;
    }
    QStringList askedMessages() const
    {
        QStringList list;
        for (const Asked& a : asked)
            list << a.message;
        return list;
    }

    // Declared before the delegate and therefore destroyed after it.
    DocEngineScript script;
    D delegate;
    TempDir dir;
    std::vector<Asked> asked;
    QList<int> answers;
    QStringList typed;
    QList<int> panels;
    QString createdFrom;
    bool createOk = true;
    int folderAlerts = 0;
    // The state of the "do not ask again" box that the scripted folder alert reports.
    bool tickDoNotAsk = false;
    int folderAlertCode = 1;
    int optimised = 0;
    QList<bool> shipDate;
    bool editingText = false;
    QStringList opened;
    QStringList posted;
    QList<bool> preLoad;
    std::vector<ObserverHandle> observers;
    int workerAlerts = 0;
    // The workers' own error alerts are answered as soon as they show.
    lumora::testing::AlertCloser alertCloser{[this](const QMessageBox&) { ++workerAlerts; }};
};

TEST_F(DocumentControl, CreateOpensTheBookOrClearsItsDefaults)
{
    ASSERT_TRUE(delegate.createAlbumObject());
    ASSERT_NE(delegate.albumObject(), nullptr);
    // The defaults hold a relative path, and the hook receives it completed with a folder; only
    // the ending is the same on every machine.
    EXPECT_TRUE(createdFrom.endsWith("/books/hc_a4.xml")) << createdFrom.toStdString();
    EXPECT_EQ(UserDefaults::standard().integer("CurrentSaveMode"), delegate.albumObject()->saveMode());
    // The book carries its own copy of the definition path, besides the one in the defaults.
    EXPECT_EQ(delegate.albumObject()->userDefDict().value("BookSpecFilePath").toString(), "books/hc_a4.xml");
    EXPECT_EQ(posted, QStringList{"CreateNewAlbum"});
    EXPECT_TRUE(delegate.isShipDateTimerRunning());
    EXPECT_TRUE(delegate.isOptimisationNoticeTimerRunning());
    EXPECT_EQ(shipDate, QList<bool>{false}) << "the ship date is asked for at once";

    delegate.closeAlbumObj();
    createOk = false;
    // Set again so that the loop below proves a removal by the failed creation, not merely an
    // absence left by the close.
    UserDefaults::standard().setObject("BookSpecFilePath", "books/hc_a4.xml");
    EXPECT_FALSE(delegate.createAlbumObject());
    for (const char* key : {"CurrentSaveMode", "BookAttributes", "BookSpecFilePath", "OrderFormFilePath",
                            "XMLFormatFilePath", "UIFilePath"})
        EXPECT_FALSE(UserDefaults::standard().object(key).isValid()) << key;
}

// Mode 0 creates a book, 2 opens the one chosen in the panel and 3 opens the given path. An empty
// path or an unlisted mode such as 7 opens nothing and must leave the view alone.
TEST_F(DocumentControl, CreateOrOpenBookByMode)
{
    const QString a = dir.write("a.kvd", "x");
    const QString b = dir.write("b.kvd", "x");
    struct Case {
        QVariantMap result;
        QStringList typedPaths;
        bool opened;
    } cases[] = {
        {{{"NewOpenMode", 0}}, {}, true},
        {{{"NewOpenMode", 2}}, {}, false},                 // cancelled open panel
        {{{"NewOpenMode", 2}}, {a}, true},
        {{{"NewOpenMode", 3}, {"path", ""}}, {}, false},
        {{{"NewOpenMode", 3}, {"path", b}}, {}, true},
        {{{"NewOpenMode", 7}}, {}, false},
    };
    for (const Case& c : cases) {
        // Each case starts with no open book, so a result cannot come from the book of the case
        // before.
        delegate.closeAlbumObj();
        UserDefaults::standard().setObject("BookSpecFilePath", "books/hc_a4.xml");
        posted.clear();
        typed = c.typedPaths;
        // Starting from 0 makes the switch to 1 visible, and shows that a refused open leaves the
        // mode as it was.
        delegate.setDisplayMode(0);
        EXPECT_EQ(delegate.createOrOpenBook(c.result), c.opened) << c.result.value("NewOpenMode").toInt();
        if (c.opened) {
            // Creating or loading posts notices of its own first, so only the last two are
            // compared: the page is opened before the view changes.
            EXPECT_EQ(posted.mid(posted.size() - 2), (QStringList{"OpenPage", "ChangeToEditView"}));
            EXPECT_EQ(delegate.displayMode(), 1);
        } else {
            EXPECT_FALSE(posted.contains("ChangeToEditView"));
            EXPECT_EQ(delegate.displayMode(), 0);
        }
    }
}

// Version 12 warns and 13 does not, but a template of version 12 stays silent. Loading a template
// gives save mode 1 instead of the stored 2, an edited flag and no path of its own, so its next
// save asks for a name.
TEST_F(DocumentControl, LoadWarnsAboutOldFormatsAndTemplatesBecomeUntitledEditedBooks)
{
    const QString warning = localizedString("STR_WARNING_STRING_INFORMATION");
    struct Case {
        QString name;
        qint64 version;
        bool isTemplate;
        bool warned;
        qint64 saveMode;
        bool edited;
    } cases[] = {
        {"old.kvd", 12, false, true, 2, false},
        {"new.kvd", 13, false, false, 2, false},
        {"t.lortemplate", 12, true, false, 1, true},
    };
    for (const Case& c : cases) {
        script.version = c.version;
        const QString path = dir.write(c.name, "x");
        asked.clear();
        // The item code matters only for templates and is read back from the book below; plain
        // books are loaded with -1.
        ASSERT_TRUE(delegate.loadAlbumObjectIsTemplateItemCode(path, c.isTemplate, c.isTemplate ? 4711 : -1)) << c.name.toStdString();
        EXPECT_EQ(askedMessages().contains(warning), c.warned) << c.name.toStdString();
        KROAlbumObject* album = delegate.albumObject();
        EXPECT_EQ(album->saveMode(), c.saveMode) << c.name.toStdString();
        EXPECT_EQ(album->isEdited(), c.edited) << c.name.toStdString();
        if (c.isTemplate) {
            EXPECT_EQ(album->getAlbumFilePath(), localizedString("STR_COMMON_UNTITLED"));
            EXPECT_EQ(album->bookItemCode(), 4711);
        }
        // The newest entry comes first, and it is the path that was loaded, even for a template
        // whose book is now untitled.
        EXPECT_EQ(delegate.openBookHistory().value(0), path);
    }
}

TEST_F(DocumentControl, FailedLoadKeepsTheOpenBookAndStaysOutOfTheHistory)
{
    ASSERT_TRUE(openBook());
    KROAlbumObject* before = delegate.albumObject();
    const QStringList history = delegate.openBookHistory();
    // The engine now changes BookSpecFilePath before it fails, so the unchanged value below means
    // it was restored.
    script.openOk = false;
    EXPECT_FALSE(delegate.loadAlbumObject(dir.write("broken.kvd", "x")));
    EXPECT_EQ(delegate.albumObject(), before);
    EXPECT_EQ(UserDefaults::standard().string("BookSpecFilePath"), "books/hc_a4.xml") << "definitions put back";
    EXPECT_EQ(delegate.openBookHistory(), history);
    // The open book may be closed only once the new one has loaded; a delete notice here would
    // mean it had been given up too early.
    EXPECT_FALSE(posted.contains("DeleteCurrentAlbum"));
}

TEST_F(DocumentControl, SaveOfAnUntitledBookRunsSaveAsWithOneQuestion)
{
    ASSERT_TRUE(openBook());
    // The localised "untitled" text used as the path is what marks a book without a file and sends
    // the save to the panel.
    delegate.albumObject()->setAlbumFilePath(localizedString("STR_COMMON_UNTITLED"));
    delegate.albumObject()->setEditedFlag();
    const QString target = dir.file("mine.kvd");
    typed = {target};
    answers = {0}; // save without optimising
    EXPECT_TRUE(delegate.saveAlbumObject());
    // Save hands over to save-as here, and each of them can ask about optimising, so the question
    // must not be repeated on the way.
    ASSERT_EQ(asked.size(), 1u) << "the optimisation question only once";
    EXPECT_EQ(asked[0].title, localizedString("STR_FILE_TITL_PROJ_SAVE"));
    EXPECT_EQ(asked[0].buttons.value(2), localizedString("STR_COMMON_CANCEL_BTN"));
    EXPECT_EQ(panels, QList<int>{1});
    EXPECT_EQ(script.saved.size(), 1);
    EXPECT_EQ(TempDir::read(target), "book") << "written, then put in place";
    EXPECT_FALSE(delegate.albumObject()->isEdited());
    EXPECT_EQ(delegate.albumObject()->getAlbumFilePath(), target);

    // A titled book saves to its path; the optimiser answer optimises first.
    delegate.albumObject()->setEditedFlag();
    asked.clear();
    // Answer 1 optimises and then saves in the same call: one optimiser run, and the second save
    // attempt.
    answers = {1};
    EXPECT_TRUE(delegate.saveAlbumObject());
    EXPECT_EQ(optimised, 1);
    EXPECT_EQ(script.saved.size(), 2);
    EXPECT_EQ(panels.size(), 1) << "no panel for a titled book";

    // Cancel saves nothing; a failed save keeps the book edited.
    delegate.albumObject()->setEditedFlag();
    // Cancelling happens before the engine is reached, so the count stays at 2. In the failing
    // save that follows, the engine is called but the edited flag must survive.
    answers = {2};
    EXPECT_FALSE(delegate.saveAlbumObject());
    EXPECT_EQ(script.saved.size(), 2);
    script.saveOk = false;
    answers = {0};
    EXPECT_FALSE(delegate.saveAlbumObject());
    EXPECT_TRUE(delegate.albumObject()->isEdited());
}

TEST_F(DocumentControl, SaveAsWithACancelledPanelSavesNothing)
{
    ASSERT_TRUE(openBook());
    delegate.albumObject()->setEditedFlag();
    // The question is answered with "save", but no path is queued, so the panel that follows
    // counts as cancelled and the engine is never called.
    answers = {0};
    EXPECT_FALSE(delegate.saveAsAlbumObject());
    EXPECT_TRUE(script.saved.isEmpty());
    EXPECT_TRUE(delegate.albumObject()->isEdited());
}

TEST_F(DocumentControl, FolderQuestionWithDoNotAskAgain)
{
    ASSERT_TRUE(openBook());
    const QString path = dir.file("linked.kvd");
    // A folder with the book's base name beside it, together with save mode 3, sets up the case in
    // which saving asks about the folder.
    QDir().mkpath(dir.file("linked"));
    delegate.albumObject()->setAlbumFilePath(path);
    delegate.albumObject()->setSaveMode(3);

    folderAlertCode = 0;
    EXPECT_FALSE(delegate.saveAlbumObject());
    EXPECT_EQ(folderAlerts, 1);
    EXPECT_TRUE(script.saved.isEmpty());

    folderAlertCode = 1;
    tickDoNotAsk = true;
    EXPECT_TRUE(delegate.saveAlbumObject());
    EXPECT_EQ(folderAlerts, 2);
    EXPECT_TRUE(delegate.albumObject()->isNoListenNoLinkedOverwriteAlert());
    // Three saves give two alerts and two engine calls: the first was stopped by its alert, the
    // second ticked the box, and the third went straight through. The tick is remembered on the
    // book.
    EXPECT_TRUE(delegate.saveAlbumObject());
    EXPECT_EQ(folderAlerts, 2) << "ticked: not asked again";
    EXPECT_EQ(script.saved.size(), 2);
}

// Two questions in a row, each with 2 for "go on without saving" and 1 for cancel. The linked-book
// question comes only if the proof flag is set and the queue id is not -1, and a cancel at the
// first question means it is never reached.
TEST_F(DocumentControl, SaveQuestionAndTheLinkedBookQuestion)
{
    const QString unsaved = localizedString("STR_WARNING_NOT_SAVE_PROJECT");
    const QString linkedText = localizedString("STR_WARNING_LINK_NOT_SAVE_PROJECT");
    struct Case {
        bool edited;
        QVariant queueId; // invalid: absent (counts as 0)
        bool proofEdited;
        QList<int> answers;
        QStringList expected;
        bool result;
    } cases[] = {
        {false, -1, true, {}, {}, true},
        {false, QVariant(), false, {}, {}, true},
        {false, QVariant(), true, {2}, {linkedText}, true},
        {false, 0, true, {1}, {linkedText}, false},
        {true, -1, true, {2}, {unsaved}, true},
        {true, 3, true, {2, 2}, {unsaved, linkedText}, true},
        {true, 3, true, {2, 1}, {unsaved, linkedText}, false},
        {true, -1, false, {1}, {unsaved}, false},
    };
    ASSERT_TRUE(openBook());
    for (const Case& c : cases) {
        // All cases share one book, so both edit flags and the proof entry are set anew in each
        // round.
        KROAlbumObject* album = delegate.albumObject();
        if (c.edited)
            album->setEditedFlag();
        else
            album->cancelEditedFlag();
        album->setEditFlagOfProofSystem(c.proofEdited);
        QVariantMap proof;
        // An invalid value inserts nothing, which leaves the entry without an id. The cases expect
        // this to behave like id 0: the linked question is still asked.
        if (c.queueId.isValid())
            proof.insert("BookQueueID", c.queueId);
        UserDefaults::standard().setObject("ProofBookInfo", proof);
        asked.clear();
        answers = c.answers;
        EXPECT_EQ(delegate.overwriteConfirmationAlbumObject(), c.result);
        EXPECT_EQ(askedMessages(), c.expected);
    }
}

TEST_F(DocumentControl, CloseDropsTheBookAndACancelledCloseKeepsItsTimers)
{
    ASSERT_TRUE(openBook());
    delegate.albumObject()->setEditedFlag();
    answers = {1}; // Cancel
    delegate.closeProjectCommand();
    ASSERT_NE(delegate.albumObject(), nullptr);
    // The timers must survive a cancelled close, or the book that stays open would get no more
    // reminders.
    EXPECT_TRUE(delegate.isShipDateTimerRunning());
    EXPECT_TRUE(delegate.isOptimisationNoticeTimerRunning());

    answers = {2}; // No
    delegate.closeProjectCommand();
    EXPECT_EQ(delegate.albumObject(), nullptr);
    EXPECT_FALSE(delegate.isShipDateTimerRunning());
    EXPECT_FALSE(delegate.isOptimisationNoticeTimerRunning());
    // One entry for two close commands: the cancelled one posted no notice, and a plain close
    // reports false for pre-load.
    EXPECT_EQ(preLoad, QList<bool>{false});
    for (const char* key : {"CurrentSaveMode", "BookAttributes", "BookSpecFilePath", "ProofBookInfo"})
        EXPECT_FALSE(UserDefaults::standard().object(key).isValid()) << key;
    EXPECT_EQ(shipDate.back(), true) << "the ship date is cleared";
}

TEST_F(DocumentControl, LoadingOverAnOpenBookIsAPreLoadClose)
{
    ASSERT_TRUE(openBook());
    ASSERT_TRUE(delegate.loadAlbumObject(dir.write("next.kvd", "x")));
    EXPECT_EQ(preLoad, QList<bool>{true});
    // The order matters to listeners: the old book is announced as gone before the new one is
    // announced.
    EXPECT_EQ(posted, (QStringList{"DeleteCurrentAlbum", "CreateNewAlbum"}));
}

// --- the save reminder ---

TEST_F(DocumentControl, ReminderEveryIntervalWithOneRetryWhileBusy)
{
    // The limit is a text in seconds, so "1200" becomes 1,200,000 milliseconds. It is set before
    // the book opens because creating the book starts the timer.
    delegate.setSystemSettingKRODic({{"CAUTION_LIMIT_RATIO", QVariantMap{{"OPTIMISATION_TIME", "1200"}}}});
    ASSERT_TRUE(openBook());
    ASSERT_TRUE(delegate.optimisationNoticeTimer());
    EXPECT_EQ(delegate.optimisationNoticeTimer()->interval(), 1200 * 1000);
    // With a path the save needs no panel, so the reminder can finish it alone.
    delegate.albumObject()->setAlbumFilePath(dir.file("r.kvd"));

    // Idle: the reminder's form of the question, then the save.
    answers = {0};
    // Called directly instead of waiting for the interval to pass.
    delegate.optimisationNoticeFired();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, localizedString("STR_COMMON_NOTICE"));
    EXPECT_EQ(asked[0].message,
              localizedString("STR_OPTIMISATION_MESSAGE1") + "\n\n" + localizedString("STR_OPTIMISATION_MESSAGE2"));
    EXPECT_EQ(asked[0].buttons.value(2), localizedString("STR_OPTIMISATION_BTN_NOT_DO_NOW"));
    EXPECT_EQ(script.saved.size(), 1);

    // Busy: nothing asked; one retry timer however often the reminder fires.
    asked.clear();
    // Text editing makes the delegate busy, because a question in the middle of typing would
    // interrupt it.
    editingText = true;
    delegate.optimisationNoticeFired();
    QTimer* retry = delegate.optimisationRetryTimer();
    ASSERT_TRUE(retry);
    EXPECT_TRUE(retry->isActive());
    EXPECT_EQ(retry->interval(), 3000);
    // Further reminders while busy must reuse the waiting retry. The same pointer afterwards shows
    // that no second timer was made, so only one question comes later.
    delegate.optimisationNoticeFired();
    delegate.optimisationNoticeFired();
    EXPECT_EQ(delegate.optimisationRetryTimer(), retry);
    EXPECT_TRUE(asked.empty());
    // Raises the timer's signal at once instead of waiting three seconds. The direct connection
    // type runs the handler before the next line, so the checks see its effect.
    QMetaObject::invokeMethod(retry, "timeout", Qt::DirectConnection);
    EXPECT_TRUE(asked.empty()) << "still editing";
    // A retry that finds the user still typing keeps running and tries again.
    EXPECT_TRUE(retry->isActive());

    editingText = false;
    // Putting the question ends the retry, whatever the answer. Declining saves nothing, so the
    // count stays at the one save from the idle case.
    answers = {2}; // not now: nothing saved
    QMetaObject::invokeMethod(retry, "timeout", Qt::DirectConnection);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(retry->isActive());
    EXPECT_EQ(script.saved.size(), 1);
}

TEST_F(DocumentControl, QuestionShowingRefusesASecondQuestion)
{
    ASSERT_TRUE(openBook());
    // Starts as true so that the last check fails if the handler never ran, not only if the inner
    // call was let through.
    bool nested = true;
    delegate.setQuestionHandler([&](const QString&, const QString&, const QStringList&) {
        // Asks again from inside the first question, as a reminder could while the dialog is up.
        // The inner call must return false at once, while the outer one completes with answer 0.
        nested = delegate.guidanceOfOptimization(false);
        return 0;
    });
    EXPECT_TRUE(delegate.guidanceOfOptimization(true));
    EXPECT_FALSE(nested);
}

TEST_F(DocumentControl, WakingRefreshesTheShipDateAndAsksAtOnce)
{
    ASSERT_TRUE(openBook());
    delegate.albumObject()->setAlbumFilePath(dir.file("w.kvd"));
    // Creation already recorded one ship-date call; without clearing, the list would hold two.
    shipDate.clear();
    answers = {0};
    NotificationCenter::defaultCenter().post(D::kDidWakeNotification);
    EXPECT_EQ(shipDate, QList<bool>{false});
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(script.saved.size(), 1);

    // With the book closed and both timers stopped, waking has nothing to refresh or to ask about.
    delegate.closeAlbumObj();
    delegate.stopShipDateTimer();
    delegate.stopOptimisationNoticeTimer();
    shipDate.clear();
    asked.clear();
    NotificationCenter::defaultCenter().post(D::kDidWakeNotification);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(shipDate.isEmpty());
}

// --- product change ---

TEST_F(DocumentControl, FewerPagesAskForThePagesToDrop)
{
    ASSERT_TRUE(openBook());
    KROAlbumObject* old = delegate.albumObject();
    // An edited book would bring up the save question first and use up the answer meant for the
    // page decrease.
    old->cancelEditedFlag();
    const auto& pages = old->pageObjects();
    ASSERT_GE(pages.size(), 3u);
    // The kind with the most pages loses one, named in other letter case.
    QMap<QString, int> kinds;
    // Page kinds are counted by lower-case identifier. The loop below takes the largest kind, and
    // because it compares strictly, the first in key order wins a tie.
    for (const auto& page : pages)
        ++kinds[page->getPageFileId().toLower()];
    QString shrinking = kinds.firstKey();
    for (auto it = kinds.begin(); it != kinds.end(); ++it)
        if (it.value() > kinds.value(shrinking))
            shrinking = it.key();
    // The kind must still have a page after losing one, so that the user has a real choice of
    // which page goes.
    ASSERT_GE(kinds.value(shrinking), 2);
    QVariantList documents;
    bool dropped = false;
    QVariantList expectedCandidates;
    // Builds the new book's document list with one page too few, and the indexes the user may
    // choose from. If the pages were a, b, b, c and b shrinks, the documents are A, B, C and the
    // candidates are 1 and 2.
    for (size_t i = 0; i < pages.size(); ++i) {
        const QString id = pages[i]->getPageFileId();
        if (id.toLower() == shrinking)
            expectedCandidates << qint64(i);
        if (!dropped && id.toLower() == shrinking) {
            dropped = true;
            continue;
        }
        // The identifiers are in upper case here, so the delegate must match page kinds without
        // regard to letter case; otherwise every page would seem to have gone.
        documents << QVariantMap{{"Document_File", id.toUpper()}};
    }
    QVariantMap newDefaults{{"BookAttributes", QVariantMap{{"BookTypeKey", "HC"}, {"SizeKey", "A4"}, {"PageKey", "P8"},
                                                           {"FinishKey", "GL"}, {"ColorSpaceKey", "sRGB"},
                                                           {"PageValue", "7"}}},
                            {"BookSpecFilePath", "books/hc_a4.xml"}};
    // Code 1 means a new book type was chosen. The finish argument is -1 because the whole type is
    // changed, not just the finishing.
    delegate.documentHooks().runChangeBookSelect = [&](int finish) {
        EXPECT_EQ(finish, -1);
        return D::ChangeBookResult{1, documents, newDefaults, {}};
    };
    qint64 need = -1;
    QVariantList candidates;
    int pageDeleteCode = 0;
    // Always chooses the first candidate but returns a code set by the test. With code 0 the
    // choice is filled in and must still be ignored.
    delegate.documentHooks().runPageDelete = [&](qint64 n, const QVariantList& can, QVariantList* chosen) {
        need = n;
        candidates = can;
        *chosen = {can.value(0)};
        return pageDeleteCode;
    };
    int conversions = 0;
    QVariantList deleted;
    delegate.documentHooks().runConvertBook = [&](const D::ConvertRequest& request) {
        ++conversions;
        deleted = request.deletePages;
        // The list belongs to the old book, so that book has to stay alive for as long as the
        // conversion runs.
        EXPECT_EQ(request.oldPages.size(), pages.size());
        return true;
    };

    answers = {0}; // the decrease question: OK
    delegate.convertBookType();
    EXPECT_EQ(need, 1);
    EXPECT_EQ(candidates, expectedCandidates);
    EXPECT_EQ(asked.back().title, localizedString("STR_CONV_WORNING_DECREASE_TITLE"));
    EXPECT_EQ(conversions, 0) << "a cancelled page choice converts nothing";
    EXPECT_EQ(delegate.albumObject(), old);

    answers = {1}; // the decrease question cancelled
    // Reset so that a value still at -1 proves the page choice was never opened after the
    // cancelled question.
    need = -1;
    delegate.convertBookType();
    EXPECT_EQ(need, -1);
    EXPECT_EQ(delegate.albumObject(), old);

    pageDeleteCode = 1;
    answers = {0};
    // A real path lets the last check show that the converted book takes over the old one's file
    // name.
    old->setAlbumFilePath(dir.write("kept.kvd", "x"));
    old->cancelEditedFlag();
    // This conversion succeeds and replaces the book, so the old pointer is not used after it; the
    // checks ask the delegate for the current book.
    delegate.convertBookType();
    EXPECT_EQ(conversions, 1);
    EXPECT_EQ(deleted, QVariantList{expectedCandidates.value(0)});
    ASSERT_NE(delegate.albumObject(), nullptr);
    EXPECT_TRUE(delegate.albumObject()->isEdited());
    EXPECT_EQ(delegate.albumObject()->getAlbumFilePath(), dir.file("kept.kvd"));
}

TEST_F(DocumentControl, ConversionToABookDefinitionThatFailsKeepsTheOldBook)
{
    ASSERT_TRUE(openBook());
    KROAlbumObject* old = delegate.albumObject();
    old->setEditedFlag();
    answers = {2, 0}; // do not save; same page count asks nothing more
    delegate.documentHooks().runChangeBookSelect = [](int) {
        // The new definition names a file that the user's definition folder does not have, so
        // building the new book fails before any page is converted.
        return D::ChangeBookResult{1, {QVariantMap{{"Document_File", "X"}}},
                                   {{"BookAttributes", QVariantMap{{"PageValue", "8"}}}, {"BookSpecFilePath", "books/missing.xml"}},
                                   {}};
    };
    int conversions = 0;
    delegate.documentHooks().runConvertBook = [&](const D::ConvertRequest&) {
        ++conversions;
        return true;
    };
    delegate.convertBookType();
    EXPECT_EQ(conversions, 0);
    EXPECT_EQ(delegate.albumObject(), old);
    // The user chose not to save, but that choice must not clear the flag while the old book stays
    // open.
    EXPECT_TRUE(old->isEdited()) << "the edits are still there";
    EXPECT_EQ(UserDefaults::standard().string("BookSpecFilePath"), "books/hc_a4.xml");
}

TEST_F(DocumentControl, AStoppedConversionKeepsTheOldBookAndItsDefinitions)
{
    ASSERT_TRUE(openBook());
    KROAlbumObject* old = delegate.albumObject();
    old->cancelEditedFlag();
    const QVariantMap attributes = UserDefaults::standard().dictionary("BookAttributes");
    QVariantList documents;
    for (const auto& page : old->pageObjects())
        documents << QVariantMap{{"Document_File", page->getPageFileId()}};
    QVariantMap newAttributes = attributes;
    // One attribute differs from the open book, so the comparison with the saved attributes can
    // tell whether they were put back.
    newAttributes["FinishKey"] = "MT";
    delegate.documentHooks().runChangeBookSelect = [&](int) {
        return D::ChangeBookResult{1, documents, {{"BookAttributes", newAttributes}, {"BookSpecFilePath", "books/hc_a4.xml"}}, {}};
    };
    int conversions = 0;
    delegate.documentHooks().runConvertBook = [&](const D::ConvertRequest& request) {
        ++conversions;
        // The hook fills a separate new book, which is why stopping halfway leaves the old one
        // whole.
        EXPECT_NE(request.album, old);
        return false;
    };
    answers = {0};
    delegate.convertBookType();
    EXPECT_EQ(conversions, 1);
    EXPECT_EQ(delegate.albumObject(), old) << "the partly filled book is dropped";
    EXPECT_FALSE(old->isEdited());
    EXPECT_EQ(UserDefaults::standard().dictionary("BookAttributes"), attributes);
    // Changing only the finishing takes a different entry point but has to keep the old book in
    // the same way when the conversion stops.
    delegate.convertBookTypeOfFinishing(1);
    EXPECT_EQ(conversions, 2);
    EXPECT_EQ(delegate.albumObject(), old);
}

// --- the order road and the test-mode flag ---

TEST_F(DocumentControl, OrderRoadRetriesTheLogInAndOpensOnlyHttps)
{
    ASSERT_TRUE(openBook());
    QList<int> logins;
    int pdfRuns = 0;
    int completedCode = 1;
    int autoLoginCalls = 0;
    QString address;
    D::DocumentHooks& hooks = delegate.documentHooks();
    int loginCalls = 0;
    // Result 0 is a successful log-in and fills in the session, 1 means try again and 2 gives up.
    // An empty script logs in at once.
    hooks.sessionAuthUser = [&](QVariantMap* info) {
        ++loginCalls;
        const int result = logins.isEmpty() ? 0 : logins.takeFirst();
        if (result == 0)
            *info = {{"clientID", "c"}, {"sessionID", "s-1"}};
        return result;
    };
    // The session id from the log-in must arrive here unchanged. The order road passes an empty
    // path and asks for the order form.
    hooks.runPdfOutput = [&](const QVariantMap& info, const QString& path, bool isOrderForm, bool*) {
        ++pdfRuns;
        EXPECT_EQ(info.value("sessionID").toString(), "s-1");
        EXPECT_TRUE(path.isEmpty());
        EXPECT_TRUE(isOrderForm);
        return true;
    };
    hooks.runUploadCompleted = [&] { return completedCode; };
    hooks.getAutoLoginUrl = [&](const QString& sid, QString* url) {
        ++autoLoginCalls;
        EXPECT_EQ(sid, "s-1");
        *url = address;
        return 0;
    };
    // Each row gives the scripted log-ins, completion code and address, then how far the road
    // should get. Results 1, 1, 0 need three log-ins, while 1, 2 stop after two with no output.
    // Completion code 0 ends before the automatic log-in, and an address that is not https is
    // fetched but never opened.
    struct Case {
        QList<int> logins;
        int completed;
        QString address;
        int expectedLogins;
        int expectedPdf;
        int expectedAuto;
        bool opened;
    } cases[] = {
        {{1, 1, 0}, 1, "https://order.example/finish", 3, 1, 1, true},
        {{1, 2}, 1, "https://order.example/finish", 2, 0, 0, false},
        {{0}, 0, "https://order.example/finish", 1, 1, 0, false},
        {{0}, 1, "http://order.example/finish", 1, 1, 1, false},
        {{0}, 1, "javascript:alert(1)", 1, 1, 1, false},
    };
    for (const Case& c : cases) {
        // The counters are per case, because one delegate and one book serve all of them.
        loginCalls = 0;
        logins = c.logins;
        pdfRuns = 0;
        autoLoginCalls = 0;
        completedCode = c.completed;
        address = c.address;
        opened.clear();
        delegate.outputPdfNotification();
        EXPECT_EQ(loginCalls, c.expectedLogins) << c.address.toStdString();
        EXPECT_EQ(pdfRuns, c.expectedPdf);
        EXPECT_EQ(autoLoginCalls, c.expectedAuto);
        EXPECT_EQ(!opened.isEmpty(), c.opened) << c.address.toStdString();
    }
    // The untouched book's notice comes, the road goes on; a cancelled save question stops it.
    EXPECT_TRUE(askedMessages().contains(localizedString("STR_PDF_PAGE_NOT_EDIT")));
    // An edited book puts the save question at the start of the road, and answer 1 cancels it, so
    // no output may run.
    delegate.albumObject()->setEditedFlag();
    answers = {1};
    pdfRuns = 0;
    delegate.outputPdfNotification();
    EXPECT_EQ(pdfRuns, 0);
}

// The flag is off during a real output and as it was during a test output, and must have its old
// value afterwards. Both starting values are tried, because with a starting value of false a
// forgotten restore would not show.
TEST_F(DocumentControl, OutputRoadsRestoreTheTestModeFlag)
{
    ASSERT_TRUE(openBook());
    D::DocumentHooks& hooks = delegate.documentHooks();
    QList<bool> seen;
    // The hooks note the flag at the moment they run, which is the only time the temporary value
    // can be seen from outside.
    hooks.runPreview = [&](qint64) { seen << delegate.isTestMode(); };
    hooks.runPdfOutput = [&](const QVariantMap&, const QString&, bool, bool*) {
        seen << delegate.isTestMode();
        return false;
    };
    hooks.runExportPdfTest = [&](const QString&, bool*) {
        seen << delegate.isTestMode();
        return true;
    };
    for (const bool mode : {true, false}) {
        delegate.setTestMode(mode);
        seen.clear();
        delegate.previewTest(true);
        delegate.previewTest(false);
        // Output to a file asks for a path first; without a queued one the panel would count as
        // cancelled and no output hook would note the flag.
        typed = {dir.file("c.pdf")};
        delegate.outputConfirmationPdfNotification();
        typed = {dir.file("t.pdf")};
        delegate.outputPdfTest(true);
        typed = {dir.file("t2.pdf")};
        delegate.outputPdfTest(false);
        // In call order: preview with true sees false, preview with false sees the mode, the
        // confirmation output sees false, the output with true sees false and the last one sees
        // the mode.
        EXPECT_EQ(seen, (QList<bool>{false, mode, false, false, mode})) << mode;
        EXPECT_EQ(delegate.isTestMode(), mode);
    }
}

} // namespace
