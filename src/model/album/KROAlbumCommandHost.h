#pragma once

#include <QString>
#include <QStringList>

namespace lumora {

class KROPageObject;

// What the album's page commands ask of the windows above the model: questions, the shell's
// file panels, the main window's page editing view and the application's own file dialog. The
// application shell installs its implementation; tests install a fake. Without one, every
// question is declined and every panel cancelled, so a command changes nothing.
class KROAlbumCommandHost {
public:
    virtual ~KROAlbumCommandHost() = default;

    // A modal alert; the index of the button pressed (0 the first), -1 when closed otherwise.
    virtual int runAlert(const QString& title, const QString& message, const QString& informative,
                         const QStringList& buttons) = 0;
    // The shell's save panel of that kind with a proposed name; empty when cancelled.
    virtual QString savePanel(int kind, const QString& name) = 0;
    // The shell's open panel of that kind (a folder to start in); empty when cancelled.
    virtual QString openPanel(int kind, const QString& folderPath) = 0;
    // The application's own file dialog for the test-mode font list, display type 13, proposing
    // `proposedPath`; empty when cancelled.
    virtual QString fontListSavePath(const QString& proposedPath) = 0;
    // The user's desktop folder.
    virtual QString desktopFolderPath() const = 0;

    // The main window's page editing view.
    virtual void setPageObject(KROPageObject* page) = 0;
    virtual KROPageObject* shownPageObject() const = 0;
    // The view clears the page it shows, reports the empty selection and redraws with its rulers.
    virtual void clearShownPage() = 0;
    virtual void redrawPageView() = 0;
    virtual void redrawRulers() = 0;

    static KROAlbumCommandHost* instance();
    static void setInstance(KROAlbumCommandHost* host);
};

} // namespace lumora
