/*
 * Turns property list XML into QVariant trees and back. Reading is one forward pass of a pull
 * parser: Reader finds the root element, then readValue calls itself for each nested value, and
 * the first failure stops the whole parse. Writing walks the tree with writeValue, which passes a
 * slash-separated path along so that errors and warnings can name the value at fault. Both
 * directions share the depth limit and dateText, so neither accepts a date the other would refuse.
 * The file functions wrap the in-memory ones and add the size check, the folder creation and the
 * atomic replacement.
 */
#include "platform/PropertyList.h"

#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace lumora {

namespace {

// Bounds the recursion of readValue and writeValue, so that deep nesting ends in an error and not
// in an exhausted stack. The root is depth 0: a value at depth 256 passes, one at 257 is refused.
constexpr int kMaxDepth = 256;
// 268435456 bytes. Only read applies it; data handed straight to fromData is not measured.
constexpr qint64 kMaxFileSize = 256LL * 1024 * 1024;

// The text a date is written as: UTC, with milliseconds only when there are any. None for an
// invalid date or one whose year ISO 8601 text cannot hold.
std::optional<QString> dateText(const QDateTime& value)
{
    if (!value.isValid())
        return std::nullopt;
    const QDateTime utc = value.toUTC();
    const QString text = utc.toString(utc.time().msec() ? Qt::ISODateWithMs : Qt::ISODate);
    // Reading the text back and comparing it with the original instant catches years that format
    // to something but do not survive the trip.
    if (text.isEmpty() || QDateTime::fromString(text, Qt::ISODate) != utc)
        return std::nullopt;
    return text;
}

// Parses one document and is used once, since the stream cannot be rewound. The methods share the
// stream position: readValue starts on the start tag of its value and, on success, leaves the
// stream on the matching end tag, which is where nextElement has to continue.
class Reader {
public:
    explicit Reader(const QByteArray& data) : xml_(data) {}

    std::optional<QVariant> run(QString* error)
    {
        std::optional<QVariant> result;
        // Steps over whatever precedes the root element, such as the XML declaration, a document
        // type or comments.
        while (!xml_.atEnd()) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (xml_.name() == QLatin1String("plist")) {
                    result = readPlistBody();
                } else {
                    result = readValue(0); // a bare value without the plist wrapper
                }
                break;
            }
        }
        if (result) {
            while (!xml_.atEnd()) { // trailing content must still be well-formed
                const auto token = xml_.readNext();
                if (token == QXmlStreamReader::StartElement)
                    fail(QStringLiteral("more than one root value"));
            }
        }
        // Errors found by the parser itself, such as a truncated document, never pass through
        // fail, so their text is fetched here. A message already recorded by fail wins.
        if (xml_.hasError() && failure_.isEmpty())
            failure_ = xml_.errorString();
        if (!failure_.isEmpty() || !result) {
            if (error)
                *error = failure_.isEmpty() ? QStringLiteral("no property list") : failure_;
            return std::nullopt;
        }
        return result;
    }

