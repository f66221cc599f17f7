// The definition-file update against the sample print service: what is renewed, in which
// order, and that "root" changes only when every file arrived intact.
#include "app/service/DefineFileUpdateWindowController.h"
#include "app/delegate/KROAppllicationDelegate.h"

#include "foundation/codec/KROSha256.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/StandardFolders.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "services/KROServiceWorker.h"
#include "support/HostileXml.h"
#include "support/HeldReply.h"
#include "support/SamplePrintService.h"
#include "support/SpinUntil.h"
#include "support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::SamplePrintService;
using lumora::testing::TempDir;
using lumora::testing::hostileXmlReplies;
using lumora::testing::spinUntil;

namespace {

// Runs the definition-file update against a sample print service and looks at what it did to the
// user's root folder. Both sides start with the same five signed files; a test then changes files
// or the update list on the service and calls runCheck(), whose result, together with the requests
// logged and the files left in root, tells what was renewed. In these tests 1 means renewed, 0
// nothing to do, and a negative number a failure. Root and the stored language and office outlive
// a single test, so the fixture sets them up and removes them each time.
constexpr const char* kPlaceholder = "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";

// A file that cannot be opened reads as an empty array, the same as an empty file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A signed definition file at `path`.
void writeDefinition(const QString& path, const char* rootTag, const char* id, const char* version,
                     const QByteArray& body = "<item/>")
{
    // Creates missing parents such as books first; an older file of the same name is then replaced
    // whole.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed ASSERT leaves only this helper, not the test that called it, and it needs a
    // function returning void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<") + rootTag + " id=\"" + id + "\" version=\""
               + version + "\" checksum=\"" + kPlaceholder + "\">" + body + "</" + rootTag + ">\n");
    // Closed before signing, so that everything written is on disk when the checksum is worked out
    // and put in place of the placeholder.
    file.close();
    ASSERT_TRUE(KROSha256::writeXmlSHA256(path));
}

class DefinitionUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service starts first because the settings the delegate loads next are produced by
        // it.
        ASSERT_TRUE(service.start());
        const QString settings = temp.write("LORSystem.lor", service.systemSettings());
        ASSERT_TRUE(delegate.loadSystemSettingKROFromPath(settings));
        // The update list is matched against these two ids: a check element applies when its
        // language and office fit en and LUM1, or say ALL.
        UserDefaults::standard().setObject("language", QVariantMap{{"id", "en"}});
        UserDefaults::standard().setObject("office", QVariantMap{{"id", "LUM1"}});
        root = KROUtilsPaths::xmlRootFolderPath();
        // Clears what an earlier run may have left, since rootFiles() is compared with exact
        // lists.
        QDir(root).removeRecursively();
        // The user's files and the service's, alike to begin with.
        for (const QString& folder : {root, serviceRoot()}) {
            writeDefinition(folder + "/language.xml", "language", "language", "1.0");
            writeDefinition(folder + "/office.xml", "office", "office", "1.0");
            writeDefinition(folder + "/bookindex.xml", "bookindex", "IDX", "1.0");
            writeDefinition(folder + "/books/a.xml", "bookspec", "BOOK_A", "1.0");
            // Version with three parts on purpose: a test later raises it to 1.0.1, a change in
            // the last part alone.
            writeDefinition(folder + "/books/b.xml", "bookspec", "BOOK_B", "1.0.0");
        }
    }
    void TearDown() override
    {
        UserDefaults::standard().remove("language");
        UserDefaults::standard().remove("office");
        QDir(root).removeRecursively();
    }
    QString serviceRoot() const { return service.dataFolder() + "/root"; }
    // One check; the window's OK is pressed once the downloads ended.
    int runCheck(DefineFileUpdateWindowController* window = nullptr)
    {
        DefineFileUpdateWindowController own(delegate);
        // A test that wants to ask the window about its text or whether it was shown passes its
        // own, which is still there after the check; otherwise a local one serves.
        DefineFileUpdateWindowController& w = window ? *window : own;
        // The window would wait for its user once the downloads end, so OK is pressed for both
        // outcomes; the flag the signal carries is ignored. The connection ends with the window.
        QObject::connect(&w, &DefineFileUpdateWindowController::downloadFinished, &w,
                         [&w](bool) { w.clickOk(); });
        QTimer::singleShot(30000, &w, [&w] { w.close(); }); // never wait for ever
        // Emptied just before the check, so fetchedFiles() speaks of the latest check only.
        service.service().clearRequestLog();
        return w.checkUpdate();
    }
    QStringList fetchedFiles() const
    {
        QStringList fetched;
        // Keeps only requests below /root/, leaving out the one for the list itself. The prefix
        // "GET /root/" is 10 characters long, so "GET /root/books/a.xml" becomes "books/a.xml".
        // The result is sorted, so the order of the downloads does not count.
        for (const QString& entry : service.service().requestLog())
            if (entry.startsWith("GET /root/"))
                fetched.append(entry.mid(10));
        fetched.sort();
        return fetched;
    }
    // Every file below the user's root, as its relative path.
    QStringList rootFiles() const
    {
        QStringList files;
        // Hidden files and subfolders are included, so a temporary file left behind would show up
        // in the comparisons.
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(root).relativeFilePath(it.next()));
        files.sort();
        return files;
    }

    // Members are destroyed in reverse order: the delegate goes before the service, and the
    // temporary folder last.
    TempDir temp;
    SamplePrintService service;
    KROAppllicationDelegate delegate;
    QString root;
};

