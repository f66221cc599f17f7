// The text pane's font list: the service's exclusions, the crash marker and plain mode, the
// fitting of each entry's face, the initial entry and the one build of the run.
#include "PropertyBarTestSupport.h"

#include "platform/text/Font.h"
#include "services/KROServiceQuery.h"
#include "support/SamplePrintService.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace lumora;
using namespace lumora::testing;

namespace {

using Face = LORFontList::Face;

// Font list tests that feed made-up faces, made-up exclusions and fake metrics to real LORFontList
// objects. A list gets its exclusions on a worker thread after start(), and the build that follows
// is queued to the event loop, so the tests pump events or wait for the thread pool before they
// look. Asking for the entries builds the list on the spot if that has not happened yet. The crash
// marker lives in the shared user defaults, so each test clears it at the end.
std::vector<Face> faces()
{
    return {{"DejaVu Sans", "DejaVu Sans", "DejaVu Sans", "Book"},
            {"DejaVu Sans Bold", "DejaVu Sans Bold", "DejaVu Sans", "Bold"},
            {".Hidden", ".Hidden", ".Hidden", "Regular"},
            {"IPAGothic", "IPAGothic", "IPAGothic", "Regular"},
            {"NoName", "", "NoName", "Regular"}};
}

// Both lambdas and strings are handed over by value, because the list may ask for its exclusions
// after this function has returned. The five seconds give an immediate reply ample time to arrive
// before a first use gives up on it.
std::shared_ptr<LORFontList> listOf(QStringList excluded, QString japanese = {})
{
    return std::make_shared<LORFontList>(faces, [excluded] { return excluded; }, std::chrono::milliseconds(5000),
                                         japanese);
}

// Reading the entries counts as a use: on a list that is not built yet, this call builds it.
QStringList names(LORFontList& list)
{
    QStringList out;
    for (const auto& e : list.entries())
        out << e.fontName;
    return out;
}

// Sleeping alone would not do, since the queued build runs from this thread's event loop. The wait
// gives up after 2000 rounds, at least two seconds, without failing, so the caller must check
// isBuilt() itself.
void waitUntilBuilt(LORFontList& list)
{
    for (int i = 0; i < 2000 && !list.isBuilt(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

class FontList : public ::testing::Test {
protected:
    // A marker left in the defaults would turn the next test's list into a plain one.
    void TearDown() override { UserDefaults::standard().remove(QStringLiteral("FontCombobox")); }
    static QVariantMap marker() { return UserDefaults::standard().dictionary(QStringLiteral("FontCombobox")); }
};

TEST_F(FontList, RepliesExcludeTheItemsOfTheFirstCheckOnly)
{
    // Only items directly in the first check of an ngfonts root count, and their spaces are kept,
    // as in " C". A wrong root, an empty reply or text that is not XML gives an empty list, not an
    // error.
    const struct {
        const char* body;
        QStringList names;
    } cases[] = {
        {"<ngfonts><check><item>A B</item><item> C</item></check><check><item>D</item></check></ngfonts>",
         {"A B", " C"}},
        {"<ngfonts><other/><check><item>X</item><note>y</note></check></ngfonts>", {"X"}},
        {"<ngfonts/>", {}},
        {"<other><check><item>X</item></check></other>", {}},
        {"<html><body>Service unavailable</body></html>", {}},
        {"", {}},
        {"not xml at all", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LORFontList::ngFontsFromReply(QByteArray(c.body)), c.names) << c.body;
}

TEST_F(FontList, ExclusionsMatchTheDisplayNameExactly)
{
    // Of the three exclusions only the first matches: the second has a leading space and the third
    // differs in case.
    auto list = listOf({"DejaVu Sans Bold", " IPAGothic", "dejavu sans"});
    list->start();
    waitUntilBuilt(*list);
    ASSERT_TRUE(list->isBuilt());
    // Hidden and nameless faces never appear; another face of an excluded one's family does.
    EXPECT_EQ(names(*list), (QStringList{"DejaVu Sans", "IPAGothic"}));
    EXPECT_EQ(list->buildCount(), 1);
}

TEST_F(FontList, TheServiceAnswersItsShippedList)
{
    SamplePrintService service;
    ASSERT_TRUE(service.start());
    const QString url = KROServiceQuery::queryUrl(service.interfaceUrl(), QStringLiteral("NGFONTS"), {},
                                                  QStringLiteral("1.0.0.0"));
    EXPECT_TRUE(url.contains(QStringLiteral("?CMD=NGFONTS&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&VER=1.0.0.0")));
    EXPECT_EQ(LORFontList::getNgFontsArray(url), (QStringList{"DejaVu Sans Mono", "DejaVu Serif Condensed"}));
    // A failed request reads as no exclusions.
    EXPECT_TRUE(LORFontList::getNgFontsArray(service.url(QStringLiteral("/nothing-here"))).isEmpty());
}

TEST_F(FontList, FirstUseBeforeTheReplyWaitsNoLongerThanTheTimeOutAndNeverBuildsAgain)
{
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    auto list = std::make_shared<LORFontList>(
        faces,
        [&] {
            // The exclusion source blocks here until the test opens the gate, which stands for a
            // slow service.
            std::unique_lock lock(gate);
            opened.wait(lock, [&] { return open; });
            return QStringList{"DejaVu Sans"};
        },
        std::chrono::milliseconds(0), QString());
    list->start();
    // With a time-out of 0 the first use builds at once: five faces less the hidden and the
    // nameless one leave three.
    EXPECT_EQ(names(*list).size(), 3); // the reply is late: nothing is excluded
    {
        std::lock_guard lock(gate);
        open = true;
    }
    opened.notify_all();
    // The late reply's work ends before the gate it waits on goes out of scope.
    QThreadPool::globalInstance()->waitForDone();
    // Gives a wrongly queued second build the chance to run, so that the count below would show
    // it.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(list->buildCount(), 1);
    // "DejaVu Sans" is still there, although the late reply excludes it.
    EXPECT_EQ(names(*list).size(), 3);
}

TEST_F(FontList, AHeldReplyBuildsOnReleaseWhileAUseBuildsAtOnce)
{
    // The hold is static and covers every list, so it must be released before the test ends.
    LORFontList::holdQueuedBuilds(true);
    auto waiting = listOf({"DejaVu Sans"});
    auto used = listOf({"IPAGothic"});
    waiting->start();
    used->start();
    // Both replies are in before the events are pumped, so only the hold can keep the waiting list
    // unbuilt.
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(waiting->isBuilt());
    EXPECT_EQ(names(*used), (QStringList{"DejaVu Sans", "DejaVu Sans Bold"}));
    LORFontList::holdQueuedBuilds(false);
    // No events are pumped after the release, so the release itself must carry out the held build.
    EXPECT_TRUE(waiting->isBuilt());
    EXPECT_EQ(names(*waiting), (QStringList{"DejaVu Sans Bold", "IPAGothic"}));
    EXPECT_EQ(waiting->buildCount(), 1);
    EXPECT_EQ(used->buildCount(), 1);
}

TEST_F(FontList, AMarkerLeftByACrashBuildsAPlainListAndIsCleared)
{
    // The state a run leaves behind when it dies while opening a face.
    UserDefaults::standard().setObject(QStringLiteral("FontCombobox"),
                                       QVariantMap{{"Invalid", true}, {"ErrorFontName", "Broken Face"}});
    auto list = listOf({});
    // The entries come first because building is what reads the marker and resets it.
    EXPECT_FALSE(list->entries().empty());
    EXPECT_TRUE(list->plainMode());
    EXPECT_EQ(marker(), (QVariantMap{{"Invalid", false}}));

    // The first list has cleared the marker, so a second one is built in the normal way.
    auto normal = listOf({});
    EXPECT_FALSE(normal->entries().empty());
    EXPECT_FALSE(normal->plainMode());
}

TEST_F(FontList, TheMarkerIsSetWhileAFaceIsOpenedAndTheReductionEnds)
{
    auto list = listOf({});
    QVariantMap seen;
    std::vector<double> sizes;
    // The stub reads the marker at the moment a face is measured, then answers with an ascender of
    // 0.9 and a descender of 0.3 times the size.
    list->setMetricsForTesting([&](const LORFontList::Entry&, double size) {
        seen = UserDefaults::standard().dictionary(QStringLiteral("FontCombobox"));
        sizes.push_back(size);
        return std::pair<double, double>{size * 0.9, size * 0.3};
    });
    // Twice the ascender fits 20 at 11 points.
    EXPECT_DOUBLE_EQ(list->fittedPointSize(0, 20), 11);
    EXPECT_EQ(seen.value("Invalid").toBool(), true);
    EXPECT_EQ(seen.value("ErrorFontName").toString(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(marker(), (QVariantMap{{"Invalid", false}}));
    // Computed once.
    sizes.clear();
    EXPECT_DOUBLE_EQ(list->fittedPointSize(0, 20), 11);
    EXPECT_TRUE(sizes.empty());
    // A row with no height stops at 1 point.
    EXPECT_DOUBLE_EQ(list->fittedPointSize(1, 0), 1);
    EXPECT_DOUBLE_EQ(list->fittedPointSize(2, -5), 1);
}

TEST_F(FontList, TheInitialEntryIsTheJapaneseTextFont)
{
    // Hidden and nameless faces are not counted, so IPAGothic is third, at index 2. An unknown
    // name falls back to the first entry, and an empty list has no index.
    EXPECT_EQ(listOf({}, QStringLiteral("IPAGothic"))->initialIndex(), 2);
    EXPECT_EQ(listOf({}, QStringLiteral("Missing"))->initialIndex(), 0);
    EXPECT_EQ(emptyFontList()->initialIndex(), -1);
}

TEST_F(FontList, InstalledFacesUseTheTextLayersNames)
{
    const std::vector<Face> installed = LORFontList::installedFaces();
    ASSERT_FALSE(installed.empty());
    // If a name did not lead back to its own face, the text layer would answer with another name.
    for (const Face& face : installed)
        EXPECT_EQ(text::Font::createWithName(face.fontName, 12).name(), face.fontName) << face.fontName.toStdString();
}

} // namespace
