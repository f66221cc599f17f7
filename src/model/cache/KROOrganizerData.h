#pragma once

#include "platform/gfx/Geometry.h"

#include <QString>

#include <memory>

namespace lumora {

class KeyedArchiver;
class KeyedUnarchiver;

// One organizer picture of a page: the user's picture file, its copy in the picture-file cache
// and the quarter turn the user gave it. The rotation is kept in [0, 360).
class KROOrganizerData {
public:
    KROOrganizerData() = default;

    QString originalPath() const { return _originalPath; }
    void setOriginalPath(const QString& path) { _originalPath = path; }
    QString cachePath() const { return _cachePath; }
    void setCachePath(const QString& path) { _cachePath = path; }
    qint64 rotation() const { return _rotation; }
    // Brought into [0, 360) by whole turns.
    void setRotation(qint64 degree);
    bool isUsedExifRotation() const { return _isUsedExifRotation; }
    void setUsedExifRotation(bool used) { _isUsedExifRotation = used; }

    // (0, 0, width, height) of the cached copy in pixels, as seen with its orientation tag (the
    // tags above 4 turn it by a quarter); the zero rectangle when it cannot be read.
    gfx::Rect imageSize() const;

    std::unique_ptr<KROOrganizerData> copy() const { return std::make_unique<KROOrganizerData>(*this); }
    // "_originalPath", "_cachePath", "_rotation" (64-bit), "_isUsedExifRotation".
    void encodeWithCoder(KeyedArchiver& coder) const;
    // Nothing when the archive is not well formed.
    static std::unique_ptr<KROOrganizerData> initWithCoder(const KeyedUnarchiver& coder);

private:
    QString _originalPath;
    QString _cachePath;
    qint64 _rotation = 0;
    bool _isUsedExifRotation = true;
};

} // namespace lumora
