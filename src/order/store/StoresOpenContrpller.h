#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMovie;

namespace lumora {

class StoreCheckClock;
class StoresOpenLinkVIew;

// The store opening form: store name, mail address, password and the agreement. Name and mail
// are checked against the store service 1.5 seconds after the last change, on a worker of the
// form's own, one check at a time: a newer check of the same kind drops the running one's
// result, one of the other kind waits for it (its result is shown first). The main thread never
// waits for a check; the worker reports its end through a queued call, and the form joins it
// then (or, when it goes away, within the request's time-out).
class StoresOpenContrpller : public QWidget {
    Q_OBJECT
public:
    enum Field { UrlField = 1, AddressField = 2, PasswordField = 3 };
    // What a check reports or a registration adds to the password's status.
    enum class RegistrationState { NotRegistered, RegisteredNotReported, Reported };

    explicit StoresOpenContrpller(QWidget* parent = nullptr);
    ~StoresOpenContrpller() override;

    void setUserID(const QString& accountUserId);
    QString userID() const { return userID_; }
    void setClock(StoreCheckClock* clock);

    void updateUseLbl(Field field);
    void setAgreeCheck();
    bool isCreateStore() const;
    QString CreateURL() const;
    QString address() const;
    QString password() const;

    // --- checks and registration ---
    void CheckStores(int kind);
    void startThread(const QString& url, const QString& mail, int kind);
    // `failure` names a request without a readable answer: its status, or no connection.
    bool showAPIErrorInfo(const std::optional<QString>& result, int eType,
                          const QString& failure = QStringLiteral("Connect Error"));
    void showAPIErrorMsg(const QString& code, const QString& message);
    bool RegStores();
    // The report to the order server: true when it answered "result" 0; otherwise `failure`
    // names why.
    bool RegStoreFlg(QString* failure = nullptr);
    bool isCheckRunning() const;

    // Status of a field: the image's name ("check_default", "check_no", "check_ok",
    // "mac_load") and the text key (empty for none).
    struct Status {
        QString image;
        QString textKey;
    };
    Status status(Field field) const;
    bool flag(Field field) const;
    bool agreed() const { return bAgree_; }

    QLineEdit* urlTxt() const { return urlTxt_; }
    QLineEdit* addressTxt() const { return addressTxt_; }
    QLineEdit* passwordTxt() const { return passwordTxt_; }
    QCheckBox* agreeChk() const { return agreeChk_; }
    QLabel* domainLbl() const { return domainLbl_; }
    QLabel* htttpLbl() const { return htttpLbl_; }
    // Shown while the store is registered at the store service but not yet reported.
    QLabel* reportLbl() const { return reportLbl_; }
    void setFieldsLocked(bool locked);

private:
    struct Run;
    void announce();
    void setStatus(Field field, const char* image, const char* textKey);
    void stopTimer(Field field);
    void startTimer(Field field);
    void launch(const QString& url, const QString& mail, int kind);
    void finishRun(const std::shared_ptr<Run>& run);
    bool& flagRef(Field field);

    QLabel* storesCreateLbl_ = nullptr;
    QLabel* openURLLbl_ = nullptr;
    QLabel* htttpLbl_ = nullptr;
    QLabel* domainLbl_ = nullptr;
    QLabel* addressLbl_ = nullptr;
    QLabel* passwordLbl_ = nullptr;
    QLabel* agreeLbl_ = nullptr;
    QLabel* userInfoWrrLbl_ = nullptr;
    QLabel* reportLbl_ = nullptr;
    QLineEdit* urlTxt_ = nullptr;
    QLineEdit* addressTxt_ = nullptr;
    QLineEdit* passwordTxt_ = nullptr;
    QLabel* images_[4] = {nullptr, nullptr, nullptr, nullptr};
    QLabel* texts_[4] = {nullptr, nullptr, nullptr, nullptr};
    Status statuses_[4];
    QMovie* loading_[4] = {nullptr, nullptr, nullptr, nullptr};
    QCheckBox* agreeChk_ = nullptr;
    StoresOpenLinkVIew* linkView_ = nullptr;

    QString userID_;
    bool bURL_ = false;
    bool bAddress_ = false;
    bool bPassword_ = false;
    bool bAgree_ = false;
    StoreCheckClock* clock_ = nullptr;
    int urlTimer_ = 0;
    int addressTimer_ = 0;

    std::shared_ptr<Run> running_;
    struct Pending {
        QString url;
        QString mail;
        int kind = 0;
    };
    // Waiting checks, at most one per kind, in the order they came.
    std::vector<Pending> pending_;
    int eThreadType_ = 0;
    std::optional<QString> output_;
};

} // namespace lumora
