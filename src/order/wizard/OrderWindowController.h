#pragma once

#include "platform/NotificationCenter.h"

#include <QDialog>
#include <QVariantMap>

#include <memory>

class QStackedWidget;

namespace lumora {

class MouseOverButton;
class OrderInfoManager;
class OrderStep1Controller;
class OrderStep2Controller;
class OrderStep3Controller;
class OrderStep3OtherController;
class OrderStep4Controller;
class OrderStep5Controller;
class OrderStep6Controller;
class OrderStep7Controller;

// The tabbed order wizard: books, optional items, orderer (and, with the other-address box on,
// the other delivery address as page 7), delivery and payment, confirmation, order run,
// finished. Next checks the page shown and moves on; the order is registered ("REG_ORDERINF")
// before the confirmation, placed on page 5 and settled ("REQ_SETTLING2") when the run
// succeeded. A settlement that asks for another payment leads back to step 4: the new payment
// updates the placed order ("UPD_SETTLING") and is settled again, without a second
// registration or upload. The modal run ends with 0 (cancelled, closed) or 1 (finished, or
// ended by the server). While the window lives the shell answers its "orderAdd" and
// "orderDelete"; the order albums it loaded go with it. Nothing in the application opens it.
class OrderWindowController : public QDialog {
    Q_OBJECT
public:
    enum Page { Books = 0, Options = 1, Orderer = 2, Payment = 3, Confirmation = 4, OrderRun = 5, Finished = 6,
                OtherAddress = 7 };

    explicit OrderWindowController(QWidget* parent = nullptr);
    ~OrderWindowController() override;

    void setAuthUserInfo(const QVariantMap& session);
    QVariantMap regOrderInfo() const { return _regOrderInfo; }
    OrderInfoManager* orderData() const { return _orderData.get(); }

    void pushNext();
    void pushBack();
    void pushCancel();
    void pushHelp();
    // The close box: false (kept open, the run asked to stop) during the order run.
    bool windowShouldClose();
    void orderRegistration();

    int currentPage() const;
    QVariantMap settlementReply() const { return settlement_; }

    OrderStep1Controller* step1() const { return _step1Ctrl; }
    OrderStep2Controller* step2() const { return _step2Ctrl; }
    OrderStep3Controller* step3() const { return _step3Ctrl; }
    OrderStep3OtherController* step3Other() const { return _step3OtherCtrl; }
    OrderStep4Controller* step4() const { return _step4Ctrl; }
    OrderStep5Controller* step5() const { return _step5Ctrl; }
    OrderStep6Controller* step6() const { return _step6Ctrl; }
    OrderStep7Controller* step7() const { return _step7Ctrl.get(); }
    MouseOverButton* cancelButton() const { return _cancelBtn; }
    MouseOverButton* okButton() const { return _okBtn; }
    MouseOverButton* backButton() const { return _backBtn; }
    MouseOverButton* helpButton() const { return _helpBtn; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void uploadResult(const Notification& notification);
    void orderAPIResult(const Notification& notification);
    void showPage(int page);
    void setNextTitle(const char* key);
    void showAllButtons();
    int registerOrder();
    void forgetCardData();
    // "REQ_SETTLING2" after a successful run (or, after a retry, on Next of the confirmation).
    void settle();
    // "UPD_SETTLING" with the payment chosen again after a settlement retry.
    void updateSettlement();
    void backToConfirmation();
    // Drops the order albums this window had the shell load.
    void dropOrderAlbums();

    std::unique_ptr<OrderInfoManager> _orderData;
    QVariantMap _regOrderInfo;
    QVariantMap _authUserInfo;
    QVariantMap settlement_;
    bool otherAddress_ = false;
    bool backDisabled_ = false;

    QStackedWidget* _tabView = nullptr;
    OrderStep1Controller* _step1Ctrl = nullptr;
    OrderStep2Controller* _step2Ctrl = nullptr;
    OrderStep3Controller* _step3Ctrl = nullptr;
    OrderStep3OtherController* _step3OtherCtrl = nullptr;
    OrderStep4Controller* _step4Ctrl = nullptr;
    OrderStep5Controller* _step5Ctrl = nullptr;
    OrderStep6Controller* _step6Ctrl = nullptr;
    std::unique_ptr<OrderStep7Controller> _step7Ctrl;
    MouseOverButton* _cancelBtn = nullptr;
    MouseOverButton* _okBtn = nullptr;
    MouseOverButton* _backBtn = nullptr;
    MouseOverButton* _helpBtn = nullptr;
    ObserverHandle resultObserver_;
    ObserverHandle apiErrorObserver_;
};

} // namespace lumora
