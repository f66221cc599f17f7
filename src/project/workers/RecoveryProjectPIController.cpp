/*
 * Loads an album from cached data on a worker thread while a progress panel with hidden buttons is
 * up. startThread() launches runThread(), which keeps the result in _album and has endThread() run
 * on the main thread. With an album, endThread() refreshes the materials and closes after a short
 * delay; without one it shows the alert first.
 */
#include "project/workers/RecoveryProjectPIController.h"

#include "foundation/controls/AlertTitleWidth.h"
#include "model/album/KROAlbumObject.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"
#include "project/workers/ProjectSaveLoadPIController.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace lumora {

RecoveryProjectPIController::RecoveryProjectPIController(QWidget* parent) : PIController(parent) {}

RecoveryProjectPIController::~RecoveryProjectPIController() = default;

// Ownership moves to the caller, so a second call gives null.
std::unique_ptr<KROAlbumObject> RecoveryProjectPIController::takeAlbum() { return std::move(_album); }

void RecoveryProjectPIController::setControllTitlrString()
{
    // Only empty texts are filled in, so a title or state text set beforehand is kept.
    if (windowTitleString_.isEmpty())
        windowTitleString_ = localizedString(QStringLiteral("STR_PRG_TITLE_LOAD_BOOK"));
    if (stateString_.isEmpty())
        stateString_ = localizedString(QStringLiteral("STR_PRG_MESSAGE"));
    PIController::setControllTitlrString();
}

void RecoveryProjectPIController::startThread()
{
    resetThreadFlagsForStart();
    okButton_->hide();
    cancelButton_->hide();
    otherButton_->hide();
    launchWorker([this] { runThread(QVariant()); });
}

void RecoveryProjectPIController::runThread(const QVariant&)
{
    _album = KROAlbumObject::loadProjectWithCashData(&_messages);
    setOutput(_album != nullptr);
    // Widgets belong to the main thread, so the worker waits here; endThread() is skipped once the
    // panel is being destroyed.
    runOnMainThreadAndWait([this] {
        if (!isDestroying())
            endThread();
    });
}

void RecoveryProjectPIController::showOpenErrorAlert()
{
    const QString title = localizedString(QStringLiteral("STR_ERROR_PROJECT_TITLE"));
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("RecoveryErrorAlert"));
    box.setInformativeText(localizedString(QStringLiteral("STR_ERROR_PROJECT_OPEN")));
    box.addButton(localizedString(QStringLiteral("STR_ERROR_PROJECT_OK_BTN")), QMessageBox::AcceptRole);
    AlertTitleWidth::fitTitle(box);
    box.exec();
}

void RecoveryProjectPIController::endThread()
{
    // Both outcomes finish with the same code, so only takeAlbum() tells them apart.
    auto close = [this] {
        finishModal(kModalAbortCode);
        hide();
    };
    if (_album) {
        setValuePI(piMaxValue() / 2);
        ProjectSaveLoadPIController::refreshMaterials(*this);
        setValuePI(piMaxValue());
        // Leaves the full bar visible for 300 ms; with this as context, the timer is dropped if
        // the controller is destroyed first.
        QTimer::singleShot(300, this, close);
    } else {
        showOpenErrorAlert();
        close();
    }
    clearCancelAndRunThreadFlags();
}

} // namespace lumora
