/*
 * Decodes flattened 8-bit RGB Photoshop documents held in memory into interleaved
 * blue-green-red(-alpha) bytes or a premultiplied image, or takes the embedded preview instead.
 * Loading goes through run(), which calls the section readers in file order; they share one
 * cursor, position_, and each starts where the previous one stopped. Header fields, profile and
 * thumbnail are copied into members on the way, and makeImage() and thumbnailJfif() read them
 * afterwards, so a load has to come first. The input bytes are only borrowed while run() is
 * active.
 */
#include "platform/imageio/CPSD_Data.h"

#include "platform/gfx/Image.h"
#include "platform/gfx/Resampler.h"
#include "platform/imageio/Codecs.h"
#include "platform/imageio/ImageSource.h"

#include <QFile>

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace lumora::imageio {

namespace {

// Matte table: [a][c] removes a white matte from colour c under alpha a.
uint8_t g_tblConvertAlpha[256][256];
std::once_flag g_bInitConvertAlpha;

constexpr uint16_t kModeRGB = 3;

// An empty path counts as a failure. readAll() can hand back partial data after a read error, so
// the error state decides the result; on false `into` may already hold something.
bool readWholeFile(const QString& path, QByteArray* into)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    *into = file.readAll();
    return file.error() == QFileDevice::NoError;
}

const uint8_t* psdBytes(const QByteArray& b) { return reinterpret_cast<const uint8_t*>(b.constData()); }

uint16_t psdBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
// Each byte is widened to unsigned before shifting: as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t psdBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

} // namespace

void CPSD_Data::InitConvertAlpha()
{
    // The table is shared by the whole process, so call_once lets loaders on several threads build
    // it once and wait until it is complete.
    std::call_once(g_bInitConvertAlpha, [] {
        // A colour c blended with white is s * a / 255 + 255 - a; the entry solves that for s.
        // With a = 128 and c = 200 it gives 255 * 73 / 128 = 145. Alpha 0 has no solution and
        // would divide by zero, so its row is 0.
        for (int a = 0; a < 256; ++a)
            for (int c = 0; c < 256; ++c) {
                // A colour darker than the matte could have made comes out below 0: clamp rather
                // than let it wrap into a bright one.
                const int v = a == 0 ? 0 : 255 * (a + c - 255) / a;
                g_tblConvertAlpha[a][c] = uint8_t(std::clamp(v, 0, 255));
            }
    });
}

uint8_t CPSD_Data::convertAlpha(uint8_t a, uint8_t c)
{
    InitConvertAlpha();
    return g_tblConvertAlpha[a][c];
}

// ProccessBuffer() indexes the table directly, without a check of its own, and relies on this call
// having filled it.
CPSD_Data::CPSD_Data() { InitConvertAlpha(); }

// --- byte source ---

bool CPSD_Data::Read(void* into, size_t count)
{
    // position_ never passes length_, so the subtraction cannot wrap, while position_ + count
    // could. A refused read leaves both the cursor and the destination as they were.
    if (count > length_ - position_)
        return false;
    if (count)
        std::memcpy(into, bytes_ + position_, count);
    position_ += count;
    return true;
}

bool CPSD_Data::readU16(uint16_t* v)
{
    uint8_t b[2];
    if (!Read(b, 2))
        return false;
    *v = psdBE16(b);
    return true;
}

bool CPSD_Data::readU32(uint32_t* v)
{
    uint8_t b[4];
    if (!Read(b, 4))
        return false;
    *v = psdBE32(b);
    return true;
}

bool CPSD_Data::Seek(int64_t offset, Origin origin)
{
    const int64_t base = origin == Origin::Begin ? 0 : int64_t(position_);
    // The offset is compared with the room on either side before anything is added, so a huge
    // offset cannot overflow. Landing exactly on the end is allowed.
    if (offset < -base || offset > int64_t(length_) - base)
        return false;
    position_ = size_t(base + offset);
    return true;
}

// --- reading steps ---

