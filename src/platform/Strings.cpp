/*
 * Looks up interface texts by key in tables read from the shared data folder. Nothing is read
 * until the first lookup; changing the language or asking for a reload only clears the loaded
 * flag, and the next lookup reads the files again. One mutex guards all of this state. A key
 * absent from the current language falls back to English, and one absent there too gives a null
 * string.
 */
#include "platform/Strings.h"

#include "platform/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <mutex>

namespace lumora::Strings {

namespace {

struct Table {
    std::mutex mutex;
    QString language = QStringLiteral("en");
    bool loaded = false;
    QHash<QString, QString> current;
    QHash<QString, QString> english;
};

Table& table()
{
    static Table t;
    return t;
}

void loadLanguage(const QString& language, QHash<QString, QString>& into)
{
    into.clear();
    if (language.isEmpty() || language.contains(QLatin1Char('/')) || language.contains(QLatin1String("..")))
        return;
    QDir dir(StandardFolders::sharedDataFolder() + QStringLiteral("/strings/") + language);
    const QStringList files = dir.entryList({QStringLiteral("*.strings")}, QDir::Files, QDir::Name);
    // Files are read in name order into one table, so a key repeated in a later file replaces the
    // earlier text.
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString& raw : lines) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const int eq = line.indexOf(QLatin1Char('='));
            // Skips lines without "=" or with nothing before it. Only the first "=" separates:
            // "a=b=c" gives the key a and the text "b=c".
            if (eq <= 0)
                continue;
            QString value = line.mid(eq + 1).trimmed();
            value.replace(QLatin1String("\\n"), QLatin1String("\n"));
            into.insert(line.left(eq).trimmed(), value);
        }
    }
}

// The caller must hold the table's mutex.
void ensureLoaded(Table& t)
{
    if (t.loaded)
        return;
    t.loaded = true;
    loadLanguage(QStringLiteral("en"), t.english);
    if (t.language == QLatin1String("en"))
        t.current = t.english;
    else
        loadLanguage(t.language, t.current);
}

} // namespace

QString text(const QString& key)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    ensureLoaded(t);
    auto it = t.current.constFind(key);
    if (it != t.current.constEnd())
        return it.value();
    return t.english.value(key);
}

void setLanguage(const QString& language)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // Only the first two letters count, so "de_DE" becomes "de".
    t.language = language.isEmpty() ? QStringLiteral("en") : language.left(2).toLower();
    t.loaded = false;
}

QString language()
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.language;
}

void reload()
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.loaded = false;
}

} // namespace lumora::Strings
