/*
 * Opens files and addresses through the desktop and describes the applications that can handle a
 * file. Plain opening goes through Qt; content types, application lookups and launches with a
 * chosen application go through GIO, and the properties window is requested from the file manager
 * over D-Bus. Lookups by file first find the content type, then ask GIO for its handlers and
 * convert them with infoOf. GIO error details are not requested, so a failure shows only as false,
 * an empty result or no value.
 */
#include "platform/Workspace.h"

#include <QDesktopServices>
#include <QFileInfo>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <memory>

namespace lumora {

namespace {

// Gives back one reference, so a GPtr may only hold a pointer whose reference the caller received,
// not a borrowed one.
template <typename T>
struct GObjectDeleter {
    void operator()(T* p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, GFreeDeleter>;

QString fromUtf8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// Borrows app and copies its texts, so the result outlives it; no value comes back for null or for
// an entry without a desktop file path.
std::optional<ApplicationInfo> infoOf(GAppInfo* app)
{
    if (!app || !G_IS_DESKTOP_APP_INFO(app))
        return std::nullopt;
    ApplicationInfo info;
    info.path = fromUtf8(g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(app)));
    if (info.path.isEmpty())
        return std::nullopt;
    info.name = fromUtf8(g_app_info_get_display_name(app));
    if (GIcon* icon = g_app_info_get_icon(app)) {
        if (G_IS_THEMED_ICON(icon)) {
            const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
            // The names run from most preferred to fallback, so only the first is kept.
            if (names && names[0])
                info.iconName = fromUtf8(names[0]);
        } else if (G_IS_FILE_ICON(icon)) {
            GString_ p(g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon))));
            info.iconName = fromUtf8(p.get());
        }
    }
    return info;
}

} // namespace

bool Workspace::openFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool Workspace::openUrl(const QUrl& url) { return url.isValid() && QDesktopServices::openUrl(url); }

QString Workspace::contentTypeOfFile(const QString& path)
{
    const QByteArray local = QFile::encodeName(path);
    GPtr<GFile> file(g_file_new_for_path(local.constData()));
    GPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                           G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (info) {
        if (const char* type = g_file_info_get_content_type(info.get()))
            return QString::fromUtf8(type);
    }
    // Reached when the file cannot be queried, for instance because it does not exist: the type is
    // then guessed from the name alone, with no contents passed.
    gboolean uncertain = FALSE;
    GString_ guessed(g_content_type_guess(local.constData(), nullptr, 0, &uncertain));
    return fromUtf8(guessed.get());
}

std::optional<ApplicationInfo> Workspace::defaultApplicationForFile(const QString& path)
{
    const QByteArray type = contentTypeOfFile(path).toUtf8();
    if (type.isEmpty())
        return std::nullopt;
    GPtr<GAppInfo> app(g_app_info_get_default_for_type(type.constData(), FALSE));
    return infoOf(app.get());
}

QList<ApplicationInfo> Workspace::applicationsForFile(const QString& path)
{
    QList<ApplicationInfo> result;
    const QByteArray type = contentTypeOfFile(path).toUtf8();
    if (type.isEmpty())
        return result;
    GList* apps = g_app_info_get_all_for_type(type.constData());
    for (GList* it = apps; it; it = it->next) {
        if (auto info = infoOf(G_APP_INFO(it->data)))
            result.append(*info);
    }
    // The list and a reference to each application were handed over, so both are released here,
    // after infoOf has copied the texts.
    g_list_free_full(apps, g_object_unref);
    return result;
}

std::optional<ApplicationInfo> Workspace::applicationAt(const QString& desktopFile)
{
    const QByteArray local = QFile::encodeName(desktopFile);
    GPtr<GDesktopAppInfo> app(g_desktop_app_info_new_from_filename(local.constData()));
    return infoOf(app ? G_APP_INFO(app.get()) : nullptr);
}

bool Workspace::openFileWithApplication(const QString& filePath, const QString& desktopFile)
{
    if (!QFileInfo::exists(filePath))
        return false;
    GPtr<GDesktopAppInfo> app(g_desktop_app_info_new_from_filename(QFile::encodeName(desktopFile).constData()));
    if (!app)
        return false;
    GPtr<GFile> file(g_file_new_for_path(QFile::encodeName(QFileInfo(filePath).absoluteFilePath()).constData()));
    // A one-element list on the stack does for the launch, which only reads it; the smart pointer
    // keeps the file's reference.
    GList files = {file.get(), nullptr, nullptr};
    return g_app_info_launch(G_APP_INFO(app.get()), &files, nullptr, nullptr);
}

bool Workspace::showItemProperties(const QStringList& paths)
{
    if (paths.isEmpty())
        return true;
    GPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus)
        return false;
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    for (const QString& path : paths) {
        const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
        g_variant_builder_add(&uris, "s", uri.constData());
    }
    // Blocks the calling thread for at most 5000 milliseconds. The call takes over the argument
    // tuple, which in turn consumes the builder, so neither is freed here.
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItemProperties", g_variant_new("(ass)", &uris, ""),
        nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (!reply)
        return false;
    g_variant_unref(reply);
    return true;
}

} // namespace lumora
