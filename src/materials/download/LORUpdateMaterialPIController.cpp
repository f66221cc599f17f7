/*
 * Runs the reload of the category lists on a worker behind a progress window. startThread resets
 * the flags and launches the worker, runThread hands this window to the manager for the length of
 * the reload, and endThread then closes the modal session on the main thread.
 */
#include "materials/download/LORUpdateMaterialPIController.h"

#include "materials/data/LORMaterialManager.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"

#include <QPushButton>
#include <QThread>

namespace lumora {

namespace {
// How long the full bar shows before the window goes.
constexpr int kFullBarMs = 100;
}

LORUpdateMaterialPIController::LORUpdateMaterialPIController(QWidget* parent) : PIController(parent)
{
    setObjectName(QStringLiteral("LORUpdateMaterialPIController"));
}

void LORUpdateMaterialPIController::awakeFromNib()
{
    PIController::awakeFromNib();
    otherButton_->hide();
    okButton_->hide();
    cancelButton_->hide();
}

void LORUpdateMaterialPIController::setControllTitlrString()
{
    // A title or message set beforehand is kept. Empty ones get the localized default, and this
    // has to happen before the base method runs.
    if (windowTitleString_.isEmpty())
        windowTitleString_ = localizedString(QStringLiteral("STR_MATERIAL_UPDATE_TITLE"));
    if (stateString_.isEmpty())
        stateString_ = localizedString(QStringLiteral("STR_MATERIAL_UPDATE_MSG"));
    PIController::setControllTitlrString();
}

void LORUpdateMaterialPIController::startThread()
{
    resetThreadFlagsForStart();
    setThreadStateFlag(kRunning);
    launchWorker([this] { runThread(QVariant()); });
}

void LORUpdateMaterialPIController::runThread(const QVariant& input)
{
    (void)input;
    if (_materialManager)
        _materialManager->updateCategoryListWithPIController(this);
    setOutput(false);
    // endThread touches widgets, so the worker passes it to the main thread and waits. A window
    // already being destroyed skips it.
    runOnMainThreadAndWait([this] {
        if (!isDestroying())
            endThread();
    });
}

void LORUpdateMaterialPIController::endThread()
{
    incrementPI(piMaxValue());
    // repaint() paints at once. A merely queued paint would be held back by the sleep below, which
    // blocks this same thread.
    repaint();
    QThread::msleep(kFullBarMs);
    finishModal(isCancel() ? 1 : kModalAbort);
    hide();
    clearCancelAndRunThreadFlags();
    setThreadStateFlag(kEnded);
}

} // namespace lumora
