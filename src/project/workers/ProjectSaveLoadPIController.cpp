#include "project/workers/ProjectSaveLoadPIController.h"

#include "foundation/controls/AlertTitleWidth.h"
#include "foundation/utils/KROUtils.h"
#include "model/album/KROAlbumObject.h"
#include "model/cache/KROImageCache.h"
#include "model/page/KROUndoManager.h"
#include "platform/MainThread.h"
#include "platform/SafePath.h"
#include "platform/StandardFolders.h"
#include "platform/Strings.h"
#include "project/workers/KROProjectWrap.h"
#include "project/workers/ProjectEngine.h"
#include "project/workers/ProjectFileCommit.h"
#include "project/workers/ProjectPairCommit.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <mutex>

#include <sys/statvfs.h>

namespace lumora {

namespace {

std::mutex& saveLoadHooksMutex()
{
    static std::mutex mutex;
    return mutex;
}

ProjectSaveLoadPIController::MaterialRefresh& materialRefreshHook()
{
    static ProjectSaveLoadPIController::MaterialRefresh hook;
    return hook;
}

ProjectSaveLoadPIController::FreeSpaceCheck& freeSpaceCheckHook()
{
    static ProjectSaveLoadPIController::FreeSpaceCheck hook;
    return hook;
}

QString saveLoadText(const char* key) { return localizedString(QString::fromLatin1(key)); }

// The engine reports its errors by text key; the alert shows the key's text.
QString keyText(const QString& error)
{
    if (!error.startsWith(QLatin1String("STR_")))
        return error;
    const QString text = localizedString(error);
    return text.isEmpty() ? error : text;
}

// The path without its last extension ("a/b.kvd" -> "a/b").
QString withoutExtension(const QString& path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
}

// The paths around one save: the target, the folder beside it, the temporary file and folder in
// the run's private folder and the two backups.
struct SaveLoadPaths {
    QString target;
    QString projectFolder;
    QString tempFile;
    QString tempFolder;
    QString cacheFolder;
    QString cacheBackup;
    QString folderBackup;

    explicit SaveLoadPaths(const QString& targetPath)
    {
        const QString root = ProjectSaveLoadPIController::temporaryFolderPath();
        target = targetPath;
        projectFolder = withoutExtension(targetPath);
        tempFile = root + QLatin1Char('/') + QFileInfo(targetPath).fileName();
        tempFolder = withoutExtension(tempFile);
        cacheFolder = KROImageCache::cacheFolderPath();
        cacheBackup = root + QStringLiteral("/cache_copy");
        folderBackup = root + QLatin1Char('/') + QFileInfo(projectFolder).fileName() + QStringLiteral("_copy");
    }
    void removeTemporaries() const
    {
        ProjectFileCommit::removePath(tempFile);
        ProjectFileCommit::removePath(tempFolder);
    }
    void removeBackups() const
    {
        ProjectFileCommit::removePath(cacheBackup);
        ProjectFileCommit::removePath(folderBackup);
    }
};

// Undo state belongs to the main thread, whose event loop closes the edits' undo groups: the
// worker has the history dropped there and waits for it.
void resetUndoStacksOnMainThread(KROAlbumObject& album)
{
    runOnMainThreadAndWait([&album] { album.resetUndoStack(); });
}

bool isStopped(const PIController& controller) { return controller.threadStateFlag() == PIController::kStopConfirmed; }

// Page edits made on the worker thread are recorded inside one explicit undo group per page: an
// undo manager otherwise closes its group from the main thread's event loop, which would touch
// the manager while the worker still records into it. Each page's loaded content is one step.
class WorkerUndoGroups {
public:
    WorkerUndoGroups(const KROAlbumObject& album, const QVariantList& pages)
    {
        for (const QVariant& value : pages) {
            bool ok = false;
            const qint64 index = value.toLongLong(&ok);
            if (ok && index >= 0 && index < qint64(album.pageObjects().size()))
                add(album.pageObjects()[size_t(index)]->undoManager());
        }
    }
    explicit WorkerUndoGroups(const KROAlbumObject& album)
    {
        for (const auto& page : album.pageObjects())
            add(page->undoManager());
    }
    ~WorkerUndoGroups()
    {
        for (KROUndoManager* manager : managers_)
            manager->endUndoGrouping();
    }
    WorkerUndoGroups(const WorkerUndoGroups&) = delete;
    WorkerUndoGroups& operator=(const WorkerUndoGroups&) = delete;

private:
    void add(KROUndoManager* manager)
    {
        if (!manager || std::find(managers_.begin(), managers_.end(), manager) != managers_.end())
            return;
        manager->beginUndoGrouping();
        managers_.push_back(manager);
    }
    std::vector<KROUndoManager*> managers_;
};


void collectPaths(const QVariant& value, QStringList* paths)
{
    if (value.typeId() == QMetaType::QVariantMap) {
        for (const QVariant& item : value.toMap())
            collectPaths(item, paths);
    } else if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant& item : value.toList())
            collectPaths(item, paths);
    } else if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) {
        paths->append(QDir::cleanPath(value.toString()));
    }
}

