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

// The grid's workers call its overrides: they end before any part of it goes.
LORKatanukiThumbnailView::~LORKatanukiThumbnailView() { stopWorkers(); }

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
