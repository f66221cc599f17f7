/*
 * Turns a desktop entry's address or ready application data into a menu entry, both constructors
 * filling name and icon through take().
 */
#include "foundation/extensions/AppEntry.h"

#include <QFileInfo>

namespace lumora {

AppEntry::AppEntry(const QUrl& url) : url_(url)
{
    if (auto info = Workspace::applicationAt(url.toLocalFile()))
        take(*info);
}

AppEntry::AppEntry(const ApplicationInfo& info) : url_(QUrl::fromLocalFile(info.path)) { take(info); }

void AppEntry::take(const ApplicationInfo& info)
{
    name_ = info.name;
    // An absolute icon name is loaded as a file, any other is looked up in the icon theme.
    QIcon icon = QFileInfo(info.iconName).isAbsolute() ? QIcon(info.iconName) : QIcon::fromTheme(info.iconName);
    if (!icon.isNull())
        image_ = QIcon(icon.pixmap(16, 16));
}

int AppEntry::compare(const AppEntry& other) const
{
    const int c = QString::compare(name_, other.name_, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace lumora
