#pragma once

#include "support/MarkerPicture.h"
#include "support/SpinUntil.h"
#include "tabmenu/LORTabMenuServices.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>

namespace lumora::testing {

// The shell as the tab menus see it: window information, picture uses and the folder chooser.
class FakeTabMenuServices : public LORTabMenuServices {
public:
    std::optional<QVariantMap> windowsInfo;
    KROAlbumObject* album = nullptr;
    QMap<QString, qint64> uses; // picture path -> uses in the book
    QString chosenFolder;

    const std::optional<QVariantMap>& windowsInfoDictionary() const override { return windowsInfo; }
    KROAlbumObject* albumObject() const override { return album; }
    qint64 existImagePathNumFromAlbum(const QString& path) const override { return uses.value(path, 0); }
    QHash<QString, qint64> imagePathUses() const override
    {
        QHash<QString, qint64> table;
        for (auto it = uses.begin(); it != uses.end(); ++it)
            table.insert(it.key(), it.value());
        return table;
    }
    QString chooseFolder(const QString&) override { return chosenFolder; }
};

// Installs a fake for one test.
class InstalledTabMenuServices {
public:
    InstalledTabMenuServices() { LORTabMenuServices::setInstance(&fake); }
    ~InstalledTabMenuServices() { LORTabMenuServices::setInstance(nullptr); }
    FakeTabMenuServices fake;
};

// A marker picture JPEG of that size, its file size padded by a comment of `extraBytes`.
inline QString writeMarker(const QString& path, QSize size = {120, 80})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    markerPicture(size).save(path, "JPG", 90);
    return path;
}

} // namespace lumora::testing
