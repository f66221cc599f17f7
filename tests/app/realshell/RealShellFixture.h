#pragma once

#include "support/SamplePrintService.h"
#include "support/TempDir.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class QAction;
class QWidget;

namespace lumora {
class KROAlbumObject;
class KROAppllicationDelegate;
class KRODocumentView;
class KROPageObject;
class LORMainWindowController;
} // namespace lumora

namespace lumora::testing {

// The application as the program starts it, for tests that drive it as a user would: the real
// delegate and its real main window (offscreen), a copy of the sample book opened from the
// command line, the sample print service on loopback. Nothing stands in for the shell; only the
// user's answers are scripted: questions and message boxes are answered (and recorded), platform
// file panels take the paths queued in `panelAnswers`, and `whenModal` acts on the next modal
// window of a kind (the program's own file dialog, a progress window, the preferences...).
class RealShell : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Quits the application and starts it again on the same user folder and preferences, with
    // the sample book opened again.
    void restart();

    KROAppllicationDelegate& delegate() const { return *delegate_; }
    LORMainWindowController* window() const;
    KRODocumentView* view() const;
    KROAlbumObject* album() const;
    KROPageObject* page() const;
    // Shows the page of that index in the window.
    void showPage(qint64 index);

    // Keys and mouse at the page editing view (view coordinates).
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString());
    void typeText(const QString& text);
    void click(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A shortcut typed at the main window, reaching what a user's key press would.
    void shortcut(const QKeySequence& sequence);

    // A menu item by its menu and item tags, validated as when its menu opens.
    QAction* menuItem(int menuTag, int itemTag) const;
    // Validates and, when enabled, triggers it; false when it was disabled.
    bool choose(int menuTag, int itemTag);

    // Runs `act` on the next modal window for which `matches` holds, once it is shown.
    void whenModal(std::function<bool(QWidget*)> matches, std::function<void(QWidget*)> act);
    template <class Window>
    void whenModal(std::function<void(Window*)> act)
    {
        whenModal([](QWidget* w) { return qobject_cast<Window*>(w) != nullptr; },
                  [act](QWidget* w) { act(qobject_cast<Window*>(w)); });
    }
    // Enters the sample print service's account in the preferences' log-in pane (through the
    // application menu's Preferences) and saves it; fails the test when it is not saved.
    void saveSampleAccount();
    // Chooses Order from the menu with the order road's alerts collected instead of shown; the
    // alerts' texts, and whether the menu item was enabled.
    QStringList orderCollectingAlerts(bool* chosen);
    // The next upload-completed window is counted in `completed` and answered with Open; the
    // addresses the editor opens are collected in `opened`.
    void openWhenUploaded(QStringList* opened, int* completed);

    // Spins the event loop until `done` holds or the limit passes; false when it never held.
    static bool waitFor(const std::function<bool()>& done, int limitMs = 120000);
    // The page view paints a turned-to page at once and its pictures once their decodes on
    // workers reach them: spins until every decode asked for so far has.
    static bool waitForPictures();

    // A file of the run's scratch folder.
    QString scratch(const QString& name) const { return dir_.file(name); }
    // The copy of the sample book the run opened.
    QString bookPath() const { return bookPath_; }

    // Set in a test's constructor: the run starts as "lumora-editor testmode" would.
    bool startsInTestMode_ = false;
    // Set in a test's constructor: the news window comes up after the book opens.
    bool showsNewsOnOpening_ = false;
    // Set in a test's constructor: the service accepts these interface commands and answers
    // none of them until told to (printService().service().holdReplies(false)).
    QStringList heldServiceCommands_;
    SamplePrintService& printService() { return service_; }
    // The service has had a request for that interface command ("PGUPD", "NEWS"...).
    bool serviceAsked(const QString& command);
    // What the program's end does after the quit: the delegate, its window and its workers go.
    void stopShell();

    QStringList panelAnswers;  // paths the platform file panels return, in order
    QList<int> questionAnswers; // buttons chosen for questions, in order (0 when none left)
    QStringList messages;      // every question's and message box's text, in order

private:
    void startShell();
    void pollModals();
    struct Pending {
        std::function<bool(QWidget*)> matches;
        std::function<void(QWidget*)> act;
    };
    QList<Pending> pending_;
    SamplePrintService service_;
    TempDir dir_;
    QString bookPath_;
    std::unique_ptr<KROAppllicationDelegate> delegate_;
    QTimer modalPoll_;
};

// A point of the page (fractions of its layer) in the view's coordinates.
QPointF pagePoint(const KROPageObject& page, double fx, double fy);

} // namespace lumora::testing
