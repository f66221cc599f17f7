#pragma once

#include "project/bookindex/KROBookRecords.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace lumora {

class CKROXmlBookIndex;
class KROAlbumObject;

// Rebuilds the product of a project file from its six book strings (file id, book type, size,
// page, finish, colour space): looks the codes up in the book index, makes the product the
// current one in the user defaults and creates the empty album of its book definition.
// The file engine's project reader owns the album it hands back.
class KRONewBookRecord {
public:
    static constexpr int kBookVersion = 17;

    // The album of the book, or nothing. A failure leaves the current product of the user
    // defaults as it was, also when the book definition fails after the product was written,
    // so the still open book keeps saving its own product.
    // `finishRefused`, when given, tells whether the product offers everything but the book's
    // finish. With `adoptOfferedFinish` such a book takes the product's first finish instead (a
    // template, whose finish the product choice decides anyway).
    static std::unique_ptr<KROAlbumObject> CreateBook(const QStringList& bookStrings, bool adoptOfferedFinish = false,
                                                      bool* finishRefused = nullptr);

    // Index lookups: codes compare without regard to ASCII case; the value takes the code as the
    // index writes it and the item's raw text.
    static bool SetBookTypeData(const QString& bookType, TKROXMLValue& value, const CKROXmlBookIndex& index);
    static bool SetBookSizeData(const QString& bookType, const QString& size, TKROXMLValue& value,
                                const CKROXmlBookIndex& index);
    static bool SetBookPageData(const QString& bookType, const QString& size, const QString& page,
                                TKROXMLValue& value, const CKROXmlBookIndex& index);
    static bool SetBookFinishData(const QString& bookType, const QString& size, const QString& page,
                                  const QString& finish, TKROXMLValue& value, const CKROXmlBookIndex& index);
    static bool SetBookColorSpaceData(const QString& bookType, const QString& size, const QString& page,
                                      const QString& finish, const QString& colorSpace, TKROColorSpace& value,
                                      const CKROXmlBookIndex& index);

    // The album of the current product's book definition with the file id; nothing when the
    // user defaults name no book definition or it cannot be read.
    static std::unique_ptr<KROAlbumObject> CreateProject(const QString& fileId);

    // The book strings of an older project with current codes; always six strings.
    static QStringList GetNewBookCode(const QStringList& bookStrings);
    static int GetBookVersion() { return kBookVersion; }
};

} // namespace lumora
