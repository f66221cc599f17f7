#pragma once

#include "platform/NotificationCenter.h"

#include <QString>
#include <QVariantMap>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QComboBox;
class QMenuBar;

namespace lumora {

class MouseOverButton;
class NewSelectStepBookFinishController;
class NewSelectStepBookShapeController;
class NewSelectStepTemplateController;
class NewSelectStepBookPageController;
class NewSelectStepBookSizeController;
class NewSelectStepBookTypeController;
class NewSelectStepTopController;
class ProductSelectionHost;

// The product-selection window: the steps from the start step through book type, size, finish
// and page count (or the template route) to a new book, a book from a template, the open panel
// or a recent book, handed to the shell as a result dictionary. Steps report their choices with
// "NextPageView", which only this window reads, by the step it shows. Every close posts
// "CloseSelectProductWindow" with "retCode" (1 once a book was created or opened, else 0).
class newSelectProductWindow : public QWidget {
    Q_OBJECT
public:
    enum Tab { kTop = 0, kBookType, kBookSize, kBookFinish, kBookPage, kTemplate, kBookShape, kTabCount };
    static constexpr int kWidth = 1290;
    static constexpr int kHeaderHeight = 90;
    static constexpr int kStepHeight = 700;

    explicit newSelectProductWindow(ProductSelectionHost* host, QWidget* parent = nullptr);
    ~newSelectProductWindow() override;

    // Takes a menu bar above the header; the window grows by the bar's height (nothing when the
    // desktop shows the bar in its own place).
    void setMenuBar(QMenuBar* bar);
    QMenuBar* menuBar() const { return menuBar_; }

    // 0 the book-type step (new-book route), 1 the template route, 4 the start step.
    void changeScreenType(int mode);
    void nextView(const Notification& notification);
    // Stores the chosen product; false (after the alert) when the book index gives the choice no
    // colour space, in which case nothing is stored.
    bool createBook(const QString& pageCode);

    void clickBackBtn();
    void clickStartOverBtn();
    void clickPriceBtn();
    void clickHelpBtn();
    // The help page's "PARAM" for a tab on the current route.
    QString helpParam(int tab) const;

    void setHeaderAreaImage(int step);
    void setHiddenHeaderArea(bool hidden);
    void setHiddenBookInfo(bool hidden);
    // Fills the book-type and book-shape pop-ups from the template-group step.
    void initialMenu();
    void selectBookType(int index);
    void selectBookShape(int index);

    int currentTab() const;
    bool isTemplateBook() const { return isTemplateBook_; }
    QString bookType() const { return bookType_; }
    QString bookSize() const { return bookSize_; }
    QVariantMap bookFinishDict() const { return bookFinishDict_; }
    int retCode() const { return retCode_; }
    bool isHeaderHidden() const;
    QString stepImageName() const { return stepImageName_; }
    QString messageImageName() const { return messageImageName_; }

    NewSelectStepTopController* topStep() const { return topCtrl_; }
    NewSelectStepBookTypeController* bookTypeStep() const { return bookTypeCtrl_; }
    NewSelectStepBookSizeController* bookSizeStep() const { return bookSizeCtrl_; }
    NewSelectStepBookFinishController* bookFinishStep() const { return bookFinishCtrl_; }
    NewSelectStepBookPageController* bookPageStep() const { return bookPageCtrl_; }
    NewSelectStepTemplateController* templateStep() const { return templateCtrl_; }
    NewSelectStepBookShapeController* bookShapeStep() const { return bookShapeCtrl_; }
    QComboBox* bookTypePopup() const { return popupBookType_; }
    QComboBox* bookShapePopup() const { return popupBookShape_; }
    MouseOverButton* backButton() const { return backBtn_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void leaveTemplateRoute();
    void handOn(const QVariantMap& result);
    void finish();
    void windowWillClose();

    ProductSelectionHost* host_;
    bool isTemplateBook_ = false;
    QString bookType_;
    QString bookSize_;
    QVariantMap bookFinishDict_;
    QString bookShape_;
    QString groupID_;
    QVariantMap templateBookSizeDict_;
    int retCode_ = 0;
    bool closing_ = false;
    bool closePosted_ = false;
    QString stepImageName_;
    QString messageImageName_;

    QStackedWidget* tabView_ = nullptr;
    QWidget* header_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QLabel* msgImageView_ = nullptr;
    QLabel* stepImageView_ = nullptr;
    MouseOverButton* backBtn_ = nullptr;
    MouseOverButton* priceBtn_ = nullptr;
    MouseOverButton* startOverBtn_ = nullptr;
    MouseOverButton* helpBtn_ = nullptr;
    QWidget* bookInfo_ = nullptr;
    QComboBox* popupBookType_ = nullptr;
    QComboBox* popupBookShape_ = nullptr;

    NewSelectStepTopController* topCtrl_ = nullptr;
    NewSelectStepBookTypeController* bookTypeCtrl_ = nullptr;
    NewSelectStepBookSizeController* bookSizeCtrl_ = nullptr;
    NewSelectStepBookFinishController* bookFinishCtrl_ = nullptr;
    NewSelectStepBookPageController* bookPageCtrl_ = nullptr;
    NewSelectStepTemplateController* templateCtrl_ = nullptr;
    NewSelectStepBookShapeController* bookShapeCtrl_ = nullptr;
    ObserverHandle nextPageObserver_;
};

} // namespace lumora
