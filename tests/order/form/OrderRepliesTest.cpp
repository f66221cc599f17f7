// The readers of the order-form and wizard replies and the coupon normaliser.
#include "order/form/LOROrderReplies.h"
#include "platform/XmlDocument.h"

#include <gtest/gtest.h>

namespace lumora::testing {
namespace {

// The XML has to parse: callers dereference the result within the same statement, and the check
// here only adds the offending text to the failure.
std::unique_ptr<XmlDocument> doc(const char* xml)
{
    auto document = XmlDocument::fromData(QByteArray(xml));
    EXPECT_TRUE(document) << xml;
    return document;
}

TEST(OrderReplies, CouponCodesAreGroupedByFive)
{
    // Hyphens already in the code do not count towards a group: ABC-DEFGHIJ holds ten letters and
    // comes back as ABCDE-FGHIJ. Fifteen letters end on a full group with no trailing hyphen, and
    // twelve leave a last group of two.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"ABCDEFGHIJKLMNO", "ABCDE-FGHIJ-KLMNO"}, {"ABCDE-FGHIJ", "ABCDE-FGHIJ"},
                 {"ABC-DEFGHIJ", "ABCDE-FGHIJ"},        {"ABCDEFGHIJKL", "ABCDE-FGHIJ-KL"},
                 {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(LOROrderReplies::checkCouponCD(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    // No code at all stays no code, unlike the empty string above, which comes back as an empty
    // string.
    EXPECT_FALSE(LOROrderReplies::checkCouponCD(std::nullopt));
}

TEST(OrderReplies, OptionsSkipItemsLackingAField)
{
    // The second item has no group, price, copy limit or image, so it is left out of the list,
    // while the announced count of 2 is passed on unchanged.
    const auto reply = doc("<r result=\"0\" default_img_url_mac=\"https://x/d.png\" item_num=\"2\">"
                           "<item sort_no=\"2\" goods_cd=\"G1\" option_name=\"Bag\" option_group=\"A\""
                           " unitprice_without_tax=\"500\" max_copycount=\"9\" img_url=\"https://x/1.png\"/>"
                           "<item sort_no=\"3\" goods_cd=\"G2\" option_name=\"Box\"/></r>");
    const QVariantMap options = LOROrderReplies::getOptionsDict(*reply);
    EXPECT_EQ(options.value("optDefImgUrl").toString(), "https://x/d.png");
    EXPECT_EQ(options.value("optItemNum").toString(), "2");
    const QVariantList items = options.value("optItemInfoArray").toList();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].toMap().value("optSortNo").toLongLong(), 2);
    EXPECT_EQ(items[0].toMap().value("optGoodsCd").toString(), "G1");
    EXPECT_EQ(items[0].toMap().value("optMaxCopyCnt").toString(), "9");
}

TEST(OrderReplies, OrderNumbersAndSettlements)
{
    // The first item announces one order but carries two, and N-2 is left out: orderCount limits
    // how many are read. The second announces none and still gets its entry, with an empty list.
    const QVariantMap numbers = LOROrderReplies::getOrderNoDict(
        *doc("<r result=\"0\" itemCount=\"2\"><item itemNo=\"1\" orderCount=\"1\"><order orderNo=\"N-1\"/>"
             "<order orderNo=\"N-2\"/></item><item itemNo=\"2\" orderCount=\"0\"/></r>"));
    EXPECT_EQ(numbers.value("itemCount").toString(), "2");
    const QVariantList items = numbers.value("itemInfo").toList();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toMap().value("orderInfo").toList().value(0).toMap().value("orderNo").toString(), "N-1");
    EXPECT_EQ(items[0].toMap().value("orderInfo").toList().size(), 1);
    EXPECT_TRUE(items[1].toMap().value("orderInfo").toList().isEmpty());
    const QVariantMap settling = LOROrderReplies::updSettlingDict(*doc("<r result=\"0\" fee=\"330\"/>"));
    EXPECT_EQ(settling.value("fee").toString(), "330");
    EXPECT_FALSE(settling.contains("chargePrice"));
    const QVariantMap request =
        LOROrderReplies::reqSettlingDict(*doc("<r result=\"0\" deliveryDate=\"0612\" checkNo=\"77\"/>"));
    // The attribute deliveryDate is handed on under the key deliveryData, the spelling a reader of
    // this map has to use.
    EXPECT_EQ(request.value("deliveryData").toString(), "0612");
    EXPECT_EQ(request.value("checkNo").toString(), "77");
    EXPECT_FALSE(request.contains("checkURL"));
}

TEST(OrderReplies, ZipAndDeliveryReadOnlyAnsweredResponses)
{
    const auto address = LOROrderReplies::addressFromZipReply(
        *doc("<Response value=\"0\"><prefecture>Tokyo</prefecture><city>Chiyoda</city></Response>"));
    ASSERT_TRUE(address);
    EXPECT_EQ(address->value("city").toString(), "Chiyoda");
    EXPECT_EQ(address->value("place").toString(), "");
    // Root name and value both count: value 1 under the right root is refused, and so is value 0
    // under another root.
    EXPECT_FALSE(LOROrderReplies::addressFromZipReply(*doc("<Response value=\"1\"/>")));
    EXPECT_FALSE(LOROrderReplies::addressFromZipReply(*doc("<r value=\"0\"/>")));

    // The second record has a number but no date or time and is dropped, while both times of the
    // first are gathered beside its single date.
    const auto records = LOROrderReplies::getDeliveryDateWithXml(
        *doc("<Response value=\"0\"><record num=\"1\"><date id=\"D1\">June 12</date><time id=\"T1\">morning</time>"
             "<time id=\"T2\">evening</time></record><record num=\"2\"/></Response>"));
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1);
    const QVariantMap record = records->first().toMap();
    EXPECT_EQ(record.value("deliveryRecordNum").toString(), "1");
    EXPECT_EQ(record.value("deliveryDateDic").toMap().value("deliveryDateString").toString(), "June 12");
    EXPECT_EQ(record.value("DeliveryTimeArray").toList().size(), 2);
    // An answered reply without records gives an empty list, whereas another root gives no list at
    // all.
    EXPECT_TRUE(LOROrderReplies::getDeliveryDateWithXml(*doc("<Response value=\"0\"/>"))->isEmpty());
    EXPECT_FALSE(LOROrderReplies::getDeliveryDateWithXml(*doc("<Other value=\"0\"/>")));
}

} // namespace
} // namespace lumora::testing
