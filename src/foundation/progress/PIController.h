#pragma once

#include <QDialog>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>

class QLabel;
class QProgressBar;
class QPushButton;

namespace lumora {

// The base of every progress window: a modal window whose worker runs on a detached thread.
// Callers: create, give inputs, runModal() (which loads the window and starts the worker), then
// read getOutput(). runModal() returns 0 after OK at the end and 1 after a stopped run.
//
// Workers report progress only through requestIncrementPI / requestSetValuePI and call
// threadCheckpoint() (or read threadStateFlag()) between steps: 0 running, 1 the stop question is
// up (pause), 2 the stop was confirmed (abandon), -1 ended. Every interface change hops to the
// main thread; no lock is held across such a hop.
class PIController : public QDialog {
    Q_OBJECT
public:
    // The base's worker: called on the worker thread with the input object; its result becomes
    // the output.
    using Method = std::function<QVariant(PIController& controller, const QVariant& input)>;

    enum ThreadState : int32_t { kRunning = 0, kStopQuestion = 1, kStopConfirmed = 2, kEnded = -1 };
    static constexpr int kTipsStripHeight = 320;
    static constexpr int kTipsWidth = 550;

    explicit PIController(QWidget* parent = nullptr);
    ~PIController() override;

    // Asks every worker still running to abandon its work and waits, serving their main-thread
    // hops, until all have ended. Used when the application quits. Main thread only.
    static void stopRunningWorkersAndWait();
    // The same without waiting: each run ends as stopped when its worker next looks.
    static void stopRunningWorkers();
    // How many progress windows have a worker running.
    static int runningWorkerCount();

    // Loads the window once (awakeFromNib, then windowDidLoad, which starts the worker).
    void loadWindow();
    // Loads the window, centres it and runs it modally.
    int runModal();
    // A run that ends within `ms` ends without its window ever appearing: until then the run is
    // modal all the same (the user's input to the program's windows is held back), and only a
    // longer one shows the window. 0, the default, shows it at once.
    void setShowDelay(int ms) { showDelayMs_ = std::max(0, ms); }
    // Whether a modal run is under way, shown or not yet.
    bool isRunningModal() const { return inModal_; }
    // How many progress windows are in their modal run, their window shown or not yet.
    static int modalRunCount();

    void setObj(Method method, const QVariant& inputParam);

    // Worker side.
    QVariant getOutput() const;
    bool isCancel() const { return cancelFlag_.load(); }
    bool isStop() const { return stopPIFlag_.load(); }
    bool isRunThread() const { return runThreadFlag_.load(); }
    int32_t threadStateFlag() const { return threadStateFlag_.load(); }
    // The flag itself, for renders that poll it while they draw.
    const std::atomic<int32_t>* threadStateFlagPointer() const { return &threadStateFlag_; }
    // The stop flag itself, for transfers that end the moment it is set.
    const std::atomic<bool>* cancelFlagPointer() const { return &cancelFlag_; }
    void setCanselFlag() { cancelFlag_ = true; }
    double piMaxValue() const { return 100.0; }
    double valuePI() const { return value_.load(); }
    void requestIncrementPI(double delta);
    void requestSetValuePI(double value);
    // Pauses in 0.5-second steps while the stop question is up; false when the work is to be
    // abandoned (stop confirmed).
    bool threadCheckpoint() const;

    // Texts; they take effect at the next setControllTitlrString.
    void setWindowTitleString(const QString& text) { windowTitleString_ = text; }
    void setStateString(const QString& text) { stateString_ = text; }
    void setStateEndString(const QString& text) { stateEndString_ = text; }
    void setOKButtunTitle(const QString& text) { okButtonTitleString_ = text; }
    void setCancelButtunTitle(const QString& text) { cancelButtonTitleString_ = text; }
    // A null title hides the third button.
    void setOtherButtunTitle(const QString& text) { otherButtonTitleString_ = text; }
    void setAlertMsg(const QString& text) { stopAlertMsgString_ = text; }
    void setAlertYES(const QString& text) { stopAlertYESString_ = text; }
    void setAlertNO(const QString& text) { stopAlertNOString_ = text; }
    void setAlertText(const QString& text) { stopAlertTextString_ = text; }

