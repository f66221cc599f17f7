#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace lumora::imageio {

enum class FileType { Unknown, JPEG, PNG, TIFF, HEIC, BMP, GIF, PSD };

// What a picture file says about its first image.
struct ImageProperties {
    FileType type = FileType::Unknown;
    int width = 0;
    int height = 0;
    // EXIF orientation 1..8 of the image (0: the file gives none).
    int orientation = 0;
    // The TIFF dictionary's orientation (tag 274 of a TIFF file's own directory; 0: none).
    int tiffOrientation = 0;
    // "RGB", "Gray", "CMYK" or "Lab".
    QString colorModel;
    // Bits per component.
    int depth = 0;
    bool hasAlpha = false;
    double dpiWidth = 0;
    double dpiHeight = 0;
    // JFIF APP0 density of a JPEG: unit 0 none, 1 dots per inch, 2 dots per cm; -1 without JFIF.
    int jfifDensityUnit = -1;
    int jfifXDensity = 0;
    int jfifYDensity = 0;
    // EXIF tags by their exiv2 key ("Exif.Photo.DateTimeOriginal") as text.
    QVariantMap exif;
    // "YYYY:MM:DD hh:mm:ss" from DateTimeOriginal, else DateTime; empty when absent.
    QString dateTimeOriginal;
    QByteArray iccProfile;
};

} // namespace lumora::imageio
