/*
 * Downloads one material file on a worker thread while a progress window shows the percentage and
 * offers a cancel button. The caller sets the address, destination and checksum, then startThread
 * launches the worker; runThread stores the result and has endThread close the window on the main
 * thread. Cancelling only raises flags: the transfer watches cancelTransfer_, and the window stays
 * until the worker comes back.
 */
#include "materials/download/LORDownloadMaterialPIController.h"

#include "foundation/utils/KROUtilsFiles.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"
#include "platform/net/HttpClient.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <filesystem>

namespace lumora {

namespace {

constexpr int kConnectTimeoutMs = 5000;
// Material files are pictures, page data and template projects.
constexpr qint64 kMaxMaterialBytes = 512ll * 1024 * 1024;

QString text(const char* key) { return localizedString(QString::fromUtf8(key)); }

} // namespace

LORDownloadMaterialPIController::LORDownloadMaterialPIController(QWidget* parent) : PIController(parent)
{
    setObjectName(QStringLiteral("LORDownloadMaterialPIController"));
    // Cancelling a download asks nothing.
    disconnect(cancelButton_, &QPushButton::clicked, this, &PIController::onCancelButton);
    connect(cancelButton_, &QPushButton::clicked, this, &LORDownloadMaterialPIController::onMaterialCancelButton);
}

LORDownloadMaterialPIController::~LORDownloadMaterialPIController()
{
    // The base waits for the worker; the transfer must let go first.
    cancelTransfer_ = true;
}

// Has to be called before startThread, since the worker reads these three values without a lock.
void LORDownloadMaterialPIController::setMaterialInfo(const QString& dataURL, const QString& dataDestPath,
                                                      const QString& checksum)
{
    _dataURL = dataURL;
    _dataDestPath = dataDestPath;
    _checksum = checksum;
}

// Resets the download state for a new run and leaves cancel as the only usable button.
void LORDownloadMaterialPIController::awakeFromNib()
{
    PIController::awakeFromNib();
    _isDownload = false;
    _isError = false;
    _downloadAllSize = 0;
    _downloadSize = 0;
    otherButton_->hide();
    okButton_->setEnabled(false);
}

// Fills in only texts that are still empty, so one set beforehand by the caller survives. The base
// runs last, when all of them are in place.
void LORDownloadMaterialPIController::setControllTitlrString()
{
    if (windowTitleString_.isEmpty())
        windowTitleString_ = text("STR_MATERIAL_PRG_TITLE");
    if (okButtonTitleString_.isEmpty())
        okButtonTitleString_ = text("STR_MATERIAL_PRG_OK");
    if (cancelButtonTitleString_.isEmpty())
        cancelButtonTitleString_ = text("STR_MATERIAL_PRG_CANCEL");
    if (stateString_.isEmpty())
        stateString_ = text("STR_MATERIAL_PRG_STATE");
    PIController::setControllTitlrString();
}

// The flags are set before the launch, so the worker never starts with those of an earlier run.
void LORDownloadMaterialPIController::startThread()
{
    resetThreadFlagsForStart();
    setThreadStateFlag(kRunning);
    launchWorker([this] { runThread(QVariant()); });
}

// The output is stored before endThread ends the modal session, so it is ready when the caller
// continues. The window is left untouched when it is already being destroyed.
void LORDownloadMaterialPIController::runThread(const QVariant& input)
{
    (void)input;
    setOutput(downloadMaterial());
    runOnMainThreadAndWait([this] {
        if (!isDestroying())
            endThread();
    });
}

// Runs on the worker and answers true only when the checked file is at its destination. Each
// failure sets _isError, and those after the transfer also remove the staging file. For "/a/b.png"
// the staging file is "/a/.b.png.download".
bool LORDownloadMaterialPIController::downloadMaterial()
{
    const QFileInfo destination(_dataDestPath);
    if (_dataDestPath.isEmpty() || destination.fileName().isEmpty()
        || !KROUtilsPaths::makeDirectory(destination.absolutePath())) {
        _isError = true;
        return false;
    }
    // Fetched beside the destination under a name of its own and moved into place only once it
    // matches: nobody ever sees a partial or unchecked file at the destination.
    const QString staging = destination.absolutePath() + QStringLiteral("/.") + destination.fileName()
                            + QStringLiteral(".download");
    net::HttpOptions options;
    options.timeoutMs = 0;
    options.connectTimeoutMs = kConnectTimeoutMs;
    options.bypassCache = true;
    options.maxResponseBytes = kMaxMaterialBytes;
    // No real percentage is -1, so the first report is shown even when it is 0.
    int shownPercent = -1;
    const auto progress = [this, &shownPercent](qint64 received, qint64 total) {
        // An unknown total is recorded as -1 and leaves the bar where it is, which also keeps the
        // division below from a zero total.
        _downloadAllSize = total > 0 ? total : -1;
        _downloadSize = received;
        if (total <= 0)
            return;
        // Rounding down keeps 100 for the complete file: 1999 of 2000 bytes is 99.95 and shows 99.
        // Reports within the same percent are dropped, so the window is not flooded with requests.
        const int percent = int(std::floor(double(received) * 100.0 / double(total)));
        if (percent == shownPercent)
            return;
        shownPercent = percent;
        requestSetValuePI(percent);
    };
    _isDownload = true;
    const net::HttpResponse response = net::HttpClient(options).download(_dataURL, staging, progress, &cancelTransfer_);
    _isDownload = false;
    if (!response.ok() || !QFileInfo(staging).isFile()) {
        _isError = true;
        QFile::remove(staging);
        return false;
    }
    // An unreadable file digests to an empty text, which never matches.
    if (KROUtilsFiles::getMD5(staging) != _checksum) {
        _isError = true;
        QFile::remove(staging);
        return false;
    }
    std::error_code error;
    // Both names lie in one folder, so this is a plain rename that replaces an existing file
    // without copying. Failure arrives in the error code instead of an exception, which lets the
    // staging file be removed.
    std::filesystem::rename(staging.toStdString(), _dataDestPath.toStdString(), error);
    if (error) {
        _isError = true;
        QFile::remove(staging);
        return false;
    }
    return true;
}

// Does not close the window; endThread does that once the transfer has let go. Disabling the
// button prevents a second cancel and tells reject() that one is under way.
void LORDownloadMaterialPIController::onMaterialCancelButton()
{
    if (!isRunThread())
        return;
    setCanselFlag();
    cancelTransfer_ = true;
    cancelButton_->setEnabled(false);
    guidanceLabel_->setText(localizedString(QStringLiteral("STR_MATERIAL_PRG_CANCEL\uFF3FMSG")));
    setThreadStateFlag(kStopConfirmed);
}

// Never closes the window itself: while the worker runs it acts as one press of cancel, and
// otherwise it does nothing.
void LORDownloadMaterialPIController::reject()
{
    if (isRunThread() && cancelButton_->isEnabled())
        onMaterialCancelButton();
}

// Success and failure both end with kModalAbort, so the caller must tell them apart by the output.
void LORDownloadMaterialPIController::endThread()
{
    if (isCancel()) {
        finishModal(kModalCancelled);
    } else {
        incrementPI(piMaxValue());
        finishModal(kModalAbort);
    }
    hide();
    // Cleared only after isCancel() was read above; earlier, a cancelled run would look like a
    // finished one.
    clearCancelAndRunThreadFlags();
    setThreadStateFlag(kEnded);
}

} // namespace lumora
