/*
 * Shows the agreement text in a modal dialog and turns each way of leaving it into a result code.
 * The constructor builds the controls and loads the text. OK ends the dialog at once, while Cancel
 * and the window's close control first ask for confirmation and leave the dialog open when it is
 * declined.
 */
#include "order/form/AgreementView.h"

#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "order/form/OrderButtonImages.h"
#include "order/form/OrderFormSupport.h"
#include "order/road/LOROrderAPI.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace lumora {

using orderform::text;

namespace {
const QSize kButtonSize(110, 28);
}

AgreementView::AgreementView(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AgreementView"));
    setModal(true);
    setWindowTitle(text("STR_ORDER_AGREE_WIN_TITLE"));
    textView_ = new QPlainTextEdit(this);
    textView_->setObjectName(QStringLiteral("textView"));
    okBtn_ = new MouseOverButton(this);
    okBtn_->setObjectName(QStringLiteral("okBtn"));
    okBtn_->setText(text("STR_ORDER_AGREE_OK_BTN"));
    cancelBtn_ = new MouseOverButton(this);
    cancelBtn_->setObjectName(QStringLiteral("cancelBtn"));
    cancelBtn_->setText(text("STR_ORDER_AGREE_CANCEL_BTN"));
    for (MouseOverButton* button : {okBtn_, cancelBtn_})
        setOrderButtonImages(button, kButtonSize);
    connect(okBtn_, &QAbstractButton::clicked, this, &AgreementView::pushOk);
    connect(cancelBtn_, &QAbstractButton::clicked, this, &AgreementView::pushCancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn_);
    buttons->addWidget(okBtn_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addWidget(textView_, 1);
    layout->addLayout(buttons);
    resize(520, 420);

    const QString path = KROUtilsPaths::agreementFilePath();
    QFile file(path);
    // The file is read as UTF-8. If it is absent or can't be opened, the alert names its path and
    // the dialog is still constructed.
    if (file.exists() && file.open(QIODevice::ReadOnly)) {
        textView_->setPlainText(QString::fromUtf8(file.readAll()));
        textView_->setReadOnly(true);
    } else {
        LOROrderAPI::runAlert({text("STR_LANG_ERR_XML_TITLE"),
                               LOROrderAPI::formatMessage(text("STR_LANG_ERR_XML_FAILED"), {path}),
                               {text("STR_LANG_ERR_XML_OK_BTN")}});
    }
}

void AgreementView::pushOk() { done(1); }

void AgreementView::pushCancel()
{
    if (orderform::confirmClose())
        done(0);
}

// QDialog also calls this for the Escape key, so that key asks for confirmation too and ends with
// -1, distinct from Cancel's 0.
void AgreementView::reject()
{
    if (orderform::confirmClose())
        done(-1);
}

void AgreementView::closeEvent(QCloseEvent* event)
{
    // The event is ignored first so that a declined confirmation keeps the window open; only
    // done() in reject ends the dialog.
    event->ignore();
    reject();
}

} // namespace lumora
