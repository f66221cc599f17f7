/*
 * Follows the order-form dialog from its definition file to the PDF job while the shell around it
 * is faked. FakeOutputServices supplies named values, user information and definitions and records
 * what the dialog asks for; ScriptedAlerts answers and records the alerts. DialogFixture joins
 * both to a controller, which builds its controls from a checksummed definition under a root
 * folder. Tests then fill controls, call one step such as inputCheck, selectPopUp or outputPdf,
 * and compare the records. The definition path and the alert runner must be set before
 * awakeFromNib, because a bad definition already raises an alert there.
 */
#include "foundation/codec/KROSha256.h"
#include "foundation/controls/CTextField.h"
#include "output/dialogs/PdfLabelField.h"
#include "output/dialogs/PdfNumberField.h"
#include "output/dialogs/PdfOutputWindowController.h"
#include "output/dialogs/PdfOutputWindowServices.h"
#include "output/dialogs/PdfPopUpButton.h"
#include "output/dialogs/PdfTextField.h"
#include "platform/StandardFolders.h"
#include "platform/UserDefaults.h"
#include "support/TempDir.h"
#include "support/TestShots.h"

#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// The shell as the order-form dialog sees it: named values (temporary ones first), the user
// information, the definitions, the file panel and the PDF run, each recorded.
class FakeOutputServices : public PdfOutputWindowServices {
public:
    QMap<QString, QString> values;
    // Empty while no temporary values are set, which differs from an empty map; the rebuild test
    // expects it to end empty.
    std::optional<QVariantMap> tmpValues;
    // Tells a rebuild that took place from a request that was ignored, which leaves it at 0.
    int tmpReleases = 0;
    QMap<QString, QString> storedValues;
    QVariantMap info;
    QString office = QStringLiteral("A");
    bool xmlOk = true, orderFormOk = true;
    QString orderFormPath;
    QString proposedPath;
    std::optional<QString> chosenPath;
    // 1 stands for written, 0 for failed and -1 for cancelled.
    int runResult = 1;
    std::vector<PdfOutputJob> runs;
    QStringList opened;
    bool saveAnswer = true;

    // Only a leading percent sign makes a name: "%userid" gives "12345", while "userid" comes back
    // unchanged. An unknown name gives an empty text, not an empty optional.
    std::optional<QString> getStrFromParamElement(const QString& text) const override
    {
        if (!text.startsWith(QLatin1Char('%')))
            return text;
        const QString name = text.mid(1);
        if (tmpValues && tmpValues->contains(name))
            return tmpValues->value(name).toString();
        return values.value(name);
    }
    void setSystemValueTmp(const QVariantMap& v) override { tmpValues = v; }
    void releaseSystemValueTmp() override
    {
        tmpValues.reset();
        ++tmpReleases;
    }
    // The two names refused here count as built in, so the dialog must not hand them to
    // setSystemValueForID.
    bool isNewSystemValue(const QString& name) const override
    {
        return name != QLatin1String("userid") && name != QLatin1String("username");
    }
    // Kept apart from `values`, so a stored entry does not feed back into later lookups and a test
    // sees exactly what the dialog stored.
    void setSystemValueForID(const QString& value, const QString& name) override { storedValues[name] = value; }
    QVariantMap userInfo() const override { return info; }
    bool setUserInfo(const QVariantMap& i) override
    {
        info = i;
        return true;
    }
    QString officeType() const override { return office; }
    // The text is filled in whatever xmlOk says, so the dialog has to go by the return value.
    bool readXmlFormatDefinition(QStringList* texts) override
    {
        *texts = {QStringLiteral("<order/>")};
        return xmlOk;
    }
    bool readOrderFormDefinition(QVariantList* entries, QVariantList* fonts, QString* path) override
    {
        *entries = {QVariantMap{{QStringLiteral("item"), QStringLiteral("(x) Tj")}}};
        *fonts = {};
        *path = orderFormPath;
        return orderFormOk;
    }
    // The proposal is recorded before the choice, so a test can check the name without a run. An
    // unset chosenPath acts as a cancelled panel.
    bool chooseOutputFile(const QString& proposed, QString* chosen) override
    {
        proposedPath = proposed;
        if (!chosenPath)
            return false;
        *chosen = *chosenPath;
        return true;
    }
    int runPdfOutput(const PdfOutputJob& job) override
    {
        runs.push_back(job);
        return runResult;
    }
    bool openFileWithDefaultApplication(const QString& path) override
    {
        opened << path;
        return true;
    }
    bool overwriteConfirmationAlbumObject() override { return saveAnswer; }
};

