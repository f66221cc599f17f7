#pragma once

#include <QTreeView>

#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace lumora {

class KROOpenSaveBaseNode;
struct KROOpenSaveAlert;

// The folder tree of the file dialogs. Its context menu makes a new folder: in the folder of the
// row under the pointer, or in the tree's root folder below the last row. The dialog that owns
// the tree shows its alerts and re-roots the tree after a folder was made.
class KROOpenSaveOutLineView : public QTreeView {
    Q_OBJECT
public:
    // The value-entry window's type and check option used for the folder name.
    static constexpr int kEnterWindowType = 2;
    static constexpr qint64 kEnterWindowCheckOption = 8;

    explicit KROOpenSaveOutLineView(QWidget* parent = nullptr);
    ~KROOpenSaveOutLineView() override;

    using AlertHandler = std::function<bool(const KROOpenSaveAlert&)>;
    void setAlertHandler(AlertHandler handler) { _alertHandler = std::move(handler); }
    // Called with the folder in which a new folder was made.
    void setFolderMadeHandler(std::function<void(const QString&)> handler) { _folderMade = std::move(handler); }

    // The menu for a context click at a point of the viewport; nullptr for none.
    std::unique_ptr<QMenu> menuForEvent(const QPoint& viewportPoint);
    std::unique_ptr<QMenu> makeAddFolderMenu(const QString& folder);
    // The menu item's action: asks for a name and makes the folder in the item's folder.
    void handleAddFolder(QAction* item);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void alert(const QString& messageKey);

    AlertHandler _alertHandler;
    std::function<void(const QString&)> _folderMade;
};

} // namespace lumora
