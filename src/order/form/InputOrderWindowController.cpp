/*
 * Joins the fixed header and the scrolling body into one modal dialog and carries the entry to the
 * registration. OK runs the body's checks, collects both parts, registers them and turns the
 * result into an end code, or leaves the dialog open for another try. The log-in result has to be
 * set before OK, because it is sent along with the order. The ways out shown here meet in done,
 * which clears the card data before the dialog ends.
 */
#include "order/form/InputOrderWindowController.h"

#include "foundation/AppServices.h"
#include "foundation/controls/MouseOverButton.h"
#include "order/form/InputOrderInnerView.h"
#include "order/form/InputOrderScrollView.h"
#include "order/form/InputOrderView.h"
#include "order/form/LOROrderRegistration.h"
#include "order/form/OrderFormSupport.h"
#include "platform/UserDefaults.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QFrame>
#include <QScrollBar>
#include <QVBoxLayout>

#include <mutex>

namespace lumora {

namespace {

// Guards the hook below, which all dialogs share.
std::mutex registrationMutex;
InputOrderWindowController::Registration& registration()
{
    static InputOrderWindowController::Registration hook;
    return hook;
}

} // namespace

void InputOrderWindowController::setRegistration(Registration hook)
{
    std::lock_guard<std::mutex> lock(registrationMutex);
    registration() = std::move(hook);
}

InputOrderWindowController::InputOrderWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InputOrderWindow"));
    setModal(true);
    setWindowTitle(orderform::text("STR_ORDER_INPUT_WIN_TITLE"));
    _inputOrderView = new InputOrderView(this);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    _scrollView = new InputOrderScrollView(this);
    // Created without a parent because setWidget makes the scroll area its owner.
    _inputOrderInnerView = new InputOrderInnerView;
    _scrollView->setWidget(_inputOrderInnerView);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_inputOrderView);
    layout->addWidget(line);
    layout->addWidget(_scrollView, 1);
    // Comes before the width is read below, so that the body is set up when the dialog takes its
    // size from it.
    _inputOrderInnerView->awakeFromNib();
    // The vertical bar is always shown, so its width is added to keep it from covering the body.
    _scrollView->setFixedWidth(_inputOrderInnerView->width() + _scrollView->verticalScrollBar()->sizeHint().width() + 2);
    resize(_scrollView->width(), 720);
    _scrollView->verticalScrollBar()->setValue(0);

    connect(_inputOrderView->okButton(), &QAbstractButton::clicked, this, &InputOrderWindowController::pushOk);
    connect(_inputOrderView->deleteButton(), &QAbstractButton::clicked, this, &InputOrderWindowController::pushCancel);
}

InputOrderWindowController::~InputOrderWindowController() = default;

// Keeps the log-in result for the registration and passes its mail type to the body; a missing
// type is passed as 0.
void InputOrderWindowController::setAuthUserInfo(const QVariantMap& info)
{
    _authUserInfo = info;
    _inputOrderInnerView->setMailType(info.value(QStringLiteral("mailType")).toLongLong());
}

// A failed check ends the method before anything is collected or sent.
void InputOrderWindowController::pushOk()
{
    if (!_inputOrderInnerView->checkInputData())
        return;
    const QVariantMap header = _inputOrderView->inputData();
    QVariantMap body = _inputOrderInnerView->inputData();
    // Nothing after the checks needs the card number (only the card-token road would); it is
    // neither sent with the registration nor kept in the entry.
    QVariantMap payInfo = body.value(QStringLiteral("payInfo")).toMap();
    // The number is taken out of this copy before the copy is both stored and sent, so the order
    // of these steps matters.
    payInfo.remove(QStringLiteral("CARDNO"));
    body.insert(QStringLiteral("payInfo"), payInfo);
    _inputInfo = {{QStringLiteral("inputInfo1"), header}, {QStringLiteral("inputInfo2"), body}};
    const AppServices* services = AppServices::instance();
    // Without the application services the version fields are sent empty.
    auto value = [services](const char* name) {
        return services ? services->getSystemValue(QLatin1String(name)) : QString();
    };
    const QVariantMap appInfo{{QStringLiteral("AppMajorVersion"), value("version-major")},
                              {QStringLiteral("AppMinorVersion"), value("version-minor")},
                              {QStringLiteral("AppRevisionVersion"), value("version-revision")},
                              {QStringLiteral("AppBuildVersion"), value("version-build")}};
    const QVariantMap productInfo =
        UserDefaults::standard().dictionary(QStringLiteral("BookAttributes")).value(QStringLiteral("Product")).toMap();
    Registration hook;
    {
        // The hook is copied under the lock and run after it is released, so a slow registration
        // does not block setRegistration and a hook may call it itself.
        std::lock_guard<std::mutex> lock(registrationMutex);
        hook = registration();
    }
    QVariantMap reply;
    const int result = hook ? hook(_authUserInfo, header, body, &reply, appInfo, productInfo)
                            : LOROrderRegistration::regOrderInfo(_authUserInfo, header, body, &reply, appInfo, productInfo);
    // Retry was chosen: the dialog stays open with its entries, and the next OK collects them
    // afresh.
    if (result == 1)
        return;
    if (result == 0) {
        // Stored before done, so the reply is there once the dialog has ended.
        _regOrderInfo = reply;
        done(1);
        return;
    }
    // Declined and unanswered end with the same code as a cancel, and the reply is not stored.
    done(0);
}

void InputOrderWindowController::pushCancel()
{
    if (orderform::confirmClose())
        done(0);
}

// Qt sends the Escape key here as well, so it asks the same question as the close control.
void InputOrderWindowController::reject()
{
    if (orderform::confirmClose())
        done(-1);
}

void InputOrderWindowController::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps Qt from closing the window by itself; it goes away through done
    // once the user has confirmed.
    event->ignore();
    reject();
}

void InputOrderWindowController::done(int code)
{
    // The card number does not outlive the run.
    _inputOrderInnerView->clearCardData();
    QDialog::done(code);
}

} // namespace lumora
