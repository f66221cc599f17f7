#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace lumora {

// An application installed on the desktop, as the desktop's application registry describes it.
struct ApplicationInfo {
    QString path;     // its desktop entry file: the application's address
    QString name;     // display name
    QString iconName; // theme icon name, or an icon file path
};

// Opening files and addresses, and the applications able to open a file. Paths always travel as
// arguments (launch lists, D-Bus parameters), never inside a shell command.
class Workspace {
public:
    // Opens the file with its default application. False when nothing could be started.
    static bool openFile(const QString& path);
    static bool openUrl(const QUrl& url);

    // The content type the desktop derives from the file (name and content), e.g. "text/plain".
    static QString contentTypeOfFile(const QString& path);
    // The default application for the file, if any.
    static std::optional<ApplicationInfo> defaultApplicationForFile(const QString& path);
    // Every application that declares it can open the file.
    static QList<ApplicationInfo> applicationsForFile(const QString& path);
    // The application whose desktop entry file is `desktopFile`.
    static std::optional<ApplicationInfo> applicationAt(const QString& desktopFile);
    // Starts that application with the file as its argument.
    static bool openFileWithApplication(const QString& filePath, const QString& desktopFile);

    // Asks the file manager to show the properties windows of the files (D-Bus
    // org.freedesktop.FileManager1). False when no file manager answered.
    static bool showItemProperties(const QStringList& paths);
};

} // namespace lumora
