/*
 * Runs the checksum tool as a separate process on a small XML document and compares the value it
 * stores with a digest computed here through Qt. The user setting for the placeholder is given
 * another value first, so a tool that followed it would store a different digest. Refused command
 * lines must leave the document untouched.
 */
#include "support/TestPaths.h"
#include "foundation/codec/KROSha256.h"
#include "platform/UserDefaults.h"
#include "support/TempDir.h"
#include "support/SpawnedTool.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <string>

namespace lumora {
namespace {

const std::string kBuiltIn = KROSha256::kBuiltInChecksumPlaceholder;

std::string unsignedDocument()
{
    return "<?xml version=\"1.0\"?>\n<bookindex checksum=\"" + std::string(64, '0') + "\">\n  <item/>\n</bookindex>\n";
}

// The value that belongs into the document when `placeholder` is hashed in its place.
std::string expectedValue(std::string doc, const std::string& placeholder)
{
    // `checksum="` has 10 characters, so the value starts 10 past the match.
    doc.replace(doc.find("checksum=\"") + 10, 64, placeholder);
    return QCryptographicHash::hash(QByteArray::fromStdString(doc), QCryptographicHash::Sha256).toHex().toStdString();
}

struct ToolRun {
    // Stays -1 after a timeout, which matches neither the 0 of success nor the 2 of a refusal.
    int exitCode = -1;
    QString output;
};

ToolRun runTool(const QStringList& arguments)
{
    const testing::SpawnedToolResult run =
        testing::runSpawnedTool(QString::fromUtf8(LUMORA_CHECKSUM_XML_TOOL), arguments, 60000);
    if (run.timedOut)
        return {};
    return {run.exitCode, run.output};
}

// The tool signs with the placeholder every issuer uses, whatever this user's settings say,
// unless its command line names another; it says which one it took.
TEST(ChecksumXmlTool, SignsWithBuiltInPlaceholderUnlessTheCommandLineNamesOne)
{
    UserDefaults& defaults = UserDefaults::standard();
    const QString key = QLatin1String(KROSha256::kChecksumPlaceholderKey);
    // Usable in form, 64 characters without a quote, so it could not be passed over as malformed.
    defaults.setObject(key, QString(64, QLatin1Char('-')));
    ASSERT_TRUE(defaults.synchronize());

    const std::string own(64, '#');
    struct Case {
        QStringList options;
        std::string placeholder; // empty: refused
        const char* said;
    };
    // The fifth row has the right length, 63 + 1, and is refused for its quote character. The last
    // one lacks the value after the option.
    const Case cases[] = {
        {{}, kBuiltIn, "built-in placeholder"},
        {{"--placeholder", QString::fromStdString(own)}, own, "--placeholder"},
        {{"--placeholder=" + QString::fromStdString(own)}, own, "--placeholder"},
        {{"--placeholder", QString(63, QLatin1Char('#'))}, {}, "64"},
        {{"--placeholder", QString(63, QLatin1Char('#')) + "\""}, {}, "64"},
        {{"--placeholder"}, {}, "usage"},
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        const std::string doc = unsignedDocument();
        const QString path = dir.write(QStringLiteral("index.xml"), QByteArray::fromStdString(doc));
        const ToolRun sign = runTool(c.options + QStringList{path});
        const std::string stored = testing::TempDir::read(path).toStdString();
        EXPECT_TRUE(sign.output.contains(QLatin1String(c.said))) << sign.output.toStdString();
        if (c.placeholder.empty()) {
            EXPECT_EQ(sign.exitCode, 2) << sign.output.toStdString();
            EXPECT_EQ(stored, doc);
            continue;
        }
        EXPECT_EQ(sign.exitCode, 0) << sign.output.toStdString();
        EXPECT_EQ(stored.substr(stored.find("checksum=\"") + 10, 64), expectedValue(doc, c.placeholder));
        // Checking needs the same placeholder as signing, so the options are passed again.
        EXPECT_EQ(runTool(QStringList{"--check"} + c.options + QStringList{path}).exitCode, 0);
    }

    defaults.remove(key);
    ASSERT_TRUE(defaults.synchronize());
}

} // namespace
} // namespace lumora
