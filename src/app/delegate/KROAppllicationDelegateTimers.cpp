// The two timers of an open book: the ship-date refresh and the save reminder, with the
// optimisation question the reminder and the save commands ask.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "platform/Strings.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace lumora {

namespace {

// Two repeating timers run while an album is open: an hourly one that refreshes the ship date
// through docHooks_, and a configurable one that leads to saveAlbumObject. When the second fires
// while the user is typing or dragging, a third, short timer polls until the editor is idle and
// then saves. Waking the machine triggers the same work at once for whichever timers are running.
// The timers are created on first start and reused afterwards, so stopping one keeps the object.
constexpr int kShipDateIntervalMs = 3600 * 1000;
constexpr int kRetryIntervalMs = 3000;

QString timerText(const char* key) { return localizedString(QLatin1String(key)); }

} // namespace

bool KROAppllicationDelegate::isShipDateTimerRunning() const { return shipDateTimer_ && shipDateTimer_->isActive(); }

bool KROAppllicationDelegate::isOptimisationNoticeTimerRunning() const
{
    return optimisationTimer_ && optimisationTimer_->isActive();
}

bool KROAppllicationDelegate::isRetryTimerRunning() const { return retryTimer_ && retryTimer_->isActive(); }

// The argument is ignored, and stopping a timer does not remove the observer; the observingWake
// flags decide whether a wake has any effect.
void KROAppllicationDelegate::observeWake(bool)
{
    // One observation of the wake notification serves both timers; each reaction checks whether
    // its timer runs.
    if (wakeObserver_.has_value())
        return;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    wakeObserver_.emplace(center, center.addObserver(QLatin1String(kDidWakeNotification),
                                                     [this](const Notification&) { handleDidWake(); }));
}

void KROAppllicationDelegate::startShipDateTimer()
{
    if (shipDateTimer_)
        shipDateTimer_->stop();
    if (!shipDateTimer_) {
        shipDateTimer_ = new QTimer;
        QObject::connect(shipDateTimer_, &QTimer::timeout, [this] { docHooks_.updateShipDate(false); });
    }
    // The first timeout comes only after a full hour, so the date is also refreshed once right
    // away.
    shipDateTimer_->start(kShipDateIntervalMs);
    docHooks_.updateShipDate(false);
    observingWakeShip_ = true;
    observeWake(true);
}

void KROAppllicationDelegate::stopShipDateTimer()
{
    if (shipDateTimer_)
        shipDateTimer_->stop();
    // Stopping passes true, where the start, the hourly tick and the wake pass false.
    docHooks_.updateShipDate(true);
    observingWakeShip_ = false;
}

void KROAppllicationDelegate::startOptimisationNoticeTimer()
{
    // This also cancels a retry left over from the previous run and clears the wake flag, which is
    // set again below.
    stopOptimisationNoticeTimer();
    if (!optimisationTimer_) {
        optimisationTimer_ = new QTimer;
        QObject::connect(optimisationTimer_, &QTimer::timeout, [this] { optimisationNoticeFired(); });
    }
    qint64 seconds = defaultConfigurationIntData(QStringLiteral("CAUTION_LIMIT_RATIO"), QStringLiteral("OPTIMISATION_TIME"));
    // A zero or negative setting falls back to half an hour.
    if (seconds <= 0)
        seconds = 1800;
    // The product is computed in 64 bits and capped because QTimer takes an int: 1800 s gives
    // 1,800,000 ms, while 3,000,000 s would give 3,000,000,000 and is cut to 2,147,483,647.
    optimisationTimer_->start(int(std::min<qint64>(seconds * 1000, std::numeric_limits<int>::max())));
    observingWakeNotice_ = true;
    observeWake(true);
}

void KROAppllicationDelegate::stopOptimisationNoticeTimer()
{
    if (optimisationTimer_)
        optimisationTimer_->stop();
    if (retryTimer_)
        retryTimer_->stop();
    observingWakeNotice_ = false;
}

bool KROAppllicationDelegate::isEditorIdle() const
{
    if (docHooks_.isTextEditing && docHooks_.isTextEditing())
        return false;
    if (album_) {
        // Without a window, or with a negative page number, page 0 is checked for a drag.
        const qint64 shown = mainWindowCtrl_ ? mainWindowCtrl_->getPageNum() : -1;
        const KROPageObject* page = album_->getPageObjectAtPage(shown >= 0 ? shown : 0);
        if (page && page->draggingObject())
            return false;
    }
    if (docHooks_.isTabDraggingObject && docHooks_.isTabDraggingObject())
        return false;
    return true;
}

void KROAppllicationDelegate::startRetryTimer()
{
    // One retry timer serves every busy firing: a second firing while it runs adds nothing.
    if (!retryTimer_) {
        retryTimer_ = new QTimer;
        QObject::connect(retryTimer_, &QTimer::timeout, [this] {
            // The timer repeats, so a busy tick just returns and the next one tries again three
            // seconds later.
            if (!isEditorIdle())
                return;
            // Stopped before saving, so no further tick can start a second save should the save
            // run an event loop.
            retryTimer_->stop();
            saveAlbumObject(false);
        });
    }
    if (!retryTimer_->isActive())
        retryTimer_->start(kRetryIntervalMs);
}

void KROAppllicationDelegate::optimisationNoticeFired()
{
    if (!album_)
        return;
    if (isEditorIdle())
        saveAlbumObject(false);
    else
        startRetryTimer();
}

void KROAppllicationDelegate::handleDidWake()
{
    if (!album_)
        return;
    if (observingWakeShip_ && isShipDateTimerRunning())
        docHooks_.updateShipDate(false);
    if (observingWakeNotice_ && isOptimisationNoticeTimerRunning())
        saveAlbumObject(false);
}

// Returns true for the first two buttons (answers 0 and 1), and false for any other answer or when
// the question is already showing.
bool KROAppllicationDelegate::guidanceOfOptimization(bool askedBySaveCommand)
{
    if (questionShowing_)
        return false;
    const QString title = askedBySaveCommand ? timerText("STR_FILE_TITL_PROJ_SAVE") : timerText("STR_COMMON_NOTICE");
    const QString message = askedBySaveCommand ? timerText("STR_OPTIMISATION_MESSAGE2")
                                               : timerText("STR_OPTIMISATION_MESSAGE1") + QStringLiteral("\n\n") +
                                                     timerText("STR_OPTIMISATION_MESSAGE2");
    const QStringList buttons{timerText("STR_OPTIMISATION_BTN_SAVE"), timerText("STR_OPTIMISATION_BTN_TITLE"),
                              askedBySaveCommand ? timerText("STR_COMMON_CANCEL_BTN")
                                                 : timerText("STR_OPTIMISATION_BTN_NOT_DO_NOW")};
    questionShowing_ = true;
    const int answer = askQuestion(title, message, buttons);
    if (answer == 1)
        docHooks_.runOptimizeAllPages();
    // Cleared only after the optimisation has run, so a request arriving during it is turned away
    // too.
    questionShowing_ = false;
    return answer == 0 || answer == 1;
}

} // namespace lumora
