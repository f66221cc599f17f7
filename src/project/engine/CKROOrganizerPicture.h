#pragma once

#include <QString>

#include <cstdint>

namespace lumora {

// One organizer picture as the file engine stores it: the user's file, the cached copy shown,
// and the rotation in degrees.
struct CKROOrganizerPicture {
    QString originalPath;
    QString cachePath;
    int64_t rotation = 0;
};

} // namespace lumora
