#pragma once

#include "foundation/thumbnails/BaseThumbnailView.h"
#include "platform/UserDefaults.h"
#include "project/dialogs/KROOpenSaveAlert.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace lumora::testing {

// A dialog whose alerts are recorded and answered by the test (the default button unless
// `answer` says otherwise).
template <class Dialog>
class Scripted : public Dialog {
public:
    using Dialog::Dialog;
    QList<KROOpenSaveAlert> alerts;
    std::function<bool(const KROOpenSaveAlert&)> answer = [](const KROOpenSaveAlert&) { return true; };

    bool runAlert(const KROOpenSaveAlert& alert) override
    {
        alerts.append(alert);
        return answer(alert);
    }
    QStringList alertTitles() const
    {
        QStringList titles;
        for (const KROOpenSaveAlert& a : alerts)
            titles.append(a.title);
        return titles;
    }
    int count(const QString& title, const QString& message = QString()) const
    {
        int n = 0;
        for (const KROOpenSaveAlert& a : alerts)
            n += a.title == title && (message.isNull() || a.message == message);
        return n;
    }
};

// Lets the event loop run until `done` (a guard against hangs, not a time limit on the work).
template <typename F>
bool spinUntil(F done)
{
    for (int i = 0; i < 3000 && !done(); ++i)
        QTest::qWait(10);
    return done();
}

inline bool waitIdle(BaseThumbnailView& grid)
{
    // A listing that was just asked for may not have started its thread yet.
    QTest::qWait(20);
    const bool idle = spinUntil([&] { return !grid.isMakingThumbnail(); });
    QCoreApplication::processEvents();
    return idle;
}

inline QStringList shownNames(const BaseThumbnailView& grid)
{
    QStringList names;
    for (const auto& item : grid.viewArray())
        names.append(item->fileName());
    return names;
}

inline QString write(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

inline QString writePicture(const QString& path, int w = 40, int h = 30, QImage::Format format = QImage::Format_RGB32)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(w, h, format);
    image.fill(QColor(30, 160, 90));
    image.save(path);
    return path;
}

// The places of the sidebar in the test run's home, empty at the start of each test, and no
// remembered folder.
class PlacesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const QString& place : places()) {
            QDir(place).removeRecursively();
            QDir().mkpath(place);
        }
        UserDefaults::standard().remove(QStringLiteral("DefaultOpenSaveDirPath"));
        UserDefaults::standard().remove(QStringLiteral("ThumbnailsInfo"));
    }
    void TearDown() override
    {
        for (const QString& place : places())
            QDir(place).removeRecursively();
        UserDefaults::standard().remove(QStringLiteral("DefaultOpenSaveDirPath"));
        UserDefaults::standard().remove(QStringLiteral("ThumbnailsInfo"));
    }
    static QStringList places() { return {desktop(), documents(), pictures()}; }
    static QString home() { return QDir::homePath(); }
    static QString desktop() { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); }
    static QString documents() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }
    static QString pictures() { return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); }

    // Where tests that look at their windows save them: only when the run asks for it.
    static void saveShot(QWidget& widget, const QString& name)
    {
        const QString folder = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        widget.grab().save(folder + QLatin1Char('/') + name);
    }
};

} // namespace lumora::testing