private:
    // Records the first reason with its line number and puts the stream into its error state. From
    // then on atEnd() is true and hasError() is set, which ends the loops of all callers up the
    // recursion.
    void fail(const QString& why)
    {
        if (failure_.isEmpty())
            failure_ = QStringLiteral("line %1: %2").arg(xml_.lineNumber()).arg(why);
        xml_.raiseError(why);
    }

    // Moves to the next child element. True means the stream stands on its start tag; false means
    // the parent's end tag was reached or the parse failed, so callers must ask hasError() to tell
    // the two apart. Whitespace and comments between elements are skipped.
    bool nextElement()
    {
        while (!xml_.atEnd()) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::StartElement)
                return true;
            if (token == QXmlStreamReader::EndElement)
                return false;
            if (token == QXmlStreamReader::Characters && !xml_.isWhitespace()) {
                fail(QStringLiteral("unexpected text"));
                return false;
            }
        }
        return false;
    }

    std::optional<QVariant> readPlistBody()
    {
        if (!nextElement()) {
            // An empty plist succeeds with an invalid QVariant inside the optional, which differs
            // from the nullopt of a failure.
            if (!xml_.hasError())
                return QVariant(); // an empty <plist/>
            return std::nullopt;
        }
        auto value = readValue(0);
        // After the value the next thing must be the closing plist tag, for which nextElement
        // returns false; true means a second value follows.
        if (value && nextElement())
            fail(QStringLiteral("more than one value in plist"));
        if (xml_.hasError())
            return std::nullopt;
        return value;
    }

    std::optional<QString> readText()
    {
        // Consumes everything up to the element's own end tag. A child element inside it raises a
        // parser error, so the leaf types cannot contain markup.
        const QString text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml_.hasError())
            return std::nullopt;
        return text;
    }

    // Reads the value whose start tag is current. Containers recurse with depth + 1, and a nullopt
    // from any level is passed straight up, so a partly read container is never returned.
    std::optional<QVariant> readValue(int depth)
    {
        if (depth > kMaxDepth) {
            fail(QStringLiteral("nesting too deep"));
            return std::nullopt;
        }
        const QString name = xml_.name().toString();
        if (name == QLatin1String("dict")) {
            QVariantMap map;
            while (nextElement()) {
                if (xml_.name() != QLatin1String("key")) {
                    fail(QStringLiteral("dict entry without key"));
                    return std::nullopt;
                }
                auto key = readText();
                if (!key)
                    return std::nullopt;
                // For a dict that ends right after a key, nextElement meets the closing dict tag
                // and returns false, which is reported here.
                if (!nextElement()) {
                    fail(QStringLiteral("key without value"));
                    return std::nullopt;
                }
                auto value = readValue(depth + 1);
                if (!value)
                    return std::nullopt;
                // A repeated key replaces the earlier value, so the last one in the document wins.
                map.insert(*key, *value);
            }
            // The loop also ends on an error; without this check a dict cut off in the middle
            // would pass for a complete one.
            if (xml_.hasError())
                return std::nullopt;
            return QVariant(map);
        }
        if (name == QLatin1String("array")) {
            QVariantList list;
            while (nextElement()) {
                auto value = readValue(depth + 1);
                if (!value)
                    return std::nullopt;
                list.append(*value);
            }
            if (xml_.hasError())
                return std::nullopt;
            return QVariant(list);
        }
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const bool value = name == QLatin1String("true");
            // The text itself is not used; reading it moves the stream to the end tag, as the
            // caller's nextElement expects.
            if (!readText())
                return std::nullopt;
            return QVariant(value);
        }
        auto text = readText();
        if (!text)
            return std::nullopt;
        if (name == QLatin1String("string"))
            return QVariant(*text);
        if (name == QLatin1String("integer")) {
            bool ok = false;
            const QString t = text->trimmed();
            // The signed type is tried first: 9223372036854775807 becomes a qlonglong,
            // 9223372036854775808 falls through to qulonglong, and 18446744073709551616 fits
            // neither and is refused. A negative number below the signed range skips the second
            // attempt with ok still false.
            const qlonglong v = t.toLongLong(&ok);
            if (ok)
                return QVariant(v);
            // Unsigned 64-bit values beyond the signed range.
            const qulonglong u = t.startsWith(QLatin1Char('-')) ? 0 : t.toULongLong(&ok);
            if (!ok) {
                fail(QStringLiteral("bad integer"));
                return std::nullopt;
            }
            return QVariant(u);
        }
        if (name == QLatin1String("real")) {
            bool ok = false;
            const QString t = text->trimmed();
            double v = t.toDouble(&ok);
            if (!ok) {
                if (t == QLatin1String("nan"))
                    v = qQNaN(), ok = true;
                else if (t == QLatin1String("+infinity") || t == QLatin1String("inf"))
                    v = qInf(), ok = true;
                else if (t == QLatin1String("-infinity") || t == QLatin1String("-inf"))
                    v = -qInf(), ok = true;
            }
            if (!ok) {
                fail(QStringLiteral("bad real"));
                return std::nullopt;
            }
            return QVariant(v);
        }
        if (name == QLatin1String("date")) {
            // Only dates that can be written again, so that what is read can always be saved.
            const QDateTime date = QDateTime::fromString(text->trimmed(), Qt::ISODate);
            if (!date.isValid() || !dateText(date)) {
                fail(QStringLiteral("bad date"));
                return std::nullopt;
            }
            // Text with an offset is converted: 10:00:00+02:00 is returned as 08:00:00 UTC.
            return QVariant(date.toUTC());
        }
        if (name == QLatin1String("data")) {
            // Base64 is commonly wrapped and indented in these files, and the strict decoding
            // below would reject the whitespace. A character outside Latin-1 turns into 0, which
            // is not in the base64 alphabet and makes the decoding fail.
            QByteArray compact;
            for (const QChar c : *text)
                if (!c.isSpace())
                    compact.append(char(c.toLatin1()));
            auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) {
                fail(QStringLiteral("bad data"));
                return std::nullopt;
            }
            return QVariant(*decoded);
        }
        fail(QStringLiteral("unknown element %1").arg(name));
        return std::nullopt;
    }

    QXmlStreamReader xml_;
    // The first message given to fail; stays empty when only the parser itself has complained.
    QString failure_;
};

