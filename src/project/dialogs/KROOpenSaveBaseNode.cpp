/*
 * Builds the tree of files and folders behind the dialogs' outline views, reading each level only
 * when it is asked for. The top level is made by the first numberOfRootItem() after
 * releaseRootItems(), from the folder given to setRootDirectory(); deeper levels are read by
 * children(). Both use enabledEntries(), so they share one filter and one order. The root folder,
 * the top-level list and the registry are static, so a new root folder shows only once the old
 * list is released.
 */
#include "project/dialogs/KROOpenSaveBaseNode.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>

namespace lumora {

namespace {

QString& rootDirectoryStore()
{
    static QString folder;
    return folder;
}

KROOpenSaveBaseNode::NodeList& registry()
{
    static KROOpenSaveBaseNode::NodeList nodes;
    return nodes;
}

// The slash test keeps the top of the disk right: "/" and "usr" give "/usr", not "//usr".
QString joined(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString lastComponent(const QString& path)
{
    if (path == QLatin1String("/"))
        return path;
    QString p = path;
    // Trailing slashes go first, so "/media/disk/" gives "disk" and not an empty name.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QIcon workspaceIcon(const QString& path)
{
    // Icon providers need a GUI application; without one the node gets a null icon and the tree
    // still works.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    static QFileIconProvider provider;
    return provider.icon(QFileInfo(path));
}

} // namespace

KROOpenSaveBaseNode::NodePtr KROOpenSaveBaseNode::initLeaf()
{
    auto node = std::make_shared<KROOpenSaveBaseNode>();
    node->_isLeaf = true;
    return node;
}

KROOpenSaveBaseNode::NodePtr KROOpenSaveBaseNode::initWithPath(const QString& path, KROOpenSaveBaseNode* parent)
{
    auto node = std::make_shared<KROOpenSaveBaseNode>();
    node->_nodeTitle = displayName(path);
    node->_relative = lastComponent(path);
    node->_parent = parent;
    node->setURL(parent ? joined(parent->urlString(), node->_relative) : path);
    return node;
}

void KROOpenSaveBaseNode::setNodeIcon(const QIcon& icon)
{
    if (icon.cacheKey() != _nodeIcon.cacheKey())
        _nodeIcon = icon;
}

void KROOpenSaveBaseNode::setRelative(const QString& relative)
{
    if (relative != _relative)
        _relative = relative;
}

void KROOpenSaveBaseNode::setURL(const QString& path)
{
    // Only a non-empty equal path stops here, so a first call with an empty path still fetches an
    // icon.
    if (path == _urlString && !path.isEmpty())
        return;
    _urlString = path;
    setNodeIcon(workspaceIcon(path));
}

QString KROOpenSaveBaseNode::urlString() const
{
    if (!_urlString.isEmpty())
        return _urlString;
    if (!_parent)
        return _relative;
    // Climbs through the parents until one has a stored path, so the parent pointer must still be
    // valid here.
    return joined(_parent->urlString(), _relative);
}

const KROOpenSaveBaseNode::NodeList& KROOpenSaveBaseNode::children()
{
    // The function returns a reference, so the empty result has to outlive the call.
    static const NodeList none;
    if (_children)
        return *_children;
    if (_noChildList)
        return none;
    const QString path = urlString();
    // Remembered in the flag, so a file is not tested again on each call. An empty folder gets an
    // empty list instead and keeps the flag false.
    if (!QFileInfo(path).isDir()) {
        _noChildList = true;
        return none;
    }
    NodeList list;
    for (const QString& name : enabledEntries(path))
        list.append(initWithPath(joined(path, name), this));
    _children = std::move(list);
    return *_children;
}

void KROOpenSaveBaseNode::setChildren(const NodeList& children)
{
    if (_children && *_children == children)
        return;
    _children = children;
    // A list that is set overrides an earlier finding that the path is no folder.
    _noChildList = false;
}

qint64 KROOpenSaveBaseNode::numberOfChildren()
{
    // children() has to run first, because it decides _noChildList: a file gives -1, an empty
    // folder 0.
    const NodeList& list = children();
    return _noChildList ? -1 : list.size();
}

KROOpenSaveBaseNode::NodePtr KROOpenSaveBaseNode::childAtIndex(qint64 index)
{
    const NodeList& list = children();
    return index >= 0 && index < list.size() ? list[index] : nullptr;
}

// Looks at the disk without filling _children, so a row can show that it expands before nodes are
// made for its entries.
bool KROOpenSaveBaseNode::hasChild() const
{
    const QString path = urlString();
    if (!QFileInfo(path).isDir())
        return false;
    const QStringList names =
        QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    return std::any_of(names.begin(), names.end(),
                       [&](const QString& name) { return isEnableChild(joined(path, name)); });
}

int KROOpenSaveBaseNode::compare(const KROOpenSaveBaseNode& other) const
{
    return _relative.toLower().compare(other._relative.toLower());
}

// ---- Class-wide tree state -----------------------------------------------------------------------

std::optional<KROOpenSaveBaseNode::NodeList>& KROOpenSaveBaseNode::rootItems()
{
    static std::optional<NodeList> items;
    return items;
}

void KROOpenSaveBaseNode::setRootDirectory(const QString& folder) { rootDirectoryStore() = folder; }

QString KROOpenSaveBaseNode::rootDirectory() { return rootDirectoryStore(); }

qint64 KROOpenSaveBaseNode::numberOfRootItem()
{
    std::optional<NodeList>& items = rootItems();
    if (!items) {
        // The list exists before the folder is checked, so a missing root counts as 0 and is not
        // looked up again until the list is released.
        items = NodeList();
        const QString root = rootDirectory();
        if (!root.isEmpty() && QFileInfo(root).isDir()) {
            for (const QString& name : enabledEntries(root)) {
                NodePtr node = std::make_shared<KROOpenSaveBaseNode>();
                node->_nodeTitle = displayName(joined(root, name));
                node->_relative = name;
                // Top-level nodes have no parent, so their full path must be stored; the relative
                // name alone would not locate them.
                node->setURL(joined(root, name));
                items->append(node);
                addFileSystemItem(node);
            }
        }
    }
    return items->size();
}

KROOpenSaveBaseNode::NodePtr KROOpenSaveBaseNode::rootItemOfIndex(qint64 index)
{
    // The count call also builds the list, which makes the dereference below valid.
    if (index < 0 || index >= numberOfRootItem())
        return nullptr;
    return (*rootItems())[index];
}

void KROOpenSaveBaseNode::releaseRootItems() { rootItems().reset(); }

KROOpenSaveBaseNode::NodePtr KROOpenSaveBaseNode::findItemByPath(const QString& path)
{
    const qint64 count = numberOfRootItem();
    for (qint64 i = 0; i < count; ++i)
        if (NodePtr found = findItemByPathItem(path, rootItemOfIndex(i)))
            return found;
    return nullptr;
}

// Goes down one level per call. For "/a/b/c" from item "/a", child "b" matches a component and
// lies on the way, and the call for "/a/b" then returns its child "c". Folders passed on the way
// have their child lists read and kept.
KROOpenSaveBaseNode::NodePtr KROOpenSaveBaseNode::findItemByPathItem(const QString& path, const NodePtr& item)
{
    if (!item)
        return nullptr;
    if (item->urlString() == path)
        return item;
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& component : components) {
        for (const NodePtr& child : item->children()) {
            if (child->relative() != component)
                continue;
            if (child->urlString() == path)
                return child;
            // Only a folder on the way to the wanted path can hold it.
            if (!path.startsWith(child->urlString() + QLatin1Char('/')))
                continue;
            if (NodePtr found = findItemByPathItem(path, child))
                return found;
        }
    }
    return nullptr;
}

const KROOpenSaveBaseNode::NodeList& KROOpenSaveBaseNode::FileSystemItemArray() { return registry(); }

void KROOpenSaveBaseNode::addFileSystemItem(const NodePtr& node)
{
    if (node)
        registry().append(node);
}

KROOpenSaveBaseNode::NodePtr KROOpenSaveBaseNode::FindFileSystemItemPath(const QString& path)
{
    // Searched oldest first, so a path that was rooted several times yields the node built first.
    for (const NodePtr& node : registry())
        if (node->urlString() == path)
            return node;
    return nullptr;
}

// ---- Entry rules --------------------------------------------------------------------------------

const QStringList& KROOpenSaveBaseNode::topLevelFolders()
{
    // The homes, the mount points of other volumes and the installed software.
    static const QStringList names{QStringLiteral("home"), QStringLiteral("media"), QStringLiteral("mnt"),
                                   QStringLiteral("opt"),  QStringLiteral("srv"),   QStringLiteral("usr")};
    return names;
}

bool KROOpenSaveBaseNode::isEnableTopLevelEntry(const QString& name, const QString& owner, const QString& user)
{
    if (topLevelFolders().contains(name))
        return true;
    // An empty user name must not match an empty owner. In effect an entry of root is hidden
    // unless the user is root: "etc" owned by root is refused for "user1", while an owner that has
    // no name is accepted by the last test.
    if (!user.isEmpty() && owner == user)
        return true;
    return owner != QLatin1String("root");
}

bool KROOpenSaveBaseNode::isEnableChild(const QString& path)
{
    const QFileInfo info(path);
    const QString name = lastComponent(path);
    if (name.startsWith(QLatin1Char('.')))
        return false;
    // What stays in front of the name is the folder: "/usr" leaves "/" and falls under the
    // top-level rule, "/home/x" leaves "/home" and is accepted. The loop keeps a lone "/".
    QString folder = path.left(path.size() - name.size());
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (folder != QLatin1String("/"))
        return true;
    return isEnableTopLevelEntry(name, info.owner(), qEnvironmentVariable("USER"));
}

QStringList KROOpenSaveBaseNode::enabledEntries(const QString& folder)
{
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // The directory listing is unsorted, and names that differ only in case keep its order.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const QString& name) { return !isEnableChild(joined(folder, name)); }),
                names.end());
    return names;
}

QString KROOpenSaveBaseNode::displayName(const QString& path) { return lastComponent(path); }

} // namespace lumora
