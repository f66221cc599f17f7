#pragma once

#include <QString>
#include <QList>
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
    // The application's own file dialog for the JPEG commands: display type 6 a JPEG file
    // (proposing `proposedName` in the dialog's folder), 7 a folder for the JPEGs `fileNames`,
    // 8 a JPEG to open, 9 a folder of JPEGs; `startFolder`, when given, is where it starts. The
    // chosen path, empty when cancelled.
    virtual QString chooseJpegPath(int displayType, const QString& proposedName, const QString& startFolder,
                                   const QStringList& fileNames) = 0;
    // The JPEG export worker under its progress window. Output types: 0 the pages of the index
    // list into the folder `path`, 1 all pages into it, 2 the one listed page into the file
    // `path`, 3 thumbnails of all pages into the folder, 4 the listed page's thumbnail into the
    // file; rect type 1 the finish areas, 0 whole pages.
    virtual void runJpegExport(int outputType, int rectType, const QString& path, const QList<int>& pageIndexes) = 0;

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
