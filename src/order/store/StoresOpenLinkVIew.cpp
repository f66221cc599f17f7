/*
 * Shows two link labels side by side and opens the matching service page when the mouse is
 * released over one. The labels let mouse events through, so the widget handles press and release
 * itself and linkAt turns the release point into a page code.
 */
#include "order/store/StoresOpenLinkVIew.h"

#include "order/form/LOROrderLookups.h"
#include "order/form/OrderFormSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace lumora {

StoresOpenLinkVIew::StoresOpenLinkVIew(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StoresOpenLinkVIew"));
    aboutStoresLink_ = new QLabel(this);
    aboutStoresLink_->setObjectName(QStringLiteral("aboutStoresLink"));
    orderform::setLinkText(aboutStoresLink_, orderform::text("STR_ORDER_STORES_ABOUT_LBL"));
    agreeLink_ = new QLabel(this);
    agreeLink_->setObjectName(QStringLiteral("agreeLink"));
    orderform::setLinkText(agreeLink_, orderform::text("STR_ORDER_STORES_USER_AGREEMENT_CHK"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(agreeLink_);
    layout->addSpacing(16);
    layout->addWidget(aboutStoresLink_);
    layout->addStretch(1);
    // Positions then arrive in this widget's coordinates, the same ones linkAt compares with the
    // labels' geometry.
    for (QLabel* label : {aboutStoresLink_, agreeLink_})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString StoresOpenLinkVIew::linkAt(const QPoint& point) const
{
    if (aboutStoresLink_->geometry().contains(point))
        return QStringLiteral("4312");
    if (agreeLink_->geometry().contains(point))
        return QStringLiteral("4313");
    return QString();
}

// Accepting the press makes this widget the one that gets the release; an ignored press would pass
// to the parent.
void StoresOpenLinkVIew::mousePressEvent(QMouseEvent* event) { event->accept(); }

// Only the release point counts: a press on one link released over the other opens the other, and
// a release beside both opens nothing.
void StoresOpenLinkVIew::mouseReleaseEvent(QMouseEvent* event)
{
    const QString code = linkAt(event->position().toPoint());
    if (!code.isEmpty())
        LOROrderLookups::openLinkPage(code);
}

} // namespace lumora
