#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace lumora {

class KRODocumentScrollView;
class KRODocumentView;
class KROPageObject;

// Keeps the page editing view sized to its scroll view: every size change of the scroll view
// sizes the view for the page in the visible area again.
class DocumentBaseViewController : public QObject {
public:
    // Makes the view the scroll view's document view.
    DocumentBaseViewController(KRODocumentScrollView* scrollView, KRODocumentView* documentView);

    KRODocumentScrollView* documentMainView() const { return _scrollView; }
    KRODocumentView* documentView() const { return _documentView; }
    void setPageObject(KROPageObject* page);
    void calcViewSize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KRODocumentScrollView* _scrollView;
    QPointer<QWidget> _viewport;
    KRODocumentView* _documentView;
};

} // namespace lumora
