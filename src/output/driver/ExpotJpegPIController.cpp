/*
 * Draws book pages as JPEG files into a private temporary folder on a worker thread and, once all
 * of them are drawn, puts them at their targets. The setters store the inputs without a lock and
 * the worker reads them, so they have to be called before the run starts. startThread launches the
 * worker, runThread picks an export routine by output type, and that routine plans its files,
 * draws each through renderOne and ends in putIntoPlace or failRun. The result is stored with
 * setOutput before endThread runs on the main thread.
 */
#include "output/driver/ExpotJpegPIController.h"

#include "foundation/AppServices.h"
#include "output/driver/KROOutputPage.h"
#include "platform/MainThread.h"
#include "platform/SafePath.h"
#include "platform/StandardFolders.h"
#include "platform/Strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>

namespace lumora {

namespace {

// Copies `source` into a new hidden file beside `target`; its path, or empty on failure.
QString stageBesideTarget(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QFileInfo targetInfo(target);
    // The copy is made in the target's own folder because a rename cannot cross file systems, and
    // the temporary folder may be on another one. A target "/out/a.jpg" gets a copy named like
    // "/out/.a.jpg.Xy12Ab".
    QTemporaryFile out(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() +
                       QStringLiteral(".XXXXXX"));
    // Covers the early returns below: an incomplete copy is deleted when `out` goes out of scope.
    out.setAutoRemove(true);
    if (!out.open())
        return {};
    for (;;) {
        // An empty block means either the end of the file or a read error, so in.error() has to be
        // checked after the loop.
        const QByteArray block = in.read(1 << 20);
        if (block.isEmpty())
            break;
        if (out.write(block) != block.size())
            return {};
    }
    // Flushing here brings out write errors that buffering has held back, before the copy counts
    // as complete.
    if (in.error() != QFileDevice::NoError || !out.flush())
        return {};
    // QTemporaryFile creates its file for the owner alone, and the rename would carry that mode
    // over to the exported JPEG.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::ReadOther);
    // From here on the caller owns the copy and has to rename or remove it, as putIntoPlace does.
    out.setAutoRemove(false);
    return out.fileName();
}

QString jpegName(const QString& name) { return name + QStringLiteral(".jpg"); }

} // namespace

ExpotJpegPIController::ExpotJpegPIController(QWidget* parent) : PIController(parent)
{
    // QTemporaryDir deletes the folder and its contents when this controller is destroyed.
    // Creating it can fail, so users of the folder test isValid first.
    tempDir_ = std::make_unique<QTemporaryDir>(StandardFolders::runTemporaryFolder() + QStringLiteral("/jpeg-XXXXXX"));
}

// Defined here because the header only forward-declares QTemporaryDir, and unique_ptr needs the
// complete type to delete it.
ExpotJpegPIController::~ExpotJpegPIController() = default;

void ExpotJpegPIController::setDirAndIndexListAndPageObjectArray(const QString& dir, const QList<int>& indexList,
                                                                 std::vector<std::shared_ptr<KROOutputPage>> pages)
{
    _strDir = dir;
    _indexList = indexList;
    // Tells an empty list from one that was never set: an empty list is a run with no files that
    // can succeed, a missing one makes exportJpegData cancel.
    hasIndexList_ = true;
    _pageObjectArray = std::move(pages);
}

// Sets no index list, so it suits output types 1 and 3, which take the pages in array order.
void ExpotJpegPIController::setDirAndPageObjectArray(const QString& dir,
                                                     std::vector<std::shared_ptr<KROOutputPage>> pages)
{
    _strDir = dir;
    _pageObjectArray = std::move(pages);
}

// Input of output types 2 and 4; the folder and page array of the other types are not read for
// them.
void ExpotJpegPIController::setPath(const QString& path, std::shared_ptr<KROOutputPage> page)
{
    _strPath = path;
    _pageObject = std::move(page);
}

void ExpotJpegPIController::setOutputType(int outputType, int outputRectType)
{
    _outputType = outputType;
    _outputRectType = outputRectType;
}

QString ExpotJpegPIController::getTempFilePath() const
{
    return tempDir_->isValid() ? tempDir_->path() + QLatin1Char('/') : QString();
}

// Only texts that are still empty get a default, so a caller's own texts set beforehand are kept.
void ExpotJpegPIController::setControllTitlrString()
{
    if (windowTitleString_.isEmpty())
        windowTitleString_ = localizedString(QStringLiteral("STR_PRG_TITLE_EXPORT_JPEG"));
    if (okButtonTitleString_.isEmpty())
        okButtonTitleString_ = localizedString(QStringLiteral("STR_PRG_EXPORT_JPEG_OK_BTN"));
    if (cancelButtonTitleString_.isEmpty())
        cancelButtonTitleString_ = localizedString(QStringLiteral("STR_PRG_EXPORT_JPEG_CANCEL_BTN"));
    if (stateString_.isEmpty())
        stateString_ = localizedString(QStringLiteral("STR_PRG_MESSAGE"));
    PIController::setControllTitlrString();
}

void ExpotJpegPIController::setControllStateEndString()
{
    if (stateEndString_.isEmpty())
        stateEndString_ = localizedString(QStringLiteral("STR_PRG_EXPORT_JPEG_MSG_END"));
    PIController::setControllStateEndString();
}

void ExpotJpegPIController::handleIncrementPI(const Notification& notification)
{
    requestIncrementPI(notification.userInfo.value(QStringLiteral("ProgressIndicatorValue")).toDouble());
}

void ExpotJpegPIController::startThread()
{
    // The order matters: flags are reset before the running state is set, and the observer is
    // registered before the worker starts, so no progress notification from the drawing is missed.
    resetThreadFlagsForStart();
    setThreadStateFlag(kRunning);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    incrementObserver_ = ObserverHandle(
        center, center.addObserver(QStringLiteral("IncrementPI"),
                                   [this](const Notification& notification) { handleIncrementPI(notification); }));
    launchWorker([this] { runThread(QVariant()); });
}

void ExpotJpegPIController::runThread(const QVariant& input)
{
    (void)input;
    bool result = false;
    // Types 3 and 4 share the routines of 1 and 2 and differ only in drawing thumbnails. Any other
    // value, 0 included, takes the index list.
    if (_outputType == 1 || _outputType == 3)
        result = exportAllPageJpegData();
    else if (_outputType == 2 || _outputType == 4)
        result = exportActiveJpegData();
    else
        result = exportJpegData();
    setOutput(result);
    // The worker waits here until the main thread has finished endThread, which is skipped when
    // the controller is already being destroyed.
    runOnMainThreadAndWait([this] {
        if (!isDestroying())
            endThread();
    });
}

void ExpotJpegPIController::endThread()
{
    incrementObserver_.reset();
    PIController::endThread();
    if (AppServices* services = AppServices::instance())
        services->setDocumentViewNeedsDisplay();
}

bool ExpotJpegPIController::exportJpegData()
{
    if (!hasIndexList_) {
        setCanselFlag();
        return false;
    }
    std::vector<PlannedFile> files;
    for (int i = 0; i < _indexList.size(); ++i) {
        const int index = _indexList.at(i);
        // Indexes count from 0, so with three pages 0 to 2 pass. One bad index fails the whole run
        // before any page is drawn.
        if (index < 0 || size_t(index) >= _pageObjectArray.size()) {
            failRun(files, true);
            return false;
        }
        // Both paths stay empty until exportPlanned reaches the page; failRun relies on this to
        // skip files that were never started.
        files.push_back({_pageObjectArray[size_t(index)], QString(), QString()});
    }
    return exportPlanned(std::move(files), false);
}

bool ExpotJpegPIController::exportAllPageJpegData()
{
    std::vector<PlannedFile> files;
    for (const auto& page : _pageObjectArray)
        files.push_back({page, QString(), QString()});
    return exportPlanned(std::move(files), _outputType == 3);
}

bool ExpotJpegPIController::exportActiveJpegData()
{
    if (!_pageObject || _strPath.isEmpty() || !tempDir_->isValid()) {
        failRun({}, true);
        return false;
    }
    QString target = _strPath;
    // Only a name without a suffix is extended: "page" becomes "page.jpg", while "page.jpeg" and
    // "page.v2" stay as they are.
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".jpg");
    const PlannedFile file{_pageObject, getTempFilePath() + QStringLiteral("00_") + QFileInfo(target).fileName(),
                           target};
    std::vector<PlannedFile> files{file};
    const double share = 0.8 * piMaxValue();
    requestIncrementPI(0.05 * piMaxValue());
    if (!renderOne(file, _outputType == 4, share)) {
        failRun(files, true);
        return false;
    }
    // The last point where a stop is honoured; putIntoPlace runs through without asking again.
    if (!threadCheckpoint() || isCancel()) {
        failRun(files, false);
        return false;
    }
    if (!putIntoPlace(files)) {
        failRun(files, true);
        return false;
    }
    return true;
}

