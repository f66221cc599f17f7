/*
 * Edits a user ID and a password and offers a link for a forgotten password. The ID lives in the
 * configuration data, the password in the secret store, and saving touches the ID only once the
 * password step has passed. The office type read while loading decides whether the fields are
 * shown and whether a failed password store stops the save, so load before saving. A click on the
 * link comes in through the event filter, and the address is built and checked before it is
 * opened.
 */
#include "app/preferences/LORConfigurationUserInfoView.h"

#include "services/KROConfigurationData.h"
#include "services/KROSecretStore.h"
#include "foundation/AppServices.h"
#include "platform/Strings.h"
#include "platform/Workspace.h"
#include "platform/net/HttpClient.h"

#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QUrl>

namespace lumora {

namespace {

// The user ID and the office type share the number 3 without a clash, since they are read from
// different categories, kUserInfo and kOffice.
constexpr long kUserIdKey = 3;
constexpr long kPasswordKey = 4;
constexpr long kOfficeTypeKey = 3;
constexpr const char* kLoginBuiltInServiceUrl = "https://service.zudidodi.example/lumora/if.php";

} // namespace

LORConfigurationUserInfoView::LORConfigurationUserInfoView(QWidget* parent) : QWidget(parent)
{
    subView_ = new QWidget(this);
    subView_->setObjectName(QStringLiteral("LORConfigurationJapanUserInfoSubView"));
    subView_->setFixedSize(440, 200);
    auto* form = new QFormLayout(subView_);
    form->setContentsMargins(24, 16, 24, 16);
    userId_ = new QLineEdit(subView_);
    userId_->setObjectName(QStringLiteral("userIdField"));
    password_ = new QLineEdit(subView_);
    password_->setObjectName(QStringLiteral("passwordField"));
    password_->setEchoMode(QLineEdit::Password);
    forgot_ = new QLabel(subView_);
    QPalette palette = forgot_->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    forgot_->setPalette(palette);
    forgot_->setCursor(Qt::PointingHandCursor);
    // A label has no clicked signal, so eventFilter watches its mouse releases instead.
    forgot_->installEventFilter(this);
    form->addRow(localizedString(QStringLiteral("STR_OPTION_LOGIN_USERID")), userId_);
    form->addRow(localizedString(QStringLiteral("STR_OPTION_LOGIN_PASSWORD")), password_);
    form->addRow(QString(), forgot_);
    passwordError_ = new QLabel(subView_);
    passwordError_->setObjectName(QStringLiteral("passwordErrorLabel"));
    passwordError_->setWordWrap(true);
    QPalette errorPalette = passwordError_->palette();
    errorPalette.setColor(QPalette::WindowText, QColor(192, 0, 0));
    passwordError_->setPalette(errorPalette);
    passwordError_->hide();
    form->addRow(QString(), passwordError_);
    // Hidden until loadUserInfoViewData knows the office type. The fixed size holds while hidden,
    // so the preferences window can still measure the sub view.
    subView_->hide();
    setFixedSize(subView_->size());
}

void LORConfigurationUserInfoView::loadUserInfoViewData()
{
    KROConfigurationData& data = KROConfigurationData::sharedInstance();
    // Only the exact text "A" shows the fields; a missing or different value leaves the pane
    // blank.
    officeTypeA_ = data.configurationData(KROConfigurationData::kOffice, kOfficeTypeKey).toString() == QLatin1String("A");
    userId_->setText(data.configurationData(KROConfigurationData::kUserInfo, kUserIdKey).toString());
    forgot_->setText(localizedString(QStringLiteral("STR_OPTION_LOGIN_FORGOT")));
    // With no password in the store the field is emptied.
    password_->setText(KROSecretStore::sharedInstance().readPassword(QLatin1String(kPasswordAccount)).value_or(QString()));
    subView_->setVisible(officeTypeA_);
}

bool LORConfigurationUserInfoView::saveConfigurationData()
{
    // The password goes first: when the secret store cannot keep it, the pane says so and
    // nothing of the pane is saved, so the user never believes the account was kept.
    const bool kept = KROSecretStore::sharedInstance().storePassword(QLatin1String(kPasswordAccount), password_->text());
    // With another office type the sub view is hidden and the message could not be seen, so a
    // failed store does not hold up the save.
    if (!kept && officeTypeA_) {
        passwordError_->setText(localizedString(QStringLiteral("STR_OPTION_LOGIN_PASSWORD_NOT_SAVED")));
        passwordError_->show();
        password_->setFocus();
        // On false the preferences window stays open on this pane and leaves the General pane
        // unsaved too.
        return false;
    }
    passwordError_->hide();
    KROConfigurationData& data = KROConfigurationData::sharedInstance();
    QString id = userId_->text();
    // Spaces go wherever they stand, so "ab 12 " becomes "ab12". The field is rewritten to show
    // the ID as it is stored.
    id.remove(QLatin1Char(' '));
    userId_->setText(id);
    data.setConfigurationData(QVariant(id), KROConfigurationData::kUserInfo, kUserIdKey);
    // A password an earlier version left in the preferences file does not stay there.
    if (data.configurationData(KROConfigurationData::kUserInfo, kPasswordKey).isValid())
        data.deleteConfigurationData(KROConfigurationData::kUserInfo, kPasswordKey);
    return true;
}

// The base address must not have a query yet, since one is appended here. The version is
// percent-encoded so that its characters cannot break the query: "1.2 b" becomes "1.2%20b".
QString LORConfigurationUserInfoView::forgotPasswordUrl(const QString& baseUrl, const QString& version)
{
    return baseUrl + QStringLiteral("?CMD=LINK&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&PARAM=4106&VER=")
        + QString::fromLatin1(QUrl::toPercentEncoding(version));
}

void LORConfigurationUserInfoView::clickForgotLink()
{
    QString base;
    QString version;
    // Without the services object, or with no LINK entry in its settings, the base stays empty and
    // the built-in address is used.
    if (AppServices* services = AppServices::instance()) {
        base = services->systemSettingKRODic().value(QStringLiteral("URL")).toMap().value(QStringLiteral("LINK")).toString();
        version = services->versionString();
    }
    if (base.isEmpty())
        base = QLatin1String(kLoginBuiltInServiceUrl);
    const QUrl url(forgotPasswordUrl(base, version));
    // The check covers the finished address, whichever base it came from; a refused one ends the
    // click without a message.
    if (!net::HttpClient::isAllowedUrl(url.toString()))
        return;
    // An opener, when set, takes the place of the workspace call.
    if (urlOpener_)
        urlOpener_(url);
    else
        Workspace::openUrl(url);
}

bool LORConfigurationUserInfoView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == forgot_ && event->type() == QEvent::MouseButtonRelease) {
        // A release after dragging off the label still arrives here, so the position decides
        // whether it was a click. Either way the event is consumed.
        if (forgot_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            clickForgotLink();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lumora
