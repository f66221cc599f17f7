#pragma once

#include <QIcon>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace lumora {

// One row of the file dialogs' outline views: a section heading or a place of the sidebar, or a
// file or folder of the folder tree. A node's children are read from the disk once, when first
// asked for; a node whose path is no folder has no child list at all (distinct from a list not
// yet read). Parents own their children; the parent reference does not own.
//
// The tree's root folder and top-level nodes are class-wide: only one dialog is open at a time,
// every rooting replaces them, and they outlive the dialog. Every top-level node ever built stays
// registered for the run (FindFileSystemItemPath), so nodes a view still points at stay alive.
// Main thread only.
class KROOpenSaveBaseNode {
public:
    using NodePtr = std::shared_ptr<KROOpenSaveBaseNode>;
    using NodeList = QList<NodePtr>;

    enum BoldStatus { kBoldUndecided = 0, kBoldNormal = 1, kBoldBold = 2 };

    KROOpenSaveBaseNode() = default;
    // A leaf: a sidebar entry, never expanded.
    static NodePtr initLeaf();
    // Title the display name of the path, relative name its last component, the path the parent's
    // path joined with that name (the path itself without a parent).
    static NodePtr initWithPath(const QString& path, KROOpenSaveBaseNode* parent);

    QString nodeTitle() const { return _nodeTitle; }
    void setNodeTitle(const QString& title) { _nodeTitle = title; }
    QIcon nodeIcon() const { return _nodeIcon; }
    void setNodeIcon(const QIcon& icon);
    bool isLeaf() const { return _isLeaf; }
    void setLeaf(bool leaf) { _isLeaf = leaf; }
    QString relative() const { return _relative; }
    void setRelative(const QString& relative);
    int boldStatus() const { return _boldStatus; }
    void setBoldStatus(int status) { _boldStatus = status; }
    KROOpenSaveBaseNode* parent() const { return _parent; }
    void setParent(KROOpenSaveBaseNode* parent) { _parent = parent; }

    // Stores the path and takes the desktop's icon for it (an equal path changes nothing).
    void setURL(const QString& path);
    // The stored path; else the relative name without parent, or the parent's path joined with it.
    QString urlString() const;

    // The child list, read on first use; empty for a node without child list.
    const NodeList& children();
    void setChildren(const NodeList& children);
    // -1 for a node without child list.
    qint64 numberOfChildren();
    NodePtr childAtIndex(qint64 index);
    // A child list exists (read or set).
    bool hasChildren() const { return _children.has_value(); }
    // The path is a folder holding at least one entry that isEnableChild accepts; reads the disk.
    bool hasChild() const;
    // The relative names compared in lower case.
    int compare(const KROOpenSaveBaseNode& other) const;

    // ---- Class-wide tree state ----
    static void setRootDirectory(const QString& folder);
    static QString rootDirectory();
    static qint64 numberOfRootItem();
    static NodePtr rootItemOfIndex(qint64 index);
    static void releaseRootItems();
    static NodePtr findItemByPath(const QString& path);
    static NodePtr findItemByPathItem(const QString& path, const NodePtr& item);
    static const NodeList& FileSystemItemArray();
    static void addFileSystemItem(const NodePtr& node);
    static NodePtr FindFileSystemItemPath(const QString& path);

    // Whether a folder view shows the entry at this full path: never a name beginning with ".";
    // below the top level always; at the top level the folders a user keeps or finds files in,
    // and other entries by their owner (isEnableTopLevelEntry).
    static bool isEnableChild(const QString& path);
    // The top-level rule on its own: the named system folders, else an entry owned by `user`, or
    // else by anyone but root.
    static bool isEnableTopLevelEntry(const QString& name, const QString& owner, const QString& user);
    // The top-level folders always shown.
    static const QStringList& topLevelFolders();

    // The names of a folder's entries sorted without regard to case, filtered by isEnableChild;
    // empty for a missing or unreadable folder.
    static QStringList enabledEntries(const QString& folder);
    // The desktop's name of a path (its last component; "/" for the top of the disk).
    static QString displayName(const QString& path);

private:
    static std::optional<NodeList>& rootItems();

    QString _nodeTitle;
    std::optional<NodeList> _children; // nullopt: not read yet, or no child list (see _noChildList)
    bool _noChildList = false;
    bool _isLeaf = false;
    QIcon _nodeIcon;
    QString _urlString;
    QString _relative;
    KROOpenSaveBaseNode* _parent = nullptr;
    int _boldStatus = kBoldUndecided;
};

} // namespace lumora
