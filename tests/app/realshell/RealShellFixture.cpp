/*
 * Runs the real application inside a test and plays its user. SetUp puts preferences, the print
 * service and a copy of the sample book in place, then startShell builds the delegate, registers
 * it as the global service and command host, and waits until a page shows. From then on tests send
 * keys, mouse events and menu choices, while a timer started with the shell watches for modal
 * windows and answers them from queued handlers or by default. That timer fires inside a dialog's
 * own event loop, so handlers and answers must be queued before the action that opens the window.
 * stopShell undoes startShell and may run again without harm, which lets restart and TearDown
 * share it.
 */
#include "app/realshell/RealShellFixture.h"

#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "app/preferences/LORConfigurationController.h"
#include "app/preferences/LORConfigurationUserInfoView.h"
#include "editor/KRODocumentView.h"
#include "objects/KROImplaceTextView.h"
#include "objects/ScreenPreviews.h"
#include "foundation/AppServices.h"
#include "foundation/progress/PIController.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "materials/data/LORMaterialManager.h"
#include "model/album/KROAlbumCommandHost.h"
#include "order/road/LOROrderAPI.h"
#include "order/road/OrderUploadCompletedWindowController.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "platform/UserDefaults.h"
#include "support/FakeAppServices.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

namespace lumora::testing {

namespace {

// Runs before and after a test, so neither leftovers of an aborted run nor this test's own
// settings reach the next one.
void cleanUserFolders()
{
    QDir(KROUtilsPaths::appUserRootFolderPath()).removeRecursively();
    QFile::remove(KROUtilsPaths::imageEffectPlistPath());
    UserDefaults::standard().removeAll();
    UserDefaults::standard().synchronize();
}

} // namespace

void RealShell::SetUp()
{
    cleanUserFolders();
    // The office is chosen already, as after a first run.
    UserDefaults::standard().setObject(QStringLiteral("office"),
                                       QVariantMap{{QStringLiteral("id"), QStringLiteral("LUM1")},
                                                   {QStringLiteral("bookindex"), QStringLiteral("bookindex.xml")}});
    // The news window after opening is one test's subject, and every other test's interruption.
    if (!showsNewsOnOpening_)
        UserDefaults::standard().setObject(QStringLiteral("NewsInfo"), QVariantMap{{QStringLiteral("NonDisplayNewsChk"), true}});
    ASSERT_TRUE(service_.start());
    // An empty list passes false and holds nothing. This comes before the shell starts because the
    // launch itself already sends requests.
    service_.service().holdReplies(!heldServiceCommands_.isEmpty(), heldServiceCommands_);
    qputenv("LUMORA_SERVICE_URL", service_.url(QString()).toUtf8());
    bookPath_ = dir_.file(QStringLiteral("sample-book.kvd"));
    // Tests may save over the book, so they get a copy. QFile::copy does not overwrite: a file
    // already at bookPath_ would fail the setup.
    ASSERT_TRUE(QFile::copy(KROUtilsPaths::appRootFolderPath() + QStringLiteral("/samples/sample-book.kvd"), bookPath_));
    startShell();
}

// The user folders are not cleaned and the service keeps running. Recorded messages and unused
// answers carry over, but waiting whenModal handlers are dropped by stopShell.
void RealShell::restart()
{
    stopShell();
    startShell();
}

void RealShell::startShell()
{
    delegate_ = std::make_unique<KROAppllicationDelegate>();
    delegate_->setTestMode(startsInTestMode_);
    AppServices::setInstance(delegate_.get());
    KROAlbumCommandHost::setInstance(delegate_.get());
    // With questionAnswers holding only 1, the first question gets 1 and the next gets 0. The
    // title is recorded only when the message is empty.
    delegate_->setQuestionHandler([this](const QString& title, const QString& message, const QStringList&) {
        messages << (message.isEmpty() ? title : message);
        return questionAnswers.isEmpty() ? 0 : questionAnswers.takeFirst();
    });
    delegate_->setAlertHandler([this](const QString& title, const QString& message, const QString&) {
        messages << (message.isEmpty() ? title : message);
    });
    delegate_->setPanelRunner([this](const KROAppllicationDelegate::PanelRequest&) {
        return panelAnswers.isEmpty() ? QString() : panelAnswers.takeFirst();
    });
    // A quit chosen by a test must not end the test process.
    delegate_->shellHooks().quitApplication = [] {};
    // Connected before launching, so that a modal window opened during the launch is answered too
    // instead of blocking it.
    QObject::connect(&modalPoll_, &QTimer::timeout, [this] { pollModals(); });
    modalPoll_.start(20);

    ASSERT_TRUE(delegate_->applicationWillFinishLaunching());
    ASSERT_TRUE(delegate_->openFile(bookPath_));
    delegate_->applicationDidFinishLaunching();
    ASSERT_NE(album(), nullptr) << messages.join(QStringLiteral(" | ")).toStdString();
    ASSERT_NE(window(), nullptr);
    window()->resize(1400, 900);
    window()->show();
    QApplication::setActiveWindow(window());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    ASSERT_TRUE(waitFor([this] { return page() != nullptr; }));
    // The material lists come after the book; a test starts once they are in, as a user would
    // look for them, unless it holds them.
    if (!heldServiceCommands_.contains(QStringLiteral("GETCATEGORY"))) {
        // With GETCATEGORY held, this wait could run to its full limit.
        ASSERT_TRUE(waitFor([this] { return !delegate_->materialManager()->isRefreshingCategoryLists(); }));
    }
    view()->setFocus();
}

// The shell stops before the folders are cleaned, so whatever it writes while closing is removed
// as well.
void RealShell::TearDown()
{
    service_.service().holdReplies(false);
    stopShell();
    qunsetenv("LUMORA_SERVICE_URL");
    cleanUserFolders();
}

// The fractions are taken in layer coordinates and then converted: a layer starting at x 10 and
// 200 wide gives x 110 for fx 0.5. Values outside 0 to 1 are not clamped and land off the layer.
QPointF pagePoint(const KROPageObject& page, double fx, double fy)
{
    const gfx::Rect layer = page.getLayerRect();
    const gfx::Point p = page.getViewPointFromLayerPoint({layer.minX() + layer.width() * fx, layer.minY() + layer.height() * fy});
    return {p.x, p.y};
}

bool RealShell::serviceAsked(const QString& command)
{
    // The closing & keeps a command from matching a longer one that starts alike: NEWS does not
    // match CMD=NEWSLIST&.
    for (const QString& request : service_.interfaceRequests())
        if (request.contains(QStringLiteral("CMD=") + command + QLatin1Char('&')))
            return true;
    return false;
}

// Polling ends first, so no handler runs against a shell being taken down. The global pointers are
// moved off the delegate before it is destroyed. Afterwards window(), album() and the like must
// not be called until the shell is started again.
void RealShell::stopShell()
{
    modalPoll_.stop();
    // startShell connects anew each time; without this a restarted shell would be polled twice per
    // tick.
    QObject::disconnect(&modalPoll_, nullptr, nullptr, nullptr);
    pending_.clear();
    if (delegate_) {
        delegate_->deleteAlbumObjectIsPreLoadBook(false, false);
        KROAlbumCommandHost::setInstance(nullptr);
        AppServices::setInstance(&FakeAppServices::shared());
        delegate_.reset();
    }
}

LORMainWindowController* RealShell::window() const { return delegate_->mainWindowCtrl(); }
KRODocumentView* RealShell::view() const { return window() ? window()->documentView() : nullptr; }
KROAlbumObject* RealShell::album() const { return delegate_->albumObject(); }
KROPageObject* RealShell::page() const { return window() ? window()->pageObject() : nullptr; }

void RealShell::showPage(qint64 index)
{
    NotificationCenter::defaultCenter().post(QStringLiteral("OpenPage"), QVariantList{index});
    waitFor([this, index] { return page() && page()->getPageNum() == index; });
}

// Keys go to the focused widget, or to the page view when nothing has focus. With no text given,
// QTest derives it from the key.
void RealShell::key(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : view();
    if (text.isEmpty())
        QTest::keyClick(target, Qt::Key(key), modifiers);
    else
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key(key), text, modifiers);
    QApplication::processEvents();
}

