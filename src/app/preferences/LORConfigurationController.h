#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QStackedWidget;

namespace lumora {

class LORConfigurationRulerInfoView;
class LORConfigurationUserInfoView;

// The modal preferences window with the General and Log-in panes. Nothing is stored before OK;
// the modal run ends with 1 after OK and 0 after Cancel or any other close.
class LORConfigurationController : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kGeneralTab = "rulerInfoToolbatItem";
    static constexpr const char* kLoginTab = "userInfoToolbarItem";
    static constexpr int kFrameExtraHeight = 121;

    explicit LORConfigurationController(const QString& nibName = QStringLiteral("LORConfigurationController"),
                                        QWidget* parent = nullptr);

    void setDefaultTabWithIdentifier(const QString& identifier) { defaultTab_ = identifier; }
    void showTabWithIdentifier(const QString& identifier);
    QString selectedTabIdentifier() const;
    // Fills the window (titles, first pane, values); exec does it.
    void loadWindow();
    int exec() override;
    int returnCode() const { return returnCode_; }

    void pushOkButton();
    void pushCancelButton();
    void pushGeneralButton();
    void pushLoginButton();

    LORConfigurationRulerInfoView* generalPane() const { return general_; }
    LORConfigurationUserInfoView* loginPane() const { return login_; }
    QPushButton* generalButton() const { return generalButton_; }
    QPushButton* loginButton() const { return loginButton_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

    // Escape and the close box.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setLayout(const QString& identifier);
    void updateTabButtons();
    void finish();

    QStackedWidget* tabs_ = nullptr;
    LORConfigurationRulerInfoView* general_ = nullptr;
    LORConfigurationUserInfoView* login_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* generalButton_ = nullptr;
    QPushButton* loginButton_ = nullptr;
    QString defaultTab_ = QLatin1String(kGeneralTab);
    int returnCode_ = -1;
    bool loaded_ = false;
};

} // namespace lumora
