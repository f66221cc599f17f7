#pragma once

#include "platform/NotificationCenter.h"
#include "project/dialogs/KROOpenSaveAlert.h"
#include "project/dialogs/KROOpenSaveBaseNode.h"
#include "project/dialogs/KROOpenSaveOutlineDataSource.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QIcon>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QTreeView;
class QVBoxLayout;
class QHBoxLayout;

namespace lumora {

class KROOpenSaveOutLineView;
class KROOpenSaveOutlineModel;
class KROOpenSavePathControl;
class KROOpenSaveTextField;
class KROOpenSaveThumbnailView;

// What the file dialog and the template-save dialog share: the browsing panes (the sidebar of
// devices and places, the folder tree, the path control, the name field and the thumbnail grid),
// the paths they work on, the modal run and the alerts. Each dialog is the data source of both
// outline views and gives the rules in which the two differ (what may be selected in the tree,
// what a selection or a folder change does, OK).
//
// A dialog lives for one modal run: made, configured, set up by awakeFromNib when its window is
// first needed (runModal does it), run, read and released. Every end of the run first stops the
// grid's background threads. Main thread only.
class KROOpenSaveBaseWindowController : public QDialog, public KROOpenSaveOutlineDataSource {
    Q_OBJECT
public:
    using Node = KROOpenSaveBaseNode;
    using NodePtr = KROOpenSaveBaseNode::NodePtr;

    // The text attributes of the panes.
    struct TextAttributes {
        std::optional<QFont> font;
        std::optional<QColor> foreground;
    };

    ~KROOpenSaveBaseWindowController() override;

    // ---- Paths ----
    // A whole proposed path: it becomes the full path, its folder the default folder, its last
    // component the proposed file name. An empty path is ignored.
    void setDefaultFilePath(const QString& path);
    QString defaultPath() const { return _defaultPath; }
    void setDefaultPath(const QString& path) { _defaultPath = path; }
    void setFullPath(const QString& path);
    QString selectPath() const { return _fullPath; }
    QString defaultFileName() const { return _defaultFileName; }

    bool isOpen() const { return _isOpen; }
    bool canChooseFiles() const { return _canChooseFiles; }
    bool canChooseDirectories() const { return _canChooseDirectories; }
    void setIsOpen(bool open) { _isOpen = open; }
    void setCanChooseFiles(bool on) { _canChooseFiles = on; }
    void setCanChooseDirectories(bool on) { _canChooseDirectories = on; }

    // ---- Modal run ----
    // Sets the window up once; later calls do nothing.
    void awakeFromNib();
    bool isAwake() const { return _awake; }
    // Sets up, centres and runs the window: 1 when the user accepted, 0 otherwise.
    int runModal();
    // The code the run was ended with; nothing while it goes on.
    std::optional<int> modalEndCode() const { return _modalEndCode; }
    virtual void clickOkButton() = 0;
    void clickCancelButton();

    // ---- Panes ----
    void populateOutlineContents();
    void addDevicesSection();
    void addPlacesSection();
    void addFolderChild(const QString& title, const QStringList& paths);
    KROOpenSaveBaseNode::NodeList makeChildrenArray(const QStringList& paths) const;
    bool isSpecialGroup(Node* node) const;
    bool isBoldText(Node* node) const;
    virtual bool isSelectText(Node* node) const = 0;
    void updateOutlineViewWithPath(const QString& folder);
    virtual void changeOutlineView(const QString& path) = 0;
    virtual bool selectItem(Node* node) = 0;
    // Selects the default folder among the tree's top-level nodes 0.1 second later.
    void selectDefaultPath();
    void selectDefaultPathNow();
    bool isFolderExistsAtPath(const QString& path);
    // A component of the path control was clicked.
    void changeFolderFromPathControl(const QString& componentPath);
    const KROOpenSaveBaseNode::NodeList& shortcutContents() const { return _shortcutContents; }
    // The selected sidebar row counted as the sidebar shows it with both sections expanded
    // (each heading one row, then its entries); -1 when none.
    int selectedShortcutRow() const;
    // The node of the tree's selected row, or null.
    Node* selectedTreeNode() const;
    Node* selectedShortcutNode() const;
    // Makes the node's row the tree's only selected row without acting on the selection.
    void selectTreeRowQuietly(Node* node);
    void deselectTreeQuietly();

    // ---- Notifications ----
    virtual void handleSelectThumbnail() = 0;
    virtual void updateOutlineViewNotification(const QString& text) = 0;
    virtual void controlTextDidChange(const QString& text) = 0;

