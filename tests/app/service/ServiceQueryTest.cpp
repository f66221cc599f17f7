// The service-interface convention (key order, fixed values, encoding) and the shell's own
// queries against the sample print service: product pictures, banners, news.
#include "app/delegate/KROAppllicationDelegate.h"
#include "services/KROServiceQuery.h"
#include "services/KROServiceWorker.h"

#include "platform/UserDefaults.h"
#include "support/HostileXml.h"
#include "support/SamplePrintService.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <iconv.h>

using namespace lumora;
using lumora::testing::SamplePrintService;
using lumora::testing::TempDir;

namespace {

// Checks the client's side of the service interface at three levels: the query text built for a
// command, the reading of replies, and the behaviour when replies are late, refused or absent. The
// later tests share a fixture whose delegate is pointed at a local sample service; typically a
// test overwrites a reply file, calls a delegate getter, and compares the maps or the recorded
// requests. toShiftJis produces replies in the encoding the picture and banner queries expect. The
// threaded tests hold replies back, so cancelling and the main thread's events must follow a set
// order.
QByteArray toShiftJis(const QString& text)
{
    const QByteArray in = text.toUtf8();
    iconv_t cd = iconv_open("SHIFT_JIS", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    // Shift_JIS needs at most two bytes for a character and UTF-8 at least one, so twice the input
    // length is enough for a single iconv call.
    QByteArray out(in.size() * 2 + 16, '\0');
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = size_t(in.size());
    char* dst = out.data();
    size_t dstLeft = size_t(out.size());
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == size_t(-1))
        return {};
    // iconv lowers dstLeft by what it wrote. Six katakana are 18 bytes of UTF-8, giving a 52-byte
    // buffer; 12 bytes are written, 40 remain, and the array shrinks to 12.
    out.resize(out.size() - qsizetype(dstLeft));
    return out;
}

struct QueryCase {
    const char* command;
    QVariantMap values;
    const char* expected; // after the base address
};

TEST(ServiceQuery, EveryCommandSendsItsKeysInTheFixedOrder)
{
    // The map holds its keys sorted, so the order must come from the command: GETBANNER's map runs
    // BOOKTYPE, FINISH, PAGE, while the query needs BOOKTYPE, SIZE, PAGE. Keys without a value are
    // still sent empty, as KEYWORD in GETITEM. PARAM stands before VER for SHIPDATE and after it
    // for PGUPD, and GETTEMPLATEGROUP_LIST sends 4208 without being given it. LINK carries SITEID
    // for 4108 and 4313 but not for 4001 and 4305.
    const QueryCase cases[] = {
        {"GETIMAGE", {}, "?CMD=GETIMAGE&OS=M&TYPE=C&CLIENTID=KN1&VER=2.0.1.3"},
        {"GETBANNER",
         {{"BOOKTYPE", "HC"}, {"SIZE", "A4"}, {"PAGE", "P24"}, {"FINISH", "GL"}, {"PURPOSE", "2"}, {"WEB", "1"}},
         "?CMD=GETBANNER&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&VER=2.0.1.3&BOOKTYPE=HC&SIZE=A4&PAGE=P24&FINISH=GL"
         "&PURPOSE=2&WEB=1"},
        {"NEWS", {}, "?CMD=NEWS&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&VER=2.0.1.3"},
        {"PGUPD", {}, "?CMD=PGUPD&OS=M&TYPE=C&CLIENTID=KN1&VER=2.0.1.3&PARAM="},
        {"XMLUPD", {}, "?CMD=XMLUPD&OS=M&TYPE=C&CLIENTID=KN1&VER=2.0.1.3&PARAM="},
        {"SHIPDATE", {}, "?CMD=SHIPDATE&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&PARAM=&VER=2.0.1.3"},
        {"NGFONTS", {}, "?CMD=NGFONTS&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&VER=2.0.1.3"},
        {"GETCATEGORY", {{"BOOKTYPE", "HC"}, {"SIZE", "A4"}, {"PAGE", "P24"}, {"PARAM", "4202"}},
         "?CMD=GETCATEGORY&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&PARAM=4202&VER=2.0.1.3&BOOKTYPE=HC&SIZE=A4&PAGE=P24"},
        {"GETITEM",
         {{"PARAM", "4205"}, {"BOOKSIZEID", "7"}, {"CATEGORYID", "12"}, {"ORDER", "1"}, {"BOOKTYPE", "HC"},
          {"SIZE", "A4"}, {"PAGE", "P24"}, {"NOWPAGE", "3"}},
         "?CMD=GETITEM&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&PARAM=4205&VER=2.0.1.3&BOOKSIZEID=7&KEYWORD=&CATEGORYID=12"
         "&ORDER=1&BOOKTYPE=HC&SIZE=A4&PAGE=P24&NOWPAGE=3"},
        {"GETTEMPLATEGROUP_LIST", {{"CATEGORYID", "5"}, {"BTYPE", "HC"}, {"BSHAPE", "SQ"}, {"BSIZE", "21"}},
         "?CMD=GETTEMPLATEGROUP_LIST&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&VER=2.0.1.3&PARAM=4208&CATEGORYID=5&BTYPE=HC"
         "&BSHAPE=SQ&BSIZE=21"},
        {"GETTEMPLATEGROUP_DETAIL", {{"GROUP_ID", "G9"}},
         "?CMD=GETTEMPLATEGROUP_DETAIL&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&VER=2.0.1.3&PARAM=4208&GROUP_ID=G9"},
        {"GETTEMPLATE", {{"GROUP_ID", "G9"}, {"BTYPE", "HC"}, {"BSIZE", "21"}},
         "?CMD=GETTEMPLATE&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&VER=2.0.1.3&GROUP_ID=G9&BTYPE=HC&BSIZE=21"},
        {"ZIP", {{"PARAM", "1000001"}}, "?CMD=ZIP&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&PARAM=1000001&VER=2.0.1.3"},
        {"DELIVERY", {{"ZIPCD", "1000001"}},
         "?CMD=DELIVERY&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&PARAM=&VER=2.0.1.3&ZIPCD=1000001"},
        {"LINK", {{"PARAM", "4001"}}, "?CMD=LINK&OS=M&TYPE=C&CLIENTID=KN1&PARAM=4001&VER=2.0.1.3"},
        {"LINK", {{"PARAM", "4305"}}, "?CMD=LINK&OS=M&TYPE=C&CLIENTID=KN1&PARAM=4305&VER=2.0.1.3"},
        {"LINK", {{"PARAM", "4108"}}, "?CMD=LINK&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&PARAM=4108&VER=2.0.1.3"},
        {"LINK", {{"PARAM", "4313"}}, "?CMD=LINK&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&PARAM=4313&VER=2.0.1.3"},
    };
    for (const QueryCase& c : cases)
        EXPECT_EQ(KROServiceQuery::queryUrl("https://svc.example/if.php", c.command, c.values, "2.0.1.3"),
                  QString("https://svc.example/if.php") + c.expected)
            << c.command;
    EXPECT_TRUE(KROServiceQuery::queryUrl("https://svc.example/if.php", "NOSUCH", {}, "1.0.0.0").isNull());
}

TEST(ServiceQuery, ValuesArePercentEncodedAndCodesStayAsTheyAre)
{
    // An "&" or "=" inside a value would otherwise add a second CMD to the query. A space becomes
    // %20, not a plus sign, non-ASCII text is encoded as its UTF-8 bytes, and "-", "_", "." and
    // "~" stay.
    const QString url = KROServiceQuery::queryUrl(
        "https://svc.example/if.php", "GETBANNER",
        {{"BOOKTYPE", "HC&CMD=X"}, {"SIZE", "A 4"}, {"PAGE", "P-24_x.~"}, {"FINISH", QString::fromUtf8("光沢")}},
        "1.7.0.0");
    EXPECT_EQ(url, "https://svc.example/if.php?CMD=GETBANNER&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&VER=1.7.0.0"
                   "&BOOKTYPE=HC%26CMD%3DX&SIZE=A%204&PAGE=P-24_x.~&FINISH=%E5%85%89%E6%B2%A2&PURPOSE=&WEB=");
}

TEST(ServiceQuery, BaseAddressIsTheSettingAsItStandsOrTheBuiltInOne)
{
    EXPECT_EQ(KROServiceQuery::serviceBaseUrl({}), QString(KROServiceQuery::kBuiltInServiceUrl));
    EXPECT_TRUE(QString(KROServiceQuery::kBuiltInServiceUrl).startsWith("https://"));
    // A URL section without LINK counts as no setting; the ORDER address in it is not used
    // instead.
    EXPECT_EQ(KROServiceQuery::serviceBaseUrl({{"URL", QVariantMap{{"ORDER", "https://o.example/"}}}}),
              QString(KROServiceQuery::kBuiltInServiceUrl));
    for (const char* given : {"https://a.example/if.php?", "https://a.example/svc/"})
        EXPECT_EQ(KROServiceQuery::serviceBaseUrl({{"URL", QVariantMap{{"LINK", given}}}}), QString(given));
}

class ServiceQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings text is taken from the service after its start, and loading it directs the
        // delegate's queries there. The version and book attributes set next reappear as VER,
        // BOOKTYPE, SIZE, PAGE and FINISH in the recorded requests.
        ASSERT_TRUE(service.start());
        const QString settings = temp.write("LORSystem.lor", service.systemSettings());
        ASSERT_TRUE(delegate.loadSystemSettingKROFromPath(settings));
        delegate.setApplicationVersion("2.0.1.3");
        UserDefaults::standard().setObject("language", QVariantMap{{"id", "en"}});
        UserDefaults::standard().setObject("BookAttributes", QVariantMap{{"BookTypeKey", "HC"}, {"SizeKey", "A4"},
                                                                         {"PageKey", "P24"}, {"FinishKey", "GL"}});
    }
    void TearDown() override
    {
        UserDefaults::standard().remove("language");
        UserDefaults::standard().remove("BookAttributes");
    }
    QString base() const { return service.url(""); }

    TempDir temp;
    SamplePrintService service;
    KROAppllicationDelegate delegate;
};