TEST_F(DefinitionUpdate, OnlyChangedFilesAreRenewed)
{
    writeDefinition(serviceRoot() + "/bookindex.xml", "bookindex", "IDX", "1.1", "<item new=\"1\"/>");
    // From 1.0.0 to 1.0.1. The body changes as well, so that the old and new files differ in more
    // than their version.
    writeDefinition(serviceRoot() + "/books/b.xml", "bookspec", "BOOK_B", "1.0.1", "<item new=\"2\"/>");
    // A definition this user does not have is never fetched.
    writeDefinition(serviceRoot() + "/extra.xml", "bookspec", "EXTRA", "1.0");
    const QByteArray untouched = readAll(root + "/books/a.xml");

    DefineFileUpdateWindowController window(delegate);
    EXPECT_EQ(runCheck(&window), 1);
    EXPECT_TRUE(window.windowWasShown());
    EXPECT_EQ(window.guidanceText(), localizedString("STR_DATA_FINISH"));
    // Two of the files the user has are newer on the service, and only these two were asked for.
    EXPECT_EQ(fetchedFiles(), (QStringList{"bookindex.xml", "books/b.xml"}));
    EXPECT_EQ(readAll(root + "/bookindex.xml"), readAll(serviceRoot() + "/bookindex.xml"));
    EXPECT_EQ(readAll(root + "/books/b.xml"), readAll(serviceRoot() + "/books/b.xml"));
    EXPECT_EQ(readAll(root + "/books/a.xml"), untouched);
    EXPECT_EQ(rootFiles(), (QStringList{"bookindex.xml", "books/a.xml", "books/b.xml", "language.xml", "office.xml"}));
    // The folder the downloads pass through must be gone after a success, and the checksum test
    // below expects the same after a failure.
    EXPECT_FALSE(QFileInfo::exists(StandardFolders::userDataFolder() + "/cacheDownload"));
    // Qt keeps owner, user, group and other in separate hex digits. The mask 0x7077 drops the user
    // digit, and 0x6044 means read and write for the owner and read for group and others, which is
    // 0644 in Unix terms.
    EXPECT_EQ(QFileInfo(root + "/books/b.xml").permissions() & 0x7077, QFileDevice::Permissions(0x6044));

    // Everything is current now: no window.
    DefineFileUpdateWindowController again(delegate);
    // The files just put in place must count as current; if their version or checksum did not fit,
    // the second check would fetch them again.
    EXPECT_EQ(runCheck(&again), 0);
    EXPECT_FALSE(again.windowWasShown());
    EXPECT_TRUE(fetchedFiles().isEmpty());
}

