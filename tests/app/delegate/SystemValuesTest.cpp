// Named system values, parameter expansion and the character-set table.
#include "app/delegate/KROAppllicationDelegate.h"

#include "foundation/codec/KROSha256.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "platform/UserDefaults.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::TempDir;

namespace {

// Keeps the texts of the latest alert and the number raised so far. The count separates no alert
// from an alert with empty texts, and one alert from two.
struct RecordedAlert {
    QString title;
    QString message;
    int count = 0;
};

class SystemValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Alerts are recorded and not shown, so a failing load cannot stop the test at a dialog.
        // The third string is of no interest here and is dropped.
        delegate.setAlertHandler([this](const QString& title, const QString& message, const QString&) {
            alert.title = title;
            alert.message = message;
            ++alert.count;
        });
        // These entries are the source of the named values: "size" is answered from SizeKey and
        // "office" from the id. The office type decides which account fields may be seen, and type
        // A is the one that shows UserID, Name and Tel.
        UserDefaults& d = UserDefaults::standard();
        d.setObject("language", QVariantMap{{"id", "en"}, {"charset", "charset_en.xml"}});
        d.setObject("office", QVariantMap{{"id", "LUM1"}, {"type", "A"}});
        d.setObject("BookAttributes", QVariantMap{{"BookTypeKey", "HC"}, {"SizeKey", "A4"}, {"PageKey", "P8"},
                                                  {"FinishKey", "GL"}, {"ColorSpaceKey", "sRGB"}});
        d.setObject("userinfo", QVariantMap{{"UserID", "u-17"}, {"ActivationCode", "AC-9"}, {"Name", "Mia"},
                                            {"Tel", "0123"}});
    }
    void TearDown() override
    {
        // The defaults are shared by the whole process, so the seeded entries are removed or tests
        // in other files would find them.
        for (const char* key : {"language", "office", "BookAttributes", "userinfo"})
            UserDefaults::standard().remove(key);
    }
    QString value(const char* name) const { return delegate.getSystemValue(QLatin1String(name)); }
    // Loads a signed table of the caller's, signed in place.
    void loadCharset(const QByteArray& body)
    {
        const QString path = dir.write("charset.xml", body);
        // Signing has to follow the write, because the checksum covers the file's content and
        // setCharsetDic() refuses a file whose sum does not match. A failed ASSERT leaves only
        // this helper; the calling test carries on.
        ASSERT_TRUE(KROSha256::writeXmlSHA256(path));
        ASSERT_TRUE(delegate.setCharsetDic(path));
    }

    // The test framework builds a new fixture for each test, so temporary values, versions, the
    // clock and a loaded table do not carry over from one test to the next.
    KROAppllicationDelegate delegate;
    RecordedAlert alert;
    TempDir dir;
};

TEST_F(SystemValues, EveryBuiltInNameAnswers)
{
    delegate.setApplicationVersion("3.1.2.7");
    delegate.setOSVersion("12", "6.1.0-18-amd64");
    delegate.setClock([] { return QDateTime(QDate(2026, 3, 8), QTime(13, 5, 9)); }); // a Sunday
    // Numbers come without leading zeros: 13:05:09 gives hour 1, hour24 13, minute 5 and second 9.
    // The last two names have no value of their own and answer with the name itself.
    const std::pair<const char*, const char*> expected[] = {
        {"language", "en"},        {"office", "LUM1"},          {"booktype", "HC"},
        {"size", "A4"},            {"page", "P8"},              {"finish", "GL"},
        {"colorspace", "sRGB"},    {"version-major", "3"},      {"version-minor", "1"},
        {"version-revision", "2"}, {"version-build", "7"},      {"os-type", "M"},
        {"os-version-major", "12"}, {"os-version-minor", "0"},  {"os-version-revision", "0"},
        {"os-version-build", "6.1.0-18-amd64"},                 {"userid", "u-17"},
        {"username", "Mia"},       {"usertel", "0123"},         {"year", "2026"},
        {"month", "3"},            {"day", "8"},                {"hour", "1"},
        {"hour24", "13"},          {"minute", "5"},             {"second", "9"},
        {"week", "Sun"},           {"krodatafileid", "krodatafileid"},
        {"kropagefileid", "kropagefileid"},
    };
    for (const auto& [name, answer] : expected) {
        EXPECT_EQ(value(name), QLatin1String(answer)) << name;
        EXPECT_FALSE(KROAppllicationDelegate::isNewSystemValue(QLatin1String(name))) << name;
    }
    // The language of the system depends on the machine, so the test can ask no more than that
    // there is one.
    EXPECT_FALSE(value("os-lang").isEmpty());
    EXPECT_TRUE(KROAppllicationDelegate::isNewSystemValue("order-name"));
}

