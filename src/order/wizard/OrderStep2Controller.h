#pragma once

#include "platform/NotificationCenter.h"

#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QGridLayout;
class QLabel;

namespace lumora {

class OrderOptionPictures;
class OrderOptionalItem;

// The wizard's second step: the optional items the order server offers ("GET_OPTIONS"), one row
// each in ascending "optSortNo" with a count pop-up from 0 to "optMaxCopyCnt", and their
// subtotal. No reply, or a refusal, leaves the page without rows. The name of an item with a
// picture address is a link: clicking it shows the item's picture beside the rows (fetched once
// into the optional-item picture cache, one download at a time); the default picture first.
class OrderStep2Controller : public QWidget {
    Q_OBJECT
public:
    explicit OrderStep2Controller(QWidget* parent = nullptr);
    ~OrderStep2Controller() override;

    void createOptionalItems();
    void changeOptionSubtotal();
    QVariantMap inputOptionData() const;
    qint64 subtotal() const;

    // The cache file of row `index`'s picture (-1: the default picture); empty when the names
    // cannot be one.
    QString createCachePathFromItemIndex(qint64 index) const;
    // "optGoodsCd" of the first row whose picture is at `url`.
    std::optional<QString> getGoodsCdFromUrl(const QString& url) const;
    // Shows row `index`'s picture (-1: the default one), fetching it first when needed.
    void updateOptImage(qint64 index);
    void displayOptImage(const QString& path);
    bool displayOptDefaultImage();
    QString currentImagePath() const { return _optCurrentImgPath; }
    QLabel* pictureView() const { return _optItemImg; }
    OrderOptionPictures* pictures() const { return pictures_; }

    const std::vector<std::unique_ptr<OrderOptionalItem>>& optionalItems() const { return _optionalItemArray; }
    QLabel* subtotalLabel() const { return _optSubtotalValueLbl; }

private:
    std::vector<std::unique_ptr<OrderOptionalItem>> _optionalItemArray;
    QVariantList _optionalInfoArray;
    QString _optDefaultImgUrl;
    QString _optDefaultImgCachePath;
    QString _optCurrentImgPath;
    QLabel* _optItemImg = nullptr;
    OrderOptionPictures* pictures_ = nullptr;
    ObserverHandle imageObserver_;
    QGridLayout* rows_ = nullptr;
    QLabel* _optSubtotalValueLbl = nullptr;
};

} // namespace lumora