std::optional<CPSD_Data::HEADER_INFO> CPSD_Data::PeekHeader(const uint8_t* b, size_t count)
{
    // Checks only the layout of the 26-byte header: signature, version 1 and six zero bytes.
    // Whether depth, mode and size can be decoded is left to ReadHeader(). Height is stored before
    // width.
    if (!b || count < 26 || std::memcmp(b, "8BPS", 4) != 0 || psdBE16(b + 4) != 1)
        return std::nullopt;
    for (int i = 6; i < 12; ++i)
        if (b[i] != 0)
            return std::nullopt;
    HEADER_INFO h;
    h.nChannels = psdBE16(b + 12);
    h.nHeight = psdBE32(b + 14);
    h.nWidth = psdBE32(b + 18);
    h.nBitsPerPixel = psdBE16(b + 22);
    h.nColourMode = psdBE16(b + 24);
    return h;
}

int CPSD_Data::ReadHeader()
{
    const auto h = PeekHeader(bytes_ + position_, length_ - position_);
    if (!h)
        return kBadHeader;
    position_ += 26;
    // Stored before the checks that follow, so after a rejected depth or mode header_ still
    // describes the refused document.
    header_ = *h;
    // Fewer than three channels or an empty picture cannot be an RGB document.
    if (h->nBitsPerPixel != 8 || h->nColourMode != kModeRGB || h->nChannels < 3 || h->nWidth == 0 ||
        h->nHeight == 0)
        return kBadHeader;
    return kOK;
}

int CPSD_Data::ReadColourModeData()
{
    if (!readU32(&colourMode_.nLength))
        return kBadColourModeData;
    // A length with the top bit set is treated like zero: no bytes are skipped and the next
    // section is read from here.
    if (colourMode_.nLength == 0 || (colourMode_.nLength & 0x80000000u))
        return kOK;
    if (colourMode_.nLength > length_ - position_)
        return kBadColourModeData;
    colourMode_.ColourData = QByteArray(reinterpret_cast<const char*>(bytes_ + position_), qsizetype(colourMode_.nLength));
    position_ += colourMode_.nLength;
    return kOK;
}