// What one toData call collects besides the XML.
struct WriteState {
    QString* error = nullptr;
    QStringList* warnings = nullptr;

    // Returns false so that writeValue can refuse and return in one statement. The root has an
    // empty path, shown as "/"; the first item of an array under the key a is reported as "/a/0:
    // ...".
    bool refuse(const QString& path, const QString& why)
    {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path.isEmpty() ? QStringLiteral("/") : path, why);
        return false;
    }
};

// The character range of XML 1.0. The gap from 0xD800 to 0xDFFF keeps out surrogates, so
// writeString has to recognise valid pairs before it asks.
bool isXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// XML 1.0 cannot hold control characters, NUL, U+FFFE/U+FFFF or unpaired surrogates: they become
// U+FFFD, reported, so that what is written reads back as written. A carriage return is written
// as a character reference, since a reader turns a literal one into a line feed.
void writeString(QXmlStreamWriter& xml, const QString& element, const QString& text, const QString& path,
                 WriteState& state)
{
    QString clean;
    bool replaced = false;
    bool hasReturn = false;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A valid pair is copied whole and the index moved past its second half; a half on its own
        // falls to the replacement branch.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            clean += c;
            clean += text[++i];
        } else if (c.isSurrogate() || !isXmlCharacter(c.unicode())) {
            clean += QChar(QChar::ReplacementCharacter);
            replaced = true;
        } else {
            hasReturn = hasReturn || c == QLatin1Char('\r');
            clean += c;
        }
    }
    // One warning for each string, however many of its characters were replaced.
    if (replaced && state.warnings)
        state.warnings->append(QStringLiteral("%1: characters that XML cannot hold were written as U+FFFD")
                                   .arg(path.isEmpty() ? QStringLiteral("/") : path));
    if (!hasReturn) {
        xml.writeTextElement(element, clean);
        return;
    }
    xml.writeStartElement(element);
    // Each gap between two pieces stands for one carriage return: "a\rb" splits into "a" and "b"
    // and is written as a, the reference &#13;, then b. Returns at the start, the end or side by
    // side give empty pieces, which write nothing themselves but keep the count of references
    // right.
    const QStringList lines = clean.split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            xml.writeEntityReference(QStringLiteral("#13"));
        if (!lines[i].isEmpty())
            xml.writeCharacters(lines[i]);
    }
    xml.writeEndElement();
}

