// What keeps a user's work: the picture-file cache that gives the book its own copy of every
// picture placed, and the recovery question after a run that did not end properly, which comes
// before any file the command line or the desktop names.
#include "app/delegate/KROAppllicationDelegate.h"

#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "model/cache/KROImageCache.h"
#include "model/cache/KROPageCache.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"

#include <QFileInfo>
#include <QTimer>

namespace lumora {

void KROAppllicationDelegate::installPictureCache()
{
    KROImageCacheServices::setInstance(&KROImageCache::sharedInstance());
}

bool KROAppllicationDelegate::offerRecovery()
{
    // Files handed over while the question is up wait for its answer like those named at start.
    bool recovered = false;
    // A book begun at start was begun only over an empty page cache, which it now fills.
    if (!startupOpen_ && KROPageCache::existCashData()) {
        const int answer = askQuestion(localizedString(QStringLiteral("STR_COMMON_TITLE")),
                                       localizedString(QStringLiteral("STR_WARNING_UNJUST_END")),
                                       {localizedString(QStringLiteral("STR_COMMON_YES_BTN")),
                                        localizedString(QStringLiteral("STR_COMMON_NO_BTN"))});
        recovered = answer == 0 && hooks_.rebuildFromPageCache();
    }
    launchFinished_ = true;
    if (!recovered)
        return false;
    // The recovered book was never saved as it stands: every close asks before it goes.
    if (album_)
        album_->setEditedFlag();
    // The user chose the book that was being made; files named at start are not opened over it.
    if (!filesHandedAtStart_.isEmpty())
        KROUtilsPaths::writeKROLog(QStringLiteral("recovered book kept; not opened: ") +
                                   filesHandedAtStart_.join(QStringLiteral(", ")));
    filesHandedAtStart_.clear();
    NotificationCenter::defaultCenter().post(QStringLiteral("OpenPage"), QVariantList{0});
    NotificationCenter::defaultCenter().post(QStringLiteral("ChangeToEditView"));
    return true;
}

bool KROAppllicationDelegate::openFilesHandedAtStart()
{
    const QStringList files = std::exchange(filesHandedAtStart_, {});
    bool opened = false;
    for (const QString& file : files)
        opened = openFile(file) || opened;
    // An open begun for a file that did not get as far as its open gives its book up.
    dropStartupOpen();
    // A file that was taken but did not open leaves the starting state to the caller.
    return opened && album_;
}

void KROAppllicationDelegate::filesHandedOver(const QStringList& files)
{
    handOversWaiting_ += files;
    openHandOversWhenFree();
}

// A modal window (the news, an alert, a progress window) would have the book refused: the
// hand-over waits for it to close, looked for a few times a second, so no book is dropped.
void KROAppllicationDelegate::openHandOversWhenFree()
{
    const bool blocked = launchFinished_ && hooks_.isModalRunning && hooks_.isModalRunning() &&
                         !(hooks_.isProductSelectionOpen && hooks_.isProductSelectionOpen());
    if (blocked) {
        if (!handOverTimer_) {
            handOverTimer_ = std::make_unique<QTimer>();
            handOverTimer_->setInterval(250);
            QObject::connect(handOverTimer_.get(), &QTimer::timeout, [this] { openHandOversWhenFree(); });
        }
        handOverTimer_->start();
        return;
    }
    if (handOverTimer_)
        handOverTimer_->stop();
    // What cannot be a book (missing, unreadable, of another kind) is said once, all together,
    // and never closes the book that is open.
    QStringList openable;
    QStringList refused;
    for (const QString& file : std::exchange(handOversWaiting_, {})) {
        const QFileInfo info(file);
        const QString extension = info.suffix().toLower();
        const bool book = extension == QLatin1String("kvd") || extension == QLatin1String("kvp") ||
                          extension == QLatin1String("lortemplate");
        (book && info.isFile() && info.isReadable() ? openable : refused).append(file);
    }
    if (!refused.isEmpty() && alertHandler_) {
        constexpr qsizetype kListed = 20;
        QStringList listed = refused.mid(0, kListed);
        if (refused.size() > kListed)
            listed.append(localizedString(QStringLiteral("STR_APPLICATION_HANDED_OVER_MORE")).replace(
                QStringLiteral("%@"), QString::number(refused.size() - kListed)));
        alertHandler_(localizedString(QStringLiteral("STR_APPLICATION_HANDED_OVER_UNOPENABLE_TITLE")),
                      localizedString(QStringLiteral("STR_APPLICATION_HANDED_OVER_UNOPENABLE_MSG"))
                          .replace(QStringLiteral("%@"), listed.join(QLatin1Char('\n'))),
                      localizedString(QStringLiteral("STR_COMMON_OK_BTN")));
    }
    for (const QString& file : std::as_const(openable))
        openFile(file);
    if (mainWindowCtrl_ && album_) {
        mainWindowCtrl_->show();
        mainWindowCtrl_->raise();
        mainWindowCtrl_->activateWindow();
    }
}

} // namespace lumora
