#include "tabmenu/LORShapeThumbnailView.h"

#include "materials/grid/LORTabMenuThumbnailItem.h"
#include "platform/NotificationCenter.h"

namespace lumora {

LORShapeThumbnailView::LORShapeThumbnailView(QWidget* parent) : LORTabMenuThumbnailView(parent)
{
    setType(5);
    setIsObserveParentFolder(false);
    setAcceptDrops(false);
}

// The grid's workers call its overrides: they end before any part of it goes.
LORShapeThumbnailView::~LORShapeThumbnailView() { stopWorkers(); }

void LORShapeThumbnailView::apply()
{
    const std::optional<QVariantList> selected = selectedApplyInfo();
    if (!selected)
        return;
    const QVariantList& items = *selected;
    NotificationCenter::defaultCenter().post(QStringLiteral("ApplyBoard"), items,
                                             {{QStringLiteral("thumbItemArray"), items}}, this);
}

} // namespace lumora
