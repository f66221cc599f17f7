#pragma once

#include "platform/Workspace.h"

#include <QIcon>
#include <QString>
#include <QUrl>

namespace lumora {

// One application offered in an open-with menu: its address (the desktop entry file), display
// name and a 16 x 16 icon.
class AppEntry {
public:
    // The application at that address; name and icon stay empty when it is not known.
    explicit AppEntry(const QUrl& url);
    explicit AppEntry(const ApplicationInfo& info);

    QUrl url() const { return url_; }
    QString name() const { return name_; }
    QIcon image() const { return image_; }
    // The names compared as plain texts: negative, 0 or positive.
    int compare(const AppEntry& other) const;

private:
    void take(const ApplicationInfo& info);

    QUrl url_;
    QString name_;
    QIcon image_;
};

} // namespace lumora
