#pragma once

#include "foundation/progress/PIController.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

namespace lumora {

class KROAlbumObject;

// The progress window under which every project and page-data operation runs: 0 a new book
// from a book definition, 1 project save, 2 project open, 3 page save, 4 page load, 5 page
// paste, 7 template save. Set up, runModal(), then read the result: `getOutput()` is a bool
// (every event but 0 and 2), `takeAlbum()` the book of a creation or an open.
//
// Saves are written into the run's private temporary folder first; the target is replaced only
// after the whole file is there and the target volume has room, by a synced rename, so a failure,
// a stop or a killed process leaves the previous file whole. A failure, a full volume or a stop
// puts back the pictures the save modes moved.
class ProjectSaveLoadPIController : public PIController {
    Q_OBJECT
public:
    // What the modal run ends with once the worker is done (the callers read the result).
    static constexpr int kModalAbortCode = -1001;
    // How long an open runs before its window shows.
    static constexpr int kOpenWindowDelayMs = 500;

    explicit ProjectSaveLoadPIController(QWidget* parent = nullptr);
    ~ProjectSaveLoadPIController() override;

    void setTypeAndAlbumAndPageArrayAndFileName(int eventType, KROAlbumObject* album, const QString& fileName,
                                                qint64 saveMode);
    void setTypeAndAlbumAndPageArrayAndDirectoryName(int eventType, KROAlbumObject* album,
                                                     const QString& directoryName, qint64 saveMode);
    void setTemplateData(KROAlbumObject* album, const QString& fileName, const QString& watermarkText,
                         bool isLockObject);
    void setSelectPageArray(const QVariantList& pages) { _selectPageArray = pages; }
    // Kept, read by nothing.
    void setSelectIndex(qint64 index) { _selectIndex = index; }

    // Engine feedback (worker thread).
    void setTemplateSaveMode(qint64 mode) { _templateSaveMode = mode; }
    void setSaveFormatVersion(qint64 version) { _saveFormatVersion = version; }
    qint64 templateSaveMode() const { return _templateSaveMode; }
    qint64 saveFormatVersion() const { return _saveFormatVersion; }

    int eventType() const { return _eventType; }
    QString errorMessage() const { return _errMsg; }
    std::unique_ptr<KROAlbumObject> takeAlbum();

    // What a confirmed stop does: the engine and the worker end the operation as stopped.
    void requestStop();

    // --- seams of what lies outside the project files ---
    // The refresh of the server materials after a creation or an open (the tab menus install it).
    using MaterialRefresh = std::function<void(PIController& progress)>;
    static void setMaterialRefresh(MaterialRefresh refresh);
    static void refreshMaterials(PIController& progress);
    // Whether the volume of `destination` has room for `file` (the platform's free-space check
    // unless replaced).
    using FreeSpaceCheck = std::function<bool(const QString& destination, const QString& file)>;
    static void setFreeSpaceCheck(FreeSpaceCheck check);
    // The private folder of this run in which saves are written before they replace the target.
    static QString temporaryFolderPath();

protected:
    void setControllTitlrString() override;
    void setControllStateEndString() override;
    void startThread() override;
    void runThread(const QVariant& input) override;
    void endThread() override;
    // The error alert of the event (modal).
    virtual void showErrorAlert();
    // An open has built its book (worker thread, before the book goes to the main thread).
    virtual void bookOpened(KROAlbumObject& album) { (void)album; }

private:
    QVariant ProjectCreate();
    QVariant ProjectSave();
    QVariant ProjectSaveTemplate();
    QVariant ProjectLoad();
    QVariant PageSave();
    QVariant PageSaveOne();
    QVariant PageSaveSeveral();
    QVariant PageLoad();

    // Whether the volume of `destination` takes `file` and, when given, the files below `folder`.
    bool hasRoom(const QString& destination, const QString& file, const QString& folder = {}) const;
    void finishOnMainThread();
    // Disables the cancel button and fills the bar, without waiting for the main thread.
    void showSaveWritten();

    int _eventType = -1;
    KROAlbumObject* _album = nullptr;
    QString _fileName;
    QString _directoryName;
    qint64 _saveMode = -1;
    QVariantList _selectPageArray;
    QString _watermarkText;
    bool _isLockObject = false;
    qint64 _selectIndex = -1;
    std::atomic<qint64> _templateSaveMode{1};
    std::atomic<qint64> _saveFormatVersion{0};
    QString _errTitle;
    QString _errMsg;
    QString _errOkBtn;
    std::unique_ptr<KROAlbumObject> _createdAlbum;
};

} // namespace lumora