TEST_F(ServiceQueries, ShippedRepliesAnswerPicturesBannersAndNews)
{
    const QVariantMap image = delegate.getImageInfoOfParam("hc");
    EXPECT_EQ(image.value("url").toString(), base() + "/files/images/product_hc.png");
    EXPECT_EQ(image.value("checksum").toString().size(), 64);

    // Purpose and web flag are kept in the delegate rather than passed to getBannerInfo; they show
    // up as PURPOSE=2 and WEB=0 in the request list below.
    delegate.setBannerPurpose(2);
    delegate.setBannerWeb(0);
    QStringList vals;
    const std::optional<QVariantMap> banners = delegate.getBannerInfo(&vals);
    ASSERT_TRUE(banners);
    EXPECT_EQ(vals, QStringList{"gift"});
    EXPECT_EQ(banners->value("gift").toMap().value("img").toString(), base() + "/files/images/banner_gift.png");

    const QVariantMap news = delegate.getNewsInfo("banner");
    EXPECT_EQ(news.value("img").toString(), base() + "/files/images/banner_news.png");
    EXPECT_EQ(delegate.newsBannerTitleStr(), "News from the sample print service");
    EXPECT_EQ(delegate.newsBannerUrlStr(), base() + "/if.php?CMD=LINK&PARAM=news");

    // The exact list also fixes the number of requests: one for each getter call, in call order.
    EXPECT_EQ(service.interfaceRequests(),
              (QStringList{"/if.php?CMD=GETIMAGE&OS=M&TYPE=C&CLIENTID=KN1&VER=2.0.1.3",
                           "/if.php?CMD=GETBANNER&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&VER=2.0.1.3&BOOKTYPE=HC&SIZE=A4"
                           "&PAGE=P24&FINISH=GL&PURPOSE=2&WEB=0",
                           "/if.php?CMD=NEWS&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&VER=2.0.1.3"}));
}

