#pragma once

#include "platform/NotificationCenter.h"

#include <QPointer>

#include <vector>

namespace lumora {

class AppInfoView;
class KROAppllicationDelegate;
class LORMainWindowController;

// The one controller of the information bar. It refreshes the page controls on "TOOLSELECT",
// "AlbumDidCreate", "AlbumDidCreateChange" and "PageDidReplace".
class AppInfoViewController {
public:
    static AppInfoViewController& sharedInstance();

    AppInfoView* view();
    // Puts the bar into the operation area's information-bar place and binds it to the book.
    void placeInMainWindow(LORMainWindowController* window, KROAppllicationDelegate* delegate);

    void updateAppInfo();
    void updateShipDate(bool clear);

private:
    AppInfoViewController();
    QPointer<AppInfoView> view_;
    std::vector<ObserverHandle> observers_;
};

} // namespace lumora
