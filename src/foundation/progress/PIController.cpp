/*
 * Runs one piece of work on a detached thread behind a modal window, with a bar, a stop question
 * and an optional picture strip. Loading the window starts the worker. Its result is stored under
 * the mutex, and a last hop to the main thread either closes the window or enables OK. The two
 * sides talk through atomic flags: the buttons set them, and the worker reads them between its
 * steps. A second detached thread fetches the strip's picture under its own pair of flags. Both
 * threads use the controller directly, so the destructor waits for them.
 */
#include "foundation/progress/PIController.h"

#include "foundation/codec/KROSha256.h"
#include "foundation/utils/KROUtilsPaths.h"

#include "foundation/AppServices.h"
#include "foundation/progress/WorkerRuns.h"
#include "platform/MainThread.h"
#include "platform/SafePath.h"
#include "platform/StandardFolders.h"
#include "platform/Strings.h"
#include "platform/net/HttpClient.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

namespace lumora {

namespace {

constexpr int kWindowWidth = 590;
constexpr int kWindowHeight = 150;  // without the tips strip
// The place of the buttons while the strip is folded away. With the strip they stand at 106 + 320
// = 426.
constexpr int kButtonsTop = 106;
constexpr int kTipsTop = 100;
// The bar runs in hundredths so that fractional reports add up.
constexpr int kBarScale = 100;
constexpr qint64 kMaxBannerBytes = 16ll * 1024 * 1024;

// Serialises tips stops across every progress window.
std::mutex s_stopTopImageThreadMutex;

const QString kNoString = QStringLiteral("No String...");

// Progress windows in their modal run (main thread only).
int s_modalRuns = 0;

// While a progress window's run is modal and its window not yet shown, the user's input to
// the program's windows is dropped, as the shown window's modality would.
class HeldInput : public QObject {
public:
    explicit HeldInput(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~HeldInput() override { qApp->removeEventFilter(this); }

protected:
    // Returning true drops the event. Only spontaneous events, those coming from the window
    // system, are candidates, so events the program sends itself still arrive.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A shown window, or an alert over the run, holds the input by its own modality.
        if (!event->spontaneous() || (window_ && window_->isVisible()) || QApplication::activeModalWidget())
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::Close:
            // Input passes through the window object before it reaches a widget, so both kinds are
            // matched.
            return watched->isWidgetType() || watched->isWindowType();
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> window_;
};


// A checksum that is not 64 characters long, the hex form of a SHA-256, never matches. An entry
// without a checksum is therefore refused, as is a file whose digest comes back empty.
bool digestMatches(const QString& path, const QString& checksum)
{
    if (checksum.size() != 64)
        return false;
    const QString digest = KROSha256::getFileSha256(path);
    return !digest.isEmpty() && digest.compare(checksum, Qt::CaseInsensitive) == 0;
}

bool isHttpsAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
           && !url.host().isEmpty();
}

// Runs the main thread's events until `done` holds.
void spinUntil(const std::function<bool()>& done)
{
    if (done())
        return;
    // Off the main thread a plain sleep will do. On the main thread the wait must run an event
    // loop, because the awaited worker may itself be waiting for a hop to be served here, and a
    // blocking wait would then hold both for good.
    if (!isMainThread()) {
        while (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return;
    }
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // The condition is polled every 10 ms, so whoever makes it true need not wake this loop.
        if (done())
            loop.quit();
    });
    poll.start(10);
    loop.exec();
}

} // namespace

namespace {

// The progress windows alive; only touched on the main thread.
std::vector<PIController*>& livePIControllers()
{
    static std::vector<PIController*> controllers;
    return controllers;
}

} // namespace

