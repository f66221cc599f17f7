// Every text key the code names has an English entry, and what a user is shown is the text of a
// key, never the key itself.
#include "platform/BuildPaths.h"
#include "platform/Strings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace lumora {
namespace {

QString sourceFolder() { return QDir(QString::fromUtf8(LUMORA_SOURCE_DATA_DIR)).absoluteFilePath(QStringLiteral("..")); }

// Every "STR_..." literal of the program's sources. A literal ending in "_" is the front of a
// key put together at run time, not a key.
QSet<QString> keysInCode()
{
    QSet<QString> keys;
    static const QRegularExpression literal(QStringLiteral("\"(STR_[A-Za-z0-9_]*[A-Za-z0-9])\""));
    QDirIterator it(QDir(sourceFolder()).filePath(QStringLiteral("src")), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& m : literal.globalMatch(text))
            keys.insert(m.captured(1));
    }
    return keys;
}

QSet<QString> englishKeys()
{
    QSet<QString> keys;
    static const QRegularExpression entry(QStringLiteral("^\\s*([A-Za-z0-9_]+)\\s*="));
    QDirIterator it(QDir(QString::fromUtf8(LUMORA_SOURCE_DATA_DIR)).filePath(QStringLiteral("strings/en")),
                    {QStringLiteral("*.strings")}, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
            if (const QRegularExpressionMatch m = entry.match(line); m.hasMatch())
                keys.insert(m.captured(1));
    }
    return keys;
}

TEST(TextKeys, EveryKeyInTheCodeHasAnEnglishText)
{
    const QSet<QString> code = keysInCode();
    ASSERT_GT(code.size(), 100) << "the sources were not found under " << sourceFolder().toStdString();
    const QSet<QString> english = englishKeys();
    QStringList missing;
    for (const QString& key : code)
        if (!english.contains(key))
            missing.append(key);
    missing.sort();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
}

TEST(TextKeys, EveryEnglishEntryHasAText)
{
    Strings::setLanguage(QStringLiteral("en"));
    QStringList empty;
    for (const QString& key : keysInCode())
        if (Strings::text(key).trimmed().isEmpty())
            empty.append(key);
    empty.sort();
    EXPECT_TRUE(empty.isEmpty()) << empty.join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace lumora
