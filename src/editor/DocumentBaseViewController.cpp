#include "editor/DocumentBaseViewController.h"

#include "editor/KRODocumentScrollView.h"
#include "editor/KRODocumentView.h"

#include <QEvent>

namespace lumora {

DocumentBaseViewController::DocumentBaseViewController(KRODocumentScrollView* scrollView, KRODocumentView* documentView)
    : QObject(scrollView), _scrollView(scrollView), _viewport(scrollView->viewport()), _documentView(documentView)
{
    _scrollView->setWidget(_documentView);
    _documentView->setGeometry(_viewport->rect());
    _viewport->installEventFilter(this);
}

void DocumentBaseViewController::setPageObject(KROPageObject* page)
{
    _documentView->setPageObject(page);
    calcViewSize();
}

void DocumentBaseViewController::calcViewSize()
{
    if (!_viewport)
        return;
    const QSize area = _viewport->size();
    _documentView->calcViewSize(true, gfx::Rect(0, 0, area.width(), area.height()));
    _documentView->update();
}

bool DocumentBaseViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport is compared as it was kept: its events keep coming while the scroll view is
    // being destroyed, when the scroll view can no longer be asked for it.
    if (event->type() == QEvent::Resize && watched == _viewport.data())
        calcViewSize();
    return QObject::eventFilter(watched, event);
}

} // namespace lumora
