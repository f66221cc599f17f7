#include "app/delegate/KROAppllicationDelegate.h"

#include "app/infobar/AppInfoViewController.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "app/toolbar/ToolButtonsViewController.h"
#include "editor/KRODocumentView.h"

namespace lumora {

// The lower layers reach the bar, the view and the information bar only through these answers.

void KROAppllicationDelegate::enableToolButton(int button, bool enable)
{
    ToolButtonsViewController::sharedInstance().enableButton(button, enable);
}

void KROAppllicationDelegate::setDocumentViewNeedsDisplay()
{
    if (mainWindowCtrl_)
        if (KRODocumentView* view = mainWindowCtrl_->documentView())
            view->update();
}

int KROAppllicationDelegate::currentToolMode() const
{
    const long mode = ToolButtonsViewController::sharedInstance().toolMode();
    // Before the bar has a tool the page behaves as under the arrow.
    return mode >= 0 ? int(mode) : 2;
}

void KROAppllicationDelegate::changeToolMode(int mode) { ToolButtonsViewController::sharedInstance().changeToolMode(mode); }

void KROAppllicationDelegate::changeSelectMode() { ToolButtonsViewController::sharedInstance().changeSelectMode(); }

void KROAppllicationDelegate::resetToolMode() { ToolButtonsViewController::sharedInstance().resetToolMode(); }

void KROAppllicationDelegate::updateAppInfo() { AppInfoViewController::sharedInstance().updateAppInfo(); }

// No material pane hands out items the manager could fetch yet, so an item whose data is not
// here cannot be had: the drop is refused rather than reported as done.
bool KROAppllicationDelegate::downloadActualData(const QVariant& item)
{
    (void)item;
    return false;
}

} // namespace lumora
