#pragma once

#include "platform/NotificationCenter.h"
#include "product/ProductSelectionHost.h"

#include <QPointer>

namespace lumora {

class KROAppllicationDelegate;
class newSelectProductWindow;

// The application delegate's side of the product-selection window: it opens the window (one at
// a time), answers the window's questions from the delegate and, when the window closes with
// "CloseSelectProductWindow", shows the main window (a book was opened, or a file came from the
// desktop meanwhile) or ends the application.
class KROProductSelectionConnection : public ProductSelectionHost {
public:
    explicit KROProductSelectionConnection(KROAppllicationDelegate& delegate);
    ~KROProductSelectionConnection() override;

    // The connection of a delegate (the delegate's hooks own it); null when it has none.
    static KROProductSelectionConnection* of(const KROAppllicationDelegate* delegate);

    // Opens the window on a screen type (0 new book, 1 template, 4 start step), or changes the
    // open window to it.
    void run(int screenType);
    bool isOpen() const { return !window_.isNull(); }
    bool isAtTop() const { return atTop_; }
    // Closes the open window for a file opened from the desktop: the main window is shown then.
    void close();
    newSelectProductWindow* window() const;

    QVariantMap productBookIndex() const override;
    bool createOrOpenBook(const QVariantMap& result) override;
    void setIsNewSelStepTopDialog(bool atTop) override;
    QStringList openBookHistory() const override;
    void removeOpenedBookHistoryArray(const QString& path) override;
    QVariantMap getNewsInfo(const QString& kind, const std::atomic<bool>* cancel) override;
    void openUrl(const QString& url) override;
    void runAlert(const QString& title, const QString& message, const QString& button, bool warning) override;

private:
    void handleCloseNewSelectProductWindow(const Notification& notification);

    KROAppllicationDelegate& delegate_;
    QPointer<newSelectProductWindow> window_;
    ObserverHandle closeObserver_;
    bool atTop_ = false;
    bool closingForFile_ = false;
};

} // namespace lumora
