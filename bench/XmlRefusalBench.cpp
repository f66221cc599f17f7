// How long the XML reader takes to refuse the hostile replies (120,000 attributes on one
// element, a million elements, depth 100,000), against reading an ordinary reply of the same
// size in the same run ("ratio": refusal time over that baseline). The limit is 0.5 s per refusal.
#include "platform/XmlDocument.h"
#include "support/HostileXml.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace lumora;

namespace {

// About the size of the million-element reply, made of the shape a material list has.
QByteArray ordinaryReply()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r result=\"0\"><items>";
    while (xml.size() < 4000000)
        xml += "<item id=\"" + QByteArray::number(xml.size()) + "\" name=\"Frame\" size=\"1024\" checksum=\"0123456789abcdef\"/>";
    return xml + "</items></r>";
}

double secondsToRead(const QByteArray& xml, bool expectRefusal)
{
    const auto start = std::chrono::steady_clock::now();
    XmlParseError error;
    const auto doc = XmlDocument::fromData(xml, &error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if ((doc == nullptr) != expectRefusal || (expectRefusal && error.code != XmlParseError::kPastLimits))
        return -1;
    return seconds;
}

void readBench(benchmark::State& state, const QByteArray& xml, bool expectRefusal)
{
    static const QByteArray baselineXml = ordinaryReply();
    double ours = 0;
    double baseline = 0;
    for (auto _ : state) {
        const double t = secondsToRead(xml, expectRefusal);
        if (t < 0) {
            state.SkipWithError(expectRefusal ? "the document was not refused" : "the document was refused");
            return;
        }
        baseline += secondsToRead(baselineXml, false);
        ours += t;
        state.SetIterationTime(t);
    }
    state.counters["bytes"] = double(xml.size());
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
    state.counters["within_0.5s"] = ours / double(state.iterations()) < 0.5 ? 1 : 0;
}

void BM_XmlOrdinaryReply4MB_Baseline(benchmark::State& state)
{
    readBench(state, ordinaryReply(), false);
}
BENCHMARK(BM_XmlOrdinaryReply4MB_Baseline)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_XmlRefuse120000Attributes(benchmark::State& state)
{
    readBench(state, testing::hostileNewsReplies()[0].xml, true);
}
BENCHMARK(BM_XmlRefuse120000Attributes)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_XmlRefuseOneMillionElements(benchmark::State& state)
{
    readBench(state, testing::hostileNewsReplies()[1].xml, true);
}
BENCHMARK(BM_XmlRefuseOneMillionElements)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_XmlRefuseDepth100000(benchmark::State& state)
{
    readBench(state, testing::hostileNewsReplies()[2].xml, true);
}
BENCHMARK(BM_XmlRefuseDepth100000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
