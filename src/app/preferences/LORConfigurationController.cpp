/*
 * Runs a two-pane dialog modally and stores its values on OK. exec fills the window through
 * loadWindow and then starts the modal loop; the tab buttons swap the stacked pane and resize the
 * window to fit it. returnCode_ is -1 while nothing is decided, and the button handlers set it
 * before finish hands it to QDialog. On OK the Log-in pane is saved first, as it alone can refuse.
 */
#include "app/preferences/LORConfigurationController.h"

#include "app/preferences/LORConfigurationRulerInfoView.h"
#include "app/preferences/LORConfigurationUserInfoView.h"
#include "platform/Strings.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace lumora {

LORConfigurationController::LORConfigurationController(const QString& nibName, QWidget* parent) : QDialog(parent)
{
    setObjectName(nibName);
    auto* layout = new QVBoxLayout(this);
    auto* tabRow = new QHBoxLayout();
    generalButton_ = new QPushButton(this);
    loginButton_ = new QPushButton(this);
    for (QPushButton* b : {generalButton_, loginButton_}) {
        b->setCheckable(true);
        // Push buttons in a dialog are auto-default, so Enter on a focused tab button would press
        // that button instead of OK.
        b->setAutoDefault(false);
        b->setMinimumSize(88, 48);
        tabRow->addWidget(b);
    }
    tabRow->addStretch(1);
    layout->addLayout(tabRow);
    tabs_ = new QStackedWidget(this);
    general_ = new LORConfigurationRulerInfoView(tabs_);
    login_ = new LORConfigurationUserInfoView(tabs_);
    tabs_->addWidget(general_);
    tabs_->addWidget(login_);
    layout->addWidget(tabs_, 1);
    auto* buttonRow = new QHBoxLayout();
    buttonRow->addStretch(1);
    cancelButton_ = new QPushButton(this);
    okButton_ = new QPushButton(this);
    okButton_->setDefault(true);
    buttonRow->addWidget(cancelButton_);
    buttonRow->addWidget(okButton_);
    layout->addLayout(buttonRow);
    // The layout must not impose its own size limits on the window, because setLayout fixes the
    // size from the pane.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    connect(okButton_, &QPushButton::clicked, this, [this] { pushOkButton(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { pushCancelButton(); });
    connect(generalButton_, &QPushButton::clicked, this, [this] { pushGeneralButton(); });
    connect(loginButton_, &QPushButton::clicked, this, [this] { pushLoginButton(); });
}

void LORConfigurationController::loadWindow()
{
    // A caller may load the window before exec, which loads it again; the second call must not
    // overwrite what the fields hold by then.
    if (loaded_)
        return;
    loaded_ = true;
    okButton_->setText(localizedString(QStringLiteral("STR_OPTION_BASE_OK")));
    cancelButton_->setText(localizedString(QStringLiteral("STR_OPTION_BASE_CANCEL")));
    generalButton_->setText(localizedString(QStringLiteral("STR_OPTION_BASE_GENERAL")));
    loginButton_->setText(localizedString(QStringLiteral("STR_OPTION_BASE_LOGIN")));
    returnCode_ = -1;
    login_->loadUserInfoViewData();
    general_->loadRulerInfoViewData();
    showTabWithIdentifier(defaultTab_);
    setWindowTitle(localizedString(QStringLiteral("STR_OPTION_BASE_TITLE")));
    // Centring comes after the first pane is shown, because that sets the width and height halved
    // here.
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

int LORConfigurationController::exec()
{
    loadWindow();
    raise();
    return QDialog::exec();
}

QString LORConfigurationController::selectedTabIdentifier() const
{
    return QLatin1String(tabs_->currentWidget() == login_ ? kLoginTab : kGeneralTab);
}

void LORConfigurationController::showTabWithIdentifier(const QString& identifier)
{
    setLayout(identifier);
    updateTabButtons();
}

// Takes a pane identifier and is not QWidget::setLayout, whose name it hides. An identifier other
// than kLoginTab shows the General pane.
void LORConfigurationController::setLayout(const QString& identifier)
{
    QWidget* pane = identifier == QLatin1String(kLoginTab) ? static_cast<QWidget*>(login_) : general_;
    tabs_->setCurrentWidget(pane);
    const QWidget* sub = pane == login_ ? login_->subView() : general_->subView();
    // The window takes the pane's size; its top edge stays where it was.
    const QRect before = geometry();
    // The extra height leaves room for the tab and button rows: the General sub view of 440 by 120
    // gives a window of 440 by 241.
    const QSize size(sub->width(), sub->height() + kFrameExtraHeight);
    setFixedSize(size);
    // Before the window is visible there is no place to keep; loadWindow centres it afterwards.
    if (before.isValid() && isVisible())
        setGeometry(QRect(before.topLeft(), size));
}

// Checkable buttons flip on every click, so a click on the current tab would uncheck it. Setting
// both from the shown pane puts that right.
void LORConfigurationController::updateTabButtons()
{
    generalButton_->setChecked(tabs_->currentWidget() == general_);
    loginButton_->setChecked(tabs_->currentWidget() == login_);
}

// When the Log-in pane refuses, the General pane is not saved either and returnCode_ is left
// unchanged, so the run goes on.
void LORConfigurationController::pushOkButton()
{
    // The window stays open on the Log-in pane, which tells why, when the password was not kept.
    if (!login_->saveConfigurationData()) {
        showTabWithIdentifier(QLatin1String(kLoginTab));
        return;
    }
    general_->saveConfigurationData();
    returnCode_ = 1;
    finish();
}

void LORConfigurationController::pushCancelButton()
{
    returnCode_ = 0;
    finish();
}

void LORConfigurationController::pushGeneralButton() { showTabWithIdentifier(QLatin1String(kGeneralTab)); }
void LORConfigurationController::pushLoginButton() { showTabWithIdentifier(QLatin1String(kLoginTab)); }

void LORConfigurationController::finish()
{
    // An undecided run ends like a cancelled one.
    if (returnCode_ < 0)
        returnCode_ = 0;
    done(returnCode_);
}

void LORConfigurationController::reject()
{
    // Escape and the close box: the run ends with 0, nothing stored.
    if (returnCode_ < 0)
        returnCode_ = 0;
    finish();
}

void LORConfigurationController::closeEvent(QCloseEvent* event)
{
    // For a visible dialog the base class handler calls reject, which ends the modal run, so the
    // code is settled before it.
    if (returnCode_ < 0)
        returnCode_ = 0;
    QDialog::closeEvent(event);
}

} // namespace lumora
