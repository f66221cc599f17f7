// Document hooks whose other side does not exist yet. Each answers "nothing" until it lands;
// whoever connects one replaces its entry here, so what is still missing stays in one place.
#include "app/delegate/KROAppllicationDelegate.h"

namespace lumora {

void KROAppllicationDelegate::installPendingDocumentHooks()
{
    // The tab menus do not report a drag in progress to the shell's timers yet.
    docHooks_.isTabDraggingObject = [] { return false; };
}

} // namespace lumora
