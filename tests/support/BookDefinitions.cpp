/*
 * Copies the shipped XML tree into the user's folder, replacing files of the same name and leaving
 * others there, and can then select the sample office.
 */
#include "support/BookDefinitions.h"

#include "foundation/utils/KROUtilsPaths.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

namespace lumora::testing {

void copyShippedDefinitions()
{
    const QString from = KROUtilsPaths::xmlOriginalRootFolderPath();
    const QString to = KROUtilsPaths::xmlRootFolderPath();
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        // QFile::copy does not overwrite, so without this removal a file changed by an earlier
        // test would stay.
        QFile::remove(target);
        QFile::copy(file, target);
    }
}

void installBookDefinitions()
{
    copyShippedDefinitions();
    UserDefaults::standard().setObject("office", QVariantMap{{"id", "LUM1"}, {"bookindex", "bookindex.xml"}});
}

} // namespace lumora::testing
