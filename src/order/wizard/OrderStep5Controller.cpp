/*
 * Keeps one confirmation view in the step's layout and passes the order's data on to it. A second
 * registration swaps in a fresh view, and nothing set on the earlier one is copied over.
 */
#include "order/wizard/OrderStep5Controller.h"

#include "order/confirm/ConfirmOrderView.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {

OrderStep5Controller::OrderStep5Controller(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    makeView();
}

void OrderStep5Controller::makeView()
{
    auto* view = new ConfirmOrderView(this);
    view->okButton()->hide();
    view->cancelButton()->hide();
    if (_confirmOrderView) {
        // replaceWidget returns the layout item that held the old view, and the caller owns it.
        // Deleting that item leaves the widget alone, so the old view needs its own delete, after
        // it has left the layout.
        delete layout()->replaceWidget(_confirmOrderView, view);
        delete _confirmOrderView;
    } else {
        static_cast<QVBoxLayout*>(layout())->addWidget(view, 1);
    }
    _confirmOrderView = view;
    filled_ = false;
}

void OrderStep5Controller::setOrderAndPostInfo(const QVariantMap& registration, const OrderInfoManager* order)
{
    // The view adds rows to what it shows: a registration after Back starts from empty tables.
    if (filled_)
        makeView();
    _confirmOrderView->setOrderAndPostInfo2(registration, order);
    filled_ = true;
}

void OrderStep5Controller::setOrderData(const QVariantMap& data) { _confirmOrderView->setOrderData(data); }

QVariantMap OrderStep5Controller::orderData() const { return _confirmOrderView->orderData(); }

void OrderStep5Controller::setSettlingInfo(const QVariantMap& settling, const QVariantMap& priceData)
{
    _confirmOrderView->setSettlingInfo(settling, priceData);
}

} // namespace lumora