PIController::PIController(QWidget* parent) : QDialog(parent)
{
    livePIControllers().push_back(this);
    setModal(true);
    // The window is built with the strip unfolded, 150 + 320 = 470 high, which agrees with
    // tipsHidden_ starting as false. awakeFromNib then folds it through setHiddenOfTipsView.
    setFixedSize(kWindowWidth, kWindowHeight + kTipsStripHeight);

    imageIcon_ = new QLabel(this);
    imageIcon_->setObjectName(QStringLiteral("imageIcon"));
    imageIcon_->setGeometry(20, 20, 48, 48);
    imageIcon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));

    guidanceLabel_ = new QLabel(this);
    guidanceLabel_->setObjectName(QStringLiteral("guidanceLabel"));
    guidanceLabel_->setGeometry(80, 14, 490, 44);
    guidanceLabel_->setWordWrap(true);
    guidanceLabel_->setTextFormat(Qt::PlainText);

    createStatePI_ = new QProgressBar(this);
    createStatePI_->setObjectName(QStringLiteral("createStatePI"));
    createStatePI_->setGeometry(80, 62, 490, 20);
    createStatePI_->setTextVisible(false);

    tipsView_ = new QLabel(this);
    tipsView_->setObjectName(QStringLiteral("tipsView"));
    tipsView_->setGeometry(20, kTipsTop, kTipsWidth, kTipsStripHeight);
    tipsView_->setAlignment(Qt::AlignCenter);
    tipsView_->setFrameShape(QFrame::StyledPanel);
    // A label has no click signal, so eventFilter puts clicks together from its mouse events.
    tipsView_->installEventFilter(this);

    const int buttonsTop = kButtonsTop + kTipsStripHeight;
    otherButton_ = new QPushButton(this);
    otherButton_->setObjectName(QStringLiteral("otherButton"));
    otherButton_->setGeometry(20, buttonsTop, 120, 30);
    cancelButton_ = new QPushButton(this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    cancelButton_->setGeometry(340, buttonsTop, 110, 30);
    okButton_ = new QPushButton(this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setGeometry(460, buttonsTop, 110, 30);
    okButton_->setDefault(true);

    connect(okButton_, &QPushButton::clicked, this, &PIController::onOKButton);
    connect(cancelButton_, &QPushButton::clicked, this, &PIController::onCancelButton);
    connect(otherButton_, &QPushButton::clicked, this, &PIController::onOtherButton);
}

PIController::~PIController()
{
    // Set before any waiting: hops served during the wait see it and leave the interface and
    // endThread alone, as the subclass part of the object is already gone.
    destroying_ = true;
    std::erase(livePIControllers(), this);
    if (workersAlive_.load() > 0) {
        // Leaving while a worker runs: ask it to abandon the work and serve its hops until it is gone.
        stopPIFlag_ = true;
        cancelFlag_ = true;
        threadStateFlag_ = kStopConfirmed;
        spinUntil([this] { return workersAlive_.load() == 0; });
    }
    // The tips thread is not counted in workersAlive_, so it needs this wait of its own.
    cancelTipsThred();
}

void PIController::stopRunningWorkers()
{
    for (PIController* controller : livePIControllers()) {
        if (controller->workersAlive_.load() == 0)
            continue;
        // The confirmed state also releases a worker paused in threadCheckpoint, and cancelFlag_
        // makes endThread finish the run with code 1.
        controller->stopPIFlag_ = true;
        controller->cancelFlag_ = true;
        controller->threadStateFlag_ = kStopConfirmed;
    }
}

void PIController::stopRunningWorkersAndWait()
{
    // A copy: a window may go away while the hops are served.
    const std::vector<PIController*> controllers = livePIControllers();
    stopRunningWorkers();
    for (PIController* controller : controllers) {
        QPointer<PIController> guard(controller);
        // The guard is tested before the counter is read, so the pointer is not followed once the
        // controller has gone.
        std::atomic<int>* alive = &controller->workersAlive_;
        spinUntil([&guard, alive] { return !guard || alive->load() == 0; });
    }
}

int PIController::runningWorkerCount()
{
    int count = 0;
    for (PIController* controller : livePIControllers())
        count += controller->workersAlive_.load() > 0 ? 1 : 0;
    return count;
}

void PIController::loadWindow()
{
    if (loaded_)
        return;
    // Set before the hooks run, so loading again, from a hook or from a later runModal, does not
    // start a second worker.
    loaded_ = true;
    awakeFromNib();
    windowDidLoad();
}

int PIController::runModal()
{
    loadWindow();
    // The run may have finished before it became modal, for instance when loadWindow was called
    // earlier. Its code is handed out once and the window does not open.
    if (pendingCode_ != kNoPendingCode) {
        const int code = pendingCode_;
        pendingCode_ = kNoPendingCode;
        return code;
    }
    const QWidget* anchor = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = anchor ? anchor->frameGeometry()
                              : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                  : QRect());
    // Centres on the parent's window, or else on the primary screen. In an area of 1920 x 1080 at
    // the origin, a 590 x 150 window goes to (959 - 294, 539 - 74) = (665, 465).
    if (area.isValid())
        move(area.center() - rect().center());
    inModal_ = true;
    ++s_modalRuns;
    int code = 0;
    if (showDelayMs_ > 0) {
        // Modal as exec() is, with the window held back: the user's input goes nowhere until
        // the run ends or the window shows and takes over.
        setWindowModality(Qt::ApplicationModal);
        QEventLoop loop;
        // finishModal calls done(), which emits finished and stores the code that result() returns
        // below.
        const QMetaObject::Connection ended = connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
        HeldInput held(this);
        // Having this object as its context, the timer does not fire once the controller is
        // destroyed.
        QTimer::singleShot(showDelayMs_, this, [this] {
            // Work that has ended (its alert may be up) needs no window any more.
            if (!inModal_ || isVisible() || threadStateFlag_.load() == kEnded)
                return;
            if (std::exchange(tipsAwaitShow_, false))
                startTipsDownload();
            show();
        });
        loop.exec(QEventLoop::DialogExec);
        disconnect(ended);
        code = result();
    } else {
        code = exec();
    }
    --s_modalRuns;
    inModal_ = false;
    return code;
}