// Every file the open book names: pictures, masks, borders, organizer copies and boards.
QStringList namedFiles(const KROAlbumObject& album)
{
    QStringList paths;
    collectPaths(album.allImageFilePath(), &paths);
    for (const auto& page : album.pageObjects())
        if (!page->getBoardPath().isEmpty())
            paths.append(QDir::cleanPath(page->getBoardPath()));
    return paths;
}

// The files under `folder`, as they will lie under `into`.
QSet<QString> filesMovedInto(const QString& folder, const QString& into)
{
    QSet<QString> files;
    if (!ProjectFileCommit::isFolder(folder))
        return files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(QDir::cleanPath(into + QLatin1Char('/') + QDir(folder).relativeFilePath(it.next())));
    return files;
}

// Something at the place of the folder beside a book that is not a plain folder: a file, a link
// (to a folder or not), a device. It is the user's: no save replaces it, moves it or removes it.
bool isTakenByOther(const QString& path)
{
    const QFileInfo info(path);
    return info.isSymLink() || (info.exists() && !info.isDir());
}

QString takenText(const char* key, const QString& path)
{
    return saveLoadText(key).replace(QStringLiteral("%@"), QDir::toNativeSeparators(path));
}

// The bytes of the files below `folder`, links not followed.
qint64 treeBytes(const QString& folder)
{
    qint64 total = 0;
    if (!ProjectFileCommit::isFolder(folder))
        return total;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// The folders of a linked project's copies; only these are tidied, so nothing the user keeps
// beside them is touched.
constexpr const char* kPackageFolders[] = {"Picture", "Picture/Organizer", "Slopy", "Mask"};

QSet<QString> packageMarkers(const QString& projectFolder)
{
    QSet<QString> markers;
    const QDir pictures(projectFolder + QStringLiteral("/Picture"));
    for (const QString& name : pictures.entryList({QStringLiteral("*.lnk")}, QDir::Files | QDir::Hidden))
        markers.insert(QDir::cleanPath(pictures.filePath(name)));
    return markers;
}

// The names saves give the copies they make: "<name>-<n>.<ext>", a cache copy's UUID name, and
// the organizer markers "<name>-<n>.<ext>.<name>-<k>.<ext>.lnk". Other files are the user's.
bool isPackageCopyName(const QString& name)
{
    static const QRegularExpression forms(QStringLiteral(
        "^(.+-[0-9]+\\.[^.]+|[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}\\.[^.]+|.+-[0-9]+\\.[^.]+\\..+-[0-9]+\\.[^.]+\\.lnk)$"));
    return forms.match(name).hasMatch();
}

// After a linked save: the copies of former versions that the saved book no longer names go, so
// saving again does not pile them up. `kept` is what the saved book names; `staleMarkers` are
// organizer markers that a new linking replaced. A marker stays while its organizer copy does.
void removeUnnamedCopies(const QString& projectFolder, const QSet<QString>& kept, const QSet<QString>& staleMarkers)
{
    // Compared as the files they are: a book opened through another spelling of the folder (a
    // link) names the same files under other paths.
    const auto identity = [](const QString& path) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
    };
    QSet<QString> keptFiles;
    QStringList organizerNames;
    const QString organizerFolder = identity(projectFolder + QStringLiteral("/Picture/Organizer"));
    for (const QString& path : kept) {
        const QString file = identity(path);
        keptFiles.insert(file);
        if (QFileInfo(file).path() == organizerFolder)
            organizerNames.append(QFileInfo(file).fileName());
    }
    QSet<QString> stale;
    for (const QString& path : staleMarkers)
        stale.insert(identity(path));
    for (const char* sub : kPackageFolders) {
        const QDir folder(projectFolder + QLatin1Char('/') + QLatin1String(sub));
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const QString path = folder.filePath(name);
            const QString file = identity(path);
            if (keptFiles.contains(file) || !isPackageCopyName(name))
                continue;
            if (name.endsWith(QLatin1String(".lnk")) && !stale.contains(file) &&
                std::any_of(organizerNames.cbegin(), organizerNames.cend(), [&name](const QString& organizer) {
                    return name.endsWith(QLatin1Char('.') + organizer + QStringLiteral(".lnk"));
                }))
                continue;
            QFile::remove(path);
        }
    }
}

} // namespace

ProjectSaveLoadPIController::ProjectSaveLoadPIController(QWidget* parent) : PIController(parent) {}

ProjectSaveLoadPIController::~ProjectSaveLoadPIController() = default;

