#pragma once

#include <QWidget>

class QLabel;

namespace lumora {

class StoresConfLinkView;

// The store dialog's confirmation page: the registered store's address as a link and the mail
// address it was registered with.
class StoresConfirmationController : public QWidget {
    Q_OBJECT
public:
    explicit StoresConfirmationController(QWidget* parent = nullptr);

    void setURL(const QString& url);
    QString url() const { return url_; }
    void setIDLbl(const QString& text);
    void setAddress(const QString& address) { address_ = address; }
    QString address() const { return address_; }
    StoresConfLinkView* linkView() const { return linkView_; }
    QLabel* addressLbl() const { return addressLbl_; }

private:
    QLabel* urlLbl_ = nullptr;
    QLabel* idLbl_ = nullptr;
    QLabel* msgLbl_ = nullptr;
    QLabel* addressLbl_ = nullptr;
    StoresConfLinkView* linkView_ = nullptr;
    QString url_;
    QString address_;
};

} // namespace lumora
