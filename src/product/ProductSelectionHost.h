#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>

namespace lumora {

// What the product-selection window asks of the application shell. The application delegate
// answers it; every call comes on the main thread except getNewsInfo, which the start step's
// banner loader calls on its own thread.
class ProductSelectionHost {
public:
    virtual ~ProductSelectionHost() = default;

    // The book index of the chosen office; empty when none was read.
    virtual QVariantMap productBookIndex() const = 0;
    // Creates or opens the book the result names ("NewOpenMode" 0 to 3); true when a book is open.
    virtual bool createOrOpenBook(const QVariantMap& result) = 0;
    // Whether the window shows its start step (the shell's New, Template and Open commands
    // follow it).
    virtual void setIsNewSelStepTopDialog(bool atTop) = 0;
    // The paths of the recently opened books, newest first, and the removal of one of them.
    virtual QStringList openBookHistory() const = 0;
    virtual void removeOpenedBookHistoryArray(const QString& path) = 0;
    // {"link", "img", "checksum"} of the service's news entry of that kind; empty when none, or
    // once `cancel` is set.
    virtual QVariantMap getNewsInfo(const QString& kind, const std::atomic<bool>* cancel) = 0;
    // Opens an address in the user's browser.
    virtual void openUrl(const QString& url) = 0;
    // A modal alert with one button; the texts are looked up already.
    virtual void runAlert(const QString& title, const QString& message, const QString& button, bool warning) = 0;
};

} // namespace lumora
