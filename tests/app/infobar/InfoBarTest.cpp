// The information bar: page-button rules, the ship-date and news replies and their clicks,
// the queries it sends; the book-information text and width.
#include "app/infobar/AppInfoView.h"
#include "app/infobar/LORBookInfoViewController.h"
#include "app/infobar/NewsWindowController.h"

#include "foundation/controls/MouseOverButton.h"
#include "foundation/controls/TextFieldEx.h"
#include "platform/NotificationCenter.h"

#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// A book of `count` pages shown at `number`, named "L<n>-R<n>" unless `names` says otherwise.
struct FakeBook {
    qint64 count = 3;
    qint64 number = 0;
    QStringList names;
    QList<QPair<qint64, qint64>> moves;

    // The functions capture this and read the fields when called, so a later change to the book is
    // seen by the bar. The book must therefore stay in place and outlive the bar, which the tests
    // ensure by declaring it first.
    AppInfoView::PageAccess access()
    {
        AppInfoView::PageAccess a;
        a.pageCount = [this] { return count; };
        a.pageNumber = [this] { return number; };
        // Pages beyond the given names fall back to the pattern, so page 1 without names is
        // "L1-R1" and both halves can be told apart.
        a.pageName = [this](qint64 n) { return n < names.size() ? names.at(int(n)) : QString("L%1-R%1").arg(n); };
        a.changePage = [this](qint64 from, qint64 to) {
            // The request is recorded before the number changes. The list then shows which moves
            // were asked for and in which order, while the new number lets the bar read its state
            // as it would after a real page change.
            moves << qMakePair(from, to);
            number = to;
        };
        return a;
    }
};

TEST(InfoBar, PageButtonRules)
{
    struct Case {
        qint64 count, number;
        // The labels flag stands for the fit button and the left page label together; both depend
        // only on there being a page to show, not on its position.
        bool previous, next, labels;
    } cases[] = {
        {3, -1, false, false, false}, // no page bound: everything off
        {-1, 0, false, false, false}, // no page list
        {1, 0, false, true, true},    // the first page: next stays on even for a single page
        {3, 0, false, true, true},
        {3, 1, true, true, true},
        {3, 2, true, false, true},
    };
    for (const Case& c : cases) {
        FakeBook book;
        book.count = c.count;
        book.number = c.number;
        AppInfoView bar;
        bar.setPageAccess(book.access());
        bar.setEnablePageButton();
        // Enabling follows the position: previous needs a page before the current one, and next
        // goes off on the last page, as in 3/2. The single page 1/0 is first and last at once, and
        // there the rule for the first page wins.
        EXPECT_EQ(bar.previousButton()->isEnabled(), c.previous) << c.count << "/" << c.number;
        EXPECT_EQ(bar.nextButton()->isEnabled(), c.next) << c.count << "/" << c.number;
        EXPECT_EQ(bar.fitButton()->isEnabled(), c.labels) << c.count << "/" << c.number;
        EXPECT_EQ(bar.leftPageLabel()->isEnabled(), c.labels);
        // isVisibleTo() asks whether the button would show if the bar did, so the check works
        // although the bar is not on screen.
        EXPECT_FALSE(bar.enlargeButton()->isVisibleTo(&bar)) << "the enlarge button is never shown";
    }
}

