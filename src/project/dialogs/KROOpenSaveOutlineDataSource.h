#pragma once

#include <QVariant>

class QAbstractItemView;

namespace lumora {

class KROOpenSaveBaseNode;

// What an outline view asks of its dialog: the dialog is the data source of both of its outline
// views (the sidebar and the folder tree) and tells them apart by the view. `item` null stands
// for the invisible root.
class KROOpenSaveOutlineDataSource {
public:
    virtual ~KROOpenSaveOutlineDataSource() = default;

    virtual qint64 outlineViewNumberOfChildrenOfItem(const QAbstractItemView* view, KROOpenSaveBaseNode* item) = 0;
    virtual bool outlineViewIsItemExpandable(const QAbstractItemView* view, KROOpenSaveBaseNode* item) = 0;
    virtual KROOpenSaveBaseNode* outlineViewChildOfItem(const QAbstractItemView* view, qint64 index,
                                                        KROOpenSaveBaseNode* item) = 0;
    // Display, font, foreground and decoration of the row.
    virtual QVariant outlineViewObjectValueForItem(const QAbstractItemView* view, KROOpenSaveBaseNode* item,
                                                   int role) = 0;
    virtual bool outlineViewShouldSelectItem(const QAbstractItemView* view, KROOpenSaveBaseNode* item) = 0;
};

} // namespace lumora
