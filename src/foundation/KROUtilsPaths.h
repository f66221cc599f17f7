#pragma once

#include <QString>

namespace lumora {

// Folder layout and file paths of the shared and per-user data.
struct KROUtilsPaths {
    // The user's folder of the service's definition files: "<user data folder>/root".
    static QString xmlRootFolderPath();
};

} // namespace lumora
