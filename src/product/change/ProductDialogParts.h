#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <optional>

class QComboBox;
class QEvent;
class QLabel;
class QObject;
class QPixmap;
class QRect;
class QSize;
class QString;
class QVariant;
template <class Key, class T>
class QMap;
class QWidget;

namespace lumora {

class MouseOverButton;
class ProductChangeHost;

// Parts the product dialogs share: the back button ("subwin_back_btn", a bordered Cancel when
// its pictures are missing) and the blue link label whose clicks `filter` receives.
MouseOverButton* makeProductBackButton(const QRect& geometry, QWidget* parent);
QLabel* makeProductLinkLabel(const QRect& geometry, QObject* filter, QWidget* parent);
// True for a click released inside the link label.
bool isProductLinkClick(const QLabel* link, const QObject* watched, const QEvent* event);
// Opens the service's price page (the "LINK" query 4105) through the host.
void openProductPriceLink(ProductChangeHost* host);
// The four level pop-ups (book type, size, finish, page count) in the dialogs' right column, from
// `top` and `step` apart, each reporting the entry the user picks to its handler.
std::array<QComboBox*, 4> makeProductLevelBoxes(QWidget* parent, int top, int step,
                                                const std::array<std::function<void(int)>, 4>& picked);
// The picture view at the dialogs' left.
QLabel* makeProductImageView(QWidget* parent);
// The product picture fitted into `size`, read under the picture download's file lock; null when
// the file cannot be read.
QPixmap fittedProductPicture(const QString& path, std::mutex& fileLock, const QSize& size);
// The price of one copy in a product's price table (the tier from "Min" 1), untaxed; none when
// the product lists no such price.
std::optional<qint64> singleCopyPrice(const QMap<QString, QVariant>& product);
// Tells the user, through the host, the first level of the product not chosen yet (type, size,
// page count, finish, colour space, in that order); true when every level is chosen.
bool productChoiceComplete(ProductChangeHost* host, bool type, bool size, bool page, bool finish, bool color);

} // namespace lumora
