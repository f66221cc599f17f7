/*
 * Moves EXIF tags between Exiv2 and the program's own properties. Reading, from a whole file or
 * from a bare TIFF-header block, ends in one shared collecting step; writing turns a map of keys
 * and texts back into such a block. Exceptions stop here: a failed read leaves the properties as
 * far as they were filled, a failed write gives no bytes.
 */
#include "platform/imageio/Codecs.h"

#include <exiv2/exiv2.hpp>

#include <memory>

namespace lumora::imageio::detail {

namespace {

void quiet()
{
    // The static's initialiser runs once, even with several threads, and the mute holds for the
    // whole process.
    static const bool once = [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        return true;
    }();
    (void)once;
}

void collect(const Exiv2::ExifData& data, ImageProperties& p)
{
    for (const Exiv2::Exifdatum& d : data) {
        if (d.size() > 4096)
            continue; // maker notes and the like: not needed as text
        p.exif.insert(QString::fromStdString(d.key()), QString::fromStdString(d.toString()));
    }
    auto orientation = data.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (orientation != data.end() && orientation->count() > 0) {
        const long v = orientation->toLong();
        p.orientation = int(v);
    }
    // The capture time wins over the file's general date; the first key present ends the search.
    for (const char* key : {"Exif.Photo.DateTimeOriginal", "Exif.Image.DateTime"}) {
        auto it = data.findKey(Exiv2::ExifKey(key));
        if (it != data.end()) {
            p.dateTimeOriginal = QString::fromStdString(it->toString()).trimmed();
            break;
        }
    }
}

} // namespace

void readExif(ByteView bytes, ImageProperties& props, QByteArray* thumbnail)
{
    quiet();
    try {
        auto image = Exiv2::ImageFactory::open(bytes.data, long(bytes.size));
        if (!image.get())
            return;
        image->readMetadata();
        const Exiv2::ExifData& data = image->exifData();
        if (data.empty())
            return;
        collect(data, props);
        if (thumbnail) {
            Exiv2::ExifThumbC thumb(data);
            const Exiv2::DataBuf buf = thumb.copy();
            // Only JPEG previews are handed on; otherwise the caller's array stays untouched.
            if (buf.size_ > 0 && std::string(thumb.mimeType()) == "image/jpeg")
                *thumbnail = QByteArray(reinterpret_cast<const char*>(buf.pData_), int(buf.size_));
        }
    } catch (...) {
        // Unreadable metadata: the picture simply has none.
    }
}

void readExifBlock(ByteView block, ImageProperties& props)
{
    quiet();
    try {
        Exiv2::ExifData data;
        Exiv2::ExifParser::decode(data, block.data, uint32_t(block.size));
        collect(data, props);
    } catch (...) {
    }
}

QByteArray encodeExif(const QVariantMap& tags)
{
    quiet();
    try {
        Exiv2::ExifData data;
        for (auto it = tags.begin(); it != tags.end(); ++it) {
            // A key Exiv2 cannot parse throws, which drops the whole block, while an unreadable
            // value below skips just its own tag.
            Exiv2::ExifKey key(it.key().toStdString());
            const std::unique_ptr<Exiv2::Value> value(Exiv2::Value::create(key.defaultTypeId()).release());
            if (value->read(it.value().toString().toStdString()) != 0)
                continue;
            // Exiv2 clones the value, so the local pointer still owns its own.
            data.add(key, value.get());
        }
        if (data.empty())
            return {};
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, data);
        return QByteArray(reinterpret_cast<const char*>(blob.data()), int(blob.size()));
    } catch (...) {
        return {};
    }
}

} // namespace lumora::imageio::detail
