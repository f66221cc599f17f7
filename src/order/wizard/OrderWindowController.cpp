/*
 * Drives the wizard as a state machine whose state is the index of the page shown. pushNext()
 * checks and stores the input of that page, sets the buttons for the next one and moves on, while
 * pushBack() goes the other way. The input collects in one OrderInfoManager, and the registration
 * reply is kept beside it to supply the cart number. Step 6 reports its run through notifications,
 * and a successful one leads to settle(), whose result code picks the page that follows. Once a
 * settlement has asked for another payment, step 4's retry flag makes Next update and settle the
 * placed order instead of registering and running it.
 */
#include "order/wizard/OrderWindowController.h"

#include "foundation/controls/MouseOverButton.h"
#include "foundation/extensions/ImageExtensions.h"
#include "order/finish/OrderStep7Controller.h"
#include "order/form/LOROrderStoredInfo.h"
#include "order/wizard/OrderInfoManager.h"
#include "order/wizard/OrderStep1Controller.h"
#include "order/wizard/OrderStep2Controller.h"
#include "order/wizard/OrderStep3Controller.h"
#include "order/wizard/OrderStep3OtherController.h"
#include "order/wizard/OrderStep4Controller.h"
#include "order/wizard/OrderStep5Controller.h"
#include "order/wizard/OrderStep6Controller.h"
#include "order/wizard/OrderWizardAlbums.h"
#include "order/wizard/OrderWizardCommands.h"
#include "platform/StandardFolders.h"
#include "platform/Strings.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace lumora {

namespace {

QString imagePath(const QString& name)
{
    return StandardFolders::sharedDataFolder() + QStringLiteral("/images/") + name + QStringLiteral(".png");
}

QPixmap threePartImage(const QSize& size, const QString& suffix)
{
    // The suffix picks one set of pictures: an empty one gives "subwin_btn_left", "_ovr" gives
    // "subwin_btn_left_ovr".
    QImage image = ImageExtensions::imageCreatedWithSize(size, imagePath(QStringLiteral("subwin_btn_left") + suffix),
                                                         imagePath(QStringLiteral("subwin_btn_right") + suffix),
                                                         imagePath(QStringLiteral("subwin_btn") + suffix));
    if (image.isNull()) {
        // A plain grey face stands in when the picture cannot be composed. A new QImage has
        // undefined pixels, so the fill is required.
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(236, 236, 236));
    }
    return QPixmap::fromImage(image);
}

MouseOverButton* wizardButton(QWidget* parent, bool pictures)
{
    auto* button = new MouseOverButton(QRect(0, 0, 110, 28), parent);
    // Fixed before the pictures are made, because they are composed for button->size(); it also
    // stops the layout from stretching the button away from them.
    button->setFixedSize(110, 28);
    if (pictures) {
        button->setImage(threePartImage(button->size(), QString()));
        button->setNormalImage(button->image());
        button->setAlternateImage(threePartImage(button->size(), QStringLiteral("_pus")));
        button->setMouseOverImage(threePartImage(button->size(), QStringLiteral("_ovr")));
    }
    return button;
}

// The orderer as the stored order information keeps it: never the mail address.
QVariantMap storedOrderer(const QVariantMap& orderer)
{
    QVariantMap stored;
    // Works as an allow list: a key missing here is dropped, so a new orderer field is stored only
    // once it is added. Keys the orderer lacks are left out rather than stored empty.
    for (const char* key : {"ORDER_NAME1", "ORDER_NAME2", "ORDER_NAME_F1", "ORDER_NAME_F2", "ORDER_ZIP1", "ORDER_ZIP2",
                            "ORDER_ADR", "ORDER_TEL", "ORDER_BIRTHDAY", "ORDER_SEX", "ORDER_ADR_LINES"})
        if (orderer.contains(QLatin1String(key)))
            stored.insert(QLatin1String(key), orderer.value(QLatin1String(key)));
    return stored;
}

} // namespace