int PIController::modalRunCount() { return s_modalRuns; }

void PIController::finishModal(int code)
{
    // done() ends whichever loop runModal is in. Outside a modal run there is no loop to end, so
    // the code waits in pendingCode_.
    if (inModal_) {
        done(code);
        return;
    }
    pendingCode_ = code;
    setResult(code);
    hide();
}

// Call this before the window loads, since startThread takes both values then. The worker calls
// method_ straight from the member, so it must not be replaced while a run is under way.
void PIController::setObj(Method method, const QVariant& inputParam)
{
    method_ = std::move(method);
    inputParam_ = inputParam;
}

QVariant PIController::getOutput() const
{
    // The worker may be storing its result at this moment, so the copy is taken under the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
}

void PIController::setOutput(const QVariant& output)
{
    std::lock_guard<std::mutex> lock(mutex_);
    output_ = output;
}

QString PIController::tipsLink() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return tipsLink_;
}

QString PIController::withFallback(QString& field)
{
    // The placeholder is written into the field itself, so the field is no longer empty
    // afterwards.
    if (field.isEmpty())
        field = kNoString;
    return field;
}

void PIController::awakeFromNib()
{
    isTipsDownload_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tipsLink_.clear();
    }
    threadCancelFlagTips_ = false;
    threadStateFlagTips_ = false;

    // The bar counts from 0 to 100 x 100 = 10000.
    createStatePI_->setRange(0, int(piMaxValue()) * kBarScale);
    applyBarValue(0.0);
    okButton_->setEnabled(false);
    cancelButton_->setEnabled(true);
    otherButton_->setEnabled(false);
    // Each window starts with the strip folded. A subclass that wants it unfolds it after this
    // step.
    setHiddenOfTipsView(true);
    setControllTitlrString();
}

// The worker starts only after awakeFromNib has reset the bar. It writes value_ from its own
// thread, and a later reset would wipe out its first report.
void PIController::windowDidLoad() { startThread(); }

void PIController::setControllTitlrString()
{
    setWindowTitle(withFallback(windowTitleString_));
    okButton_->setText(withFallback(okButtonTitleString_));
    cancelButton_->setText(withFallback(cancelButtonTitleString_));
    guidanceLabel_->setText(withFallback(stateString_));
    // This title gets no placeholder: an empty one means there is no third button.
    if (otherButtonTitleString_.isEmpty()) {
        otherButton_->hide();
    } else {
        otherButton_->setText(otherButtonTitleString_);
        otherButton_->show();
    }
}

void PIController::setControllStateEndString() { guidanceLabel_->setText(withFallback(stateEndString_)); }

void PIController::startThread()
{
    // The flags are reset before the launch, so the worker cannot see a stop left from an earlier
    // run.
    cancelFlag_ = false;
    stopPIFlag_ = false;
    runThreadFlag_ = true;
    // Without a method the run still counts as under way although no worker exists. A confirmed
    // Cancel then ends it through the last check in onCancelButton.
    if (!method_)
        return;
    overWrite_ = false;
    threadStateFlag_ = kRunning;
    const QVariant input = inputParam_;
    launchWorker([this, input] { runThread(input); });
}

void PIController::launchWorker(std::function<void()> body)
{
    // Counted before the thread exists, so a destructor running right after the launch already
    // waits for it.
    workersAlive_.fetch_add(1);
    WorkerRuns::workerWillStart();
    std::thread(
        [this](std::function<void()> work) {
            work();
            // Whatever the body captured is released here, while the controller is still certain
            // to exist.
            work = nullptr;
            WorkerRuns::workerDidEnd();
            // The last touch of the controller: after this it may be gone.
            workersAlive_.fetch_sub(1);
        },
        std::move(body))
        .detach();
}

