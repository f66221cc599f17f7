#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace lumora {

// What the product-change window offers for the open book: its own reading of the office's
// book index ("BookType", "Size", "Page", "Finish", "ColorSpace", "ProductFilePathKey", the
// definition-file lists and "Product"), the conversion entries of the open book's book
// definition that apply to the book's product ({five code lists, "ConvRule"}), and from them the
// offer: the types into which the book can be converted (the type placeholder first) and, per
// type, the sizes, page counts, finishes and colour spaces. Both files must carry a valid
// checksum; a file that is missing, fails its checksum or is not UTF-8 stops the reading, and
// then there are no lists at all.
class ChangeBookSelectOffer {
public:
    enum class Status { Read, NoBookIndex, NoBookAttributes, NoBookDefinition };
    using DisplayName = std::function<QString(const QString& raw)>;

    // Reads the files' bytes (the book definition's only when the index gave one and the book
    // has attributes). `bookDefinitionPath` is the full path of the open book's book definition.
    Status read(const QString& bookIndexPath, const QVariantMap& bookAttributes, const QString& bookDefinitionPath,
                const DisplayName& displayName);
    // The same from bytes: a null array stands for a file that could not be read.
    Status readFromData(const QByteArray& bookIndex, const QVariantMap& bookAttributes, const QByteArray& bookDefinition,
                        const DisplayName& displayName);

    // The bytes of a definition file when it exists, is not too large and its checksum
    // verifies; a null array otherwise.
    static QByteArray readVerified(const QString& path);

    const QVariantMap& bookIndexDict() const { return bookIndexDict_; }
    const QVariantList& convertsArray() const { return convertsArray_; }
    // "BookType", "Size", "Page", "Finish", "ColorSpace"; empty when the reading stopped.
    const QVariantMap& bookDefinitionDict() const { return bookDefinitionDict_; }
    bool hasOffer() const { return !bookDefinitionDict_.isEmpty(); }

    // The placeholder entry of a level: "BookType", "BookSize", "Finishing", "Page", "ColorSpace".
    static QVariantMap placeholder(const QString& prefix);
    // A code list holds the code itself or "ALL".
    static bool listFits(const QVariant& list, const QString& code);

    // One entry per "conv" of every "converts" element that applies to the book's attributes,
    // in document order; nothing for another root.
    static QVariantList readConverts(const QByteArray& bookDefinition, const QVariantMap& bookAttributes);

private:
    void extendOffer(const QVariantMap& entry);

    QVariantMap bookIndexDict_;
    QVariantList convertsArray_;
    QVariantMap bookDefinitionDict_;
    QVariantList types_, sizes_, pages_, finishes_, colorSpaces_;
};

} // namespace lumora