int CPSD_Data::ReadImageResource(bool stopAtThumbnail, bool* thumbnailFound)
{
    if (!readU32(&resource_.nLength))
        return kBadImageResource;
    const uint64_t sectionLength = resource_.nLength;
    // `consumed` counts section bytes by the sizes the entries declare, while bounds checks inside
    // the loop use the end of the whole input. An entry that runs past its section is therefore
    // caught only by the equality test at the end.
    uint64_t consumed = 0;
    while (consumed < sectionLength && position_ < length_) {
        if (consumed % 2 != 0)
            return kBadImageResource;
        char signature[4];
        if (!Read(signature, 4))
            return kBadImageResource;
        consumed += 4;
        // An unknown signature is not an error: the scan moves on four bytes at a time until the
        // next entry or the section's end.
        if (std::memcmp(signature, "8BIM", 4) != 0)
            continue;
        uint8_t nameLength = 0;
        if (!readU16(&resource_.nID) || !Read(&nameLength, 1))
            return kBadImageResource;
        // The length byte and name together fill an even number of bytes: a name of 0 takes 2, of
        // 3 takes 4, of 4 takes 6. The length byte has been read already, hence the namePadded - 1
        // below.
        const size_t namePadded = (size_t(nameLength) + 1 + 1) & ~size_t(1); // length byte included
        if (namePadded - 1 > length_ - position_)
            return kBadImageResource;
        resource_.Name = QByteArray(reinterpret_cast<const char*>(bytes_ + position_), nameLength);
        position_ += namePadded - 1;
        if (!readU32(&resource_.nSize))
            return kBadImageResource;
        const uint64_t size = resource_.nSize;
        // Odd data is followed by one pad byte, so 5 bytes occupy 6. The 64-bit type keeps the
        // rounding from wrapping at the largest 32-bit size.
        const uint64_t padded = (size + 1) & ~uint64_t(1);
        consumed += 2 + namePadded + 4 + padded;
        if (padded > length_ - position_)
            return kBadImageResource;
        const uint8_t* data = bytes_ + position_;
        const size_t dataStart = position_;
        auto need = [&](uint64_t n) { return size >= n; };
        switch (resource_.nID) {
        case 1007:
            // This entry is only validated; nothing from it is kept.
            if (!need(14))
                return kBadImageResource;
            if (psdBE16(data + 10) > 100 || data[13] != 0)
                return kBadImageResource;
            break;
        case 1033:
        case 1036:
            // A 28-byte header precedes the JFIF data; without this check size - 28 would wrap. If
            // both thumbnail entries are present and reading goes on, the later one replaces the
            // earlier.
            if (!need(28))
                return kBadImageResource;
            thumbnail_.nFormat = psdBE32(data);
            thumbnail_.nWidth = psdBE32(data + 4);
            thumbnail_.nHeight = psdBE32(data + 8);
            thumbnail_.nWidthBytes = psdBE32(data + 12);
            thumbnail_.nSize = psdBE32(data + 16);
            thumbnail_.nCompressedSize = psdBE32(data + 20);
            thumbnail_.nBitPerPixel = psdBE16(data + 24);
            thumbnail_.nPlanes = psdBE16(data + 26);
            thumbnail_.Data = QByteArray(reinterpret_cast<const char*>(data + 28), qsizetype(size - 28));
            hasThumbnail_ = true;
            break;
        case 1039:
            // A deep copy, since the profile is needed by makeImage() after the input has been let
            // go.
            icc_ = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
            break;
        case 1046:
            if (!need(2))
                return kBadImageResource;
            mnColourCount = psdBE16(data);
            break;
        case 1047:
            if (!need(2))
                return kBadImageResource;
            transparencyIndex_ = psdBE16(data);
            break;
        default: // 1000, 1005, 1034, 1037 and the rest are not used
            break;
        }
        // The cases read through `data` without moving the cursor, so this one jump passes the
        // entry and its padding whatever was looked at.
        position_ = dataStart + size_t(padded);
        // Leaves the cursor in the middle of the section, so the caller must not go on to the
        // later sections. thumbnailFound must not be null when stopAtThumbnail is set.
        if (hasThumbnail_ && stopAtThumbnail) {
            *thumbnailFound = true;
            return kOK;
        }
    }
    return consumed == sectionLength ? kOK : kBadImageResource;
}

int CPSD_Data::ReadLayerAndMaskInfoSection()
{
    uint32_t length = 0;
    // Layers are skipped unread, as the merged picture follows them. Using >= demands at least one
    // byte after the section.
    if (!readU32(&length) || uint64_t(position_) + length >= length_)
        return kBadLayerSection;
    position_ += length;
    return kOK;
}

// Unpacks one whole plane; runs may cross row boundaries. A control byte below 128 copies n + 1
// literal bytes, one above 128 repeats the next byte 257 - n times (254 then 7 gives 7, 7, 7), and
// 128 itself does nothing.
bool CPSD_Data::readRle(uint8_t* channel, size_t count)
{
    size_t produced = 0;
    while (produced < count) {
        uint8_t n = 0;
        if (!Read(&n, 1))
            return false;
        if (n < 128) {
            const size_t run = size_t(n) + 1;
            if (run > count - produced || !Read(channel + produced, run))
                return false; // a run past the channel's end is refused, never clipped
            produced += run;
        } else if (n > 128) {
            const size_t run = 257 - size_t(n);
            uint8_t value = 0;
            if (run > count - produced || !Read(&value, 1))
                return false;
            std::memset(channel + produced, value, run);
            produced += run;
        }
    }
    return true;
}

