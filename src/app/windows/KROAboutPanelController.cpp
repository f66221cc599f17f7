/*
 * Shows a modeless tool dialog whose notice text scrolls by itself, one step for each timeout of a
 * repeating timer. showPanel rewinds the text, starts the timer and brings the dialog to the
 * front. hidePanel stops the timer, and the event filter turns a close of the dialog into a call
 * of hidePanel. The controller owns the dialog, and the dialog owns its labels and text view as Qt
 * children. The shared controller is built on first use and can be dropped and built again.
 */
#include "app/windows/KROAboutPanelController.h"

#include "platform/Strings.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace lumora {

namespace {

std::unique_ptr<KROAboutPanelController>& sharedAboutPanel()
{
    static std::unique_ptr<KROAboutPanelController> panel;
    return panel;
}

} // namespace

KROAboutPanelController& KROAboutPanelController::sharedInstance()
{
    auto& shared = sharedAboutPanel();
    if (!shared)
        shared = std::make_unique<KROAboutPanelController>();
    return *shared;
}

// References handed out by sharedInstance dangle after this; its next call builds a new
// controller.
void KROAboutPanelController::releaseSharedInstance() { sharedAboutPanel().reset(); }

KROAboutPanelController::KROAboutPanelController()
{
    panel_ = new QDialog(nullptr, Qt::Tool);
    panel_->setObjectName(QStringLiteral("AboutPanel"));
    panel_->setWindowTitle(localizedString(QStringLiteral("STR_ABOUT_TITLE_MAC")));
    panel_->installEventFilter(this);
    auto* layout = new QVBoxLayout(panel_);
    // The "%@" in the localized text becomes the application's version, or LUMORA_VERSION when the
    // application has set none.
    version_ = new QLabel(localizedString(QStringLiteral("STR_ABOUT_VERSION"))
                              .replace(QStringLiteral("%@"), QCoreApplication::applicationVersion().isEmpty()
                                                                 ? QStringLiteral(LUMORA_VERSION)
                                                                 : QCoreApplication::applicationVersion()),
                          panel_);
    copyright_ = new QLabel(localizedString(QStringLiteral("STR_ABOUT_COPYRIGHT")), panel_);
    poweredBy_ = new QLabel(localizedString(QStringLiteral("STR_ABOUT_POWERED_BY_LBL")), panel_);
    text_ = new QTextEdit(panel_);
    text_->setReadOnly(true);
    // Only the display of the bar goes: its range and value still work, and scrollStep moves the
    // text through them.
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setPlainText(QStringLiteral("\n") + localizedString(QStringLiteral("STR_ABOUT_WARNING")) + QStringLiteral("\n\n"));
    text_->setFixedHeight(120);
    layout->addWidget(version_);
    layout->addWidget(copyright_);
    layout->addWidget(text_);
    layout->addWidget(poweredBy_);
    panel_->resize(380, 260);
    timer_ = new QTimer(this);
    timer_->setInterval(kScrollIntervalMs);
    connect(timer_, &QTimer::timeout, this, [this] { scrollStep(); });
}

KROAboutPanelController::~KROAboutPanelController()
{
    timer_->stop();
    // The dialog has no parent, so nothing else would delete it. The timer is a child of the
    // controller and goes with it.
    delete panel_;
}

QScrollBar* KROAboutPanelController::scrollBar() const { return text_->verticalScrollBar(); }

bool KROAboutPanelController::isScrolling() const { return timer_->isActive(); }

int KROAboutPanelController::scrollOffset() const { return scrollBar()->value(); }

void KROAboutPanelController::scrollStep()
{
    QScrollBar* bar = scrollBar();
    // With a maximum of 200, 199 goes to 200 and the next step wraps to 0. When the whole text
    // fits, the maximum is 0 and the value stays 0.
    const int next = bar->value() + 1;
    // The scroll bar's maximum is the document's height less the visible height.
    bar->setValue(next > bar->maximum() ? 0 : next);
}

void KROAboutPanelController::showPanel()
{
    scrollBar()->setValue(0);
    if (!timer_->isActive())
        timer_->start();
    // Centred only when it comes up from hidden, so a panel the user has moved keeps its place
    // when it is shown again.
    if (!panel_->isVisible() && panel_->screen()) {
        const QRect area = panel_->screen()->availableGeometry();
        panel_->move(area.center() - QPoint(panel_->width() / 2, panel_->height() / 2));
    }
    panel_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Changing a window flag hides a visible window in Qt, so show must follow the change.
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
}

void KROAboutPanelController::hidePanel()
{
    timer_->stop();
    panel_->hide();
}

void KROAboutPanelController::prepareAppResignActive()
{
    // Without this check the show below would bring up a panel that was hidden.
    if (!panel_->isVisible())
        return;
    panel_->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    panel_->show();
    panel_->raise();
}

bool KROAboutPanelController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panel_ && event->type() == QEvent::Close) {
        // Closing hides the panel; it stays for the next showing.
        event->ignore();
        hidePanel();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lumora
