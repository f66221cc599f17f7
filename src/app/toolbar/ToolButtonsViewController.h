#pragma once

#include <QPointer>

namespace lumora {

class KROAppllicationDelegate;
class LORMainWindowController;
class LORToolButtonsView;

// The one controller of the tool button bar, through which the rest of the shell reaches it.
// The bar is made on first use; once placed, the main window owns it.
class ToolButtonsViewController {
public:
    static ToolButtonsViewController& sharedInstance();

    LORToolButtonsView* view();
    // Puts the bar into the window's tool button place, sends the window's enabling decisions to
    // it, gives it the shown page and starts the banner loader; the loader is joined when the
    // application quits.
    void placeInMainWindow(LORMainWindowController* window, KROAppllicationDelegate* delegate, bool startBanner = true);

    long toolMode();
    void changeToolMode(int number);
    void changeSelectMode();
    void resetToolMode();
    void enableButtonsInitialize();
    void disableAllButtons();
    void enableAllButtons();
    void enableButton(int number, bool enable);
    void enablePdfButton(bool enable);

private:
    ToolButtonsViewController() = default;
    QPointer<LORToolButtonsView> view_;
};

} // namespace lumora
