// The post-code and delivery-date look-ups against a service whose replies are made to hold the
// window: the request and the reading run off the main thread, whose timers keep firing, and a
// reply past the reader's limits is no answer.
#include "order/form/LOROrderLookups.h"

#include "support/FakeAppServices.h"
#include "support/HeldReply.h"
#include "support/HostileXml.h"
#include "support/TestHttpServer.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace lumora::testing {
namespace {

class HeldLookups : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each reply waits until the main thread's timer has fired a few times (or four seconds,
        // under the look-up's five, have passed): a blocked main thread shows as too few ticks.
        server.server().Get("/if.php", [this](const httplib::Request&, httplib::Response& response) {
            held.serve(response, 400);
        });
        ASSERT_TRUE(server.start());
        FakeAppServices::shared().systemSettings = {{QStringLiteral("URL"), QVariantMap{{QStringLiteral("LINK"), server.url("/if.php")}}}};
        held.startTicking();
    }
    void TearDown() override { FakeAppServices::shared().reset(); }
    void answer(const QByteArray& xml) { held.set(xml); }

    TestHttpServer server;
    HeldReply held;
};

TEST_F(HeldLookups, TheAddressOfAPostCodeIsReadOffTheWindowsThread)
{
    const QByteArray head = "<Response value=\"0\"><prefecture>Tokyo</prefecture><city>Chiyoda</city>";
    answer(head + "<place>Marunouchi</place></Response>");
    const std::optional<QVariantMap> address = LOROrderLookups::getAddressOfZip("1000005");
    EXPECT_GE(held.ticks.load(), 3);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->value("prefecture").toString(), "Tokyo");
    EXPECT_EQ(address->value("place").toString(), "Marunouchi");

    for (const HostileXml& hostile : hostileXmlReplies(head, "</Response>")) {
        answer(hostile.xml);
        EXPECT_FALSE(LOROrderLookups::getAddressOfZip("1000005")) << hostile.name;
        EXPECT_GE(held.ticks.load(), 3) << hostile.name << ": the window's timers stopped";
    }
}

TEST_F(HeldLookups, AHostileDeliveryReplyFallsBackToTheShippedDates)
{
    const QByteArray head = "<Response value=\"0\"><record num=\"1\"><date id=\"x\">Hostile day</date></record>";
    for (const HostileXml& hostile : hostileXmlReplies(head, "</Response>")) {
        answer(hostile.xml);
        const std::optional<QVariantList> dates = LOROrderLookups::getDeliveryDateForZip("1000005");
        EXPECT_GE(held.ticks.load(), 3) << hostile.name << ": the window's timers stopped";
        ASSERT_TRUE(dates) << hostile.name;
        ASSERT_FALSE(dates->isEmpty()) << hostile.name;
        EXPECT_EQ(dates->at(0).toMap().value("deliveryDateDic").toMap().value("deliveryDateString").toString(),
                  "Earliest possible (standard)")
            << hostile.name;
    }
}

} // namespace
} // namespace lumora::testing
