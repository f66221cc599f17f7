// The delegate's text services and picture-use count.
#include "app/delegate/KROAppllicationDelegate.h"

#include "foundation/AppServices.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace lumora;

namespace {

using D = KROAppllicationDelegate;

// The C++ literals are escaped themselves, so "\\n" is a backslash and an n as a definition file
// holds them. An unknown escape loses only its backslash, and a lone backslash at the end is
// dropped.
TEST(DelegateServices, PdfStringsFromDefinitionTexts)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("a\\nb\\\\"), QStringLiteral("a\nb\\")},
        {QStringLiteral("x\\r\\t\\'\\?"), QStringLiteral("x\r\t'?")},
        {QStringLiteral("\\q"), QStringLiteral("q")},
        {QStringLiteral("end\\"), QStringLiteral("end")},
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QString(), QStringLiteral("")},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(D::pdfStrFromXmlDefinedStr(in), out) << in.toStdString();
    // QString compares null and empty as equal, so the table cannot tell them apart; this line
    // requires an empty, non-null result.
    EXPECT_FALSE(D::pdfStrFromXmlDefinedStr(QString()).isNull());
}

TEST(DelegateServices, EscapeCharacters)
{
    const std::pair<const char*, const char*> known[] = {{"r", "\r"}, {"n", "\n"}, {"t", "\t"},
                                                         {"'", "'"},  {"?", "?"},  {"\\", "\\"}};
    for (const auto& [in, out] : known)
        EXPECT_EQ(D::getStrFromEscapeStr(QLatin1String(in)), QString(QLatin1String(out))) << in;
    // Only a single known character has a meaning. Anything else, including no character or two,
    // gives no value, which differs from an empty text.
    for (const char* other : {"a", "", "nn", "\""})
        EXPECT_EQ(D::getStrFromEscapeStr(QLatin1String(other)), std::nullopt) << other;
}

// The XML form also doubles backslashes, besides replacing the five reserved characters.
TEST(DelegateServices, XmlAndPdfEscapes)
{
    EXPECT_EQ(D::escapeXmlString(QStringLiteral("say \"a&b\" \\ <i>'x'")),
              QStringLiteral("say &quot;a&amp;b&quot; \\\\ &lt;i&gt;&apos;x&apos;"));
    EXPECT_EQ(D::escapeXmlString(QString()), QStringLiteral(""));
    // The literal stands for two backslashes and the bracket, hence the size of 3 below. A
    // backslash in the input becomes four.
    EXPECT_EQ(D::escapePdfString(QStringLiteral("(")), QStringLiteral("\\\\("));
    EXPECT_EQ(D::escapePdfString(QStringLiteral("(")).size(), 3);
    EXPECT_EQ(D::escapePdfString(QStringLiteral("a)b\\")), QStringLiteral("a\\\\)b\\\\\\\\"));
    EXPECT_EQ(D::escapePdfString(QString()), QStringLiteral(""));
}

TEST(DelegateServices, ImplementsTheShellInterface)
{
    // Nothing is loaded into this delegate, so these are the answers callers get before a book is
    // open: no uses, no album, page -1, and an unknown "#" name returned unchanged.
    D delegate;
    AppServices& services = delegate;
    EXPECT_EQ(delegate.existImagePathNumFromAlbum(QDir::tempPath() + QStringLiteral("/a.jpg")), 0);
    EXPECT_EQ(services.getAlbumObject(), nullptr);
    EXPECT_EQ(services.shownPageNumber(), -1);
    EXPECT_TRUE(services.systemSettingKRODic().isEmpty());
    EXPECT_EQ(services.stringFromCharset(QStringLiteral("#none")), QStringLiteral("#none"));
    EXPECT_EQ(services.defaultConfigurationIntData(QStringLiteral("UNDO"), QStringLiteral("UPPERLIMIT")), 0);
}

} // namespace