// Alerts answered from a script (button indexes; OK when the script runs out), recorded by title.
struct ScriptedAlerts {
    QStringList titles;
    QStringList messages;
    std::vector<int> answers;
    // The runner keeps a pointer to this object, so the object must stay in place for as long as a
    // dialog may raise alerts.
    PdfOutputAlertRunner runner()
    {
        return [this](const PdfOutputAlert& a) {
            titles << a.title;
            messages << a.message;
            if (answers.empty())
                return 0;
            // Answers are used up from the front, one for each alert, so their order must match
            // the order in which the alerts appear.
            const int answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
    }
};

QString sampleRoot() { return StandardFolders::sharedDataFolder() + QStringLiteral("/root"); }

// A checksummed definition written into `root` under `name`.
QString writeSigned(const lumora::testing::TempDir& root, const QString& name, const QString& body)
{
    // The sum is stored inside the file it covers, so the file is written twice: first with a
    // filler of 64 characters, the length of a SHA-256 in hexadecimal, then with the real sum.
    // This needs a sum that does not depend on the attribute's own value.
    const QString placeholder(64, QLatin1Char('0'));
    const QString path = root.write(name, (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui checksum=\"") +
                                           placeholder + QStringLiteral("\">") + body + QStringLiteral("</ui>\n"))
                                              .toUtf8());
    const QString sum = KROSha256::getXmlSHA256(path);
    QByteArray bytes = lumora::testing::TempDir::read(path);
    // QByteArray::replace changes every occurrence, so a body must not contain the filler itself.
    bytes.replace(placeholder.toLatin1(), sum.toLatin1());
    root.write(name, bytes);
    return path;
}

struct DialogFixture {
    FakeOutputServices services;
    ScriptedAlerts alerts;
    // Declared last so that it is destroyed first: it holds pointers into services and alerts.
    std::unique_ptr<PdfOutputWindowController> dialog;

    explicit DialogFixture(const QString& uiPath = QStringLiteral("/ui/ui.xml"), const QString& root = sampleRoot())
    {
        services.values = {{QStringLiteral("userid"), QStringLiteral("12345")}};
        // The setting is shared by the process and stays after the test, so each fixture writes
        // its own. The path starts with a slash but is taken from the root folder.
        UserDefaults::standard().setObject(QStringLiteral("UIFilePath"), uiPath);
        dialog = std::make_unique<PdfOutputWindowController>(&services, root);
        dialog->setAlertRunner(alerts.runner());
        dialog->awakeFromNib();
    }
    // Gives null for an unknown id and for a control of another class, so one null check covers
    // both.
    template <class T>
    T* control(const char* id) const
    {
        return dynamic_cast<T*>(dialog->controlWithId(QString::fromLatin1(id)));
    }
    // Entries that pass every check.
    void fillValid()
    {
        // The customer number already comes from "%userid" and the copies from the definition, so
        // three entries are enough. Index 1 is chosen because the first option counts as empty.
        control<PdfTextField>("username")->setText(QStringLiteral("Ann Lee"));
        control<PdfTextField>("usertel")->setText(QStringLiteral("0123-456"));
        control<PdfPopUpButton>("purpose")->setCurrentIndex(1);
    }
};

} // namespace