// --- set-up ---

void ProjectSaveLoadPIController::setTypeAndAlbumAndPageArrayAndFileName(int eventType, KROAlbumObject* album,
                                                                         const QString& fileName, qint64 saveMode)
{
    _eventType = eventType;
    _album = album;
    _fileName = fileName;
    _saveMode = saveMode;
    // An open is over once the book is on the screen: a short one needs no window of its own.
    if (eventType == 2)
        setShowDelay(kOpenWindowDelayMs);
}

void ProjectSaveLoadPIController::setTypeAndAlbumAndPageArrayAndDirectoryName(int eventType, KROAlbumObject* album,
                                                                              const QString& directoryName,
                                                                              qint64 saveMode)
{
    _eventType = eventType;
    _album = album;
    _directoryName = directoryName;
    _saveMode = saveMode;
}

void ProjectSaveLoadPIController::setTemplateData(KROAlbumObject* album, const QString& fileName,
                                                  const QString& watermarkText, bool isLockObject)
{
    _eventType = 7;
    _album = album;
    _fileName = fileName;
    _watermarkText = watermarkText;
    _isLockObject = isLockObject;
    _saveMode = 1;
}

std::unique_ptr<KROAlbumObject> ProjectSaveLoadPIController::takeAlbum() { return std::move(_createdAlbum); }

void ProjectSaveLoadPIController::requestStop()
{
    setCanselFlag();
    setThreadStateFlag(kStopConfirmed);
}

// --- seams ---

void ProjectSaveLoadPIController::setMaterialRefresh(MaterialRefresh refresh)
{
    std::lock_guard lock(saveLoadHooksMutex());
    materialRefreshHook() = std::move(refresh);
}

void ProjectSaveLoadPIController::refreshMaterials(PIController& progress)
{
    MaterialRefresh refresh;
    {
        std::lock_guard lock(saveLoadHooksMutex());
        refresh = materialRefreshHook();
    }
    if (refresh)
        refresh(progress);
}

void ProjectSaveLoadPIController::setFreeSpaceCheck(FreeSpaceCheck check)
{
    std::lock_guard lock(saveLoadHooksMutex());
    freeSpaceCheckHook() = std::move(check);
}

bool ProjectSaveLoadPIController::hasRoom(const QString& destination, const QString& file, const QString& folder) const
{
    FreeSpaceCheck check;
    {
        std::lock_guard lock(saveLoadHooksMutex());
        check = freeSpaceCheckHook();
    }
    if (check)
        return check(destination, file);
    if (!file.isEmpty() && !KROUtils::checkDirectoryFreeSizeOfFileData(destination, file))
        return false;
    if (folder.isEmpty())
        return true;
    // The volume of the destination (or of its nearest existing ancestor) takes the folder's
    // files besides the file; with nothing to add, one piece more must still fit.
    QString path = QDir::cleanPath(QFileInfo(destination).absoluteFilePath());
    while (!QFileInfo::exists(path) && QFileInfo(path).path() != path)
        path = QFileInfo(path).path();
    struct statvfs volume {};
    if (::statvfs(QFile::encodeName(path).constData(), &volume) != 0)
        return false;
    const qint64 freeBytes = qint64(volume.f_bavail) * qint64(volume.f_frsize);
    const qint64 needed = (folder == destination ? 0 : treeBytes(folder)) + (file.isEmpty() ? 0 : QFileInfo(file).size());
    return needed + qint64(64 * 1024) < freeBytes;
}

QString ProjectSaveLoadPIController::temporaryFolderPath()
{
    const QString folder = StandardFolders::runTemporaryFolder() + QStringLiteral("/ProjectSaveLoad");
    QDir().mkpath(folder);
    return folder;
}

// --- window ---