TEST_F(ServiceQueries, ImageReplyIsReadAsShiftJisFromTheFirstCheckThatApplies)
{
    const QString hard = QString::fromUtf8("ハードカバー");
    // %1 is filled in both checks with the same name and %2 only in the second, so the url tells
    // which check answered. With the language en the ja check is skipped; in the ALL check the SC
    // entry comes first and is passed over, so the match is by val and gives checksum cc.
    service.write("service/getimage.xml",
                  toShiftJis(QString::fromUtf8("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<images>"
                                               "<check language=\"ja\"><img val=\"%1\" url=\"https://x/ja.png\" "
                                               "checksum=\"aa\"/></check>"
                                               "<check language=\"ALL\"><img val=\"SC\" url=\"https://x/sc.png\" "
                                               "checksum=\"bb\"/><img val=\"%1\" url=\"https://x/%2.png\" "
                                               "checksum=\"cc\"/></check></images>")
                                 .arg(hard, QString::fromUtf8("表紙"))));
    const QVariantMap image = delegate.getImageInfoOfParam(hard);
    EXPECT_EQ(image.value("url").toString(), QString::fromUtf8("https://x/表紙.png"));
    EXPECT_EQ(image.value("checksum").toString(), "cc");
    EXPECT_TRUE(delegate.getImageInfoOfParam("PB").isEmpty());

    // For Japanese the first check answers.
    UserDefaults::standard().setObject("language", QVariantMap{{"id", "JA"}});
    // "JA" matches the check for "ja" regardless of case. The ALL check holds the same name, but
    // the earlier check wins.
    EXPECT_EQ(delegate.getImageInfoOfParam(hard).value("url").toString(), "https://x/ja.png");
}

