/*
 * Reads a book definition in stages: read() checks existence and size, loads the bytes, looks for
 * a kept result, verifies the checksum and passes the bytes to readVerifiedData(), which checks
 * the encoding, parses and builds the nested dictionary. The building is done by small functions,
 * one per element kind, that each() applies to every element of a given name. Coordinates pass
 * through floatFromString and stringFromFloat and come out in one uniform notation, while other
 * attributes stay as written. Successful results are kept in a table shared by all threads under a
 * mutex.
 */
#include "model/bookspec/KROBookSpecReader.h"

#include "foundation/codec/KROSha256.h"
#include "platform/XmlDocument.h"
#include "platform/XmlLibrary.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <QHash>

#include <charconv>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace lumora {

namespace {

// --- attributes ---

QString text(const XmlNode& element, const char* name, const QString& fallback = QString())
{
    // The fallback replaces only a missing attribute. One that is present but empty keeps its
    // empty value, a difference that codeList turns into different lists.
    bool found = false;
    const QString value = element.attributeForName(QLatin1String(name), &found);
    return found ? value : fallback;
}

// A missing attribute has a null text and therefore counts as 0, so a missing coordinate cannot be
// told from a zero one afterwards.
float number(const XmlNode& element, const char* name)
{
    return KROBookSpecReader::floatFromString(text(element, name));
}

// The text is normalised by the round trip through float: attributes "210.0" and "148.50" give
// "{210, 148.5}".
QString pointText(float x, float y)
{
    return QLatin1Char('{') + KROBookSpecReader::stringFromFloat(x) + QLatin1String(", ")
           + KROBookSpecReader::stringFromFloat(y) + QLatin1Char('}');
}

// Position and size are two point texts inside another pair of braces: 0, 0, 210 and 148.5 give
// "{{0, 0}, {210, 148.5}}".
QString rectText(float x, float y, float w, float h)
{
    return QLatin1Char('{') + pointText(x, y) + QLatin1String(", ") + pointText(w, h) + QLatin1Char('}');
}

QString point(const XmlNode& e, const char* x, const char* y) { return pointText(number(e, x), number(e, y)); }

QString rect(const XmlNode& e, const char* x = "x", const char* y = "y", const char* w = "width",
             const char* h = "height")
{
    return rectText(number(e, x), number(e, y), number(e, w), number(e, h));
}

// Gives a null node when there is no such element. Callers test for it and leave the key out,
// which keeps "not given" apart from a rectangle of zeros.
XmlNode first(const XmlNode& parent, const char* name)
{
    const std::vector<XmlNode> found = parent.elementsForName(QLatin1String(name));
    return found.empty() ? XmlNode() : found.front();
}

// With no matching element the list is empty but still there, so readers of the dictionary can
// loop over it without testing for the key.
template <typename Make>
QVariantList each(const XmlNode& parent, const char* name, Make make)
{
    QVariantList list;
    for (const XmlNode& element : parent.elementsForName(QLatin1String(name)))
        list.append(make(element));
    return list;
}

// The five product lists of a page-set, a "converts" or a "conv" element.
void productLists(QVariantMap& into, const XmlNode& e, const QString& fallback)
{
    into.insert(QStringLiteral("BookType"), KROBookSpecReader::codeList(text(e, "booktype", fallback)));
    into.insert(QStringLiteral("Size"), KROBookSpecReader::codeList(text(e, "size", fallback)));
    into.insert(QStringLiteral("Page"), KROBookSpecReader::codeList(text(e, "page", fallback)));
    into.insert(QStringLiteral("Finish"), KROBookSpecReader::codeList(text(e, "finish", fallback)));
    // The colour space falls back to "ALL" whatever fallback the caller chose for the other four
    // lists.
    into.insert(QStringLiteral("ColorSpace"),
                KROBookSpecReader::codeList(text(e, "colorspace", QStringLiteral("ALL"))));
}

// --- data files ---

QVariantMap line(const XmlNode& e)
{
    // Only the coordinates are parsed as numbers; dash, colour and opacity are passed on as
    // unchecked text.
    return {{QStringLiteral("Position1"), point(e, "x1", "y1")},
            {QStringLiteral("Position2"), point(e, "x2", "y2")},
            {QStringLiteral("Dash"), text(e, "dash", QStringLiteral("0"))},
            {QStringLiteral("Color"), text(e, "color", QStringLiteral("000000"))},
            {QStringLiteral("Opacity"), text(e, "opacity", QStringLiteral("0"))}};
}

QVariantMap quadrangle(const XmlNode& e)
{
    return {{QStringLiteral("Rect"), rect(e)},
            {QStringLiteral("Type"), text(e, "type", QStringLiteral("STANDERD"))},
            {QStringLiteral("Dash"), text(e, "dash", QStringLiteral("0"))},
            {QStringLiteral("SColor"), text(e, "s-color", QStringLiteral("000000"))},
            {QStringLiteral("SOpacity"), text(e, "s-opacity", QStringLiteral("0"))},
            {QStringLiteral("FColor"), text(e, "f-color", QStringLiteral("000000"))},
            {QStringLiteral("FOpacity"), text(e, "f-opacity", QStringLiteral("0"))}};
}

// A guide stop without its coordinate cannot snap anywhere: it is left out.
QVariantList guideStops(const XmlNode& datafile, const char* name, const char* coordinate)
{
    QVariantList stops;
    for (const XmlNode& e : datafile.elementsForName(QLatin1String(name))) {
        bool found = false;
        // The coordinate is kept as the file writes it, not normalised as in a rectangle: "12.50"
        // stays "12.50". An attribute that is present but empty is still added as a stop.
        const QString value = e.attributeForName(QLatin1String(coordinate), &found);
        if (found)
            stops.append(value);
    }
    return stops;
}

// Elements that can occur once add their key only when present, and only the first of each name is
// read. Repeatable ones always add a list, empty if need be. A reader must therefore test for keys
// such as "FinishArea" or "WhiteBase" but not for "Flip" or "WBLine".
QVariantMap dataFile(const XmlNode& e)
{
    QVariantMap d;
    d.insert(QStringLiteral("DataFile_ID"), text(e, "id"));
    d.insert(QStringLiteral("DataFile_FilePath"), text(e, "filepath", QString(QLatin1String(""))));
    d.insert(QStringLiteral("removable"), text(e, "removable", QStringLiteral("false")));
    if (const XmlNode name = first(e, "name"); !name.isNull())
        d.insert(QStringLiteral("DataFile_Name"), name.stringValue());
    if (const XmlNode wb = first(e, "whitebase"); !wb.isNull()) {
        d.insert(QStringLiteral("WhiteBase"),
                 QVariantMap{{QStringLiteral("Size"), point(wb, "width", "height")},
                             {QStringLiteral("DPI"), text(wb, "dpi")},
                             {QStringLiteral("OriginCoord"), point(wb, "origin-x", "origin-y")}});
    }
    d.insert(QStringLiteral("Flip"), each(e, "flip", [](const XmlNode& f) {
                 return QVariantMap{{QStringLiteral("Flip_Area"), rect(f)},
                                    {QStringLiteral("Flip_Name"), f.stringValue()}};
             }));
    d.insert(QStringLiteral("Proof"), each(e, "proof-area", [](const XmlNode& p) {
                 return QVariantMap{{QStringLiteral("Proof-Area"), rect(p)},
                                    {QStringLiteral("ProofArea-Name"), p.stringValue()}};
             }));
    d.insert(QStringLiteral("HGuideLineStop"), guideStops(e, "h-guideline-stop", "y"));
    d.insert(QStringLiteral("VGuideLineStop"), guideStops(e, "v-guideline-stop", "x"));
    if (const XmlNode finish = first(e, "finish-area"); !finish.isNull())
        d.insert(QStringLiteral("FinishArea"), rect(finish));
    if (const XmlNode adsorb = first(e, "adsorb"); !adsorb.isNull()) {
        // The four sides have no default: a side that is not given is stored as a null text, not
        // as "0".
        d.insert(QStringLiteral("Adsorb"), QVariantMap{{QStringLiteral("Left"), text(adsorb, "left")},
                                                       {QStringLiteral("Right"), text(adsorb, "right")},
                                                       {QStringLiteral("Top"), text(adsorb, "top")},
                                                       {QStringLiteral("Bottom"), text(adsorb, "bottom")}});
    }
    d.insert(QStringLiteral("FillArea"), each(e, "fill-area", [](const XmlNode& f) { return rect(f); }));
    // The key "BoxArea" occurs on two levels: outside it is the list of boxes, inside each box it
    // is the text of the boxid attribute.
    d.insert(QStringLiteral("BoxArea"), each(e, "box-area", [](const XmlNode& box) {
                 return QVariantMap{
                     {QStringLiteral("BoxArea"), text(box, "boxid")},
                     {QStringLiteral("BoxAreaName"), text(box, "name")},
                     {QStringLiteral("BoxMountArea"), each(box, "box-mount-area", [](const XmlNode& m) {
                          return QVariantMap{
                              {QStringLiteral("Offset"), text(m, "offset")},
                              {QStringLiteral("BoxMountAreaBox"), rect(m)},
                              {QStringLiteral("BoxMountAreaMax"), rect(m, "max-x", "max-y", "max-width", "max-height")}};
                      })}};
             }));
    d.insert(QStringLiteral("WBLine"), each(e, "wb-line", line));
    d.insert(QStringLiteral("WBQuadrangle"), each(e, "wb-quadrangle", quadrangle));
    if (const XmlNode pdf = first(e, "pdf-pagesize"); !pdf.isNull()) {
        d.insert(QStringLiteral("PDFPageSize"),
                 QVariantMap{{QStringLiteral("Size"), point(pdf, "width", "height")},
                             {QStringLiteral("Offset"), point(pdf, "offset-x", "offset-y")}});
    }
    d.insert(QStringLiteral("PDFLine"), each(e, "pdf-line", line));
    d.insert(QStringLiteral("PDFQuadrangle"), each(e, "pdf-quadrangle", quadrangle));
    d.insert(QStringLiteral("PreviewStamp"), each(e, "preview-stamp", [](const XmlNode& s) {
                 return QVariantMap{{QStringLiteral("filepath"), text(s, "filepath", QString(QLatin1String("")))},
                                    {QStringLiteral("x"), text(s, "x", QString(QLatin1String("")))},
                                    {QStringLiteral("y"), text(s, "y", QString(QLatin1String("")))},
                                    {QStringLiteral("repeat"), text(s, "repeat", QStringLiteral("none"))}};
             }));
    return d;
}

// --- page-sets and conversion rules ---

QVariantMap pageSet(const XmlNode& e)
{
    QVariantMap set;
    // The null fallback makes a list that is not given empty, whereas in the conversion rules the
    // same gap becomes "ALL". ColorSpace is the exception and becomes "ALL" here too.
    productLists(set, e, QString());
    set.insert(QStringLiteral("Document"), each(e, "document", [](const XmlNode& doc) {
                   return QVariantMap{{QStringLiteral("Document_File"), text(doc, "file")},
                                      {QStringLiteral("Document_IOFileName"), text(doc, "iofilename")},
                                      {QStringLiteral("Document_PDFTitle"), text(doc, "pdftitle")},
                                      {QStringLiteral("Document_Name"), doc.stringValue()}};
               }));
    return set;
}

QVariantMap converts(const XmlNode& e)
{
    QVariantMap c;
    productLists(c, e, QStringLiteral("ALL"));
    c.insert(QStringLiteral("Conv"), each(e, "conv", [](const XmlNode& conv) {
                 QVariantMap d;
                 // Each conv gets its own defaults and inherits nothing from the element around
                 // it: with size="A" on converts and no size on conv, the inner list is "ALL", not
                 // "A".
                 productLists(d, conv, QStringLiteral("ALL"));
                 d.insert(QStringLiteral("ConvRule"), each(conv, "conv-rule", [](const XmlNode& rule) {
                              return QVariantMap{
                                  {QStringLiteral("ConvRule_From"), text(rule, "from", QString(QLatin1String("")))},
                                  {QStringLiteral("ConvRule_To"), text(rule, "to", QString(QLatin1String("")))},
                                  {QStringLiteral("ConvRule_NoConvert"), text(rule, "noconvert", QStringLiteral("false"))}};
                          }));
                 return d;
             }));
    return c;
}

// Books are made from the same few definitions again and again (every open, every new book):
// the dictionary of bytes already verified and read is kept per path, and used only for the very
// same bytes checked with the same placeholder, so a file that changed in any way is read afresh.
struct ReadDefinition {
    QByteArray bytes;
    std::string placeholder;
    QVariantMap definition;
};
// A limit on entries, not bytes; each entry holds the complete file content besides its
// dictionary.
constexpr qsizetype kMaxKeptDefinitions = 8;
std::mutex readDefinitionsMutex;

// Takes no lock itself, so callers must hold readDefinitionsMutex for as long as they use the
// reference. The table is never deleted and remains usable while static objects are being
// destroyed at exit.
QHash<QString, ReadDefinition>& readDefinitions()
{
    static auto* table = new QHash<QString, ReadDefinition>;
    return *table;
}

// The path only finds the entry; the full byte comparison decides whether it still applies. The
// dictionary is returned by value, so it stays valid after the lock is released and changes made
// by the caller do not reach the kept one.
std::optional<QVariantMap> keptDefinition(const QString& path, const QByteArray& bytes, const std::string& placeholder)
{
    std::lock_guard lock(readDefinitionsMutex);
    const auto it = readDefinitions().constFind(path);
    if (it == readDefinitions().cend() || it->bytes != bytes || it->placeholder != placeholder)
        return std::nullopt;
    return it->definition;
}

void keepDefinition(const QString& path, const QByteArray& bytes, const std::string& placeholder,
                    const QVariantMap& definition)
{
    std::lock_guard lock(readDefinitionsMutex);
    QHash<QString, ReadDefinition>& table = readDefinitions();
    // A ninth path empties the whole table before it is added, leaving one entry. A path already
    // in the table just has its entry replaced, even when the table is full.
    if (table.size() >= kMaxKeptDefinitions && !table.contains(path))
        table.clear();
    table.insert(path, ReadDefinition{bytes, placeholder, definition});
}

// Callers may pass a null errorKey when they do not need the reason.
bool fail(QString* errorKey, const char* key)
{
    if (errorKey)
        *errorKey = QLatin1String(key);
    return false;
}

} // namespace

