#include "product/change/ProductDialogParts.h"

#include "foundation/controls/MouseOverButton.h"
#include "foundation/extensions/ImageExtensions.h"
#include "platform/Strings.h"

#include <QLabel>
#include <QPalette>

namespace lumora {

MouseOverButton* makeProductBackButton(const QRect& geometry, QWidget* parent)
{
    auto* button = new MouseOverButton(geometry, parent);
    const QPixmap back = QPixmap::fromImage(ImageExtensions::imageNamed(QStringLiteral("subwin_back_btn")));
    button->setImage(back);
    button->setNormalImage(back);
    button->setAlternateImage(QPixmap::fromImage(ImageExtensions::imageNamed(QStringLiteral("subwin_back_btn_pus"))));
    button->setMouseOverImage(QPixmap::fromImage(ImageExtensions::imageNamed(QStringLiteral("subwin_back_btn_ovr"))));
    if (back.isNull()) {
        button->setBordered(true);
        button->setText(localizedString(QStringLiteral("STR_COMMON_CANCEL_BTN")));
    }
    return button;
}

QLabel* makeProductLinkLabel(const QRect& geometry, QObject* filter, QWidget* parent)
{
    auto* label = new QLabel(localizedString(QStringLiteral("STR_CREATE_LINK_LBL")), parent);
    label->setGeometry(geometry);
    QPalette link = label->palette();
    link.setColor(QPalette::WindowText, QColor(22, 149, 212));
    label->setPalette(link);
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(filter);
    return label;
}

} // namespace lumora