TEST_F(DefinitionUpdate, LanguageAndOfficeListsAreRenewedFirstAndAlone)
{
    // Two files are newer, but the first check takes the office list alone and the index has to
    // wait for the second. The language list below gets the same precedence over a book.
    writeDefinition(serviceRoot() + "/office.xml", "office", "office", "1.1", "<item id=\"LUM1\"/>");
    writeDefinition(serviceRoot() + "/bookindex.xml", "bookindex", "IDX", "2.0");
    EXPECT_EQ(runCheck(), 1);
    EXPECT_EQ(fetchedFiles(), QStringList{"office.xml"});
    EXPECT_EQ(runCheck(), 1);
    EXPECT_EQ(fetchedFiles(), QStringList{"bookindex.xml"});

    // Four parts against the user's 1.0: the extra parts are compared too, so this counts as
    // newer.
    writeDefinition(serviceRoot() + "/language.xml", "language", "language", "1.0.0.1");
    writeDefinition(serviceRoot() + "/books/a.xml", "bookspec", "BOOK_A", "3.0");
    EXPECT_EQ(runCheck(), 1);
    EXPECT_EQ(fetchedFiles(), QStringList{"language.xml"});
    EXPECT_EQ(runCheck(), 1);
    EXPECT_EQ(fetchedFiles(), QStringList{"books/a.xml"});
}

TEST_F(DefinitionUpdate, ADamagedFileIsFetchedAgainAtTheSameVersion)
{
    // The added bytes break the checksum while the version stays 1.0 on both sides, so only the
    // checksum can be the reason for fetching the file again.
    QFile file(root + "/books/a.xml");
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("<!-- changed -->");
    file.close();
    EXPECT_EQ(runCheck(), 1);
    EXPECT_EQ(fetchedFiles(), QStringList{"books/a.xml"});
    EXPECT_TRUE(KROSha256::checkXmlSHA256(root + "/books/a.xml"));
}

TEST_F(DefinitionUpdate, OneBadChecksumAmongThreeChangesNothing)
{
    writeDefinition(serviceRoot() + "/bookindex.xml", "bookindex", "IDX", "1.1");
    writeDefinition(serviceRoot() + "/books/a.xml", "bookspec", "BOOK_A", "1.1");
    writeDefinition(serviceRoot() + "/books/b.xml", "bookspec", "BOOK_B", "1.1");
    // Replaces the list with one written by hand. The entries for IDX and BOOK_B use the
    // placeholder for the checksum of the real file, while BOOK_A carries a fixed value that does
    // not belong to its file.
    service.write("service/xmlupd.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><update><check language=\"ALL\" office=\"ALL\">"
                  "<f id=\"IDX\" version=\"1.1\"><g url=\"{{BASE}}/root/bookindex.xml\" target=\"/bookindex.xml\" "
                  "checksum=\"{{SHA256:root/bookindex.xml}}\"/></f>"
                  "<f id=\"BOOK_A\" version=\"1.1\"><g url=\"{{BASE}}/root/books/a.xml\" target=\"/books/a.xml\" "
                  "checksum=\"0000000000000000000000000000000000000000000000000000000000000000\"/></f>"
                  "<f id=\"BOOK_B\" version=\"1.1\"><g url=\"{{BASE}}/root/books/b.xml\" target=\"/books/b.xml\" "
                  "checksum=\"{{SHA256:root/books/b.xml}}\"/></f></check></update>");
    // Names and contents are both kept, since a file could be changed without being added or
    // removed.
    const QStringList before = rootFiles();
    QMap<QString, QByteArray> contents;
    for (const QString& f : before)
        contents.insert(f, readAll(root + "/" + f));

    DefineFileUpdateWindowController window(delegate);
    // One failure fails the whole update: the index and book b arrived intact and are still not
    // put in place.
    EXPECT_EQ(runCheck(&window), -1);
    EXPECT_EQ(window.guidanceText(), localizedString("STR_DATA_FAIL"));
    EXPECT_EQ(rootFiles(), before);
    for (const QString& f : before)
        EXPECT_EQ(readAll(root + "/" + f), contents.value(f)) << f.toStdString();
    EXPECT_FALSE(QFileInfo::exists(StandardFolders::userDataFolder() + "/cacheDownload"));
}

TEST_F(DefinitionUpdate, AFailedCopyIsReportedAndNoTargetChanges)
{
    // The second file's target is a folder: the first, already verified, must not be put in place.
    writeDefinition(serviceRoot() + "/bookindex.xml", "bookindex", "IDX", "1.1");
    service.write("service/xmlupd.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><update><check language=\"ALL\" office=\"ALL\">"
                  "<f id=\"IDX\" version=\"1.1\"><g url=\"{{BASE}}/root/bookindex.xml\" target=\"/bookindex.xml\" "
                  "checksum=\"{{SHA256:root/bookindex.xml}}\"/><g url=\"{{BASE}}/root/bookindex.xml\" target=\"/books\" "
                  "checksum=\"{{SHA256:root/bookindex.xml}}\"/></f></check></update>");
    const QByteArray before = readAll(root + "/bookindex.xml");
    // The names are compared as well, so a file left half-way in root would be noticed.
    const QStringList files = rootFiles();
    EXPECT_EQ(runCheck(), -1);
    EXPECT_EQ(readAll(root + "/bookindex.xml"), before);
    EXPECT_EQ(rootFiles(), files);
}

