#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace lumora {

class ProductSelectionHost;

// The readers of the product-selection step files: small UTF-8 XML files the book index names
// (book type, size, finish, page, product picture, template). Only the root's element children
// are read; the files carry no checksum. Every path they give is relative to the definition
// folder and is confined to it.
class NewSelectStepFiles {
public:
    // Shows a read failure: the text key of the message and the file's full path.
    using Alert = std::function<void(const char* messageKey, const QString& path)>;

    NewSelectStepFiles() = delete;

    // The definition-file alert through the host: "STR_LANG_ERR_XML_TITLE", the message key as a
    // format of the path, "STR_LANG_ERR_XML_OK_BTN".
    static Alert hostAlert(ProductSelectionHost* host);

    // The first book-index entry of `listKey` whose fields equal `match`; for the lists of plain
    // paths ("BookTypeFilePathKey", "TemplateFilePathKey") the first path. Empty when none.
    static QString stepFilePath(const QVariantMap& bookIndex, const QString& listKey, const QVariantMap& match = {});

    // Each reader: nothing when the index names no file (no message), or after the alert when the
    // file is missing or unreadable.
    // {"key": type codes, "booktype", "booktype_bg", "booktype_bg2": code -> path}; nothing also
    // for a file without "item".
    static std::optional<QVariantMap> readBookTypeFile(const QVariantMap& bookIndex, const Alert& alert);
    // {"key": shape keys, "booksize": [{"keyArray", "filePathArray", "filepath"}]}; with a shape
    // only the shapes of that key or "ALL".
    static std::optional<QVariantMap> readSizeFile(const QVariantMap& bookIndex, const QString& bookType,
                                                   const QString& shape, const Alert& alert);
    // {"keyArray", "filePathArray", "bookfinish_bg"}; nothing also for a file without "item".
    static std::optional<QVariantMap> readFinishFile(const QVariantMap& bookIndex, const QString& bookType,
                                                     const Alert& alert);
    // {"keyArray", "filePathArray"}; nothing also for a file without "item".
    static std::optional<QVariantMap> readPageFile(const QVariantMap& bookIndex, const QString& bookType,
                                                   const QString& size, const Alert& alert);
    // The "filepath" of the first product-picture item of that id, size and finish.
    static std::optional<QString> readProductPicture(const QVariantMap& bookIndex, const QString& bookType,
                                                     const QString& size, const QString& finish, const QString& id,
                                                     const Alert& alert);
    // {"category": [{"filepath", "key"}], "booktype": [{"name", "key"}], "bookshape": [...]};
    // nothing also for a file without "item".
    static std::optional<QVariantMap> readTemplateFile(const QVariantMap& bookIndex, const Alert& alert);
};

} // namespace lumora
