#pragma once

#include "platform/NotificationCenter.h"

#include <QVariantMap>
#include <QWidget>

class QPushButton;

namespace lumora {

class OrderInfoManager;
class OrderSetp1BookController;
class OrderTabContainerView;

// The wizard's first step: the books of the order (one to five), each on a tab of the book tab
// strip. The open book is always the first; Add asks the shell ("orderAdd") for a further
// project and "orderAddComplet" answers; a book's Cancel removes it ("orderDelete"); Preview
// shows it ("TOOLPREVIEW" with "orderPreViewIndex"). The open book cannot be removed: its
// Cancel is disabled.
class OrderStep1Controller : public QWidget {
    Q_OBJECT
public:
    explicit OrderStep1Controller(QWidget* parent = nullptr);
    ~OrderStep1Controller() override;

    void setData(OrderInfoManager* order) { _orderData = order; }
    void initTabSetting();
    bool checkStep1Value();
    void addOrder();
    void cancelOrder();
    void preViewProject();
    void setUserData(const QVariantMap& session);

    OrderTabContainerView* tabBookView() const { return _tabBookView; }
    OrderSetp1BookController* bookController(int index) const;
    QPushButton* addBookButton() const { return _addBookLbl; }

private:
    void addOderNotify(const Notification& notification);
    void showBook(int tab, qint64 book);

    OrderInfoManager* _orderData = nullptr;
    OrderTabContainerView* _tabBookView = nullptr;
    QPushButton* _addBookLbl = nullptr;
    OrderSetp1BookController* _bookCtrl[5] = {};
    ObserverHandle addCompleteObserver_;
};

} // namespace lumora
