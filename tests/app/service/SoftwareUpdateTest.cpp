// The software update against the sample print service: when a window is offered, what its
// endings give, and that a downloaded archive is verified and unpacked, every entry confined,
// into a folder of the user's, with nothing made executable.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/service/KROUpdateWindowController.h"

#include "foundation/codec/KROSha256.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "services/KROServiceWorker.h"
#include "support/HeldReply.h"
#include "support/SamplePrintService.h"
#include "support/SpinUntil.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QDirIterator>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>

using namespace lumora;
using lumora::testing::SamplePrintService;
using lumora::testing::TempDir;

namespace {

// An aggregate filled by position as name, data, link, stored. The name is a borrowed pointer, so
// whatever owns the characters must outlive the writeZip() call; string literals do, and the two
// generators below keep their names in static vectors.
struct ZipEntry {
    const char* name;
    // For a link entry these bytes are the link's target, as in {"evil", "/etc/passwd", true}.
    QByteArray data;
    bool link = false;
    // Written with method 0, so the bytes stand unchanged in the archive. The damage test relies
    // on this to find and alter the content, and the noise entries rely on it for their size.
    bool stored = false;
};

// Writes the entries in order with their names exactly as given, so "../evil.txt" or
// "scripts\\postflight" reaches the archive unaltered. Gives false when the file cannot be made or
// any step fails.
bool writeZip(const QString& path, const std::vector<ZipEntry>& entries)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    // Once a step fails, the short-circuit in each `ok = ok && ...` skips the later calls, so
    // nothing is written into an entry that did not open.
    for (const ZipEntry& e : entries) {
        zip_fileinfo info{};
        // The fields run second, minute, hour, day, month, year, and the month counts from 0, so 2
        // is March.
        info.tmz_date = {0, 30, 12, 5, 2, 2026}; // 5 March 2026, 12:30
        // Made on Unix (3), with the file type in the upper half of the external attributes.
        info.external_fa = (e.link ? 0120777ul : 0100755ul) << 16;
        // Entries that are no links claim mode 0755, so the archive itself asks for execute
        // permission and the test that the unpacked script has none means something. Folders carry
        // the same mode and are told apart by the slash ending their name. The negative window
        // bits give raw deflate, the form a zip entry holds.
        ok = ok && zipOpenNewFileInZip4_64(zip, e.name, &info, nullptr, 0, nullptr, 0, nullptr, e.stored ? 0 : Z_DEFLATED,
                                           e.stored ? 0 : Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                           Z_DEFAULT_STRATEGY, nullptr, 0, (3u << 8) | 20u, 0, 0)
                         == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, e.data.constData(), unsigned(e.data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose() stands on the left so that it runs even after a failed entry; with the operands
    // swapped a failure would leave the file open.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// An archive of `count` entries that each unpack to `size` zero bytes, all sharing one deflated
// body (written raw, so making a gigabyte's archive costs what one entry does), then one stored
// entry of `padding` bytes that do not compress.
bool writeBomb(const QString& path, int count, qint64 size, qint64 padding = 0)
{
    // The plain bytes are held once and serve twice: as input to the compressor and for the
    // checksum that every entry records.
    const QByteArray zeros(size, '\0');
    QByteArray packed(int(compressBound(uLong(size))), '\0');
    z_stream z{};
    // Raw deflate again, without a zlib header or trailer, because the result is copied into the
    // entries as it is.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
    z.avail_in = uInt(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = uInt(packed.size());
    // One call must finish the whole stream. If the output buffer were too small, deflate() would
    // not give Z_STREAM_END and the function would report failure.
    const bool deflated = deflate(&z, Z_FINISH) == Z_STREAM_END;
    // The buffer was sized for the worst case; this cuts it to the bytes really produced, which is
    // what each entry must contain.
    packed.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    // A zip entry records the checksum of its unpacked bytes, so this runs over the zeros and not
    // over the packed body.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(zeros.size()));
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip || !deflated)
        return false;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        zip_fileinfo info{};
        const QByteArray name = "part" + QByteArray::number(i) + ".bin";
        // The 1 before the last argument opens the entry in raw mode: the library copies the
        // packed body without compressing it. It therefore never sees the plain bytes, and the raw
        // close has to be told their size and checksum.
        ok = zipOpenNewFileInZip2_64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                     Z_BEST_COMPRESSION, 1, 0) == ZIP_OK
             && zipWriteInFileInZip(zip, packed.constData(), unsigned(packed.size())) == ZIP_OK
             && zipCloseFileInZipRaw64(zip, ZPOS64_T(size), crc) == ZIP_OK;
    }
    // Padding makes the archive larger and so lowers the ratio of unpacked to packed size, which
    // lets a test place an archive on either side of the limit.
    if (ok && padding > 0) {
        QByteArray noise(padding, '\0');
        quint32 x = 2463534242u;
        // A xorshift generator with a fixed start, so each run writes the same bytes. The start
        // must not be zero, since zero would only ever produce zero.
        for (char& c : noise) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x);
        }
        zip_fileinfo info{};
        // Method 0 stores the noise, so the archive grows by exactly `padding` bytes plus the
        // entry's headers.
        ok = zipOpenNewFileInZip64(zip, "noise.bin", &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0) == ZIP_OK
             && zipWriteInFileInZip(zip, noise.constData(), unsigned(noise.size())) == ZIP_OK
             && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// `count` entries, each a folder `depth` levels deep ("e0/d/d/.../"), as an archive of a few
// hundred kilobytes makes tens of thousands of folders.
std::vector<ZipEntry> nestedFolders(int count, int depth)
{
    // Static because the returned entries point into these arrays after the function has returned.
    // The next call clears them, so a result must be used up before another one is asked for.
    static std::vector<QByteArray> names;
    names.clear();
    for (int i = 0; i < count; ++i) {
        QByteArray name = "e" + QByteArray::number(i) + "/";
        // Starts at 1 because "e0/" is already the first level: a depth of 3 gives "e0/d/d/". Each
        // entry has its own top folder, so no folders are shared and 50 entries of depth 1,000
        // need 50,000 of them.
        for (int d = 1; d < depth; ++d)
            name += "d/";
        names.push_back(name);
    }
    std::vector<ZipEntry> entries;
    for (const QByteArray& name : names)
        entries.push_back({name.constData(), {}});
    return entries;
}

// `count` empty files beside `noise` bytes that do not compress, so the archive's size allows
// their blocks and only their number is past the cap.
std::vector<ZipEntry> manyEmptyFiles(int count, qsizetype noise)
{
    // Kept static for the same reason as in nestedFolders(): the entries borrow the names, and a
    // second call invalidates the first result.
    static std::vector<QByteArray> names;
    names.clear();
    for (int i = 0; i < count; ++i)
        names.push_back("f" + QByteArray::number(i));
    std::vector<ZipEntry> entries;
    for (const QByteArray& name : names)
        entries.push_back({name.constData(), {}, false, true});
    // The same fixed xorshift sequence as in writeBomb(). It is stored, so 2 MiB of noise adds 2
    // MiB to the archive.
    QByteArray bytes(noise, '\0');
    quint32 x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    // This makes one entry more than `count`: 20,001 empty files give 20,002 entries.
    entries.push_back({"noise.bin", bytes, false, true});
    return entries;
}

// Every file and folder below the home folder but the run's own temporary folder (where the
// archive is downloaded) and the log, so a test sees what an update left anywhere else.
QString everythingBelow(const QString& folder)
{
    // Paths are collected relative to the folder, sorted and joined into one string, so two
    // snapshots can be compared and a failure prints what was added.
    QStringList found;
    // Hidden and System make the iterator report dot files and dangling links too, which a plain
    // listing would pass over. Links are listed but not followed.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir(folder).relativeFilePath(it.next());
        // The prefix ends in a slash, so what lies inside "tmp" is left out while the entry "tmp"
        // itself stays in the list.
        if (!path.startsWith("tmp/") && !path.endsWith(".log"))
            found.append(path);
    }
    found.sort();
    return found.join('\n');
}