TEST_F(DefinitionUpdate, TargetsOutsideRootAreRefused)
{
    TempDir outside;
    // A link inside root that leads to a folder outside it: the path /linked/c.xml has no ".." in
    // it and still ends up elsewhere.
    ASSERT_TRUE(QFile::link(outside.path(), root + "/linked"));
    writeDefinition(root + "/linked/c.xml", "bookspec", "BOOK_C", "1.0");
    // Newer than the user's 1.0, so without the refusal this entry would be due for renewal in
    // every round.
    writeDefinition(serviceRoot() + "/bookindex.xml", "bookindex", "IDX", "1.1");
    // Two targets climb out with "..": /books/../../outside.xml goes from books to root and then
    // to root's parent. One leaves through the link, and the last two name no file below root.
    const char* targets[] = {"/../outside.xml", "/books/../../outside.xml", "/linked/c.xml", "/", ""};
    for (const char* target : targets) {
        service.write("service/xmlupd.xml",
                      QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><update><check language=\"ALL\" "
                                 "office=\"ALL\"><f id=\"IDX\" version=\"1.1\"><g url=\"{{BASE}}/root/bookindex.xml\" "
                                 "target=\"")
                          + target + "\" checksum=\"{{SHA256:root/bookindex.xml}}\"/></f></check></update>");
        DefineFileUpdateWindowController window(delegate);
        // A refused target gives 0, not an error, and is dropped before anything is downloaded.
        EXPECT_EQ(runCheck(&window), 0) << target;
        EXPECT_FALSE(window.windowWasShown()) << target;
        EXPECT_TRUE(fetchedFiles().isEmpty()) << target;
    }
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(root).absolutePath() + "/outside.xml"));
    // The one file there was written through the link by this test itself.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList{"c.xml"});
}

TEST_F(DefinitionUpdate, ListProblemsGiveTheirResultsWithoutAWindow)
{
    // In the first case the language ja does not fit en. In the second, EN and lum1 match despite
    // their case, and that check holds no files; the search ends there, so the entry offering
    // version 9 in the next check is not used. In the third, 0xFF is a byte that cannot occur in
    // UTF-8, which has its own result, apart from that for a list that does not parse.
    struct Case {
        const char* name;
        QByteArray list;
        int result;
    } cases[] = {
        {"no matching check",
         "<?xml version=\"1.0\"?><update><check language=\"ja\" office=\"ALL\"><f id=\"IDX\" version=\"9\">"
         "<g url=\"{{BASE}}/root/bookindex.xml\" target=\"/bookindex.xml\" checksum=\"x\"/></f></check></update>",
         0},
        {"only the first matching check", 
         "<?xml version=\"1.0\"?><update><check language=\"EN\" office=\"lum1\"/><check language=\"ALL\" "
         "office=\"ALL\"><f id=\"IDX\" version=\"9\"><g url=\"{{BASE}}/root/bookindex.xml\" target=\"/bookindex.xml\" "
         "checksum=\"x\"/></f></check></update>",
         0},
        {"not UTF-8", "<?xml version=\"1.0\"?><update><check language=\"ALL\" office=\"\xFF\"/></update>", -2},
        {"not XML", "", -3},
    };
    for (const Case& c : cases) {
        service.write("service/xmlupd.xml", c.list);
        DefineFileUpdateWindowController window(delegate);
        EXPECT_EQ(runCheck(&window), c.result) << c.name;
        EXPECT_FALSE(window.windowWasShown()) << c.name;
    }
    UserDefaults::standard().remove("office");
    EXPECT_EQ(runCheck(), -4);
    // The office is put back before the service is stopped, or the last check would still have the
    // missing office as a reason to fail.
    UserDefaults::standard().setObject("office", QVariantMap{{"id", "LUM1"}});
    service.service().stop();
    EXPECT_EQ(runCheck(), -1);
}

