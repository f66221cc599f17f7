#include "app/delegate/KROAppllicationDelegate.h"

#include "tabmenu/LORTabMenuManager.h"

namespace lumora {

// A material applied or dropped whose file is not here yet is fetched (and checked) first.
bool KROAppllicationDelegate::downloadActualData(const QVariant& item)
{
    return LORTabMenuManager::sharedInstance().downloadActualData(item);
}

} // namespace lumora
