#pragma once

#include "platform/gfx/ColorSpace.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace lumora::gfx {
class Image;
}

namespace lumora::imageio {

// Reads one Photoshop document (8-bit RGB only) for one call: the merged picture or the JFIF
// thumbnail of its resources. Every other depth or colour mode is refused; layers are skipped.
// It lives in the image layer, beside the other readers, so that picture sources can decode
// PSD files without reaching into the output subsystem.
//
// Load's buffer is interleaved blue, green, red (and alpha) bytes, top row first, with the white
// matte removed from half-transparent pixels; images are RGBA made upright like every picture of
// the drawing layer, in the document's ICC space (sRGB without one).
class CPSD_Data {
public:
    // Result codes of Load and LoadThumbnail.
    enum Result {
        kOK = 0,
        kCannotOpen = -1,
        kBadHeader = -2,
        kBadColourModeData = -3,
        kBadImageResource = -4,
        kBadLayerSection = -5,
        kBadImageData = -6,
        kZipWithoutPrediction = -10,
        kZipWithPrediction = -11,
        kUnknownCompression = -12,
    };

    struct HEADER_INFO {
        uint16_t nChannels = 0;
        uint32_t nHeight = 0;
        uint32_t nWidth = 0;
        uint16_t nBitsPerPixel = 0;
        uint16_t nColourMode = 0;
    };
    struct COLOUR_MODE_DATA {
        uint32_t nLength = 0;
        QByteArray ColourData;
    };
    struct IMAGE_RESOURCE {
        uint32_t nLength = 0;
        uint16_t nID = 0;
        QByteArray Name;
        uint32_t nSize = 0;
    };
    struct THUMBNAIL {
        uint32_t nFormat = 0;
        uint32_t nWidth = 0;
        uint32_t nHeight = 0;
        uint32_t nWidthBytes = 0;
        uint32_t nSize = 0;
        uint32_t nCompressedSize = 0;
        uint16_t nBitPerPixel = 0;
        uint16_t nPlanes = 0;
        QByteArray Data;
    };

    CPSD_Data();
    CPSD_Data(const CPSD_Data&) = delete;
    CPSD_Data& operator=(const CPSD_Data&) = delete;

    // The whole picture: on success `out` holds width x height x nChannels bytes.
    int Load(const QString& path, std::vector<uint8_t>* out);
    int Load(const uint8_t* bytes, size_t count, std::vector<uint8_t>* out);
    // Stops after the resource section when it holds a thumbnail (`thumbnailFound` set, `out`
    // untouched); otherwise decodes the whole picture as Load does.
    int LoadThumbnail(const QString& path, std::vector<uint8_t>* out, bool* thumbnailFound);
    int LoadThumbnail(const uint8_t* bytes, size_t count, std::vector<uint8_t>* out, bool* thumbnailFound);

    // The picture as an image; on success the pixel size goes to `outSize` and 0 to
    // `outOrientation`. A maximum size m gives a copy fitted inside m x m, proportions kept.
    std::unique_ptr<gfx::Image> CreateImage(const QString& path, std::optional<double> maxSize, QSizeF* outSize,
                                            int64_t* outOrientation);
    std::unique_ptr<gfx::Image> CreateImage(const QByteArray& bytes, std::optional<double> maxSize,
                                            QSizeF* outSize, int64_t* outOrientation);
    // The stored thumbnail when there is one (the out values are never written), else the picture.
    std::unique_ptr<gfx::Image> CreateThumbnailImage(const QString& path, std::optional<double> maxSize,
                                                     QSizeF* outSize, int64_t* outOrientation);
    std::unique_ptr<gfx::Image> CreateThumbnailImage(const QByteArray& bytes, std::optional<double> maxSize,
                                                     QSizeF* outSize, int64_t* outOrientation);

    // The header fields as stored, checking only the signature, version and reserved bytes (for
    // the properties of a file that Load would refuse).
    static std::optional<HEADER_INFO> PeekHeader(const uint8_t* bytes, size_t count);

    const HEADER_INFO& header() const { return header_; }
    const COLOUR_MODE_DATA& colourModeData() const { return colourMode_; }
    bool hasThumbnail() const { return hasThumbnail_; }
    const THUMBNAIL& thumbnail() const { return thumbnail_; }
    // The JFIF bytes of the thumbnail, at most its compressed size.
    QByteArray thumbnailJfif() const;
    const QByteArray& iccProfile() const { return icc_; }
    int colourCount() const { return mnColourCount; }

    // The matte table entry for alpha a and colour c (0 for a = 0), clamped to 0..255.
    static uint8_t convertAlpha(uint8_t a, uint8_t c);

    // The largest buffer (width x height x 4 bytes) a picture may need.
    static constexpr int64_t kMaxBufferBytes = (int64_t(1) << 31) - 1;

private:
    static void InitConvertAlpha();

    int run(const uint8_t* bytes, size_t count, std::vector<uint8_t>* out, bool stopAtThumbnail,
            bool* thumbnailFound);
    int ReadHeader();
    int ReadColourModeData();
    int ReadImageResource(bool stopAtThumbnail, bool* thumbnailFound);
    int ReadLayerAndMaskInfoSection();
    int ReadImageData(std::vector<uint8_t>& out);
    bool readRle(uint8_t* channel, size_t count);
    void ProccessBuffer(std::vector<uint8_t>& buffer) const;
    std::unique_ptr<gfx::Image> makeImage(const std::vector<uint8_t>& bgr, std::optional<double> maxSize) const;

    // The byte source.
    bool Read(void* into, size_t count);
    bool readU16(uint16_t* v);
    bool readU32(uint32_t* v);
    enum class Origin { Begin, Current };
    bool Seek(int64_t offset, Origin origin);
    size_t GetLength() const { return length_; }
    size_t GetPosition() const { return position_; }

    HEADER_INFO header_;
    COLOUR_MODE_DATA colourMode_;
    IMAGE_RESOURCE resource_;
    bool hasThumbnail_ = false;
    THUMBNAIL thumbnail_;
    QByteArray icc_;
    int mnColourCount = 0;
    int transparencyIndex_ = -1;

    const uint8_t* bytes_ = nullptr;
    size_t length_ = 0;
    size_t position_ = 0;
};

} // namespace lumora::imageio