void PIController::runThread(const QVariant& input)
{
    // The result is stored before the end step, so whoever reads the output once the run is over
    // finds it. The lock is dropped before the hop, because the main thread may want it in
    // getOutput.
    QVariant result = method_ ? method_(*this, input) : QVariant();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        output_ = std::move(result);
    }
    runOnMainThreadAndWait([this] {
        if (!destroying_)
            endThread();
    });
}

// A stopped run closes at once with code 1. A completed one stays open with a full bar until OK
// gives 0. cancelFlag_ is cleared either way, so afterwards the caller tells a stopped run by the
// code from runModal, not by isCancel().
void PIController::endThread()
{
    if (cancelFlag_) {
        finishModal(1);
    } else {
        okButton_->setEnabled(true);
        cancelButton_->setEnabled(false);
        otherButton_->setEnabled(true);
        applyBarValue(piMaxValue());
        setControllStateEndString();
    }
    cancelFlag_ = false;
    runThreadFlag_ = false;
    threadStateFlag_ = kEnded;
}

bool PIController::threadCheckpoint() const
{
    // After the answer the worker may sleep for up to half a second more. Any state but a
    // confirmed stop returns true, kEnded included.
    while (threadStateFlag_.load() == kStopQuestion)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return threadStateFlag_.load() != kStopConfirmed;
}

void PIController::requestIncrementPI(double delta)
{
    // Reports made while the stop question is up are dropped, not kept for later, so an increment
    // made then is lost from the total.
    if (!runThreadFlag_ || stopPIFlag_)
        return;
    // Checked again on the main thread: the question may have come up while the hop waited.
    runOnMainThreadAndWait([this, delta] {
        if (runThreadFlag_ && !stopPIFlag_ && !destroying_)
            incrementPI(delta);
    });
}

void PIController::requestSetValuePI(double value)
{
    if (!runThreadFlag_ || stopPIFlag_)
        return;
    // Stored from the worker's thread at once, so valuePI() is up to date before the bar has
    // moved.
    value_ = std::clamp(value, 0.0, piMaxValue());
    // The bar follows without the worker waiting: the window's thread may be busy drawing (a
    // book's window coming up under its opening), and the work would stand still meanwhile.
    // Checked again on the main thread: the question may have come up meanwhile.
    runOnMainThread([self = QPointer<PIController>(this), value] {
        if (self && self->runThreadFlag_ && !self->stopPIFlag_ && !self->destroying_)
            self->applyBarValue(value);
    });
}

// Reading and then writing value_ is two steps, so this belongs on the main thread, where other
// changes of the bar cannot come in between.
void PIController::incrementPI(double delta) { applyBarValue(value_.load() + delta); }

void PIController::setValuePI(double value)
{
    runOnMainThread([self = QPointer<PIController>(this), value] {
        if (self)
            self->applyBarValue(value);
    });
}

void PIController::applyBarValue(double value)
{
    // Reports past the end are cut off: 98 plus 5 gives 100. A value of 33.33 sets the bar to
    // 3333.
    value = std::clamp(value, 0.0, piMaxValue());
    value_ = value;
    createStatePI_->setValue(int(std::lround(value * kBarScale)));
}

void PIController::onOKButton() { finishModal(0); }