int CPSD_Data::ReadImageData(std::vector<uint8_t>& out)
{
    uint16_t compression = 0;
    if (!readU16(&compression))
        return kBadImageData;
    // Codes 2 and 3 get their own results so that a caller can tell an undecoded compression from
    // damaged data; 0 is raw and 1 is run-length.
    if (compression == 2)
        return kZipWithoutPrediction;
    if (compression == 3)
        return kZipWithPrediction;
    if (compression > 1)
        return kUnknownCompression;
    const int64_t w = header_.nWidth, h = header_.nHeight, channels = header_.nChannels;
    // Sides up to 2^32 can overflow a 64-bit product: bound one side by the other first.
    if (w <= 0 || h <= 0 || h > kMaxBufferBytes / w)
        return kBadImageData;
    const int64_t pixels = w * h;
    // The divisor is at least 4 because a three-channel document still becomes a
    // four-byte-per-pixel image. Past this test the products below cannot overflow.
    if (pixels > kMaxBufferBytes / std::max<int64_t>(4, channels) || !detail::pixelCountAllowed(w, h))
        return kBadImageData;
    const size_t planeSize = size_t(pixels);
    const size_t expected = planeSize * size_t(channels);
    const size_t remaining = length_ - position_;
    // Refuse data that cannot hold the picture before allocating for it: raw planes are stored
    // whole, and one RLE run of two bytes yields at most 128.
    if (compression == 0 ? remaining < expected : remaining / 2 < (expected + 127) / 128)
        return kBadImageData;
    std::vector<uint8_t> planes;
    try {
        planes.resize(expected);
        out.assign(expected, 0);
    } catch (const std::bad_alloc&) {
        return kBadImageData;
    }
    if (compression == 0) {
        // Every plane is read, alpha included, so that a transparent raw document decodes too.
        if (!Read(planes.data(), expected))
            return kBadImageData;
    } else {
        // Skips the table of 16-bit packed row lengths, one per row and channel: 100 rows of 3
        // channels take 600 bytes. readRle() stops by output size and has no use for them.
        if (!Seek(h * channels * 2, Origin::Current))
            return kBadImageData;
        for (int64_t c = 0; c < channels; ++c)
            if (!readRle(planes.data() + size_t(c) * planeSize, planeSize))
                return kBadImageData;
    }
    // The file stores plane after plane; byte i of plane c goes to i * channels + c. Channels
    // beyond the fourth are kept in the result.
    for (int64_t c = 0; c < channels; ++c) {
        const uint8_t* plane = planes.data() + size_t(c) * planeSize;
        uint8_t* o = out.data() + c;
        for (size_t i = 0; i < planeSize; ++i, o += channels)
            *o = plane[i];
    }
    return kOK;
}

// Turns red-green-blue into blue-green-red and removes the white matte from partly transparent
// pixels. Alpha 255 would map each colour to itself and is skipped; at alpha 0 the stored colour
// stays, and premultiplying later makes it 0. ReadHeader() guarantees at least three channels, so
// the division and p[2] are valid.
void CPSD_Data::ProccessBuffer(std::vector<uint8_t>& buffer) const
{
    const size_t channels = header_.nChannels;
    const size_t pixels = buffer.size() / channels;
    uint8_t* p = buffer.data();
    for (size_t i = 0; i < pixels; ++i, p += channels) {
        std::swap(p[0], p[2]);
        if (channels == 4) {
            const uint8_t a = p[3];
            if (a > 0 && a < 255) {
                p[0] = g_tblConvertAlpha[a][p[0]];
                p[1] = g_tblConvertAlpha[a][p[1]];
                p[2] = g_tblConvertAlpha[a][p[2]];
            }
        }
    }
}

int CPSD_Data::run(const uint8_t* bytes, size_t count, std::vector<uint8_t>* out, bool stopAtThumbnail,
                   bool* thumbnailFound)
{
    bytes_ = bytes;
    // Null input becomes an empty one, which PeekHeader() rejects, so the result is kBadHeader.
    length_ = bytes ? count : 0;
    position_ = 0;
    bool found = false;
    int r = ReadHeader();
    if (r == kOK)
        r = ReadColourModeData();
    if (r == kOK)
        r = ReadImageResource(stopAtThumbnail, &found);
    if (thumbnailFound)
        *thumbnailFound = found;
    // With a thumbnail found the picture is not decoded and `out` stays untouched; without one, a
    // thumbnail request falls through to the full picture.
    if (r == kOK && !found)
        r = ReadLayerAndMaskInfoSection();
    std::vector<uint8_t> buffer;
    if (r == kOK && !found)
        r = ReadImageData(buffer);
    if (r == kOK && !found) {
        ProccessBuffer(buffer);
        // The caller's vector is replaced only after every step has succeeded, so a failed load
        // leaves its old contents.
        if (out)
            *out = std::move(buffer);
    }
    bytes_ = nullptr;
    length_ = position_ = 0;
    return r;
}

