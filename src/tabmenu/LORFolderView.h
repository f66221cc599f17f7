#pragma once

#include "tabmenu/LORMenuView.h"

#include <QStringList>

class QComboBox;

namespace lumora {

class LORFolderThumbnailView;

// The picture-folder pane (tab type 0): one folder of the user's pictures in its grid, with the
// folder pop-up (the parent, the folder itself and its child folders), the parent-folder and
// open-folder buttons, and the sort key and sort order of the grid. The folder it shows is the
// first tab entry's path, which the quit step saves.
class LORFolderView : public LORMenuView {
    Q_OBJECT
public:
    explicit LORFolderView(QWidget* parent = nullptr);
    ~LORFolderView() override;

    LORFolderThumbnailView* folderThumbnailView() const;

    // Shows the folder and records it in tab entry 0; false when it is the current folder.
    bool reOpenFolder(const QString& path);
    // Rebuilds the folder pop-up.
    void makeChildFolder();
    const QStringList& childFolderList() const { return _childFolderList; }
    QComboBox* moveToChildFolderPopup() const { return _moveToChildFolderPopup; }
    QComboBox* sortTypePopUp() const { return _sortTypePopUp; }

    // --- actions ---
    void moveHigherFolder();
    void moveLowerFolder(int index);
    void selectFolder();
    void changeSortType(int index);
    void changeSortOrder();
    void executionSort();
    void adjustThumbnaiView() override;

private:
    QComboBox* _moveToChildFolderPopup = nullptr;
    QComboBox* _sortTypePopUp = nullptr;
    MouseOverButton* _moveToParentFolderButton = nullptr;
    MouseOverButton* _selectFolderButton = nullptr;
    MouseOverButton* _sortOrderButton = nullptr;
    QStringList _childFolderList;
    bool _fillingPopup = false;
};

} // namespace lumora
