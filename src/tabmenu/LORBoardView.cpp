#include "tabmenu/LORBoardView.h"

#include "foundation/utils/KROUtils.h"
#include "platform/NotificationCenter.h"
#include "tabmenu/LORShapeThumbnailView.h"

namespace lumora {

LORBoardView::LORBoardView(QWidget* parent)
    : LORMaterialView(new LORShapeThumbnailView, KROUtils::boardRootFolderPath(), true, parent)
{
    // The board pane has no size and sort tips of its own: the mask pane's are used.
    setToolTipKeys("STR_MENU_SH_P_CATEGORY", "STR_MENU_SH_P_CANCEL", "STR_MENU_ST_P_THUMB_SIZE",
                   "STR_MENU_ST_P_THUMB_SORT");
}

LORBoardView::~LORBoardView() = default;

void LORBoardView::cancelShape()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("CancelBoard"), QVariant::fromValue<QObject*>(this), {},
                                             this);
}

} // namespace lumora