TEST(PdfOutputWindow, BuildsFromTheSampleDefinition)
{
    DialogFixture f;
    const auto& controls = f.dialog->controls();
    ASSERT_EQ(controls.size(), 10u);
    int kinds[4] = {0, 0, 0, 0};
    for (PdfFormControl* c : controls)
        ++kinds[c->UIType()];
    EXPECT_EQ(kinds[0], 5);
    EXPECT_EQ(kinds[1], 3);
    EXPECT_EQ(kinds[2], 1);
    EXPECT_EQ(kinds[3], 1);
    EXPECT_TRUE(f.alerts.titles.isEmpty()) << f.alerts.titles.join(QLatin1Char('|')).toStdString();
    // The area plus the 60-point button row.
    EXPECT_EQ(f.dialog->size(), QSize(420, 260));

    auto* userid = f.control<PdfTextField>("userid");
    ASSERT_NE(userid, nullptr);
    EXPECT_EQ(userid->text(), QStringLiteral("12345")); // "%userid" expanded
    EXPECT_EQ(userid->geometry(), QRect(160, 20, 220, 22));
    EXPECT_EQ(userid->limitWay(), QStringLiteral("allow"));
    EXPECT_EQ(userid->limitType(), QStringLiteral("BINARY"));
    EXPECT_EQ(userid->maxLength(), 10);
    EXPECT_EQ(f.control<PdfTextField>("usertel")->prefixString(), QStringLiteral("0,+"));
    EXPECT_EQ(f.control<PdfLabelField>("lb_userid")->text(), QStringLiteral("Customer no."));
    EXPECT_TRUE(f.control<PdfLabelField>("lb_userid")->alignment() & Qt::AlignRight);

    auto* purpose = f.control<PdfPopUpButton>("purpose");
    ASSERT_NE(purpose, nullptr);
    EXPECT_EQ(purpose->count(), 3);
    EXPECT_EQ(purpose->currentIndex(), 0);
    // The third option names another definition; the rebuild test below selects it.
    EXPECT_EQ(purpose->optionArray()[2].toMap().value(QStringLiteral("refresh")).toString(), QStringLiteral("/ui/ui_gift.xml"));
    auto* copies = f.control<PdfNumberField>("copies");
    ASSERT_NE(copies, nullptr);
    EXPECT_EQ(copies->intValue(), 1);
    EXPECT_EQ(copies->minValue(), 1);
    EXPECT_EQ(copies->maxValue(), 99);

    // The first responder is the control of the first tab-index text; OK right of the middle.
    EXPECT_EQ(f.dialog->firstResponder(), userid);
    const auto layout = PdfOutputWindowController::layoutButtons(420, f.dialog->cancelButton()->width(),
                                                                 f.dialog->okButton()->width());
    // The middle is 420 / 2 = 210, and 32 to the right of it is 242.
    EXPECT_EQ(f.dialog->okButton()->x(), 242);
    EXPECT_EQ(f.dialog->cancelButton()->x(), layout.cancelX);
    // The button ends 20 points above the lower edge. QRect::bottom is the last row inside, hence
    // the further 1: 239.
    EXPECT_EQ(f.dialog->okButton()->geometry().bottom(), 260 - 20 - 1);

    f.dialog->show();
    // The picture is for people to look at; the test only checks that it could be saved.
    const QImage shot = f.dialog->grab().toImage();
    EXPECT_TRUE(shot.save(lumora::testing::shotPath(QStringLiteral("order-form-dialog.png"))));
}

TEST(PdfOutputWindow, ButtonLayout)
{
    // The limit is both widths plus 20 + 24 + 20. For two buttons of 80 that is 224, so 223 is
    // still shared out: (223 - 64) / 2 = 79 with the half dropped, and OK starts at 20 + 79 + 24 =
    // 123. At 224 OK starts at 112 + 32 = 144 and cancel at 144 - 44 - 80 = 20. At 420 cancel
    // starts at 242 - 44 - 90 = 108.
    struct Case {
        int w, wc, wo;
        PdfOutputWindowController::ButtonLayout expected;
    } cases[] = {
        // Narrower than both buttons and their margins: equal widths, 20-point margins, 24 between.
        {150, 80, 80, {20, 43, 87, 43}},
        {223, 80, 80, {20, 79, 123, 79}},
        // Wide enough: OK 32 right of the middle, cancel 44 left of OK.
        {224, 80, 80, {20, 80, 144, 80}},
        {420, 90, 100, {118 - 10, 90, 242, 100}},
    };
    for (const Case& c : cases) {
        const auto l = PdfOutputWindowController::layoutButtons(c.w, c.wc, c.wo);
        EXPECT_EQ(l.cancelX, c.expected.cancelX) << c.w;
        EXPECT_EQ(l.cancelWidth, c.expected.cancelWidth) << c.w;
        EXPECT_EQ(l.okX, c.expected.okX) << c.w;
        EXPECT_EQ(l.okWidth, c.expected.okWidth) << c.w;
    }
}