// A file that cannot be opened and an empty file both give an empty array, so compare with
// expected content rather than test for emptiness.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Relative paths of the files at any depth, sorted because the iterator promises no order. Folders
// are not reported, and a missing folder gives an empty list.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// Gives each test its own running sample service, settings file and delegate at version 2.0.1.3.
// The user defaults and the home folder are shared by the whole process, so TearDown() has to put
// those back.
class SoftwareUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here ends the set-up, and googletest then skips the test's body, so
        // no test runs against a service that did not start.
        ASSERT_TRUE(service.start());
        const QString settings = temp.write("LORSystem.lor", service.systemSettings());
        ASSERT_TRUE(delegate.loadSystemSettingKROFromPath(settings));
        delegate.setApplicationVersion("2.0.1.3");
        // Records the message alone; the other two texts are dropped. Tests compare the whole
        // list, so an additional alert fails them too.
        delegate.setAlertHandler([this](const QString&, const QString& message, const QString&) {
            alerts.append(message);
        });
        // Notes the address and reports success, so no browser is started during the run.
        delegate.setUrlOpener([this](const QUrl& url) {
            opened.append(url.toString());
            return true;
        });
        // These two ids are what a list's `language` and `office` attributes are matched against.
        UserDefaults::standard().setObject("language", QVariantMap{{"id", "en"}});
        UserDefaults::standard().setObject("office", QVariantMap{{"id", "LUM1"}});
    }
    void TearDown() override
    {
        UserDefaults::standard().remove("language");
        UserDefaults::standard().remove("office");
        // Removes the Downloads folder below the current home folder with everything in it, so the
        // tests must run with a home folder of their own. Several tests expect that folder to be
        // absent at the end and would fail on what an earlier one had unpacked.
        QDir(QDir::homePath() + "/Downloads").removeRecursively();
    }
    // Writes both replies an offer needs: the update list, and the order server's answer on
    // whether the update is required. The values go into the XML unescaped, so the caller must
    // pass text that is valid inside an attribute.
    void offer(const char* version, const QString& checksum, const char* office = "ALL", bool required = false)
    {
        service.write("service/pgupd.xml",
                      QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><update><check language=\"ALL\" office=\"")
                          + office + "\"><app os=\"M\" version=\"" + version
                          + "\"><pkg url=\"{{BASE}}/files/update.zip\" checksum=\"" + checksum.toLatin1()
                          + "\"/></app></check></update>");
        service.write("service/qry_version.xml",
                      QByteArray("<r result=\"0\" modcount=\"1\"><module requireUpdate=\"") + (required ? "1" : "0")
                          + "\"/></r>");
    }
    // The file on disk behind the address that offer() puts in the list. A test writes its archive
    // here before it computes the checksum.
    QString archivePath() const { return service.dataFolder() + "/service/files/update.zip"; }
    // One check; `onWindow` runs once the window's modal run has begun.
    int runCheck(KROUpdateWindowController& window, std::function<void(KROUpdateWindowController&)> onWindow = {})
    {
        // Queued, so the callback runs from the window's own event loop after the signal has
        // returned. A direct connection would click inside the emission, before the modal run
        // could be ended by it.
        QObject::connect(
            &window, &KROUpdateWindowController::windowShown, &window,
            [&window, onWindow] {
                if (onWindow)
                    onWindow(window);
            },
            Qt::QueuedConnection);
        // With the window as context the timer is dropped if the window is destroyed first. If it
        // does fire, the run ends as a plain close and the test fails on the result instead of
        // hanging.
        QTimer::singleShot(30000, &window, [&window] { window.clickClose(); }); // never wait for ever
        // Cleared just before the check, so the requests and post bodies a test reads afterwards
        // belong to this one check.
        service.service().clearRequestLog();
        return window.checkUpdate();
    }

    // Members are destroyed in reverse order, so the delegate goes before the service it talks to
    // and the folder its settings came from.
    TempDir temp;
    SamplePrintService service;
    KROAppllicationDelegate delegate;
    QStringList alerts;
    QStringList opened;
};

