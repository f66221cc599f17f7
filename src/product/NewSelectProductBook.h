#pragma once

#include <QString>
#include <QVariantMap>

namespace lumora {

// The chosen product as the product-selection window stores it: the book-attributes record and
// the definition-file paths the book index gives for the chosen type, size, page count, finish
// and the colour space they imply. A code list of the index holds a code when one element equals
// it or is "ALL"; the first fitting entry in file order is taken.
class NewSelectProductBook {
public:
    struct Choice {
        QString bookType;
        QString size;
        QString page;
        QString finish;
    };
    struct Result {
        bool hasColorSpace = false;
        // "BookAttributes" as it is to be stored whole.
        QVariantMap bookAttributes;
        // "BookSpecFilePath", "OrderFormFilePath", "XMLFormatFilePath", "UIFilePath": only those
        // a fitting entry gives (the others keep their stored value).
        QVariantMap definitionPaths;
    };

    NewSelectProductBook() = delete;

    static Result compute(const QVariantMap& bookIndex, const Choice& choice);
    // Writes the result into the user defaults and the proof-book information ("BookQueueID"
    // -1, "AutoLinkage" NO), then synchronises.
    static void store(const Result& result);
    // Whether `list` holds `code`. A list the index does not give at all (absent key) does not
    // restrict: the shell's index reader gives "UI" entries only their type, size and page lists.
    static bool listHolds(const QVariantMap& entry, const QString& listKey, const QString& code);
};

} // namespace lumora
