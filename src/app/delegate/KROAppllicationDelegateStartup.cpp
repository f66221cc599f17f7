// Start-up: the per-user data prepared before the first window, the start-up sequence, the
// recovery question, the starting state and books handed over by the desktop.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/delegate/KROSingleInstance.h"
#include "app/delegate/KROStartupOpen.h"

#include "services/KROConfigurationData.h"
#include "services/KROSecretStore.h"
#include "app/service/DefineFileUpdateWindowController.h"
#include "app/service/KROUpdateWindowController.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "effects/ImageEffectPresets.h"
#include "effects/ImageEffectPresetsBinder.h"
#include "foundation/extensions/StringExtensions.h"
#include "foundation/progress/PIController.h"
#include "foundation/utils/KROUtils.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "model/cache/KROPageCache.h"
#include "model/page/KROPageObject.h"
#include "objects/PictureObject.h"
#include "objects/ScreenPreviews.h"
#include "order/road/LOROrderLeftovers.h"
#include "platform/AtomicFile.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace lumora {

namespace {

constexpr const char* kModuleVersion = "module_version";
constexpr const char* kHistoryKey = "OpenedBookHistory";

constexpr QFileDevice::Permissions kFolderPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                        QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                        QFileDevice::ExeOther;
constexpr QFileDevice::Permissions kFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

bool versionsDiffer(const QString& a, const QString& b)
{
    return StringExtensions::compareVersion(a, b) != OrderedSame ||
           StringExtensions::compareVersion(b, a) != OrderedSame;
}

// Deletes a file or a tree, making it writable first; failures are ignored.
void forceRemove(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    if (info.isDir() && !info.isSymLink()) {
        QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        while (it.hasNext()) {
            const QString entry = it.next();
            if (it.fileInfo().isDir() && !it.fileInfo().isSymLink())
                QFile::setPermissions(entry, QFile::permissions(entry) | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        KROUtilsPaths::deleteDirectory(path);
    } else {
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        QFile::remove(path);
    }
}

// The secret store's folder stays the user's alone (0700, files 0600): the store refuses a
// key or secrets file others may read, so opening it up would lose the saved password.
bool isInsideSecretStore(const QString& entry, const QString& secrets)
{
    return entry == secrets || entry.startsWith(secrets + QLatin1Char('/'));
}

void keepSecretStorePrivate(const QString& secrets)
{
    const QFileInfo info(secrets);
    if (!info.isDir() || info.isSymLink())
        return;
    QFile::setPermissions(secrets, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDirIterator it(secrets, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        const QFileInfo entryInfo = it.fileInfo();
        if (entryInfo.isSymLink())
            continue;
        QFile::setPermissions(entry, entryInfo.isDir()
                                         ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                         : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// Folders 0755 and files 0644, the folder itself and everything inside it but the secret store.
// The group is left as it is: on Linux handing the data to a shared group would give it write
// access elsewhere.
void applyShellAttributes(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return;
    const QString secrets = QDir::cleanPath(KROSecretStore::sharedInstance().folder());
    if (isInsideSecretStore(QDir::cleanPath(path), secrets)) {
        keepSecretStorePrivate(secrets);
        return;
    }
    QFile::setPermissions(path, info.isDir() ? kFolderPermissions : kFilePermissions);
    if (!info.isDir())
        return;
    const QString runningCopyAddress =
        QDir::cleanPath(QFileInfo(KROSingleInstance::defaultFolder()).absoluteFilePath()) + QStringLiteral(".address");
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        const QFileInfo entryInfo = it.fileInfo();
        if (entryInfo.isSymLink() || isInsideSecretStore(QDir::cleanPath(entry), secrets))
            continue;
        // The running copy's address beside the lock is its owner's alone.
        if (QDir::cleanPath(entry) == runningCopyAddress)
            continue;
        QFile::setPermissions(entry, entryInfo.isDir() ? kFolderPermissions : kFilePermissions);
    }
    // A folder opened up by an earlier start is made private again.
    if (isInsideSecretStore(secrets, QDir::cleanPath(path)))
        keepSecretStorePrivate(secrets);
}

// Copies a file's bytes into a new file, leaving the way to the disk to the caller.
bool copyFileUnsynced(const QString& from, const QString& to)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    char block[1 << 16];
    for (;;) {
        const qint64 n = in.read(block, sizeof block);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(block, n) != n)
            return false;
    }
    return out.flush();
}

bool copyTreeInto(const QString& from, const QString& to, QStringList* made)
{
    if (!QFileInfo(from).isDir() || QFileInfo::exists(to))
        return false;
    if (!QDir().mkpath(to))
        return false;
    made->append(to);
    bool ok = true;
    const QDir source(from);
    for (const QFileInfo& entry :
         source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (entry.isSymLink())
            continue;
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            ok = copyTreeInto(entry.filePath(), target, made) && ok;
        } else {
            const bool copied = copyFileUnsynced(entry.filePath(), target);
            if (copied)
                made->append(target);
            ok = copied && ok;
        }
    }
    return ok;
}

// Copies a folder tree; symbolic links are not followed nor copied. False when anything failed.
// The copies reach the disk behind the start, all at once, instead of one wait per file.
bool copyTree(const QString& from, const QString& to)
{
    QStringList made;
    const bool ok = copyTreeInto(from, to, &made);
    // The files first, then the folders that name them, the outermost last.
    QStringList files, folders;
    for (const QString& path : made)
        (QFileInfo(path).isDir() ? folders : files).append(path);
    std::reverse(folders.begin(), folders.end());
    AtomicFile::syncInBackground(files + folders, QFileInfo(to).path());
    return ok;
}

// Runs its work after the first frame of a window in which its pictures are drawn: the next
// paint and its flush to the screen end before queued work runs, and while the page view's
// picture decodes are under way each one that arrives brings another frame to wait for. A window
// hidden before it drew lets the work go all the same.
class AfterNextFrame : public QObject {
public:
    AfterNextFrame(QWidget* window, QObject* context, std::function<void()> work)
        : QObject(context), window_(window), work_(std::move(work))
    {
        // A picture that arrives is drawn by the next frame: that frame is the one to wait for.
        listener_ = ScreenPreviews::shared().addListener([self = QPointer<AfterNextFrame>(this)](const auto*) {
            if (!self || !self->window_)
                return;
            self->arrivedSinceFrame_ = true;
            self->window_->update(QRect(0, 0, 1, 1));
        });
        window->installEventFilter(this);
        if (QWindow* handle = window->windowHandle())
            handle->installEventFilter(this);
        // A frame there must be: a corner marked for redrawing costs next to nothing.
        window->update(QRect(0, 0, 1, 1));
    }
    ~AfterNextFrame() override
    {
        ScreenPreviews::shared().removeListener(listener_);
        if (window_) {
            window_->removeEventFilter(this);
            if (QWindow* handle = window_->windowHandle())
                handle->removeEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::UpdateRequest:
        case QEvent::Paint:
        case QEvent::Expose:
            // This frame draws every picture that has arrived so far.
            arrivedSinceFrame_ = false;
            if (!checkQueued_) {
                checkQueued_ = true;
                // After the frame: the paint and the flush are over once queued work runs.
                QTimer::singleShot(0, this, [this] {
                    checkQueued_ = false;
                    if (!arrivedSinceFrame_ && ScreenPreviews::shared().idle())
                        fire();
                });
            }
            break;
        case QEvent::Hide:
            fire();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void fire()
    {
        if (fired_)
            return;
        fired_ = true;
        QTimer::singleShot(0, this, [this] {
            std::function<void()> work = std::exchange(work_, {});
            deleteLater();
            if (work)
                work();
        });
    }

    QPointer<QWidget> window_;
    std::function<void()> work_;
    int listener_ = -1;
    bool arrivedSinceFrame_ = false;
    bool checkQueued_ = false;
    bool fired_ = false;
};

} // namespace

void KROAppllicationDelegate::runAfterNextFrame(std::function<void()> work)
{
    if (!pendingAlertsContext_)
        pendingAlertsContext_ = std::make_unique<QObject>();
    QWidget* window = mainWindowCtrl_ ? mainWindowCtrl_.get() : nullptr;
    if (!window || !window->isVisible()) {
        QTimer::singleShot(0, pendingAlertsContext_.get(), std::move(work));
        return;
    }
    new AfterNextFrame(window, pendingAlertsContext_.get(), std::move(work));
}

void KROAppllicationDelegate::installDefaultHooks()
{
    hooks_.chooseLanguageAndOffice = [this] { return checkLanguageSelect(); };
    hooks_.checkSoftwareUpdate = [this](std::function<void(int)> done) {
        KROUpdateWindowController::checkUpdateLater(*this, serviceWorker(), std::move(done));
    };
    hooks_.checkDefinitionUpdate = [this](std::function<void(int)> done) {
        DefineFileUpdateWindowController::checkUpdateLater(*this, serviceWorker(), std::move(done));
    };
    hooks_.rebuildFromPageCache = [] { return false; };
    hooks_.showProductSelection = [this] { runNewSelectProductWindow(4); };
    hooks_.loadBook = [](const QString&) { return false; };
    hooks_.closeBook = [this] {
        if (album_) {
            NotificationCenter::defaultCenter().post(QStringLiteral("DeleteCurrentAlbum"));
            album_.reset();
        }
        return true;
    };
    // A progress window still held back is modal all the same.
    hooks_.isModalRunning = [] {
        return QApplication::activeModalWidget() != nullptr || PIController::modalRunCount() > 0;
    };
    hooks_.isProductSelectionOpen = [] { return false; };
    hooks_.closeProductSelection = [] {};
    hooks_.quitApplication = [] {
        if (QCoreApplication::instance())
            QCoreApplication::exit(0);
    };
    windowsInfoDic_ = readWindowsInfo();
    openedBookHistoryArray_ = {};
}

void KROAppllicationDelegate::showFolderAlert(const char* messageKey, const QString& path)
{
    if (!alertHandler_)
        return;
    alertHandler_(localizedString(QStringLiteral("STR_APPLICATION_FAILED_TITLE")),
                  localizedString(QLatin1String(messageKey)).replace(QStringLiteral("%@"), path),
                  localizedString(QStringLiteral("STR_APPLICATION_FAILED_OK_BTN")));
}

int KROAppllicationDelegate::askQuestion(const QString& title, const QString& message, const QStringList& buttons) const
{
    return questionHandler_ ? questionHandler_(title, message, buttons) : 0;
}

// --- before the first window ---

bool KROAppllicationDelegate::purgeForModuleVersion(const QString& stored, const QString& current)
{
    if (!stored.isEmpty() && !versionsDiffer(stored, current))
        return false;
    forceRemove(KROUtilsPaths::xmlRootFolderPath());
    forceRemove(KROUtilsPaths::systemSettingKROFilePath());
    forceRemove(KROUtilsPaths::templateMaterialListPath());
    UserDefaults::standard().setObject(QLatin1String(kModuleVersion), current);
    UserDefaults::standard().synchronize();
    return true;
}

bool KROAppllicationDelegate::checkUserDataFolder()
{
    const QString maker = KROUtilsPaths::appUserZudidodiFolderPath();
    const QString user = KROUtilsPaths::appUserRootFolderPath();
    const QString shared = KROUtilsPaths::appRootFolderPath();
    if (QFileInfo(maker).isDir())
        applyShellAttributes(maker);

    const QFileInfo userInfo(user);
    if (userInfo.exists() && !userInfo.isDir()) {
        showFolderAlert("STR_APPLICATION_FAILED_MSG", user);
        return false;
    }
    if (userInfo.isDir()) {
        applyShellAttributes(user);
    } else {
        if (!QFileInfo(shared).isDir()) {
            showFolderAlert("STR_APPLICATION_FAILED_MSG", shared);
            return false;
        }
        if (!QFileInfo(maker).isDir() && !QDir().mkdir(maker)) {
            showFolderAlert("STR_APPLICATION_FAILED_CREATE_FOLDER_MSG", maker);
            return false;
        }
        QFile::setPermissions(maker, kFolderPermissions);
        if (!copyTree(shared, user) && !QFileInfo(user).isDir() && !QDir().mkdir(user)) {
            showFolderAlert("STR_APPLICATION_FAILED_CREATE_FOLDER_MSG", user);
            return false;
        }
        applyShellAttributes(user);
    }

    const QString root = KROUtilsPaths::xmlRootFolderPath();
    if (QFileInfo::exists(root) && QFileInfo::exists(KROUtilsPaths::languageXmlFilePath()) &&
        QFileInfo::exists(KROUtilsPaths::officeXmlFilePath())) {
        if (!QFileInfo(root).isDir()) {
            showFolderAlert("STR_APPLICATION_FAILED_CREATE_FOLDER_MSG", root);
            return false;
        }
    } else {
        forceRemove(root);
        if (!copyTree(KROUtilsPaths::xmlOriginalRootFolderPath(), root)) {
            showFolderAlert("STR_APPLICATION_FAILED_CREATE_FOLDER_MSG", root);
            return false;
        }
        applyShellAttributes(root);
    }

    const QString images = KROUtilsPaths::productImageRootFolderPath();
    if (QFileInfo::exists(images)) {
        if (!QFileInfo(images).isDir()) {
            showFolderAlert("STR_APPLICATION_FAILED_CREATE_FOLDER_MSG", images);
            return false;
        }
    } else {
        if (!copyTree(KROUtilsPaths::productImageOriginalRootFolderPath(), images) && !QFileInfo(images).isDir() &&
            !QDir().mkdir(images)) {
            showFolderAlert("STR_APPLICATION_FAILED_CREATE_FOLDER_MSG", images);
            return false;
        }
        applyShellAttributes(images);
    }

    // Every sloppy border takes its frame shape from the shipped base picture: a user folder made
    // before it was shipped gets the shipped borders, or no border would ever draw.
    // A folder not there yet is copied like the others, reaching the disk behind the start; one
    // that lacks the base picture has each shipped file copied over the user's.
    if (!QFileInfo::exists(KROUtilsPaths::sloppyBorderBaseImagePath())) {
        const QString borders = KROUtilsPaths::sloppyBorderRootFolderPath();
        const bool fresh = !QFileInfo::exists(borders) &&
                           copyTree(KROUtilsPaths::sloppyBorderOriginalRootFolderPath(), borders);
        if (fresh)
            applyShellAttributes(borders);
        else
            replacePreset(borders, KROUtilsPaths::sloppyBorderOriginalRootFolderPath());
    }

    const QString cache = KROUtilsPaths::pageCashFolderPath();
    if (QFileInfo::exists(cache)) {
        if (!QFileInfo(cache).isDir()) {
            showFolderAlert("STR_APPLICATION_FAILED_CREATE_FOLDER_MSG", cache);
            return false;
        }
    } else {
        if (!QDir().mkdir(cache)) {
            showFolderAlert("STR_APPLICATION_FAILED_CREATE_FOLDER_MSG", cache);
            return false;
        }
        applyShellAttributes(cache);
    }

    const QString settings = KROUtilsPaths::systemSettingKROFilePath();
    if (QFileInfo::exists(settings))
        return true;
    const QString sharedSettings = KROUtilsPaths::systemSettingKROOriginalFilePath();
    if (!QFileInfo::exists(sharedSettings) || !QFile::copy(sharedSettings, settings)) {
        showFolderAlert("STR_APPLICATION_FAILED_CREATE_SETTINGFILE_MSG", settings);
        return false;
    }
    QFile::setPermissions(settings, kFilePermissions);
    return true;
}

QStringList KROAppllicationDelegate::historyFromStoredValue(const QVariant& stored)
{
    QStringList history;
    for (const QVariant& entry : stored.toList())
        if (entry.typeId() == QMetaType::QString)
            history.append(entry.toString());
    return history;
}

bool KROAppllicationDelegate::redirectServiceAddresses(QVariantMap* settings, const QString& base)
{
    const QUrl target(base);
    const QString host = target.host();
    const bool loopback = host == QLatin1String("localhost") || host == QLatin1String("::1") ||
                          (host.startsWith(QLatin1String("127.")) && host.count(QLatin1Char('.')) == 3);
    if (!target.isValid() || target.scheme() != QLatin1String("http") || !loopback || target.port() <= 0)
        return false;
    QVariantMap section = settings->value(QStringLiteral("URL")).toMap();
    for (auto it = section.begin(); it != section.end(); ++it) {
        QUrl address(it.value().toString());
        if (!address.isValid() || address.host().isEmpty())
            continue;
        address.setScheme(target.scheme());
        address.setHost(target.host());
        address.setPort(target.port());
        it.value() = address.toString();
    }
    settings->insert(QStringLiteral("URL"), section);
    return true;
}

bool KROAppllicationDelegate::applicationWillFinishLaunching()
{
    UserDefaults& defaults = UserDefaults::standard();
    // The settings the launch makes (a first start makes a dozen) go to the disk in one write.
    const UserDefaults::SyncBatch oneWrite(defaults);
    const QString storedVersion = defaults.string(QLatin1String(kModuleVersion));
    purgeForModuleVersion(storedVersion, appVersion_);
    if (!checkUserDataFolder()) {
        shouldEnd_ = true;
        return false;
    }
    ImageEffectPresets::checkImageEffectPlist(storedVersion);
    ImageEffectPresetsBinder::installDefaultHooks();
    loadSystemSettingKRO();
    // The sample print service may run on another loopback port than the settings name.
    const QByteArray serviceUrl = qgetenv("LUMORA_SERVICE_URL");
    if (!serviceUrl.isEmpty() && !redirectServiceAddresses(&systemSetting_, QString::fromUtf8(serviceUrl)))
        KROUtilsPaths::writeKROLog(QStringLiteral("LUMORA_SERVICE_URL refused: only http on a loopback address"));
    openedBookHistoryArray_ = historyFromStoredValue(defaults.object(QLatin1String(kHistoryKey)));
    return true;
}

// --- normalising the document-window settings ---

// An unknown unit answers -1 here, where the configuration data answers inch.
int KROAppllicationDelegate::rulerUnitOfOfficeUnit(const QString& unit)
{
    return KROConfigurationData::rulerUnitOfOfficeUnit(unit, -1);
}

QVariantMap KROAppllicationDelegate::normalisedDocumentWindowSetting(
    const QVariantMap& stored, const std::function<QString(const QString&, const QString&)>& defaults,
    int officeUnit, const QString& language)
{
    const auto defaultInt = [&](const char* section, const char* key) {
        return StringExtensions::intValue(defaults(QLatin1String(section), QLatin1String(key)));
    };
    const auto defaultBool = [&](const char* section, const char* key) { return defaultInt(section, key) != 0; };
    const auto isNumber = [&](const QString& key) {
        const QVariant v = stored.value(key);
        bool ok = false;
        v.toDouble(&ok);
        return v.isValid() && ok;
    };
    const auto inRange = [&](const QString& key, double low, double high) {
        return isNumber(key) && stored.value(key).toDouble() >= low && stored.value(key).toDouble() <= high;
    };

    QVariantMap out;
    const auto keepBool = [&](const char* key, bool fallback) {
        const QString k = QLatin1String(key);
        out.insert(k, stored.contains(k) ? stored.value(k).toBool() : fallback);
    };
    keepBool("DocumentWindowVisibleRuler", true);
    {
        const QString k = QStringLiteral("DocumentWindowRulerUnit");
        if (!stored.contains(k))
            out.insert(k, officeUnit);
        else if (inRange(k, 1, 4))
            out.insert(k, stored.value(k).toInt());
        else
            out.insert(k, -1);
    }
    keepBool("DocumentWindowVisibleGuide", true);
    keepBool("DocumentWindowAbsorbGuide", true);
    keepBool("DocumentWindowTab", defaultBool(QStringLiteral("DOCUMENT_TAB_%1").arg(language.toUpper()).toLatin1().constData(),
                                              "DOC_TAB"));
    for (const char* key : {"GuideLineColorR", "GuideLineColorG", "GuideLineColorB"}) {
        const QString k = QLatin1String(key);
        const char* component = k.endsWith(QLatin1Char('R')) ? "COLOR_R" : k.endsWith(QLatin1Char('G')) ? "COLOR_G" : "COLOR_B";
        out.insert(k, inRange(k, 0, 255) ? stored.value(k).toInt() : defaultInt("GUIDE_LINE_OPTION", component));
    }
    {
        const QString k = QStringLiteral("NumberOfOpenedWindow");
        out.insert(k, inRange(k, 1, 99) ? stored.value(k).toInt() : defaultInt("DOC_WND_LIMIT", "LIMIT_NUM"));
    }
    keepBool("AutoFittingOfImageSize", defaultBool("DOCUMENT_DROP", "IMAGE_RESIZING"));
    keepBool("DocumentWindowInterLock", defaultBool("EXTENSION_MENU", "INTER_LOCK"));
    {
        const QString maxKey = QStringLiteral("MAX_LIMIT");
        const double maxLimit = isNumber(maxKey) && stored.value(maxKey).toDouble() >= 0
                                    ? stored.value(maxKey).toDouble()
                                    : double(defaultInt("CAUTION_LIMIT_RATIO", "MAX_LIMIT"));
        out.insert(maxKey, maxLimit);
        const QString minKey = QStringLiteral("MIN_LIMIT");
        const bool keepMin = isNumber(minKey) && stored.value(minKey).toDouble() >= 0 &&
                             stored.value(minKey).toDouble() < maxLimit;
        out.insert(minKey, keepMin ? stored.value(minKey).toDouble() : double(defaultInt("CAUTION_LIMIT_RATIO", "MIN_LIMIT")));
        const QString ratioKey = QStringLiteral("OPTIMAL_RATIO");
        const bool keepRatio = isNumber(ratioKey) && stored.value(ratioKey).toDouble() >= 0;
        const double ratio = keepRatio ? stored.value(ratioKey).toDouble()
                                       : defaults(QStringLiteral("CAUTION_LIMIT_RATIO"), ratioKey).toDouble();
        out.insert(ratioKey, double(float(std::trunc(ratio))));
        out.insert(QStringLiteral("OPTIMISATION_TIME"), double(defaultInt("CAUTION_LIMIT_RATIO", "OPTIMISATION_TIME")));
    }
    keepBool("ShowAreaOfTrimming", defaultBool("SHOW", "TRIM_AREA"));
    keepBool("DocumentWindowMarkEliminateTxt", true);
    keepBool("DocumentWindowMarkEliminateImg", true);
    return out;
}

void KROAppllicationDelegate::checkSettingDataValue()
{
    KROConfigurationData& store = KROConfigurationData::sharedInstance();
    store.setConfigurationIntData(1, KROConfigurationData::kAlbumSetting, 0);
    UserDefaults& defaults = UserDefaults::standard();
    const auto lookup = [this](const QString& section, const QString& key) {
        return systemSetting_.value(section).toMap().value(key).toString();
    };
    const int officeUnit = rulerUnitOfOfficeUnit(store.configurationData(KROConfigurationData::kOffice, 4).toString());
    QString language = getSystemValue(QStringLiteral("language"));
    if (language.isEmpty())
        language = Strings::language();
    defaults.setObject(QStringLiteral("DocumentWindowSetting"),
                       normalisedDocumentWindowSetting(defaults.dictionary(QStringLiteral("DocumentWindowSetting")),
                                                       lookup, officeUnit, language));
    const QVariantMap thumbnails = defaults.dictionary(QStringLiteral("ThumbnailsInfo"));
    const QString extension = QStringLiteral("FileExtension");
    defaults.setObject(QStringLiteral("ThumbnailsInfo"),
                       QVariantMap{{extension, thumbnails.contains(extension)
                                                   ? thumbnails.value(extension).toBool()
                                                   : StringExtensions::intValue(lookup(QStringLiteral("SHOW"), QStringLiteral("EXTENSION"))) != 0}});
    defaults.synchronize();
}

// --- after launching ---

bool KROAppllicationDelegate::applicationInitialMovement()
{
    const UserDefaults::SyncBatch oneWrite(UserDefaults::standard());
    isInitialized_ = true;
    charsetDic_.clear();
    if (!hooks_.chooseLanguageAndOffice()) {
        shouldEnd_ = true;
        return false;
    }
    checkSettingDataValue();
    // Comes over the first window, not before it: a modal box here keeps the window from
    // appearing until it is closed.
    if (KROConfigurationData::sharedInstance().configurationBoolData(KROConfigurationData::kFontCombobox, 0))
        pendingAlerts_.push_back([this](QWidget* over) { showFontAlert(over); });
    // The book named at start is read while the window is built.
    if (!launchFinished_)
        beginStartupOpen();
    buildMainWindow();
    // With a book being read at start, the checks and their replies wait for its first frame.
    if (startupOpen_) {
        startupChecksRunning_ = true;
        startupChecksDue_ = true;
    } else {
        runStartupChecks();
    }
    fetchNewsOnOpening();
    return true;
}

void KROAppllicationDelegate::runStartupChecks()
{
    // The window is up and usable meanwhile; a slow or silent service costs nothing but the checks.
    startupChecksRunning_ = true;
    hooks_.checkSoftwareUpdate([this](int update) {
        if (update == 2 || update == 4) {
            startupChecksRunning_ = false;
            shouldEnd_ = true;
            terminate();
            return;
        }
        hooks_.checkDefinitionUpdate([this](int definitions) {
            startupChecksRunning_ = false;
            if (definitions == 1 && !hooks_.chooseLanguageAndOffice()) {
                shouldEnd_ = true;
                terminate();
            }
        });
    });
}

void KROAppllicationDelegate::applicationDidFinishLaunching()
{
    if (isInitialized_)
        return;
    if (!applicationInitialMovement()) {
        launchFinished_ = true;
        dropStartupOpen();
        terminate();
        return;
    }
    // The icon's look-up in the desktop's icon themes takes longer than it is worth before the
    // first frame: the windows take it a moment later. The recovery question, when it comes
    // first, shows it at once.
    const auto setIcon = [] { QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("lumora-editor"))); };
    if (!startupOpen_ && KROPageCache::existCashData())
        setIcon();
    if (offerRecovery())
        return;
    // The book being read at start has written its own page cache over an empty one.
    if (!startupOpen_)
        KROPageCache::deletePageCash();
    // The PDFs of orders that a killed run left behind, away from the window's first paint.
    QThreadPool::globalInstance()->start([] { LOROrderLeftovers::removeLeftoverOrderFolders(); });
    // The book's window comes up first, named after the file, and the opening runs over it:
    // the window is there at once instead of after the whole read. An opening that fails
    // hides it again for the product selection. A book read while the window was built comes
    // up with the window's first frame instead.
    if (mainWindowCtrl_ && !album_ && !filesHandedAtStart_.isEmpty() && !(startupOpen_ && startupOpen_->bookReady())) {
        mainWindowCtrl_->setWindowTitle(QFileInfo(filesHandedAtStart_.constFirst()).fileName());
        mainWindowCtrl_->show();
    }
    const bool opened = openFilesHandedAtStart();
    // The shown page's pictures decode while the window draws its first frame around them.
    if (opened)
        decodeShownPageAhead();
    // Posted before the product selection, which may run modally: the warnings then come over
    // it once it is up.
    showPendingAlertsLater();
    runAfterNextFrame(setIcon);
    if (!opened)
        introduceInitialOperation();
}

void KROAppllicationDelegate::decodeShownPageAhead()
{
    KROPageObject* page = album_ ? album_->getPageObjectAtPage(shownPageNumber()) : nullptr;
    if (!page)
        return;
    for (KROObject* object : page->getObjectArray())
        if (auto* picture = dynamic_cast<PictureObject*>(object))
            picture->decodeScreenPreviewAhead();
}

void KROAppllicationDelegate::showPendingAlertsLater()
{
    if (!pendingAlertsContext_)
        pendingAlertsContext_ = std::make_unique<QObject>();
    QTimer::singleShot(0, pendingAlertsContext_.get(), [this] {
        std::vector<std::function<void(QWidget*)>> alerts = std::exchange(pendingAlerts_, {});
        for (const QString& message : KROUtils::takeDeferredAlertMessages())
            alerts.push_back([message](QWidget* over) { KROUtils::showAlertMessage(message, over); });
        for (const auto& alert : alerts) {
            QWidget* over = mainWindowCtrl_ && mainWindowCtrl_->isVisible() ? mainWindowCtrl_.get() : nullptr;
            if (!over)
                over = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
            alert(over);
        }
    });
}

void KROAppllicationDelegate::introduceInitialOperation()
{
    updateWindowTitle();
    if (mainWindowCtrl_)
        mainWindowCtrl_->hide();
    // The book index is the chosen office's; before an office is chosen there is none to read.
    if (!bookIndexDict_ && !KROUtilsPaths::bookIndexXmlFilePath().isEmpty())
        readBookIndexFile();
    hooks_.showProductSelection();
}

bool KROAppllicationDelegate::openNewBook(const QString& specPath)
{
    QString title, message, button;
    std::unique_ptr<KROAlbumObject> album = KROAlbumObject::albumWithSpecXml(specPath, &title, &message, &button);
    if (!album) {
        KROUtilsPaths::writeKROLog(title + QLatin1Char(' ') + message);
        return false;
    }
    if (album->pageObjects().empty())
        return false;
    album_ = std::move(album);
    if (!mainWindowCtrl_)
        buildMainWindow();
    KROPageObject* page = album_->pageObjects().size() > 1 ? album_->pageObjects()[1].get()
                                                           : album_->pageObjects().front().get();
    mainWindowCtrl_->setPageObject(page);
    updateWindowTitle();
    mainWindowCtrl_->show();
    mainWindowCtrl_->raise();
    return true;
}

bool KROAppllicationDelegate::openFile(const QString& path)
{
    if (!launchFinished_) {
        const QString extension = QFileInfo(path).suffix().toLower();
        if (extension != QLatin1String("kvd") && extension != QLatin1String("kvp") &&
            extension != QLatin1String("lortemplate"))
            return false;
        filesHandedAtStart_.append(path);
        return true;
    }
    const bool selectionOpen = hooks_.isProductSelectionOpen();
    if (hooks_.isModalRunning() && !selectionOpen)
        return false;
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension != QLatin1String("kvd") && extension != QLatin1String("kvp") &&
        extension != QLatin1String("lortemplate"))
        return false;
    if (selectionOpen) {
        isOpenFromFileIcon_ = true;
        hooks_.closeProductSelection();
    }
    if (album_ && !hooks_.closeBook())
        return false;
    if (!isInitialized_ && !applicationInitialMovement()) {
        terminate();
        return false;
    }
    if (!startupOpen_ || startupOpen_->path() != path)
        KROPageCache::deletePageCash();
    if (!hooks_.loadBook(path))
        return true;
    NotificationCenter::defaultCenter().post(QStringLiteral("OpenPage"), QVariantList{0});
    if (mainWindowCtrl_)
        mainWindowCtrl_->show();
    return true;
}

} // namespace lumora
