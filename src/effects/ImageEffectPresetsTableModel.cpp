/*
 * Presents the store's shown preset list to a table view without keeping a copy: names and row
 * count are read from the store on demand. Changes therefore go to the store, and the views are
 * told by a reset or dataChanged. A rename passes through setData, which may aim at a kind other
 * than the shown one. A drag packs row numbers with this model's token; the drop unpacks and
 * checks them before the store moves anything.
 */
#include "effects/ImageEffectPresetsTableModel.h"

#include "effects/ImageEffectPresets.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QMimeData>
#include <QUuid>

#include <algorithm>

namespace lumora {

namespace {
const QString kIndexesKey = QStringLiteral("NSIndexes");
const QString kSourceKey = QStringLiteral("source");
} // namespace

// The token is a fresh random UUID for each model, so a drag from another list, even one of this
// class, doesn't match.
ImageEffectPresetsTableModel::ImageEffectPresetsTableModel(ImageEffectPresets& store, QObject* parent)
    : QAbstractTableModel(parent), store_(store), dragToken_(QUuid::createUuid().toRfc4122())
{
}

// Call it after the store has changed. The reset makes views read everything again, and it also
// drops their selection and cell widgets.
void ImageEffectPresetsTableModel::reload()
{
    beginResetModel();
    endResetModel();
}

int ImageEffectPresetsTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(store_.saveListNameArray().size());
}

int ImageEffectPresetsTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant ImageEffectPresetsTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (index.column() == 0)
        return store_.saveListNameArray().at(index.row());
    if (index.column() == 1)
        return index.row();
    return {};
}

QVariant ImageEffectPresetsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Qt::UserRole gives a fixed column identifier instead of a title.
    if (orientation == Qt::Horizontal && role == Qt::UserRole)
        return section == 0 ? QStringLiteral("name") : QStringLiteral("delete");
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ImageEffectPresetsTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != 0)
        return false;
    // The kind noted when the editor opened is used once and then forgotten, even if the rename
    // fails. With editKind_ 0 and shown kind 2, the name goes into list 0; afterwards -1 means the
    // shown kind again.
    const int kind = editKind_ >= 0 ? editKind_ : store_.shownKind();
    editKind_ = -1;
    if (!store_.renamePresetOfKind(kind, index.row(), value.toString()))
        return false;
    // A rename in a hidden list changes no visible cell, so only presetsChanged is sent for it.
    if (kind == store_.shownKind())
        Q_EMIT dataChanged(index, index);
    Q_EMIT presetsChanged();
    return true;
}

Qt::ItemFlags ImageEffectPresetsTableModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the space around the rows. Only it accepts drops, so a view
    // offers places between rows rather than on them.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == 0)
        f |= Qt::ItemIsEditable;
    return f;
}

QStringList ImageEffectPresetsTableModel::mimeTypes() const { return {QString::fromLatin1(kDragType)}; }

QMimeData* ImageEffectPresetsTableModel::mimeData(const QModelIndexList& indexes) const
{
    QVariantList rows;
    // A selected row arrives once per column, so cells (3,0) and (3,1) must give a single 3;
    // otherwise the row would be moved twice.
    for (const QModelIndex& index : indexes)
        if (index.isValid() && !rows.contains(index.row()))
            rows.append(index.row());
    std::sort(rows.begin(), rows.end(), [](const QVariant& a, const QVariant& b) { return a.toInt() < b.toInt(); });
    KeyedArchiver archiver;
    archiver.encodeVariant(rows, kIndexesKey);
    archiver.encodeBytes(dragToken_, kSourceKey);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kDragType), archiver.encodedData());
    return data;
}

QList<int> ImageEffectPresetsTableModel::draggedRows(const QMimeData* data) const
{
    if (!data || !data->hasFormat(QString::fromLatin1(kDragType)))
        return {};
    const KeyedUnarchiver unarchiver(data->data(QString::fromLatin1(kDragType)));
    // A damaged archive or a foreign token gives an empty list, which the callers take as a
    // refusal.
    if (!unarchiver.isValid() || unarchiver.decodeBytes(kSourceKey) != dragToken_)
        return {};
    QList<int> rows;
    const int count = rowCount();
    for (const QVariant& v : unarchiver.decodeVariant(kIndexesKey).toList()) {
        bool ok = false;
        const qlonglong row = v.toLongLong(&ok);
        // One bad entry rejects the whole drag instead of moving part of it: with 5 rows, {1, 7}
        // gives nothing.
        if (!ok || row < 0 || row >= count)
            return {};
        rows.append(int(row));
    }
    return rows;
}

bool ImageEffectPresetsTableModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                                   const QModelIndex&) const
{
    return action == Qt::MoveAction && !draggedRows(data).isEmpty();
}

bool ImageEffectPresetsTableModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                                const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, 0, parent))
        return false;
    // Always a drop above a row: onto a row means above it, below the last row means the end.
    int dropRow = parent.isValid() ? parent.row() : row;
    // With 5 rows, a drop on row 2 gives 2, while -1, which Qt passes for a drop on empty space,
    // gives 5, the end.
    if (dropRow < 0 || dropRow > rowCount())
        dropRow = rowCount();
    // A move can shift many rows at once, so the whole model is reset around it. presetsChanged
    // follows only after the reset has ended, when listeners can read the new order.
    beginResetModel();
    const bool moved = store_.movePresets(draggedRows(data), dropRow);
    endResetModel();
    if (moved)
        Q_EMIT presetsChanged();
    return moved;
}

} // namespace lumora
