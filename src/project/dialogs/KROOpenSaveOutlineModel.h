#pragma once

#include <QAbstractItemModel>

class QAbstractItemView;

namespace lumora {

class KROOpenSaveBaseNode;
class KROOpenSaveOutlineDataSource;

// The item model of one outline view over the dialog's data source. Indexes point at nodes,
// which the dialog's section list and the class-wide tree registry keep alive; reloadData is
// called whenever the dialog replaces the nodes.
class KROOpenSaveOutlineModel : public QAbstractItemModel {
    Q_OBJECT
public:
    KROOpenSaveOutlineModel(KROOpenSaveOutlineDataSource* dataSource, QObject* parent = nullptr);

    void setView(const QAbstractItemView* view) { _view = view; }
    // Detaches the data source: the model answers as empty from then on.
    void setDataSource(KROOpenSaveOutlineDataSource* dataSource);
    void reloadData();

    static KROOpenSaveBaseNode* nodeAt(const QModelIndex& index);
    QModelIndex indexOfNode(KROOpenSaveBaseNode* node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int rowOf(KROOpenSaveBaseNode* node) const;

    KROOpenSaveOutlineDataSource* _dataSource = nullptr;
    const QAbstractItemView* _view = nullptr;
};

} // namespace lumora
