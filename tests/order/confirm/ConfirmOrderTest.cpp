// The order confirmation filled from the order form and from the wizard, its price summary and
// option rows, and the order-finished messages and banners.
#include "order/confirm/ConfirmOrderContentsView.h"
#include "order/confirm/ConfirmOrderView.h"
#include "order/confirm/ConfirmOrderWindowController.h"
#include "order/finish/FinishOrderWindowController.h"
#include "order/finish/OrderStep7Controller.h"
#include "order/road/OrderFixture.h"
#include "order/wizard/OrderInfoManager.h"
#include "foundation/codec/KROSha256.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/Strings.h"
#include "support/MarkerPicture.h"
#include "support/SamplePrintService.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QTextBrowser>

namespace lumora::testing {
namespace {

// Expected wording is looked up by key, so a changed translation does not break the checks.
QString text(const char* key) { return localizedString(QLatin1String(key)); }

// Amounts are texts and grow with the position, so a mixed-up row shows: the third book has a unit
// price of 3000 and a price of 6000. The totals are fixed and are not the sum of the rows, so a
// view that added up the rows itself would fail. They agree among themselves: 12345 + 1234 =
// 13579.
QVariantMap registrationReply(int books, int options)
{
    QVariantList items;
    for (int i = 0; i < books; ++i)
        items << QVariantMap{{"itemNo", QString::number(i + 1)},
                             {"unitPrice_without_tax", QString::number(1000 * (i + 1))},
                             {"delivInfo", QVariantList{QVariantMap{{"delivNo", "1"}, {"price_without_tax", QString::number(2000 * (i + 1))}}}}};
    QVariantList rows;
    for (int k = 0; k < options; ++k)
        rows << QVariantMap{{"optSubitemNo", QString::number(k + 1)}, {"optSubunitPrice_without_tax", "500"},
                            {"optSubPrice_without_tax", QString::number(500 * (k + 1))}};
    return {{"itemInfo", items}, {"deliveryInfo", QVariantList{QVariantMap{{"deliveryNo", "1"}, {"deliveryFee_without_tax", "600"}}}},
            {"fee_without_tax", "300"}, {"discount_without_tax", "300"}, {"chargePrice_without_tax", "12345"},
            {"totalTax", "1234"}, {"chargePrice_with_tax", "13579"}, {"optSubitemCount", QString::number(options)},
            {"optionInfo", rows}, {"deliveryDateStr", ""}, {"deliveryTimeStr", ""}};
}

// The options as the customer entered them. Entry k has the copy count k + 1, which fits the
// reply's price of 500 * (k + 1). The reply refers to an entry by its number, counted from 1.
QVariantMap options(int count)
{
    QVariantList entries;
    for (int k = 0; k < count; ++k)
        entries << QVariantMap{{"SUBITEMCD", QString("OPT%1").arg(k + 1)}, {"COPYCOUNT", QString::number(k + 1)},
                               {"optName", QString("Option %1").arg(k + 1)}};
    return {{"SUBITEMCOUNT", QString::number(count)}, {"optionInfoArray", entries}};
}

// The destination is filled in whatever the flag says, so it is the flag that decides between the
// two addresses: 0 takes the orderer, 1 the destination.
QVariantMap formInput(int deliveryFlag, int options_)
{
    return {{"inputInfo1", QVariantMap{{"productName", "Hard cover A4"}, {"COPYCOUNT", "2"}}},
            {"inputInfo2", QVariantMap{{"itemInfo", QVariantMap{{"SHOWSTATUS", 0}}},
                                       {"payInfo", QVariantMap{{"PAYMENT", 1}}},
                                       {"orderInfo", QVariantMap{{"ORDER_NAME1", "Yamada"}, {"ORDER_NAME2", "Hanako"},
                                                                 {"ORDER_TEL", "03-1234-5678"}, {"ORDER_ZIP1", "100"},
                                                                 {"ORDER_ZIP2", "0001"}, {"ORDER_ADR", "Tokyo 1"}}},
                                       {"destInfo", QVariantMap{{"DELIVERYFLG", deliveryFlag}, {"DEST_NAME11", "Sato"},
                                                                {"DEST_NAME21", "Jiro"}, {"DEST_TEL1", "06-1111-2222"},
                                                                {"DEST_ZIP1", "530"}, {"DEST_ZIP2", "0002"},
                                                                {"DEST_ADR1", "Osaka 4"}}},
                                       {"optionInfo", options(options_)}}}};
}

using ConfirmOrder = OrderTest;

TEST_F(ConfirmOrder, AmountTexts)
{
    // The separator goes by digits and not by characters: -500 has four characters but three
    // digits and gets none, while -1234 becomes -1,234.
    const std::pair<qint64, const char*> cases[] = {{0, "0 円"}, {1000, "1,000 円"}, {1234567, "1,234,567 円"},
                                                    {-500, "-500 円"}, {-1234, "-1,234 円"}, {999, "999 円"}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(ConfirmOrderContentsView::tripleDigitsNumber(value), QString::fromUtf8(expected)) << value;
}

TEST_F(ConfirmOrder, FormFillsEveryTableWithTheBookAndReadsTheReplysAmounts)
{
    ConfirmOrderView view;
    view.setOrderAndPostInfo(registrationReply(1, 0), formInput(0, 0));
    // The form knows a single book, and each table shows that same book.
    for (int t = 0; t < ConfirmOrderView::kBookTables; ++t) {
        ASSERT_EQ(view.rows(t).size(), 2) << t;
        const QVariantMap row = view.rows(t)[0].toMap();
        EXPECT_EQ(row.value("name").toString(), QStringLiteral("Hard cover A4\n"));
        // The amounts the registration reply carries (without tax), never a missing key's 0.
        EXPECT_EQ(row.value("unit_price").toString(), QString::fromUtf8("1,000 円"));
        // The copy count arrives as the text "2" and is read as a number.
        EXPECT_EQ(row.value("num").toLongLong(), 2);
        EXPECT_EQ(row.value("price").toString(), QString::fromUtf8("2,000 円"));
        // A second row with an empty name follows the book.
        EXPECT_EQ(view.rows(t)[1].toMap().value("name").toString(), QString());
    }
    ConfirmOrderContentsView* contents = view.contentsView();
    EXPECT_EQ(contents->postagePriceLbl()->text(), QString::fromUtf8("600 円"));
    EXPECT_EQ(contents->chargePriceLbl()->text(), QString::fromUtf8("300 円"));
    EXPECT_EQ(contents->discountPriceLbl()->text(), QString::fromUtf8("300 円")); // the form adds no sign
    EXPECT_EQ(contents->totalPriceLbl()->text(), QString::fromUtf8("13,579 円"));
    // No other address: the orderer, whatever the destination holds.
    EXPECT_EQ(view.addresseeName(), QStringLiteral("YamadaHanako"));
    EXPECT_EQ(view.addresseeTel(), QStringLiteral("03-1234-5678"));
    EXPECT_EQ(view.addresseeAddress(), QString::fromUtf8("〒100-0001 Tokyo 1"));
    EXPECT_TRUE(view.deliveryLine().contains(text("STR_ORDER_CONFIRM_DELIVERY_DEF")));
    EXPECT_EQ(view.orderData().value("payInfo").toMap().value("PAYMENT").toInt(), 1);

    ConfirmOrderView other;
    QVariantMap reply = registrationReply(1, 0);
    // The reply of the first view had an empty date and led to the default delivery line. A date
    // in the reply takes its place.
    reply.insert("deliveryDateStr", "2027/01/05");
    other.setOrderAndPostInfo(reply, formInput(1, 0));
    EXPECT_EQ(other.addresseeName(), QStringLiteral("SatoJiro"));
    EXPECT_EQ(other.addresseeAddress(), QString::fromUtf8("〒530-0002 Osaka 4"));
    EXPECT_TRUE(other.deliveryLine().contains(QStringLiteral("2027/01/05")));
    EXPECT_FALSE(other.deliveryLine().contains(text("STR_ORDER_CONFIRM_DELIVERY_DEF")));

    // A missing argument leaves the window as it was.
    ConfirmOrderView untouched;
    untouched.setOrderAndPostInfo({}, formInput(0, 0));
    untouched.setOrderAndPostInfo2(registrationReply(1, 0), nullptr);
    // A filled table has two rows, as checked above, so a single row shows that neither call
    // filled anything. The first call lacks the reply, the second the order.
    EXPECT_EQ(untouched.rows(0).size(), 1);
}

TEST_F(ConfirmOrder, WizardShowsFiveBooksAndTheirNotes)
{
    OrderInfoManager order;
    // Seven books go in, more than there are tables; the loop below expects the first ones, in the
    // order they were added.
    for (int i = 0; i < 7; ++i) {
        auto book = std::make_unique<OrderBookData>();
        book->setTypeName(QStringLiteral("Book %1").arg(i + 1));
        book->setBookNum(i + 1);
        // The second book alone carries the gallery and store marks, so its notes can be told from
        // a plain name.
        book->setGallery(i == 1);
        book->setStores(i == 1);
        order.addBookData(std::move(book));
    }
    // The wizard keeps the address in two parts: the flag comes with the orderer's data, the
    // destination through the call after it. The view has to bring both together to show Sato.
    order.setAddressData({{"DELIVERYFLG", 1}, {"ORDER_NAME1", "Yamada"}});
    order.setAddressOtherData({{"DEST_NAME11", "Sato"}, {"DEST_NAME21", "Jiro"}});
    order.setCreditDate({{"PAYMENT", 3}});
    order.setOptionData(options(0));
    ConfirmOrderView view;
    view.setOrderAndPostInfo2(registrationReply(7, 0), &order);
    for (int t = 0; t < ConfirmOrderView::kBookTables; ++t) {
        // Three rows here, against two when the form fills the table.
        ASSERT_EQ(view.rows(t).size(), 3) << t;
        const QVariantMap row = view.rows(t)[0].toMap();
        EXPECT_TRUE(row.value("name").toString().startsWith(QStringLiteral("Book %1").arg(t + 1)));
        EXPECT_EQ(row.value("num").toLongLong(), t + 1);
        EXPECT_EQ(row.value("unit_price").toString(), ConfirmOrderContentsView::tripleDigitsNumber(1000 * (t + 1)));
    }
    // A name and two note lines, one for each mark set above, make three pieces.
    EXPECT_EQ(view.rows(1)[0].toMap().value("name").toString().split(QLatin1Char('\n')).size(), 3);
    EXPECT_EQ(view.addresseeName(), QStringLiteral("SatoJiro"));
    ConfirmOrderContentsView* contents = view.contentsView();
    // The wizard puts a minus sign before the discount. The form shows the same 300 without one,
    // so the two paths cannot share an expected text.
    EXPECT_EQ(contents->discountPriceLbl()->text(), QString::fromUtf8("-300 円"));
    EXPECT_EQ(contents->subtotalPriceLbl()->text(), QString::fromUtf8("12,345 円"));
    EXPECT_EQ(contents->taxPriceLbl()->text(), QString::fromUtf8("1,234 円"));
}

TEST_F(ConfirmOrder, OptionRowsStandBelowTheBooks)
{
    struct Case {
        int books; // the open book plus order albums
        // Rows are placed from the bottom, and the third number is how far the first row stands
        // below the top of the background. With one book and two options the rows are at H - 143
        // and H - 175. Without options the number is not used.
        int options;
        int firstRowFromTop;
    } cases[] = {{1, 0, 0}, {1, 2, 143}, {2, 1, 213}, {1, 1, 144}};
    for (const Case& c : cases) {
        // The open book is not in the album list, so two books mean one album. Null entries are
        // enough here, because it is the length of the list that matters.
        shell.orderAlbums.assign(size_t(c.books - 1), nullptr);
        ConfirmOrderContentsView view;
        view.createOptionalItemsWithInfo({{"inputOptInfo", options(c.options)},
                                          {"retOptSubitemCnt", c.options},
                                          {"retOptInfo", registrationReply(1, c.options).value("optionInfo")}});
        const QImage expected = ConfirmOrderContentsView::background(c.books, c.options);
        // Without this check two missing pictures would compare as equal sizes.
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(view.backgroundSize(), expected.size()) << c.books << "/" << c.options;
        ASSERT_EQ(view.optionRows().size(), size_t(c.options));
        const int H = expected.height();
        for (int k = 0; k < c.options; ++k)
            EXPECT_EQ(view.optionRowY(size_t(k)), H - c.firstRowFromTop - 32 * k) << c.books << "/" << c.options;
        if (c.options == 2) {
            // Column 0 is the name, 2 the count and 3 the price: two copies at 500 make 1,000. The
            // second row is looked at, so the numbering from 1 is tested too.
            EXPECT_EQ(view.optionRows()[1][0]->text(), QStringLiteral("Option 2"));
            EXPECT_EQ(view.optionRows()[1][2]->text(), QStringLiteral("2"));
            EXPECT_EQ(view.optionRows()[1][3]->text(), QString::fromUtf8("1,000 円"));
        }
    }
    // Counts that do not agree, and a row naming no entered option, make no rows.
    shell.orderAlbums.clear();
    ConfirmOrderContentsView view;
    // The view is expected to have the size meant for three books without options, although the
    // open book is the only one here. The refused call has not fitted the background to the actual
    // count.
    const QImage before = ConfirmOrderContentsView::background(3, 0);
    // Two options were entered but the reply counts one, so no rows can be matched.
    view.createOptionalItemsWithInfo({{"inputOptInfo", options(2)}, {"retOptSubitemCnt", 1},
                                      {"retOptInfo", registrationReply(1, 1).value("optionInfo")}});
    EXPECT_EQ(view.backgroundSize(), before.size());
    QVariantList rows = registrationReply(1, 2).value("optionInfo").toList();
    QVariantMap stray = rows[1].toMap();
    // Only two options were entered, so number 9 points to none of them. That row is left out and
    // the first one stays.
    stray.insert("optSubitemNo", "9");
    rows[1] = stray;
    view.createOptionalItemsWithInfo({{"inputOptInfo", options(2)}, {"retOptSubitemCnt", 2}, {"retOptInfo", rows}});
    EXPECT_EQ(view.optionRows().size(), 1u);
}

TEST_F(ConfirmOrder, RetryOkEndsWithoutAskingTheServerAndCloseAsks)
{
    ConfirmOrderWindowController window;
    // With the retry flag set, OK ends the window with result 1 and raises no alert.
    window.setIsRetryFlag(true);
    window.show();
    window.pushOk();
    EXPECT_EQ(window.result(), 1);
    EXPECT_TRUE(alerts.empty());

    ConfirmOrderWindowController closing;
    closing.show();
    // The fixture's hook answers the alerts. 1 keeps the window open and 0 lets it close, so the
    // hook has to be in place before each close.
    answer = [](const LOROrderAPI::Alert&) { return 1; }; // stay
    closing.close();
    EXPECT_TRUE(closing.isVisible());
    answer = [](const LOROrderAPI::Alert&) { return 0; };
    closing.close();
    EXPECT_FALSE(closing.isVisible());
    // Closing gives -1, which callers can tell from the 1 of OK.
    EXPECT_EQ(closing.result(), -1);
    // One question for each attempt to close, including the one that was turned down.
    EXPECT_EQ(alerts.size(), 2u);
}

// --- the order-finished messages ---

QString plainText(const LOROrderFinishedView& view) { return view.textView()->toPlainText(); }

TEST_F(ConfirmOrder, FinishedMessageByPayment)
{
    // The shop number counts from 0 and the text keys from 1, so shop 2 uses the third key.
    const QString shop = text("STR_ORDER_INPUT_CS_SHOP_CMB_3");
    struct Case {
        int payment;
        int combini;
        const char* checkUrl;
        QStringList present;
        QStringList absent;
    } cases[] = {
        {1, 2, "https://pay.example/x", {"7001234"}, {"[ORDER_NUMBER]"}},
        {3, 2, "", {"7001234"}, {"[ORDER_NUMBER]"}},
        {2, 2, "https://pay.example/x", {"7001234", shop, "R-55", text("STR_ORDER_CONFIRM_CLICK_HERE")},
         {"[SHOP_NAME]", "[RECEIPT_NUMBER]", "[PAYMENT_URL]"}},
        {2, 7, "", {"7001234", "R-55"}, {shop, text("STR_ORDER_CONFIRM_CLICK_HERE"), "[SHOP_NAME]", "[PAYMENT_URL]"}},
    };
    for (const Case& c : cases) {
        FinishOrderWindowController window;
        // The reply brings the receipt number and address, the input brings the order number and
        // payment; the message needs both maps.
        window.setShowString({{"checkNo", "R-55"}, {"checkURL", c.checkUrl}},
                             {{"orderNo", "7001234"}, {"payInfo", QVariantMap{{"PAYMENT", c.payment}, {"COMBINI", c.combini}}}});
        const QString shown = plainText(*window.finishOrderView());
        for (const QString& piece : c.present)
            EXPECT_TRUE(shown.contains(piece)) << c.payment << ": " << piece.toStdString();
        for (const QString& piece : c.absent)
            EXPECT_FALSE(shown.contains(piece)) << c.payment << ": " << piece.toStdString();
    }
    // Checked before the unknown payment is tried, so the one alert counted below can come from
    // that case alone.
    EXPECT_TRUE(alerts.empty());
    FinishOrderWindowController unknown;
    // A payment outside the known kinds raises an alert and leaves the message empty.
    unknown.setShowString({}, {{"payInfo", QVariantMap{{"PAYMENT", 4}}}});
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(plainText(*unknown.finishOrderView()).isEmpty());
}

TEST_F(ConfirmOrder, TemplateMarkersReplacedOnceInOrder)
{
    using R = LOROrderFinishedView::Replacement;
    // Each replacement is used once, and the search goes on behind the last hit. The first [X]
    // becomes 1, [Y] becomes 2, and the second [X] stays because no replacement is left for it.
    EXPECT_EQ(LOROrderFinishedView::composeMessage(QStringLiteral("a [X] b [Y] c [X]"), {R{"[X]", "1"}, R{"[Y]", "2"}}),
              QStringLiteral("a 1 b 2 c [X]"));
    // An absent marker leaves the position; the text stays whole.
    EXPECT_EQ(LOROrderFinishedView::composeMessage(QStringLiteral("a <b> [Y]"), {R{"[X]", "1"}, R{"[Y]", "2"}}),
              QStringLiteral("a &lt;b&gt; 2"));
    EXPECT_EQ(LOROrderFinishedView::shopName(QVariant(0)), text("STR_ORDER_INPUT_CS_SHOP_CMB_1"));
    // A number outside the list gives an empty name, be it too large or negative.
    EXPECT_EQ(LOROrderFinishedView::shopName(QVariant(7)), QStringLiteral(""));
    EXPECT_EQ(LOROrderFinishedView::shopName(QVariant(-1)), QStringLiteral(""));
}

TEST_F(ConfirmOrder, WizardStepNamesEveryBooksOrder)
{
    OrderStep7Controller step;
    // Unlike the finish window, this step takes the payment and the shop directly from the map,
    // without a payInfo level.
    step.setShowString({{"checkNo", "R-1"}, {"checkURL", "https://pay.example/cs"}},
                       {{"PAYMENT", 2}, {"COMBINI", 0}, {"orderBookCnt", 3}, {"orderNo0", "7000001"}});
    const QString shown = plainText(*step.view());
    // The first order number stands for the whole set, and the message counts the others: three
    // books give 3 - 1 = 2.
    EXPECT_TRUE(shown.contains(QStringLiteral("7000001 ")
                               + LOROrderAPI::formatMessage(text("STR_ORDER_DONE_ORDER_NUMBER"), {QStringLiteral("2")})));
    EXPECT_TRUE(shown.contains(text("STR_ORDER_DONE_UNDER_LINE_MESSAGE")));
    EXPECT_TRUE(shown.contains(text("STR_ORDER_DONE_RED_MESSAGE")));
    EXPECT_TRUE(shown.contains(text("STR_ORDER_INPUT_CS_SHOP_CMB_1")));
}

// Banners: fetched from the sample service, checked by their digest, shown two at most; their
// links open only when they are https or this machine's.
class FinishedBanners : public OrderTest {
protected:
    // Writes three banner pictures to the sample service and registers them with the shell, each
    // with the digest of its own file. An ASSERT that fails here makes gtest skip the test body.
    void SetUp() override
    {
        OrderTest::SetUp();
        // Emptied first, as a file left from an earlier run would match its digest and the fetch
        // would not be tested.
        QDir(KROUtilsPaths::bannerImageRootFolderPath()).removeRecursively();
        ASSERT_TRUE(service.start());
        const QImage marker = markerPicture(QSize(120, 40));
        QByteArray png;
        {
            // The inner block ends the buffer before its bytes are used for the files.
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            marker.save(&buffer, "PNG");
        }
        QVariantMap banners;
        for (int i = 1; i <= 3; ++i) {
            const QString path = service.write(QStringLiteral("service/files/banner%1.png").arg(i), png);
            // Three kinds of link: https for the first banner, ftp for the second and none for the
            // third.
            banners.insert(QStringLiteral("b%1").arg(i),
                           QVariantMap{{"img", service.url(QStringLiteral("/files/banner%1.png").arg(i))},
                                       {"checksum", KROSha256::getFileSha256(path)},
                                       {"link", i == 1 ? QStringLiteral("https://shop.example/one")
                                                       : i == 2 ? QStringLiteral("ftp://shop.example/two") : QString()}});
        }
        // This entry has a link but no picture; the test reads it through getOrderLink1 and not as
        // a banner.
        banners.insert("order1", QVariantMap{{"link", "https://shop.example/order"}, {"img", ""}});
        shell.banners = banners;
        shell.bannerIds = {"b1", "b2", "b3", "order1"};
        // Records addresses in place of opening them. The function holds a pointer to this
        // fixture.
        LOROrderFinishedView::setLinkOpener([this](const QString& url) { opened << url; });
    }
    void TearDown() override
    {
        // The opener is static and outlives the fixture, so it has to be cleared before the object
        // it points to is gone.
        LOROrderFinishedView::setLinkOpener({});
        OrderTest::TearDown();
    }
    // Runs the event loop while the loader works, so that results sent to this thread are
    // delivered. After two minutes it gives up without a failure of its own, and the checks that
    // follow have to notice.
    static void waitFor(const LOROrderFinishedView& view)
    {
        QElapsedTimer clock;
        clock.start();
        while (!view.isBannerLoaderDone() && clock.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // One more round handles events posted just before the loader reported that it was done.
        QApplication::processEvents();
    }
    // Sends the release to the view itself and not to the label. geometry() is in the parent's
    // coordinates, so the target has to be a direct child of the view for the point to be right.
    static void click(QWidget* view, QWidget* target)
    {
        const QPointF at = target->geometry().center();
        QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &release);
    }
    // gtest makes a new fixture for each test, so the service and the list of opened links start
    // afresh.
    SamplePrintService service;
    QStringList opened;
};

TEST_F(FinishedBanners, TwoShownTheThirdFetchedLinksChecked)
{
    OrderStep7Controller step;
    // Size and visibility come first, so that the labels have their places when the clicks are
    // aimed at their centres.
    step.view()->resize(600, 400);
    step.view()->show();
    step.setShowString({}, {{"PAYMENT", 1}, {"orderNo0", "7000001"}});
    waitFor(*step.view());
    for (int i = 0; i < 2; ++i) {
        // ASSERT, because reading the marker of an empty picture would say nothing about its
        // direction.
        const QPixmap shown = step.view()->bannerImageView(i)->pixmap();
        ASSERT_FALSE(shown.isNull()) << i;
        // Upright: the marker's red corner is top left.
        EXPECT_TRUE(readMarker(shown.toImage()).upright) << i << readMarker(shown.toImage()).describe().toStdString();
    }
    // The third banner has no place in the view, but its file must have reached the cache.
    EXPECT_TRUE(QFileInfo::exists(KROUtilsPaths::bannerImageRootFolderPath() + QStringLiteral("/banner3.png")));
    EXPECT_EQ(step.getOrderLink1(), QStringLiteral("https://shop.example/order"));
    click(step.view(), step.view()->bannerImageView(0));
    click(step.view(), step.view()->bannerImageView(1)); // not https: not opened
    // This click is expected to open nothing, so the first banner's address is the only one
    // recorded.
    click(step.view(), step.view()->captionLbl());
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://shop.example/one")});

    // A banner whose cached file matches is not fetched again.
    service.service().clearRequestLog();
    // A new controller has nothing in memory, so the files on disk are all that can spare it a
    // request. The log was emptied just before, and the first round's requests do not count.
    OrderStep7Controller again;
    again.setShowString({}, {{"PAYMENT", 1}, {"orderNo0", "7000001"}});
    waitFor(*again.view());
    // Just the requests for files are ruled out; others may appear in the log.
    for (const QString& line : service.service().requestLog())
        EXPECT_FALSE(line.contains(QStringLiteral("/files/"))) << line.toStdString();
}

TEST_F(FinishedBanners, ClosingWhileLoadingWaitsForTheLoader)
{
    {
        // There is no waitFor here, so the window can go out of scope while banners are still
        // being fetched.
        FinishOrderWindowController window;
        window.setShowString({}, {{"orderNo", "1"}, {"payInfo", QVariantMap{{"PAYMENT", 1}}}});
    } // destroyed at once: the loader is stopped and joined, no crash
    // Getting here is the whole check: a destructor that hung or crashed would keep the test from
    // reaching it.
    SUCCEED();
}

} // namespace
} // namespace lumora::testing
