#pragma once

#include "platform/NotificationCenter.h"

#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace lumora {

class KROAlbumObject;
class KROPageObject;
class LORMaterialManager;
class LORTabMenuViewController;

// The one tab-menu manager of the run. It builds the seven tabs at start-up from the saved window
// information, keeps the open book's page information for the page grids (pages, largest page
// size, page count, document names and page file ids) and relays the book's events to the panes.
class LORTabMenuManager {
public:
    static constexpr qint64 kTabCount = 7;

    static LORTabMenuManager& sharedInstance();
    LORTabMenuManager(const LORTabMenuManager&) = delete;
    LORTabMenuManager& operator=(const LORTabMenuManager&) = delete;

    // What the start-up takes from the window information, every value checked.
    struct StartValues {
        QString folder;
        double rate = 1.0;
        qint64 tabIndex = 0;
    };
    static StartValues startValues(const std::optional<QVariantMap>& windowsInfo);
    // The default tab list: seven entries (tab type, path, rate), type i at index i.
    static QVariantList defaultTabList(const StartValues& values);

    // Builds the tabs into the view controller the shell placed, then selects the saved tab.
    void defaultData();
    // The shell's tab-menu view controller; none until it is placed.
    void setDockingWindowController(LORTabMenuViewController* controller);
    LORTabMenuViewController* getDockingWindowController() const;

    // --- the open book's page information ---
    void setBookInfo(KROAlbumObject* album);
    void updatePageObject();
    const std::vector<KROPageObject*>& pageArray() const { return _pageArray; }
    QSizeF maxPageSize() const { return _maxPageSize; }
    qint64 pageNum() const { return _pageNum; }
    const QStringList& docNameArray() const { return _docNameArray; }
    const QStringList& fileIdArray() const { return _fileIdArray; }
    // The page grid builds its items from the pages.
    void allPageImageMaking(const std::vector<KROPageObject*>* pages);

    static bool isFolderExistsAtPath(const QString& path);

    // --- materials ---
    // The run's material manager (the shell owns it); its thumbnail downloads are reported to
    // the docking window's panes.
    void setMaterialManager(LORMaterialManager* manager);
    LORMaterialManager* materialManager() const { return _materialManager; }
    // Fetches an applied or dropped material's file under the download window: true when it is
    // there and matches its checksum. The item names the material's file ("dataPath", or a
    // drop's "filePath"); the material is the one the manager's lists hold for that file. False
    // without a manager or such a material.
    bool downloadActualData(const QVariant& item);

private:
    LORTabMenuManager();
    ~LORTabMenuManager();
    void makeDockingWindow(const QVariantMap& info);
    void createNewAlbum(KROAlbumObject* album);
    void deleteCurrentAlbum();
    void updateThumbnail(KROPageObject* page);

    void connectMaterialDelegate();

    QPointer<LORTabMenuViewController> _lorTabMenuCtrl;
    LORMaterialManager* _materialManager = nullptr;
    KROAlbumObject* _album = nullptr;
    std::vector<KROPageObject*> _pageArray;
    QSizeF _maxPageSize;
    qint64 _pageNum = 0;
    QStringList _docNameArray;
    QStringList _fileIdArray;
    std::vector<ObserverHandle> _observers;
};

} // namespace lumora
