/*
 * Shows an address as link text and opens it on mouse-up; addLink() sets the stored address and
 * the label together.
 */
#include "order/store/StoresConfLinkView.h"

#include "order/form/OrderFormSupport.h"
#include "platform/Workspace.h"
#include "platform/net/HttpClient.h"

#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

namespace lumora {

StoresConfLinkView::StoresConfLinkView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StoresConfLinkView"));
    urlLink_ = new QLabel(this);
    urlLink_->setObjectName(QStringLiteral("urlLink"));
    // Lets clicks on the label reach this widget, whose handlers do the work.
    urlLink_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumHeight(22);
}

void StoresConfLinkView::addLink(const QString& url)
{
    setURL(url);
    orderform::setLinkText(urlLink_, url);
    urlLink_->adjustSize();
    urlLink_->move(0, 2);
    setMinimumWidth(urlLink_->width());
}

bool StoresConfLinkView::clickAt(const QPoint& point)
{
    // The widget may be wider than the text, so the point is tested against the label itself.
    if (!urlLink_->geometry().contains(point) || !net::HttpClient::isAllowedUrl(url_))
        return false;
    return Workspace::openUrl(QUrl(url_));
}

// Accepting the press makes Qt deliver the release here, not to the parent.
void StoresConfLinkView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void StoresConfLinkView::mouseReleaseEvent(QMouseEvent* event) { clickAt(event->position().toPoint()); }

} // namespace lumora
