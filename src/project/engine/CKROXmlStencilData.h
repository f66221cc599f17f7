#pragma once

#include "project/engine/CKRODecoration.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace lumora {

// The reader of a mask set ("mask-set"): one decoration of kind 1 per "mask", its file decoded
// into the picture cache (embedded), copied there from inside the book's folder (save mode 3) or
// linked (save mode 2). The caller verifies the checksum and sets the context first.
class CKROXmlStencilData {
public:
    // Always true: a malformed document ends the parse and keeps what was read.
    bool ReadXMLFile(const QByteArray& bytes);
    // The path form empties the list first.
    bool ReadXMLFile(const QString& path);

    int32_t saveMode = 1;   // 1, 2, 3, or -1: the first embedded entry chooses 1
    bool isTemplate = false;
    uint8_t formatVersion = 17;
    std::vector<std::unique_ptr<CKRODecoration>> decorations;
    QString baseFolder;
    QString cacheFolder;    // the picture cache when empty
};

} // namespace lumora
