#include "app/delegate/KROAppllicationDelegate.h"

namespace lumora {

// No material pane hands out items the manager could fetch yet, so an item whose data is not
// here cannot be had: the drop is refused rather than reported as done.
bool KROAppllicationDelegate::downloadActualData(const QVariant& item)
{
    (void)item;
    return false;
}

} // namespace lumora
