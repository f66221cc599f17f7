/*
 * Answers Qt's item model calls by asking the data source anew each time; no counts, children or
 * values are stored here. Each index carries its node as the internal pointer, so nodeAt leads
 * from index to node, and rowOf leads back by searching the node's siblings. The view is passed
 * with every question because one source may serve several views. Nodes are not owned here, so a
 * model reset has to accompany any exchange of them.
 */
#include "project/dialogs/KROOpenSaveOutlineModel.h"

#include "project/dialogs/KROOpenSaveBaseNode.h"
#include "project/dialogs/KROOpenSaveOutlineDataSource.h"

#include <algorithm>
#include <limits>

namespace lumora {

KROOpenSaveOutlineModel::KROOpenSaveOutlineModel(KROOpenSaveOutlineDataSource* dataSource, QObject* parent)
    : QAbstractItemModel(parent), _dataSource(dataSource)
{
}

void KROOpenSaveOutlineModel::setDataSource(KROOpenSaveOutlineDataSource* dataSource)
{
    // The reset brackets the exchange, so views drop indexes that still point at the old source's
    // nodes.
    beginResetModel();
    _dataSource = dataSource;
    endResetModel();
}

void KROOpenSaveOutlineModel::reloadData()
{
    // With nothing stored here, an empty reset is enough: the views discard their indexes and ask
    // again.
    beginResetModel();
    endResetModel();
}

KROOpenSaveBaseNode* KROOpenSaveOutlineModel::nodeAt(const QModelIndex& index)
{
    return index.isValid() ? static_cast<KROOpenSaveBaseNode*>(index.internalPointer()) : nullptr;
}

// Linear search among the children the source reports for the node's parent; a null parent stands
// for the root. Gives -1 when the node is not among them.
int KROOpenSaveOutlineModel::rowOf(KROOpenSaveBaseNode* node) const
{
    if (!_dataSource || !node)
        return -1;
    KROOpenSaveBaseNode* parent = node->parent();
    const qint64 count = _dataSource->outlineViewNumberOfChildrenOfItem(_view, parent);
    for (qint64 i = 0; i < count; ++i)
        if (_dataSource->outlineViewChildOfItem(_view, i, parent) == node)
            return int(i);
    return -1;
}

QModelIndex KROOpenSaveOutlineModel::indexOfNode(KROOpenSaveBaseNode* node) const
{
    const int row = rowOf(node);
    return row < 0 ? QModelIndex() : createIndex(row, 0, node);
}

QModelIndex KROOpenSaveOutlineModel::index(int row, int column, const QModelIndex& parent) const
{
    // The bounds check also keeps the source from being asked for a child it does not have.
    if (!_dataSource || column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    KROOpenSaveBaseNode* child = _dataSource->outlineViewChildOfItem(_view, row, nodeAt(parent));
    return child ? createIndex(row, 0, child) : QModelIndex();
}

QModelIndex KROOpenSaveOutlineModel::parent(const QModelIndex& child) const
{
    KROOpenSaveBaseNode* node = nodeAt(child);
    // A top-level node has no parent node; the invalid index is Qt's name for the root.
    if (!node || !node->parent())
        return {};
    return indexOfNode(node->parent());
}

int KROOpenSaveOutlineModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention only column 0 has children.
    if (!_dataSource || parent.column() > 0)
        return 0;
    const qint64 count = _dataSource->outlineViewNumberOfChildrenOfItem(_view, nodeAt(parent));
    // The source counts in 64 bits and Qt in int: -1 becomes 0, and larger counts stop at the int
    // maximum.
    return int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max()));
}

int KROOpenSaveOutlineModel::columnCount(const QModelIndex&) const { return 1; }

bool KROOpenSaveOutlineModel::hasChildren(const QModelIndex& parent) const
{
    if (!_dataSource)
        return false;
    if (!parent.isValid())
        return rowCount(parent) > 0;
    // A real row is judged by the source's expandable answer, without counting its children.
    return _dataSource->outlineViewIsItemExpandable(_view, nodeAt(parent));
}

QVariant KROOpenSaveOutlineModel::data(const QModelIndex& index, int role) const
{
    KROOpenSaveBaseNode* node = nodeAt(index);
    if (!_dataSource || !node)
        return {};
    return _dataSource->outlineViewObjectValueForItem(_view, node, role);
}

Qt::ItemFlags KROOpenSaveOutlineModel::flags(const QModelIndex& index) const
{
    KROOpenSaveBaseNode* node = nodeAt(index);
    if (!_dataSource || !node)
        return Qt::NoItemFlags;
    // A row that may not be selected stays enabled, so it can still be expanded.
    Qt::ItemFlags result = Qt::ItemIsEnabled;
    if (_dataSource->outlineViewShouldSelectItem(_view, node))
        result |= Qt::ItemIsSelectable;
    return result;
}

} // namespace lumora
