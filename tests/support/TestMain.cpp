// Test entry point: every test run gets its own HOME and XDG folders, an offscreen Qt
// application and the fake application shell.
#include "platform/BuildPaths.h"
#include "support/TestPaths.h"
#include "support/FakeAppServices.h"
#include "support/TestHttpServer.h"
#include "support/ThreadSanitizer.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <httplib.h>

#include <clocale>
#include <cstdlib>
#include <optional>

namespace lumora::testing {
FakeAppServices& FakeAppServices::shared()
{
    static FakeAppServices services;
    return services;
}
} // namespace lumora::testing


#if defined(LUMORA_THREAD_SANITIZER)
namespace {

// httplib's request parser fills a function-local table of methods on the first request any server
// takes. The library is not instrumented, so a request on another server thread finds the table
// through the initialisation guard's plain load, which ThreadSanitizer cannot see, and its reads
// look unordered with the filling. One request served here, with the server's threads joined,
// orders the filling before every server thread a test starts.
void fillHttpServerTables()
{
    lumora::testing::TestHttpServer server;
    if (!server.start())
        return;
    httplib::Client client("127.0.0.1", server.port());
    (void)client.Get("/");
    server.stop();
}

} // namespace
#endif

int main(int argc, char** argv)
{
    // A test that runs this program as a child (to stop it at a chosen moment) names the home
    // inside its own folder, which it removes whatever became of the child.
    QByteArray h = qgetenv("LUMORA_TEST_HOME");
    std::optional<QTemporaryDir> temporaryHome;
    if (h.isEmpty()) {
        temporaryHome.emplace(QDir::tempPath() + QStringLiteral("/lumora-test-home-XXXXXX"));
        if (!temporaryHome->isValid())
            return 2;
        h = temporaryHome->path().toUtf8();
    }
    const QString homePath = QString::fromUtf8(h);
    setenv("HOME", h.constData(), 1);
    setenv("XDG_DATA_HOME", (h + "/data").constData(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/config").constData(), 1);
    setenv("XDG_CACHE_HOME", (h + "/cache").constData(), 1);
    // A temporary folder of this run alone, so tests that look at it see only their own files.
    QDir().mkpath(homePath + QStringLiteral("/tmp"));
    setenv("TMPDIR", (h + "/tmp").constData(), 1);
    setenv("LC_ALL", "C.UTF-8", 0);
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!getenv("LUMORA_SHARED_DATA"))
        setenv("LUMORA_SHARED_DATA", LUMORA_SOURCE_DATA_DIR, 1);

    QApplication app(argc, argv);
    // As the application does: the numeric locale stays C whatever the environment says.
    std::setlocale(LC_NUMERIC, "C");
    // Texts for the user follow QLocale, which keeps the environment's locale as in the
    // application, so a run under another locale sees what such a user sees.
    // The desktop's font follows its language (a Japanese one picks a Japanese face for every
    // letter); the suite's windows, rulers and marker letters use the face a C user gets.
    if (QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans"))) {
        QFont font = QApplication::font();
        font.setFamilies({QStringLiteral("DejaVu Sans")});
        QApplication::setFont(font);
    }
    lumora::AppServices::setInstance(&lumora::testing::FakeAppServices::shared());
#if defined(LUMORA_THREAD_SANITIZER)
    fillHttpServerTables();
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
