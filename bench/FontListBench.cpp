// The text pane's font list, built once per run: the installed faces named as the text layer
// names them. Each case runs one iteration in a fresh process (bench/fontlist-compare.sh starts
// one per case and round), so the first fontconfig listing of the process is what is timed, as
// at the first opening of the pop-up. The contender is the plain fontconfig enumeration a list
// of the same faces cannot do without: the same listing, each face's family, full name and style
// made into strings.
#include "propertybar/text/LORFontList.h"

#include <QString>

#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>

#include <chrono>
#include <vector>

using namespace lumora;

namespace {

QString fcText(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    return FcPatternGetString(pattern, object, 0, &value) == FcResultMatch
               ? QString::fromUtf8(reinterpret_cast<const char*>(value))
               : QString();
}

void BM_FontListBuild(benchmark::State& state)
{
    size_t count = 0;
    for (auto _ : state) {
        LORFontList list(LORFontList::installedFaces, LORFontList::ExclusionSource(), std::chrono::milliseconds(0),
                         QString());
        count = list.entries().size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["faces"] = double(count);
}
BENCHMARK(BM_FontListBuild)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FontconfigPlainEnumeration(benchmark::State& state)
{
    size_t count = 0;
    for (auto _ : state) {
        struct Face {
            QString family, fullName, style;
        };
        std::vector<Face> faces;
        FcInit();
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FULLNAME, FC_FULLNAMELANG, FC_STYLE,
                                           FC_STYLELANG, FC_WEIGHT, FC_SLANT, FC_POSTSCRIPT_NAME, nullptr);
        if (FcFontSet* set = FcFontList(nullptr, pattern, os)) {
            faces.reserve(size_t(set->nfont));
            for (int i = 0; i < set->nfont; ++i)
                faces.push_back({fcText(set->fonts[i], FC_FAMILY), fcText(set->fonts[i], FC_FULLNAME),
                                 fcText(set->fonts[i], FC_STYLE)});
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(os);
        FcPatternDestroy(pattern);
        count = faces.size();
        benchmark::DoNotOptimize(faces.data());
    }
    state.counters["faces"] = double(count);
}
BENCHMARK(BM_FontconfigPlainEnumeration)->Iterations(1)->Unit(benchmark::kMillisecond);

// The pop-up opened again: the list is built, nothing is listed anew.
void BM_FontListSecondUse(benchmark::State& state)
{
    LORFontList list(LORFontList::installedFaces, LORFontList::ExclusionSource(), std::chrono::milliseconds(0),
                     QString());
    list.entries();
    for (auto _ : state)
        benchmark::DoNotOptimize(list.entries().size());
    state.counters["builds"] = double(list.buildCount());
}
BENCHMARK(BM_FontListSecondUse)->Unit(benchmark::kMicrosecond);

} // namespace
