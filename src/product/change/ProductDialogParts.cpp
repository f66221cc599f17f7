/*
 * Builds the widgets that several product dialogs have in common and answers small questions about
 * products for them. The makers return children of the given parent, which owns them, and the
 * dialogs keep plain pointers. Whatever must reach the user, an alert or a browser page, goes
 * through the host, and a null host turns that step into nothing.
 */
#include "product/change/ProductDialogParts.h"

#include "foundation/AppServices.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/extensions/ImageExtensions.h"
#include "platform/Strings.h"
#include "product/change/ProductChangeHost.h"
#include "services/KROServiceQuery.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QVariantMap>

#include <utility>

namespace lumora {

MouseOverButton* makeProductBackButton(const QRect& geometry, QWidget* parent)
{
    auto* button = new MouseOverButton(geometry, parent);
    const QPixmap back = QPixmap::fromImage(ImageExtensions::imageNamed(QStringLiteral("subwin_back_btn")));
    button->setImage(back);
    button->setNormalImage(back);
    button->setAlternateImage(QPixmap::fromImage(ImageExtensions::imageNamed(QStringLiteral("subwin_back_btn_pus"))));
    button->setMouseOverImage(QPixmap::fromImage(ImageExtensions::imageNamed(QStringLiteral("subwin_back_btn_ovr"))));
    // Without the picture the button would be blank, so it falls back to a border and a text.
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

// The type is tested before the cast, because the event is a QMouseEvent only then. A press on the
// label that is released outside it does not count.
bool isProductLinkClick(const QLabel* link, const QObject* watched, const QEvent* event)
{
    return watched == link && event->type() == QEvent::MouseButtonRelease
           && link->rect().contains(static_cast<const QMouseEvent*>(event)->position().toPoint());
}

void openProductPriceLink(ProductChangeHost* host)
{
    AppServices* services = AppServices::instance();
    if (!services || !host)
        return;
    const QString version = services->versionString();
    host->openUrl(KROServiceQuery::queryUrl(KROServiceQuery::serviceBaseUrl(services->systemSettingKRODic()),
                                            QStringLiteral("LINK"), {{QStringLiteral("PARAM"), QStringLiteral("4105")}},
                                            version));
}

// With top 60 and step 40 the boxes stand at y 60, 100, 140 and 180. QComboBox::activated fires
// for the user's picks and not for setCurrentIndex, so a dialog can set entries in code without
// calling its own handlers.
std::array<QComboBox*, 4> makeProductLevelBoxes(QWidget* parent, int top, int step,
                                                const std::array<std::function<void(int)>, 4>& picked)
{
    std::array<QComboBox*, 4> boxes{};
    for (int i = 0; i < 4; ++i) {
        boxes[i] = new QComboBox(parent);
        boxes[i]->setGeometry(340, top + i * step, 280, 26);
        QObject::connect(boxes[i], &QComboBox::activated, parent, picked[i]);
    }
    return boxes;
}

QLabel* makeProductImageView(QWidget* parent)
{
    auto* view = new QLabel(parent);
    view->setGeometry(20, 20, 300, 300);
    view->setAlignment(Qt::AlignCenter);
    return view;
}

QPixmap fittedProductPicture(const QString& path, std::mutex& fileLock, const QSize& size)
{
    QImage picture;
    {
        // The lock covers just the read from disk; the slower scaling works on the loaded image
        // after the download may go on.
        const std::lock_guard<std::mutex> guard(fileLock);
        picture.load(path);
    }
    if (picture.isNull())
        return {};
    return QPixmap::fromImage(picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// "Min" is compared as text, and a tier without "Price" is passed over. The first tier that has
// both decides: a price of " 1200 " gives 1200, while "12.5" is no whole number and gives none,
// without a look at later tiers.
std::optional<qint64> singleCopyPrice(const QVariantMap& product)
{
    for (const QVariant& p : product.value(QStringLiteral("ProductPriceArray")).toList()) {
        const QVariantMap price = p.toMap();
        if (price.value(QStringLiteral("Min")).toString() != QLatin1String("1") || !price.contains(QStringLiteral("Price")))
            continue;
        bool ok = false;
        const qint64 value = price.value(QStringLiteral("Price")).toString().trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

// Stops at the first gap, so the user gets one alert at a time: with size and page count both
// open, only the size is reported. Without a host the answer is still false, just silent.
bool productChoiceComplete(ProductChangeHost* host, bool type, bool size, bool page, bool finish, bool color)
{
    const std::pair<bool, const char*> levels[] = {{type, "STR_CREATE_ERRSELECT_BOOK"},
                                                   {size, "STR_CREATE_ERRSELECT_SIZE"},
                                                   {page, "STR_CREATE_ERRSELECT_PAGE"},
                                                   {finish, "STR_CREATE_ERRSELECT_FINSH"},
                                                   {color, "STR_CREATE_ERRSELECT_COLOR"}};
    for (const auto& [chosen, key] : levels)
        if (!chosen) {
            if (host)
                host->runAlert(localizedString(QStringLiteral("STR_COMMON_TITLE")), localizedString(QLatin1String(key)),
                               localizedString(QStringLiteral("STR_CREATE_ERROR_OK_BTN")));
            return false;
        }
    return true;
}

} // namespace lumora
