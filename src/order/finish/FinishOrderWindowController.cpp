/*
 * Shows the closing message of an order made with the order form, in a dialog with one close
 * button. FinishOrderView adds that button to the base view's layout and picks the values for the
 * message; the base view reads the template, fills it in and loads the banners. The controller
 * only has to end the dialog with the right code.
 */
#include "order/finish/FinishOrderWindowController.h"

#include "platform/Strings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {

namespace {

QString text(const char* key) { return localizedString(QLatin1String(key)); }

} // namespace

FinishOrderView::FinishOrderView(QWidget* parent) : LOROrderFinishedView(parent)
{
    setObjectName(QStringLiteral("FinishOrderView"));
    captionLbl()->setText(text("STR_ORDER_FINISH_CAPTION"));
    okBtn_ = new QPushButton(text("STR_ORDER_FINISH_CLOSE_BTN"), this);
    okBtn_->setObjectName(QStringLiteral("okBtn"));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(okBtn_);
    // The cast is unchecked: it relies on the base constructor having installed a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

void FinishOrderView::setShowString(const QVariantMap& settling, const QVariantMap& orderData)
{
    startBannerLoader();
    const QVariantMap payInfo = orderData.value(QStringLiteral("payInfo")).toMap();
    const qint64 payment = payInfo.value(QStringLiteral("PAYMENT")).toLongLong();
    // The lambda captures by reference, which holds because showTemplate calls it before
    // returning, and only once the template file is open.
    showTemplate(payment, [&] {
        std::vector<Replacement> pieces = {
            {QStringLiteral("[ORDER_NUMBER]"), bold(orderData.value(QStringLiteral("orderNo")).toString())}};
        // Only payment 2 has a shop, a receipt number and a payment address. The pieces must stand
        // in the order of their markers in the template, since composeMessage searches forward
        // only.
        if (payment == 2) {
            pieces.push_back({QStringLiteral("[SHOP_NAME]"), bold(shopName(payInfo.value(QStringLiteral("COMBINI"))))});
            pieces.push_back({QStringLiteral("[RECEIPT_NUMBER]"), bold(settling.value(QStringLiteral("checkNo")).toString())});
            pieces.push_back({QStringLiteral("[PAYMENT_URL]"),
                              link(text("STR_ORDER_CONFIRM_CLICK_HERE"), settling.value(QStringLiteral("checkURL")).toString())});
        }
        return pieces;
    });
}

FinishOrderWindowController::FinishOrderWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FinishOrderWindowController"));
    setWindowTitle(text("STR_ORDER_FINISH_WIN_TITLE"));
    auto* layout = new QVBoxLayout(this);
    view_ = new FinishOrderView(this);
    layout->addWidget(view_);
    // The button calls done directly and so bypasses reject, which would give -1.
    connect(view_->okBtn(), &QPushButton::clicked, this, [this] { done(1); });
    resize(600, 480);
}

} // namespace lumora