bool PIController::askStopQuestion()
{
    QMessageBox box(this);
    box.setObjectName(QStringLiteral("PIStopQuestion"));
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(localizedString(QStringLiteral("STR_PRG_STOP_TITLE")));
    box.setText(localizedString(QStringLiteral("STR_PRG_STOP_TITLE")));
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(localizedString(QStringLiteral("STR_PRG_STOP_MSG")));
    QPushButton* yes = box.addButton(localizedString(QStringLiteral("STR_PRG_STOP_YES_BTN")), QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(localizedString(QStringLiteral("STR_PRG_STOP_NO_BTN")), QMessageBox::RejectRole);
    yes->setObjectName(QStringLiteral("yesButton"));
    no->setObjectName(QStringLiteral("noButton"));
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    // This runs a nested event loop, so hops from the worker are served while the question is up,
    // and the run may even end meanwhile.
    box.exec();
    // Escape or closing the box counts as the "no" button, so only a press of "yes" stops the
    // work.
    return box.clickedButton() == yes;
}

void PIController::onCancelButton()
{
    // Both are set before the question appears: the first holds back progress reports, the second
    // pauses the worker at its next checkpoint.
    stopPIFlag_ = true;
    threadStateFlag_ = kStopQuestion;
    const bool stop = askStopQuestion();
    if (stop) {
        // Read only after the question has closed, since endThread may have run underneath it and
        // cleared the flag.
        if (runThreadFlag_) {
            cancelFlag_ = true;
            // This also turns reject() off, so Escape cannot bring the question up again while the
            // worker winds down.
            cancelButton_->setEnabled(false);
            guidanceLabel_->setText(localizedString(QStringLiteral("STR_PRG_MESSAGE_STOP")));
            threadStateFlag_ = kStopConfirmed;
        } else {
            // The worker ended while the question was up; its end step already ran.
            threadStateFlag_ = kEnded;
        }
    } else {
        threadStateFlag_ = runThreadFlag_ ? kRunning : kEnded;
    }
    stopPIFlag_ = false;
    // Without a worker nothing would ever run the end step and the window could not be left.
    if (stop && runThreadFlag_ && workersAlive_.load() == 0)
        endThread();
}

void PIController::reject()
{
    // In any other state the request is ignored: a finished run is left through OK.
    if (runThreadFlag_ && cancelButton_->isEnabled())
        onCancelButton();
}

// Unlike onCancelButton, this does not touch the thread state: the worker is not paused,
// threadCheckpoint keeps returning true, and the stop shows only through cancelFlag_.
void PIController::showCancelAlert()
{
    if (askStopQuestion()) {
        cancelFlag_ = true;
        cancelButton_->setEnabled(false);
        guidanceLabel_->setText(localizedString(QStringLiteral("STR_PRG_MESSAGE_STOP")));
    }
}

void PIController::showErrorAlert()
{
    QMessageBox box(this);
    box.setObjectName(QStringLiteral("PIErrorAlert"));
    box.setIcon(QMessageBox::Critical);
    box.setWindowTitle(localizedString(QStringLiteral("STR_PRG_ERR_EXPORT_JPEG_TITLE")));
    box.setText(localizedString(QStringLiteral("STR_PRG_ERR_EXPORT_JPEG_TITLE")));
    box.setInformativeText(localizedString(QStringLiteral("STR_PRG_ERR_EXPORT_JPEG_MSG")));
    box.addButton(localizedString(QStringLiteral("STR_PRG_ERR_EXPORT_JPEG_OK_BTN")), QMessageBox::AcceptRole);
    box.exec();
}

void PIController::setHiddenOfTipsView(bool hidden)
{
    // The shift below is relative, so asking twice for the same state must not move the buttons
    // again.
    if (hidden == tipsHidden_)
        return;
    // Folding moves the buttons from 426 to 106 and shrinks the window from 470 to 150; unfolding
    // does the reverse.
    const int shift = hidden ? -kTipsStripHeight : kTipsStripHeight;
    for (QPushButton* button : {okButton_, cancelButton_, otherButton_})
        button->move(button->x(), button->y() + shift);
    setFixedSize(width(), height() + shift);
    tipsHidden_ = hidden;
    if (!hidden) {
        // An earlier download must be gone first, as the next one uses the same two flags.
        cancelTipsThred();
        // A window held back asks for its tips once it shows: a run that ends before that never
        // waits on the service for them.
        tipsAwaitShow_ = showDelayMs_ > 0 && !isVisible();
        if (!tipsAwaitShow_)
            startTipsDownload();
        tipsView_->show();
    } else {
        // Folding the strip before a held-back window shows also withdraws the download that was
        // waiting for it.
        tipsAwaitShow_ = false;
        tipsView_->hide();
    }
    update();
}

void PIController::startTipsDownload()
{
    // Raised before the thread starts, so a cancelTipsThred right after this already finds
    // something to wait for.
    threadStateFlagTips_ = true;
    threadCancelFlagTips_ = false;
    std::thread([this] { downloadTips(); }).detach();
}

void PIController::downloadTips()
{
    // Declared first so that it runs last: once the flag is clear the controller may be gone.
    struct ClearRunning {
        std::atomic<bool>& flag;
        ~ClearRunning() { flag = false; }
    } clearRunning{threadStateFlagTips_};

    if (threadCancelFlagTips_) {
        threadCancelFlagTips_ = false;
        return;
    }
    AppServices* services = AppServices::instance();
    if (!services)
        return;
    // The flag ends the query too, so a closing window never waits on the service.
    const QVariantMap info = services->getNewsInfo(QStringLiteral("tips"), &threadCancelFlagTips_);
    if (info.isEmpty())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tipsInfoDict_ = info;
    }
    const QString link = info.value(QStringLiteral("link")).toString();
    const QString img = info.value(QStringLiteral("img")).toString();
    const QString checksum = info.value(QStringLiteral("checksum")).toString();
    if (img.isEmpty())
        return;

    const QString folder = KROUtilsPaths::bannerImageRootFolderPath();
    // mkdir creates only the last level, so the folder above must already exist or there is no
    // banner.
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder))
        return;
    // The service names the file: one plain component inside the banner folder, nothing else.
    const QString name = QUrl(img).fileName();
    const std::optional<QString> cachedPath = safeJoinPath(folder, name);
    // The download goes to a name of its own beside the cached file, which stays untouched until
    // the new one has passed its digest check.
    const std::optional<QString> tempPath = safeJoinPath(folder, QStringLiteral("temp_") + name);
    if (!cachedPath || !tempPath)
        return;

    // The cached file is hashed on each run. A match saves the transfer, while a changed checksum
    // from the service makes the old picture fail and fetches the new one.
    bool verified = QFileInfo(*cachedPath).isFile() && digestMatches(*cachedPath, checksum);
    if (!verified && !threadCancelFlagTips_) {
        isTipsDownload_ = true;
        net::HttpOptions options;
        options.timeoutMs = 5000;
        options.bypassCache = true;
        options.maxResponseBytes = kMaxBannerBytes;
        const net::HttpResponse reply =
            net::HttpClient(options).download(img, *tempPath, {}, &threadCancelFlagTips_);
        if (reply.ok() && !threadCancelFlagTips_ && digestMatches(*tempPath, checksum)) {
            std::lock_guard<std::mutex> lock(mutex_);
            // QFile::rename does not overwrite an existing file, so the old picture has to go
            // first.
            QFile::remove(*cachedPath);
            verified = QFile::rename(*tempPath, *cachedPath);
        }
        // Clears away a failed, cancelled or mismatching download. After a successful rename
        // nothing is left under this name.
        QFile::remove(*tempPath);
        isTipsDownload_ = false;
    }
    if (!verified || threadCancelFlagTips_)
        return;

    // Decoding and scaling use QImage, which may be used off the main thread. The QPixmap is made
    // inside the hop because pixmaps belong to the interface thread.
    QImage picture(*cachedPath);
    if (picture.isNull())
        return;
    const QImage banner = picture.scaled(kTipsWidth, kTipsStripHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Capturing the local picture by reference works because this thread waits until the hop is
    // done.
    runOnMainThreadAndWait([this, &banner] {
        if (!destroying_)
            tipsView_->setPixmap(QPixmap::fromImage(banner));
    });
    // The link is stored only after the picture is in place, so a click before that opens nothing.
    // A link that is not https is not kept, and the banner is then just a picture.
    if (isHttpsAddress(link)) {
        std::lock_guard<std::mutex> lock(mutex_);
        tipsLink_ = link;
    }
}