// Writes one value and, through recursion, all below it. False means something was refused: the
// elements opened so far stay unclosed, so the caller has to throw the output away.
bool writeValue(QXmlStreamWriter& xml, const QVariant& value, const QString& path, WriteState& state, int depth)
{
    if (depth > kMaxDepth)
        return state.refuse(path, QStringLiteral("nesting too deep"));
    // Goes by the exact type stored in the variant; a type not listed is refused even if QVariant
    // could convert it to a string.
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        xml.writeStartElement(QStringLiteral("dict"));
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            const QString inner = path + QLatin1Char('/') + it.key();
            writeString(xml, QStringLiteral("key"), it.key(), inner, state);
            if (!writeValue(xml, it.value(), inner, state, depth + 1))
                return false;
        }
        xml.writeEndElement();
        return true;
    }
    // Copied into a map because a hash has no fixed order: the keys come out sorted, and equal
    // hashes give equal files. The depth stays the same, as this is still the same value. It reads
    // back as a QVariantMap.
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.constBegin(); it != hash.constEnd(); ++it)
            map.insert(it.key(), it.value());
        return writeValue(xml, map, path, state, depth);
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        xml.writeStartElement(QStringLiteral("array"));
        const QVariantList list = value.toList();
        for (qsizetype i = 0; i < list.size(); ++i)
            if (!writeValue(xml, list[i], path + QLatin1Char('/') + QString::number(i), state, depth + 1))
                return false;
        xml.writeEndElement();
        return true;
    }
    case QMetaType::QString:
        writeString(xml, QStringLiteral("string"), value.toString(), path, state);
        return true;
    case QMetaType::Bool:
        xml.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        xml.writeTextElement(QStringLiteral("integer"), QString::number(value.toLongLong()));
        return true;
    // These can exceed the signed 64-bit range, so they are formatted as unsigned; a detour
    // through qlonglong would turn the upper half negative.
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        xml.writeTextElement(QStringLiteral("integer"), QString::number(value.toULongLong()));
        return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        // A float widens to double without loss, and 17 significant digits are enough for any
        // finite double to read back exactly: 0.1 is written as 0.10000000000000001.
        const double v = value.toDouble();
        QString text;
        if (qIsNaN(v))
            text = QStringLiteral("nan");
        else if (qIsInf(v))
            text = v > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity");
        else if (v == 0 && std::signbit(v))
            text = QStringLiteral("-0"); // QString::number drops the sign of a negative zero
        else
            text = QString::number(v, 'g', 17);
        xml.writeTextElement(QStringLiteral("real"), text);
        return true;
    }
    case QMetaType::QDateTime: {
        const auto text = dateText(value.toDateTime());
        if (!text)
            return state.refuse(path, value.toDateTime().isValid()
                                          ? QStringLiteral("date outside the years 1 to 9999")
                                          : QStringLiteral("invalid date"));
        xml.writeTextElement(QStringLiteral("date"), *text);
        return true;
    }
    case QMetaType::QByteArray:
        xml.writeTextElement(QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()));
        return true;
    default:
        return state.refuse(path, QStringLiteral("value of type %1 cannot be stored in a property list")
                                      .arg(QString::fromLatin1(value.typeName() ? value.typeName() : "invalid")));
    }
}

} // namespace

std::optional<QVariant> PropertyList::fromData(const QByteArray& data, QString* error)
{
    return Reader(data).run(error);
}

std::optional<QVariant> PropertyList::read(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    // Checked before readAll, so that an oversized file is never loaded into memory.
    if (file.size() > kMaxFileSize) {
        if (error)
            *error = QStringLiteral("file too large");
        return std::nullopt;
    }
    return fromData(file.readAll(), error);
}

std::optional<QByteArray> PropertyList::toData(const QVariant& root, QString* error, QStringList* warnings)
{
    WriteState state{error, warnings};
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    // A negative indent means tabs, here one for each level.
    xml.setAutoFormattingIndent(-1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    // Returning here drops the half-written buffer; the reason is already in error through the
    // shared state.
    if (!writeValue(xml, root, QString(), state, 0))
        return std::nullopt;
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError()) {
        state.refuse(QString(), QStringLiteral("the XML could not be written"));
        return std::nullopt;
    }
    return out;
}

bool PropertyList::write(const QString& path, const QVariant& root, QString* error, QStringList* warnings)
{
    // The whole document is built before the disk is touched, so a refused value creates no folder
    // and leaves an existing file as it was.
    auto data = toData(root, error, warnings);
    if (!data)
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    return AtomicFile::write(path, *data, error);
}

} // namespace lumora