void ProjectSaveLoadPIController::setControllTitlrString()
{
    struct Texts {
        const char* title;
        const char* ok;
        const char* cancel;
        const char* end;
    };
    std::optional<Texts> texts;
    switch (_eventType) {
    case 0:
        texts = Texts{"STR_PRG_TITLE_LOAD_BOOK", nullptr, nullptr, nullptr};
        break;
    case 1:
    case 7:
        texts = Texts{"STR_PRG_TITLE_SAVE_BOOK", "STR_PRG_BOOK_SAVE_OK_BTN", "STR_PRG_BOOK_SAVE_CANCEL_BTN",
                      "STR_PRG_BOOK_SAVE_END_MSG"};
        break;
    case 2:
        texts = Texts{"STR_PRG_TITLE_LOAD_BOOK", "STR_PRG_BOOK_LOAD_OK_BTN", "STR_PRG_BOOK_LOAD_CANCEL_BTN",
                      "STR_PRG_BOOK_LOAD_END_MSG"};
        break;
    case 3:
        texts = Texts{"STR_PRG_TITLE_SAVE_PAGE", "STR_PRG_PAGE_SAVE_OK_BTN", "STR_PRG_PAGE_SAVE_CANCEL_BTN",
                      "STR_PRG_PAGE_SAVE_END_MSG"};
        break;
    case 4:
    case 5:
        texts = Texts{"STR_PRG_TITLE_LOAD_PAGE", "STR_PRG_PAGE_LOAD_OK_BTN", "STR_PRG_PAGE_LOAD_CANCEL_BTN",
                      "STR_PRG_PAGE_LOAD_END_MSG"};
        break;
    default:
        break;
    }
    if (texts) {
        auto fill = [](QString& field, const char* key) {
            if (field.isEmpty() && key)
                field = saveLoadText(key);
        };
        fill(windowTitleString_, texts->title);
        fill(okButtonTitleString_, texts->ok);
        fill(cancelButtonTitleString_, texts->cancel);
        fill(stateString_, "STR_PRG_MESSAGE");
        fill(stateEndString_, texts->end);
    }
    PIController::setControllTitlrString();
    setHiddenOfTipsView(!(_eventType == 0 || _eventType == 1 || _eventType == 2 || _eventType == 7));
}

void ProjectSaveLoadPIController::setControllStateEndString() { guidanceLabel_->setText(stateEndString_); }

void ProjectSaveLoadPIController::showErrorAlert()
{
    QString title;
    QString button;
    if (_eventType == 0) {
        title = _errTitle;
        button = _errOkBtn;
    } else if (_eventType == 1 || _eventType == 2 || _eventType == 7) {
        title = saveLoadText("STR_ERROR_PROJECT_TITLE");
        button = saveLoadText("STR_ERROR_PROJECT_OK_BTN");
    } else {
        title = saveLoadText("STR_PAGE_REPLACE_WARNING_TITLE");
        button = saveLoadText("STR_PAGE_REPLACE_WARNING_OK_BTN");
    }
    // Over the window the work was for: this window is gone by now.
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, parentWidget() ? parentWidget() : this);
    box.setObjectName(QStringLiteral("ProjectSaveLoadErrorAlert"));
    box.setInformativeText(_errMsg);
    box.addButton(button, QMessageBox::AcceptRole);
    AlertTitleWidth::fitTitle(box);
    box.exec();
}

void ProjectSaveLoadPIController::startThread()
{
    resetThreadFlagsForStart();
    _errTitle.clear();
    _errMsg.clear();
    _errOkBtn.clear();
    otherButton_->hide();
    if (_eventType == 0)
        cancelButton_->hide();
    if (_eventType == 0 || _eventType == 3 || _eventType == 4 || _eventType == 5)
        okButton_->hide();
    setThreadStateFlag(kRunning);
    launchWorker([this] { runThread(QVariant()); });
}

void ProjectSaveLoadPIController::runThread(const QVariant&)
{
    QVariant result;
    switch (_eventType) {
    case 0:
        result = ProjectCreate();
        break;
    case 1:
        result = ProjectSave();
        break;
    case 2:
        result = ProjectLoad();
        break;
    case 3:
        result = PageSave();
        break;
    case 4:
    case 5:
        result = PageLoad();
        break;
    case 7:
        result = ProjectSaveTemplate();
        break;
    default:
        break;
    }
    setOutput(result);
    runOnMainThreadAndWait([this] {
        if (!isDestroying())
            endThread();
    });
}

void ProjectSaveLoadPIController::endThread()
{
    const bool success = (_eventType == 0 || _eventType == 2) ? _createdAlbum != nullptr : getOutput().toBool();
    if (!_errMsg.isEmpty()) {
        clearCancelAndRunThreadFlags();
        setThreadStateFlag(kEnded);
        // The work is over: the window goes before its alert comes, and the alert is run from the
        // window's own loop rather than inside the worker's hand-over to the main thread, where
        // neither window would be drawn.
        QTimer::singleShot(0, this, [this] {
            setResult(kModalAbortCode);
            hide();
            showErrorAlert();
            finishModal(kModalAbortCode);
        });
        return;
    }
    if (_eventType == 0 && success) {
        okButton_->setEnabled(true);
        otherButton_->setEnabled(true);
        cancelButton_->setEnabled(false);
        requestSetValuePI(piMaxValue());
        setControllStateEndString();
        raise();
    }
    requestSetValuePI(piMaxValue());
    // The book that comes up says the open is done; the other operations leave their full bar
    // up a moment.
    QTimer::singleShot(_eventType == 2 ? 0 : 300, this, [this] {
        finishModal(kModalAbortCode);
        hide();
    });
    clearCancelAndRunThreadFlags();
    setThreadStateFlag(kEnded);
}

void ProjectSaveLoadPIController::showSaveWritten()
{
    runQueued(
        this,
        [this] {
            cancelButton_->setEnabled(false);
            setValuePI(piMaxValue());
        });
}

