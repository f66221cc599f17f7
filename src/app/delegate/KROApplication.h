#pragma once

#include <QApplication>

namespace lumora {

class KROAppllicationDelegate;

// The application object: hands the key-up of Ctrl-arrow presses straight to the main window
// (the page editing view needs them), passes files the desktop opens to the delegate, and turns
// SIGTERM and SIGINT into the ordinary quit.
class KROApplication : public QApplication {
    Q_OBJECT
public:
    KROApplication(int& argc, char** argv);
    ~KROApplication() override;

    // A first argument (after the program) of exactly "testmode" is taken out of the list;
    // true when it was there.
    static bool takeTestModeArgument(int& argc, char** argv);

    void setDelegate(KROAppllicationDelegate* delegate) { delegate_ = delegate; }
    bool notify(QObject* receiver, QEvent* event) override;
    // The main window a key-up of Ctrl-arrow goes to instead of its receiver inside it, or null.
    static QWidget* keyUpTarget(QObject* receiver, QEvent* event);

    // Routes SIGTERM and SIGINT to the delegate's quit.
    void installQuitSignals();

protected:
    bool event(QEvent* event) override;

private:
    KROAppllicationDelegate* delegate_ = nullptr;
};

} // namespace lumora
