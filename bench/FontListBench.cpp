// The text pane's font list: building it over every installed face against a plain fontconfig
// listing of the same faces (the least any list of installed fonts costs), and opening the
// pop-up: the first opening fits the visible entries' faces, a second one reuses them.
// LUMORA_BENCH_FONT_DIR names a folder of extra font files to list besides the system's (the
// benchmark's own fontconfig configuration; nothing is installed for it).
#include "propertybar/text/LORFontList.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>

#include <cstdlib>

using namespace lumora;

namespace {

void ensureFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (const char* extra = std::getenv("LUMORA_BENCH_FONT_DIR"); extra && *extra) {
        static QTemporaryDir dir;
        const QString conf = dir.filePath(QStringLiteral("fonts.conf"));
        QFile file(conf);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                       "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n  <dir>");
            file.write(QByteArray(extra).toHtmlEscaped());
            file.write("</dir>\n  <cachedir>");
            file.write(dir.filePath(QStringLiteral("cache")).toUtf8());
            file.write("</cachedir>\n</fontconfig>\n");
        }
        file.close();
        setenv("FONTCONFIG_FILE", conf.toLocal8Bit().constData(), 1);
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "lumora_bench";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        static QApplication app(argc, argv);
    }
}

std::shared_ptr<LORFontList> newList()
{
    return std::make_shared<LORFontList>(LORFontList::installedFaces, [] { return QStringList{"DejaVu Sans Mono"}; },
                                         std::chrono::milliseconds(0), QString());
}

// Building the list: the faces as the text layer reads them (once per process), the
// exclusions and the entries.
void BM_FontListBuild(benchmark::State& state)
{
    ensureFonts();
    LORFontList::installedFaces(); // the text layer's one read of fontconfig, as at start-up
    size_t entries = 0;
    for (auto _ : state) {
        auto list = newList();
        entries = list->entries().size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["faces"] = double(entries);
}
BENCHMARK(BM_FontListBuild)->Unit(benchmark::kMillisecond);

// The contender: one fontconfig listing of every face with its full name.
void BM_FontconfigListing(benchmark::State& state)
{
    ensureFonts();
    FcInit();
    size_t faces = 0;
    for (auto _ : state) {
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_STYLE, FC_WEIGHT, FC_SLANT, nullptr);
        FcFontSet* set = FcFontList(nullptr, pattern, os);
        faces = set ? size_t(set->nfont) : 0;
        for (size_t i = 0; i < faces; ++i) {
            FcChar8* full = nullptr;
            FcPatternGetString(set->fonts[i], FC_FULLNAME, 0, &full);
            benchmark::DoNotOptimize(full);
        }
        if (set)
            FcFontSetDestroy(set);
        FcObjectSetDestroy(os);
        FcPatternDestroy(pattern);
    }
    state.counters["faces"] = double(faces);
}
BENCHMARK(BM_FontconfigListing)->Unit(benchmark::kMillisecond);

// Opening the pop-up: the twenty visible entries fitted into their rows. Arg 0 the first
// opening, 1 a second opening of the same list.
void BM_FontPopupOpening(benchmark::State& state)
{
    ensureFonts();
    const bool second = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = newList();
        list->entries();
        const int visible = std::min<int>(20, int(list->entries().size()));
        if (second)
            for (int i = 0; i < visible; ++i)
                list->fittedPointSize(i, 24);
        state.ResumeTiming();
        for (int i = 0; i < visible; ++i)
            benchmark::DoNotOptimize(list->fittedPointSize(i, 24));
    }
}
BENCHMARK(BM_FontPopupOpening)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
