// Uploading a large print PDF to the sample print service on loopback, beside curl posting the
// same file as the same multipart form in the same run. The service runs as its own process
// (build/lumora-print-service), so only the uploader's memory is measured: "peak_MB" is the
// growth of this process's resident set over the upload, which stays small whatever the PDF's
// size because the body is read from the file while it is sent.
//
// The PDF's size in MB comes from LUMORA_UPLOAD_BENCH_MB (335 by default); the file is made
// once per run in the run's temporary folder. The two take turns going first; "ratio" is the
// sum of our times over the sum of curl's, "ratio_median" the median of the rounds' ratios.
#include "order/road/LOROrderAPI.h"
#include "platform/StandardFolders.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include "BenchMemory.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>

#include <malloc.h>

#include <vector>

using namespace lumora;

namespace {

using UploadClock = std::chrono::steady_clock;

struct UploadBenchService {
    QProcess process;
    QString base;
    QString uploads;
    QString sessionId;
    QString clientId;
    QString pdf;
    bool ready = false;

    UploadBenchService()
    {
        const QString folder = StandardFolders::runTemporaryFolder() + QStringLiteral("/OrderUploadBench");
        QDir().mkpath(folder);
        uploads = folder + QStringLiteral("/uploads");
        pdf = folder + QStringLiteral("/book.pdf");
        const qint64 megabytes = qEnvironmentVariableIntValue("LUMORA_UPLOAD_BENCH_MB") > 0
                                     ? qEnvironmentVariableIntValue("LUMORA_UPLOAD_BENCH_MB")
                                     : 335;
        QFile file(pdf);
        if (!file.open(QIODevice::WriteOnly))
            return;
        QByteArray block(1 << 20, Qt::Uninitialized);
        file.write("%PDF-1.4\n");
        for (qint64 i = 0; i < megabytes; ++i) {
            for (qsizetype at = 0; at + 8 <= block.size(); at += 8) {
                const quint64 value = QRandomGenerator::global()->generate64();
                std::memcpy(block.data() + at, &value, 8);
            }
            file.write(block);
        }
        file.write("\n%%EOF\n");
        file.close();

        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../lumora-print-service");
        process.start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--uploads"), uploads});
        if (!process.waitForStarted(5000) || !process.waitForReadyRead(5000))
            return;
        base = QString::fromUtf8(process.readLine()).trimmed();
        if (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        // The sample account of the shipped data.
        qint64 errNum = 0;
        const auto reply = LOROrderAPI::postTo(base + QStringLiteral("/ludb/MP_AUTH_USER"),
                                               {{QStringLiteral("CMD"), QStringLiteral("MP_AUTH_USER")},
                                                {QStringLiteral("LOGINID"), QStringLiteral("sample%40lumora.example")},
                                                {QStringLiteral("PASSWD"), QStringLiteral("sample-order")}},
                                               &errNum);
        if (!reply)
            return;
        sessionId = reply->rootElement().attributeForName(QStringLiteral("sid"));
        clientId = reply->rootElement().attributeForName(QStringLiteral("cid"));
        ready = !sessionId.isEmpty();
    }

    ~UploadBenchService()
    {
        process.terminate();
        process.waitForFinished(5000);
        QFile::remove(pdf);
        QDir(uploads).removeRecursively();
    }
};

UploadBenchService& uploadService()
{
    static UploadBenchService service;
    return service;
}

double oursSeconds(UploadBenchService& s, double* peakMB)
{
    ::malloc_trim(0);
    bench::resetPeakMemory();
    const long before = bench::processStatusKiB("VmRSS:");
    const auto start = UploadClock::now();
    qint64 errNum = 0;
    const auto reply = LOROrderAPI::uploadTo(s.base + QStringLiteral("/ludb/MP_PDF_UPLOAD"),
                                             {{QStringLiteral("CMD"), QStringLiteral("MP_PDF_UPLOAD")},
                                              {QStringLiteral("SID"), s.sessionId},
                                              {QStringLiteral("CID"), s.clientId},
                                              {QStringLiteral("PDFFILE"), s.pdf}},
                                             false, &errNum);
    const double seconds = std::chrono::duration<double>(UploadClock::now() - start).count();
    *peakMB = double(bench::processStatusKiB("VmHWM:") - before) / 1024.0;
    qint64 code = -1;
    if (!reply || !LOROrderAPI::resultCode(*reply, &code) || code != 0)
        return -1;
    return seconds;
}

double curlSeconds(UploadBenchService& s)
{
    const auto start = UploadClock::now();
    const int status = QProcess::execute(
        QStringLiteral("curl"),
        {QStringLiteral("--fail"), QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-F"),
         QStringLiteral("CMD=MP_PDF_UPLOAD"), QStringLiteral("-F"), QStringLiteral("SID=") + s.sessionId,
         QStringLiteral("-F"), QStringLiteral("CID=") + s.clientId, QStringLiteral("-F"),
         QStringLiteral("PDFFILE=@") + s.pdf + QStringLiteral(";type=application/pdf"),
         s.base + QStringLiteral("/ludb/MP_PDF_UPLOAD")});
    const double seconds = std::chrono::duration<double>(UploadClock::now() - start).count();
    return status == 0 ? seconds : -1;
}

void OrderUploadStreamed(benchmark::State& state)
{
    UploadBenchService& s = uploadService();
    if (!s.ready) {
        state.SkipWithError("the sample print service did not start");
        return;
    }
    double ours = 0, contender = 0, peak = 0;
    int runs = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        // Each goes first in turn, so neither always finds the other's file pages warm.
        double peakOnce = 0;
        double a = 0;
        double b = 0;
        if (runs % 2 == 0) {
            a = oursSeconds(s, &peakOnce);
            b = curlSeconds(s);
        } else {
            b = curlSeconds(s);
            a = oursSeconds(s, &peakOnce);
        }
        if (a < 0 || b < 0) {
            state.SkipWithError("an upload failed");
            return;
        }
        ours += a;
        contender += b;
        ratios.push_back(a / b);
        peak = std::max(peak, peakOnce);
        ++runs;
        state.SetIterationTime(a);
    }
    if (runs == 0)
        return;
    state.counters["ours_s"] = ours / runs;
    state.counters["curl_s"] = contender / runs;
    state.counters["ratio"] = ours / contender;
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio_median"] = ratios.size() % 2 ? ratios[ratios.size() / 2]
                                                       : (ratios[ratios.size() / 2 - 1] + ratios[ratios.size() / 2]) / 2;
    state.counters["peak_MB"] = peak;
    state.counters["file_MB"] = double(QFile(s.pdf).size()) / (1024.0 * 1024.0);
}

// Rounds: LUMORA_UPLOAD_BENCH_ROUNDS (6 by default).
BENCHMARK(OrderUploadStreamed)
    ->UseManualTime()
    ->Iterations(qEnvironmentVariableIntValue("LUMORA_UPLOAD_BENCH_ROUNDS") > 0
                     ? qEnvironmentVariableIntValue("LUMORA_UPLOAD_BENCH_ROUNDS")
                     : 6)
    ->Unit(benchmark::kSecond);

} // namespace
