#pragma once

#include "platform/NotificationCenter.h"

#include <QDialog>

class QStackedWidget;

namespace lumora {

class MouseOverButton;
class StoresConfirmationController;
class StoresOpenContrpller;

// The store opening dialog: the form on page 0, the confirmation on page 1. The open button
// registers the store, reports it to the order server and turns to the confirmation; when the
// report fails the store is registered at the store service but not reported, the dialog says
// so and stays on the form, and the open button retries only the report. End codes: 1 closed
// from the confirmation, 0 cancelled after confirmation. Nothing in the application opens it.
class StoresWindowController : public QDialog {
    Q_OBJECT
public:
    explicit StoresWindowController(QWidget* parent = nullptr);
    ~StoresWindowController() override;

    void setUserID(const QString& accountUserId);
    void pushOk();
    void pushCancel();
    // Registered at the store service and reported to the order server.
    bool isCreateStore() const { return createStore_; }
    // Registered at the store service, whether or not reported.
    bool isRegisteredAtStore() const { return registeredAtStore_; }
    QString url() const { return url_; }
    QString address() const { return address_; }

    StoresOpenContrpller* openCtrl() const { return openCtrl_; }
    StoresConfirmationController* confCtrl() const { return confCtrl_; }
    QStackedWidget* tabView() const { return tabView_; }
    MouseOverButton* okBtn() const { return okBtn_; }
    MouseOverButton* cancelBtn() const { return cancelBtn_; }

protected:
    void reject() override;

private:
    void updateCreateBtn(const Notification& notification);

    StoresOpenContrpller* openCtrl_ = nullptr;
    StoresConfirmationController* confCtrl_ = nullptr;
    QStackedWidget* tabView_ = nullptr;
    MouseOverButton* okBtn_ = nullptr;
    MouseOverButton* cancelBtn_ = nullptr;
    QString url_;
    QString address_;
    bool createStore_ = false;
    bool registeredAtStore_ = false;
    ObserverHandle observer_;
};

} // namespace lumora
