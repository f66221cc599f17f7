/*
 * Runs a product-change window that lives only for one call of run and copies its results out
 * before it is destroyed. The shown and the unseen way meet in the same reading of the results;
 * only a shown window that was not confirmed returns early. Meanwhile the window's requests are
 * passed on to the delegate, and those that need a handler or hook have no effect when it is not
 * set.
 */
#include "app/delegate/KROProductChangeConnection.h"

#include "app/mainwindow/LORMainWindowController.h"
#include "product/change/ChangeBookSelectWindowController.h"

#include <QGuiApplication>
#include <QScreen>

namespace lumora {

KROAppllicationDelegate::ChangeBookResult KROProductChangeConnection::run(int finishIndex)
{
    KROAppllicationDelegate::ChangeBookResult result;
    ChangeBookSelectWindowController window(this, finishIndex < 0 ? delegate_.mainWindowCtrl() : nullptr);
    if (finishIndex < 0) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = window.frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window.move(frame.topLeft());
        }
        result.code = window.exec();
        window.hide();
        // Not confirmed: the caller gets the window's code and no results.
        if (result.code != 1)
            return result;
    } else {
        window.setSelectFinishingInfo(finishIndex);
        window.setProcessing();
        result.code = 1;
    }
    result.userDefaultDict = window.userDefaultDict();
    // A list the window does not have is handed back as an empty one, so callers cannot tell the
    // two apart.
    result.documentArray = window.documentArray().value_or(QVariantList());
    result.convRuleArray = window.convRuleArray().value_or(QVariantList());
    return result;
}

void KROProductChangeConnection::runAlert(const QString& title, const QString& message, const QString& button)
{
    if (delegate_.alertHandler())
        delegate_.alertHandler()(title, message, button);
}

int KROProductChangeConnection::askQuestion(const QString& title, const QString& message, const QStringList& buttons)
{
    // Without a question handler the answer is 0, which looks the same as a handler returning 0.
    return delegate_.questionHandler() ? delegate_.questionHandler()(title, message, buttons) : 0;
}

void KROProductChangeConnection::openUrl(const QString& url)
{
    if (delegate_.documentHooks().openUrl)
        delegate_.documentHooks().openUrl(url);
}

QVariantMap KROProductChangeConnection::getImageInfoOfParam(const QString& name)
{
    return delegate_.getImageInfoOfParam(name);
}

std::optional<QVariantMap> KROProductChangeConnection::getBannerInfo(QStringList* vals)
{
    return delegate_.getBannerInfo(vals);
}

} // namespace lumora