std::optional<QVariantMap> KROBookSpecReader::read(const QString& path, QString* errorKey)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        fail(errorKey, kErrorFailed);
        return std::nullopt;
    }
    // Checked before reading, so an oversized file is never loaded into memory. A file of exactly
    // the maximum size is accepted.
    if (info.size() > XmlLibrary::kMaxInputSize) {
        fail(errorKey, kErrorReadFailed);
        return std::nullopt;
    }
    // The bytes that were verified are the bytes that are parsed.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(errorKey, kErrorFailed);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // readAll has no failure result of its own and may return only part of the file; the device's
    // error state is what shows it.
    if (file.error() != QFileDevice::NoError) {
        fail(errorKey, kErrorFailed);
        return std::nullopt;
    }
    // Fetched once, so the lookup and the entry stored later carry the same value.
    const std::string placeholder = KROSha256::checksumPlaceholder();
    // A hit skips both the checksum and the parsing. That is sound because entries are added only
    // after both succeeded for identical bytes and placeholder.
    if (std::optional<QVariantMap> kept = keptDefinition(path, bytes, placeholder))
        return kept;
    if (!KROSha256::checkXmlSHA256FromData(bytes.constData(), bytes.size())) {
        fail(errorKey, kErrorFailed);
        return std::nullopt;
    }
    std::optional<QVariantMap> definition = readVerifiedData(bytes, errorKey);
    // Failures are not kept, so a bad file is checked again on each call.
    if (definition)
        keepDefinition(path, bytes, placeholder, *definition);
    return definition;
}

