/*
 * Gives a test a uniquely named folder of its own, with helpers that write and read whole files;
 * the folder lives as long as the object.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace lumora::testing {

// A scratch folder removed at the end of the test.
class TempDir {
public:
    TempDir() : dir_(QDir::tempPath() + QStringLiteral("/lumora-test-XXXXXX")) {}
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    QString write(const QString& name, const QByteArray& bytes) const
    {
        const QString p = file(name);
        // Lets `name` contain subfolders, as in "a/b.txt": opening a file does not create them.
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return p;
    }
    static QByteArray read(const QString& path)
    {
        // A file that cannot be opened reads as empty bytes, just like an empty file.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
};

} // namespace lumora::testing
