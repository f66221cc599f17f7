#pragma once

#include "project/engine/CKRODecoration.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace lumora {

// The reader of a sloppy-border set ("sloppy-border-set"): one decoration of kind 2 per
// "sloppy-border" with its colour; an embedded file is one whole "value" attribute.
class CKROXmlSlopyBorderData {
public:
    bool ReadXMLFile(const QByteArray& bytes);
    bool ReadXMLFile(const QString& path);

    int32_t saveMode = 1;
    bool isTemplate = false;
    std::vector<std::unique_ptr<CKRODecoration>> decorations;
    QString baseFolder;
    QString cacheFolder;
};

} // namespace lumora