TEST_F(ServiceQueries, BannerReplyUsesTheFirstCheckOnly)
{
    // The value 一 occurs twice in the first check. The list keeps the reply's order and both
    // occurrences, three entries, while the map keyed by val holds two, the later l3 replacing l1.
    // "three" in the second check appears in neither.
    service.write("service/getbanner.xml",
                  toShiftJis(QString::fromUtf8("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<banner>"
                                               "<check><b val=\"一\" link=\"l1\" img=\"i1\" checksum=\"c1\"/>"
                                               "<b val=\"two\" link=\"l2\" img=\"i2\" checksum=\"c2\"/>"
                                               "<b val=\"一\" link=\"l3\" img=\"i3\" checksum=\"c3\"/></check>"
                                               "<check><b val=\"three\" link=\"l4\" img=\"i4\" checksum=\"c4\"/>"
                                               "</check></banner>")));
    QStringList vals;
    const std::optional<QVariantMap> banners = delegate.getBannerInfo(&vals);
    ASSERT_TRUE(banners);
    EXPECT_EQ(vals, (QStringList{QString::fromUtf8("一"), "two", QString::fromUtf8("一")}));
    EXPECT_EQ(banners->size(), 2);
    EXPECT_EQ(banners->value(QString::fromUtf8("一")).toMap(),
              (QVariantMap{{"link", "l3"}, {"img", "i3"}, {"checksum", "c3"}}));

    // No check at all means no answer, while an empty check is an answer with no banners. An empty
    // optional would not compare equal to QVariantMap(), so the second expectation tells the two
    // apart. It also shows that the list argument may be null.
    service.write("service/getbanner.xml", "<?xml version=\"1.0\"?><banner/>");
    EXPECT_FALSE(delegate.getBannerInfo(&vals));
    service.write("service/getbanner.xml", "<?xml version=\"1.0\"?><banner><check/></banner>");
    EXPECT_EQ(delegate.getBannerInfo(nullptr), QVariantMap());
}