    // ---- Data source of both outline views ----
    qint64 outlineViewNumberOfChildrenOfItem(const QAbstractItemView* view, Node* item) override;
    bool outlineViewIsItemExpandable(const QAbstractItemView* view, Node* item) override;
    Node* outlineViewChildOfItem(const QAbstractItemView* view, qint64 index, Node* item) override;
    QVariant outlineViewObjectValueForItem(const QAbstractItemView* view, Node* item, int role) override;
    bool outlineViewShouldSelectItem(const QAbstractItemView* view, Node* item) override;
    void outlineViewSelectionDidChange(const QAbstractItemView* view);

    // ---- Widgets ----
    QTreeView* shortcutOutlineView() const { return _shortcutOutlineView; }
    KROOpenSaveOutLineView* outlineView() const { return _outlineView; }
    KROOpenSaveThumbnailView* thumbnailView() const { return _thumbnailView; }
    KROOpenSavePathControl* pathControl() const { return _pathControll; }
    KROOpenSaveTextField* nameField() const { return _nameTF; }
    QLabel* nameLabel() const { return _nameLabel; }
    QPushButton* okButton() const { return _okButton; }
    QPushButton* cancelButton() const { return _cancelButton; }
    QIcon folderImage() const { return _folderImage; }
    QIcon desktopImage() const { return _desktopImage; }

    // Shows the alert modally; true when the default button ended it. Tests take it over.
    virtual bool runAlert(const KROOpenSaveAlert& alert);

    // The folder of a path (without the trailing slash), its last component, and the two joined.
    static QString folderOf(const QString& path);
    static QString lastComponentOf(const QString& path);
    static QString joinPath(const QString& folder, const QString& name);
    static QString withoutExtension(const QString& path);
    // "." followed by the path's extension, compared with the suffix without regard to case.
    static bool hasSuffix(const QString& path, const QString& suffix);

protected:
    explicit KROOpenSaveBaseWindowController(QWidget* parent = nullptr);

    // The dialog's own set-up steps (awakeFromNib calls it once).
    virtual void setupWindow() = 0;
    // The cells of both outline views and the column of the tree; the file dialog's sidebar is
    // grey, the template dialog's keeps the view's own colour.
    void setupPanes(bool greySidebar);
    void startObserving();
    // Stops the grid's threads, then ends the run with the code.
    void endModal(int code);
    // Stops observing, the delayed selection and the grid's threads, and detaches the data source
    // of both views. Dialogs call it first in their destructors, while they are still whole, since
    // waiting for the threads runs events.
    void shutDown();
    // A row below the name field for a dialog's own controls.
    QVBoxLayout* optionsLayout() const { return _optionsLayout; }
    QHBoxLayout* buttonsLayout() const { return _buttonsLayout; }

    void closeEvent(QCloseEvent* event) override;
    void reject() override;

    // Fields.
    TextAttributes _textAttribute;   // folders that hold usable files
    TextAttributes _selectAttribute; // rows that cannot be chosen
    TextAttributes _groupAttribute;  // sidebar headings
    QString _defaultPath;
    QString _fullPath;
    QString _defaultFileName;
    bool _isOpen = true;
    bool _canChooseFiles = false;
    bool _canChooseDirectories = false;
    bool _isDir = false;
    KROOpenSaveBaseNode::NodeList _shortcutContents;
    QIcon _folderImage;
    QIcon _desktopImage;

    QTreeView* _shortcutOutlineView = nullptr;
    KROOpenSaveOutLineView* _outlineView = nullptr;
    KROOpenSaveOutlineModel* _shortcutModel = nullptr;
    KROOpenSaveOutlineModel* _outlineModel = nullptr;
    KROOpenSaveThumbnailView* _thumbnailView = nullptr;
    QScrollArea* _thumbnailScroll = nullptr;
    KROOpenSavePathControl* _pathControll = nullptr;
    QLabel* _nameLabel = nullptr;
    KROOpenSaveTextField* _nameTF = nullptr;
    QPushButton* _okButton = nullptr;
    QPushButton* _cancelButton = nullptr;

private:
    void buildWindow();

    QVBoxLayout* _optionsLayout = nullptr;
    QHBoxLayout* _buttonsLayout = nullptr;
    bool _awake = false;
    bool _quietSelection = false;
    Node* _lastShortcutNode = nullptr; // the sidebar never ends up with nothing selected
    QTimer* _selectDefaultTimer = nullptr;
    bool _shutDown = false;
    std::optional<int> _modalEndCode;
    ObserverHandle _selectThumbnailObserver;
    ObserverHandle _updateOutlineObserver;
};

} // namespace lumora