// Uses the list that comes with the sample service, as no reply is written first. It names the
// running version itself, which is not newer, so the result is 0.
TEST_F(SoftwareUpdate, TheShippedListOffersNoUpdateToTheVersionThatAsks)
{
    KROUpdateWindowController window(delegate);
    EXPECT_EQ(runCheck(window), 0);
    EXPECT_FALSE(window.windowWasShown());
    EXPECT_EQ(window.foundVersion(), "2.0.1.3");
    // Compares the whole list: exactly one request, with its parameters in this order.
    EXPECT_EQ(service.interfaceRequests(), QStringList{"/if.php?CMD=PGUPD&OS=M&TYPE=C&CLIENTID=KN1&VER=2.0.1.3&PARAM="});
    // The requirement is asked for by POST, and without a newer version there is nothing to ask
    // about.
    EXPECT_TRUE(service.service().postBodies().isEmpty());
}

TEST_F(SoftwareUpdate, WhichListedVersionCounts)
{
    struct Case {
        const char* name;
        QByteArray checks;
        int result;
        const char* version;
    } cases[] = {
        {"older", "<check language=\"ALL\" office=\"ALL\"><app os=\"M\" version=\"2.0.1.2\"><p url=\"https://u/a.zip\" "
                  "checksum=\"c\"/></app></check>",
         0, "2.0.1.2"},
        {"the last matching module decides",
         "<check language=\"ALL\" office=\"ALL\"><app os=\"M\" version=\"3.0.0.0\"><p url=\"https://u/a.zip\"/></app>"
         "</check><check language=\"en\" office=\"LUM1\"><app os=\"W\" version=\"9.0.0.0\"><p url=\"https://u/w.zip\"/>"
         "</app><app os=\"M\" version=\"2.0.1.3\"><p url=\"https://u/b.zip\"/></app></check>",
         0, "2.0.1.3"},
        {"lower-case all is no wildcard",
         "<check language=\"ALL\" office=\"all\"><app os=\"M\" version=\"9.0.0.0\"><p url=\"https://u/a.zip\"/></app></check>",
         0, ""},
        {"another office", "<check language=\"ALL\" office=\"JP1\"><app os=\"M\" version=\"9.0.0.0\"><p url=\"https://u/a.zip\"/>"
                           "</app></check>",
         0, ""},
        {"a version without an address", "<check language=\"EN\" office=\"lum1\"><app os=\"M\" version=\"9.0\"/></check>", -6,
         "9.0"},
        {"no check", "", -4, ""},
    };
    for (const Case& c : cases) {
        service.write("service/pgupd.xml", "<?xml version=\"1.0\"?><update>" + c.checks + "</update>");
        KROUpdateWindowController window(delegate);
        EXPECT_EQ(runCheck(window), c.result) << c.name;
        EXPECT_EQ(window.foundVersion(), c.version) << c.name;
        EXPECT_FALSE(window.windowWasShown()) << c.name;
    }
    // An empty reply cannot be parsed and gives -3, unlike a well-formed list without any check,
    // which gives -4 above.
    service.write("service/pgupd.xml", "");
    KROUpdateWindowController unparsable(delegate);
    EXPECT_EQ(runCheck(unparsable), -3);
    // The byte 0xFF cannot occur in UTF-8, so the reply fails as text, with -2, before it is
    // judged as XML.
    service.write("service/pgupd.xml", "<?xml version=\"1.0\"?><update><check language=\"\xFF\"/></update>");
    KROUpdateWindowController notText(delegate);
    EXPECT_EQ(runCheck(notText), -2);
    // The list does hold a check this time, so the -5 comes from the missing office setting and
    // not from the list.
    UserDefaults::standard().remove("office");
    service.write("service/pgupd.xml", "<?xml version=\"1.0\"?><update><check/></update>");
    KROUpdateWindowController noOffice(delegate);
    EXPECT_EQ(runCheck(noOffice), -5);
    // Stopping the service has to come last, since every case above needs its replies.
    service.service().stop();
    KROUpdateWindowController noService(delegate);
    EXPECT_EQ(runCheck(noService), -1);
}

TEST_F(SoftwareUpdate, ClosingAnOptionalUpdateGivesThreeARequiredOneFour)
{
    for (const bool required : {false, true}) {
        // Any checksum of the right length will do, because the window is closed before a download
        // starts. The office is the user's own id here instead of the wildcard.
        offer("2.0.2.0", QString(64, 'a'), "LUM1", required);
        KROUpdateWindowController window(delegate);
        QString guidance;
        EXPECT_EQ(runCheck(window,
                           [&guidance](KROUpdateWindowController& w) {
                               // Read while the window is up, then closed from inside the modal
                               // run, which lets checkUpdate() return.
                               guidance = w.guidanceText();
                               w.clickClose();
                           }),
                  required ? 4 : 3);
        EXPECT_TRUE(window.windowWasShown());
        EXPECT_EQ(window.isRequired(), required);
        EXPECT_EQ(guidance, localizedString(required ? "STR_UPDATE_FORCING_UPDATE" : "STR_UPDATE_UPDATE"));
        ASSERT_EQ(service.service().postBodies().size(), 1);
        EXPECT_EQ(service.service().postBodies()[0],
                  "CMD=QRY_VERSION&CLIENTTYPE=M&USERTYPE=C&CLIENTID=KN2&MODCOUNT=1&MODULE1=MacLumoraEditor&MAJOR1=2"
                  "&MINOR1=0&RELEASE1=1&BUILD1=3");
    }
    // The update notes are opened after an update, not after a close.
    EXPECT_TRUE(opened.isEmpty());
}