TEST(InfoBar, PageLabelsAndMoves)
{
    FakeBook book;
    // A name is split at "-" and its first two parts go to the labels. "7-8-9" shows 7 and 8 and
    // drops the 9; "Inside" has no separator and leaves both labels empty.
    book.names = {"Cover-Back", "Inside", "7-8-9"};
    AppInfoView bar;
    bar.setPageAccess(book.access());
    bar.setEnablePageButton();
    EXPECT_EQ(bar.leftPageLabel()->text(), "Cover");
    EXPECT_EQ(bar.rightPageLabel()->text(), "Back");

    bar.pushLeftPageBtn(); // on page 0: nothing
    EXPECT_TRUE(book.moves.isEmpty());
    bar.pushRightPageBtn();
    // No further call to setEnablePageButton() is needed: the push changes the page and refreshes
    // the labels itself, as the next checks show.
    EXPECT_EQ(book.number, 1);
    EXPECT_TRUE(bar.leftPageLabel()->text().isEmpty()) << "a name without \"-\"";
    EXPECT_TRUE(bar.rightPageLabel()->text().isEmpty());
    bar.pushRightPageBtn();
    EXPECT_EQ(bar.leftPageLabel()->text(), "7");
    EXPECT_EQ(bar.rightPageLabel()->text(), "8");
    bar.pushRightPageBtn(); // on the last page: nothing
    bar.pushLeftPageBtn();
    // Five pushes leave three moves. The push to the left on page 0 and the push to the right on
    // page 2 must not reach changePage at all.
    EXPECT_EQ(book.moves, (QList<QPair<qint64, qint64>>{{0, 1}, {1, 2}, {2, 1}}));

    // A single page: next is enabled but goes nowhere.
    FakeBook single;
    single.count = 1;
    AppInfoView one;
    one.setPageAccess(single.access());
    one.setEnablePageButton();
    ASSERT_TRUE(one.nextButton()->isEnabled());
    // The slot is called directly and has its own check for the last page. That check is needed
    // because the button's enabled state does not rule the move out here.
    one.pushRightPageBtn();
    EXPECT_TRUE(single.moves.isEmpty());
}

TEST(InfoBar, FitButtonAsksToFitThePage)
{
    QVariantList objects;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The observer writes into objects by reference, so the list is declared before the handle and
    // outlives it.
    ObserverHandle h(center, center.addObserver("ChangeScaleDocumentWindow", [&](const Notification& n) { objects << n.object; }));
    AppInfoView bar;
    bar.pushFitToScreenBtn();
    ASSERT_EQ(objects.size(), 1);
    // The notification normally carries a scale; -1 is no possible scale and asks for fitting the
    // page to the window instead.
    EXPECT_FLOAT_EQ(objects.front().toFloat(), -1.0f);
}

TEST(InfoBar, ShipDateReplies)
{
    struct Case {
        const char* what;
        QByteArray reply;
        // Tells the caller whether to touch the label. True with an empty text clears it, while
        // false leaves the earlier text standing.
        bool changed;
        QString text;
        QString url;
    } cases[] = {
        {"result 0", R"(<?xml version="1.0" encoding="UTF-8"?><root result="0"><string>Ships on 3 March</string><string>second</string><url>https://service.example/ship</url></root>)",
         true, "Ships on 3 March", "https://service.example/ship"},
        {"no string", R"(<root result="0"><url>https://service.example/ship</url></root>)", true, "", "https://service.example/ship"},
        {"nested string", R"(<root result="0"><a><string>deep</string></a></root>)", true, "deep", ""},
        {"other result", R"(<root result="1"><string>Ships</string></root>)", true, "", ""},
        {"not XML", "<root result=\"0\"><string>broken", false, "", ""},
        {"not UTF-8", "<root result=\"0\"><string>\xff\xfe</string></root>", true, "", ""},
    };
    for (const Case& c : cases) {
        // The first string element at any depth supplies the text, so "second" is ignored and
        // "deep" is found. A result other than 0 discards the content but still counts as a
        // change. Broken XML does not count as one, whereas bytes that are no UTF-8 give a change
        // with empty text.
        const AppInfoView::ShipDateReply r = AppInfoView::parseShipDateReply(c.reply);
        EXPECT_EQ(r.changed, c.changed) << c.what;
        EXPECT_EQ(r.text, c.text) << c.what;
        EXPECT_EQ(r.url.toString(), c.url) << c.what;
    }
}