// --- operations (worker thread) ---

QVariant ProjectSaveLoadPIController::ProjectCreate()
{
    _createdAlbum = KROAlbumObject::albumWithSpecXml(_fileName, &_errTitle, &_errMsg, &_errOkBtn);
    requestSetValuePI(10);
    if (_createdAlbum) {
        {
            const WorkerUndoGroups groups(*_createdAlbum);
            _createdAlbum->readDefaultSettingPageData(this, piMaxValue());
        }
        resetUndoStacksOnMainThread(*_createdAlbum);
    }
    refreshMaterials(*this);
    return _createdAlbum != nullptr;
}

QVariant ProjectSaveLoadPIController::ProjectLoad()
{
    std::unique_ptr<ProjectEngine> engine = ProjectEngine::create();
    if (!engine) {
        _errMsg = saveLoadText("STR_ERROR_PROJECT_OPEN");
        return false;
    }
    engine->setAlbum(nullptr);
    engine->setSaveMode(_saveMode);
    engine->setProgressController(this);
    if (KROUtils::isKRO2TemplateProjectFileWithUti(_fileName))
        engine->setTemplate(true);
    // A save that a crash interrupted is finished or undone before the file is read.
    ProjectPairCommit::recover(_fileName, withoutExtension(_fileName));
    const bool opened = engine->OpenProject(_fileName);
    _errMsg = keyText(engine->errorText());
    if (opened) {
        _createdAlbum = engine->takeCurentAlbum();
        if (_createdAlbum) {
            refreshMaterials(*this);
            bookOpened(*_createdAlbum);
        }
    }
    return _createdAlbum != nullptr;
}

