#pragma once

#include <QString>

namespace lumora {

// The folders the application keeps its files in. Each honours the XDG variables (tests point
// them at a temporary folder) and is created on first use where it is the user's own.
namespace StandardFolders {

inline constexpr const char* kMaker = "Zudidodi";
inline constexpr const char* kProduct = "LumoraEditor";
inline constexpr const char* kApplicationIdentifier = "com.zudidodi.LumoraEditor";

// The shared data folder that ships with the application: $LUMORA_SHARED_DATA, else the
// installed share folder beside the executable, else the source tree's data folder.
QString sharedDataFolder();
// $XDG_DATA_HOME/Zudidodi/LumoraEditor
QString userDataFolder();
// $XDG_CONFIG_HOME/Zudidodi/LumoraEditor (user defaults and preference property lists)
QString preferencesFolder();
// $XDG_CACHE_HOME/Zudidodi/LumoraEditor
QString cacheFolder();
// One private folder per run for temporary files, "lumora-<pid>-XXXXXX" in the system's
// temporary folder, holding the file kRunFolderLock locked (flock) while the run lives; removed
// when the process ends normally.
QString runTemporaryFolder();
inline constexpr const char* kRunFolderLock = ".in-use";

} // namespace StandardFolders
} // namespace lumora