TEST(InfoBar, NewsReplies)
{
    struct Case {
        const char* what;
        QByteArray reply;
        bool changed;
        QString title;
        // The address as the reply wrote it, kept beside the parsed url, which holds the same
        // address in escaped form.
        QString urlText;
    } cases[] = {
        {"the second text wins",
         R"(<root result="0"><news><text title="First" url="https://n.example/1"/><other title="x"/><text title="Second" url="https://n.example/2?a=b c"/></news></root>)",
         true, "Second", "https://n.example/2?a=b c"},
        {"last text without title", R"(<root result="0"><news><text title="First" url="https://n.example/1"/><text url="https://n.example/2"/></news></root>)",
         true, "", "https://n.example/2"},
        {"only the first news counts", R"(<root result="0"><news/><news><text title="Later"/></news></root>)", true, "", ""},
        {"no news", R"(<root result="0"/>)", true, "", ""},
        {"other result", R"(<root result="2"><news><text title="T" url="https://n.example/"/></news></root>)", true, "", ""},
        {"not XML", "<root", false, "", ""},
    };
    for (const Case& c : cases) {
        // Title and address come from the same element, the last text in the first news block. If
        // that element has no title the result is empty; it does not fall back to "First".
        // Elements with other names and later news blocks are passed over.
        const AppInfoView::NewsReply r = AppInfoView::parseNewsReply(c.reply);
        EXPECT_EQ(r.changed, c.changed) << c.what;
        EXPECT_EQ(r.title, c.title) << c.what;
        EXPECT_EQ(r.urlText, c.urlText) << c.what;
    }
    // The address is escaped for use.
    const auto r = AppInfoView::parseNewsReply(cases[0].reply);
    // The space in the raw address has become %20, while the separators ? and = are left alone.
    EXPECT_EQ(r.url.toEncoded(), QByteArray("https://n.example/2?a=b%20c"));
}

TEST(InfoBar, QueriesAndLabels)
{
    QStringList asked;
    QByteArray reply = R"(<root result="0"><string>Ships soon</string><url>https://service.example/ship</url></root>)";
    AppInfoView bar;
    bar.setServiceBase("https://service.example/if.php");
    bar.setVersion("2.1.0.7");
    // The fetcher captures reply by reference, so assigning a new reply further down changes what
    // the next query receives. The labels are checked right after each call, so the query has
    // finished by the time the call returns.
    bar.setFetcher([&](const QString& url) -> std::optional<QByteArray> {
        asked << url;
        return reply;
    });
    bar.updateShipDate(false);
    EXPECT_EQ(bar.shipDateLabel()->text(), "Ships soon");
    EXPECT_EQ(bar.shipDateUrl().toString(), "https://service.example/ship");
    reply = R"(<root result="0"><news><text title="Spring offer" url="https://service.example/news"/></news></root>)";
    bar.setNewsText();
    EXPECT_EQ(bar.newsTitleLabel()->text(), "Spring offer");
    // The queries are built from the service base, the command and the version. Both send SITEID
    // even when it is empty, and only the ship-date query has a PARAM field.
    EXPECT_EQ(asked, (QStringList{
                         "https://service.example/if.php?CMD=SHIPDATE&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&PARAM=&VER=2.1.0.7",
                         "https://service.example/if.php?CMD=NEWS&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&VER=2.1.0.7",
                     }));

    // A failed query and a reply that is no XML leave the label as it was.
    bar.setFetcher([](const QString&) { return std::optional<QByteArray>(); });
    bar.setNewsText();
    EXPECT_EQ(bar.newsTitleLabel()->text(), "Spring offer");
    bar.setFetcher([](const QString&) { return std::optional<QByteArray>("<nonsense"); });
    bar.setNewsText();
    EXPECT_EQ(bar.newsTitleLabel()->text(), "Spring offer");

    // The next ship-date update drops the earlier address and the news title with it.
    bar.updateShipDate(true);
    // The argument true means clear without asking. Label, address and news title go together, so
    // no click can lead to an address whose text is no longer shown.
    EXPECT_TRUE(bar.shipDateLabel()->text().isEmpty());
    EXPECT_TRUE(bar.shipDateUrl().isEmpty());
    EXPECT_TRUE(bar.newsTitleLabel()->text().isEmpty());
    EXPECT_EQ(asked.size(), 2) << "clearing asks nothing";
}

TEST(InfoBar, ShipDateClickOpensOnlySafeAddresses)
{
    struct Case {
        QString url;
        // Follows two rules: https opens for any host, plain http only for the loopback address. A
        // file or javascript address is refused whatever the reply says.
        bool opens;
    } cases[] = {
        {"https://service.example/ship", true},
        {"http://127.0.0.1:8080/ship", true},
        {"http://service.example/ship", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
    };
    for (const Case& c : cases) {
        AppInfoView bar;
        const QByteArray reply = "<root result=\"0\"><string>S</string><url>" + c.url.toUtf8() + "</url></root>";
        bar.setFetcher([&](const QString&) -> std::optional<QByteArray> { return reply; });
        QList<QUrl> opened;
        // The opener records the address in place of starting a browser. Returning true reports
        // that the opening worked.
        bar.setUrlOpener([&](const QUrl& u) {
            opened << u;
            return true;
        });
        bar.updateShipDate(false);
        bar.clickShipDate();
        // The reply is accepted and its text shown in every case; the address is judged at the
        // click, so a refused one simply leaves the list empty.
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << c.url.toStdString();
    }
}

TEST(InfoBar, NewsTitleClick)
{
    struct Case {
        const char* what;
        QByteArray reply;
        // The click count is handed to the handler as it is. A count of 2 opens nothing, so a
        // double click does not bring up the window.
        int clicks;
        int opened;
    } cases[] = {
        {"single click", R"(<root result="0"><news><text title="A" url="https://n.example/1"/><text title="B" url="https://n.example/2"/></news></root>)", 1, 1},
        {"double click", R"(<root result="0"><news><text title="B" url="https://n.example/2"/></news></root>)", 2, 0},
        {"no address", R"(<root result="0"><news><text title="B"/></news></root>)", 1, 0},
        {"no title", R"(<root result="0"><news><text url="https://n.example/2"/></news></root>)", 1, 0},
        {"plain http elsewhere", R"(<root result="0"><news><text title="B" url="http://n.example/2"/></news></root>)", 1, 0},
    };
    for (const Case& c : cases) {
        AppInfoView bar;
        bar.setFetcher([&](const QString&) -> std::optional<QByteArray> { return c.reply; });
        bar.setNewsText();
        QStringList shown;
        // The runner takes the place of the modal window and is called from inside
        // clickNewsTitle(). That is why the window counts as open here and no longer does once the
        // click has returned.
        bar.setNewsWindowRunner([&](NewsWindowController& window) {
            EXPECT_TRUE(bar.isNewsWindowOpen());
            EXPECT_FALSE(window.checkBox()->isVisibleTo(&window));
            shown << window.newsOpenUrl() + " " + window.newsOpenTitle();
            // This call comes while the first one is still running. Without the guard it would
            // enter the runner again and add a second entry to shown, which the size check below
            // would catch.
            bar.clickNewsTitle(1); // a second window does not open while one runs
        });
        bar.clickNewsTitle(c.clicks);
        EXPECT_EQ(shown.size(), c.opened) << c.what;
        if (c.opened) {
            // Address and title are compared as one text. For the single click this also shows
            // that the last text element reached the window, not the first with "A".
            EXPECT_EQ(shown.front(), "https://n.example/2 B") << c.what;
        }
        EXPECT_FALSE(bar.isNewsWindowOpen());
    }
}

TEST(BookInfo, TextAndWidth)
{
    struct Case {
        QVariantMap attributes;
        QString text;
    } cases[] = {
        {{{"BookTypeValue", "Hardcover"}, {"SizeValue", "A4"}, {"PageValue", "24"}}, "Hardcover A4 24"},
        {{{"BookTypeValue", ""}, {"SizeValue", "A4"}, {"PageValue", "24"}}, "A4 24 "},
        {{{"PageValue", "24"}}, "24  "},
        {{}, "  "},
    };
    // The three parts are joined by spaces after the empty ones have moved to the end. An empty
    // book type thus gives "A4 24 " with the space trailing, and an empty map leaves just the two
    // separators.
    for (const Case& c : cases)
        EXPECT_EQ(LORBookInfoViewController::albumInfoText(c.attributes, {}), c.text);
    // The second argument translates a part before it is joined. Here "#hard" becomes "Hard
    // cover", and the two absent parts leave two spaces behind it.
    EXPECT_EQ(LORBookInfoViewController::albumInfoText({{"BookTypeValue", "#hard"}}, [](const QString& t) {
                  return t == "#hard" ? QString("Hard cover") : t;
              }),
              "Hard cover  ");
    // The first call gives 36 + 20 + 3 + 10 = 69. With 30 in place of 3 the sum would be 393,
    // which is over the limit, so the maximum is returned.
    EXPECT_EQ(LORBookInfoViewController::labelWidth(3, 12, 20, 3), 3 * 12 + 20 + 3 + 10);
    EXPECT_EQ(LORBookInfoViewController::labelWidth(30, 12, 20, 3), LORBookInfoViewController::kMaxViewWidth);

    LORBookInfoViewController info;
    int converted = 0;
    info.setConvertHandler([&] { ++converted; });
    info.convertButton()->click();
    EXPECT_EQ(converted, 1);
}

} // namespace
