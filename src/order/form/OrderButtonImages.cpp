/*
 * Composes an order button's pictures at one requested size from left, right and centre PNG parts
 * in the shared images folder, one composition for each button state. The pictures fit only the
 * size they were made for, so a button that is to change size needs another call with the new one.
 */
#include "order/form/OrderButtonImages.h"

#include "foundation/controls/MouseOverButton.h"
#include "foundation/extensions/ImageExtensions.h"
#include "platform/StandardFolders.h"

#include <QPixmap>

namespace lumora {

namespace {

// The part names go in the order left, right, centre, as imageCreatedWithSize receives them.
QPixmap triple(const QSize& size, const char* left, const char* right, const char* centre)
{
    const QString folder = StandardFolders::sharedDataFolder() + QStringLiteral("/images/");
    auto path = [&folder](const char* name) { return folder + QLatin1String(name) + QStringLiteral(".png"); };
    return QPixmap::fromImage(ImageExtensions::imageCreatedWithSize(size, path(left), path(right), path(centre)));
}

} // namespace

void setOrderButtonImages(MouseOverButton* button, const QSize& size)
{
    button->setFixedSize(size);
    const QPixmap normal = triple(size, "subwin_btn_left", "subwin_btn_right", "subwin_btn");
    button->setImage(normal);
    button->setNormalImage(normal);
    button->setAlternateImage(triple(size, "subwin_btn_left_pus", "subwin_btn_right_pus", "subwin_btn_pus"));
    button->setMouseOverImage(triple(size, "subwin_btn_left_ovr", "subwin_btn_right_ovr", "subwin_btn_ovr"));
}

} // namespace lumora
