/*
 * Lays out the page shown for a registered store and passes its values on to the child widgets.
 * The address goes through setURL() and the visible mail text through setIDLbl().
 */
#include "order/store/StoresConfirmationController.h"

#include "order/form/OrderFormSupport.h"
#include "order/store/StoresConfLinkView.h"

#include <QGridLayout>
#include <QLabel>

namespace lumora {

using orderform::text;

StoresConfirmationController::StoresConfirmationController(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StoresConfirmationController"));
    urlLbl_ = new QLabel(text("STR_ORDER_STORES_OPEN_URL_LBL"), this);
    idLbl_ = new QLabel(text("STR_ORDER_STORES_OPEN_ID_LBL"), this);
    msgLbl_ = new QLabel(text("STR_ORDER_STORES_OPEN_MSG_LBL"), this);
    msgLbl_->setWordWrap(true);
    addressLbl_ = new QLabel(this);
    addressLbl_->setObjectName(QStringLiteral("addressLbl"));
    linkView_ = new StoresConfLinkView(this);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->addWidget(msgLbl_, 0, 0, 1, 2);
    grid->addWidget(urlLbl_, 1, 0);
    grid->addWidget(linkView_, 1, 1);
    grid->addWidget(idLbl_, 2, 0);
    grid->addWidget(addressLbl_, 2, 1);
    // The value column takes spare width, and the empty row 3 takes spare height, which keeps the
    // rows at the top.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
}

// Stores the address and hands it to the link view, so url() and the shown link agree.
void StoresConfirmationController::setURL(const QString& url)
{
    url_ = url;
    linkView_->addLink(url);
}

// Changes the label only; address() answers what setAddress() stored.
void StoresConfirmationController::setIDLbl(const QString& value) { addressLbl_->setText(value); }

} // namespace lumora
