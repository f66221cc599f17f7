#include "editor/DocumentBaseViewController.h"

#include "editor/KRODocumentScrollView.h"
#include "editor/KRODocumentView.h"

#include <QEvent>

namespace lumora {

DocumentBaseViewController::DocumentBaseViewController(KRODocumentScrollView* scrollView, KRODocumentView* documentView)
    : QObject(scrollView), _scrollView(scrollView), _documentView(documentView)
{
    _scrollView->setWidget(_documentView);
    _documentView->setGeometry(_scrollView->viewport()->rect());
    _scrollView->viewport()->installEventFilter(this);
}

void DocumentBaseViewController::setPageObject(KROPageObject* page)
{
    _documentView->setPageObject(page);
    calcViewSize();
}

void DocumentBaseViewController::calcViewSize()
{
    const QSize area = _scrollView->viewport()->size();
    _documentView->calcViewSize(true, gfx::Rect(0, 0, area.width(), area.height()));
    _documentView->update();
}

bool DocumentBaseViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _scrollView->viewport() && event->type() == QEvent::Resize)
        calcViewSize();
    return QObject::eventFilter(watched, event);
}

} // namespace lumora
