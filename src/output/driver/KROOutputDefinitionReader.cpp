/*
 * Reads two kinds of XML definition file, order forms and XML formats, into Qt lists. Both readers
 * clear their output lists first and then call loadDefinition, so any status but Read leaves the
 * lists empty. Parameter texts are expanded by the caller's resolver or by AppServices and then
 * escaped. An XML format has its values filled in at once, while an order form keeps each item
 * apart from its parameters, as KROInfoPageText::itemBytes expects them.
 */
#include "output/driver/KROOutputDefinitionReader.h"

#include "foundation/AppServices.h"
#include "foundation/codec/KROSha256.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/SafePath.h"
#include "platform/UserDefaults.h"
#include "platform/XmlDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace lumora {

namespace {

// Definition files are small; anything far larger is no definition.
constexpr qint64 kMaxDefinitionBytes = 8ll * 1024 * 1024;

// The expanded parameter text. A value that expands to nothing is an empty text that still
// takes its own place: leaving it out would shift every later value into the wrong place.
QString expandDefinitionParam(const QString& text, const KROOutputDefinitionReader::ParamResolver& resolver)
{
    // The caller's resolver wins; without one AppServices expands the text, and without services
    // the text is used as written.
    const AppServices* services = AppServices::instance();
    const std::optional<QString> value = resolver ? resolver(text)
                                         : services ? services->getStrFromParamElement(text)
                                                    : std::optional(text);
    return value.value_or(QString(QLatin1String("")));
}

QString expandedAttribute(const XmlNode& node, const char* name, const KROOutputDefinitionReader::ParamResolver& resolver)
{
    return expandDefinitionParam(node.attributeForName(QLatin1String(name)), resolver);
}

// Reads, verifies and parses; the root element's name must be `rootName`.
KROOutputDefinitionReader::Status loadDefinition(const QString& path, const char* rootName,
                                                 std::unique_ptr<XmlDocument>* document)
{
    using Status = KROOutputDefinitionReader::Status;
    // Missing covers a file that is absent, cannot be read or fails its checksum. Unreadable means
    // the checksum matched but the content cannot be used.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return Status::Missing;
    // A file above the limit is never parsed; its checksum only decides which status is reported.
    if (info.size() > kMaxDefinitionBytes)
        return KROSha256::checkXmlSHA256(path) ? Status::Unreadable : Status::Missing;
    // Read once: the bytes checked are the bytes parsed.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::Missing;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || !KROSha256::checkXmlSHA256FromData(bytes.constData(), bytes.size()))
        return Status::Missing;
    // The size is tested again on the bytes in hand, because the file may have grown since its
    // size was queried.
    if (bytes.size() > kMaxDefinitionBytes)
        return Status::Unreadable;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    // Bytes that are not valid UTF-8 are rejected here, so the parser does not get text with
    // replacement characters.
    if (decoder.hasError())
        return Status::Unreadable;
    XmlDocument::Options options;
    options.tidy = true;
    *document = XmlDocument::fromData(text.toUtf8(), options);
    if (!*document || (*document)->rootElement().isNull())
        return Status::Unreadable;
    if ((*document)->rootElement().name() != QLatin1String(rootName))
        return Status::WrongRoot;
    return Status::Read;
}

QString firstChildText(const XmlNode& node, const char* name)
{
    const std::vector<XmlNode> children = node.elementsForName(QLatin1String(name));
    // Only the first child of that name counts, and a missing one gives an empty text.
    return children.empty() ? QString(QLatin1String("")) : children.front().stringValue();
}

} // namespace

QString KROOutputDefinitionReader::definitionPath(const QString& defaultsKey)
{
    QString relative = UserDefaults::standard().string(defaultsKey);
    // A stored "/forms/a.xml" is taken as "forms/a.xml" below the XML root folder, not as an
    // absolute path.
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    if (relative.isEmpty())
        return {};
    // A path that cannot be joined gives an empty string, which loadDefinition reports as Missing.
    return safeJoinPath(KROUtilsPaths::xmlRootFolderPath(), relative, true).value_or(QString());
}

