// The page on screen at a crash keeps its edits: the real shell edits the shown page and, a few
// seconds later, is killed with SIGKILL; started again it recovers the book with the edit.
//
// Both runs are this test program started again on a child test below, in a home of the
// parent's folder.
#include "app/delegate/KROAppllicationDelegate.h"
#include "foundation/AppServices.h"
#include "model/album/KROAlbumCommandHost.h"
#include "model/album/KROAlbumObject.h"
#include "model/cache/KROPageCache.h"
#include "model/PageTestSupport.h"
#include "model/page/KROPageObject.h"
#include "objects/KROObject.h"
#include "objects/KROTextObject.h"
#include "objects/KROImplaceTextView.h"
#include "app/realshell/RealShellFixture.h"
#include "support/FakeAppServices.h"
#include "support/ScopedEnvironment.h"
#include "support/SpawnedTool.h"
#include "support/SpinUntil.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#include <memory>

#include <csignal>
#include <cstdio>

namespace lumora {
namespace {

QString rectText(const gfx::Rect& r)
{
    return QString("%1,%2,%3,%4").arg(qRound(r.origin.x)).arg(qRound(r.origin.y)).arg(qRound(r.size.width)).arg(qRound(r.size.height));
}

constexpr const char* kRunVariable = "LUMORA_SHOWN_PAGE_RUN";

class ShownPageCrashChild : public testing::RealShell {};

// The first run: shows page 2, adds a shape to it and keeps running until it is killed.
TEST_F(ShownPageCrashChild, EditsTheShownPageAndRuns)
{
    if (qEnvironmentVariable(kRunVariable) != "edit")
        GTEST_SKIP() << "run by the kill test only";
    showPage(2);
    ASSERT_TRUE(waitFor([this] { return page() && page()->getPageNum() == 2; }));
    auto marker = testing::shape({12000, 14000, 9000, 7000});
    ASSERT_TRUE(page()->addObject(marker));
    std::printf("edited page=%lld rect=%s at=%lld cache=%s\n", page()->getPageNum(),
                qPrintable(rectText(marker->getRect())), QDateTime::currentMSecsSinceEpoch(),
                qPrintable(KROPageCache::pageCashName(page()->getPageNum())));
    std::fflush(stdout);
    // As a user pausing: the program goes on until the parent kills it.
    waitFor([] { return false; }, 300000);
}

// The first run of the typing test: shows page 2, makes a text with the text tool and types into
// it key by key, as a user does, pausing now and then; the editor stays open until the kill.
TEST_F(ShownPageCrashChild, TypesIntoATextAndRuns)
{
    if (qEnvironmentVariable(kRunVariable) != "type")
        GTEST_SKIP() << "run by the kill test only";
    showPage(2);
    ASSERT_TRUE(waitFor([this] { return page() && page()->getPageNum() == 2; }));
    key(Qt::Key_T, Qt::ShiftModifier, QStringLiteral("T"));
    const gfx::Rect layer = page()->getLayerRect();
    const gfx::Point at = page()->getViewPointFromLayerPoint({layer.minX() + layer.width() * 0.3, layer.minY() + layer.height() * 0.7});
    click({at.x, at.y});
    ASSERT_TRUE(view()->textEditing());
    const QString typed = QStringLiteral("Typed before the crash");
    for (const QString& word : typed.split(' ')) {
        if (!view()->editingTextView()->toPlainText().isEmpty()) {
            const qint64 pauseUntil = QDateTime::currentMSecsSinceEpoch() + 150;
            waitFor([&] { return QDateTime::currentMSecsSinceEpoch() >= pauseUntil; });
            typeText(QStringLiteral(" "));
        }
        typeText(word);
    }
    const qint64 lastKey = QDateTime::currentMSecsSinceEpoch();
    ASSERT_EQ(view()->editingTextView()->toPlainText(), typed);
    std::printf("typed page=%lld text=%s at=%lld\n", page()->getPageNum(), qPrintable(QString(typed).replace(' ', '_')),
                lastKey);
    std::fflush(stdout);
    waitFor([] { return false; }, 300000);
}

// The second run: the recovery question answered yes; prints the rectangles and texts of the page.
TEST(ShownPageRecoveryChild, RecoversTheBook)
{
    const QString page = qEnvironmentVariable(kRunVariable);
    if (!page.startsWith("recover="))
        GTEST_SKIP() << "run by the kill test only";
    KROAppllicationDelegate delegate;
    AppServices::setInstance(&delegate);
    KROAlbumCommandHost::setInstance(&delegate);
    QStringList asked;
    delegate.setAlertHandler([&](const QString& title, const QString& message, const QString&) { asked << title + message; });
    delegate.setQuestionHandler([&](const QString& title, const QString& message, const QStringList&) {
        asked << title + message;
        return 0;
    });
    delegate.shellHooks().quitApplication = [] {};
    delegate.shellHooks().chooseLanguageAndOffice = [] { return true; };
    delegate.shellHooks().checkSoftwareUpdate = [](std::function<void(int)> done) { done(0); };
    delegate.shellHooks().checkDefinitionUpdate = [](std::function<void(int)> done) { done(0); };
    delegate.shellHooks().showProductSelection = [] {};
    ASSERT_TRUE(KROPageCache::existCashData());
    delegate.applicationDidFinishLaunching();
    ASSERT_NE(delegate.albumObject(), nullptr) << asked.join(" | ").toStdString();
    const qint64 index = page.mid(8).toLongLong();
    QStringList rects;
    QStringList texts;
    for (KROObject* object : delegate.albumObject()->pageObjects()[size_t(index)]->getObjectArray()) {
        rects << rectText(object->getRect());
        if (auto* text = dynamic_cast<KROTextObject*>(object))
            texts << text->text().replace(' ', '_');
    }
    std::printf("recovered rects=%s\n", qPrintable(rects.join(';')));
    std::printf("recovered texts=%s\n", qPrintable(texts.join(';')));
    std::fflush(stdout);
    delegate.closeAlbumObj();
    KROAlbumCommandHost::setInstance(nullptr);
    AppServices::setInstance(&testing::FakeAppServices::shared());
}

QString field(const QString& line, const QString& name)
{
    for (const QString& part : line.split(' '))
        if (part.startsWith(name + "="))
            return part.mid(name.size() + 1);
    return {};
}

// The rectangles of the page in a cache file as it stands (none while it cannot be read).
QStringList cachedRects(const QString& cache)
{
    KROPageCache::ReadStatus status = KROPageCache::ReadStatus::Missing;
    const std::unique_ptr<KROPageObject> page = KROPageCache::readPageFile(cache, &status);
    QStringList rects;
    if (page)
        for (KROObject* object : page->getObjectArray())
            rects << rectText(object->getRect());
    return rects;
}

// The editor is killed 1.5 s after the last key, its in-place editor still open: the recovered
// page has the text as typed.
TEST(ShownPageRecovery, TextStillBeingTypedSurvivesAKillOneAndAHalfSecondsAfterTheLastKey)
{
    testing::TempDir dir;
    testing::ScopedEnvironmentVariable keepHome("LUMORA_TEST_HOME");
    testing::ScopedEnvironmentVariable keepRun(kRunVariable);
    qputenv("LUMORA_TEST_HOME", dir.file("home").toUtf8());

    qputenv(kRunVariable, "type");
    QString typed;
    {
        testing::SpawnedProgram first(QCoreApplication::applicationFilePath(),
                                      {"--gtest_filter=ShownPageCrashChild.TypesIntoATextAndRuns", "--gtest_brief=1"});
        ASSERT_TRUE(first.started());
        for (;;) {
            const std::optional<QString> line = first.readLine(180000);
            ASSERT_TRUE(line) << "the first run ended before it typed";
            if (line->startsWith("typed ")) {
                typed = *line;
                break;
            }
        }
        const qint64 killAt = field(typed, "at").toLongLong() + 1500;
        testing::spinUntil([&] { return QDateTime::currentMSecsSinceEpoch() >= killAt; }, 10000);
        const testing::SpawnedToolResult killed = first.stop(SIGKILL, 60000);
        EXPECT_EQ(killed.exitCode, -1);
    }

    qputenv(kRunVariable, ("recover=" + field(typed, "page")).toUtf8());
    const testing::SpawnedToolResult second = testing::runSpawnedTool(
        QCoreApplication::applicationFilePath(), {"--gtest_filter=ShownPageRecoveryChild.RecoversTheBook", "--gtest_brief=1"},
        180000);
    EXPECT_EQ(second.exitCode, 0) << second.output.toStdString();
    const qsizetype found = second.output.indexOf("recovered texts=");
    ASSERT_GE(found, 0) << second.output.toStdString();
    const QStringList texts = second.output.mid(found + 16).section('\n', 0, 0).trimmed().split(';');
    EXPECT_TRUE(texts.contains(field(typed, "text"))) << second.output.toStdString();
}

TEST(ShownPageRecovery, AnEditOfTheShownPageSurvivesAKillAFewSecondsLater)
{
    testing::TempDir dir;
    const QString home = dir.file("home");
    testing::ScopedEnvironmentVariable keepHome("LUMORA_TEST_HOME");
    testing::ScopedEnvironmentVariable keepRun(kRunVariable);
    qputenv("LUMORA_TEST_HOME", home.toUtf8());

    qputenv(kRunVariable, "edit");
    QString edited;
    {
        testing::SpawnedProgram first(QCoreApplication::applicationFilePath(),
                                      {"--gtest_filter=ShownPageCrashChild.EditsTheShownPageAndRuns", "--gtest_brief=1"});
        ASSERT_TRUE(first.started());
        for (;;) {
            const std::optional<QString> line = first.readLine(180000);
            ASSERT_TRUE(line) << "the first run ended before its edit";
            if (line->startsWith("edited ")) {
                edited = *line;
                break;
            }
        }
        // The shown page's cache file takes the edit itself (not only the write queued when the
        // book opened), a moment later.
        const QString cache = field(edited, "cache");
        ASSERT_FALSE(cache.isEmpty()) << edited.toStdString();
        EXPECT_TRUE(testing::spinUntil([&] { return cachedRects(cache).contains(field(edited, "rect")); }, 120000))
            << "no cache write of the edit";
        const testing::SpawnedToolResult killed = first.stop(SIGKILL, 60000);
        EXPECT_EQ(killed.exitCode, -1);
    }

    qputenv(kRunVariable, ("recover=" + field(edited, "page")).toUtf8());
    const testing::SpawnedToolResult second = testing::runSpawnedTool(
        QCoreApplication::applicationFilePath(), {"--gtest_filter=ShownPageRecoveryChild.RecoversTheBook", "--gtest_brief=1"},
        180000);
    EXPECT_EQ(second.exitCode, 0) << second.output.toStdString();
    const qsizetype found = second.output.indexOf("recovered rects=");
    ASSERT_GE(found, 0) << second.output.toStdString();
    const QStringList rects = second.output.mid(found + 16).section('\n', 0, 0).trimmed().split(';');
    EXPECT_TRUE(rects.contains(field(edited, "rect"))) << second.output.toStdString();
}

} // namespace
} // namespace lumora
