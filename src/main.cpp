// The program's entry: the test-mode switch, then the application and its delegate.
#include "app/delegate/KROApplication.h"
#include "app/delegate/KROAppllicationDelegate.h"
#include "foundation/AppServices.h"
#include "model/album/KROAlbumCommandHost.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace lumora;

int main(int argc, char** argv)
{
    const bool testMode = KROApplication::takeTestModeArgument(argc, argv);
    KROApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Lumora Editor"));
    app.setOrganizationName(QStringLiteral("Zudidodi"));
    app.setApplicationVersion(QStringLiteral(LUMORA_VERSION));
    app.setDesktopFileName(QStringLiteral("lumora-editor"));
    app.setWindowIcon(QIcon::fromTheme(QStringLiteral("lumora-editor")));
    // The main window's close ends the run through the delegate, never on its own.
    app.setQuitOnLastWindowClosed(false);

    KROAppllicationDelegate delegate;
    delegate.setTestMode(testMode);
    AppServices::setInstance(&delegate);
    KROAlbumCommandHost::setInstance(&delegate);
    delegate.setQuestionHandler([](const QString& title, const QString& message, const QStringList& buttons) {
        // A single button only tells; several ask.
        QMessageBox box(buttons.size() > 1 ? QMessageBox::Question : QMessageBox::Information, title, title,
                        QMessageBox::NoButton);
        box.setInformativeText(message);
        // Wide enough for its title in the window's title bar.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
            grid->addItem(new QSpacerItem(380, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
                          grid->columnCount());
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

    if (!delegate.applicationWillFinishLaunching())
        return 1;
    // Files named on the command line open like files the desktop hands over.
    const QStringList files = app.arguments().mid(1);
    for (const QString& file : files)
        delegate.openFile(file);
    QTimer::singleShot(0, &app, [&delegate] { delegate.applicationDidFinishLaunching(); });
    const int result = app.exec();
    KROAlbumCommandHost::setInstance(nullptr);
    AppServices::setInstance(nullptr);
    return result;
}