TEST_F(ServiceQueries, NewsNeedsResultZeroAndAnEntryOfTheKind)
{
    service.write("service/news.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r result=\"0\"><news>"
                  "<tips title=\"T\" url=\"https://n/t\" img=\"https://n/t.png\" checksum=\"ct\"/>"
                  "<banner title=\"Fr\xC3\xBChling\" url=\"https://n/b\" img=\"https://n/b.png\" checksum=\"cb\"/>"
                  "</news></r>");
    // The reply's url is returned under "link". Asking for tips leaves the stored banner title
    // empty, although the same reply holds a banner.
    EXPECT_EQ(delegate.getNewsInfo("tips"),
              (QVariantMap{{"link", "https://n/t"}, {"img", "https://n/t.png"}, {"checksum", "ct"}}));
    EXPECT_EQ(delegate.newsBannerTitleStr(), "");
    EXPECT_EQ(delegate.getNewsInfo("banner").value("link").toString(), "https://n/b");
    EXPECT_EQ(delegate.newsBannerTitleStr(), QString::fromUtf8("Frühling"));

    // An unlisted kind, a failed result and an unreadable reply give nothing and keep the banner.
    EXPECT_TRUE(delegate.getNewsInfo("start").isEmpty());
    EXPECT_TRUE(delegate.getNewsInfo("Banner").isEmpty());
    service.write("service/news.xml", "<?xml version=\"1.0\"?><r result=\"3\"><news><banner title=\"X\"/></news></r>");
    EXPECT_TRUE(delegate.getNewsInfo("banner").isEmpty());
    // The bytes FF and FE cannot occur in UTF-8, so the reply is unreadable although its result is
    // 0.
    service.write("service/news.xml", "<r result=\"0\"><news><banner title=\"\xFF\xFE\"/></news></r>");
    EXPECT_TRUE(delegate.getNewsInfo("banner").isEmpty());
    EXPECT_EQ(delegate.newsBannerTitleStr(), QString::fromUtf8("Frühling"));
    EXPECT_EQ(delegate.newsBannerUrlStr(), "https://n/b");
}

TEST_F(ServiceQueries, NewsAskedFromAWorkerAndGivenUpWhenItsWindowCloses)
{
    service.write("service/news.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r result=\"0\"><news>"
                  "<banner title=\"Spring\" url=\"https://n/b\" img=\"https://n/b.png\" checksum=\"cb\"/></news></r>");
    // From a worker, while the main thread serves its events: the same answer, the banner's
    // texts kept.
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    QVariantMap fromWorker;
    std::thread worker([&] {
        fromWorker = delegate.getNewsInfo("banner", &cancel);
        done = true;
    });
    // The worker relies on the main thread serving events before it can finish, so joining
    // straight away could leave both waiting. The loop is bounded at 2000 turns of 5 ms, about ten
    // seconds.
    for (int i = 0; i < 2000 && !done; ++i)
        QTest::qWait(5);
    worker.join();
    EXPECT_EQ(fromWorker.value("link").toString(), "https://n/b");
    EXPECT_EQ(delegate.newsBannerTitleStr(), "Spring");

    // The service holds the reply, and the window that asked closes: it sets the flag and waits
    // for the worker without serving events. The worker gives up at once, with nothing.
    service.service().holdReplies(true, {"NEWS"});
    done = false;
    std::thread held([&] {
        fromWorker = delegate.getNewsInfo("banner", &cancel);
        done = true;
    });
    // Waiting for a held request makes sure the worker is already blocked on the reply when the
    // flag is set, and not still short of sending its query.
    for (int i = 0; i < 2000 && service.service().heldRequests() == 0; ++i)
        QTest::qWait(5);
    ASSERT_EQ(service.service().heldRequests(), 1);
    cancel = true;
    held.join();
    // fromWorker still held the earlier answer when this worker began, so emptiness shows that the
    // cancelled call returned and replaced it. It is read after join(), which orders the worker's
    // write before the read.
    EXPECT_TRUE(fromWorker.isEmpty());
    service.service().holdReplies(false);

    // Asked with the flag already set and the main thread waiting: the hop is never waited for.
    std::thread late([&] { fromWorker = delegate.getNewsInfo("banner", &cancel); });
    late.join();
    EXPECT_TRUE(fromWorker.isEmpty());
    QCoreApplication::processEvents();
}