TEST(PdfOutputWindow, FirstResponderByTabIndexText)
{
    // Keys are compared as text, so "10" comes before "2". Case does not count, or "B" would come
    // before "a" in the last line.
    EXPECT_EQ(PdfOutputWindowController::firstTabKey({"2", "10"}), QStringLiteral("10"));
    EXPECT_EQ(PdfOutputWindowController::firstTabKey({"b", "A", "c"}), QStringLiteral("A"));
    EXPECT_EQ(PdfOutputWindowController::firstTabKey({"B", "a"}), QStringLiteral("a"));

    lumora::testing::TempDir root;
    writeSigned(root, QStringLiteral("ui/tabs.xml"),
                QStringLiteral("<area width=\"300\" height=\"100\"/>"
                               "<input bounds=\"10,10,100,22\" id=\"second\" tabindex=\"2\"/>"
                               "<number bounds=\"10,40,80,22\" id=\"tenth\" tabindex=\"10\"/>"));
    DialogFixture f(QStringLiteral("/ui/tabs.xml"), root.path());
    auto* tenth = f.control<PdfNumberField>("tenth");
    ASSERT_NE(tenth, nullptr);
    // A number control passes the focus to its inner text field. The cast gives both sides the
    // same pointer type for the comparison.
    EXPECT_EQ(f.dialog->firstResponder(), static_cast<QWidget*>(tenth->textField()));
    // A number without limits is held at 0.
    EXPECT_EQ(tenth->intValue(), 0);
}

TEST(PdfOutputWindow, CharacterLimits)
{
    // "allow" needs each character in the list, "deny" needs none of them there. Under BINARY, in
    // either case, the list is written as hexadecimal pairs: 30313233 means 0123, so "014" fails
    // at its 4. A pair from 80 up is widened with its sign, so FF matches U+FFFF and not U+00FF.
    // An empty text passes even with a malformed list, as it has no character to fail on.
    struct Case {
        const char* way;
        const char* type;
        QString limit;
        QString text;
        bool expected;
    } cases[] = {
        {"allow", "BINARY", "30313233", "0123", true},
        {"allow", "BINARY", "30313233", "014", false},
        {"allow", "binary", "3031", "10", true},
        {"allow", "BINARY", "303", "0", false},          // odd length refuses every text
        {"allow", "BINARY", "303", "", true},            // ... but an empty one
        {"allow", "BINARY", "3G", "0", false},           // not a hexadecimal pair
        {"allow", "BINARY", "FF", QString(QChar(0xFFFF)), true}, // FF is the signed byte -1
        {"allow", "BINARY", "80", QString(QChar(0xFF80)), true},
        {"allow", "BINARY", "FF", QStringLiteral("\u00FF"), false},
        {"allow", "", "", "anything", true},             // empty limit
        {"allow", "", "abc", "cab", true},
        {"allow", "", "abc", "cabd", false},
        {"deny", "", "<>&", "a<b", false},
        {"deny", "", "<>&", "ab", true},
        {"limit", "", "abc", "xyz", true},               // another way accepts
    };
    for (const Case& c : cases) {
        PdfTextField field;
        field.setLimitWay(QString::fromLatin1(c.way));
        field.setLimitType(QString::fromLatin1(c.type));
        field.setLimitVal(c.limit);
        EXPECT_EQ(field.isCanInput(c.text), c.expected) << c.way << " " << c.limit.toStdString() << " " << c.text.toStdString();
    }
    PdfTextField field;
    field.setMaxLength(3);
    // Despite its name the method reports a text beyond the maximum: three characters are not,
    // four are.
    EXPECT_FALSE(field.isMaxLength(QStringLiteral("abc")));
    EXPECT_TRUE(field.isMaxLength(QStringLiteral("abcd")));
    EXPECT_FALSE(field.ValidateInput(QStringLiteral("abcd")));
}