// The start-up form: both queries run on the worker, the call returns before any answer, and
// the window comes up on the main thread once they are in; closing a required update gives 4.
TEST_F(SoftwareUpdate, TheLaterCheckAsksOffTheMainThreadAndShowsTheWindowOnIt)
{
    offer("2.0.2.0", QString(64, 'a'), "LUM1", true);
    // With replies held back, the state between asking and answering lasts long enough to be
    // examined.
    service.service().holdReplies(true);
    KROServiceWorker worker;
    // A value the check is not expected to give, so any change shows that the callback has run.
    int result = -100;
    bool onMainThread = false;
    KROUpdateWindowController::checkUpdateLater(delegate, worker, [&](int code) {
        result = code;
        onMainThread = QThread::currentThread() == qApp->thread();
    });
    EXPECT_EQ(result, -100) << "nothing waits for the service";
    // The window is created inside the check, so the test has no pointer to it. The timer looks
    // for it every 20 ms and keeps firing inside the window's modal loop, which runs nested in
    // processEvents() below.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* window = qobject_cast<KROUpdateWindowController*>(QApplication::activeModalWidget()))
            window->clickClose();
    });
    closer.start(20);
    // Keeps the main thread's events moving while it waits, which both the delivery and the window
    // need. The condition is evaluated once more at the end, so reaching it right at the time
    // limit still counts.
    const auto waitFor = [](const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    // One held request shows that the query is under way; until it is answered there must be
    // neither a result nor a window.
    ASSERT_TRUE(waitFor([this] { return service.service().heldRequests() == 1; }));
    EXPECT_EQ(result, -100);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    service.service().holdReplies(false);
    ASSERT_TRUE(waitFor([&result] { return result != -100; }));
    EXPECT_EQ(result, 4);
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(service.service().postBodies().size(), 1) << "the order server was asked for the requirement";
}

