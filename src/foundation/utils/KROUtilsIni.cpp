/*
 * Turns INI text into nested variant maps and back, reporting trouble through an optional error
 * record. Reading checks the path, size and encoding before any text reaches parse, which splits
 * it into lines and gathers one section at a time. Writing builds the complete text in memory and
 * opens the target only after the names and values have passed the line break check. Both
 * directions share isLineEnd, so the writer refuses exactly the characters on which the reader
 * would split.
 */
#include "foundation/utils/KROUtilsIni.h"

#include "foundation/utils/WhiteSpace.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace lumora {

namespace {

// Settings and template files are small; a larger file is refused rather than read into memory.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

void setError(IniError* error, const char* domain, int code, const QString& description)
{
    // Both public calls default the error to null, so each report has to pass this test.
    if (!error)
        return;
    error->domain = QLatin1String(domain);
    error->code = code;
    error->description = description;
}

bool isLineEnd(char16_t c)
{
    // Besides LF and CR these are the Unicode next line, line separator and paragraph separator.
    return c == u'\n' || c == u'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

QString trimWhite(const QString& s) { return trimWhiteSpace(s); }

bool hasLineEnd(const QString& s)
{
    for (const QChar c : s) {
        if (isLineEnd(c.unicode()))
            return true;
    }
    return false;
}

// Pairs gather in section and move to result when the next header or the end of the text arrives.
// Pairs ahead of the first header are dropped. A repeated key keeps its last value, and a repeated
// section that holds pairs replaces the earlier one instead of merging with it.
QVariantMap parse(const QString& text)
{
    QVariantMap result;
    QVariantMap section;
    QString name;
    bool hasName = false;

    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && !isLineEnd(text.at(end).unicode()))
            ++end;
        const QString line = text.mid(start, end - start);
        // Past the terminator; CR LF counts as one.
        start = end;
        if (start < n && text.at(start) == QLatin1Char('\r') && start + 1 < n && text.at(start + 1) == QLatin1Char('\n'))
            start += 2;
        else if (start < n)
            start += 1;

        // The line is not trimmed before these tests, so " ;x=1" with a leading space is read as a
        // pair, not as a comment.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // A section closed by another header is stored only if it holds a pair: "[a]" directly
            // followed by "[b]" leaves no "a".
            if (hasName && !section.isEmpty())
                result.insert(name, section);
            section.clear();
            // The first and the last character go, whatever the last one is; "[" alone names
            // the section "".
            name = line.size() >= 2 ? line.mid(1, line.size() - 2) : QString(QLatin1String(""));
            hasName = true;
            continue;
        }
        // The first "=" splits the line, so "a = b=c" gives the key "a" and the value "b=c".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = trimWhite(line.left(eq));
        QString value = trimWhite(line.mid(eq + 1));
        // The size test keeps a lone quote from matching as both start and end. Trimming came
        // first, so spaces inside the quotes are kept.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        if (hasName)
            section.insert(key, value);
    }
    // No header follows the last section, so it is stored here, even when empty.
    if (hasName)
        result.insert(name, section);
    return result;
}

} // namespace

std::optional<QVariantMap> KROUtilsIni::readWindowsIniFile(const QString& path, IniError* error)
{
    if (path.isEmpty()) {
        setError(error, IniError::kURLDomain, IniError::kReadNoPath, QStringLiteral("No file path was given."));
        return std::nullopt;
    }
    QFile file(path);
    const QFileInfo info(path);
    if (!info.exists()) {
        setError(error, IniError::kFileDomain, IniError::kReadNoSuchFile,
                 QStringLiteral("The file \"%1\" does not exist.").arg(path));
        return std::nullopt;
    }
    // The code depends on the permission alone: a readable folder gives 256, a file without read
    // permission 257.
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        const int code = info.isReadable() ? IniError::kReadUnknown : IniError::kReadNoPermission;
        setError(error, IniError::kFileDomain, code, QStringLiteral("The file \"%1\" cannot be read.").arg(path));
        return std::nullopt;
    }
    if (file.size() > kMaxFileSize) {
        setError(error, IniError::kFileDomain, IniError::kReadTooLarge,
                 QStringLiteral("The file \"%1\" is too large.").arg(path));
        return std::nullopt;
    }
    // Asking for the file's own size (not the limit) keeps a small read small; a file that grew
    // since the check is read only up to its size then.
    const qint64 size = file.size();
    const QByteArray bytes = file.read(size);
    // A short read, as from a file cut down after its size was taken, is a failure, so parse does
    // not get half a file.
    if (bytes.size() != size || file.error() != QFileDevice::NoError) {
        setError(error, IniError::kFileDomain, IniError::kReadUnknown,
                 QStringLiteral("The file \"%1\" cannot be read.").arg(path));
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder does its work when the result becomes a QString, so hasError has a meaning only
    // after this line.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        setError(error, IniError::kFileDomain, IniError::kReadNotUTF8,
                 QStringLiteral("The file \"%1\" is not UTF-8 text.").arg(path));
        return std::nullopt;
    }
    if (error)
        *error = IniError();
    return parse(text);
}

bool KROUtilsIni::writeWindowsIniFile(const QString& path, const QVariantMap& info, IniError* error)
{
    QByteArray out;
    for (auto s = info.constBegin(); s != info.constEnd(); ++s) {
        const QVariantMap pairs = s.value().toMap();
        bool clean = !hasLineEnd(s.key());
        for (auto p = pairs.constBegin(); clean && p != pairs.constEnd(); ++p)
            clean = !hasLineEnd(p.key()) && !hasLineEnd(p.value().toString());
        if (!clean) {
            setError(error, IniError::kURLDomain, IniError::kWriteCannotCreate,
                     QStringLiteral("The section \"%1\" holds a line break in a name or value.").arg(s.key()));
            return false;
        }
        out += '[' + s.key().toUtf8() + "]\n";
        for (auto p = pairs.constBegin(); p != pairs.constEnd(); ++p)
            out += p.key().toUtf8() + " = " + p.value().toString().toUtf8() + '\n';
    }

    QSaveFile file(path);
    // The tests stop at the first failure: an empty path is not opened and a short write is not
    // committed.
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        file.cancelWriting();
        setError(error, IniError::kURLDomain, IniError::kWriteCannotCreate,
                 QStringLiteral("The file \"%1\" cannot be written.").arg(path));
        return false;
    }
    if (error)
        *error = IniError();
    return true;
}

} // namespace lumora
