/*
 * Creates the product-selection window on demand and decides what happens to the application once
 * it closes. The delegate's commands reach the window through run and close, and the window's own
 * requests go back to the delegate through the host methods. Every closing handled here comes in
 * as a notification, and its handler gives up the window before the delegate is told. A map shared
 * by all connections leads from a delegate to its connection.
 */
#include "app/delegate/KROProductSelectionConnection.h"

#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "product/newSelectProductWindow.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

#include <algorithm>
#include <map>

namespace lumora {

namespace {

// Made on first use. It holds bare pointers and owns neither side, so each connection must take
// its own entry out when it ends.
std::map<const KROAppllicationDelegate*, KROProductSelectionConnection*>& connections()
{
    static std::map<const KROAppllicationDelegate*, KROProductSelectionConnection*> all;
    return all;
}

} // namespace

KROProductSelectionConnection::KROProductSelectionConnection(KROAppllicationDelegate& delegate) : delegate_(delegate)
{
    // A later connection for the same delegate takes the place of an earlier one.
    connections()[&delegate] = this;
}

KROProductSelectionConnection::~KROProductSelectionConnection()
{
    // The observer goes before the window, so that a notification sent while the window is being
    // deleted does not reach this half-destroyed object.
    closeObserver_.reset();
    delete window_.data();
    const auto it = connections().find(&delegate_);
    // The entry may by now belong to a later connection of the same delegate, which must stay
    // findable.
    if (it != connections().end() && it->second == this)
        connections().erase(it);
}

KROProductSelectionConnection* KROProductSelectionConnection::of(const KROAppllicationDelegate* delegate)
{
    const auto it = connections().find(delegate);
    return it == connections().end() ? nullptr : it->second;
}

void KROProductSelectionConnection::run(int screenType)
{
    if (window_) {
        window_->changeScreenType(screenType);
        window_->raise();
        window_->activateWindow();
        return;
    }
    window_ = new newSelectProductWindow(this);
    // Closing must not delete the window: the handler still uses it after the notification and
    // releases it itself.
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    // Without a book this is the only window: the application's commands (updates, preferences,
    // about, quit) are chosen from its menu bar then.
    auto* bar = new QMenuBar;
    delegate_.shareMainMenu(bar);
    window_->setMenuBar(bar);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        QRect frame = window_->frameGeometry();
        // With 700 usable rows from 0 and a window 800 high, centring puts the top near -50, and
        // the next step brings it back to 0.
        frame.moveCenter(available.center());
        // On a screen lower than the window its top (and the menu bar) stays in sight.
        frame.moveTop(std::max(frame.top(), available.top()));
        window_->move(frame.topLeft());
    }
    window_->changeScreenType(screenType);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Bound to this window as the sender, so the same notification from another object is not
    // taken for its closing.
    closeObserver_ = ObserverHandle(
        center, center.addObserver(QStringLiteral("CloseSelectProductWindow"),
                                   [this](const Notification& n) { handleCloseNewSelectProductWindow(n); },
                                   window_.data()));
    window_->show();
    window_->raise();
    window_->activateWindow();
}

newSelectProductWindow* KROProductSelectionConnection::window() const { return window_.data(); }

void KROProductSelectionConnection::close()
{
    if (!window_)
        return;
    // The flag is up only while the window's own close runs, so the handler sees it only if the
    // notification arrives within that call. It tells this closing from one by the user, which
    // would end the application.
    closingForFile_ = true;
    window_->close();
    closingForFile_ = false;
}

void KROProductSelectionConnection::handleCloseNewSelectProductWindow(const Notification& notification)
{
    // A notification without "retCode" reads as 0, which means that no book was opened.
    const bool opened = notification.userInfo.value(QStringLiteral("retCode")).toInt() == 1;
    const bool fromDesktop = closingForFile_;
    closeObserver_.reset();
    if (window_) {
        window_->hide();
        // Released once its own close has returned.
        window_->deleteLater();
    }
    // Cleared before the delegate is called, so isOpen is already false there and a new run makes
    // a fresh window instead of raising the one about to be deleted.
    window_.clear();
    atTop_ = false;
    delegate_.setIsNewSelStepTopDialog(false);
    if (opened || fromDesktop) {
        if (delegate_.mainWindowCtrl())
            delegate_.mainWindowCtrl()->show();
        delegate_.productSelectionDidClose();
        return;
    }
    // Reached when the window was closed without a book and not on behalf of a file.
    delegate_.terminate();
}

QVariantMap KROProductSelectionConnection::productBookIndex() const
{
    return delegate_.getBookIndexDict().value_or(QVariantMap());
}

bool KROProductSelectionConnection::createOrOpenBook(const QVariantMap& result) { return delegate_.createOrOpenBook(result); }

void KROProductSelectionConnection::setIsNewSelStepTopDialog(bool atTop)
{
    // Kept here for isAtTop as well as in the delegate; the close handler resets both, so the two
    // must be changed together.
    atTop_ = atTop;
    delegate_.setIsNewSelStepTopDialog(atTop);
}

QStringList KROProductSelectionConnection::openBookHistory() const { return delegate_.openBookHistory(); }

void KROProductSelectionConnection::removeOpenedBookHistoryArray(const QString& path)
{
    delegate_.removeOpenedBookHistoryArray(path);
}

QVariantMap KROProductSelectionConnection::getNewsInfo(const QString& kind, const std::atomic<bool>* cancel)
{
    return delegate_.getNewsInfo(kind, cancel);
}

void KROProductSelectionConnection::openUrl(const QString& url)
{
    if (delegate_.documentHooks().openUrl)
        delegate_.documentHooks().openUrl(url);
}

// The last argument is not used, as the delegate's alert handler takes only the three texts.
void KROProductSelectionConnection::runAlert(const QString& title, const QString& message, const QString& button, bool)
{
    if (delegate_.alertHandler())
        delegate_.alertHandler()(title, message, button);
}

} // namespace lumora
