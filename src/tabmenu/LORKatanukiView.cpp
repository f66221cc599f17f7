/*
 * Sets up the die-cut masks pane with its cancel button, and posts the selected files when that
 * button asks for their masks to go.
 */
#include "tabmenu/LORKatanukiView.h"

#include "foundation/utils/KROUtils.h"
#include "materials/grid/LORTabMenuThumbnailView.h"
#include "platform/NotificationCenter.h"
#include "tabmenu/LORKatanukiThumbnailView.h"

namespace lumora {

LORKatanukiView::LORKatanukiView(QWidget* parent)
    : LORMaterialView(new LORKatanukiThumbnailView, KROUtils::katanukiRootFolderPath(), true, parent)
{
    // The cancel tip takes effect because the base was told to make that button.
    setToolTipKeys("STR_MENU_ST_P_CATEGORY", "STR_MENU_ST_P_CANCEL", "STR_MENU_ST_P_THUMB_SIZE",
                   "STR_MENU_ST_P_THUMB_SORT");
}

LORKatanukiView::~LORKatanukiView() = default;

void LORKatanukiView::cancelKatanuki()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("CancelKatanuki"), thumbnailView()->selectedFiles(), {},
                                             this);
}

} // namespace lumora
