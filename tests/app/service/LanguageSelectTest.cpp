// Language and office choice: the lists of the definition folder, the preferred-language match,
// the stored office and the ruler unit it sets.
#include "app/delegate/KROAppllicationDelegate.h"
#include "services/KROConfigurationData.h"
#include "app/service/LanguageSelectWindowController.h"

#include "foundation/codec/KROSha256.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// Drives the choice of language and office from XML lists written into the user's root folder, and
// checks what ends up in the user defaults. Two plain tests feed the parsing functions directly;
// the fixture-based ones write checksummed lists, have the shared store reread them, and hand the
// results to a window whose modal run is replaced by a callback. The store and the defaults are
// process-wide, so the fixture clears keys before and after a test and detaches its alert handler.
// The language comes first, because its entry names the character-set file that turns office keys
// into titles.
constexpr const char* kPlaceholder = "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";

// A signed definition file in the user's root folder.
QString writeSignedRootFile(const QString& name, const QByteArray& rootTag, const QByteArray& body)
{
    const QString path = KROUtilsPaths::xmlRootFolderPath() + "/" + name;
    QDir().mkpath(KROUtilsPaths::xmlRootFolderPath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + rootTag + " id=\"" + rootTag
               + "\" version=\"1.0\" checksum=\"" + kPlaceholder + "\">" + body + "</" + rootTag + ">\n");
    // Closing flushes the buffered bytes; writeXmlSHA256 works from the path and would otherwise
    // find an incomplete file. It has to run last, since a later change to the bytes would leave
    // the checksum out of step.
    file.close();
    EXPECT_TRUE(KROSha256::writeXmlSHA256(path));
    return path;
}

QByteArray languageItems(std::initializer_list<const char*> ids)
{
    QByteArray body;
    for (const char* id : ids)
        body += QByteArray("<item id=\"") + id + "\" charset=\"charset_" + id + ".xml\" pdfencoding=\"932\"/>";
    return body;
}

// The preferences are "fr-FR" then "en". With ja, en, fr on offer the result is fr: preference
// order outranks list order, and the region part does not prevent a match. With ja and EN the
// second preference matches regardless of case and the list's spelling is kept. With ja alone
// nothing matches and the first item is taken.
TEST(LanguageChoice, FirstPreferredLanguageTheListOffersElseTheFirstItem)
{
    const QByteArray head = "<?xml version=\"1.0\"?><language>";
    struct Case {
        std::initializer_list<const char*> offered;
        const char* chosen;
        bool typed; // other attributes as integers
    } cases[] = {
        {{"ja", "en", "fr"}, "fr", true},
        {{"ja", "EN"}, "EN", true},
        {{"ja"}, "ja", false},
    };
    for (const Case& c : cases) {
        const std::optional<QVariantMap> info = KROConfigurationData::languageInfoFromDocument(
            head + languageItems(c.offered) + "</language>", {"fr-FR", "en"});
        ASSERT_TRUE(info) << c.chosen;
        EXPECT_EQ(info->value("id").toString(), c.chosen);
        EXPECT_EQ(info->value("charset").toString(), QString("charset_%1.xml").arg(c.chosen));
        // toInt() on the next line converts a string as readily as an integer, so this type check
        // is what tells the two apart: a matched item carries 932 as an int, the first-item
        // fallback carries it as text.
        EXPECT_EQ(info->value("pdfencoding").typeId(), c.typed ? QMetaType::Int : QMetaType::QString) << c.chosen;
        EXPECT_EQ(info->value("pdfencoding").toInt(), 932);
    }
    EXPECT_FALSE(KROConfigurationData::languageInfoFromDocument(head + "</language>", {"en"}));
    EXPECT_FALSE(KROConfigurationData::languageInfoFromDocument("", {"en"}));
    EXPECT_FALSE(KROConfigurationData::languageInfoFromDocument("<office><item id=\"en\"/></office>", {"en"}));
}

TEST(LanguageChoice, RulerUnitOfTheOfficeUnit)
{
    // Names are compared with case: "MM" is not "mm" and falls to 2, the same code that inch, an
    // empty unit and an unknown one such as "cm" get.
    const std::pair<const char*, int> cases[] = {{"mm", 1}, {"inch", 2}, {"pixel", 3}, {"percent", 4},
                                                 {"", 2},   {"MM", 2},   {"cm", 2}};
    for (const auto& [unit, code] : cases)
        EXPECT_EQ(KROConfigurationData::rulerUnitOfOfficeUnit(unit), code) << unit;
}

class OfficeChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults& d = UserDefaults::standard();
        for (const char* key : {"language", "office", "DocumentWindowSetting"})
            d.remove(key);
        d.setObject("AppleLanguages", QStringList{"fr-FR", "en"});
        delegate.setAlertHandler([this](const QString&, const QString& message, const QString&) {
            alerts.append(message);
        });
        // The store is a singleton that outlives the test, while the handler captures this;
        // TearDown replaces it with an empty one so that no later alert calls into a destroyed
        // fixture.
        KROConfigurationData::sharedInstance().setAlertHandler(
            [this](const QString&, const QString& message, const QString&) { alerts.append(message); });
        writeSignedRootFile("language.xml", "language", languageItems({"ja", "en", "fr"}));
        writeSignedRootFile("charset_fr.xml", "charset",
                            "<item id=\"office_eu\">Bureau Europe</item><item id=\"office_us\">Bureau US</item>");
    }
    void TearDown() override
    {
        UserDefaults& d = UserDefaults::standard();
        for (const char* key : {"language", "office", "DocumentWindowSetting", "AppleLanguages"})
            d.remove(key);
        KROConfigurationData::sharedInstance().setAlertHandler({});
        QDir(KROUtilsPaths::xmlRootFolderPath()).removeRecursively();
    }
    void writeOffices(const QByteArray& items) { writeSignedRootFile("office.xml", "office", items); }
    // The store's lists read afresh, then the check with a window runner of the test's.
    bool check(const LanguageSelectWindowController::WindowRunner& runner = {})
    {
        KROConfigurationData& store = KROConfigurationData::sharedInstance();
        store.makeLanguageInfoDic();
        store.makeOfficeInfoList();
        LanguageSelectWindowController window(delegate, store.languageInfoDic(), store.officeInfoList());
        // Counting happens before the test's runner is called, so windowRuns also shows when the
        // window was not asked for at all. Without a runner the answer is 0, which the check takes
        // as no choice made.
        window.setWindowRunner([&](LanguageSelectWindowController& w) {
            ++windowRuns;
            return runner ? runner(w) : 0;
        });
        return window.checkLanguageSelect();
    }
    QVariantMap stored(const char* key) const { return UserDefaults::standard().dictionary(key); }

    KROAppllicationDelegate delegate;
    QStringList alerts;
    int windowRuns = 0;
};