OrderWindowController::OrderWindowController(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    // Step 1's Add and Cancel reach the shell only while an order window runs.
    OrderWizardAlbums::observeRequests(true);
    setWindowTitle(localizedString(QStringLiteral("STR_ORDER_INPUT_WIN_TITLE")));
    auto* layout = new QVBoxLayout(this);
    _tabView = new QStackedWidget(this);
    _step1Ctrl = new OrderStep1Controller;
    _step2Ctrl = new OrderStep2Controller;
    _step3Ctrl = new OrderStep3Controller;
    _step4Ctrl = new OrderStep4Controller;
    _step5Ctrl = new OrderStep5Controller;
    _step6Ctrl = new OrderStep6Controller;
    _step7Ctrl = std::make_unique<OrderStep7Controller>();
    _step3OtherCtrl = new OrderStep3OtherController;
    // The order must match the Page enum, since the stack index is used as the page number: step
    // 7's view lands on 6 (Finished) and the other-address page on 7.
    for (QWidget* page : std::initializer_list<QWidget*>{_step1Ctrl, _step2Ctrl, _step3Ctrl, _step4Ctrl, _step5Ctrl,
                                                         _step6Ctrl, _step7Ctrl->view(), _step3OtherCtrl})
        _tabView->addWidget(page);
    layout->addWidget(_tabView, 1);
    auto* buttons = new QHBoxLayout;
    _cancelBtn = wizardButton(this, true);
    _backBtn = wizardButton(this, true);
    _okBtn = wizardButton(this, true);
    _helpBtn = wizardButton(this, false);
    _helpBtn->setFixedSize(28, 28);
    const QImage help = ImageExtensions::imageNamed(QStringLiteral("help_default"));
    // Without the help picture the button shows "?" instead; a missing hover picture merely leaves
    // that one unset.
    if (!help.isNull()) {
        _helpBtn->setImage(QPixmap::fromImage(help));
        _helpBtn->setNormalImage(QPixmap::fromImage(help));
        _helpBtn->setAlternateImage(QPixmap::fromImage(help));
        const QImage over = ImageExtensions::imageNamed(QStringLiteral("help_over"));
        if (!over.isNull())
            _helpBtn->setMouseOverImage(QPixmap::fromImage(over));
    } else {
        _helpBtn->setText(QStringLiteral("?"));
    }
    buttons->addWidget(_helpBtn);
    buttons->addStretch();
    buttons->addWidget(_cancelBtn);
    buttons->addWidget(_backBtn);
    buttons->addWidget(_okBtn);
    layout->addLayout(buttons);
    _cancelBtn->setText(localizedString(QStringLiteral("STR_ORDER_INPUT_DELETE_BTN")));
    _backBtn->setText(localizedString(QStringLiteral("STR_ORDER_INPUT_BACK_BTN")));
    setNextTitle("STR_ORDER_INPUT_OK_BTN");
    connect(_okBtn, &MouseOverButton::clicked, this, &OrderWindowController::pushNext);
    connect(_backBtn, &MouseOverButton::clicked, this, &OrderWindowController::pushBack);
    connect(_cancelBtn, &MouseOverButton::clicked, this, &OrderWindowController::pushCancel);
    connect(_helpBtn, &MouseOverButton::clicked, this, &OrderWindowController::pushHelp);

    _orderData = std::make_unique<OrderInfoManager>();
    // Step 1 gets the order object here, before its tabs are set up. What the following input
    // pages hold is copied into the order by pushNext().
    _step1Ctrl->setData(_orderData.get());
    _step1Ctrl->initTabSetting();
    _tabView->setCurrentIndex(Books);

    NotificationCenter& center = NotificationCenter::defaultCenter();
    resultObserver_ = ObserverHandle(
        center, center.addObserver(QStringLiteral("orderResult"),
                                   [this](const Notification& n) { uploadResult(n); }, _step6Ctrl));
    apiErrorObserver_ = ObserverHandle(
        center, center.addObserver(QStringLiteral("orderAPIError"),
                                   [this](const Notification& n) { orderAPIResult(n); }, _step6Ctrl));
    resize(720, 640);
}

OrderWindowController::~OrderWindowController()
{
    // The observers go first, so that a result arriving while the run is being stopped cannot
    // start a settlement or a page change on a window being destroyed.
    resultObserver_.reset();
    apiErrorObserver_.reset();
    // The run reads the order, which goes before the pages do.
    _step6Ctrl->stopAndWait();
    forgetCardData();
    // Has to come before observeRequests(false), because the shell answers "orderDelete" only
    // while requests are observed.
    dropOrderAlbums();
    OrderWizardAlbums::observeRequests(false);
}