QVariant ProjectSaveLoadPIController::ProjectSave()
{
    if (!_album || _saveMode < 1 || _saveMode > 3) {
        _errMsg = saveLoadText("STR_ERROR_PROJECT_SAVE");
        return false;
    }
    const SaveLoadPaths paths(_fileName);
    // The copying and linking modes keep pictures in the folder beside the file; whatever else
    // has that name stays untouched and the save does not go ahead.
    if (_saveMode != 1 && isTakenByOther(paths.projectFolder)) {
        _errMsg = takenText("STR_ERROR_PROJECT_SAVE_FOLDER_TAKEN", paths.projectFolder);
        return false;
    }
    const ProjectPairCommit pair(paths.target, paths.projectFolder);
    KROAlbumObject& album = *_album;
    KROImageCache& cache = KROImageCache::sharedInstance();
    // What an interrupted save left is finished or undone first, so the folder seen below is
    // the one that belongs to the file.
    pair.recover();
    ProjectPairCommit::step("begin");

    // 1-3: remember, clear what an earlier run left, move the pictures for the new mode.
    const QVariantMap formerPictures = album.allImageFilePath();
    const qint64 oldMode = album.saveMode();
    const qint64 newMode = _saveMode;
    const bool linking = oldMode != 2 && newMode == 2;
    album.setSaveMode(newMode);
    paths.removeTemporaries();
    paths.removeBackups();
    pair.abandon();
    if (oldMode == 2 && newMode != 2) {
        album.moveToCacheDirectoryForAllImageFile();
    }
    // A new linking makes its own organizer markers: those found before it are former ones.
    const QSet<QString> formerMarkers = linking ? packageMarkers(paths.projectFolder) : QSet<QString>();
    // Only a folder this save made is removed again; one that was there is put back as it was.
    const bool folderExisted = ProjectFileCommit::isFolder(paths.projectFolder);

    // Everything moved goes back as it was.
    auto restore = [&] {
        album.setAllImageFilePath(formerPictures);
        paths.removeTemporaries();
        pair.abandon();
        if (oldMode == 2 && newMode != 2) {
            // The copies the move made go; what the book still uses from the cache (its boards)
            // stays.
            cache.deleteCacheKeeping(namedFiles(album));
        } else if (linking) {
            ProjectFileCommit::removePath(paths.cacheFolder);
            if (QFileInfo::exists(paths.cacheBackup))
                ProjectFileCommit::moveFolder(paths.cacheBackup, paths.cacheFolder);
            if (folderExisted)
                ProjectFileCommit::restoreFolder(paths.folderBackup, paths.projectFolder);
            else if (!isTakenByOther(paths.projectFolder))
                ProjectFileCommit::removePath(paths.projectFolder);
        }
        paths.removeBackups();
        album.setSaveMode(oldMode);
        return QVariant(false);
    };

    if (linking) {
        // The pictures join the folder beside the project; whatever the previous project there
        // uses stays, so a crash before the new file is in place leaves that project whole. The
        // copy aside restores the folder exactly when the save does not go ahead, so without it
        // nothing is moved.
        if (folderExisted && !ProjectFileCommit::copyFolder(paths.projectFolder, paths.folderBackup, true)) {
            _errMsg = saveLoadText("STR_ERROR_PROJECT_SAVE");
            KROUtils::writeKROLog(QStringLiteral("project save: the folder ") + paths.projectFolder +
                                  QStringLiteral(" could not be set aside"));
            return restore();
        }
        // The cache is set aside before the move, which may itself add to it, so a restore
        // brings back exactly what was there; it is emptied only once the new file is in place.
        if (QFileInfo::exists(paths.cacheFolder))
            ProjectFileCommit::copyFolder(paths.cacheFolder, paths.cacheBackup, true);
        // A book saved with links to copies that are not there would lose those pictures once the
        // cache is emptied: a failed copy fails the save.
        QStringList failures;
        if (!album.moveToPackageFormatForAllImageFile(paths.projectFolder, true, &failures)) {
            KROUtils::writeKROLog(QStringLiteral("project save: ") + failures.join(QStringLiteral("; ")));
            _errMsg = !hasRoom(paths.projectFolder, QString(), paths.projectFolder)
                          ? saveLoadText("STR_ERROR_PROJECT_SAVE_DISKFULL")
                          : saveLoadText("STR_ERROR_PROJECT_SAVE_PICTURE_COPY")
                                .replace(QStringLiteral("%@"), failures.value(0));
            return restore();
        }
        ProjectPairCommit::step("pictures-linked");
    }

    // 4-5: the engine writes into the private folder.
    std::unique_ptr<ProjectEngine> engine = ProjectEngine::create();
    bool written = false;
    if (engine) {
        engine->setAlbum(&album);
        engine->setSaveMode(newMode);
        engine->setProgressController(this);
        written = engine->SaveProject(paths.tempFile, paths.projectFolder);
        _errMsg = keyText(engine->errorText());
    }
    engine.reset();
    showSaveWritten();
    ProjectPairCommit::step("written");

    // 6-8: a failure, a full volume or a stop leaves the target and puts everything back.
    if (!written) {
        if (_errMsg.isEmpty())
            _errMsg = saveLoadText("STR_ERROR_PROJECT_SAVE");
        return restore();
    }
    // Copies go beside the file as well: the volume must hold both.
    const QString copies = newMode == 3 ? paths.tempFolder : QString();
    if (!hasRoom(paths.projectFolder, paths.tempFile, copies)) {
        _errMsg = saveLoadText("STR_ERROR_PROJECT_SAVE_DISKFULL");
        return restore();
    }
    if (isStopped(*this))
        return restore();

    // 9: the file and the folder beside it are replaced so that no moment leaves one without
    // the other.
    QString why;
    if (newMode == 3) {
        // Copies: the new folder is built whole beside the old one and swapped in with the file.
        const bool staged = pair.beginFolder() &&
                            (!ProjectFileCommit::isFolder(paths.tempFolder) || pair.addToFolder(paths.tempFolder));
        if (!staged || !pair.commit(paths.tempFile, &why)) {
            // The volume may have filled while the copies were made.
            _errMsg = hasRoom(paths.projectFolder, paths.tempFile, copies)
                          ? saveLoadText("STR_ERROR_PROJECT_SAVE")
                          : saveLoadText("STR_ERROR_PROJECT_SAVE_DISKFULL");
            KROUtils::writeKROLog(QStringLiteral("project save: ") + why);
            return restore();
        }
        if (!why.isEmpty())
            KROUtils::writeKROLog(QStringLiteral("project save: ") + why);
    } else {
        // Links: what the engine wrote beside its file only adds to the folder, before the file
        // that uses it.
        const QSet<QString> written =
            newMode == 2 ? filesMovedInto(paths.tempFolder, paths.projectFolder) : QSet<QString>();
        if (newMode == 2 && ProjectFileCommit::isFolder(paths.tempFolder) &&
            !ProjectFileCommit::copyFolder(paths.tempFolder, paths.projectFolder, true)) {
            _errMsg = saveLoadText("STR_ERROR_PROJECT_SAVE");
            return restore();
        }
        if (!ProjectFileCommit::commitFile(paths.tempFile, paths.target, &why)) {
            _errMsg = saveLoadText("STR_ERROR_PROJECT_SAVE");
            KROUtils::writeKROLog(QStringLiteral("project save: ") + why);
            return restore();
        }
        ProjectPairCommit::step("file-in-place");
        if (newMode == 1 && ProjectFileCommit::isFolder(paths.tempFolder) && !isTakenByOther(paths.projectFolder))
            ProjectFileCommit::copyFolder(paths.tempFolder, paths.projectFolder, true);
        if (newMode == 2) {
            QSet<QString> kept = written;
            for (const QString& path : namedFiles(album))
                kept.insert(path);
            removeUnnamedCopies(paths.projectFolder, kept, formerMarkers);
        }
    }
    if (linking) {
        // The pictures now live beside the file; the book's boards are still read from the cache.
        cache.deleteCacheKeeping(namedFiles(album));
        resetUndoStacksOnMainThread(album);
    } else if (oldMode == 2 && newMode != 2) {
        resetUndoStacksOnMainThread(album);
    }
    paths.removeTemporaries();
    paths.removeBackups();
    return true;
}