bool ExpotJpegPIController::exportPlanned(std::vector<PlannedFile> files, bool thumbnail)
{
    if (!tempDir_->isValid()) {
        failRun({}, true);
        return false;
    }
    const double m = piMaxValue();
    // The pages divide 80% of the bar evenly: with a maximum of 100 and four pages, each gets 20.
    // An empty list gets 0 instead of a division by zero.
    const double share = files.empty() ? 0 : 0.8 * m / double(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        PlannedFile& file = files[i];
        const QString name = jpegName(file.page ? file.page->getIOFileName() : QString());
        // The output name comes from the book definition: one plain name inside the folder.
        const std::optional<QString> target = safeJoinPath(_strDir, name);
        // The index is padded to three digits, so page 7 named "cover" is drawn to
        // "007_cover.jpg".
        file.temporaryPath = getTempFilePath() + QStringLiteral("%1_").arg(i, 3, 10, QLatin1Char('0')) + name;
        file.finalPath = target.value_or(QString());
        requestIncrementPI(0.05 * m);
        // Tested from left to right: nothing is drawn unless the page exists and its name stays
        // inside the folder.
        if (!file.page || !target || !renderOne(file, thumbnail, share)) {
            failRun(files, true);
            return false;
        }
    }
    if (!threadCheckpoint() || isCancel()) {
        failRun(files, false);
        return false;
    }
    if (!putIntoPlace(files)) {
        failRun(files, true);
        return false;
    }
    return true;
}