void RealShell::typeText(const QString& text)
{
    // An open text editor on the page takes precedence over the focused widget.
    QWidget* target = view()->editingTextView() ? static_cast<QWidget*>(view()->editingTextView())
                                                 : (QApplication::focusWidget() ? QApplication::focusWidget() : view());
    // Latin letters arrive as key presses; anything else as the input method commits it.
    bool latin = true;
    // One character outside ASCII sends the whole string as a single commit: "ab" is two key
    // clicks, "aé" one input method event.
    for (QChar c : text)
        latin = latin && c.unicode() < 0x80;
    if (latin) {
        QTest::keyClicks(target, text);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(target, &commit);
    }
    QApplication::processEvents();
}

void RealShell::click(QPointF at, Qt::KeyboardModifiers modifiers)
{
    const QPoint p = at.toPoint();
    QTest::mouseMove(view(), p);
    QTest::mousePress(view(), Qt::LeftButton, modifiers, p);
    QTest::mouseRelease(view(), Qt::LeftButton, modifiers, p);
    QApplication::processEvents();
}

void RealShell::drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers)
{
    const QPoint a = from.toPoint();
    const QPoint b = to.toPoint();
    QTest::mouseMove(view(), a);
    QTest::mousePress(view(), Qt::LeftButton, modifiers, a);
    for (int step = 1; step <= 8; ++step) {
        // Multiplying before dividing makes the eighth step land exactly on b. A drag of 80 pixels
        // moves by 10 at each step.
        const QPoint p = a + (b - a) * step / 8;
        // Built by hand so that the move carries the held left button and the modifiers, which
        // QTest::mouseMove has no argument for.
        QMouseEvent move(QEvent::MouseMove, QPointF(p), view()->mapToGlobal(QPointF(p)), Qt::NoButton,
                         Qt::LeftButton, modifiers);
        QApplication::sendEvent(view(), &move);
    }
    QTest::mouseRelease(view(), Qt::LeftButton, modifiers, b);
    QApplication::processEvents();
}

