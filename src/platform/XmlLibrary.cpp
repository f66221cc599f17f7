/*
 * Prepares libxml2 on the first call and makes its external loads fail from then on.
 */
#include "platform/XmlLibrary.h"

#include <libxml/parser.h>
#include <libxml/xmlIO.h>

#include <mutex>

namespace lumora {

namespace {

xmlParserInputPtr refuseExternalLoad(const char*, const char*, xmlParserCtxtPtr)
{
    return nullptr;
}

} // namespace

void XmlLibrary::ensureInitialised()
{
    static std::once_flag once;
    // Concurrent first callers wait here until the loader is installed.
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalLoad);
    });
}

} // namespace lumora
