/*
 * Sets up a grid that neither accepts drops nor watches a parent folder, and announces its
 * selected items for application as a design board.
 */
#include "tabmenu/LORDesignShapeThumbnailView.h"

#include "materials/grid/LORTabMenuThumbnailItem.h"
#include "platform/NotificationCenter.h"

namespace lumora {

LORDesignShapeThumbnailView::LORDesignShapeThumbnailView(QWidget* parent) : LORTabMenuThumbnailView(parent)
{
    setType(6);
    setIsObserveParentFolder(false);
    setAcceptDrops(false);
}

// The grid's workers call its overrides: they end before any part of it goes.
LORDesignShapeThumbnailView::~LORDesignShapeThumbnailView() { stopWorkers(); }

void LORDesignShapeThumbnailView::apply()
{
    const std::optional<QVariantList> selected = selectedApplyInfo();
    if (!selected)
        return;
    const QVariantList& items = *selected;
    // The items travel both as the notification's object and under "thumbItemArray", so observers
    // can read either; without apply info nothing is posted.
    NotificationCenter::defaultCenter().post(QStringLiteral("ApplyDesignBoard"), items,
                                             {{QStringLiteral("thumbItemArray"), items}}, this);
}

} // namespace lumora