std::optional<QVariantMap> KROBookSpecReader::readVerifiedData(const QByteArray& bytes, QString* errorKey)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Decoded only to set the error state asked for next; the parser gets the original bytes, so
    // the text itself is not used.
    const QString decoded = utf8.decode(bytes);
    if (utf8.hasError()) {
        fail(errorKey, kErrorReadFailed);
        return std::nullopt;
    }
    (void)decoded;
    XmlDocument::Options options;
    options.tidy = true;
    const std::unique_ptr<XmlDocument> document = XmlDocument::fromData(bytes, options);
    // A document that could not be built becomes a null root and ends in the same error as a wrong
    // root name.
    const XmlNode root = document ? document->rootElement() : XmlNode();
    if (root.isNull() || root.name() != QLatin1String("bookspec")) {
        fail(errorKey, kErrorReadFailed);
        return std::nullopt;
    }

    QVariantMap definition;
    definition.insert(QStringLiteral("BookSpec_ID"), text(root, "id"));
    definition.insert(QStringLiteral("BookSpec_Version"), text(root, "version"));
    definition.insert(QStringLiteral("BookSpec_Checksum"), text(root, "checksum"));
    // "DataFile" is missing altogether when there is no files element, unlike the two lists below,
    // which are always inserted.
    if (const XmlNode files = first(root, "files"); !files.isNull())
        definition.insert(QStringLiteral("DataFile"), each(files, "datafile", dataFile));
    definition.insert(QStringLiteral("Page_Set"), each(root, "page-set", pageSet));
    definition.insert(QStringLiteral("Converts"), each(root, "converts", converts));
    return definition;
}

