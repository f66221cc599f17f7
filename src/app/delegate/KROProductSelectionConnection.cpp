#include "app/delegate/KROProductSelectionConnection.h"

#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "product/newSelectProductWindow.h"

#include <QGuiApplication>
#include <QScreen>

namespace lumora {

KROProductSelectionConnection::KROProductSelectionConnection(KROAppllicationDelegate& delegate) : delegate_(delegate) {}

KROProductSelectionConnection::~KROProductSelectionConnection()
{
    closeObserver_.reset();
    delete window_.data();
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
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
    window_->changeScreenType(screenType);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    closeObserver_ = ObserverHandle(
        center, center.addObserver(QStringLiteral("CloseSelectProductWindow"),
                                   [this](const Notification& n) { handleCloseNewSelectProductWindow(n); },
                                   window_.data()));
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void KROProductSelectionConnection::close()
{
    if (window_)
        window_->close();
}

void KROProductSelectionConnection::handleCloseNewSelectProductWindow(const Notification& notification)
{
    const bool opened = notification.userInfo.value(QStringLiteral("retCode")).toInt() == 1;
    const bool fromDesktop = delegate_.isOpenFromFileIcon_;
    delegate_.isOpenFromFileIcon_ = false;
    closeObserver_.reset();
    if (window_) {
        window_->hide();
        // Released once its own close has returned.
        window_->deleteLater();
    }
    window_.clear();
    atTop_ = false;
    delegate_.productSelectionOpen_ = false;
    if (opened || fromDesktop) {
        if (delegate_.mainWindowCtrl())
            delegate_.mainWindowCtrl()->show();
        return;
    }
    delegate_.terminate();
}

QVariantMap KROProductSelectionConnection::productBookIndex() const
{
    return delegate_.getBookIndexDict().value_or(QVariantMap());
}

bool KROProductSelectionConnection::createOrOpenBook(const QVariantMap& result) { return delegate_.createOrOpenBook(result); }

void KROProductSelectionConnection::setIsNewSelStepTopDialog(bool atTop)
{
    atTop_ = atTop;
    delegate_.setIsNewSelStepTopDialog(atTop);
}

QStringList KROProductSelectionConnection::openBookHistory() const { return delegate_.openBookHistory(); }

void KROProductSelectionConnection::removeOpenedBookHistoryArray(const QString& path)
{
    delegate_.removeOpenedBookHistoryArray(path);
}

QVariantMap KROProductSelectionConnection::getNewsInfo(const QString& kind) { return delegate_.getNewsInfo(kind); }

void KROProductSelectionConnection::openUrl(const QString& url)
{
    if (delegate_.documentHooks().openUrl)
        delegate_.documentHooks().openUrl(url);
}

void KROProductSelectionConnection::runAlert(const QString& title, const QString& message, const QString& button, bool)
{
    delegate_.askQuestion(title, message, {button});
}

} // namespace lumora
