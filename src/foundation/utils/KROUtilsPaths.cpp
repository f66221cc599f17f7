/*
 * Builds the application's file paths and offers the folder, log and "open with" helpers that go
 * with them. Path getters join a relative name to a base folder (shared, user, cache or
 * preferences); the joining creates nothing on disk, so a caller about to write needs
 * makeDirectory or makeDirectoryFromFilePath first. The plist readers build on those paths and
 * give an empty container when the data is absent or of another kind. Folder operations report
 * failure as false and do not undo the steps already done. The menu helpers wrap the applications
 * reported by Workspace in actions.
 */
#include "foundation/utils/KROUtilsPaths.h"

#include "foundation/extensions/AppEntry.h"
#include "platform/PropertyList.h"
#include "platform/SafePath.h"
#include "platform/StandardFolders.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <cstdio>

namespace lumora {

namespace {

// The name may hold several levels, as in "Box/Favorite", but starts without a slash because one
// is put in here.
QString joined(const QString& base, const char* name) { return base + QLatin1Char('/') + QLatin1String(name); }
QString user(const char* name) { return joined(StandardFolders::userDataFolder(), name); }
QString shared(const char* name) { return joined(StandardFolders::sharedDataFolder(), name); }
// Relies on orderRootFilePath being built with shared; building that one with resource would
// recurse without end.
QString resource(const char* name) { return joined(KROUtilsPaths::orderRootFilePath(), name); }
// The ending is added directly to the identifier, so it has to bring its own leading dot.
QString preference(const char* ending)
{
    return KROUtilsPaths::PreferencesPath() + QLatin1Char('/')
           + QLatin1String(StandardFolders::kApplicationIdentifier) + QLatin1String(ending);
}

// A missing file, a failed read and a root that is not a dictionary all give the same empty map,
// so the caller cannot tell them apart.
QVariantMap plistDictionary(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {};
    const auto value = PropertyList::read(path);
    return value && value->typeId() == QMetaType::QVariantMap ? value->toMap() : QVariantMap();
}

// The counterpart of plistDictionary for files whose root is an array; a dictionary there gives an
// empty list.
QVariantList plistArray(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {};
    const auto value = PropertyList::read(path);
    return value && value->typeId() == QMetaType::QVariantList ? value->toList() : QVariantList();
}

// A name from the user defaults joined to the root folder; empty when it is not one plain name.
QString rootFileNamedByDefaults(const char* dictionaryKey, const char* entryKey)
{
    // The defaults are asked on each call, so the path can change while the program runs. A
    // missing entry gives an empty name.
    const QString name = UserDefaults::standard()
                             .dictionary(QLatin1String(dictionaryKey))
                             .value(QLatin1String(entryKey))
                             .toString();
    // The name comes from stored settings rather than from this code, hence safeJoinPath instead
    // of the plain join used for fixed names. Callers have to expect an empty path.
    return safeJoinPath(KROUtilsPaths::xmlRootFolderPath(), name).value_or(QString());
}

// QWidget::addAction does not take ownership, so the menu is made the parent before the pointer is
// released; without that nothing would delete the item along with the menu.
void addOwned(QMenu* menu, std::unique_ptr<QAction> item)
{
    item->setParent(menu);
    menu->addAction(item.release());
}

// Uses lstat, which looks at a link itself, so a link to a folder gives false. deleteDirectory
// depends on this to remove such a link without entering the folder behind it. The path must
// already be in the file system's encoding.
bool isRealDirectory(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// Base folders. The machine-wide data is the shared data folder itself; the user's data lives in
// the XDG data folder below "Zudidodi/LumoraEditor".
QString KROUtilsPaths::libraryApplicationSupportPath() { return StandardFolders::sharedDataFolder(); }
QString KROUtilsPaths::userLibraryApplicationSupportPath()
{
    // cleanPath resolves the dots in the text alone, without touching the disk: "/data/A/B/../.."
    // becomes "/data".
    return QDir::cleanPath(StandardFolders::userDataFolder() + QStringLiteral("/../.."));
}
QString KROUtilsPaths::appRootFolderPath() { return StandardFolders::sharedDataFolder(); }
QString KROUtilsPaths::appUserRootFolderPath() { return StandardFolders::userDataFolder(); }
QString KROUtilsPaths::appUserZudidodiFolderPath()
{
    // One level up instead of two: "/data/A/B" gives "/data/A".
    return QDir::cleanPath(StandardFolders::userDataFolder() + QStringLiteral("/.."));
}
QString KROUtilsPaths::PreferencesPath() { return StandardFolders::preferencesFolder(); }
QString KROUtilsPaths::PreferencesOriginalPath() { return shared("Preferences"); }

// The "Original" getters point into the shared folder. Their user counterparts below use the same
// relative names, such as "Box" or "root", so a name changed in one group has to change in the
// other.
QString KROUtilsPaths::boxOriginalRootFolderPath() { return shared("Box"); }
QString KROUtilsPaths::katanukiOriginalRootFolderPath() { return shared("Mask"); }
QString KROUtilsPaths::sloppyBorderOriginalRootFolderPath() { return shared("SloppyBorders"); }
QString KROUtilsPaths::xmlOriginalRootFolderPath() { return shared("root"); }
QString KROUtilsPaths::productImageOriginalRootFolderPath() { return shared("ProductImage"); }
QString KROUtilsPaths::systemSettingKROOriginalFilePath() { return shared("LORSystem.lor"); }

QString KROUtilsPaths::boxRootFolderPath() { return user("Box"); }
QString KROUtilsPaths::boxFavoriteFolderPath() { return user("Box/Favorite"); }
QString KROUtilsPaths::katanukiRootFolderPath() { return user("Mask"); }
QString KROUtilsPaths::katanukiFavoriteFolderPath() { return user("Mask/Favorite"); }
QString KROUtilsPaths::illustRootFolderPath() { return user("Illust"); }
QString KROUtilsPaths::illustFavoriteFolderPath() { return user("Illust/Favorite"); }
QString KROUtilsPaths::boardRootFolderPath() { return user("Board"); }
QString KROUtilsPaths::boardFavoriteFolderPath() { return user("Board/Favorite"); }
QString KROUtilsPaths::designBoardRootFolderPath() { return user("DesignBoard"); }
QString KROUtilsPaths::designBoardFavoriteFolderPath() { return user("DesignBoard/Favorite"); }
QString KROUtilsPaths::templateRootFolderPath() { return user("Template"); }
QString KROUtilsPaths::templateFavoriteFolderPath() { return user("Template/Favorite"); }
QString KROUtilsPaths::sloppyBorderRootFolderPath() { return user("SloppyBorders"); }
QString KROUtilsPaths::sloppyBorderBaseImagePath() { return user("SloppyBorders/BASE.png"); }
QString KROUtilsPaths::xmlRootFolderPath() { return user("root"); }
QString KROUtilsPaths::languageXmlFilePath() { return user("root/language.xml"); }
QString KROUtilsPaths::officeXmlFilePath() { return user("root/office.xml"); }
// Unlike its neighbours this path can be empty, namely when the defaults hold no usable file name.
QString KROUtilsPaths::charsetXmlFilePath() { return rootFileNamedByDefaults("language", "charset"); }
QString KROUtilsPaths::bookIndexXmlFilePath() { return rootFileNamedByDefaults("office", "bookindex"); }
// Re-creatable downloads and filter caches go to the cache folder; the page cache is crash
// recovery data and stays with the user's data.
QString KROUtilsPaths::xmlTempFolderPath() { return joined(StandardFolders::cacheFolder(), "cacheDownload"); }
QString KROUtilsPaths::productImageRootFolderPath() { return user("ProductImage"); }
QString KROUtilsPaths::bannerImageRootFolderPath() { return user("BannerImage"); }
QString KROUtilsPaths::optionalItemImageRootFolderPath() { return user("OptionalItemImage"); }
QString KROUtilsPaths::pageCashFolderPath() { return user("KROPageCache"); }
QString KROUtilsPaths::systemSettingKROFilePath() { return user("LORSystem.lor"); }
QString KROUtilsPaths::kroLogFilePath() { return user("KROLog.log"); }
QString KROUtilsPaths::pvxLibCashePath() { return joined(StandardFolders::cacheFolder(), "VM"); }
QString KROUtilsPaths::materialListPath() { return user("MaterialList"); }
QString KROUtilsPaths::boxMaterialListPath() { return user("MaterialList/Box"); }
QString KROUtilsPaths::illustMaterialListPath() { return user("MaterialList/Illust"); }
QString KROUtilsPaths::maskMaterialListPath() { return user("MaterialList/Mask"); }
QString KROUtilsPaths::boardMaterialListPath() { return user("MaterialList/Board"); }
QString KROUtilsPaths::designBoardMaterialListPath() { return user("MaterialList/DesignBoard"); }
QString KROUtilsPaths::templateMaterialListPath() { return user("MaterialList/Template"); }
QString KROUtilsPaths::groupListTemplateMaterialListPath() { return user("MaterialList/Template/GroupList"); }

QString KROUtilsPaths::userDefaultsPlistPath() { return preference(".plist"); }
QString KROUtilsPaths::imageEffectPlistPath() { return preference(".imageEffect.plist"); }
// Same file name as imageEffectPlistPath but in the shared "Preferences" folder; preference()
// cannot build it because it is tied to the user's folder.
QString KROUtilsPaths::imageEffectPlistOriginalPath()
{
    return PreferencesOriginalPath() + QLatin1Char('/')
           + QLatin1String(StandardFolders::kApplicationIdentifier)
           + QStringLiteral(".imageEffect.plist");
}
QString KROUtilsPaths::paletteInfoPlistPath() { return preference(".paletteInfo.plist"); }
QString KROUtilsPaths::colorInfoPlistPath() { return preference(".colorInfo.plist"); }
QString KROUtilsPaths::orderInfoPlistPath() { return preference(".orderInfo.plist"); }
QString KROUtilsPaths::cacheMaterialInfoPlistPath() { return preference(".cacheMaterialInfo.plist"); }
QString KROUtilsPaths::cacheTemplateGroupInfoPlistPath() { return preference(".cacheGroupTemplateInfo.plist"); }
QString KROUtilsPaths::favoriteMaterialInfoPlistPath() { return preference(".favoriteMaterialInfo.plist"); }

// These readers load the file again on each call, so changes to a returned container do not reach
// the disk. colorInfo and orderInfo expect an array as the root, the others a dictionary.
QVariantMap KROUtilsPaths::imageEffects() { return plistDictionary(imageEffectPlistPath()); }
QVariantList KROUtilsPaths::colorInfo() { return plistArray(colorInfoPlistPath()); }
QVariantList KROUtilsPaths::orderInfo() { return plistArray(orderInfoPlistPath()); }
QVariantMap KROUtilsPaths::cacheMaterialInfo() { return plistDictionary(cacheMaterialInfoPlistPath()); }
QVariantMap KROUtilsPaths::cacheTemplateGroupInfo() { return plistDictionary(cacheTemplateGroupInfoPlistPath()); }
QVariantMap KROUtilsPaths::favoriteMaterialInfo() { return plistDictionary(favoriteMaterialInfoPlistPath()); }

// The application's resources ship in the shared data folder's "resources".
QString KROUtilsPaths::loadThumbnailImgePath() { return resource("list_loading.jpg"); }
QString KROUtilsPaths::errorThumbnailImgePath() { return resource("list_error.jpg"); }
QString KROUtilsPaths::errorPagePreviewImgPath() { return resource("list_error_pageprev.jpg"); }
QString KROUtilsPaths::errorBookInfoViewImgPath() { return resource("list_error_bookinfo.jpg"); }
QString KROUtilsPaths::errorTemplateThumbImgPath() { return resource("list_error_tmp.jpg"); }
QString KROUtilsPaths::orderRootFilePath() { return shared("resources"); }
QString KROUtilsPaths::agreementFilePath() { return resource("agreement.txt"); }
QString KROUtilsPaths::paymentCodFilePath() { return resource("payment_cod.txt"); }
QString KROUtilsPaths::paymentCreditFilePath() { return resource("payment_credit.txt"); }
QString KROUtilsPaths::paymentCsFilePath() { return resource("payment_cs.txt"); }

// Gives true when the folder exists at the end, whether made here or there before. Levels made
// before a failure stay.
bool KROUtilsPaths::makeDirectory(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // Collect the path and its missing ancestors, then create them from the top down.
    QStringList missing;
    QString path = QDir::cleanPath(folder);
    // With only "/a" present, "/a/b/c" collects "/a/b" and then "/a/b/c"; prepending puts parents
    // first, as mkdir makes one level at a time.
    while (!QFileInfo::exists(path)) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        // The root is its own parent, so this test ends the climb if nothing on the way exists.
        if (parent == path)
            break;
        path = parent;
    }
    // Something already has this name; a plain file there is a failure.
    if (missing.isEmpty())
        return QFileInfo(folder).isDir();
    // The mode 0777 is still narrowed by the process's umask.
    for (const QString& level : std::as_const(missing)) {
        // Another thread may make the same level meanwhile: a folder there is what was wanted.
        if (::mkdir(QFile::encodeName(level).constData(), 0777) != 0 && !(errno == EEXIST && QFileInfo(level).isDir()))
            return false;
    }
    return true;
}

bool KROUtilsPaths::makeDirectoryFromFilePath(const QString& filePath)
{
    // Cleaning first removes a trailing slash, so "/a/b/" makes "/a", just as "/a/b" does; path()
    // alone would give "/a/b".
    return makeDirectory(QFileInfo(QDir::cleanPath(filePath)).path());
}

// Removes the tree depth first, because rmdir accepts only an empty folder. A failure partway
// leaves the rest in place.
bool KROUtilsPaths::deleteDirectory(const QString& folder)
{
    const QByteArray local = QFile::encodeName(folder);
    // A missing path, a plain file or a link is refused here, before anything is removed.
    if (folder.isEmpty() || !isRealDirectory(local))
        return false;
    const QDir dir(folder);
    // Hidden and System bring in dot files, broken links and special files, which would otherwise
    // stay and block rmdir. NoDotAndDotDot keeps the recursion from entering the folder itself or
    // its parent.
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        const QString entry = dir.filePath(name);
        if (isRealDirectory(QFile::encodeName(entry))) {
            if (!deleteDirectory(entry))
                return false;
        } else {
            ::unlink(QFile::encodeName(entry).constData());
        }
    }
    // The unlink results are not looked at one by one: an entry that could not be removed leaves
    // the folder non-empty, so rmdir fails and the call gives false.
    return ::rmdir(local.constData()) == 0;
}

// Empties the folder but keeps it. A folder that does not exist lists no entries and so gives
// true.
bool KROUtilsPaths::deleteContentsInDirectory(const QString& folder)
{
    const QDir dir(folder);
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        std::error_code error;
        // remove_all deletes links without following them. The overload with an error code reports
        // file system errors through it instead of throwing, and the first one ends the loop.
        std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(dir.filePath(name)).toStdString()), error);
        if (error)
            return false;
    }
    return true;
}