TEST_F(SystemValues, VersionFormsHourRulesAndAccountFields)
{
    delegate.setApplicationVersion("3.1");
    EXPECT_EQ(value("version-minor"), "1");
    // Missing parts are answered differently by the two versions. An application version of 3.1
    // gives empty text for revision and build, while a system version of 12.5 gives "0" for its
    // revision.
    EXPECT_EQ(value("version-revision"), "");
    EXPECT_EQ(value("version-build"), "");
    delegate.setApplicationVersion("7");
    EXPECT_EQ(value("version-major"), "7");
    delegate.setOSVersion("12.5", "b");
    EXPECT_EQ(value("os-version-minor"), "5");
    EXPECT_EQ(value("os-version-revision"), "0");

    struct Clock {
        int hour;
        int minute;
        const char* hour12;
        const char* hour24;
    };
    // Midnight is the special case: it reads 12 on the short clock and 24, not 0, on the long one.
    // Noon is 12 on both, and 13:05 gives 1 and 13.
    for (const Clock& c : {Clock{0, 15, "12", "24"}, Clock{12, 0, "12", "12"}, Clock{13, 5, "1", "13"},
                           Clock{23, 59, "11", "23"}}) {
        // The case is captured by value because the delegate keeps the clock function after this
        // iteration; a captured reference would then point at a case that is gone.
        delegate.setClock([c] { return QDateTime(QDate(2026, 1, 1), QTime(c.hour, c.minute)); });
        EXPECT_EQ(value("hour"), QLatin1String(c.hour12)) << c.hour;
        EXPECT_EQ(value("hour24"), QLatin1String(c.hour24)) << c.hour;
    }

    // Another office type uses the activation code and hides name and telephone.
    UserDefaults::standard().setObject("office", QVariantMap{{"id", "LUM2"}, {"type", "B"}});
    // The stored userinfo has not changed since SetUp. The office type alone switches the answer
    // from u-17 to AC-9 and blanks the name, although Mia is still stored.
    EXPECT_EQ(value("userid"), "AC-9");
    EXPECT_EQ(value("username"), "");
    UserDefaults::standard().remove("userinfo");
    EXPECT_EQ(value("userid"), "");

    // Days count from 1 for Sunday, hence the index day - 1. QDate::dayOfWeek() counts from 1 for
    // Monday, so its result cannot be passed on unconverted.
    for (int day = 1; day <= 7; ++day)
        EXPECT_EQ(KROAppllicationDelegate::getWeekName(day),
                  QStringList({"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}).at(day - 1));
    EXPECT_TRUE(KROAppllicationDelegate::getWeekName(0).isNull());
    EXPECT_TRUE(KROAppllicationDelegate::getWeekName(8).isNull());
}

TEST_F(SystemValues, TemporaryValuesOverrideUntilReleasedAndPermanentOnesAnswerOtherNames)
{
    delegate.setSystemValueForID("Summer book", "order-title");
    EXPECT_EQ(value("order-title"), "Summer book");
    EXPECT_EQ(value("never-set"), "");
    // A temporary value hides even a built-in name. The stored office id is untouched, which is
    // why LUM1 is back after the release.
    delegate.setSystemValueTmpForID("EU1", "office");
    EXPECT_EQ(value("office"), "EU1");
    delegate.releaseSystemValueTmp();
    EXPECT_EQ(value("office"), "LUM1");
    delegate.setSystemValueTmp({{"order-title", "Winter"}});
    EXPECT_EQ(value("order-title"), "Winter");
    // The permanent values are emptied while the temporary title still covers them. After the
    // release neither layer holds order-title, so the answer is empty and "Summer book" does not
    // return.
    delegate.setSystemValue({});
    delegate.releaseSystemValueTmp();
    EXPECT_EQ(value("order-title"), "");
}

TEST_F(SystemValues, ParameterExpansionCases)
{
    // The table has both kinds of entry: a single item reached as #name, and lists reached by id
    // and key. The list keys A4 and LUM1 equal the size and office values from SetUp, so a
    // parameter can select them.
    loadCharset(R"(<charset checksum="XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX">
      <item id="name">Lumora</item>
      <item-list id="colors"><item-value key="A4">Blue for A4</item-value></item-list>
      <item-list id="states"><item-value key="LUM1">Open</item-value></item-list></charset>)");
    struct Case {
        const char* text;
        std::optional<QString> expected;
    };
    // Expansion has two stages. In #colors[%size] the parameter becomes "A4", then the table gives
    // "Blue for A4". If the second stage finds nothing, the text stays as expanded, so
    // #sizes[%size] returns #sizes["A4"]. A bracket that is not closed gives no value at all, and
    // keys may stand in either kind of quotes.
    const Case cases[] = {
        {"%language", QString("en")},
        {"%size", QString("A4")},
        {"#colors[%size]", QString("Blue for A4")},
        {"#states[%office]", QString("Open")},
        {"#sizes[%size]", QString(R"(#sizes["A4"])")},
        {"#name", QString("Lumora")},
        {"#nothing", QString("#nothing")},
        {"plain text", QString("plain text")},
        {"#x[%y", std::nullopt},
        {R"(#colors["A4"])", QString("Blue for A4")},
        {"#colors['A4']", QString("Blue for A4")},
        {R"(#colors["B5"])", QString(R"(#colors["B5"])")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(delegate.getStrFromParamElement(QString::fromUtf8(c.text)), c.expected) << c.text;
    EXPECT_TRUE(delegate.stringFromCharset(QString()).isNull());
}

TEST_F(SystemValues, ShippedCharsetTablesLoadAndAnAlteredOneFails)
{
    for (const char* name : {"charset_en.xml", "charset_ja.xml"}) {
        KROAppllicationDelegate fresh;
        ASSERT_TRUE(fresh.setCharsetDic(KROUtilsPaths::xmlOriginalRootFolderPath() + "/" + name)) << name;
        // A lookup that fails returns its own text, which begins with "#". Another first character
        // therefore shows that the name was found, without tying the test to the wording of the
        // table.
        EXPECT_FALSE(fresh.stringFromCharset("#office_sample").startsWith("#")) << name;
        EXPECT_FALSE(fresh.stringFromCharset(R"(#booktypes["HC"])").startsWith("#")) << name;
    }

    // One letter is exchanged for another, so the XML stays well formed and the checksum alone can
    // reject the file. The alert must name the path, and no part of the table may be kept.
    QByteArray bytes = TempDir::read(KROUtilsPaths::xmlOriginalRootFolderPath() + "/charset_en.xml");
    bytes.replace("Gloss cover", "Gloss covet");
    const QString altered = dir.write("charset_en.xml", bytes);
    EXPECT_FALSE(delegate.setCharsetDic(altered));
    EXPECT_EQ(alert.count, 1);
    EXPECT_TRUE(alert.message.contains(altered));
    EXPECT_TRUE(delegate.charsetDic().isEmpty());

    EXPECT_FALSE(delegate.setCharsetDic(dir.file("absent.xml")));
    EXPECT_EQ(alert.count, 2);
}

TEST_F(SystemValues, CharsetFilesWithAnotherRootBadTextOrEntities)
{
    // The root element is not charset, but the signature is right. The load therefore succeeds, as
    // the helper asserts, and gives an empty table without an alert.
    loadCharset(R"(<strings checksum="XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"><item id="a">A</item></strings>)");
    EXPECT_TRUE(delegate.charsetDic().isEmpty());
    EXPECT_EQ(alert.count, 0);

    // Verified but not UTF-8: the read failure.
    const QString latin = dir.write("latin.xml", QByteArray("<charset checksum=\"") + QByteArray(64, 'X')
                                                      + "\"><item id=\"a\">caf\xe9</item></charset>");
    // The file is signed although its text is bad, so that the checksum passes and the failure
    // below comes from decoding: the byte e9 followed by "<" is not valid UTF-8.
    ASSERT_TRUE(KROSha256::writeXmlSHA256(latin));
    EXPECT_FALSE(delegate.setCharsetDic(latin));
    EXPECT_EQ(alert.count, 1);

    // Entities are not expanded, so a declared entity cannot grow the table.
    const QString entity = dir.write("entity.xml", R"(<!DOCTYPE charset [<!ENTITY big "BIGBIGBIG">]><charset checksum="XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"><item id="e">&big;</item></charset>)");
    ASSERT_TRUE(KROSha256::writeXmlSHA256(entity));
    // The result of the load is left open on purpose of the check below: refusing the file and
    // loading it are both acceptable, as long as the entity's text does not appear.
    delegate.setCharsetDic(entity);
    EXPECT_FALSE(delegate.stringFromCharset("#e").contains("BIG"));
}

} // namespace
