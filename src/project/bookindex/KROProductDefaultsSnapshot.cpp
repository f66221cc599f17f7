/*
 * Saves the user-default values that make up the current product and writes them back on request.
 * One key table drives the constructor, and restore() walks the saved map, so a new key needs
 * adding only there.
 */
#include "project/bookindex/KROProductDefaultsSnapshot.h"

#include "platform/UserDefaults.h"

namespace lumora {

namespace {

constexpr const char* kProductDefaultKeys[] = {"BookAttributes", "BookSpecFilePath", "OrderFormFilePath",
                                               "XMLFormatFilePath", "UIFilePath"};

} // namespace

KROProductDefaultsSnapshot::KROProductDefaultsSnapshot()
{
    for (const char* key : kProductDefaultKeys)
        saved_.insert(QLatin1String(key), UserDefaults::standard().object(QLatin1String(key)));
}

void KROProductDefaultsSnapshot::restore() const
{
    UserDefaults& defaults = UserDefaults::standard();
    for (auto it = saved_.cbegin(); it != saved_.cend(); ++it) {
        // An invalid variant marks a key that had no value.
        if (it.value().isValid())
            defaults.setObject(it.key(), it.value());
        else
            defaults.remove(it.key());
    }
    defaults.synchronize();
}

} // namespace lumora
