#pragma once

#include "tabmenu/LORMaterialView.h"

#include <QStringList>

class QComboBox;

namespace lumora {

class LORIllustThumbnailView;

// The illustrations pane (tab 3): the service's illustrations by category, the favourites and the
// user's own illustrations (the "Illust" folder, subfolders included). A folder dropped on its
// grid becomes the pane's folder for the rest of the run.
class LORIllustView : public LORMaterialView {
    Q_OBJECT
public:
    explicit LORIllustView(QWidget* parent = nullptr);
    ~LORIllustView() override;

    LORIllustThumbnailView* illustThumbnailView() const;
    // YES when the pane took the folder, NO when it is the pane's folder already.
    bool reOpenFolder(const QString& folderPath);
    // Rebuilds the child-folder list of the pane's folder (parent, the folder, its subfolders).
    void makeChildFolder();
    const QStringList& childFolderList() const { return _childFolderList; }

private:
    QComboBox* _moveToChildFolderPopup = nullptr;
    QStringList _childFolderList;
};

} // namespace lumora
