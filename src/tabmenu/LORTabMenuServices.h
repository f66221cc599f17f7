#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace lumora {

class KROAlbumObject;

// What the tab menus ask of the application shell beyond AppServices. The application delegate
// implements it; tests install a fake.
class LORTabMenuServices {
public:
    virtual ~LORTabMenuServices() = default;

    // The window information read at start-up ("tabPath", "tabThumbSizeRate", "tabSelectIndex");
    // nothing when none was saved.
    virtual const std::optional<QVariantMap>& windowsInfoDictionary() const = 0;
    // The open book, null when none is open.
    virtual KROAlbumObject* albumObject() const = 0;
    // How many picture uses of all pages of the open book are of that path; 0 without a book.
    virtual qint64 existImagePathNumFromAlbum(const QString& path) const = 0;
    // The same for every used picture at once (path -> uses), from one walk of the book; empty
    // without a book.
    virtual QHash<QString, qint64> imagePathUses() const = 0;
    // The folder chooser opened at the folder (the home folder's "Pictures" when empty): the
    // chosen folder, empty when cancelled.
    virtual QString chooseFolder(const QString& folderPath) = 0;

    static LORTabMenuServices* instance();
    static void setInstance(LORTabMenuServices* services);
};

} // namespace lumora
