/*
 * Clicks the guidance dialog's PDF, preview and cancel buttons and checks what follows. Fake
 * services and a fake book supply the conditions, and callbacks replace the alert boxes and the
 * order form, so nothing waits for a person. A PDF click puts the save question, then raises the
 * warnings in a fixed order, then runs the order form; a refusal on the way ends the chain with
 * result 0.
 */
#include "output/dialogs/PdfOutputWindowServices.h"
#include "output/dialogs/PreviewGuidanceBook.h"
#include "output/dialogs/PreviewGuidanceWindowController.h"
#include "platform/NotificationCenter.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// Answers the save question with saveAnswer and counts how often it is put. The other overrides
// return fixed values and store nothing.
class GuidanceServices : public PdfOutputWindowServices {
public:
    bool saveAnswer = true;
    int saveQuestions = 0;
    std::optional<QString> getStrFromParamElement(const QString& text) const override { return text; }
    void setSystemValueTmp(const QVariantMap&) override {}
    void releaseSystemValueTmp() override {}
    bool isNewSystemValue(const QString&) const override { return true; }
    void setSystemValueForID(const QString&, const QString&) override {}
    QVariantMap userInfo() const override { return {}; }
    bool setUserInfo(const QVariantMap&) override { return true; }
    QString officeType() const override { return {}; }
    bool readXmlFormatDefinition(QStringList*) override { return false; }
    bool readOrderFormDefinition(QVariantList*, QVariantList*, QString*) override { return false; }
    bool chooseOutputFile(const QString&, QString*) override { return false; }
    int runPdfOutput(const PdfOutputJob&) override { return 0; }
    bool openFileWithDefaultApplication(const QString&) override { return false; }
    bool overwriteConfirmationAlbumObject() override
    {
        ++saveQuestions;
        return saveAnswer;
    }
};

// Each field controls one warning. changed starts as true because the notice about unchanged pages
// belongs to a false isUserChanged(), so a default book causes no warning.
class FakeGuidanceBook : public PreviewGuidanceBook {
public:
    QString missing;
    bool caution = false, changed = true, foreignFont = false;
    // An empty missing means that no picture is lost. The path is written in both cases, so the
    // caller must pass a valid pointer.
    bool existAllImageFilePath(QString* path) const override
    {
        *path = missing;
        return missing.isEmpty();
    }
    bool isCautionObject() const override { return caution; }
    bool isUserChanged() const override { return changed; }
    bool usingNotSystemFont() const override { return foreignFont; }
};

} // namespace

// PDF output runs the order road's warnings in order, then the order-form dialog.
TEST(PreviewGuidanceWindow, WarningsBeforeTheOrderForm)
{
    struct Case {
        const char* what;
        bool save;
        QString missing;
        bool caution, changed, foreignFont;
        std::vector<int> answers;
        int orderFormCode;
        QStringList expectedMessages;
        bool orderFormRun;
        int expectedResult;
    };
    const QString broken = QStringLiteral("A picture of this book cannot be found:\n/p/a.jpg\nWrite the PDF anyway?");
    const QString caution = QStringLiteral("Some pictures are enlarged beyond 400% or reduced below 50% and may print "
                                           "poorly. Write the PDF anyway?");
    const QString unchanged = QStringLiteral("Some pages have not been changed yet.");
    const QString fonts = QStringLiteral("Some texts use fonts that are not installed; another font will be used for them.");
    // Answer 0 goes on and 1 stops. The declined save has three warnings due, yet none may appear;
    // the stopped missing picture also has caution set, which must then stay unasked. In the last
    // case four answers of 0 lead through four messages to the order form, whose code 1 becomes
    // the result.
    const std::vector<Case> cases = {
        {"save question declined", false, "", true, false, true, {}, 1, {}, false, 0},
        {"nothing to warn of", true, "", false, true, false, {}, 1, {}, true, 1},
        {"order form cancelled", true, "", false, true, false, {}, 0, {}, true, 0},
        {"missing picture, go on", true, "/p/a.jpg", false, true, false, {0}, 1, {broken}, true, 1},
        {"missing picture, stop", true, "/p/a.jpg", true, true, false, {1}, 1, {broken}, false, 0},
        {"caution, stop", true, "", true, true, false, {1}, 1, {caution}, false, 0},
        {"every notice", true, "/p/a.jpg", true, false, true, {0, 0, 0, 0}, 1, {broken, caution, unchanged, fonts}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuidanceServices services;
        services.saveAnswer = c.save;
        FakeGuidanceBook book;
        book.missing = c.missing;
        book.caution = c.caution;
        book.changed = c.changed;
        book.foreignFont = c.foreignFont;
        PreviewGuidanceWindowController dialog(&services);
        dialog.setAlbumObj(&book);
        // These limits are quoted in the expected caution text, so the two must change together.
        dialog.setCautionLimits(400, 50);
        QStringList messages;
        std::vector<bool> noKeys;
        std::vector<int> answers = c.answers;
        dialog.setAlertRunner([&](const PdfOutputAlert& a) {
            messages << a.message;
            noKeys.push_back(a.noKeyEquivalents);
            // An alert beyond the scripted answers gets 0 and shows up in the message comparison,
            // instead of front() being called on an empty vector.
            if (answers.empty())
                return 0;
            const int r = answers.front();
            answers.erase(answers.begin());
            return r;
        });
        bool ran = false;
        dialog.setOrderFormRunner([&] {
            ran = true;
            return c.orderFormCode;
        });
        dialog.setResult(0);
        dialog.pdfOutputButton()->click();
        EXPECT_EQ(services.saveQuestions, 1);
        EXPECT_EQ(messages, c.expectedMessages);
        EXPECT_EQ(ran, c.orderFormRun);
        EXPECT_EQ(dialog.result(), c.expectedResult);
        // Only the missing-picture question answers to no key.
        if (!c.missing.isEmpty() && !noKeys.empty()) {
            EXPECT_TRUE(noKeys.front());
        }
    }
}

TEST(PreviewGuidanceWindow, PreviewPostsTheToolNotificationAndCancelEnds)
{
    GuidanceServices services;
    PreviewGuidanceWindowController dialog(&services);
    QObject* seen = nullptr;
    int posts = 0;
    // The centre is shared and the callback refers to locals, so the token must be removed before
    // this function ends.
    auto token = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("TOOLPREVIEW"), [&](const Notification& n) {
            ++posts;
            seen = n.object.value<QObject*>();
        });
    dialog.previewButton()->click();
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(seen, &dialog);
    EXPECT_EQ(services.saveQuestions, 0);
    // 7 is a marker value: reading 0 afterwards proves that the click, and further down the close,
    // set the result.
    dialog.setResult(7);
    dialog.cancelButton()->click();
    EXPECT_EQ(dialog.result(), 0);
    dialog.show();
    dialog.setResult(7);
    dialog.close();
    EXPECT_EQ(dialog.result(), 0);
}
