// A stop ends a running upload at once: against a service that reads the body slowly, the
// upload returns within a second of the stop while the service is still receiving, sends no
// further attempt, and a stop during the wait between attempts ends that wait too.
#include "order/road/LOROrderAPI.h"
#include "order/road/LOROrderClient.h"
#include "order/road/OrderFixture.h"
#include "platform/XmlDocument.h"
#include "support/RandomBytes.h"
#include "support/TestHttpServer.h"
#include "MultipartStream.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace lumora::testing {
namespace {

using Clock = std::chrono::steady_clock;

class OrderUploadStop : public OrderTest {
protected:
    void SetUp() override
    {
        OrderTest::SetUp();
        // About 500 kB a second: the 8 MB body would take some 16 seconds.
        server.server().Post(R"(/ludb/.*)", [this](const httplib::Request& request, httplib::Response& response,
                                                    const httplib::ContentReader& reader) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++requests;
            }
            printservice::MultipartStream stream;
            stream.part = [](const std::string&, const std::string&) { return true; };
            stream.data = [this](const char*, size_t length) {
                if (finished)
                    return false;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    received += qint64(length);
                }
                changed.notify_all();
                std::this_thread::sleep_for(std::chrono::microseconds(2 * length));
                return true;
            };
            const bool whole = stream.read(request, reader);
            {
                std::lock_guard<std::mutex> lock(mutex);
                wholeBody = whole;
                handlerEnded = true;
            }
            changed.notify_all();
            response.set_content("<?xml version=\"1.0\"?><r result=\"0\" lorid=\"L-1\"/>", "text/xml");
        });
        ASSERT_TRUE(server.start());
        setUrls({{QStringLiteral("LUDB_API"), server.url(QStringLiteral("/ludb/"))}});
        pdf = dir.path() + QStringLiteral("/book.pdf");
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n" + randomBytes(kBodyBytes, 7) + "\n%%EOF\n");
    }

    // Waits until `done` holds, at most `limit`.
    template <typename Done>
    bool waitFor(Done done, std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, done);
    }

    static constexpr qint64 kBodyBytes = 8 * 1024 * 1024;
    TestHttpServer server;
    QTemporaryDir dir;
    QString pdf;
    std::mutex mutex;
    std::condition_variable changed;
    qint64 received = 0;
    int requests = 0;
    bool handlerEnded = false;
    bool wholeBody = false;
    std::atomic<bool> finished{false};
};

TEST_F(OrderUploadStop, StopEndsTheTransferWithinASecondWhileTheServiceReceives)
{
    const QVariantMap session{{QStringLiteral("sessionID"), QStringLiteral("S-1")},
                              {QStringLiteral("clientID"), QStringLiteral("10001")}};
    std::atomic<bool> stop{false};
    std::atomic<Clock::rep> returnedAt{0};
    LOROrderClient client;
    auto upload = std::async(std::launch::async, [&] {
        const std::optional<QVariantMap> reply = client.orderPdfUploadNew(pdf, session, &stop);
        returnedAt = Clock::now().time_since_epoch().count();
        return reply;
    });
    ASSERT_TRUE(waitFor([this] { return received >= 256 * 1024; }, std::chrono::seconds(60)))
        << "the upload never began";
    const Clock::time_point stoppedAt = Clock::now();
    stop = true;
    ASSERT_EQ(upload.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(upload.get()) << "a stopped upload has no reply";
    const auto took = Clock::time_point(Clock::duration(returnedAt.load())) - stoppedAt;
    EXPECT_LT(took, std::chrono::seconds(1))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_LT(received, kBodyBytes) << "the service had the whole body before the upload ended";
    }
    // Nothing is tried again; the service lets go of what it still holds.
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(pauses.empty());
    finished = true;
    ASSERT_TRUE(waitFor([this] { return handlerEnded; }, std::chrono::seconds(30)));
    EXPECT_FALSE(wholeBody);
}

TEST_F(OrderUploadStop, StopEndsTheWaitBetweenAttempts)
{
    server.stop();
    // The real wait of five seconds between attempts, not the fixture's recorder.
    LOROrderAPI::Tuning tuning = LOROrderAPI::tuning();
    tuning.pause = {};
    tuning.retryPauseMs = 5000;
    LOROrderAPI::setTuning(tuning);
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    qint64 errNum = -1;
    auto upload = std::async(std::launch::async, [&] {
        auto reply = LOROrderAPI::newPdfFileUpload({{QStringLiteral("CMD"), QStringLiteral("MP_PDF_UPLOAD")},
                                                    {QStringLiteral("PDFFILE"), pdf}},
                                                   QStringLiteral("MP_PDF_UPLOAD"), &errNum, &stop);
        done = true;
        return reply != nullptr;
    });
    // The first attempt fails at once (nothing listens), then the wait begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done.load());
    stop = true;
    EXPECT_EQ(upload.wait_for(std::chrono::seconds(1)), std::future_status::ready) << "the wait went on";
    EXPECT_FALSE(upload.get());
    EXPECT_EQ(errNum, 1);
}

} // namespace
} // namespace lumora::testing