bool ExpotJpegPIController::renderOne(const PlannedFile& file, bool thumbnail, double share)
{
    const std::atomic<int32_t>* flag = threadStateFlagPointer();
    if (flag->load() == kStopConfirmed)
        return false;
    // Thumbnails come first, so the rect type has no effect for output types 3 and 4.
    if (thumbnail)
        return file.page->exportThumbJpeg(file.temporaryPath, flag, share);
    if (_outputRectType == 1)
        return file.page->exportJpegFinishArea(file.temporaryPath, false, flag, share);
    return file.page->exportJpeg(file.temporaryPath, false, false, flag, share);
}

void ExpotJpegPIController::failRun(const std::vector<PlannedFile>& files, bool showAlert)
{
    // Wait out an open stop question: its answer decides whether the failure is a stop.
    const bool stopped = !threadCheckpoint();
    if (showAlert && !stopped && !isCancel())
        runOnMainThreadAndWait([this] {
            if (!isDestroying())
                showErrorAlert();
        });
    for (const PlannedFile& file : files)
        if (!file.temporaryPath.isEmpty())
            QFile::remove(file.temporaryPath);
    // Failures and stops alike leave the run marked as cancelled.
    setCanselFlag();
}

bool ExpotJpegPIController::putIntoPlace(const std::vector<PlannedFile>& files)
{
    // Every file is first copied beside its target; only when all copies are complete does each
    // replace its target by a rename, so a failure changes none of them.
    std::vector<QString> staged;
    bool ok = true;
    for (const PlannedFile& file : files) {
        // Copies are added in file order and the loop ends at the first failure, so staged[i]
        // belongs to files[i] in the rename loop.
        const QString copy = file.finalPath.isEmpty() ? QString() : stageBesideTarget(file.temporaryPath, file.finalPath);
        if (copy.isEmpty()) {
            ok = false;
            break;
        }
        staged.push_back(copy);
    }
    for (size_t i = 0; ok && i < staged.size(); ++i)
        ok = std::rename(QFile::encodeName(staged[i]).constData(), QFile::encodeName(files[i].finalPath).constData()) == 0;
    for (const QString& copy : staged)
        QFile::remove(copy); // gone already when renamed
    for (const PlannedFile& file : files)
        QFile::remove(file.temporaryPath);
    return ok;
}

} // namespace lumora