QVariant ProjectSaveLoadPIController::ProjectSaveTemplate()
{
    if (!_album) {
        _errMsg = saveLoadText("STR_ERROR_PROJECT_SAVE");
        return false;
    }
    const SaveLoadPaths paths(_fileName);
    KROAlbumObject& album = *_album;
    const QVariantMap formerPictures = album.allImageFilePath();
    const qint64 oldMode = album.saveMode();
    album.setSaveMode(1);
    paths.removeTemporaries();
    paths.removeBackups();

    std::unique_ptr<ProjectEngine> engine = ProjectEngine::create();
    bool written = false;
    if (engine) {
        engine->setAlbum(&album);
        engine->setSaveMode(1);
        engine->setTemplateSaveMode(oldMode);
        engine->setTemplate(true);
        engine->setProgressController(this);
        written = engine->SaveTemplateProject(paths.tempFile, paths.projectFolder, _watermarkText, _isLockObject);
        _errMsg = keyText(engine->errorText());
    }
    engine.reset();
    showSaveWritten();

    auto restore = [&] {
        album.setAllImageFilePath(formerPictures);
        paths.removeTemporaries();
        if (oldMode == 2)
            KROImageCache::sharedInstance().deleteCacheKeeping(namedFiles(album));
        album.setSaveMode(oldMode);
        return QVariant(false);
    };
    if (!written) {
        if (_errMsg.isEmpty())
            _errMsg = saveLoadText("STR_ERROR_PROJECT_SAVE");
        return restore();
    }
    if (!hasRoom(paths.projectFolder, paths.tempFile)) {
        _errMsg = saveLoadText("STR_ERROR_PROJECT_SAVE_DISKFULL");
        return restore();
    }
    if (isStopped(*this))
        return restore();
    QString why;
    if (!ProjectFileCommit::commitFile(paths.tempFile, paths.target, &why)) {
        _errMsg = saveLoadText("STR_ERROR_PROJECT_SAVE");
        KROUtils::writeKROLog(QStringLiteral("template save: ") + why);
        return restore();
    }
    paths.removeTemporaries();
    if (oldMode == 2) {
        resetUndoStacksOnMainThread(album);
        KROImageCache::sharedInstance().deleteCacheKeeping(namedFiles(album));
    }
    // The template writer gave the album its former mode back; a writer that did not is corrected.
    album.setSaveMode(oldMode);
    return true;
}

QVariant ProjectSaveLoadPIController::PageSave()
{
    if (!_album) {
        _errMsg = saveLoadText("STR_ERROR_PAGE_SAVE_DETAIL");
        return false;
    }
    return _selectPageArray.size() < 2 ? PageSaveOne() : PageSaveSeveral();
}

QVariant ProjectSaveLoadPIController::PageSaveOne()
{
    bool ok = false;
    const qint64 index = _selectPageArray.value(0).toLongLong(&ok);
    if (!ok || index < 0 || index >= qint64(_album->pageObjects().size()) || _fileName.isEmpty()) {
        _errMsg = saveLoadText("STR_ERROR_PAGE_SAVE_DETAIL");
        return false;
    }
    const SaveLoadPaths paths(_fileName);
    if (_saveMode != 1 && isTakenByOther(paths.projectFolder)) {
        _errMsg = takenText("STR_ERROR_PAGE_SAVE_FOLDER_TAKEN", paths.projectFolder);
        return false;
    }
    paths.removeTemporaries();
    KROProjectWrap wrap;
    wrap.setAlbum(_album);
    const bool saved = wrap.savePageData(paths.tempFile, paths.projectFolder, index, this, 3, _saveMode);
    const bool room = saved && hasRoom(paths.projectFolder, paths.tempFile);
    _errMsg = keyText(wrap.errMsg());
    if (saved && room) {
        if (isStopped(*this)) {
            paths.removeTemporaries();
            return false;
        }
        QString why;
        bool committed = false;
        if (_saveMode == 3) {
            // The page file and its folder of copies are replaced together.
            const ProjectPairCommit pair(paths.target, paths.projectFolder);
            pair.recover();
            committed = pair.beginFolder() &&
                        (!ProjectFileCommit::isFolder(paths.tempFolder) || pair.addToFolder(paths.tempFolder)) &&
                        pair.commit(paths.tempFile, &why);
            if (!committed)
                pair.abandon();
        } else {
            committed = ProjectFileCommit::commitFile(paths.tempFile, paths.target, &why);
            if (committed && ProjectFileCommit::isFolder(paths.tempFolder) && !isTakenByOther(paths.projectFolder))
                ProjectFileCommit::copyFolder(paths.tempFolder, paths.projectFolder, true);
        }
        if (!committed) {
            _errMsg = saveLoadText("STR_ERROR_PAGE_SAVE_DETAIL");
            KROUtils::writeKROLog(QStringLiteral("page save: ") + why);
            paths.removeTemporaries();
            return false;
        }
        paths.removeTemporaries();
        return true;
    }
    if (saved && !room)
        _errMsg = saveLoadText("STR_ERROR_PAGE_SAVE_DISKFULL");
    paths.removeTemporaries();
    setCanselFlag();
    return false;
}

