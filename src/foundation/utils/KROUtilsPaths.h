#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class QAction;
class QDateTime;
class QMenu;
class QObject;

namespace lumora {

class AppEntry;

// Folder layout and file paths of the shared and per-user data, folder operations, the log file
// and the open-with menu. Path operations only build texts; they never fail and never create.
struct KROUtilsPaths {
    // Base folders.
    static QString libraryApplicationSupportPath();
    static QString userLibraryApplicationSupportPath();
    static QString appRootFolderPath();
    static QString appUserRootFolderPath();
    static QString appUserZudidodiFolderPath();
    static QString PreferencesPath();
    static QString PreferencesOriginalPath();

    // Shared data folder (the sources the user data folder is completed from).
    static QString boxOriginalRootFolderPath();
    static QString katanukiOriginalRootFolderPath();
    static QString sloppyBorderOriginalRootFolderPath();
    static QString xmlOriginalRootFolderPath();
    static QString productImageOriginalRootFolderPath();
    static QString systemSettingKROOriginalFilePath();

    // User data folder.
    static QString boxRootFolderPath();
    static QString boxFavoriteFolderPath();
    static QString katanukiRootFolderPath();
    static QString katanukiFavoriteFolderPath();
    static QString illustRootFolderPath();
    static QString illustFavoriteFolderPath();
    static QString boardRootFolderPath();
    static QString boardFavoriteFolderPath();
    static QString designBoardRootFolderPath();
    static QString designBoardFavoriteFolderPath();
    static QString templateRootFolderPath();
    static QString templateFavoriteFolderPath();
    static QString sloppyBorderRootFolderPath();
    static QString sloppyBorderBaseImagePath();
    // The user's folder of the service's definition files: "<user data folder>/root".
    static QString xmlRootFolderPath();
    static QString languageXmlFilePath();
    static QString officeXmlFilePath();
    // The file named by the user defaults; empty when that name is missing or is not one plain
    // file name inside the root folder.
    static QString charsetXmlFilePath();
    static QString bookIndexXmlFilePath();
    static QString xmlTempFolderPath();
    static QString productImageRootFolderPath();
    static QString bannerImageRootFolderPath();
    static QString optionalItemImageRootFolderPath();
    static QString pageCashFolderPath();
    static QString systemSettingKROFilePath();
    static QString kroLogFilePath();
    static QString pvxLibCashePath();
    static QString materialListPath();
    static QString boxMaterialListPath();
    static QString illustMaterialListPath();
    static QString maskMaterialListPath();
    static QString boardMaterialListPath();
    static QString designBoardMaterialListPath();
    static QString templateMaterialListPath();
    static QString groupListTemplateMaterialListPath();

    // Preference property lists.
    static QString userDefaultsPlistPath();
    static QString imageEffectPlistPath();
    static QString imageEffectPlistOriginalPath();
    static QString paletteInfoPlistPath();
    static QString colorInfoPlistPath();
    static QString orderInfoPlistPath();
    static QString cacheMaterialInfoPlistPath();
    static QString cacheTemplateGroupInfoPlistPath();
    static QString favoriteMaterialInfoPlistPath();
    // Their contents; empty when the file is missing or holds another kind of value.
    static QVariantMap imageEffects();
    static QVariantList colorInfo();
    static QVariantList orderInfo();
    static QVariantMap cacheMaterialInfo();
    static QVariantMap cacheTemplateGroupInfo();
    static QVariantMap favoriteMaterialInfo();

    // Application resources.
    static QString loadThumbnailImgePath();
    static QString errorThumbnailImgePath();
    static QString errorPagePreviewImgPath();
    static QString errorBookInfoViewImgPath();
    static QString errorTemplateThumbImgPath();
    static QString orderRootFilePath();
    static QString agreementFilePath();
    static QString paymentCodFilePath();
    static QString paymentCreditFilePath();
    static QString paymentCsFilePath();

    // Folder operations. Paths are absolute.
    static bool makeDirectory(const QString& folder);
    static bool makeDirectoryFromFilePath(const QString& filePath);
    // Deletes the tree; symbolic links inside are removed as links, never followed.
    static bool deleteDirectory(const QString& folder);
    static bool deleteContentsInDirectory(const QString& folder);
    static bool renameFrom(const QString& from, const QString& to);
    // True when the source file is strictly smaller than the free space where `destination` lies.
    static bool checkDirectoryFreeSizeOfFileData(const QString& destination, const QString& sourceFile);
    // Appends "Y/MM/DD hh:mm:ss\n<message>\n" to the log file; a failed write is dropped.
    static void writeKROLog(const QString& message);
    // The entry text of one log line (what writeKROLog appends), for the given local time.
    static QByteArray logEntry(const QString& message, const QDateTime& when);

    // Open-with menu: the default application, a separator, then the other applications able to
    // open the file by name. Each item's triggered() goes to `target`'s `action` (a SLOT()), and
    // its data() is {"url": the application's address}. Empty when there is no default.
    static std::unique_ptr<QMenu> otherApplicationList(const QString& filePath, QObject* target,
                                                       const char* action);
    static std::unique_ptr<QAction> menuItemWithAppEntry(const AppEntry& entry, QObject* target,
                                                         const char* action);
};

} // namespace lumora
