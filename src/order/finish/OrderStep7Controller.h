#pragma once

#include "order/finish/LOROrderFinishedView.h"

#include <QPointer>

#include <mutex>

namespace lumora {

// The order wizard's last step: the order numbers of the books and, for a convenience-store
// payment, the store, the receipt number, the payment page and their notes; the banners, and
// the order link the wizard opens when it closes ("order1" of the banner list).
class OrderFinishView : public LOROrderFinishedView {
    Q_OBJECT
public:
    explicit OrderFinishView(QWidget* parent = nullptr);
    // The loader reaches this view's order link: it ends before the link goes.
    ~OrderFinishView() override { stopBannerLoader(); }
    // The settlement of "REQ_SETTLING2" ("checkNo", "checkURL") and the wizard's payment data
    // ("PAYMENT", "COMBINI", "orderBookCnt", "orderNo0", ...).
    void setShowString(const QVariantMap& settling, const QVariantMap& orderData);
    QString getOrderLink1() const;

protected:
    void bannerEntrySeen(const QString& id, const QVariantMap& entry) override;

private:
    mutable std::mutex linkMutex_;
    QString orderLink1_;
};

class OrderStep7Controller {
public:
    explicit OrderStep7Controller(QWidget* parent = nullptr) : finishOrderView_(new OrderFinishView(parent)) {}
    // The wizard puts the view into its pages, which then own it; a view left without a parent
    // is this controller's to delete.
    ~OrderStep7Controller()
    {
        if (finishOrderView_ && !finishOrderView_->parent())
            delete finishOrderView_;
    }
    OrderStep7Controller(const OrderStep7Controller&) = delete;
    OrderStep7Controller& operator=(const OrderStep7Controller&) = delete;
    OrderFinishView* view() const { return finishOrderView_; }
    void setShowString(const QVariantMap& settling, const QVariantMap& orderData)
    {
        finishOrderView_->setShowString(settling, orderData);
    }
    QString getOrderLink1() const { return finishOrderView_->getOrderLink1(); }

private:
    QPointer<OrderFinishView> finishOrderView_;
};

} // namespace lumora