QString KROBookSpecReader::stringFromFloat(float value)
{
    char buffer[32];
    // Without a format argument to_chars picks the shorter of plain and exponent notation, so 1000
    // stays "1000" but 100000 becomes "1e+05"; whoever parses these texts must accept exponents.
    // The longest result for a float fits well within 32 characters, so the error code needs no
    // test.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

float KROBookSpecReader::floatFromString(const QString& text)
{
    // Characters outside Latin-1 turn into "?", which ends the number like other foreign
    // characters do.
    const QByteArray latin = text.toLatin1();
    const char* p = latin.constData();
    const char* end = p + latin.size();
    // from_chars accepts neither leading white space nor a plus sign, so both are stepped over
    // first. It also ignores the locale: the decimal sign is a point everywhere, and "12,5" reads
    // as 12.
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
    if (p < end && *p == '+')
        ++p;
    float value = 0;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    // "12.5mm" gives 12.5 because trailing text is no error. "abc" has no number and "1e99"
    // exceeds the range, so both give 0; "inf" and "nan" do parse and are turned away by the
    // isfinite test.
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0;
    return value;
}

QVariantList KROBookSpecReader::codeList(const QString& text)
{
    QVariantList codes;
    // Null means the attribute was absent and gives no codes. An empty but present text goes on to
    // split and gives one empty code; likewise "A,,B" gives three codes and "A, B" keeps the blank
    // before B.
    if (text.isNull())
        return codes;
    for (const QString& code : text.split(QLatin1Char(',')))
        codes.append(code);
    return codes;
}

// Works on the element itself, not on the dictionary from read(), where the from and to values are
// still whole texts.
QVariantList KROBookSpecReader::convRuleCodeLists(const XmlNode& conv)
{
    return each(conv, "conv-rule", [](const XmlNode& rule) {
        bool found = false;
        const QString noConvert = rule.attributeForName(QStringLiteral("noconvert"), &found);
        return QVariantMap{{QStringLiteral("ConvRule_From"), codeList(rule.attributeForName(QStringLiteral("from")))},
                           {QStringLiteral("ConvRule_To"), codeList(rule.attributeForName(QStringLiteral("to")))},
                           {QStringLiteral("ConvRule_NoConvert"), found ? noConvert : QStringLiteral("false")}};
    });
}

} // namespace lumora
