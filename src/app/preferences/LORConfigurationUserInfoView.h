#pragma once

#include "services/KROSecretStore.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QUrl;

namespace lumora {

// The Log-in pane of the preferences: the order account's user id and password, and a link
// to the service's page for a forgotten password. Shown only for offices of type "A". The
// password is kept in the secret store, never in the preferences file.
class LORConfigurationUserInfoView : public QWidget {
    Q_OBJECT
public:
    // The secret store's name for the order account's password.
    static constexpr const char* kPasswordAccount = KROSecretStore::kOrderAccount;

    explicit LORConfigurationUserInfoView(QWidget* parent = nullptr);

    // Reads the office type and the stored values.
    void loadUserInfoViewData();
    // False, with the reason shown in the pane, when the password could not be kept.
    bool saveConfigurationData();
    // The "forgot password" link of the service interface.
    static QString forgotPasswordUrl(const QString& baseUrl, const QString& version);
    void clickForgotLink();
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { urlOpener_ = std::move(opener); }

    bool isOfficeTypeA() const { return officeTypeA_; }
    QWidget* subView() const { return subView_; }
    QLineEdit* userIdField() const { return userId_; }
    QLineEdit* passwordField() const { return password_; }
    QLabel* forgotLink() const { return forgot_; }
    QLabel* passwordErrorLabel() const { return passwordError_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* subView_ = nullptr;
    QLineEdit* userId_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* forgot_ = nullptr;
    QLabel* passwordError_ = nullptr;
    bool officeTypeA_ = false;
    std::function<bool(const QUrl&)> urlOpener_;
};

} // namespace lumora
