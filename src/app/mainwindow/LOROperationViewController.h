#pragma once

#include <QWidget>

namespace lumora {

class DocumentBaseViewController;
class KROPageObject;
class LORDocumentMainView;

// The operation area below the tab menu: the document area with the page editing view, and the
// places of the information bar and the property bar, which those bars fill when they exist.
class LOROperationViewController : public QWidget {
public:
    explicit LOROperationViewController(QWidget* parent = nullptr);

    LORDocumentMainView* documentMainView() const { return documentArea_; }
    DocumentBaseViewController* documentBaseViewController() const;
    QWidget* infoBarPlace() const { return infoBarPlace_; }
    QWidget* propertyBarPlace() const { return propertyBarPlace_; }
    void setPageObject(KROPageObject* page);

private:
    LORDocumentMainView* documentArea_ = nullptr;
    QWidget* infoBarPlace_ = nullptr;
    QWidget* propertyBarPlace_ = nullptr;
};

} // namespace lumora
