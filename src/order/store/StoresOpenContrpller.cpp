/*
 * Runs the form that opens a store. updateUseLbl judges a field's text on the spot, and for the
 * store name and the mail it then starts a timer whose end sends both to the server. The check
 * runs on a worker thread, startThread queues what arrives meanwhile, and finishRun, back on the
 * main thread, turns the answer into the fields' flags through showAPIErrorInfo. isCreateStore
 * combines those flags with the agreement box. Call setUserID before a check or a registration,
 * since both send userID_.
 */
#include "order/store/StoresOpenContrpller.h"

#include "foundation/AppServices.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "order/form/OrderFormSupport.h"
#include "order/road/LOROrderAPI.h"
#include "order/store/LOROrderStore.h"
#include "order/store/SroteFormatter.h"
#include "order/store/SroteMailFormatter.h"
#include "order/store/StoreCheckClock.h"
#include "order/store/StoresOpenLinkVIew.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/StandardFolders.h"
#include "platform/UserDefaults.h"
#include "services/KROConfigurationData.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPixmap>
#include <QPointer>

#include <atomic>
#include <thread>

namespace lumora {

using orderform::text;

// One server check, shared by the form, the worker and the closure queued at its end. The worker
// writes `output` and `failure`, and the main thread reads them after the join, so they need no
// lock. The thread must be joined before the last reference goes, because destroying a joinable
// std::thread ends the program.
struct StoresOpenContrpller::Run {
    // 1 when the store name set off the check, 2 when the mail did; both kinds send both fields.
    int kind = 0;
    // Set on the main thread and read by the worker before it sends. A request already under way
    // is not interrupted; its result is ignored.
    std::atomic<bool> cancel{false};
    std::thread thread;
    QString output;
    QString failure;
    // Touched by the main thread once the worker has started; it turns null when the form is
    // destroyed.
    QPointer<StoresOpenContrpller> form;
};

namespace {

// Counted from the last change, since each edit stops the waiting timer: edits at 0 and 1000 ms
// lead to one check at 2500 ms.
constexpr int kCheckDelayMs = 1500;

QString encoded(const QString& value)
{
    const QString text = KROUtilsFiles::encodeURIComponentEncodingType(value, "SHIFT_JISX0213");
    return text.isNull() ? QStringLiteral("") : text;
}

QString imagePath(const QString& name, const char* extension)
{
    return StandardFolders::sharedDataFolder() + QStringLiteral("/images/") + name + QLatin1String(extension);
}

// Lower-case ASCII letters, digits and hyphens: "shop-1" passes, "Shop" and "my_shop" do not. An
// empty name passes as well, so the length has to be tested separately.
bool isStoreName(const QString& name)
{
    for (const QChar c : name) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                        || c == QLatin1Char('-');
        if (!ok)
            return false;
    }
    return true;
}

// Tests the shape only: one "@" with something on both sides. "a@b" passes; "@b", "a@" and "a@b@c"
// fail.
bool isMailAddress(const QString& mail)
{
    return mail.count(QLatin1Char('@')) == 1 && !mail.startsWith(QLatin1Char('@')) && !mail.endsWith(QLatin1Char('@'));
}

// ASCII letters and digits only; the caller tests the length.
bool isPasswordText(const QString& password)
{
    for (const QChar c : password) {
        const bool ok = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                        || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

StoresOpenContrpller::StoresOpenContrpller(QWidget* parent) : QWidget(parent), clock_(&StoreCheckClock::applicationClock())
{
    setObjectName(QStringLiteral("StoresOpenContrpller"));
    auto label = [this](const char* key, const char* name) {
        auto* l = new QLabel(text(key), this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    storesCreateLbl_ = label("STR_ORDER_STORES_MSG_LBL", "storesCreateLbl");
    storesCreateLbl_->setWordWrap(true);
    openURLLbl_ = label("STR_ORDER_STORES_URL_LBL", "openURLLbl");
    htttpLbl_ = label("STR_ORDER_STORES_HTTP_LBL", "htttpLbl");
    domainLbl_ = label("STR_ORDER_STORES_DOMAIN_LBL", "domainLbl");
    addressLbl_ = label("STR_ORDER_STORES_ADDRESS_LBL", "addressLbl");
    passwordLbl_ = label("STR_ORDER_STORES_PASSWORD_LBL", "passwordLbl");
    agreeLbl_ = label("STR_ORDER_STORES_USER_AGREEMENT_LBL", "agreeLbl");
    userInfoWrrLbl_ = label("STR_ORDER_STORES_USER_INFO_WARNING_LBL", "userInfoWrrLbl");
    userInfoWrrLbl_->setWordWrap(true);
    reportLbl_ = new QLabel(this);
    reportLbl_->setObjectName(QStringLiteral("reportLbl"));
    reportLbl_->setWordWrap(true);
    reportLbl_->hide();

    urlTxt_ = new QLineEdit(this);
    urlTxt_->setObjectName(QStringLiteral("urlTxt"));
    urlTxt_->setValidator(new SroteFormatter(urlTxt_));
    addressTxt_ = new QLineEdit(this);
    addressTxt_->setObjectName(QStringLiteral("addressTxt"));
    addressTxt_->setValidator(new SroteMailFormatter(addressTxt_));
    passwordTxt_ = new QLineEdit(this);
    passwordTxt_->setObjectName(QStringLiteral("passwordTxt"));
    passwordTxt_->setEchoMode(QLineEdit::Password);
    passwordTxt_->setValidator(new SroteFormatter(passwordTxt_));
    agreeChk_ = new QCheckBox(this);
    agreeChk_->setObjectName(QStringLiteral("agreeChk"));
    linkView_ = new StoresOpenLinkVIew(this);

    // The field values index the arrays of pictures and texts. Both labels of a field must exist
    // before setStatus, which writes to them.
    for (int f = UrlField; f <= PasswordField; ++f) {
        images_[f] = new QLabel(this);
        images_[f]->setObjectName(QStringLiteral("useImage%1").arg(f));
        images_[f]->setFixedSize(18, 18);
        texts_[f] = new QLabel(this);
        texts_[f]->setObjectName(QStringLiteral("useLbl%1").arg(f));
        texts_[f]->setWordWrap(true);
        setStatus(Field(f), "check_default", "");
    }

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 16, 20, 12);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);
    int row = 0;
    grid->addWidget(storesCreateLbl_, row++, 0, 1, 3);
    // A field takes two grid rows: caption, input and picture in the first, the status text below.
    // Starting at row 1, the store name uses 1 and 2, the mail 3 and 4, the password 5 and 6, and
    // the agreement line follows at 7.
    auto addField = [&](QLabel* caption, QLayout* fieldLine, Field f) {
        grid->addWidget(caption, row, 0);
        grid->addLayout(fieldLine, row, 1);
        grid->addWidget(images_[f], row++, 2);
        grid->addWidget(texts_[f], row++, 1, 1, 2);
    };
    auto* urlLine = new QHBoxLayout;
    urlLine->addWidget(htttpLbl_);
    urlLine->addWidget(urlTxt_, 1);
    urlLine->addWidget(domainLbl_);
    addField(openURLLbl_, urlLine, UrlField);
    auto* mailLine = new QHBoxLayout;
    mailLine->addWidget(addressTxt_);
    addField(addressLbl_, mailLine, AddressField);
    auto* passLine = new QHBoxLayout;
    passLine->addWidget(passwordTxt_);
    addField(passwordLbl_, passLine, PasswordField);
    auto* agreeLine = new QHBoxLayout;
    agreeLine->addWidget(agreeChk_);
    agreeLine->addWidget(agreeLbl_);
    agreeLine->addStretch(1);
    grid->addLayout(agreeLine, row++, 0, 1, 3);
    grid->addWidget(linkView_, row++, 0, 1, 3);
    grid->addWidget(userInfoWrrLbl_, row++, 0, 1, 3);
    grid->addWidget(reportLbl_, row++, 0, 1, 3);

    // The account's mail for an office of type "A".
    const QVariant userId = KROConfigurationData::sharedInstance().configurationData(KROConfigurationData::kUserInfo, 3);
    // setText() does not emit textEdited, so a mail filled in here keeps the neutral picture and
    // is not checked until an edit or editingFinished arrives.
    if (userId.isValid() && !userId.toString().isEmpty()
        && UserDefaults::standard().dictionary(QStringLiteral("office")).value(QStringLiteral("type")).toString()
               == QLatin1String("A"))
        addressTxt_->setText(userId.toString());
    agreeChk_->setChecked(false);

    // textEdited reports the user's changes only. The same text can come again through
    // editingFinished, which then restarts the waiting check.
    connect(urlTxt_, &QLineEdit::textEdited, this, [this] { updateUseLbl(UrlField); });
    connect(addressTxt_, &QLineEdit::textEdited, this, [this] { updateUseLbl(AddressField); });
    connect(passwordTxt_, &QLineEdit::textEdited, this, [this] { updateUseLbl(PasswordField); });
    connect(urlTxt_, &QLineEdit::editingFinished, this, [this] { updateUseLbl(UrlField); });
    connect(addressTxt_, &QLineEdit::editingFinished, this, [this] { updateUseLbl(AddressField); });
    connect(passwordTxt_, &QLineEdit::editingFinished, this, [this] { updateUseLbl(PasswordField); });
    connect(agreeChk_, &QCheckBox::clicked, this, &StoresOpenContrpller::setAgreeCheck);
}

// Timers go first so that no new check can start, then the queue, then the worker. The join can
// hold the window's thread for as long as the request still takes. The closure the worker queued
// finds `form` null afterwards and does nothing.
StoresOpenContrpller::~StoresOpenContrpller()
{
    stopTimer(UrlField);
    stopTimer(AddressField);
    pending_.clear();
    if (running_) {
        // Its result is dropped; the request ends within its time-out.
        running_->cancel = true;
        if (running_->thread.joinable())
            running_->thread.join();
    }
}

// The clock is not owned and must outlive the form, whose destructor still stops timers on it. Set
// it before a timer runs, as timer numbers belong to the clock that gave them.
void StoresOpenContrpller::setClock(StoreCheckClock* clock) { clock_ = clock ? clock : &StoreCheckClock::applicationClock(); }

// A missing or unreadable offset counts as 0, and a negative one is raised to 0. An account id
// that storeUserId refuses leaves userID_ null.
void StoresOpenContrpller::setUserID(const QString& accountUserId)
{
    const AppServices* services = AppServices::instance();
    const qint64 offset = services ? services->systemSettingKRODic()
                                         .value(QStringLiteral("ORDER"))
                                         .toMap()
                                         .value(QStringLiteral("STORE_USERID_OFFSET"))
                                         .toString()
                                         .toLongLong()
                                   : 0;
    userID_ = LOROrderStore::storeUserId(accountUserId, std::max<qint64>(0, offset)).value_or(QString());
}

// Writable counterpart of flag(), so that shared code can set the flag of whichever field it was
// given.
bool& StoresOpenContrpller::flagRef(Field field)
{
    return field == UrlField ? bURL_ : field == AddressField ? bAddress_ : bPassword_;
}

bool StoresOpenContrpller::flag(Field field) const
{
    return field == UrlField ? bURL_ : field == AddressField ? bAddress_ : bPassword_;
}

StoresOpenContrpller::Status StoresOpenContrpller::status(Field field) const { return statuses_[field]; }

// Shows a picture and a text for a field and remembers both names for status(). An empty key
// clears the text. It leaves the field's flag alone, which callers set themselves.
void StoresOpenContrpller::setStatus(Field field, const char* image, const char* textKey)
{
    statuses_[field] = {QLatin1String(image), QLatin1String(textKey)};
    texts_[field]->setText(*textKey ? text(textKey) : QString());
    // The old animation is taken off the label before it is deleted, and the pointer is cleared so
    // a later call does not delete it again.
    if (loading_[field]) {
        loading_[field]->stop();
        images_[field]->setMovie(nullptr);
        delete loading_[field];
        loading_[field] = nullptr;
    }
    if (QLatin1String(image) == QLatin1String("mac_load")) {
        loading_[field] = new QMovie(imagePath(QStringLiteral("mac_load"), ".gif"), QByteArray(), this);
        images_[field]->setMovie(loading_[field]);
        loading_[field]->start();
    } else {
        images_[field]->setPixmap(QPixmap(imagePath(QLatin1String(image), ".png")));
    }
}

// Posts the answer of isCreateStore() as it is at this moment, so call it after the flags have
// been changed.
void StoresOpenContrpller::announce()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("orderStores"), {},
                                             {{QStringLiteral("orderStoresValue"), isCreateStore()}}, this);
}

// Fields other than UrlField share the mail's timer here, so the password must not be passed: it
// would stop the mail's check. A number of 0 means that no timer is waiting.
void StoresOpenContrpller::stopTimer(Field field)
{
    int& timer = field == UrlField ? urlTimer_ : addressTimer_;
    if (timer)
        clock_->stop(timer);
    timer = 0;
}

// Call stopTimer first; otherwise the earlier number is overwritten and that timer can no longer
// be stopped.
void StoresOpenContrpller::startTimer(Field field)
{
    int& timer = field == UrlField ? urlTimer_ : addressTimer_;
    const int kind = field == UrlField ? 1 : 2;
    QPointer<StoresOpenContrpller> self(this);
    // The number is cleared before the check starts, because the timer has fired. The guarded
    // pointer covers a form destroyed before that.
    timer = clock_->start(kCheckDelayMs, [self, field, kind] {
        if (!self)
            return;
        (field == UrlField ? self->urlTimer_ : self->addressTimer_) = 0;
        self->CheckStores(kind);
    });
}

// Tests run from length to characters, so a text with several faults gets the first message.
// Server checks are started only for texts that pass here.
void StoresOpenContrpller::updateUseLbl(Field field)
{
    QLineEdit* edit = field == UrlField ? urlTxt_ : field == AddressField ? addressTxt_ : passwordTxt_;
    const QString value = edit->text();
    // A check waiting for the previous text is dropped whatever the new one is; the password has
    // no timer.
    if (field != PasswordField)
        stopTimer(field);
    if (value.isEmpty()) {
        flagRef(field) = false;
        setStatus(field, "check_default", "");
        announce();
        return;
    }
    switch (field) {
    case UrlField:
        // At least three characters: "ab" stops here, "abc" goes on to the character test.
        if (value.size() <= 2) {
            bURL_ = false;
            setStatus(field, "check_no", "STR_ORDER_STORES_URL_ERROR1");
        } else if (!isStoreName(value)) {
            bURL_ = false;
            setStatus(field, "check_no", "STR_ORDER_STORES_URL_ERROR2");
        } else if (!addressTxt_->text().isEmpty()) {
            setStatus(field, "mac_load", "");
            startTimer(field);
            announce();
        } else {
            // The server checks name and mail together, so without a mail the name waits in the
            // neutral state. Once the mail is entered, its own check sends this name too, and the
            // answer can settle both.
            setStatus(field, "check_default", "");
            announce();
        }
        return;
    case AddressField:
        if (!isMailAddress(value)) {
            bAddress_ = false;
            setStatus(field, "check_no", "STR_ORDER_STORES_MAIL_ERROR");
        } else if (!urlTxt_->text().isEmpty()) {
            setStatus(field, "mac_load", "");
            startTimer(field);
        } else {
            setStatus(field, "check_default", "");
        }
        announce();
        return;
    case PasswordField:
        // Lengths 6 to 20 go on to the character test. There is no server check for the password,
        // so its flag becomes true right here.
        if (value.size() <= 5) {
            bPassword_ = false;
            setStatus(field, "check_no", "STR_ORDER_STORES_PASS_ERROR2");
        } else if (value.size() >= 21) {
            bPassword_ = false;
            setStatus(field, "check_no", "STR_ORDER_STORES_PASS_ERROR3");
        } else if (!isPasswordText(value)) {
            bPassword_ = false;
            setStatus(field, "check_no", "STR_ORDER_STORES_PASS_ERROR1");
        } else {
            bPassword_ = true;
            setStatus(field, "check_ok", "STR_ORDER_STORES_AVAILABLE_LBL");
            announce();
        }
        return;
    }
}

// Connected to clicked, which setChecked() does not emit; code that changes the box must call this
// as well.
void StoresOpenContrpller::setAgreeCheck()
{
    bAgree_ = agreeChk_->isChecked();
    announce();
}

bool StoresOpenContrpller::isCreateStore() const { return bURL_ && bAddress_ && bPassword_ && bAgree_; }

QString StoresOpenContrpller::CreateURL() const { return htttpLbl_->text() + urlTxt_->text() + domainLbl_->text(); }

QString StoresOpenContrpller::address() const { return addressTxt_->text(); }

QString StoresOpenContrpller::password() const { return passwordTxt_->text(); }

void StoresOpenContrpller::setFieldsLocked(bool locked)
{
    // The casts give the list one element type, which a loop over a braced list needs. Timers and
    // running checks go on while the fields are locked.
    for (QWidget* w : {static_cast<QWidget*>(urlTxt_), static_cast<QWidget*>(addressTxt_),
                       static_cast<QWidget*>(passwordTxt_), static_cast<QWidget*>(agreeChk_)})
        w->setEnabled(!locked);
}

// --- checks ---

void StoresOpenContrpller::CheckStores(int kind) { startThread(urlTxt_->text(), addressTxt_->text(), kind); }

// Stays true for a cancelled check until finishRun has taken it back.
bool StoresOpenContrpller::isCheckRunning() const { return running_ != nullptr; }

// Starts a check at once or queues it behind the running one. The texts are passed by value into
// the queue, so a waiting check sends what was entered when it was requested.
void StoresOpenContrpller::startThread(const QString& url, const QString& mail, int kind)
{
    if (kind != 1 && kind != 2)
        return;
    if (running_) {
        // The same kind's running check is outdated; the other kind's is waited for.
        if (running_->kind == kind)
            running_->cancel = true;
        // The queue holds at most one check of each kind. If a name check runs and two more name
        // checks arrive, the running one is cancelled and only the newest waits.
        std::erase_if(pending_, [kind](const Pending& p) { return p.kind == kind; });
        pending_.push_back({url, mail, kind});
        return;
    }
    launch(url, mail, kind);
}

// Call it only with no run in progress, since it replaces running_.
void StoresOpenContrpller::launch(const QString& url, const QString& mail, int kind)
{
    auto run = std::make_shared<Run>();
    run->kind = kind;
    run->form = this;
    running_ = run;
    // Copied here so that the worker never reads the form's members, which may change or vanish
    // meanwhile.
    const QString userId = userID_;
    run->thread = std::thread([run, userId, url, mail] {
        if (!run->cancel)
            run->output = LOROrderStore::checkStore(userId, url, mail, &run->failure);
        // The end is handed to the main thread, which joins the worker there.
        runQueued(
            QCoreApplication::instance(),
            [run] {
                if (run->form)
                    run->form->finishRun(run);
            });
    });
}

// Runs on the main thread. The join is short, because queuing this call was the worker's last
// step.
void StoresOpenContrpller::finishRun(const std::shared_ptr<Run>& run)
{
    if (run->thread.joinable())
        run->thread.join();
    // A run that is no longer the current one is joined, and its result goes no further.
    if (running_ != run)
        return;
    running_.reset();
    if (!run->cancel) {
        output_ = run->output;
        // Must be set before the call below, which reads it to find the field an unclear answer
        // belongs to.
        eThreadType_ = run->kind;
        showAPIErrorInfo(output_, 0, run->failure);
    }
    // The oldest waiting check goes next, also after a cancelled run; this is how the newer text
    // gets its turn.
    if (!pending_.empty()) {
        const Pending next = pending_.front();
        pending_.erase(pending_.begin());
        launch(next.url, next.mail, next.kind);
    }
}

// Turns a result code into flags, pictures and alerts; `eType` 1 means a registration, other
// values a check. True is returned for code "0" alone, and no value is treated like an empty code.
bool StoresOpenContrpller::showAPIErrorInfo(const std::optional<QString>& result, int eType, const QString& failure)
{
    const QString code = result.value_or(QString());
    auto ok = [this](Field f) {
        flagRef(f) = true;
        setStatus(f, "check_ok", "STR_ORDER_STORES_AVAILABLE_LBL");
    };
    auto no = [this](Field f, const char* key) {
        flagRef(f) = false;
        setStatus(f, "check_no", key);
    };
    if (eType == 1) {
        // Without an answer nothing is known about the password, so its flag stays and only the
        // alert tells of the failure.
        if (code.isEmpty()) {
            showAPIErrorMsg(failure, text("STR_ORDER_STORES_APIERR_REG_ERROR1"));
            return false;
        }
        if (code == QLatin1String("0")) {
            bPassword_ = true;
            return true;
        }
        if (code == QLatin1String("W140")) {
            no(PasswordField, "STR_ORDER_STORES_UNAVAILABLE_LBL");
            return false;
        }
        // Clearing the flag makes isCreateStore() false until the password passes updateUseLbl
        // again.
        bPassword_ = false;
        showAPIErrorMsg(code, text("STR_ORDER_STORES_APIERR_REG_ERROR1"));
        return false;
    }
    // An empty or unknown code does not say which field it concerns, so it is charged to the one
    // that set off the check; the other keeps its state.
    const Field tested = eThreadType_ == 1 ? UrlField : AddressField;
    if (code.isEmpty()) {
        no(tested, "STR_ORDER_STORES_UNAVAILABLE_LBL");
        showAPIErrorMsg(failure, text("STR_ORDER_STORES_APIERR_CHECK"));
        return false;
    }
    if (code == QLatin1String("0")) {
        ok(UrlField);
        ok(AddressField);
        return true;
    }
    // One answer settles both fields: after "W110" the name is marked unavailable and the mail
    // accepted, even if the mail set off the check.
    if (code == QLatin1String("W110")) {
        no(UrlField, "STR_ORDER_STORES_UNAVAILABLE_LBL");
        ok(AddressField);
    } else if (code == QLatin1String("W120")) {
        ok(UrlField);
        no(AddressField, "STR_ORDER_STORES_UNAVAILABLE_LBL");
    } else if (code == QLatin1String("W130")) {
    } else if (code == QLatin1String("W210")) {
        ok(UrlField);
        no(AddressField, "STR_ORDER_STORES_REGISTERED_LBL");
    } else if (code == QLatin1String("W220")) {
        no(UrlField, "STR_ORDER_STORES_REGISTERED_LBL");
        ok(AddressField);
    } else if (code == QLatin1String("W230")) {
        no(UrlField, "STR_ORDER_STORES_REGISTERED_LBL");
        no(AddressField, "STR_ORDER_STORES_REGISTERED_LBL");
    } else {
        no(tested, "STR_ORDER_STORES_UNAVAILABLE_LBL");
        showAPIErrorMsg(code, text("STR_ORDER_STORES_APIERR_CHECK"));
    }
    return false;
}

// `code` is a server code or the transport's text, such as "HTTP 500". The format takes the
// message first and the code second.
void StoresOpenContrpller::showAPIErrorMsg(const QString& code, const QString& message)
{
    LOROrderAPI::runAlert({text("STR_ORDER_STORES_ERRDLG_TITLE"),
                           LOROrderAPI::formatMessage(text("STR_ORDER_STORES_APIERR_MSG_FORMAT"), {message, code}),
                           {text("STR_COMMON_OK_BTN")}});
}

// Sends the typed name alone as STORE_URL, without prefix or domain. The call returns when the
// answer is there, and a failure has already been shown to the user by then.
bool StoresOpenContrpller::RegStores()
{
    const LOROrderAPI::Params params = {{QStringLiteral("CMD"), QStringLiteral("reg_store")},
                                        {QStringLiteral("LU_USERID"), encoded(userID_)},
                                        {QStringLiteral("STORE_URL"), encoded(urlTxt_->text())},
                                        {QStringLiteral("STORE_MAIL"), encoded(addressTxt_->text())},
                                        {QStringLiteral("STORE_PASS"), encoded(passwordTxt_->text())}};
    QString failure;
    const QString result = LOROrderStore::postStores(params, &failure);
    return showAPIErrorInfo(result, 1, failure);
}

bool StoresOpenContrpller::RegStoreFlg(QString* failure)
{
    return LOROrderStore::registerStoreFlag(userID_, QStringLiteral("http://") + urlTxt_->text() + domainLbl_->text(),
                                            addressTxt_->text(), failure);
}

} // namespace lumora