    // Tips banner (main thread).
    void setHiddenOfTipsView(bool hidden);
    void cancelTipsThred();
    QString tipsLink() const;
    bool isTipsRunning() const { return threadStateFlagTips_.load(); }

    void showCancelAlert();
    void showErrorAlert();

public Q_SLOTS:
    void onOKButton();
    void onCancelButton();
    virtual void onOtherButton() {}

protected:
    virtual void awakeFromNib();
    virtual void windowDidLoad();
    virtual void setControllTitlrString();
    virtual void setControllStateEndString();
    virtual void startThread();
    virtual void runThread(const QVariant& input);
    virtual void endThread();

    // Main-thread halves of the progress reports.
    void incrementPI(double delta);
    void setValuePI(double value);

    // Starts `body` on a detached thread; the controller waits for it before it goes away.
    void launchWorker(std::function<void()> body);
    // For subclasses that run their own worker instead of a Method.
    void resetThreadFlagsForStart()
    {
        cancelFlag_ = false;
        stopPIFlag_ = false;
        runThreadFlag_ = true;
    }
    void setThreadStateFlag(int32_t state) { threadStateFlag_ = state; }
    void clearRunThreadFlag() { runThreadFlag_ = false; }
    void clearCancelAndRunThreadFlags()
    {
        cancelFlag_ = false;
        runThreadFlag_ = false;
    }
    void setOutput(const QVariant& output);
    bool isDestroying() const { return destroying_.load(); }
    // Ends the modal run with `code`; before the run has begun the code is kept for runModal().
    void finishModal(int code);
    // Runs on the tips worker thread.
    void downloadTips();
    void startTipsDownload();

    // Escape and the window's close box act like Cancel while the work runs.
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* otherButton_ = nullptr;
    QProgressBar* createStatePI_ = nullptr;
    QLabel* guidanceLabel_ = nullptr;
    QLabel* imageIcon_ = nullptr;
    QLabel* tipsView_ = nullptr;

    QString stateString_;
    QString stateEndString_;
    QString windowTitleString_;
    QString okButtonTitleString_;
    QString cancelButtonTitleString_;
    QString otherButtonTitleString_;
    QString stopAlertMsgString_;
    QString stopAlertYESString_;
    QString stopAlertNOString_;
    QString stopAlertTextString_;

private:
    static QString withFallback(QString& field);
    void applyBarValue(double value);
    bool askStopQuestion();

    Method method_;
    QVariant inputParam_;
    mutable std::mutex mutex_;  // output_, tips link, replacing the cached banner file
    QVariant output_;

    std::atomic<bool> cancelFlag_{false};
    std::atomic<bool> stopPIFlag_{false};
    std::atomic<bool> runThreadFlag_{false};
    std::atomic<bool> overWrite_{false};
    std::atomic<int32_t> threadStateFlag_{kRunning};
    std::atomic<double> value_{0.0};
    std::atomic<int> workersAlive_{0};
    std::atomic<bool> destroying_{false};

    QVariantMap tipsInfoDict_;
    std::atomic<bool> threadCancelFlagTips_{false};
    std::atomic<bool> threadStateFlagTips_{false};
    std::atomic<bool> isTipsDownload_{false};
    QString tipsLink_;

    bool loaded_ = false;
    bool inModal_ = false;
    int showDelayMs_ = 0;
    // The tips strip is shown and its download waits for the held-back window to show.
    bool tipsAwaitShow_ = false;
    static constexpr int kNoPendingCode = std::numeric_limits<int>::min();
    int pendingCode_ = kNoPendingCode;
    bool tipsHidden_ = false;
    bool tipsPressed_ = false;
};

} // namespace lumora
