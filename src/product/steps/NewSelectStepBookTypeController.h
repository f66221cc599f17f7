#pragma once

#include "platform/NotificationCenter.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;

namespace lumora {

class MouseOverButton;
class ProductSelectionHost;

// The book-type step: one panel per book type of the book-type file (its picture, a choice
// button and a details button). The choice goes to the window as "NextPageView" with the type
// code; the details button opens the detail pop-up over the window, whose own choice button does
// the same. On the template route only the types with a size of the chosen shape can be chosen.
class NewSelectStepBookTypeController : public QWidget {
    Q_OBJECT
public:
    // `productWindow` is the window the detail pop-up covers and follows.
    NewSelectStepBookTypeController(ProductSelectionHost* host, QWidget* productWindow, QWidget* parent = nullptr);
    ~NewSelectStepBookTypeController() override;

    bool readBookTypeXML();
    void setImages();
    void buttonActions(int tag);
    void detailsButtonActions(int tag);
    void enableAllButtons();
    // Book type -> (size -> shape) of the template: a type can be chosen exactly when one of its
    // sizes has the shape.
    void setTemplateInfo(const QString& shape, const QVariantMap& bookSizeDict);

    const QVariantMap& bookTypeDict() const { return bookTypeDict_; }
    const std::vector<MouseOverButton*>& buttons() const { return buttons_; }
    const std::vector<QPushButton*>& detailsButtons() const { return detailsButtons_; }
    int selIndex() const { return selIndex_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint popupPoint() const;
    void pushButton(const Notification& notification);

    ProductSelectionHost* host_;
    QPointer<QWidget> productWindow_;
    QVariantMap bookTypeDict_;
    std::vector<MouseOverButton*> buttons_;
    std::vector<QPushButton*> detailsButtons_;
    std::vector<QLabel*> panels_;
    int selIndex_ = -1;
    ObserverHandle pushButtonObserver_;
};

// The detail pop-up of the book-type step: a borderless window laid over the product window
// with a larger picture of the type, a choice button and a close button. One for the whole run.
class SelectBookTypeDetailWindowController : public QWidget {
    Q_OBJECT
public:
    static SelectBookTypeDetailWindowController* sharedInstance();

    // The detail picture, the choice button's split image and the top-left corner.
    void setImageAtContorols(const QString& imagePath, const QString& buttonPath, const QPoint& point);
    void setPosition(const QPoint& point);
    void clickBookType();
    void clickCloseBtn();

    MouseOverButton* bookTypeButton() const { return btnBookType_; }
    QLabel* pictureView() const { return bgImageView_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SelectBookTypeDetailWindowController();

    QLabel* bgImageView_ = nullptr;
    MouseOverButton* btnBookType_ = nullptr;
    QPushButton* btnClose_ = nullptr;
};

} // namespace lumora
