#pragma once

#include "project/engine/CKROOrganizerPicture.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace lumora {

// The reader of an organizer-thumbnail set: one organizer picture per "organizer-thumbnail",
// its name taken as both paths when it is an absolute path to a regular file (or to nothing yet).
class CKROXmlOrganizerThumbData {
public:
    bool ReadXMLFile(const QByteArray& bytes);
    bool ReadXMLFile(const QString& path);

    int32_t saveMode = 1;
    QString text;
    std::vector<CKROOrganizerPicture> pictures;
};

} // namespace lumora
