#include "app/delegate/KROAppllicationDelegate.h"

#include "app/infobar/AppInfoViewController.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "app/toolbar/ToolButtonsViewController.h"
#include "editor/KRODocumentView.h"
#include "tabmenu/LORTabMenuManager.h"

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

// A material applied or dropped whose file is not here yet is fetched (and checked) first.
bool KROAppllicationDelegate::downloadActualData(const QVariant& item)
{
    return LORTabMenuManager::sharedInstance().downloadActualData(item);
}

} // namespace lumora