int CPSD_Data::Load(const uint8_t* bytes, size_t count, std::vector<uint8_t>* out)
{
    return run(bytes, count, out, false, nullptr);
}

int CPSD_Data::Load(const QString& path, std::vector<uint8_t>* out)
{
    QByteArray bytes;
    if (!readWholeFile(path, &bytes))
        return kCannotOpen;
    return Load(psdBytes(bytes), size_t(bytes.size()), out);
}

int CPSD_Data::LoadThumbnail(const uint8_t* bytes, size_t count, std::vector<uint8_t>* out, bool* thumbnailFound)
{
    return run(bytes, count, out, true, thumbnailFound);
}

int CPSD_Data::LoadThumbnail(const QString& path, std::vector<uint8_t>* out, bool* thumbnailFound)
{
    // Reset here because a file that cannot be opened never reaches run(), which otherwise sets
    // the flag.
    if (thumbnailFound)
        *thumbnailFound = false;
    QByteArray bytes;
    if (!readWholeFile(path, &bytes))
        return kCannotOpen;
    return LoadThumbnail(psdBytes(bytes), size_t(bytes.size()), out, thumbnailFound);
}

QByteArray CPSD_Data::thumbnailJfif() const
{
    if (!hasThumbnail_)
        return {};
    // The declared size may leave out trailing bytes or claim more than the entry held, so the
    // smaller of the two wins: 4998 declared with 5000 stored gives 4998.
    return thumbnail_.Data.left(qsizetype(std::min<uint64_t>(thumbnail_.nCompressedSize, uint64_t(thumbnail_.Data.size()))));
}

// --- images ---

namespace {

// Fitted inside m x m with the proportions kept, as the picture loader's resize does.
std::unique_ptr<gfx::Image> psdFitInside(std::unique_ptr<gfx::Image> image, std::optional<double> maxSize)
{
    if (!image || !maxSize)
        return image;
    // The tighter axis decides: 4000 x 3000 into 1000 gives 0.25 and 1000 x 750. Small pictures
    // are enlarged too, 200 x 100 into 400 becoming 400 x 200. A very thin one can round to zero
    // on one side and yields null.
    const double ratio = std::min(*maxSize / image->width(), *maxSize / image->height());
    const int w = int(std::lround(float(image->width() * ratio)));
    const int h = int(std::lround(float(image->height() * ratio)));
    if (!std::isfinite(ratio) || w <= 0 || h <= 0 || !detail::pixelCountAllowed(w, h))
        return nullptr;
    if (w == image->width() && h == image->height())
        return image;
    return gfx::Resampler::resize(*image, w, h);
}

gfx::ColorSpacePtr psdColorSpace(const QByteArray& icc)
{
    // The pixels are RGB, so a profile of another colour model, or one that cannot be parsed, is
    // passed over for sRGB.
    if (!icc.isEmpty())
        if (auto space = gfx::ColorSpace::fromICCData(icc); space && space->model() == gfx::ColorSpace::Model::RGB)
            return space;
    return gfx::ColorSpace::sRGB();
}

// Blue, green, red (and alpha) bytes into the drawing layer's premultiplied ARGB32, alpha 255
// for documents without transparency.
std::unique_ptr<gfx::Image> BGRAToRGBAFormat(const std::vector<uint8_t>& bgr, int width, int height, int channels,
                                             const gfx::ColorSpacePtr& space)
{
    auto image = gfx::Image::createUninitialized(width, height, gfx::Image::Format::ARGB32, space);
    if (!image)
        return nullptr;
    const uint8_t* p = bgr.data();
    // The image starts uninitialized, so the loops must write every pixel. The source has no row
    // padding and `p` simply runs on, while each destination row is looked up separately.
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image->row(y));
        for (int x = 0; x < width; ++x, p += channels) {
            const uint32_t a = channels == 4 ? p[3] : 255;
            // Adding 127 rounds to nearest. A stored 200 under alpha 128 was unmatted to 145 and
            // becomes (145 * 128 + 127) / 255 = 73, which is the stored colour less its white
            // share of 127.
            auto pre = [a](uint32_t c) { return a == 255 ? c : (c * a + 127) / 255; };
            row[x] = (a << 24) | (pre(p[2]) << 16) | (pre(p[1]) << 8) | pre(p[0]);
        }
    }
    return image;
}

} // namespace

