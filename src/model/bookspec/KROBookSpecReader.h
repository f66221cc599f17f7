#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace lumora {

class XmlNode;

// Turns a book-definition file (root "bookspec") into the book-definition dictionary: the
// root's "BookSpec_ID", "BookSpec_Version" and "BookSpec_Checksum", "DataFile" (the page layouts),
// "Page_Set" (which layouts make up the book for which product) and "Converts" (conversion
// rules). Values are texts, lists and dictionaries; numbers the reader parses are taken in single
// precision and written back as "{x, y}", "{w, h}" and "{{x, y}, {w, h}}" in their shortest form.
// Attributes with a default get it when missing; the lists of a data file are always present.
class KROBookSpecReader {
public:
    KROBookSpecReader() = delete;

    static constexpr const char* kErrorFailed = "STR_LANG_ERR_XML_FAILED";
    static constexpr const char* kErrorReadFailed = "STR_LANG_ERR_XML_READ_FAILED";

    // The dictionary of the file, its checksum verified first. Nothing on failure, with the text
    // key of the failure: kErrorFailed for a missing file or a checksum that does not verify,
    // kErrorReadFailed for text that is not UTF-8, XML that cannot be repaired or another root.
    static std::optional<QVariantMap> read(const QString& path, QString* errorKey = nullptr);
    // The same for a document already verified; malformed markup is repaired where it can be.
    static std::optional<QVariantMap> readVerifiedData(const QByteArray& document, QString* errorKey = nullptr);

    // The shortest decimal text that reads back as the same single-precision value.
    static QString stringFromFloat(float value);
    // A number as the file gives it: leading white space and a sign allowed, reading stops at the
    // first character that cannot continue it; 0 when there is no finite number.
    static float floatFromString(const QString& text);
    // A list attribute: the codes between commas, nothing trimmed.
    static QVariantList codeList(const QString& text);
    // The rules of a "conv" element with their lists split into codes: "ConvRule_From",
    // "ConvRule_To" and "ConvRule_NoConvert" ("false" when the attribute is absent).
    static QVariantList convRuleCodeLists(const XmlNode& conv);
};

} // namespace lumora
