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
    const std::optional<QVariantList> selected = selectedApplyInfo();
    if (!selected)
        return;
    const QVariantList& items = *selected;
    NotificationCenter::defaultCenter().post(QStringLiteral("ApplyKatanuki"), items,
                                             {{QStringLiteral("thumbItemArray"), items}}, this);
}

} // namespace lumora
