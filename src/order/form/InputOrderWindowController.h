#pragma once

#include <QDialog>
#include <QVariantMap>

#include <functional>

namespace lumora {

class InputOrderInnerView;
class InputOrderScrollView;
class InputOrderView;

// The order form: one modal window with the header above a scrolling body. OK checks the body,
// registers the order with the order server and ends with 1, keeping the reply and the entry
// ("inputInfo1" the header, "inputInfo2" the body) for the confirmation; the card number is not
// kept. End codes: 1 registered; 0 cancelled, or the registration was declined or got no reply;
// -1 closed with the close control after confirmation. Nothing in the application opens it.
class InputOrderWindowController : public QDialog {
    Q_OBJECT
public:
    // Stands in for the order registration ("REG_ORDERINF" through `LOROrderRegistration`):
    // log-in result, header data, body data, reply out, application and product information;
    // a command result (0 registered, 1 retry chosen, 2 declined, 3 no reply). Unset, the real
    // registration runs.
    using Registration = std::function<int(const QVariantMap& authUserInfo, const QVariantMap& dataInfo1,
                                           const QVariantMap& dataInfo2, QVariantMap* reply,
                                           const QVariantMap& appInfo, const QVariantMap& productInfo)>;
    static void setRegistration(Registration registration);

    explicit InputOrderWindowController(QWidget* parent = nullptr);
    ~InputOrderWindowController() override;

    void setAuthUserInfo(const QVariantMap& info);
    void pushOk();
    void pushCancel();
    QVariantMap regOrderInfo() const { return _regOrderInfo; }
    QVariantMap inputInfo() const { return _inputInfo; }

    InputOrderView* header() const { return _inputOrderView; }
    InputOrderInnerView* body() const { return _inputOrderInnerView; }
    InputOrderScrollView* scrollView() const { return _scrollView; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void done(int code) override;

private:
    InputOrderScrollView* _scrollView = nullptr;
    InputOrderView* _inputOrderView = nullptr;
    InputOrderInnerView* _inputOrderInnerView = nullptr;
    QVariantMap _authUserInfo;
    QVariantMap _regOrderInfo;
    QVariantMap _inputInfo;
};

} // namespace lumora
