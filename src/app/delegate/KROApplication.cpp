/*
 * Bends event delivery at two points and feeds process signals into the event loop. A signal
 * handler writes a byte to one end of a socket pair; the notifier on the other end then starts the
 * quit as ordinary main-thread code. Until a delegate is set, file-open events take Qt's default
 * path and a signal quits directly.
 */
#include "app/delegate/KROApplication.h"

#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"

#include <QFileOpenEvent>
#include <QKeyEvent>
#include <QSocketNotifier>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace lumora {

namespace {

// -1 in the first entry means not installed. End 0 is written by the handler, end 1 is read by the
// notifier.
int g_quitSignalPipe[2] = {-1, -1};

void writeQuitSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the event loop reads the byte.
    [[maybe_unused]] const ssize_t written = ::write(g_quitSignalPipe[0], &byte, 1);
}

bool isArrowKey(int key) { return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down; }

} // namespace

KROApplication::KROApplication(int& argc, char** argv) : QApplication(argc, argv) {}

KROApplication::~KROApplication() = default;

bool KROApplication::takeTestModeArgument(int& argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "testmode") != 0)
        return false;
    // With {"app", "testmode", "a"} and argc 3, "a" moves to index 1, argc becomes 2 and argv[2]
    // becomes null.
    for (int i = 1; i + 1 < argc; ++i)
        argv[i] = argv[i + 1];
    --argc;
    argv[argc] = nullptr;
    return true;
}

QWidget* KROApplication::keyUpTarget(QObject* receiver, QEvent* event)
{
    if (event->type() != QEvent::KeyRelease)
        return nullptr;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!isArrowKey(key->key()) || !(key->modifiers() & Qt::ControlModifier))
        return nullptr;
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget)
        return nullptr;
    QWidget* window = widget->window();
    // A receiver that is itself the window gives null, so its event is delivered normally.
    return window != widget && qobject_cast<LORMainWindowController*>(window) ? window : nullptr;
}

bool KROApplication::notify(QObject* receiver, QEvent* event)
{
    if (QWidget* window = keyUpTarget(receiver, event))
        return QApplication::notify(window, event);
    return QApplication::notify(receiver, event);
}

bool KROApplication::event(QEvent* event)
{
    if (event->type() == QEvent::FileOpen && delegate_) {
        delegate_->openFile(static_cast<QFileOpenEvent*>(event)->file());
        return true;
    }
    return QApplication::event(event);
}

void KROApplication::installQuitSignals()
{
    if (g_quitSignalPipe[0] != -1 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_quitSignalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_quitSignalPipe[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        // Takes the byte out, since the notifier would otherwise keep firing.
        [[maybe_unused]] const ssize_t read = ::read(g_quitSignalPipe[1], &byte, 1);
        if (delegate_)
            delegate_->terminateWhenIdle();
        else
            quit();
    });
    // Handlers go in last, once the pipe they write to exists.
    struct sigaction action {};
    action.sa_handler = writeQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace lumora