// A worker destroyed while its query waits (the program quits) stops the query and delivers nothing.
TEST_F(SoftwareUpdate, AQuitWhileTheServiceIsSilentDeliversNothing)
{
    service.service().holdReplies(true);
    bool delivered = false;
    {
        // The inner scope destroys the worker while its request is still held, which is the
        // situation under test.
        KROServiceWorker worker;
        KROUpdateWindowController::checkUpdateLater(delegate, worker, [&delivered](int) { delivered = true; });
        QElapsedTimer clock;
        clock.start();
        // Waits until the request has really arrived. Without this the worker might go before it
        // had sent anything, and the test would prove nothing.
        while (service.service().heldRequests() == 0 && clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(service.service().heldRequests(), 1);
    }
    // Gives a delivery already posted to the main thread its chance to run; checking `delivered`
    // without this pass could miss it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
    service.service().holdReplies(false);
}

// Asked from the menu, the check waits for the service without holding up the windows: a timer
// of the main thread releases the held reply.
TEST_F(SoftwareUpdate, TheCheckFromTheMenuKeepsTheWindowsAnswering)
{
    service.service().holdReplies(true);
    lumora::testing::HeldServiceRelease release(service);
    KROUpdateWindowController window(delegate);
    EXPECT_EQ(runCheck(window), 0);
    // The ticks are counted by a timer of the main thread, so at least three of them mean its
    // event loop went on running during the wait.
    EXPECT_GE(release.ticks, 3);
    EXPECT_EQ(window.foundVersion(), "2.0.1.3");
}

TEST_F(SoftwareUpdate, ARequirementNeedsAMatchingModuleCount)
{
    // In turn: a failed result, a count of 2 with one module, no module at all, and text that does
    // not parse. The first two do say requireUpdate="1", yet none may make the update required.
    const char* replies[] = {
        "<r result=\"1\" modcount=\"1\"><module requireUpdate=\"1\"/></r>",
        "<r result=\"0\" modcount=\"2\"><module requireUpdate=\"1\"/></r>",
        "<r result=\"0\" modcount=\"0\"/>",
        "not xml",
    };
    // Must come before the loop, because offer() writes its own qry_version.xml, which each round
    // then replaces.
    offer("2.0.2.0", QString(64, 'a'));
    for (const char* reply : replies) {
        service.write("service/qry_version.xml", reply);
        KROUpdateWindowController window(delegate);
        EXPECT_FALSE(window.queryRequireUpdate()) << reply;
    }
}

TEST_F(SoftwareUpdate, AnUpdateIsVerifiedAndUnpackedIntoAFolderOfTheUser)
{
    // Three forms of name: a plain path, one with a backslash that has to become a folder
    // separator, and one ending in a slash that has to become an empty folder.
    ASSERT_TRUE(writeZip(archivePath(), {{"docs/readme.txt", "Install me by hand.\n"},
                                         {"scripts\\postflight", "#!/bin/sh\necho never run\n"},
                                         {"empty/", ""}}));
    // The list's checksum is upper case; the digest is lower case.
    offer("2.1.0.0", KROSha256::getFileSha256(archivePath()).toUpper());
    KROUpdateWindowController window(delegate);
    EXPECT_EQ(runCheck(window, [](KROUpdateWindowController& w) { w.clickUpdate(); }), 2);

    const QString folder = window.installFolder();
    EXPECT_EQ(folder, QDir::homePath() + "/Downloads/Lumora Editor 2.1.0.0");
    // filesBelow() reports files alone, so the empty folder needs its own check on the next line.
    EXPECT_EQ(filesBelow(folder), (QStringList{"docs/readme.txt", "scripts/postflight"}));
    EXPECT_TRUE(QFileInfo(folder + "/empty").isDir());
    EXPECT_EQ(readAll(folder + "/docs/readme.txt"), "Install me by hand.\n");
    const QFileInfo script(folder + "/scripts/postflight");
    // The entry was written with mode 0755, so execute permission had to be dropped on the way
    // out.
    EXPECT_FALSE(script.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    // The date stored in the entry is carried over to the file. The time of day is left unchecked.
    EXPECT_EQ(script.lastModified().date(), QDate(2026, 3, 5));
    // The window names the folder; the update notes were opened.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains(folder));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].contains("CMD=LINK") && opened[0].contains("PARAM=4108"));

    // A second update of that version goes beside the first.
    KROUpdateWindowController second(delegate);
    // The first folder still exists, so the same offer has to choose the next free name.
    EXPECT_EQ(runCheck(second, [](KROUpdateWindowController& w) { w.clickUpdate(); }), 2);
    EXPECT_EQ(second.installFolder(), folder + " (2)");
}

TEST_F(SoftwareUpdate, AWrongChecksumDeletesTheArchiveAndUnpacksNothing)
{
    // The archive itself is sound, so the wrong checksum is the one reason for a refusal.
    ASSERT_TRUE(writeZip(archivePath(), {{"a.txt", "a"}}));
    offer("2.1.0.0", QString(64, '0'));
    KROUpdateWindowController window(delegate);
    EXPECT_EQ(runCheck(window, [](KROUpdateWindowController& w) { w.clickUpdate(); }), -7);
    EXPECT_EQ(alerts, QStringList{localizedString("STR_UPDATE_REFUSED_CHECKSUM")});
    // Not even the parent folder was made: the checksum is tested before anything is created for
    // the unpacking.
    EXPECT_FALSE(QFileInfo::exists(QDir::homePath() + "/Downloads"));
}

TEST_F(SoftwareUpdate, AFailedDownloadShowsWhyAndClosingGivesThree)
{
    offer("2.1.0.0", QString(64, '0'));
    // The list goes on naming the archive while the file behind its address is gone, so the
    // download must fail.
    QFile::remove(archivePath());
    KROUpdateWindowController window(delegate);
    // Connected before the run starts, because the failure is signalled while runCheck() is still
    // inside the modal loop.
    QObject::connect(&window, &KROUpdateWindowController::downloadFailed, &window, [&window] {
        EXPECT_EQ(window.guidanceText(), localizedString("STR_UPDATE_ERR_URL_NOT_EXIST"));
        window.clickCancel(); // after a failure the stop button ends the run without asking
    });
    window.setQuestionHandler([](const QString&, const QString&) {
        ADD_FAILURE() << "asked after a failure";
        return true;
    });
    // The run ends like the closing of an optional update, because offer() marks the update as not
    // required by default.
    EXPECT_EQ(runCheck(window, [](KROUpdateWindowController& w) { w.clickUpdate(); }), 3);
}

TEST_F(SoftwareUpdate, StoppingAsksAndOnlyYesStops)
{
    offer("2.1.0.0", QString(64, '0'));
    KROUpdateWindowController window(delegate);
    int asked = 0;
    // Answers No the first time and Yes the second, counting the questions as it goes.
    window.setQuestionHandler([&asked](const QString&, const QString&) { return ++asked == 2; });
    EXPECT_EQ(runCheck(window,
                       [](KROUpdateWindowController& w) {
                           w.clickCancel(); // No: the window stays
                           EXPECT_TRUE(w.isVisible());
                           w.clickCancel(); // Yes
                       }),
              3);
    EXPECT_EQ(asked, 2);
}

// What a hostile service may offer: a version that is no version, or an archive that would write
// outside its folder, make more than it may or is not the listed one. Each is refused with its
// reason in plain words, and nothing is written anywhere in the user's folders.
TEST_F(SoftwareUpdate, HostileOffersAreRefusedWithTheirReason)
{
    struct Case {
        const char* name;
        QByteArray version;                  // as written in the list (XML-escaped)
        // Builds the case's archive at the path it is given and says whether that worked.
        std::function<bool(const QString&)> archive;
        const char* message;
        int result;
        bool wrongChecksum = false;
    };
    // A harmless archive for the cases where the version or the checksum is at fault, so its
    // content cannot be the reason for the refusal.
    const auto plain = [](const QString& path) { return writeZip(path, {{"readme.txt", "read me"}}); };
    // The sizes are chosen so that few bytes ask for much: 50 entries of 1,000 levels need 50,000
    // folders, 2,000 of 30 levels need 60,000, and 1,024 entries of 1 MiB unpack to 1 GiB. "&#10;"
    // and "&#9;" reach the program as a real line feed and tab once the XML is read. A checksum
    // that does not match ends in -7, the other cases in kRefused.
    const Case cases[] = {
        {"a version that climbs to the autostart folder", "99/../../.config/autostart", plain, "STR_UPDATE_REFUSED_VERSION",
         KROUpdateWindowController::kRefused},
        {"a version that climbs out of the home folder", "99/../../../../../../tmp/x", plain, "STR_UPDATE_REFUSED_VERSION",
         KROUpdateWindowController::kRefused},
        {"a version of dots", "99.0/..", plain, "STR_UPDATE_REFUSED_VERSION", KROUpdateWindowController::kRefused},
        {"a version with a leading dash", "-99.0", plain, "STR_UPDATE_REFUSED_VERSION", KROUpdateWindowController::kRefused},
        {"a version with a line feed and a tab", "99.0&#10;&#9;x", plain, "STR_UPDATE_REFUSED_VERSION",
         KROUpdateWindowController::kRefused},
        {"an over-long version", QByteArray("99") + QByteArray(40, '9'), plain, "STR_UPDATE_REFUSED_VERSION",
         KROUpdateWindowController::kRefused},
        {"a version with an empty part", "99..0", plain, "STR_UPDATE_REFUSED_VERSION", KROUpdateWindowController::kRefused},
        {"an entry that climbs out", "2.1.0.0",
         [](const QString& path) { return writeZip(path, {{"ok.txt", "fine"}, {"../../evil.txt", "x"}}); },
         "STR_UPDATE_REFUSED_OUTSIDE", KROUpdateWindowController::kRefused},
        {"a link entry", "2.1.0.0", [](const QString& path) { return writeZip(path, {{"evil", "/etc/passwd", true}}); },
         "STR_UPDATE_REFUSED_OUTSIDE", KROUpdateWindowController::kRefused},
        {"a folder bomb: 50 entries of 1,000 nested folders", "2.1.0.0",
         [](const QString& path) { return writeZip(path, nestedFolders(50, 1000)); }, "STR_UPDATE_REFUSED_TOO_LARGE",
         KROUpdateWindowController::kRefused},
        {"2,000 folders of 30 levels", "2.1.0.0",
         [](const QString& path) { return writeZip(path, nestedFolders(2000, 30)); }, "STR_UPDATE_REFUSED_TOO_LARGE",
         KROUpdateWindowController::kRefused},
        {"20,001 empty files with room for their blocks", "2.1.0.0",
         [](const QString& path) { return writeZip(path, manyEmptyFiles(20001, 2 * 1024 * 1024)); },
         "STR_UPDATE_REFUSED_TOO_LARGE", KROUpdateWindowController::kRefused},
        {"an archive that unpacks to a gigabyte", "2.1.0.0",
         [](const QString& path) { return writeBomb(path, 1024, 1024 * 1024); }, "STR_UPDATE_REFUSED_TOO_LARGE",
         KROUpdateWindowController::kRefused},
        {"not an archive", "2.1.0.0", [](const QString& path) { return QFile(path).open(QIODevice::WriteOnly) &&
                                                                     QFile(path).resize(1000); },
         "STR_UPDATE_REFUSED_DAMAGED", KROUpdateWindowController::kRefused},
        {"another archive than the listed one", "2.1.0.0", plain, "STR_UPDATE_REFUSED_CHECKSUM", -7, true},
    };
    // Taken once before the first case; every case must leave the home folder exactly as it was
    // here.
    const QString before = everythingBelow(QDir::homePath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        QFile::remove(archivePath());
        // Has to come before the list is written, because the checksum in the list is computed
        // from this file. Apart from the last case that checksum is right, so an archive is
        // refused for what it contains.
        ASSERT_TRUE(c.archive(archivePath()));
        service.write("service/pgupd.xml",
                      "<?xml version=\"1.0\"?><update><check language=\"ALL\" office=\"ALL\"><app os=\"M\" version=\""
                          + c.version + "\"><pkg url=\"{{BASE}}/files/update.zip\" checksum=\""
                          + (c.wrongChecksum ? QString(64, '0') : KROSha256::getFileSha256(archivePath())).toLatin1()
                          + "\"/></app></check></update>");
        // Each offer is made twice, through the blocking check and through the start-up form, and
        // both must end with the same result and the same single message.
        for (const bool fromTheMenu : {true, false}) {
            alerts.clear();
            int result = 0;
            if (fromTheMenu) {
                KROUpdateWindowController window(delegate);
                result = runCheck(window, [](KROUpdateWindowController& w) { w.clickUpdate(); });
            } else {
                // The start-up form: the queries on the worker, the window on the main thread.
                KROServiceWorker worker;
                result = 1000;
                QTimer clicker;
                // The start-up form creates its window itself, so the timer finds it and clicks.
                // For an offer refused without a window it finds nothing to do.
                QObject::connect(&clicker, &QTimer::timeout, [] {
                    if (auto* w = qobject_cast<KROUpdateWindowController*>(QApplication::activeModalWidget()))
                        w->clickUpdate();
                });
                clicker.start(20);
                KROUpdateWindowController::checkUpdateLater(delegate, worker, [&result](int code) { result = code; });
                QElapsedTimer clock;
                clock.start();
                // On reaching the time limit the result is still 1000, and the comparison below
                // fails.
                while (result == 1000 && clock.elapsed() < 120000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            EXPECT_EQ(result, c.result) << (fromTheMenu ? "from the menu" : "at start");
            EXPECT_EQ(alerts, QStringList{localizedString(c.message)}) << (fromTheMenu ? "from the menu" : "at start");
        }
        // Compared as standard strings, so that a failure prints both listings readably.
        EXPECT_EQ(everythingBelow(QDir::homePath()).toStdString(), before.toStdString());
        EXPECT_FALSE(QFileInfo::exists(QDir::homePath() + "/../tmp/x"));
    }
}

// From the menu a refused offer says why, and only that: not also that the check failed.
TEST_F(SoftwareUpdate, TheMenuSaysWhyAnOfferWasRefusedAndNothingMore)
{
    offer("99/../../.config/autostart", QString(64, 'a'));
    QStringList questions;
    // Records any question the menu action might still ask, and answers 0 so the action could go
    // on.
    delegate.setQuestionHandler([&questions](const QString& title, const QString& message, const QStringList&) {
        questions.append(message.isEmpty() ? title : message);
        return 0;
    });
    delegate.shellHooks().checkDefinitionUpdate = [](std::function<void(int)> done) { done(0); };
    delegate.performMenuAction("checkUpdate:", nullptr);
    ASSERT_TRUE(lumora::testing::spinUntil([this] { return !alerts.isEmpty(); }));
    // The check's last step has run once the worker has nothing left to deliver.
    ASSERT_TRUE(lumora::testing::spinUntil([this] { return delegate.serviceWorker().pending() == 0; }));
    // One more pass for events queued by the last delivery, so a late second message would be seen
    // by the checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(alerts, QStringList{localizedString("STR_UPDATE_REFUSED_VERSION")});
    EXPECT_TRUE(questions.isEmpty()) << questions.join(" | ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir::homePath() + "/.config/autostart"));
}

// An update list with a document type that gives its attributes default values, taken by
// thousands of elements, is refused by the real reader at once (it took seconds to minutes to
// read); the time is recorded.
TEST_F(SoftwareUpdate, AListWithAttributeDefaultsIsRefusedAtOnce)
{
    // With 999 defaulted attributes, a reader that filled them in would create 999,000 for the
    // 1,000 plain elements and 99,900,000 for the 100,000.
    for (const int elements : {1000, 3000, 100000}) {
        QByteArray list = "<?xml version=\"1.0\"?><!DOCTYPE update [<!ATTLIST check";
        for (int i = 0; i < 999; ++i)
            list += " d" + QByteArray::number(i) + " CDATA ''";
        list += ">]><update>";
        for (int i = 0; i < elements; ++i)
            list += "<check/>";
        // The last check would offer version 9.0 if the list were read to its end, so -3 without a
        // window shows that the document as a whole was refused.
        list += "<check language=\"ALL\" office=\"ALL\"><app os=\"M\" version=\"9.0\"><p url=\"{{BASE}}/x.zip\"/></app>"
                "</check></update>";
        service.write("service/pgupd.xml", list);
        KROUpdateWindowController window(delegate);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(runCheck(window), -3) << list.size() << " bytes";
        const qint64 ms = clock.elapsed();
        // The property name contains the size of the list, so the three measurements do not
        // overwrite each other. No time limit is asserted.
        RecordProperty(("ms_for_" + std::to_string(list.size()) + "_bytes").c_str(), int(ms));
        std::fprintf(stderr, "a list of %lld bytes with attribute defaults: refused in %lld ms\n", (long long)list.size(),
                     (long long)ms);
        EXPECT_FALSE(window.windowWasShown());
    }
}

TEST(SoftwareUpdateArchive, TheFolderIsOneFreshNameInsideDownloads)
{
    TempDir dir;
    const QString downloads = dir.file("Downloads");
    QDir().mkpath(downloads);
    // The call names the folder but does not create it, which is why the test makes it itself
    // before asking again.
    EXPECT_EQ(KROUpdateWindowController::newInstallFolder("2.1.0.0", downloads), downloads + "/Lumora Editor 2.1.0.0");
    // A folder, a file or a link (even a dangling one) of that name is never used.
    QDir().mkpath(downloads + "/Lumora Editor 2.1.0.0");
    // The target does not exist, so an existence test that follows links would take this name for
    // free. With the folder, this link and the file "(3)" in the way, the next name is "(4)".
    QFile::link(dir.file("elsewhere"), downloads + "/Lumora Editor 2.1.0.0 (2)");
    dir.write("Downloads/Lumora Editor 2.1.0.0 (3)", "x");
    EXPECT_EQ(KROUpdateWindowController::newInstallFolder("2.1.0.0", downloads), downloads + "/Lumora Editor 2.1.0.0 (4)");
    // A version that is not plain numbers joined by single dots gives no folder at all, and
    // neither does the empty one or the one of sixteen parts.
    for (const char* version : {"99/../../.config/autostart", "..", "-1", "1.", ".1", "1\n2", "1 2", "", "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16"})
        EXPECT_FALSE(KROUpdateWindowController::newInstallFolder(QString::fromUtf8(version), downloads)) << version;
    // The extraction never goes into something already there, a link to a folder included.
    const QString zip = dir.file("update.zip");
    ASSERT_TRUE(writeZip(zip, {{"a.txt", "a"}}));
    QDir().mkpath(dir.file("target"));
    // A link to a real, empty folder: unpacking through it would succeed and put a.txt into
    // "target".
    QFile::link(dir.file("target"), downloads + "/linked");
    KROUpdateWindowController::Refusal why{};
    EXPECT_FALSE(KROUpdateWindowController::extractArchive(zip, downloads + "/linked", nullptr, {}, &why));
    EXPECT_EQ(why, KROUpdateWindowController::Refusal::CannotWrite);
    // Looks at the link's target, where the file would have landed had the link been followed.
    EXPECT_TRUE(filesBelow(dir.file("target")).isEmpty());
}

TEST(SoftwareUpdateArchive, EntriesThatLeaveTheFolderOrCannotBeReadFailTheExtraction)
{
    // Each list holds at least one entry that must fail the whole extraction, even when a good one
    // such as ok.txt comes before it.
    struct Case {
        const char* name;
        std::vector<ZipEntry> entries;
    };
    const Case cases[] = {
        {"parent folder", {{"ok.txt", "fine"}, {"../evil.txt", "x"}}},
        {"parent folder with backslashes", {{"docs\\..\\..\\evil.txt", "x"}}},
        {"absolute name", {{"/absolute/evil.txt", "x"}}},
        {"drive name", {{"C:\\evil.txt", "x"}}},
        {"link", {{"evil", "/etc/passwd", true}}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const QString zip = dir.file("update.zip");
        ASSERT_TRUE(writeZip(zip, c.entries)) << c.name;
        // Two levels deep, so that an entry that did climb out would still land inside the
        // temporary folder, where the checks below look: "../evil.txt" would become out/evil.txt.
        const QString folder = dir.file("out/inner");
        EXPECT_FALSE(KROUpdateWindowController::extractArchive(zip, folder)) << c.name;
        EXPECT_FALSE(QFileInfo::exists(dir.file("out/evil.txt"))) << c.name;
        EXPECT_FALSE(QFileInfo::exists(dir.file("evil.txt"))) << c.name;
        EXPECT_FALSE(QFileInfo(folder + "/evil").isSymLink()) << c.name;
    }

    // A damaged entry (its checksum no longer matches) is a failure, not a partial success.
    TempDir dir;
    const QString zip = dir.file("update.zip");
    const QByteArray content(3000, 'q');
    // Stored and not deflated, so the 3,000 bytes can be found unchanged in the archive.
    ASSERT_TRUE(writeZip(zip, {{"data.bin", content, false, true}}));
    QByteArray bytes = readAll(zip);
    const qsizetype at = bytes.indexOf(content);
    ASSERT_GT(at, 0);
    // Swaps one byte for another, so all sizes and offsets still hold and only the entry's
    // checksum gives the damage away.
    bytes[at + 100] = 'Q';
    QFile damaged(zip);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(bytes);
    damaged.close();
    EXPECT_FALSE(KROUpdateWindowController::extractArchive(zip, dir.file("out")));
    // Not an archive at all.
    EXPECT_FALSE(KROUpdateWindowController::extractArchive(dir.write("plain.zip", "plain text"), dir.file("out2")));
}

TEST(SoftwareUpdateArchive, AnArchiveThatUnpacksPastItsBudgetIsRefusedAndLeavesNothing)
{
    constexpr qint64 kMB = 1024 * 1024;
    struct Case {
        const char* name;
        int entries;
        qint64 entrySize;
        qint64 padding;
        bool refused;
    };
    // Zeros pack to about a thousandth, so the padding sets the archive's size. With 1 MiB of it,
    // 60 MiB is a ratio of nearly 60 and is refused, while 30 MiB stays under fifty. The last case
    // has no padding and a far higher ratio, but 12 MiB in total is small enough to pass.
    const Case cases[] = {
        {"1 MB that unpacks to 1 GB", 1024, kMB, 0, true},
        {"a ratio past fifty", 60, kMB, kMB, true},
        {"a ratio of thirty", 30, kMB, kMB, false},
        {"a small archive within the allowance", 12, kMB, 0, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const QString zip = dir.file("update.zip");
        ASSERT_TRUE(writeBomb(zip, c.entries, c.entrySize, c.padding)) << c.name;
        // Confirms that the test archive is as small as its case claims; otherwise a refusal would
        // say little about the ratio.
        if (c.entries == 1024) {
            EXPECT_LT(QFileInfo(zip).size(), 2 * kMB) << c.name;
        }
        qint64 mostWritten = 0;
        const QString folder = dir.file("Downloads/Lumora Editor 9.0");
        const bool extracted = KROUpdateWindowController::extractArchive(
            zip, folder, nullptr, [&mostWritten](qint64 written, qint64) { mostWritten = std::max(mostWritten, written); });
        EXPECT_EQ(extracted, !c.refused) << c.name;
        if (c.refused) {
            // The refusal has to come early: less than a tenth of the gigabyte may have been
            // written by then.
            EXPECT_LT(mostWritten, 100 * kMB) << c.name;
            // Checks the parent and not just the install folder, so a folder made on the way must
            // be taken away again as well.
            EXPECT_FALSE(QFileInfo::exists(dir.file("Downloads"))) << c.name << ": something was left behind";
        } else {
            // The padding is an entry of its own, so its file counts as one more.
            EXPECT_EQ(filesBelow(folder).size(), c.entries + (c.padding > 0 ? 1 : 0)) << c.name;
        }
    }
}

TEST(SoftwareUpdateArchive, AStoppedExtractionLeavesNothing)
{
    TempDir dir;
    const QString zip = dir.file("update.zip");
    ASSERT_TRUE(writeBomb(zip, 8, 1024 * 1024));
    std::atomic<bool> stop{false};
    const QString folder = dir.file("out/inner");
    // The total reported is the unpacked size of all 8 entries. The stop is raised from the
    // progress callback once 1 MiB is written, so the extraction is cut off with most of its work
    // still to do.
    EXPECT_FALSE(KROUpdateWindowController::extractArchive(zip, folder, &stop, [&stop](qint64 written, qint64 total) {
        EXPECT_EQ(total, 8 * 1024 * 1024);
        if (written >= 1024 * 1024)
            stop = true;
    }));
    EXPECT_FALSE(QFileInfo::exists(dir.file("out")));
    // An existing folder is never unpacked into: a failure could not take it away whole.
    QDir().mkpath(folder);
    // No stop flag is passed this time, so the failure comes from the folder being there already
    // and not from the earlier stop.
    EXPECT_FALSE(KROUpdateWindowController::extractArchive(zip, folder));
    EXPECT_TRUE(filesBelow(folder).isEmpty());
}

TEST_F(SoftwareUpdate, AnArchiveThatWouldFillTheDiskIsRefusedAndNothingStays)
{
    ASSERT_TRUE(writeBomb(archivePath(), 1024, 1024 * 1024));
    // The checksum is the right one, so the archive passes verification and is refused for the
    // size it would unpack to, with kRefused and not the -7 of a wrong checksum.
    offer("2.1.0.0", KROSha256::getFileSha256(archivePath()));
    KROUpdateWindowController window(delegate);
    EXPECT_EQ(runCheck(window, [](KROUpdateWindowController& w) { w.clickUpdate(); }), KROUpdateWindowController::kRefused);
    // No folder may be named after a refusal, since none was left in place.
    EXPECT_TRUE(window.installFolder().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QDir::homePath() + "/Downloads"));
    EXPECT_EQ(alerts, QStringList{localizedString("STR_UPDATE_REFUSED_TOO_LARGE")});
}

} // namespace
