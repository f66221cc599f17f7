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

LORDesignShapeThumbnailView::~LORDesignShapeThumbnailView() = default;

void LORDesignShapeThumbnailView::apply()
{
    const ItemArray selected = selectedThumbnail();
    if (selected.isEmpty())
        return;
    QVariantList items;
    for (const ItemPtr& base : selected)
        if (const auto item = std::dynamic_pointer_cast<LORTabMenuThumbnailItem>(base))
            items.append(item->applyInfo());
    NotificationCenter::defaultCenter().post(QStringLiteral("ApplyDesignBoard"), items,
                                             {{QStringLiteral("thumbItemArray"), items}}, this);
}

} // namespace lumora