void RealShell::shortcut(const QKeySequence& sequence)
{
    // Qt matches window shortcuts only in the active window.
    QApplication::setActiveWindow(window());
    QTest::keySequence(window(), sequence);
    QApplication::processEvents();
}

QAction* RealShell::menuItem(int menuTag, int itemTag) const
{
    QAction* item = delegate_->menuItem(menuTag, itemTag);
    if (item)
        delegate_->validateMenuItem(item);
    return item;
}

// Also false when no item has these tags. The trigger is synchronous: if it opens a modal dialog,
// this returns only after that closes, so call whenModal first.
bool RealShell::choose(int menuTag, int itemTag)
{
    QAction* item = menuItem(menuTag, itemTag);
    if (!item || !item->isEnabled())
        return false;
    item->trigger();
    QApplication::processEvents();
    return true;
}

void RealShell::whenModal(std::function<bool(QWidget*)> matches, std::function<void(QWidget*)> act)
{
    pending_.append({std::move(matches), std::move(act)});
}

bool RealShell::waitForPictures()
{
    // Pending paints run first, since they may ask for decodes; otherwise the previews could look
    // idle too early.
    QApplication::processEvents();
    return waitFor([] { return ScreenPreviews::shared().idle(); });
}

// The condition is tested before the clock, so one that already holds returns at once.
bool RealShell::waitFor(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// Acts on at most one window per tick: waiting handlers come first, then the defaults for progress
// windows and message boxes. Any other modal window stays open.
void RealShell::pollModals()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    for (qsizetype i = 0; i < pending_.size(); ++i) {
        if (!pending_[i].matches(modal))
            continue;
        // Taken off the list before it acts, because the action may register a new handler or run
        // an event loop that polls again. Each handler therefore serves one window.
        const Pending found = pending_.takeAt(i);
        found.act(modal);
        return;
    }
    // A progress window nobody waits for is confirmed once its work is done, as a user would.
    if (qobject_cast<PIController*>(modal)) {
        auto* ok = modal->findChild<QPushButton*>(QStringLiteral("okButton"));
        // While the work is still running nothing is pressed, and a later tick looks again.
        if (ok && ok->isEnabled() && ok->isVisible())
            ok->click();
        return;
    }
    // A message box nobody waits for is read and answered with its first button.
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        messages << (box->informativeText().isEmpty() ? box->text() : box->informativeText());
        const QList<QAbstractButton*> buttons = box->buttons();
        if (!buttons.isEmpty())
            buttons.front()->click();
        else
            box->done(0);
    }
}

void RealShell::saveSampleAccount()
{
    bool saved = false;
    whenModal<LORConfigurationController>([&](LORConfigurationController* preferences) {
        preferences->pushLoginButton();
        LORConfigurationUserInfoView* login = preferences->loginPane();
        login->userIdField()->setText(QStringLiteral("sample@lumora.example"));
        login->passwordField()->setText(QStringLiteral("sample-order"));
        preferences->pushOkButton();
        saved = preferences->returnCode() == 1;
    });
    ASSERT_TRUE(choose(0, 1)) << "Preferences...";
    ASSERT_TRUE(waitFor([&] { return saved; })) << messages.join(" | ").toStdString();
}

// The presenter writes into the local list, so it is removed before returning. Every alert is
// answered with 0.
QStringList RealShell::orderCollectingAlerts(bool* chosen)
{
    QStringList alerts;
    LOROrderAPI::setAlertPresenter([&](const LOROrderAPI::Alert& alert) {
        alerts << alert.informativeText;
        return 0;
    });
    *chosen = choose(4, 9); // Order
    LOROrderAPI::setAlertPresenter({});
    return alerts;
}

// Both pointers must outlive the upload. A restart drops the handler and creates a new delegate,
// so call this again after one.
void RealShell::openWhenUploaded(QStringList* opened, int* completed)
{
    delegate().documentHooks().openUrl = [opened](const QString& url) { *opened << url; };
    whenModal<OrderUploadCompletedWindowController>([completed](OrderUploadCompletedWindowController* done) {
        ++*completed;
        done->openButton()->click();
    });
}

} // namespace lumora::testing