std::unique_ptr<gfx::Image> CPSD_Data::makeImage(const std::vector<uint8_t>& bgr, std::optional<double> maxSize) const
{
    const int channels = header_.nChannels;
    // Documents with more than four channels load as bytes but give no image. The size test ties
    // the buffer to the current header before it is walked without bounds checks.
    if ((channels != 3 && channels != 4) ||
        bgr.size() != size_t(header_.nWidth) * header_.nHeight * size_t(channels))
        return nullptr;
    auto image = BGRAToRGBAFormat(bgr, int(header_.nWidth), int(header_.nHeight), channels, psdColorSpace(icc_));
    return psdFitInside(std::move(image), maxSize);
}

std::unique_ptr<gfx::Image> CPSD_Data::CreateImage(const QByteArray& bytes, std::optional<double> maxSize,
                                                   QSizeF* outSize, int64_t* outOrientation)
{
    std::vector<uint8_t> buffer;
    if (Load(psdBytes(bytes), size_t(bytes.size()), &buffer) != kOK)
        return nullptr;
    // Reports the document's own size, before any fitting to maxSize. A failed load leaves both
    // outputs unwritten.
    if (outSize)
        *outSize = QSizeF(header_.nWidth, header_.nHeight);
    if (outOrientation)
        *outOrientation = 0;
    return makeImage(buffer, maxSize);
}

std::unique_ptr<gfx::Image> CPSD_Data::CreateImage(const QString& path, std::optional<double> maxSize,
                                                   QSizeF* outSize, int64_t* outOrientation)
{
    QByteArray bytes;
    if (!readWholeFile(path, &bytes))
        return nullptr;
    return CreateImage(bytes, maxSize, outSize, outOrientation);
}

// The size and orientation outputs are never written here, unlike in CreateImage().
std::unique_ptr<gfx::Image> CPSD_Data::CreateThumbnailImage(const QByteArray& bytes, std::optional<double> maxSize,
                                                            QSizeF*, int64_t*)
{
    std::vector<uint8_t> buffer;
    bool found = false;
    if (LoadThumbnail(psdBytes(bytes), size_t(bytes.size()), &buffer, &found) != kOK)
        return nullptr;
    // No thumbnail entry was met, so the load has already decoded the full picture and it only
    // needs fitting.
    if (!found)
        return makeImage(buffer, maxSize);
    // The JFIF's own thumbnail when it carries one, else its full image: both upright already.
    auto jfif = ImageSource::createWithData(thumbnailJfif());
    // Once a thumbnail entry exists it is the only source: if it is not a JPEG the result is null,
    // with no return to the full picture.
    if (!jfif || jfif->type() != FileType::JPEG)
        return nullptr;
    std::unique_ptr<gfx::Image> image;
    const QByteArray inner = jfif->embeddedThumbnailData();
    if (!inner.isEmpty())
        if (auto innerSource = ImageSource::createWithData(inner); innerSource && innerSource->type() == FileType::JPEG)
            image = innerSource->createImage();
    if (!image)
        image = jfif->createImage();
    return psdFitInside(std::move(image), maxSize);
}

std::unique_ptr<gfx::Image> CPSD_Data::CreateThumbnailImage(const QString& path, std::optional<double> maxSize,
                                                            QSizeF* outSize, int64_t* outOrientation)
{
    QByteArray bytes;
    if (!readWholeFile(path, &bytes))
        return nullptr;
    return CreateThumbnailImage(bytes, maxSize, outSize, outOrientation);
}

} // namespace lumora::imageio
