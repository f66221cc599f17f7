#pragma once

// For the container readers: a private user folder with the shipped book index and book
// definitions, so that a file that passes its header check goes on into the book it names.
#include "foundation/utils/KROUtilsPaths.h"
#include "model/cache/KROPageCache.h"
#include "model/page/KROPageThumbnails.h"
#include "platform/UserDefaults.h"

#include "FuzzFile.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdlib>

namespace lumora::fuzz {

inline void prepareBookFolders(const char* name)
{
    static bool done = [name] {
        const QString home = scratchPath("-home");
        QDir().mkpath(home);
        for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            setenv(variable, (home + QLatin1Char('/') + QLatin1String(variable)).toUtf8().constData(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Text objects need the font database, which needs a GUI application.
        static int argc = 1;
        static char* argv[] = {const_cast<char*>(name), nullptr};
        startGuiApplication(argc, argv);
        // Every opened book would encode and write a recovery file per page and draw a thumbnail
        // of each blank page before reading anything, which was most of an input's time: the
        // same for every input, and nothing here recovers or shows a book.
        KROPageCache::setEnabled(false);
        setNewPagesDrawThumbnails(false);
        const QString root = KROUtilsPaths::xmlRootFolderPath();
        QDir().mkpath(root + QStringLiteral("/books"));
        QDir().mkpath(root + QStringLiteral("/profile"));
        for (const char* file : {"bookindex.xml", "books/hc_a4.xml", "books/sc_sq21.xml", "profile/sRGB.icc"})
            QFile::copy(KROUtilsPaths::xmlOriginalRootFolderPath() + QLatin1Char('/') + QLatin1String(file),
                        root + QLatin1Char('/') + QLatin1String(file));
        UserDefaults::standard().setObject(QStringLiteral("office"),
                                           QVariantMap{{QStringLiteral("bookindex"), QStringLiteral("bookindex.xml")}});
        return true;
    }();
    (void)done;
}

} // namespace lumora::fuzz