void PIController::cancelTipsThred()
{
    {
        // Testing and setting the flag happen as one step under this lock, so only one caller
        // takes on the stop.
        std::lock_guard<std::mutex> lock(s_stopTopImageThreadMutex);
        if (!threadStateFlagTips_ || threadCancelFlagTips_)
            return;
        threadCancelFlagTips_ = true;
    }
    // The wait serves the worker's hops, so no lock is held across it.
    spinUntil([this] { return !threadStateFlagTips_.load(); });
    threadCancelFlagTips_ = false;
}

bool PIController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tipsView_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Remembers whether the press began here with the left button; any other button clears
            // it.
            tipsPressed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            break;
        case QEvent::MouseButtonDblClick:
            // The second click of a double click opens nothing.
            tipsPressed_ = false;
            break;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A click needs the release inside the strip too, so dragging off before letting go
            // cancels it.
            const bool click = tipsPressed_ && tipsView_->rect().contains(mouse->position().toPoint());
            tipsPressed_ = false;
            const QString link = tipsLink();
            if (click && isHttpsAddress(link))
                QDesktopServices::openUrl(QUrl(link));
            break;
        }
        default:
            break;
        }
    }
    // The event is only observed here and then passed on as usual.
    return QDialog::eventFilter(watched, event);
}

} // namespace lumora
