// The program's entry: the test-mode switch, then the application and its delegate.
#include "app/delegate/KROApplication.h"
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/delegate/KROSingleInstance.h"
#include "app/delegate/KROUiMap.h"
#include "foundation/AppServices.h"
#include "foundation/controls/AlertTitleWidth.h"
#include "model/album/KROAlbumCommandHost.h"
#include "platform/Strings.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <clocale>
#include <cstdio>

using namespace lumora;

int main(int argc, char** argv)
{
    const bool testMode = KROApplication::takeTestModeArgument(argc, argv);
    KROApplication app(argc, argv);
    // Qt takes the C library's locale from the environment; numbers in files and drawings must
    // not follow a decimal comma. Texts shown to the user follow QLocale, which keeps the user's.
    std::setlocale(LC_NUMERIC, "C");
    app.setApplicationName(QStringLiteral("Lumora Editor"));
    app.setOrganizationName(QStringLiteral("Zudidodi"));
    app.setApplicationVersion(QStringLiteral(LUMORA_VERSION));
    app.setDesktopFileName(QStringLiteral("lumora-editor"));
    // The main window's close ends the run through the delegate, never on its own.
    app.setQuitOnLastWindowClosed(false);

    // One running copy per user data folder: a second start hands its files over, says so and ends.
    const QStringList files = app.arguments().mid(1);
    KROSingleInstance instance;
    const KROSingleInstance::Role role = instance.start(files);
    if (role == KROSingleInstance::Role::HandedOver) {
        const QString message = localizedString(QLatin1String(files.isEmpty() ? "STR_APPLICATION_HANDED_OVER_NONE_MSG"
                                                                              : "STR_APPLICATION_HANDED_OVER_MSG"));
        std::fprintf(stderr, "lumora-editor: %s\n", qPrintable(message));
        for (const QString& file : files)
            std::fprintf(stderr, "  %s\n", qPrintable(QFileInfo(file).absoluteFilePath()));
        return 0;
    }
    if (role != KROSingleInstance::Role::Primary) {
        const char* key = "STR_APPLICATION_RUNNING_NO_ANSWER_MSG";
        if (role == KROSingleInstance::Role::Failed) {
            switch (instance.failure()) {
            case KROSingleInstance::Failure::SocketFolder: key = "STR_APPLICATION_RUNNING_SOCKET_FOLDER_MSG"; break;
            case KROSingleInstance::Failure::SocketPath: key = "STR_APPLICATION_RUNNING_SOCKET_PATH_MSG"; break;
            case KROSingleInstance::Failure::Socket: key = "STR_APPLICATION_RUNNING_SOCKET_MSG"; break;
            default: key = "STR_APPLICATION_RUNNING_CHECK_FAILED_MSG"; break;
            }
        }
        const QString failed = instance.failedFolder().isEmpty() ? QFileInfo(instance.folder()).path() : instance.failedFolder();
        const QString message = localizedString(QLatin1String(key)).replace(QStringLiteral("%@"), failed);
        std::fprintf(stderr, "lumora-editor: %s\n", qPrintable(message));
        const QString title = localizedString(QStringLiteral("STR_APPLICATION_RUNNING_TITLE"));
        app.setWindowIcon(QIcon::fromTheme(QStringLiteral("lumora-editor")));
        QMessageBox box(QMessageBox::Critical, title, title, QMessageBox::NoButton);
        box.setInformativeText(message);
        box.addButton(localizedString(QStringLiteral("STR_APPLICATION_FAILED_OK_BTN")), QMessageBox::AcceptRole);
        box.exec();
        return 1;
    }

    KROAppllicationDelegate delegate;
    delegate.setTestMode(testMode);
    AppServices::setInstance(&delegate);
    KROAlbumCommandHost::setInstance(&delegate);
    delegate.setQuestionHandler([](const QString& title, const QString& message, const QStringList& buttons) {
        // A single button only tells; several ask.
        QMessageBox box(buttons.size() > 1 ? QMessageBox::Question : QMessageBox::Information, title, title,
                        QMessageBox::NoButton);
        box.setInformativeText(message);
        AlertTitleWidth::fitTitle(box);
        QList<QAbstractButton*> added;
        for (const QString& text : buttons)
            added.append(box.addButton(text, QMessageBox::ActionRole));
        if (!added.isEmpty())
            box.setDefaultButton(static_cast<QPushButton*>(added.first()));
        box.exec();
        return int(added.indexOf(box.clickedButton()));
    });
    app.setDelegate(&delegate);
    app.installQuitSignals();
    KROUiMap::startFromEnvironment();

    if (!delegate.applicationWillFinishLaunching())
        return 1;
    // Files named on the command line open like files the desktop hands over, and so do those
    // a later start hands over.
    for (const QString& file : files)
        delegate.openFile(file);
    QObject::connect(&instance, &KROSingleInstance::filesReceived, &app, [&delegate](const QStringList& handed) {
        delegate.filesHandedOver(handed);
    });
    QTimer::singleShot(0, &app, [&delegate] { delegate.applicationDidFinishLaunching(); });
    const int result = app.exec();
    KROAlbumCommandHost::setInstance(nullptr);
    AppServices::setInstance(nullptr);
    return result;
}
