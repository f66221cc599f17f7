#pragma once

#include "order/wizard/OrderBookData.h"

#include <QVariantMap>

#include <memory>
#include <vector>

namespace lumora {

// The whole order the wizard gathers: its books in the order of the first step's tabs and the
// option, orderer, other-address and payment dictionaries its steps make. No checks, no I/O.
class OrderInfoManager {
public:
    OrderInfoManager();

    void addBookData(std::unique_ptr<OrderBookData> book);
    // Nothing happens for an index outside the list.
    void removeBookData(qint64 index);
    // Null for an index outside the list.
    OrderBookData* bookDataFromIndex(qint64 index) const;
    const std::vector<std::unique_ptr<OrderBookData>>& bookDataArray() const { return _bookDatas; }
    qint64 bookDatasCount() const { return qint64(_bookDatas.size()); }

    QVariantMap optionData() const { return _optionData; }
    void setOptionData(const QVariantMap& data) { _optionData = data; }
    QVariantMap addressData() const { return _addressData; }
    void setAddressData(const QVariantMap& data) { _addressData = data; }
    QVariantMap addressOtherData() const { return _addressOtherData; }
    void setAddressOtherData(const QVariantMap& data) { _addressOtherData = data; }
    QVariantMap creditData() const { return _creditData; }
    void setCreditDate(const QVariantMap& data) { _creditData = data; }

private:
    std::vector<std::unique_ptr<OrderBookData>> _bookDatas;
    QVariantMap _optionData;
    QVariantMap _addressData;
    QVariantMap _addressOtherData;
    QVariantMap _creditData;
    QString _orderNumber;
};

} // namespace lumora
