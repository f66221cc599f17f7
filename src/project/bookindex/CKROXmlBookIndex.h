#pragma once

#include "project/bookindex/KROBookRecords.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace lumora {

// Reads the service's book index (root "bookindex"): the product attributes, the definition
// files of each product and the products with their prices. Also reads the conversion rules and
// the page areas of a book definition. Entries are keyed dictionaries ("BookType_Code",
// "BookSize_Set", "FilePath", ...) so that callers and the user defaults see one form.
// No reader here verifies a checksum: the files' other readers do.
class CKROXmlBookIndex {
public:
    // Fills the lists and the index dictionary. False only when the file cannot be read as UTF-8
    // text; a document with another root reads as empty.
    bool ReadXMLFile(const QString& path);

    // The whole book index as the product choice reads it, from the bytes of a file whose
    // checksum the caller has verified: every section with its step-file entries, cover finishes
    // and templates; a missing attribute or item text leaves its key out. Display names come from
    // `displayName` (the raw text when it gives an empty text). Nothing when the bytes are not
    // UTF-8 or do not parse; an empty dictionary for a document with another root.
    using DisplayName = std::function<QString(const QString& raw)>;
    static std::optional<QVariantMap> readBookIndexDictionary(const QByteArray& data, const DisplayName& displayName);

    // The "FilePath" of the first "spec" entry that fits the product; "" when none does.
    QString GetBookSpecFilePath(const CBookInfo& book) const;
    // The rules of the given product's book definition that apply to the current product of
    // the user defaults; nothing when the file cannot be read or no "conv" applies.
    std::optional<QVariantList> ReadConvRuleInfo(const CBookInfo& book) const;
    // The areas of the data file `dataFileId` of a book definition; empty when none.
    static QVariantMap GetSpecPageInfo(const QString& specPath, const QString& dataFileId);
    // Makes the product the current one: its definition-file paths and "BookAttributes".
    void setUserDefault(const TKROXMLValue& bookType, const TKROXMLValue& size, const TKROXMLValue& page,
                        const TKROXMLValue& finish, const TKROColorSpace& colorSpace) const;

    // Whether a definition-file entry fits the product (exact comparison, "ALL" fits all; an
    // empty page or finish code fits only "ALL").
    static bool definitionFileFits(const QVariantMap& entry, const CBookInfo& book);
    // Whether a rule's "ConvRule_NoConvert" switches it off.
    static bool isNoConvert(const QVariantMap& rule);

    const QVariantList& bookTypes() const { return bookTypes_; }
    const QVariantList& sizeSets() const { return sizeSets_; }
    const QVariantList& pageSets() const { return pageSets_; }
    const QVariantList& finishSets() const { return finishSets_; }
    const QVariantList& colorSpaceSets() const { return colorSpaceSets_; }
    const QVariantMap& indexDictionary() const { return index_; }

private:
    QVariantList bookTypes_;
    QVariantList sizeSets_;
    QVariantList pageSets_;
    QVariantList finishSets_;
    QVariantList colorSpaceSets_;
    QVariantMap index_;
};

} // namespace lumora