// Deletes from the highest index down, so a removal never shifts an index still to be posted: with
// 3 albums it posts 2, then 1, and index 0 stays. With a single album nothing is posted.
void OrderWindowController::dropOrderAlbums()
{
    // The shell keeps the books a wizard added until told: the next order starts from the open
    // book alone, so its count of books is that order's.
    for (qint64 i = OrderWizardAlbums::count() - 1; i >= 1; --i)
        NotificationCenter::defaultCenter().post(QStringLiteral("orderDelete"), {},
                                                 {{QStringLiteral("orderDeleteValue"), i}}, this);
}

void OrderWindowController::setAuthUserInfo(const QVariantMap& session)
{
    // Kept for later steps: registerOrder() sends the session, and the confirmation takes
    // "clientID" from it. It therefore has to be set before the wizard gets that far.
    _authUserInfo = session;
    _step1Ctrl->setUserData(session);
    // A session without "mailType" yields 0 here.
    _step3Ctrl->setMailType(session.value(QStringLiteral("mailType")).toLongLong());
}

int OrderWindowController::currentPage() const { return _tabView->currentIndex(); }

void OrderWindowController::showPage(int page) { _tabView->setCurrentIndex(page); }

void OrderWindowController::setNextTitle(const char* key) { _okBtn->setText(localizedString(QLatin1String(key))); }

void OrderWindowController::showAllButtons()
{
    _cancelBtn->show();
    _backBtn->show();
    _okBtn->show();
    _helpBtn->show();
    // Nothing clears backDisabled_ again, so once a settlement has asked for another payment, Back
    // stays disabled for the rest of this window's life.
    _backBtn->setEnabled(!backDisabled_);
}

int OrderWindowController::registerOrder()
{
    QVariantMap reply;
    const int result = OrderWizardCommands::current().regOrderInfo(_authUserInfo, *_orderData, &reply);
    // The reply is taken over only on success, so a failed attempt leaves the previous
    // registration data in place. Callers decide by the returned code what happens to the window.
    if (result == 0)
        _regOrderInfo = reply;
    return result;
}

// Takes the card number and security code out of the order's payment and clears the code on step
// 4. The other payment entries stay, because a retry merges the new input into them. It runs after
// each settlement request and again when the window is destroyed, which covers an order given up
// earlier.
void OrderWindowController::forgetCardData()
{
    if (_orderData) {
        QVariantMap payment = _orderData->creditData();
        payment.remove(QStringLiteral("SECURITY_CODE"));
        payment.remove(QStringLiteral("CARDNO"));
        _orderData->setCreditDate(payment);
    }
    if (_step4Ctrl)
        _step4Ctrl->clearSecurityCode();
}