// The news of the start read from replies made to hold the window: each is refused on the
// worker, the news already there stays, and the window's timers keep firing while the reply is
// fetched and read.
TEST_F(ServiceQueries, NewsRepliesMadeToHoldTheWindowAreRefusedOffIt)
{
    const auto waitForNews = [this] {
        for (int i = 0; i < 12000 && delegate.serviceWorker().pending() > 0; ++i)
            QTest::qWait(5);
        return delegate.serviceWorker().pending() == 0;
    };
    service.write("service/news.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r result=\"0\"><news>"
                  "<banner title=\"Spring\" url=\"https://n/b\"/></news></r>");
    // A good reply first sets "Spring" as the known state, so that a refused reply can be told
    // from one that cleared the news.
    delegate.fetchNewsOnOpening();
    ASSERT_TRUE(waitForNews());
    ASSERT_EQ(delegate.newsInfoTitle(), "Spring");

    for (const lumora::testing::HostileXml& reply : lumora::testing::hostileNewsReplies()) {
        service.write("service/news.xml", reply.xml);
        // Held until the window's timer has fired, then sent: the main thread is free all along.
        service.service().holdReplies(true, {"NEWS"});
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(1);
        delegate.fetchNewsOnOpening();
        // The loop needs both conditions: a held request shows that the fetch has gone out, and
        // three ticks show the main thread's events running meanwhile. The bound of 12000 turns of
        // 5 ms is about a minute; after it the tick check reports a stalled timer with the reply's
        // name.
        for (int i = 0; i < 12000 && (service.service().heldRequests() == 0 || ticks < 3); ++i)
            QTest::qWait(5);
        EXPECT_GE(ticks, 3) << reply.name;
        service.service().holdReplies(false);
        ASSERT_TRUE(waitForNews()) << reply.name;
        timer.stop();
        EXPECT_EQ(delegate.newsInfoTitle(), "Spring") << reply.name;
        EXPECT_EQ(delegate.newsInfoUrl(), "https://n/b") << reply.name;
        // The same refusal wherever the reply is read.
        QString title;
        QString url;
        // Called here on the test's own thread, without delegate or worker, so the refusal is
        // shown to lie in the parsing itself.
        EXPECT_FALSE(KROServiceQuery::newsInfoFromReply(reply.xml, "banner", &title, &url)) << reply.name;
    }
}

TEST_F(ServiceQueries, NoServiceMeansNoAnswer)
{
    service.service().stop();
    // Pictures and news signal the missing service by an empty map, banners by an empty optional,
    // because an empty banner map is a valid answer.
    EXPECT_TRUE(delegate.getImageInfoOfParam("HC").isEmpty());
    EXPECT_FALSE(delegate.getBannerInfo(nullptr));
    EXPECT_TRUE(delegate.getNewsInfo("banner").isEmpty());
    EXPECT_TRUE(delegate.checkServerConnect("anything"));
}

TEST_F(ServiceQueries, ServicePagesOpenOnlyOverHttpsOrOnThisMachine)
{
    QList<QUrl> opened;
    delegate.setUrlOpener([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    EXPECT_TRUE(delegate.openServiceLink("4108"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded),
              base() + "/if.php?CMD=LINK&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&PARAM=4108&VER=2.0.1.3");

    KROAppllicationDelegate plain;
    const QString settings = temp.write("plain.lor", "[URL]\nLINK=http://service.example/if.php\n");
    ASSERT_TRUE(plain.loadSystemSettingKROFromPath(settings));
    // The opener is set here too, so the refusal cannot come from lacking one; the count staying
    // at 1 shows that it was not called.
    plain.setUrlOpener([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    EXPECT_FALSE(plain.openServiceLink("4001"));
    EXPECT_EQ(opened.size(), 1);
}

} // namespace