KROOutputDefinitionReader::Status KROOutputDefinitionReader::readOrderForm(const QString& path, QVariantList* fonts,
                                                                           QVariantList* items,
                                                                           const ParamResolver& resolver)
{
    fonts->clear();
    items->clear();
    std::unique_ptr<XmlDocument> document;
    const Status status = loadDefinition(path, "orderform", &document);
    if (status != Status::Read)
        return status;
    const XmlNode root = document->rootElement();
    for (const XmlNode& font : root.elementsForName(QStringLiteral("font"))) {
        QVariantMap record;
        // Each record gets all six keys, even when the font element lacks some of the attributes.
        for (const char* key : {"id", "name", "subtype", "encoding", "descendantfonts", "fontdescriptor"})
            record.insert(QLatin1String(key), expandedAttribute(font, key, resolver));
        fonts->append(record);
    }
    for (const XmlNode& stream : root.elementsForName(QStringLiteral("stream"))) {
        QVariantList params;
        for (const XmlNode& param : stream.elementsForName(QStringLiteral("param"))) {
            const QString text = param.stringValue();
            QString value = expandDefinitionParam(text, resolver);
            // The account's id is sent without its mail domain.
            if (text == QLatin1String("%userid")) {
                const qsizetype at = value.indexOf(QLatin1Char('@'));
                if (at >= 0)
                    value.truncate(at);
            }
            bool found = false;
            const QString encodingText = param.attributeForName(QStringLiteral("encoding"), &found);
            bool numeric = false;
            // " 932 " gives 932. A missing or non-numeric attribute is stored as -1, which makes
            // itemBytes fall back to the language's code page or Shift_JIS.
            const int encoding = encodingText.trimmed().toInt(&numeric);
            params.append(QVariantMap{{QStringLiteral("param"), pdfStrFromXmlDefinedStr(escapePdfString(value))},
                                      {QStringLiteral("encoding"), found && numeric ? encoding : -1}});
        }
        // The item's text does not go through escapePdfString; only the parameter values do.
        items->append(QVariantMap{{QStringLiteral("item"), pdfStrFromXmlDefinedStr(firstChildText(stream, "item"))},
                                  {QStringLiteral("param"), params}});
    }
    return Status::Read;
}

KROOutputDefinitionReader::Status KROOutputDefinitionReader::readXmlFormat(const QString& path, bool removeSurplus,
                                                                           QStringList* fragments,
                                                                           const ParamResolver& resolver)
{
    fragments->clear();
    std::unique_ptr<XmlDocument> document;
    const Status status = loadDefinition(path, "xmlformat", &document);
    if (status != Status::Read)
        return status;
    for (const XmlNode& stream : document->rootElement().elementsForName(QStringLiteral("stream"))) {
        QStringList params;
        // The values are collected in document order, which is the order in which the placeholders
        // use them up.
        for (const XmlNode& param : stream.elementsForName(QStringLiteral("param")))
            params << KROUtilsFiles::escapeXmlString(expandDefinitionParam(param.stringValue(), resolver));
        const QString filled = fillXmlPlaceholders(firstChildText(stream, "item"), params, removeSurplus);
        fragments->append(xmlStrFromXmlDefinedStr(filled));
    }
    return Status::Read;
}

QString KROOutputDefinitionReader::pdfStrFromXmlDefinedStr(const QString& text)
{
    return KROUtilsFiles::pdfStrFromXmlDefinedStr(text);
}

QString KROOutputDefinitionReader::escapePdfString(const QString& text)
{
    return KROUtilsFiles::escapePdfString(text);
}

// Resolves backslash pairs in one pass from the left, so two backslashes followed by "n" give one
// backslash and an "n", not a line break. A single backslash at the very end is kept.
QString KROOutputDefinitionReader::xmlStrFromXmlDefinedStr(const QString& text)
{
    QString out = QLatin1String("");
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(i + 1);
        switch (next.unicode()) {
        case 'r': out += QLatin1Char('\r'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case '\'':
        case '?':
        case '\\': out += next; break;
        default: out += c; out += next; // no rule for the pair: kept as written
        }
        // Steps over the second character of the pair, so an escaped backslash cannot start
        // another pair.
        ++i;
    }
    return out;
}

// A placeholder is a percent sign with whatever character follows it, so "%d" and "%%" each use up
// a parameter just as "%s" does. With the one parameter "5", "%s-%s" becomes "5-" when
// removeSurplus is set and "5-%s" when it is not. Inserted values are not scanned again, so a
// percent sign inside one is left alone.
QString KROOutputDefinitionReader::fillXmlPlaceholders(const QString& item, const QStringList& params,
                                                       bool removeSurplus)
{
    QString out = QLatin1String("");
    out.reserve(item.size() + 64);
    qsizetype next = 0;
    for (qsizetype i = 0; i < item.size(); ++i) {
        if (item.at(i) != QLatin1Char('%')) {
            out += item.at(i);
            continue;
        }
        // A percent sign at the very end has no second character and is a placeholder by itself.
        const qsizetype width = i + 1 < item.size() ? 2 : 1;
        if (next < params.size())
            out += params.at(next++);
        else if (!removeSurplus)
            out += item.mid(i, width);
        // The loop's own increment takes the remaining step past the placeholder.
        i += width - 1;
    }
    return out;
}

} // namespace lumora