// Works in three passes over the page being left: check and store its input, set the buttons for
// what comes next, then move or act. A failed check returns in the first pass, leaving page and
// buttons as they were.
void OrderWindowController::pushNext()
{
    const int page = currentPage();
    switch (page) {
    case Books:
        if (!_step1Ctrl->checkStep1Value())
            return;
        break;
    case Options:
        _orderData->setOptionData(_step2Ctrl->inputOptionData());
        break;
    case Orderer: {
        const bool ok = _step3Ctrl->checkStep3Value();
        // Stored even when the check fails; only the move to the next page depends on ok.
        _orderData->setAddressData(_step3Ctrl->inputAddressData());
        otherAddress_ = _step3Ctrl->isOtherAddress();
        if (!ok)
            return;
        break;
    }
    case OtherAddress: {
        const bool ok = _step3OtherCtrl->checkStep3OtherValue();
        _orderData->setAddressOtherData(_step3OtherCtrl->inputOtherAddressData());
        otherAddress_ = _step3Ctrl->isOtherAddress();
        if (!ok)
            return;
        break;
    }
    case Payment: {
        const bool ok = _step4Ctrl->checkStep4Value();
        const QVariantMap entered = _step4Ctrl->inputCreditDateData();
        if (_step4Ctrl->retryFlg()) {
            // The placed order keeps its client, cart and order numbers; only the payment changes.
            QVariantMap payment = _orderData->creditData();
            // Entered values replace those under the same key, while entries that step 4 does not
            // supply, such as the "clientID" and "cartID" added at the confirmation, survive.
            for (auto it = entered.constBegin(); it != entered.constEnd(); ++it)
                payment.insert(it.key(), it.value());
            _orderData->setCreditDate(payment);
        } else {
            _orderData->setCreditDate(entered);
        }
        if (!ok)
            return;
        break;
    }
    default: break;
    }

    switch (page) {
    case Books:
    case Options:
    case Orderer:
    case OtherAddress:
        _step6Ctrl->cancelOrderBtnState(true);
        setNextTitle("STR_ORDER_INPUT_OK_BTN");
        break;
    case Payment:
        _cancelBtn->hide();
        setNextTitle("STR_ORDER_CONFIRM_ORDER_BTN");
        break;
    case Confirmation:
        _cancelBtn->hide();
        _backBtn->hide();
        _okBtn->hide();
        _helpBtn->hide();
        // The argument means hidden: false brings up the run's own cancel button while the
        // wizard's buttons are out of sight.
        _step6Ctrl->cancelOrderBtnState(false);
        break;
    case OrderRun:
        _cancelBtn->hide();
        _backBtn->hide();
        _helpBtn->hide();
        _okBtn->show();
        setNextTitle("STR_ORDER_FINISH_CLOSE_BTN");
        break;
    default: break;
    }

    // The address pages leave the numeric order: Orderer (2) goes to OtherAddress (7) when the
    // other-address box is on, and 7 goes on to Payment (3). With the box off, 2 goes straight to
    // 3.
    if (page == Orderer || page == OtherAddress) {
        _step4Ctrl->setOtherDelivery(otherAddress_);
        if (page == Orderer && otherAddress_) {
            showPage(OtherAddress);
            return;
        }
        // Step 4 receives the addresses before initCtrl() runs and the page is shown.
        _step4Ctrl->setAddress(_orderData->addressData());
        if (otherAddress_)
            _step4Ctrl->setOtherAddress(_orderData->addressOtherData());
        _step4Ctrl->initCtrl();
        showPage(Payment);
        return;
    }
    switch (page) {
    case Payment:
        if (_step4Ctrl->retryFlg()) {
            updateSettlement();
            return;
        }
        // A failed registration keeps the user on the payment page; the confirmation is filled
        // from a successful reply.
        if (registerOrder() != 0)
            return;
        _step5Ctrl->setOrderAndPostInfo(_regOrderInfo, _orderData.get());
        showPage(Confirmation);
        return;
    case Confirmation: {
        if (_step4Ctrl->retryFlg()) {
            // The books are printed and uploaded already: only the payment is settled again.
            settle();
            return;
        }
        // Client and cart numbers join the payment here, because the cart number exists only after
        // registration and settle() later sends this same map.
        QVariantMap payment = _orderData->creditData();
        payment.insert(QStringLiteral("clientID"), _authUserInfo.value(QStringLiteral("clientID")).toLongLong());
        payment.insert(QStringLiteral("cartID"), _regOrderInfo.value(QStringLiteral("cartID")));
        _orderData->setCreditDate(payment);
        // The page changes before the run starts. Should executeOrder() report at once that it
        // cannot start, orderAPIResult() chooses the page, and a later showPage() here would
        // override it. The close handlers also recognise a run by this page.
        showPage(OrderRun);
        _step6Ctrl->setInputData(_orderData.get());
        _step6Ctrl->executeOrder(false);
        return;
    }
    case Finished:
        // The orderer is stored only on this path, when the finished page is left with the Next
        // button.
        LOROrderStoredInfo::write(storedOrderer(_orderData->addressData()));
        if (const QString link = _step7Ctrl->getOrderLink1(); !link.isEmpty())
            OrderWizardLinks::openServerLink(link);
        done(1);
        return;
    case OrderRun:
        done(1);
        return;
    case Books:
    case Options:
        showPage(page + 1);
        return;
    default: return;
    }
}

// On the first page Back acts as Cancel, and during the run or after it has finished Back does
// nothing.
void OrderWindowController::pushBack()
{
    const int page = currentPage();
    if (page == Books) {
        pushCancel();
        return;
    }
    if (page == OrderRun || page == Finished)
        return;
    showAllButtons();
    _step6Ctrl->cancelOrderBtnState(true);
    setNextTitle("STR_ORDER_INPUT_OK_BTN");
    // Payment and OtherAddress need their own targets: page - 1 would lead from 3 to 2 even with
    // another address entered, and from 7 to 6, the finished page.
    if (page == Payment)
        showPage(_step3Ctrl->isOtherAddress() ? OtherAddress : Orderer);
    else if (page == OtherAddress)
        showPage(Orderer);
    else
        showPage(page - 1);
}