QVariant ProjectSaveLoadPIController::PageSaveSeveral()
{
    // Several pages go into one folder as self-contained page-data files, whatever the book's
    // mode: a linked picture folder per page is not written for them.
    const QString root = temporaryFolderPath();
    struct Written {
        QString target;
        QString backup; // empty when there was no file before
    };
    std::vector<Written> written;
    auto rollBack = [&written] {
        for (auto it = written.rbegin(); it != written.rend(); ++it) {
            if (it->backup.isEmpty())
                ProjectFileCommit::removePath(it->target);
            else if (ProjectFileCommit::commitFile(it->backup, it->target))
                ProjectFileCommit::removePath(it->backup);
        }
        written.clear();
        return QVariant(false);
    };
    const qint64 pageCount = qint64(_album->pageObjects().size());
    const double step = piMaxValue() / double(_selectPageArray.size());
    for (const QVariant& value : _selectPageArray) {
        bool ok = false;
        const qint64 index = value.toLongLong(&ok);
        const std::optional<QString> target =
            ok && index >= 0 && index < pageCount
                ? safeJoinPath(_directoryName, _album->pageObjects()[size_t(index)]->getIOFileName() + QStringLiteral(".kvp"))
                : std::nullopt;
        if (!target) {
            _errMsg = saveLoadText("STR_ERROR_PAGE_SAVE_DETAIL");
            setCanselFlag();
            return rollBack();
        }
        const QString tempFile = root + QLatin1Char('/') + QFileInfo(*target).fileName();
        const QString tempFolder = withoutExtension(tempFile);
        auto removeTemporaries = [&] {
            ProjectFileCommit::removePath(tempFile);
            ProjectFileCommit::removePath(tempFolder);
        };
        removeTemporaries();
        KROProjectWrap wrap;
        wrap.setAlbum(_album);
        const bool saved = wrap.savePageData(tempFile, withoutExtension(*target), index, this, 3, 1);
        if (!saved) {
            _errMsg = keyText(wrap.errMsg());
            setCanselFlag();
            removeTemporaries();
            return rollBack();
        }
        if (!hasRoom(_directoryName, tempFile)) {
            _errMsg = saveLoadText("STR_ERROR_PAGE_SAVE_DISKFULL");
            removeTemporaries();
            return rollBack();
        }
        if (isStopped(*this)) {
            removeTemporaries();
            return rollBack();
        }
        Written entry{*target, QString()};
        if (QFileInfo::exists(*target)) {
            entry.backup = root + QLatin1Char('/') + QFileInfo(*target).fileName() + QStringLiteral("_copy");
            if (!ProjectFileCommit::commitFile(*target, entry.backup)) {
                _errMsg = saveLoadText("STR_ERROR_PAGE_SAVE_DETAIL");
                removeTemporaries();
                return rollBack();
            }
        }
        written.push_back(entry);
        if (!ProjectFileCommit::commitFile(tempFile, *target)) {
            _errMsg = saveLoadText("STR_ERROR_PAGE_SAVE_DETAIL");
            removeTemporaries();
            return rollBack();
        }
        removeTemporaries();
        requestIncrementPI(step);
    }
    for (const Written& entry : written)
        if (!entry.backup.isEmpty())
            ProjectFileCommit::removePath(entry.backup);
    return true;
}

QVariant ProjectSaveLoadPIController::PageLoad()
{
    if (!_album) {
        _errMsg = saveLoadText("STR_PAGE_REPLACE_WARNING_LOAD_DATA");
        return false;
    }
    KROProjectWrap wrap;
    wrap.setAlbum(_album);
    bool loaded = false;
    {
        const WorkerUndoGroups groups(*_album, _selectPageArray);
        loaded = wrap.loadPageData(_fileName, _selectPageArray, this, _eventType);
    }
    if (loaded)
        return !isStopped(*this);
    _errMsg = keyText(wrap.errMsg());
    return false;
}

} // namespace lumora
