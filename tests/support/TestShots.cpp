/*
 * Builds paths for pictures saved by tests, all in one folder per run that outlives the process.
 */
#include "support/TestShots.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace lumora::testing {

namespace {

QString runFolder()
{
    const QString root = qEnvironmentVariable("LUMORA_TEST_SHOTS");
    const QString parent = root.isEmpty() ? QDir::tempPath() : root;
    QDir().mkpath(parent);
    // A program called "ui_tests" gets a folder such as "ui_tests-" plus six random characters, so
    // runs do not overwrite each other.
    const QString suite = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QTemporaryDir dir(parent + QLatin1Char('/') + (suite.isEmpty() ? QStringLiteral("run") : suite) +
                      QStringLiteral("-XXXXXX"));
    dir.setAutoRemove(false); // kept for a look after the run
    return dir.isValid() ? dir.path() : parent;
}

} // namespace

QString shotPath(const QString& name)
{
    // Chosen on the first call; changing LUMORA_TEST_SHOTS later has no effect.
    static const QString folder = runFolder();
    const QString path = folder + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

} // namespace lumora::testing
