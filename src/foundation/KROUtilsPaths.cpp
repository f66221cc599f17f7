/*
 * Appends a fixed subfolder to the user data folder, without creating or checking it.
 */
#include "foundation/KROUtilsPaths.h"

#include "platform/StandardFolders.h"

namespace lumora {

QString KROUtilsPaths::xmlRootFolderPath()
{
    return StandardFolders::userDataFolder() + QStringLiteral("/root");
}

} // namespace lumora