TEST_F(OfficeChoice, ASingleOfficeIsStoredWithoutTheWindowAndSetsTheRuler)
{
    writeOffices("<item id=\"EU1\" type=\"A\" unit=\"pixel\" bookindex=\"bookindex_eu.xml\">#office_eu</item>");
    ASSERT_TRUE(check());
    EXPECT_EQ(windowRuns, 0);
    EXPECT_EQ(stored("language").value("id").toString(), "fr");
    // The whole map is compared: the item's attributes plus its text under "name". The text stays
    // the key "#office_eu"; the readable title is looked up separately, as stringFromCharset does
    // below.
    EXPECT_EQ(stored("office"), (QVariantMap{{"id", "EU1"}, {"type", "A"}, {"unit", "pixel"},
                                             {"bookindex", "bookindex_eu.xml"}, {"name", "#office_eu"}}));
    EXPECT_EQ(stored("DocumentWindowSetting").value("DocumentWindowRulerUnit").toInt(), 3);
    EXPECT_EQ(delegate.stringFromCharset("#office_eu"), "Bureau Europe");
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(OfficeChoice, StoredOfficeMatchesWithoutRegardToCaseAndFollowsTheList)
{
    writeOffices("<item id=\"us1\" unit=\"inch\">#office_us</item><item id=\"eu1\" unit=\"mm\">#office_eu</item>");
    UserDefaults::standard().setObject("office", QVariantMap{{"id", "EU1"}, {"unit", "inch"}});
    UserDefaults::standard().setObject("DocumentWindowSetting",
                                       QVariantMap{{"DocumentWindowRulerUnit", 4}, {"DocumentWindowVisibleRuler", 1}});
    ASSERT_TRUE(check());
    EXPECT_EQ(windowRuns, 0);
    EXPECT_EQ(stored("office").value("id").toString(), "eu1");
    EXPECT_EQ(stored("office").value("unit").toString(), "mm");
    // A ruler unit of the user's stays.
    EXPECT_EQ(stored("DocumentWindowSetting").value("DocumentWindowRulerUnit").toInt(), 4);

    // One of -1 takes the office's.
    UserDefaults::standard().setObject("DocumentWindowSetting",
                                       QVariantMap{{"DocumentWindowRulerUnit", -1}, {"DocumentWindowVisibleRuler", 1}});
    ASSERT_TRUE(check());
    EXPECT_EQ(stored("DocumentWindowSetting"),
              (QVariantMap{{"DocumentWindowRulerUnit", 1}, {"DocumentWindowVisibleRuler", 1}}));
}

TEST_F(OfficeChoice, SeveralOfficesAskOnceAndOkNeedsAChoice)
{
    writeOffices("<item id=\"US1\" unit=\"inch\">#office_us</item><item id=\"EU1\" unit=\"percent\">#office_eu</item>");
    QStringList alertTitles;
    ASSERT_TRUE(check([&](LanguageSelectWindowController& w) {
        EXPECT_TRUE(w.popupEnabled());
        // Entry 0 is the prompt, so offices start at 1 and index 2 below picks the second one,
        // EU1, whose percent becomes ruler unit 4. The titles are those of charset_fr.xml, not the
        // "#" keys.
        EXPECT_EQ(w.popupTitles().mid(1), (QStringList{"Bureau US", "Bureau Europe"}));
        w.setAlertHandler([&](const QString& title, const QString&, const QString&) { alertTitles.append(title); });
        w.show();
        w.clickOk(); // the prompt is still chosen: the window stays
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(alertTitles.size(), 1);
        w.selectPopupIndex(2);
        w.clickOk();
        EXPECT_FALSE(w.isVisible());
        return w.result();
    }));
    EXPECT_EQ(windowRuns, 1);
    EXPECT_EQ(stored("office").value("id").toString(), "EU1");
    EXPECT_EQ(stored("DocumentWindowSetting").value("DocumentWindowRulerUnit").toInt(), 4);

    // Closing the window without a choice fails the check.
    UserDefaults::standard().remove("office");
    EXPECT_FALSE(check([](LanguageSelectWindowController& w) {
        w.show();
        w.close();
        return w.result();
    }));
    EXPECT_TRUE(stored("office").isEmpty());

    // A stored office the list no longer holds is asked for again.
    UserDefaults::standard().setObject("office", QVariantMap{{"id", "JP1"}});
    // No runner is passed, so the window run answers 0 and the check fails. The count of 3 on the
    // next line is what proves that JP1 was not accepted: one run for each of the three checks in
    // this test.
    EXPECT_FALSE(check());
    EXPECT_EQ(windowRuns, 3);
}

TEST_F(OfficeChoice, AnEmptyOfficeListFailsTheCheck)
{
    writeOffices("");
    EXPECT_FALSE(check());
    EXPECT_EQ(windowRuns, 0);
    EXPECT_TRUE(stored("office").isEmpty());
}

TEST_F(OfficeChoice, AlteredOrMissingListsAlertAndFail)
{
    writeOffices("<item id=\"EU1\" unit=\"mm\">#office_eu</item>");
    QFile language(KROUtilsPaths::languageXmlFilePath());
    ASSERT_TRUE(language.open(QIODevice::ReadWrite));
    QByteArray bytes = language.readAll();
    // Both ids are four bytes with their quotes, so writing from offset 0 covers the old content
    // exactly and leaves no tail. The XML stays well formed; just the checksum no longer fits, and
    // that alone must reject the list.
    bytes.replace("\"fr\"", "\"de\"");
    language.seek(0);
    language.write(bytes);
    language.close();
    EXPECT_FALSE(KROConfigurationData::sharedInstance().makeLanguageInfoDic());
    EXPECT_TRUE(KROConfigurationData::sharedInstance().languageInfoDic().isEmpty());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains("language.xml"));
    // Without a language there is no character-set table, and the check fails.
    EXPECT_FALSE(check());

    QFile::remove(KROUtilsPaths::officeXmlFilePath());
    EXPECT_FALSE(KROConfigurationData::sharedInstance().makeOfficeInfoList());
    EXPECT_TRUE(KROConfigurationData::sharedInstance().officeInfoList().isEmpty());
    EXPECT_TRUE(alerts.last().contains("office.xml"));
}

} // namespace