// The POSIX rename replaces an existing target file, which QFile::rename refuses to do. It does
// not copy between file systems, so such a move gives false.
bool KROUtilsPaths::renameFrom(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool KROUtilsPaths::checkDirectoryFreeSizeOfFileData(const QString& destination, const QString& sourceFile)
{
    const QFileInfo source(sourceFile);
    if (!source.exists())
        return false;
    // The volume is the one the destination (or its nearest existing ancestor) lies on.
    QString path = QDir::cleanPath(QFileInfo(destination).absoluteFilePath());
    // statvfs needs an existing path, while the destination may not have been made yet. The path
    // is absolute, so the climb ends at the root at the latest.
    while (!QFileInfo::exists(path)) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    struct statvfs volume {};
    if (::statvfs(QFile::encodeName(path).constData(), &volume) != 0)
        return false;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000. The cast comes first so that the product is computed in the wide type.
    const unsigned long long freeBytes =
        static_cast<unsigned long long>(volume.f_bavail) * volume.f_frsize;
    // The comparison is strict, so a file exactly as large as the free space is refused. Nothing
    // is reserved; the space can shrink before the copy.
    return static_cast<unsigned long long>(source.size()) < freeBytes;
}

// The time is a parameter, so the result depends on the arguments alone.
QByteArray KROUtilsPaths::logEntry(const QString& message, const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    // The stamp gets a line of its own, with month 3 written as "03". The message is appended
    // after formatting, so percent signs in it stay as they are.
    const QString text = QString::asprintf("%d/%02d/%02d %02d:%02d:%02d\n", d.year(), d.month(), d.day(),
                                           t.hour(), t.minute(), t.second())
                         + message + QLatin1Char('\n');
    return text.toUtf8();
}

void KROUtilsPaths::writeKROLog(const QString& message)
{
    QFile log(kroLogFilePath());
    // Append creates a missing file but not a missing folder. If opening fails, the message is
    // dropped without notice to the caller. The file closes when log goes out of scope.
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(logEntry(message, QDateTime::currentDateTime()));
}

// The caller owns the returned item, which has no parent yet.
std::unique_ptr<QAction> KROUtilsPaths::menuItemWithAppEntry(const AppEntry& entry, QObject* target,
                                                             const char* action)
{
    auto item = std::make_unique<QAction>(entry.name());
    item->setIcon(entry.image());
    item->setToolTip(entry.url().toLocalFile());
    // The address travels with the action, so a slot can read from the item's data which
    // application was picked.
    item->setData(QVariantMap{{QStringLiteral("url"), entry.url()}});
    // The string form of connect is resolved at run time, so action has to come from the SLOT
    // macro. Without a target or action the item is left unconnected.
    if (target && action)
        QObject::connect(item.get(), SIGNAL(triggered()), target, action);
    return item;
}

// The menu has no parent and belongs to the caller; its items are deleted with it.
std::unique_ptr<QMenu> KROUtilsPaths::otherApplicationList(const QString& filePath, QObject* target,
                                                           const char* action)
{
    auto menu = std::make_unique<QMenu>();
    // Without a default application the result is an empty menu, not null, and the other
    // applications are not asked for.
    const auto defaultApp = Workspace::defaultApplicationForFile(filePath);
    if (!defaultApp)
        return menu;
    const AppEntry first(*defaultApp);
    addOwned(menu.get(), menuItemWithAppEntry(first, target, action));
    menu->addSeparator();

    // The default already stands above the separator, so its path is left out here to keep it from
    // appearing twice.
    std::vector<AppEntry> others;
    for (const ApplicationInfo& app : Workspace::applicationsForFile(filePath)) {
        if (app.path != defaultApp->path)
            others.emplace_back(app);
    }
    // Entries that compare equal keep the order in which Workspace gave them.
    std::stable_sort(others.begin(), others.end(),
                     [](const AppEntry& a, const AppEntry& b) { return a.compare(b) < 0; });
    for (const AppEntry& entry : others)
        addOwned(menu.get(), menuItemWithAppEntry(entry, target, action));
    return menu;
}

} // namespace lumora
