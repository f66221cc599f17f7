/*
 * Runs the store opening dialog as a small state machine over two stacked pages, the form and the
 * confirmation. The form's notifications switch the OK button on and off, and pushOk then
 * registers the store, reports it and turns the page. registeredAtStore_ remembers a finished
 * registration between clicks, so a failed report can be repeated alone. Cancel asks first, while
 * closing from the confirmation ends with the success code.
 */
#include "order/store/StoresWindowController.h"

#include "foundation/controls/MouseOverButton.h"
#include "order/form/OrderButtonImages.h"
#include "order/form/OrderFormSupport.h"
#include "order/road/LOROrderAPI.h"
#include "order/store/StoresConfirmationController.h"
#include "order/store/StoresOpenContrpller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace lumora {

using orderform::text;

namespace {
const QSize kButtonSize(120, 28);
}

StoresWindowController::StoresWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StoresWindow"));
    setModal(true);
    setWindowTitle(text("STR_ORDER_STORES_TITLE"));
    tabView_ = new QStackedWidget(this);
    openCtrl_ = new StoresOpenContrpller(tabView_);
    confCtrl_ = new StoresConfirmationController(tabView_);
    // The order of adding fixes the page indexes: pushOk and reject take index 1 to be the
    // confirmation.
    tabView_->addWidget(openCtrl_);
    tabView_->addWidget(confCtrl_);
    tabView_->setCurrentIndex(0);
    okBtn_ = new MouseOverButton(this);
    okBtn_->setObjectName(QStringLiteral("okBtn"));
    okBtn_->setText(text("STR_ORDER_STORES_OPEN_BTN"));
    cancelBtn_ = new MouseOverButton(this);
    cancelBtn_->setObjectName(QStringLiteral("cancelBtn"));
    cancelBtn_->setText(text("STR_ORDER_STORES_CANCEL_BTN"));
    for (MouseOverButton* button : {okBtn_, cancelBtn_})
        setOrderButtonImages(button, kButtonSize);
    // Stays off until the form sends a notification whose value is true.
    okBtn_->setEnabled(false);
    connect(okBtn_, &QAbstractButton::clicked, this, &StoresWindowController::pushOk);
    connect(cancelBtn_, &QAbstractButton::clicked, this, &StoresWindowController::pushCancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn_);
    buttons->addWidget(okBtn_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 16, 12);
    layout->addWidget(tabView_, 1);
    layout->addLayout(buttons);
    setMinimumWidth(560);

    // The callback captures this, so the handle is a member: members are destroyed before the base
    // class deletes the child widgets, which ends the observation before the form goes.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    observer_ = ObserverHandle(center, center.addObserver(QStringLiteral("orderStores"),
                                                          [this](const Notification& n) { updateCreateBtn(n); },
                                                          openCtrl_));
}

StoresWindowController::~StoresWindowController() = default;

void StoresWindowController::setUserID(const QString& accountUserId) { openCtrl_->setUserID(accountUserId); }

void StoresWindowController::updateCreateBtn(const Notification& notification)
{
    // A notification without the key yields an invalid variant, which reads as false and disables
    // the button.
    okBtn_->setEnabled(notification.userInfo.value(QStringLiteral("orderStoresValue")).toBool());
}

// One button serves three states: on the confirmation it closes the dialog, on a fresh form it
// registers and reports, and after a failed report it only reports again.
void StoresWindowController::pushOk()
{
    if (tabView_->currentIndex() == 1) {
        done(1);
        return;
    }
    if (!registeredAtStore_) {
        if (!openCtrl_->RegStores())
            return;
        // Set before the report is tried, so that a retry skips RegStores and cannot register the
        // same store twice.
        registeredAtStore_ = true;
        // The registered store's name and mail are what the report must carry.
        openCtrl_->setFieldsLocked(true);
    }
    QString failure;
    // On failure the early return leaves createStore_ false and url_ and address_ empty, and the
    // form stays in front with its fields locked.
    if (!openCtrl_->RegStoreFlg(&failure)) {
        openCtrl_->reportLbl()->setText(text("STR_ORDER_STORES_REPORT_PENDING_LBL"));
        openCtrl_->reportLbl()->show();
        okBtn_->setText(text("STR_ORDER_STORES_REPORT_RETRY_BTN"));
        okBtn_->setEnabled(true);
        LOROrderAPI::runAlert({text("STR_ORDER_STORES_ERRDLG_TITLE"),
                               LOROrderAPI::formatMessage(text("STR_ORDER_STORES_APIERR_MSG_FORMAT"),
                                                          {text("STR_ORDER_STORES_REPORT_PENDING_LBL"), failure}),
                               {text("STR_COMMON_OK_BTN")}});
        return;
    }
    openCtrl_->reportLbl()->hide();
    url_ = openCtrl_->CreateURL();
    confCtrl_->setURL(url_);
    address_ = openCtrl_->address();
    confCtrl_->setIDLbl(address_);
    okBtn_->setText(text("STR_ORDER_STORES_CLOSE_BTN"));
    okBtn_->setEnabled(true);
    // From here on only result 1 is possible: the cancel button is gone and reject takes the same
    // way out.
    cancelBtn_->hide();
    createStore_ = true;
    tabView_->setCurrentIndex(1);
}

void StoresWindowController::pushCancel()
{
    // Any alert result but 0 leaves the dialog open with its state untouched, including a
    // registration still to be reported.
    if (LOROrderAPI::runAlert({text("STR_ORDER_CLOSE_ERR_TITLE"), text("STR_ORDER_STORES_CANCEL_MSG"),
                               {text("STR_ORDER_CLOSE_ERR_OK_BTN"), text("STR_ORDER_CLOSE_ERR_CANCEL_BTN")}})
        == 0)
        done(0);
}

// Qt calls this for Escape and for the window's close button, so both follow the same rules as the
// visible buttons.
void StoresWindowController::reject()
{
    if (tabView_->currentIndex() == 1)
        done(1);
    else
        pushCancel();
}

} // namespace lumora
