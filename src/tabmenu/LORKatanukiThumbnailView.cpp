#include "tabmenu/LORKatanukiThumbnailView.h"

#include "materials/grid/LORTabMenuThumbnailItem.h"
#include "platform/NotificationCenter.h"

namespace lumora {

LORKatanukiThumbnailView::LORKatanukiThumbnailView(QWidget* parent) : LORTabMenuThumbnailView(parent)
{
    setType(4);
    setIsObserveParentFolder(false);
    setAcceptDrops(false);
}

LORKatanukiThumbnailView::~LORKatanukiThumbnailView() = default;

void LORKatanukiThumbnailView::apply()
{
    const ItemArray selected = selectedThumbnail();
    if (selected.isEmpty())
        return;
    QVariantList items;
    for (const ItemPtr& base : selected)
        if (const auto item = std::dynamic_pointer_cast<LORTabMenuThumbnailItem>(base))
            items.append(item->applyInfo());
    NotificationCenter::defaultCenter().post(QStringLiteral("ApplyKatanuki"), items,
                                             {{QStringLiteral("thumbItemArray"), items}}, this);
}

} // namespace lumora