// Typing that breaks a rule is taken back; the caret steps back one.
TEST(PdfOutputWindow, TypingKeepsTheLastAcceptedText)
{
    DialogFixture f;
    // The window is shown and the field focused so that the keys arrive as they would from a user.
    f.dialog->show();
    auto* userid = f.control<PdfTextField>("userid");
    userid->setFocus();
    userid->clear();
    // The "a" is not in the allowed list and is taken back alone; the 3 after it is still
    // accepted.
    QTest::keyClicks(userid, QStringLiteral("12a3"));
    EXPECT_EQ(userid->text(), QStringLiteral("123"));
    // Seven of these nine keys fill the ten places. The last two are refused and nothing before
    // them is lost.
    QTest::keyClicks(userid, QStringLiteral("456789012"));
    EXPECT_EQ(userid->text(), QStringLiteral("1234567890")); // at most 10
}

TEST(PdfOutputWindow, EntryChecks)
{
    // Each case starts from valid entries and applies one change; answers holds the replies to the
    // alerts, and titles the alerts that must appear, in order.
    struct Case {
        const char* what;
        std::function<void(DialogFixture&)> change;
        std::vector<int> answers;
        bool expected;
        QStringList titles;
    };
    // Text put in by setText is not taken back as typed text is, so forbidden or overlong entries
    // reach inputCheck, which has to refuse them itself. Errors end the check whatever the reply,
    // while an empty entry of the warning kind goes on if the user accepts.
    const std::vector<Case> cases = {
        {"all valid", [](DialogFixture&) {}, {}, true, {}},
        {"critical entry empty", [](DialogFixture& f) { f.control<PdfTextField>("username")->clear(); }, {}, false,
         {"An entry is missing."}},
        {"prefix missing", [](DialogFixture& f) { f.control<PdfTextField>("usertel")->setText("123"); }, {}, false,
         {"Please check your entry."}},
        {"denied character", [](DialogFixture& f) { f.control<PdfTextField>("username")->setText("A<B"); }, {}, false,
         {"Please check your entry."}},
        {"too long", [](DialogFixture& f) { f.control<PdfTextField>("userid")->setText("12345678901"); }, {}, false,
         {"The entry is too long."}},
        {"warning accepted", [](DialogFixture& f) { f.control<PdfPopUpButton>("purpose")->setCurrentIndex(0); }, {0},
         true, {"An entry is empty."}},
        {"warning declined", [](DialogFixture& f) { f.control<PdfPopUpButton>("purpose")->setCurrentIndex(0); }, {1},
         false, {"An entry is empty."}},
        // The first option counts as empty whatever its value; an empty value anywhere too.
        {"first option with a value", [](DialogFixture& f) {
             // The options are copies, so the changed list has to be handed back whole, and the
             // index is set again afterwards.
             auto* p = f.control<PdfPopUpButton>("purpose");
             QVariantList options = p->optionArray();
             QVariantMap first = options[0].toMap();
             first.insert("val", "9");
             options[0] = first;
             p->setOptionArray(options);
             p->setCurrentIndex(0);
         }, {1}, false, {"An entry is empty."}},
        // The prefix rule comes first, so an empty entry with a prefix list is refused by it.
        {"empty entry with a prefix list", [](DialogFixture& f) { f.control<PdfTextField>("usertel")->clear(); }, {},
         false, {"Please check your entry."}},
        {"prefix +", [](DialogFixture& f) { f.control<PdfTextField>("usertel")->setText("+81-3"); }, {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case keeps entries, alerts and unused answers from reaching the
        // next one.
        DialogFixture f;
        f.fillValid();
        c.change(f);
        f.alerts.answers = c.answers;
        EXPECT_EQ(f.dialog->inputCheck(), c.expected);
        EXPECT_EQ(f.alerts.titles, c.titles);
    }
    // The message names the entry and the rule.
    DialogFixture f;
    f.fillValid();
    // "99" begins with neither 0 nor +, so the prefix rule refuses it.
    f.control<PdfTextField>("usertel")->setText("99");
    f.dialog->inputCheck();
    ASSERT_EQ(f.alerts.messages.size(), 1);
    EXPECT_EQ(f.alerts.messages[0], QStringLiteral("\"Telephone\" must begin with one of: 0,+"));
}

// A pop-up option with "refresh" rebuilds the dialog from that definition, keeping the entries
// through temporary values; a "refresh" name outside the root folder is ignored.
TEST(PdfOutputWindow, RefreshRebuildsWithinTheRootOnly)
{
    DialogFixture f;
    f.control<PdfTextField>("username")->setText(QStringLiteral("Ann Lee"));
    auto* purpose = f.control<PdfPopUpButton>("purpose");
    purpose->setCurrentIndex(2);
    // The test calls the handler itself; the single release counted below shows that it led to
    // exactly one rebuild.
    f.dialog->selectPopUp(purpose);
    // Gives queued work a turn before the controls are looked at.
    QCoreApplication::processEvents();
    ASSERT_NE(f.dialog->controlWithId(QStringLiteral("giftname")), nullptr);
    EXPECT_EQ(f.dialog->controls().size(), 12u);
    // This name is in no service value, so it can come back only through the temporary ones.
    // Controls are fetched again by id, because pointers from before the rebuild need not be
    // valid.
    EXPECT_EQ(f.control<PdfTextField>("username")->text(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(f.control<PdfPopUpButton>("purpose")->currentIndex(), 2);
    EXPECT_EQ(f.control<PdfNumberField>("copies")->intValue(), 1);
    // The new definition is 36 points higher than the first, whose dialog was 260.
    EXPECT_EQ(f.dialog->size(), QSize(420, 296));
    // Temporary values come first in every lookup, so they must be gone once the controls are
    // built, or they would hide the normal ones.
    EXPECT_FALSE(f.services.tmpValues.has_value());
    EXPECT_EQ(f.services.tmpReleases, 1);

    lumora::testing::TempDir outer;
    outer.write(QStringLiteral("outside.xml"), "<ui/>");
    lumora::testing::TempDir root;
    const QString escape = QStringLiteral("../") + QFileInfo(outer.path()).fileName() + QStringLiteral("/outside.xml");
    writeSigned(root, QStringLiteral("ui/ui.xml"),
                QStringLiteral("<area width=\"300\" height=\"100\"/><select bounds=\"10,10,100,22\" id=\"s\">"
                               "<o val=\"\">-</o><o val=\"1\" refresh=\"/../%1\">up</o><o val=\"2\" refresh=\"%2\">abs</o>"
                               "<o val=\"3\" refresh=\"/ui\">folder</o></select>")
                    .arg(escape, outer.file(QStringLiteral("outside.xml"))));
    DialogFixture g(QStringLiteral("/ui/ui.xml"), root.path());
    auto* s = g.control<PdfPopUpButton>("s");
    ASSERT_NE(s, nullptr);
    // The three options try a path upwards, an absolute path and a folder instead of a file. The
    // single control and the release count of 0 show that no rebuild was begun, which is also why
    // the pointer to the pop-up can be used in each round.
    for (int i = 1; i <= 3; ++i) {
        s->setCurrentIndex(i);
        g.dialog->selectPopUp(s);
        EXPECT_EQ(g.dialog->controls().size(), 1u) << i;
        EXPECT_EQ(g.services.tmpReleases, 0) << i;
    }
}

TEST(PdfOutputWindow, DefinitionThatFailsItsChecksumLeavesNoControls)
{
    lumora::testing::TempDir root;
    const QString path = writeSigned(root, QStringLiteral("ui/ui.xml"),
                                     QStringLiteral("<area width=\"300\" height=\"100\"/><input id=\"a\"/>"));
    QByteArray bytes = lumora::testing::TempDir::read(path);
    // One letter changes and the file stays well-formed, so only the checksum can give it away.
    bytes.replace("id=\"a\"", "id=\"b\"");
    root.write(QStringLiteral("ui/ui.xml"), bytes);
    // A changed file, a missing one and a path out of the root end alike: one alert, no controls
    // and a dialog that still exists.
    for (const QString& name : {QStringLiteral("/ui/ui.xml"), QStringLiteral("/ui/missing.xml"), QStringLiteral("/../ui.xml")}) {
        DialogFixture f(name, root.path());
        EXPECT_TRUE(f.dialog->controls().empty()) << name.toStdString();
        EXPECT_EQ(f.alerts.titles, QStringList{QStringLiteral("Definition file error")}) << name.toStdString();
    }
}

TEST(PdfOutputWindow, OutputFileNameFormatIsRestricted)
{
    // The format comes from a definition file and is not handed to printf as it stands. The cases
    // accept %s, %d and %%; a width, another letter or a percent sign at the end refuses the whole
    // name, as does a number of values or types that differs from the placeholders.
    struct Case {
        const char* format;
        QStringList params, types;
        std::optional<QString> expected;
    } cases[] = {
        {"book_%s_%d.pdf", {"abc", "12"}, {"", "1"}, QStringLiteral("book_abc_12.pdf")},
        {"100%%_%s.pdf", {"x"}, {""}, QStringLiteral("100%_x.pdf")},
        {"%s.pdf", {}, {}, std::nullopt},               // fewer values than placeholders
        {"%s.pdf", {"a", "b"}, {"", ""}, std::nullopt}, // more
        {"%s.pdf", {"a"}, {}, std::nullopt},            // types missing
        {"%n.pdf", {"a"}, {""}, std::nullopt},
        {"%x.pdf", {"a"}, {""}, std::nullopt},
        {"%@.pdf", {"a"}, {""}, std::nullopt},
        {"%5s.pdf", {"a"}, {""}, std::nullopt},
        {"end%", {}, {}, std::nullopt},
        {"plain.pdf", {}, {}, QStringLiteral("plain.pdf")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PdfOutputWindowController::outputFileName(QString::fromLatin1(c.format), c.params, c.types), c.expected)
            << c.format;
}

// OK: checks, definitions, the file panel with the proposed name, the user information, the
// named values, the PDF run and opening the result.
TEST(PdfOutputWindow, OutputRunsThePdfAndStoresTheEntries)
{
    lumora::testing::TempDir tmp;
    // Two file elements are given and the expected name comes from the second, so the later one
    // wins. "%userid" gives 12345; `values` has no "copies", so the 1 has to come from the
    // dialog's own entry.
    const QString orderForm = tmp.write(QStringLiteral("orderform.xml"),
                                        "<orderform><file name=\"early.pdf\"/><file name=\"book_%s_%d.pdf\">"
                                        "<file-param>%userid</file-param><file-param type=\"int\">%copies</file-param>"
                                        "</file></orderform>");
    struct Case {
        const char* what;
        QString office;
        int runResult;
        bool exists;
        std::vector<int> answers;
        int expectedRuns;
        int expectedResult;
    } cases[] = {
        {"written", "A", 1, false, {}, 1, 1},
        {"written, other office", "B", 1, false, {}, 1, 1},
        {"run failed", "A", 0, false, {}, 1, 0},
        {"run cancelled", "A", -1, false, {}, 1, 0},
        {"overwrite declined", "A", 1, true, {1}, 0, 0},
        {"overwrite accepted", "A", 1, true, {0}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogFixture f;
        f.fillValid();
        f.services.office = c.office;
        f.services.orderFormPath = orderForm;
        f.services.runResult = c.runResult;
        // Each case gets a file name of its own, so a target exists beforehand only where the case
        // writes one.
        const QString target = tmp.file(QStringLiteral("out-%1.pdf").arg(c.what).replace(' ', '_'));
        if (c.exists)
            tmp.write(QFileInfo(target).fileName(), "old");
        f.services.chosenPath = target;
        f.alerts.answers = c.answers;
        // A known start: the failed, cancelled and declined cases must still end at 0.
        f.dialog->setResult(0);
        f.dialog->outputPdf();
        // Holds in each case, as the name is proposed before anything can fail or be declined.
        EXPECT_EQ(f.services.proposedPath,
                  QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QStringLiteral("/book_12345_1.pdf"));
        EXPECT_EQ(int(f.services.runs.size()), c.expectedRuns);
        EXPECT_EQ(f.dialog->result(), c.expectedResult);
        EXPECT_EQ(f.services.opened.size(), c.expectedResult == 1 ? 1 : 0);
        // Office "A" keeps the customer number under UserID, the other office under
        // ActivationCode.
        const QString idKey = c.office == QStringLiteral("A") ? QStringLiteral("UserID") : QStringLiteral("ActivationCode");
        // Checked after failed, cancelled and declined runs too: the entries are remembered
        // whether or not a PDF was written.
        EXPECT_EQ(f.services.info.value(idKey).toString(), QStringLiteral("12345"));
        EXPECT_EQ(f.services.info.value(QStringLiteral("Name")).toString(), QStringLiteral("Ann Lee"));
        EXPECT_EQ(f.services.info.value(QStringLiteral("Tel")).toString(), QStringLiteral("0123-456"));
        // Only names that are not built in become named values.
        EXPECT_EQ(f.services.storedValues.value(QStringLiteral("purpose")), QStringLiteral("1"));
        EXPECT_EQ(f.services.storedValues.value(QStringLiteral("copies")), QStringLiteral("1"));
        // userid is built in and goes to the user information only.
        EXPECT_FALSE(f.services.storedValues.contains(QStringLiteral("userid")));
        // Without a run the list is empty and runs[0] would read past its end.
        if (c.expectedRuns) {
            EXPECT_EQ(f.services.runs[0].saveFileName, target);
            EXPECT_EQ(f.services.runs[0].xmlDefines, QStringList{QStringLiteral("<order/>")});
        }
        // Both 0 and -1 end with result 0, but the alert about the failure is required only for 0.
        if (c.runResult == 0) {
            EXPECT_TRUE(f.alerts.titles.contains(QStringLiteral("The PDF could not be written.")));
        }
    }
}

// A name from the definition that would leave the Desktop folder proposes the folder alone.
TEST(PdfOutputWindow, ProposedNameStaysInTheDesktopFolder)
{
    lumora::testing::TempDir tmp;
    // The first name climbs by its format, the second gains a slash from its value and the third
    // has a format that is refused. Each time the panel gets the Desktop folder with a trailing
    // slash and no name.
    for (const char* definition : {"<orderform><file name=\"../../%s.pdf\"><file-param>x</file-param></file></orderform>",
                                   "<orderform><file name=\"%s\"><file-param>a/b.pdf</file-param></file></orderform>",
                                   "<orderform><file name=\"%n%s\"><file-param>x</file-param></file></orderform>"}) {
        DialogFixture f;
        f.fillValid();
        f.services.orderFormPath = tmp.write(QStringLiteral("of.xml"), definition);
        f.dialog->outputPdf();
        EXPECT_EQ(f.services.proposedPath, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QLatin1Char('/'))
            << definition;
        // chosenPath is unset, so the panel counts as cancelled and the output stops before the
        // run.
        EXPECT_TRUE(f.services.runs.empty());
    }
}

TEST(PdfOutputWindow, CancelAndCloseEndWithZero)
{
    DialogFixture f;
    // 5 is no outcome of the dialog, so the 0 afterwards proves that cancelling set the result.
    f.dialog->setResult(5);
    f.dialog->cancelButton()->click();
    EXPECT_EQ(f.dialog->result(), 0);
    DialogFixture g;
    // Shown first so that close() acts on a visible window, as the user's close button does.
    g.dialog->show();
    g.dialog->setResult(5);
    g.dialog->close();
    EXPECT_EQ(g.dialog->result(), 0);
}
