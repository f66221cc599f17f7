#pragma once

#include <QVariantMap>
#include <QWidget>

class QLabel;
class QPushButton;

namespace lumora {

class OrderPaymentPanel;

// The payment re-entry window's view: its message and the payment controls of the order form.
class paymentOrderView : public QWidget {
    Q_OBJECT
public:
    explicit paymentOrderView(QWidget* parent = nullptr);

    void setPaymentInfo(const QVariantMap& info);
    // YES when the entry is complete; otherwise the input-error alert was shown.
    bool checkInputData();
    QVariantMap inputData() const;
    // The close control: true when the user confirms.
    bool windowShouldClose();
    void clearCardData();

    OrderPaymentPanel* panel() const { return panel_; }
    QPushButton* okButton() const { return okBtn_; }
    QPushButton* cancelButton() const { return cancelBtn_; }

private:
    QLabel* msgText_ = nullptr;
    OrderPaymentPanel* panel_ = nullptr;
    QPushButton* okBtn_ = nullptr;
    QPushButton* cancelBtn_ = nullptr;
};

} // namespace lumora
