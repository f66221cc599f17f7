// The main window's life: building it hidden, the window information and the quit.
#include "app/delegate/KROAppllicationDelegate.h"

#include "app/infobar/AppInfoViewController.h"
#include "app/windows/GeneralEnterWindow.h"
#include "app/windows/KROFontAlertWindow.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "app/toolbar/LORToolButtonsView.h"
#include "app/toolbar/ToolButtonsViewController.h"
#include "foundation/progress/PIController.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/page/KROPageObject.h"
#include "output/preview/PreviewPageStrip.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "propertybar/AppMenuViewController.h"
#include "tabmenu/LORTabMenuManager.h"
#include "tabmenu/LORTabMenuView.h"
#include "tabmenu/LORTabMenuViewController.h"
#include "tabmenu/preview/PreviewThumbnailView.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

namespace lumora {

// Builds the main window, remembers its layout between runs and takes the application down in a
// fixed order. The layout travels as one map, windowsInfoDic_, from the user defaults into the
// window and back at the quit. Closing the window leads to terminate, which asks first, then
// saves, then hides the window and quits. A quit asked for while a modal run or an inner event
// loop is active goes through terminateWhenIdle, which tries again until only the main loop is
// left. Two flags, quitting_ and quitWhenIdle_, keep these paths from running into each other.
std::optional<QVariantMap> KROAppllicationDelegate::readWindowsInfo()
{
    const QVariant stored = UserDefaults::standard().object(QLatin1String(kWindowsInfoKey));
    // A missing entry or one of another kind counts as no information, and the caller gets
    // nullopt.
    if (stored.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap info = stored.toMap();
    // Information without a version reads as 0 and is accepted, as is 1; from 2 on it is ignored.
    if (info.value(QStringLiteral("version")).toLongLong() > 1)
        return std::nullopt;
    return info;
}

void KROAppllicationDelegate::storeWindowsInfo(const QVariantMap& info)
{
    // The window information lives in the preferences file that also holds the user defaults;
    // going through them keeps the two from overwriting each other.
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(QLatin1String(kWindowsInfoKey), info);
    defaults.synchronize();
}

void KROAppllicationDelegate::writeWindowsInfo()
{
    // With neither a window nor earlier information there is nothing to save, and writing would
    // only store a rectangle of zeros.
    if (!mainWindowCtrl_ && !windowsInfoDic_)
        return;
    // Starts from the known map, so entries that are not set below survive the rewrite.
    QVariantMap info = windowsInfoDic_.value_or(QVariantMap());
    QVariantMap rect{{QStringLiteral("x"), 0.0}, {QStringLiteral("y"), 0.0},
                     {QStringLiteral("width"), 0.0}, {QStringLiteral("height"), 0.0}};
    if (mainWindowCtrl_) {
        const QRect frame = mainWindowCtrl_->geometry();
        rect = {{QStringLiteral("x"), double(frame.x())}, {QStringLiteral("y"), double(frame.y())},
                {QStringLiteral("width"), double(frame.width())}, {QStringLiteral("height"), double(frame.height())}};
        info.insert(QStringLiteral("splitPosition"), mainWindowCtrl_->dividerPosition());
        if (LORTabMenuViewController* tabMenu = mainWindowCtrl_->tabMenuCtrl()) {
            const LORTabMenuView* tabs = tabMenu->tabView();
            info.insert(QStringLiteral("tabSelectIndex"), tabs->currentTabIndex());
            info.insert(QStringLiteral("tabThumbSizeRate"), tabs->thumbnailRatio());
            info.insert(QStringLiteral("tabPath"), tabs->currentFolderPath());
        }
    }
    info.insert(QStringLiteral("windowRect"), rect);
    windowsInfoDic_ = info;
    storeWindowsInfo(info);
}

void KROAppllicationDelegate::buildMainWindow()
{
    // A second call must not build again: it would replace the window and register the observers
    // below twice.
    if (mainWindowCtrl_)
        return;
    // Makes sure the map exists before initialWindow dereferences it further down.
    if (!windowsInfoDic_) {
        windowsInfoDic_ = QVariantMap();
        storeWindowsInfo(*windowsInfoDic_);
    }
    mainWindowCtrl_ = std::make_unique<LORMainWindowController>();
    // Without a book the window may close at once; with one, windowShouldClose decides. The actual
    // close then starts the quit.
    mainWindowCtrl_->setShouldCloseHandler([this] { return !album_ || windowShouldClose(); });
    mainWindowCtrl_->setWillCloseHandler([this] { terminate(); });
    // The tab menu takes its place; its tabs come back as the window information left them.
    LORTabMenuManager::sharedInstance().setDockingWindowController(mainWindowCtrl_->tabMenuCtrl());
    LORTabMenuManager::sharedInstance().defaultData();
    // The preview window's page strip is the tab menus' page grid.
    PreviewPageStrip::setFactory([] { return std::make_unique<PreviewThumbnailView>(); });
    mainWindowCtrl_->initialWindow(*windowsInfoDic_);
    ToolButtonsViewController::sharedInstance().placeInMainWindow(mainWindowCtrl_.get(), this);
    AppInfoViewController::sharedInstance().placeInMainWindow(mainWindowCtrl_.get(), this);
    buildMainMenu(mainWindowCtrl_->menuBar());

    NotificationCenter& center = NotificationCenter::defaultCenter();
    for (const char* name : {"TOOLPREVIEW", "TOOLPDF", "TOOLCONFIRMATIONPDF", "NewBook", "ReadBook", "DidSetPageObject"}) {
        const QString key = QLatin1String(name);
        // The handler is looked up when the notification arrives, so one installed after the
        // window was built still works, and a name without a handler is ignored. The key is
        // captured by value because the loop variable is gone by then.
        observers_.emplace_back(center, center.addObserver(key, [this, key](const Notification& n) {
            if (const auto handler = hooks_.notificationHandlers.value(key))
                handler(n);
        }));
    }
}

int KROAppllicationDelegate::shownPageNumber() const
{
    // -1 stands for no window, since 0 is a page number.
    return mainWindowCtrl_ ? int(mainWindowCtrl_->getPageNum()) : -1;
}

void KROAppllicationDelegate::decideToolButtonsEnabled()
{
    if (mainWindowCtrl_)
        mainWindowCtrl_->decideToolButtonsEnabled();
}

QVariantMap KROAppllicationDelegate::propertyBarDataInfo() const
{
    return AppMenuViewController::sharedInstance().getDataInfo();
}

QString KROAppllicationDelegate::tooltipsString(const QVariantMap& attributes) const
{
    // Tooltips is given a copy, so the caller's map stays as it was.
    QVariantMap converted = attributes;
    return AppMenuViewController::Tooltips(converted);
}

void KROAppllicationDelegate::resetPropertyBar() { AppMenuViewController::sharedInstance().reset(); }

void KROAppllicationDelegate::showFontAlert(QWidget* over)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    KROFontAlertWindow alert(this, over);
    alert.setWindowTitleString(localizedString(QStringLiteral("STR_COMMON_ERROR_TITLE")));
    alert.setOKButtonTitle(localizedString(QStringLiteral("STR_COMMON_OK_BTN")));
    alert.setCancelButtonTitle(localizedString(QStringLiteral("STR_WARNING_INCLUDE_INVALID_FONT_DETAIL_BTN")));
    alert.setGuidanceString(localizedString(QStringLiteral("STR_WARNING_INCLUDE_INVALID_FONT_MSG")));
    alert.setCheckboxTitle(QString());
    alert.runModal();
}

int KROAppllicationDelegate::runGeneralEnterWindow(int type, qint64 checkOption, const QString& title,
                                                   const QString& label, const QString& defaultValue, QString* value)
{
    GeneralEnterWindow window(type);
    window.setCheckOption(checkOption);
    const int code = window.doModal(title, label, defaultValue);
    // Filled whatever button ended the window, so callers must look at the returned code before
    // using the text.
    if (value)
        *value = window.stringValue();
    return code;
}

// --- quit ---

bool KROAppllicationDelegate::applicationShouldTerminate()
{
    // Work under way ends first, so nothing it writes is left half done.
    PIController::stopRunningWorkersAndWait();
    // The book is asked before anything is removed: a refused close ends the quit here with the
    // optional images still on disk.
    if (album_ && !hooks_.closeBook())
        return false;
    // Clears the files ending in jpg or png directly in this folder; subfolders and other files
    // stay.
    const QDir optional(KROUtilsPaths::optionalItemImageRootFolderPath());
    if (optional.exists())
        for (const QFileInfo& entry : optional.entryInfoList(QDir::Files | QDir::Hidden))
            if (entry.fileName().endsWith(QLatin1String("jpg")) || entry.fileName().endsWith(QLatin1String("png")))
                QFile::remove(entry.filePath());
    return true;
}

void KROAppllicationDelegate::applicationWillTerminate()
{
    // The banner's load stops; the quit never waits for its transfer or its reading.
    if (mainWindowCtrl_)
        ToolButtonsViewController::sharedInstance().view()->CancelBannerThred();
    // Runs while the window still exists, as its position, divider and tabs are read from it.
    writeWindowsInfo();
    UserDefaults::standard().synchronize();
}

void KROAppllicationDelegate::terminate()
{
    // The quit can lead back here, for instance through the window's close handler; the flag turns
    // such a second call into nothing.
    if (quitting_)
        return;
    quitting_ = true;
    if (!applicationShouldTerminate()) {
        // After a refusal the flag is taken back, or no later quit would get through.
        quitting_ = false;
        return;
    }
    applicationWillTerminate();
    shouldEnd_ = true;
    if (mainWindowCtrl_)
        mainWindowCtrl_->hide();
    hooks_.quitApplication();
}

void KROAppllicationDelegate::terminateWhenIdle()
{
    if (quitting_)
        return;
    QThread* thread = QThread::currentThread();
    QWidget* modal = QApplication::activeModalWidget();
    // Level 1 is the main event loop; a loop started inside it counts as 2. Only with no modal
    // window and no inner loop is it time to quit.
    if (!modal && thread->loopLevel() <= 1) {
        // Reset before terminate, so if the user refuses to close the book, no pending timer asks
        // again.
        quitWhenIdle_ = false;
        terminate();
        return;
    }
    // Ending the loops under a modal run would return it as a failure, and its alert would then
    // wait in a loop that nothing ends. Its work is stopped instead, and what it raises is closed,
    // until the main loop is reached.
    quitWhenIdle_ = true;
    PIController::stopRunningWorkers();
    // A progress run is left to end by itself once its workers stop. Any other modal window is
    // closed here, a dialog by reject so that its caller sees a cancel.
    if (modal && !qobject_cast<PIController*>(modal)) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
    // Tries again after 50 ms, as often as needed. The timer belongs to the application and can
    // outlive this object, so the life token is tested before any member is touched.
    QTimer::singleShot(50, QCoreApplication::instance(), [this, alive = std::weak_ptr<int>(lifeToken_)] {
        if (!alive.expired() && quitWhenIdle_)
            terminateWhenIdle();
    });
}

} // namespace lumora
