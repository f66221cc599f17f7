#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

namespace lumora {

// Readers of the two checksummed definition files the print PDF is made from besides its pages:
// the order form (root "orderform": the info page's fonts and its content items with "%s"
// parameters) and the XML format (root "xmlformat": the PDF's XML metadata, fragments with
// "%"-and-one-character placeholders). Both are untrusted input: a file is read only when its
// checksum verifies, and parameter values are put into the templates in one left-to-right pass,
// so that a value is never searched again for placeholders ("50%" stays "50%").
//
// Results:
//   fonts  one QVariantMap per "font": "id", "name", "subtype", "encoding", "descendantfonts",
//          "fontdescriptor" (expanded texts; the last two empty for a simple font);
//   items  one QVariantMap per order-form "stream": "item" (the text after processing A) and
//          "param" (a list of {"param": prepared text, "encoding": code page, -1 when not given});
//   fragments  one finished XML text per XML-format "stream".
class KROOutputDefinitionReader {
public:
    KROOutputDefinitionReader() = delete;

    enum class Status {
        Read,
        Missing,    // no such file, or its checksum does not verify
        Unreadable, // not UTF-8 text or not XML
        WrongRoot   // another root element: nothing read
    };

    // The definition folder joined with the relative path the user defaults hold under `key`
    // ("OrderFormFilePath", "XMLFormatFilePath"); empty when none is set or it would leave the
    // folder.
    static QString definitionPath(const QString& defaultsKey);

    // A definition parameter's value ("%name", "#..."); nothing is an empty text in its place. Without
    // one the application's named values answer.
    using ParamResolver = std::function<std::optional<QString>(const QString& param)>;

    // The lists are emptied first, so reading twice leaves one copy.
    static Status readOrderForm(const QString& path, QVariantList* fonts, QVariantList* items,
                                const ParamResolver& resolver = {});
    // With `removeSurplus` a placeholder left over once the parameters ran out is removed (both
    // characters); otherwise it stays as it is.
    static Status readXmlFormat(const QString& path, bool removeSurplus, QStringList* fragments,
                                const ParamResolver& resolver = {});

    // --- the text rules, exposed for their tests ---
    // Processing A: "\'", "\?", "\\", "\n", "\r", "\t" resolved; before any other character the
    // backslash is dropped; a trailing backslash is dropped.
    static QString pdfStrFromXmlDefinedStr(const QString& text);
    // "(" -> "\\(", ")" -> "\\)", "\" -> "\\\\": what processing A turns into PDF string escapes.
    static QString escapePdfString(const QString& text);
    // Processing B: "\r", "\n", "\t", "\'", "\?", "\\" resolved from left to right; a backslash
    // before any other character, or at the end, stays with what follows it.
    static QString xmlStrFromXmlDefinedStr(const QString& text);
    // Each "%" and the character after it, from the left, replaced by the next parameter; the
    // parameters' own text is never searched.
    static QString fillXmlPlaceholders(const QString& item, const QStringList& params, bool removeSurplus);
};

} // namespace lumora