void OrderWindowController::pushCancel()
{
    const int answer = orderWizardAlert(QStringLiteral("STR_ORDER_CLOSE_ERR_TITLE"),
                                        localizedString(QStringLiteral("STR_ORDER_CLOSE_ERR")),
                                        {QStringLiteral("STR_ORDER_CLOSE_ERR_OK_BTN"),
                                         QStringLiteral("STR_ORDER_CLOSE_ERR_CANCEL_BTN")});
    // Any answer other than 0 leaves the window and its input as they are.
    if (answer == 0)
        done(0);
}

void OrderWindowController::pushHelp() { OrderWizardLinks::openServiceLink(QStringLiteral("4301")); }

bool OrderWindowController::windowShouldClose()
{
    if (currentPage() == OrderRun) {
        _step6Ctrl->setCanselFlag();
        return false;
    }
    done(0);
    return true;
}

void OrderWindowController::closeEvent(QCloseEvent* event)
{
    if (currentPage() == OrderRun) {
        // During the run a close request is passed to step 6 and the event ignored, so the window
        // stays open while the worker still reads the order.
        _step6Ctrl->setCanselFlag();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// QDialog calls this for Escape and also from its own closeEvent(), so closing outside the run
// ends the dialog with 0 through here as well.
void OrderWindowController::reject()
{
    // Escape counts as the close box.
    if (currentPage() == OrderRun) {
        _step6Ctrl->setCanselFlag();
        return;
    }
    done(0);
}

void OrderWindowController::backToConfirmation()
{
    showAllButtons();
    _step6Ctrl->cancelOrderBtnState(true);
    setNextTitle("STR_ORDER_INPUT_OK_BTN");
    showPage(Confirmation);
}

void OrderWindowController::uploadResult(const Notification& notification)
{
    // A notification without "orderValue" reads as false and counts as a failed run. Next on the
    // confirmation then starts the run again with the registration already held.
    if (!notification.userInfo.value(QStringLiteral("orderValue")).toBool()) {
        backToConfirmation();
        return;
    }
    settle();
}

// Reached from a successful run, or from Next on the confirmation once the retry flag is set.
// Result 0 shows the finished page, 1 asks for another payment, 2 ends the wizard with 1, and
// other codes return to the confirmation.
void OrderWindowController::settle()
{
    QVariantMap reply;
    const int result = OrderWizardCommands::current().reqSettling2(_orderData->creditData(), &reply);
    // Placed ahead of the switch so that every outcome passes through it; a retry needs the card
    // details entered again.
    forgetCardData();
    switch (result) {
    case 0:
        _cancelBtn->hide();
        _backBtn->hide();
        _helpBtn->hide();
        _okBtn->show();
        setNextTitle("STR_ORDER_FINISH_CLOSE_BTN");
        _step6Ctrl->cancelOrderBtnState(true);
        settlement_ = reply;
        _step7Ctrl->setShowString(reply, _orderData->creditData());
        showPage(Finished);
        return;
    case 2: done(1); return;
    case 1:
        // Set before showAllButtons(), which reads it to disable Back.
        backDisabled_ = true;
        showAllButtons();
        _step6Ctrl->cancelOrderBtnState(true);
        setNextTitle("STR_ORDER_INPUT_OK_BTN");
        // The order is placed: the payment chosen again updates it instead of registering it anew.
        _step4Ctrl->setRetryFlg(true);
        showPage(Payment);
        return;
    default: backToConfirmation(); return;
    }
}

void OrderWindowController::updateSettlement()
{
    QVariantMap reply;
    const int result = OrderWizardCommands::current().updSettling(_orderData->creditData(), &reply);
    switch (result) {
    case 0:
        // The new settlement details are shown with the original registration reply, since the
        // order itself was not registered again. Next on the confirmation then calls settle().
        _step5Ctrl->setSettlingInfo(reply, _regOrderInfo);
        showPage(Confirmation);
        return;
    case 1: return; // step 4 stays, ready for another try
    default: done(1); return;
    }
}

void OrderWindowController::orderAPIResult(const Notification& notification)
{
    // A true flag ends the wizard with 1; a false or absent one returns to the confirmation page.
    if (notification.userInfo.value(QStringLiteral("orderAPIErrValue")).toBool())
        done(1);
    else
        showPage(Confirmation);
}

void OrderWindowController::orderRegistration()
{
    const int result = registerOrder();
    if (result == 1)
        return;
    // Result 0 closes the window with 1, result 1 has already returned and keeps it open, and
    // other codes close it with 0.
    done(result == 0 ? 1 : 0);
}

} // namespace lumora
