#pragma once

#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace lumora::gfx {
class Image;
}

namespace lumora::imageio {

// The picture loader's door to the PSD reader: one reader per call, destroyed at its end.
class PSDlibWraper {
public:
    // The stored thumbnail (when `isThumbnail`) or the whole picture, fitted inside maxSize x maxSize
    // when a size is given; nothing when the file cannot be read. The real size and orientation
    // are written only for the whole picture.
    static std::unique_ptr<gfx::Image> newImage(const QString& path, bool isThumbnail, std::optional<double> maxSize,
                                                QSizeF* getRealSize, int64_t* getOrientation);
};

} // namespace lumora::imageio
