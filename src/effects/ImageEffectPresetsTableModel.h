#pragma once

#include <QAbstractTableModel>
#include <QByteArray>

namespace lumora {

class ImageEffectPresets;

// The preset list's rows: column 0 "name" (editable), column 1 "delete" (the row number).
// Rows are reordered by dragging within the list only; the drag carries an archived index set.
class ImageEffectPresetsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr const char* kDragType = "listTableViewItemDragging";

    explicit ImageEffectPresetsTableModel(ImageEffectPresets& store, QObject* parent = nullptr);

    // The kind a name being typed belongs to (set when its editor opens).
    void setEditKind(int kind) { editKind_ = kind; }
    void reload();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

Q_SIGNALS:
    void presetsChanged();

private:
    QList<int> draggedRows(const QMimeData* data) const;

    ImageEffectPresets& store_;
    int editKind_ = -1;
    QByteArray dragToken_; // tells our own drags from anyone else's
};

} // namespace lumora
