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

LORShapeThumbnailView::~LORShapeThumbnailView() = default;

void LORShapeThumbnailView::apply()
{
    const ItemArray selected = selectedThumbnail();
    if (selected.isEmpty())
        return;
    QVariantList items;
    for (const ItemPtr& base : selected)
        if (const auto item = std::dynamic_pointer_cast<LORTabMenuThumbnailItem>(base))
            items.append(item->applyInfo());
    NotificationCenter::defaultCenter().post(QStringLiteral("ApplyBoard"), items,
                                             {{QStringLiteral("thumbItemArray"), items}}, this);
}

} // namespace lumora
