#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace lumora {

// The chosen product of the product-change window: per level the code and raw value of the
// chosen entry (the colour space also its profile file). A level never handled has no value; a
// level chosen through an empty list has empty texts.
struct ChangeBookChoice {
    struct Value {
        QString code;
        QString raw;
    };
    std::optional<Value> bookType, size, page, finish;
    std::optional<Value> colorSpace;
    QString colorSpaceFile;
};

// The three results of a product change, from the window's book index and conversion entries:
// the user-default entries of the new product (the four definition-file paths and
// "BookAttributes"), the page documents of the page set of its book definition that fits, and the
// conversion rules of the first conversion entry that fits.
class ChangeBookSelectResult {
public:
    // Reads a book definition's bytes by its stored path (relative to the definition folder); a
    // null array when it cannot be read or fails its checksum.
    using ReadDefinition = std::function<QByteArray(const QString& storedPath)>;

    static QVariantMap userDefaultDict(const QVariantMap& bookIndex, const ChangeBookChoice& choice);
    // Nothing when no book definition fits or it cannot be read; an empty list when no page set fits.
    static std::optional<QVariantList> documentArray(const QVariantMap& userDefaults, const ReadDefinition& read);
    // Nothing when no conversion entry fits.
    static std::optional<QVariantList> convRuleArray(const QVariantList& converts, const QVariantMap& bookAttributes);
    // The page documents of the first fitting page set of a book definition's bytes.
    static QVariantList documentsOfDefinition(const QByteArray& bookDefinition, const QVariantMap& bookAttributes);
};

} // namespace lumora