// Asked from the menu, the check waits for the list without holding up the windows: a timer of
// the main thread releases the held reply.
TEST_F(DefinitionUpdate, TheCheckFromTheMenuKeepsTheWindowsAnswering)
{
    writeDefinition(serviceRoot() + "/bookindex.xml", "bookindex", "IDX", "1.1");
    // Only the reply to the list request is held back; the downloads that follow are answered as
    // usual.
    service.service().holdReplies(true, {"XMLUPD"});
    lumora::testing::HeldServiceRelease release(service);
    EXPECT_EQ(runCheck(), 1);
    // The ticks are counted by the main thread's timer, so they show that its event loop kept
    // turning while the check was waiting.
    EXPECT_GE(release.ticks, 3);
    EXPECT_EQ(fetchedFiles(), QStringList{"bookindex.xml"});
}

// A list far past what a real one holds is unreadable, however the check is started, and no
// window comes up.
TEST_F(DefinitionUpdate, AHostileListIsUnreadable)
{
    // A proper beginning that offers version 9 of the index: a reader that gave up half-way but
    // used what it had so far would find a file to renew.
    const QByteArray head = "<?xml version=\"1.0\"?><update><check language=\"ALL\" office=\"ALL\">"
                            "<f id=\"IDX\" version=\"9\"><g url=\"{{BASE}}/root/bookindex.xml\" "
                            "target=\"/bookindex.xml\" checksum=\"x\"/></f>";
    KROServiceWorker worker;
    for (const auto& hostile : hostileXmlReplies(head, "</check></update>")) {
        service.write("service/xmlupd.xml", hostile.xml);
        DefineFileUpdateWindowController window(delegate);
        EXPECT_EQ(runCheck(&window), -3) << hostile.name;
        EXPECT_FALSE(window.windowWasShown()) << hostile.name;

        // No result code used in these tests is -100, so any other value shows that the callback
        // has run. Starting from -1 or 0 would not tell an answer from no answer.
        int result = -100;
        DefineFileUpdateWindowController::checkUpdateLater(delegate, worker, [&result](int code) { result = code; });
        // The later check returns at once and reports through its callback, so the event loop has
        // to turn here until it does.
        ASSERT_TRUE(spinUntil([&result] { return result != -100; }, 60000)) << hostile.name;
        EXPECT_EQ(result, -3) << hostile.name;
    }
    EXPECT_TRUE(fetchedFiles().isEmpty());
}

// The list read on the worker was read for the office stored when it was asked for; an office
// changed while it was on its way is the one compared.
TEST_F(DefinitionUpdate, TheLaterCheckComparesForTheOfficeStoredWhenTheListArrives)
{
    service.write("service/xmlupd.xml",
                  "<?xml version=\"1.0\"?><update><check language=\"ALL\" office=\"LUM1\"><f id=\"IDX\" "
                  "version=\"9\"><g url=\"{{BASE}}/root/bookindex.xml\" target=\"/bookindex.xml\" "
                  "checksum=\"x\"/></f></check></update>");
    bool shown = false;
    QTimer closer; // a window that should not come up must not hold the test
    // The timer fires inside a modal window's own event loop too, so it can close one that would
    // otherwise block the wait below.
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
        if (QWidget* window = QApplication::activeModalWidget()) {
            shown = true;
            window->close();
        }
    });
    closer.start(20);
    service.service().holdReplies(true, {"XMLUPD"});
    KROServiceWorker worker;
    int result = -100;
    DefineFileUpdateWindowController::checkUpdateLater(delegate, worker, [&result](int code) { result = code; });
    // Waits until the request has reached the service and is held there; the office is then
    // changed after the list was asked for and before it arrives.
    ASSERT_TRUE(spinUntil([this] { return service.service().heldRequests() == 1; }, 60000));
    // The list is meant for LUM1 only, so with LUM2 stored its check no longer matches.
    UserDefaults::standard().setObject("office", QVariantMap{{"id", "LUM2"}});
    service.service().holdReplies(false);
    ASSERT_TRUE(spinUntil([&result] { return result != -100; }, 60000));
    // Compared for LUM1, version 9 against the user's 1.0 would have brought up the window; 0
    // shows that LUM2 was used.
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(shown);
}

} // namespace
