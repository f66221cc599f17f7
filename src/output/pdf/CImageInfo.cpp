/*
 * Walks the marker segments of a JPEG, or the nested boxes of a HEIC file, and gathers size,
 * resolution, colour profile and orientation from them. Both entry points clear their results,
 * open the file and put one ImageHeaderReader over it, whose position the helper functions share
 * and move on. The JPEG walk collects the profile chunks and density as it goes and settles the
 * profile and the size in points after its loop. The HEIC walk fills a HeifMetaReading with
 * properties and associations, in whichever order they come, and GetInfoByHeic joins the two
 * through the primary item at the end.
 */
#include "output/pdf/CImageInfo.h"

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace lumora {

namespace {

// Buffered, bounds-checked reading of one open file through the file-call layer. Every read
// and skip is checked against the file's size, so a declared length can never carry the
// reader past the end or back before the start.
class ImageHeaderReader {
public:
    // GetFileSize also rewinds the descriptor, which is why base_ may start at 0. A low half equal
    // to INVALID_FILE_SIZE can belong to a real size above 4 GiB, so failure is taken only when
    // the high half is still 0 as well.
    explicit ImageHeaderReader(HANDLE file) : file_(file)
    {
        DWORD high = 0;
        const DWORD low = GetFileSize(file_, &high);
        if (low == INVALID_FILE_SIZE && high == 0)
            failed_ = true;
        else
            size_ = int64_t((uint64_t(high) << 32) | low);
    }

    bool ok() const { return !failed_; }
    int64_t size() const { return size_; }
    int64_t position() const { return base_ + int64_t(pos_); }

    bool read(void* out, size_t count)
    {
        auto* bytes = static_cast<uint8_t*>(out);
        while (count > 0) {
            // A request larger than the rest of the buffer is served across refills: with 3 bytes
            // left and 8 wanted, 3 are copied, fill() runs and 5 more follow. Bytes copied before
            // a failure stay consumed.
            if (pos_ == len_ && !fill())
                return false;
            const size_t take = std::min(count, len_ - pos_);
            std::memcpy(bytes, buffer_ + pos_, take);
            pos_ += take;
            bytes += take;
            count -= take;
        }
        return true;
    }

    bool readByte(uint8_t& out) { return read(&out, 1); }

    // Big-endian, so the bytes 01 2C give 300. `out` is touched only once all the bytes have been
    // read.
    bool readBE(int bytes, uint64_t& out)
    {
        uint8_t raw[8];
        if (bytes < 1 || bytes > 8 || !read(raw, size_t(bytes)))
            return false;
        out = 0;
        for (int i = 0; i < bytes; ++i)
            out = (out << 8) | raw[i];
        return true;
    }

    // Moves to an absolute offset inside the file.
    bool seek(int64_t offset)
    {
        if (failed_ || offset < 0 || offset > size_)
            return false;
        // A target inside the buffer, its end included, only moves pos_. The descriptor stays at
        // base_ + len_, which is where the next fill() has to go on reading.
        if (offset >= base_ && offset <= base_ + int64_t(len_)) {
            pos_ = size_t(offset - base_);
            return true;
        }
        const uint32_t low = uint32_t(uint64_t(offset) & 0xFFFFFFFFu);
        const LONG wantedHigh = LONG(uint64_t(offset) >> 32);
        // Passing the high half makes the offset 64 bits wide; without it an offset from 2 GiB up
        // would be taken as negative. The same variable brings back the high half actually
        // reached.
        LONG high = wantedHigh;
        if (SetFilePointer(file_, LONG(low), &high, FILE_BEGIN) != low || high != wantedHigh) {
            failed_ = true;
            return false;
        }
        base_ = offset;
        pos_ = len_ = 0;
        return true;
    }

    // The count is compared with the bytes left before anything is added, so a huge declared
    // length cannot overflow the sum.
    bool skip(int64_t count) { return count >= 0 && count <= size_ - position() && seek(position() + count); }

private:
    bool fill()
    {
        if (failed_)
            return false;
        // The descriptor stands just past the old block, so base_ must advance by the old length
        // before len_ is cleared. Reading 0 bytes means the end of the file: it returns false but
        // does not set failed_.
        base_ += int64_t(len_);
        pos_ = len_ = 0;
        DWORD got = 0;
        if (!ReadFile(file_, buffer_, DWORD(sizeof buffer_), &got)) {
            failed_ = true;
            return false;
        }
        len_ = got;
        return len_ > 0;
    }

    HANDLE file_;
    // Once set it stays set, and fill() and seek() refuse from then on.
    bool failed_ = false;
    int64_t size_ = 0;
    int64_t base_ = 0; // file offset of buffer_[0]
    size_t pos_ = 0;
    size_t len_ = 0;
    uint8_t buffer_[8192];
};

// Closes the descriptor whichever way the reading ends.
struct ImageFileCloser {
    HANDLE file;
    ~ImageFileCloser()
    {
        if (file != INVALID_HANDLE_VALUE)
            KROMac_CloseHandle(file);
    }
};

// C4, C8 and CC lie in the same range but do not start a frame: C4 and CC carry coding tables and
// C8 is reserved.
bool isJpegFrameMarker(uint8_t code)
{
    return (code >= 0xC0 && code <= 0xC3) || (code >= 0xC5 && code <= 0xC7) || (code >= 0xC9 && code <= 0xCB) ||
           (code >= 0xCD && code <= 0xCF);
}

uint16_t jpegBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

// Packs four letters the way readBE(4) reads them, so types compare as plain integers: "ftyp" is
// 0x66747970. The array length of 5 admits only four letters and their terminator.
constexpr uint32_t boxType(const char (&name)[5])
{
    return (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) |
           (uint32_t(uint8_t(name[2])) << 8) | uint32_t(uint8_t(name[3]));
}

// One ISO base media box: its type and the file range of its contents.
struct HeifBox {
    uint32_t type = 0;
    int64_t contentStart = 0;
    int64_t end = 0;
    // Set when the box declares size 0 and so runs to the end of its enclosing range. Nothing can
    // follow such a box, so the walking loops stop after it.
    bool sizeZero = false;
};

// Reads the header of the box at the reader's position; the box must end inside `limit`.
bool readHeifBox(ImageHeaderReader& reader, int64_t limit, HeifBox& box)
{
    const int64_t start = reader.position();
    if (limit - start < 8)
        return false;
    uint64_t size32 = 0, type = 0;
    if (!reader.readBE(4, size32) || !reader.readBE(4, type))
        return false;
    int64_t size;
    int64_t header = 8;
    box.sizeZero = false;
    if (size32 == 1) {
        uint64_t size64 = 0;
        if (limit - reader.position() < 8 || !reader.readBE(8, size64))
            return false;
        header = 16;
        // Compared unsigned, before the cast: a value with its top bit set would turn into a
        // negative int64_t.
        if (size64 > uint64_t(limit - start))
            return false;
        size = int64_t(size64);
    } else if (size32 == 0) {
        box.sizeZero = true;
        size = limit - start;
    } else {
        size = int64_t(size32);
    }
    // A size that points back into its own header, or past the enclosing box, is not followed.
    if (size < header || size > limit - start)
        return false;
    // With start 100 and a declared size of 24, the contents run from 108 to 124. The smallest
    // size that gets here is the 8-byte header itself, so a loop that seeks to box.end moves
    // forward with each box.
    box.type = uint32_t(type);
    box.contentStart = start + header;
    box.end = start + size;
    return true;
}

// "irot" counts quarter turns anticlockwise, while the result is an Exif orientation: one turn
// gives 8, a half turn 3, three turns 6.
int heifOrientationFromRotation(uint8_t quarterTurns)
{
    switch (quarterTurns) {
    case 1: return 8;
    case 2: return 3;
    case 3: return 6;
    default: return 1;
    }
}

// What the "meta" box of a HEIC file gives.
struct HeifMetaReading {
    bool associationsRead = false;
    bool hasPrimary = false;
    uint32_t primaryItem = 0;
    bool largeSizeSeen = false;
    // Item id to the property indexes it uses, in file order.
    std::map<uint32_t, std::vector<uint16_t>> associations;
    // Keyed, like rotations, by the 1-based place of the property in its "ipco" box, the number an
    // association refers to.
    std::map<uint16_t, std::pair<int, int>> sizes;
    std::map<uint16_t, int> rotations;
    // Total over all items, held against kHeifMaxStoredAssociations.
    size_t storedAssociations = 0;
};

// Bounds on what an association table may make us keep: far above any real picture's needs.
constexpr size_t kHeifMaxStoredAssociations = size_t(1) << 20;
constexpr size_t kHeifMaxStoredItems = size_t(1) << 16;

bool readHeifAssociations(ImageHeaderReader& reader, const HeifBox& box, HeifMetaReading& meta)
{
    uint64_t versionFlags = 0, entries = 0;
    if (!reader.readBE(4, versionFlags) || !reader.readBE(4, entries))
        return false;
    // The top byte is the version, and version 0 has 2-byte item ids, later ones 4-byte ids. Bit 0
    // of the flags makes each property index two bytes instead of one.
    const int version = int(versionFlags >> 24);
    const bool wideIndexes = (versionFlags & 1) != 0;
    const int idBytes = version != 0 ? 4 : 2;
    for (uint64_t e = 0; e < entries; ++e) {
        if (box.end - reader.position() < idBytes + 1)
            return false;
        uint64_t item = 0, count = 0;
        if (!reader.readBE(idBytes, item) || !reader.readBE(1, count))
            return false;
        const int indexBytes = wideIndexes ? 2 : 1;
        if (box.end - reader.position() < int64_t(count) * indexBytes)
            return false;
        // Stays null for a new item once the item limit is reached. Its indexes are still read and
        // dropped, because the next entry starts right behind them.
        std::vector<uint16_t>* list = nullptr;
        const auto found = meta.associations.find(uint32_t(item));
        if (found != meta.associations.end())
            list = &found->second;
        else if (meta.associations.size() < kHeifMaxStoredItems)
            list = &meta.associations[uint32_t(item)];
        for (uint64_t a = 0; a < count; ++a) {
            uint64_t raw = 0;
            if (!reader.readBE(indexBytes, raw))
                return false;
            // The top bit marks the property as essential and is no part of the index: 0x83 in one
            // byte and 0x8003 in two both give 3.
            const uint16_t index = uint16_t(wideIndexes ? (raw & 0x7FFF) : (raw & 0x7F));
            if (list && meta.storedAssociations < kHeifMaxStoredAssociations) {
                list->push_back(index);
                ++meta.storedAssociations;
            }
        }
    }
    return true;
}

void readHeifProperties(ImageHeaderReader& reader, const HeifBox& container, HeifMetaReading& meta, CImageInfo& info)
{
    uint32_t index = 0;
    while (reader.position() < container.end) {
        HeifBox box;
        if (!readHeifBox(reader, container.end, box))
            return;
        // Counts each box, of a known type or not, since associations name a property by its
        // place. An "ispe" that comes third is stored under 3.
        ++index;
        if (box.type == boxType("ispe") && !meta.largeSizeSeen) {
            uint64_t versionFlags = 0, w = 0, h = 0;
            if (box.end - box.contentStart >= 12 && reader.readBE(4, versionFlags) && reader.readBE(4, w) &&
                reader.readBE(4, h) && w <= 0x7FFFFFFF && h <= 0x7FFFFFFF) {
                // Written straight into the result too, so a size is there even if no primary item
                // is found. GetInfoByHeic replaces it when the primary item has a stored size of
                // its own.
                info.width = int(w);
                info.height = int(h);
                // An association index has at most 15 bits, so a property beyond 0x7FFF could not
                // be referred to.
                if (index <= 0x7FFF)
                    meta.sizes[uint16_t(index)] = {int(w), int(h)};
                if (w > 1024 && h > 1024)
                    meta.largeSizeSeen = true;
            }
        } else if (box.type == boxType("irot")) {
            uint8_t turns = 0;
            if (box.end - box.contentStart >= 1 && reader.readByte(turns)) {
                info.orientation = heifOrientationFromRotation(turns);
                if (index <= 0x7FFF)
                    meta.rotations[uint16_t(index)] = info.orientation;
            }
        }
        // Jumps over whatever part of the box was not read, so boxes of other types need no
        // branch.
        if (box.sizeZero || !reader.seek(box.end))
            return;
    }
}

void readHeifMeta(ImageHeaderReader& reader, const HeifBox& metaBox, HeifMetaReading& meta, CImageInfo& info)
{
    if (!reader.skip(4) || reader.position() > metaBox.end) // version and flags
        return;
    while (reader.position() < metaBox.end) {
        HeifBox box;
        if (!readHeifBox(reader, metaBox.end, box))
            return;
        if (box.type == boxType("pitm")) {
            uint64_t versionFlags = 0, item = 0;
            if (reader.readBE(4, versionFlags)) {
                // As in the association table, version 0 stores a 2-byte item id and later
                // versions a 4-byte one.
                const int bytes = (versionFlags >> 24) != 0 ? 4 : 2;
                if (box.end - reader.position() >= bytes && reader.readBE(bytes, item)) {
                    meta.hasPrimary = true;
                    meta.primaryItem = uint32_t(item);
                }
            }
        } else if (box.type == boxType("iprp")) {
            while (reader.position() < box.end) {
                HeifBox child;
                if (!readHeifBox(reader, box.end, child))
                    break;
                if (child.type == boxType("ipma")) {
                    // A table that breaks off ends the whole walk of the "meta" box. Associations
                    // stored before the break stay in the map, but this table does not set
                    // associationsRead, on which the final result depends.
                    if (readHeifAssociations(reader, child, meta))
                        meta.associationsRead = true;
                    else
                        return;
                } else if (child.type == boxType("ipco")) {
                    readHeifProperties(reader, child, meta, info);
                }
                if (child.sizeZero || !reader.seek(child.end))
                    break;
            }
        }
        if (box.sizeZero || !reader.seek(box.end))
            return;
    }
}

} // namespace

CImageInfo::CImageInfo() { std::memset(path, 0, sizeof path); }

CImageInfo::~CImageInfo() = default;

// The default member initialisers run first, so the assignment starts from an empty profile and
// fills in `path`.
CImageInfo::CImageInfo(CImageInfo&& other) noexcept { *this = std::move(other); }

CImageInfo& CImageInfo::operator=(CImageInfo&& other) noexcept
{
    if (this == &other)
        return *this;
    valid = other.valid;
    components = other.components;
    width = other.width;
    height = other.height;
    widthPoints = other.widthPoints;
    heightPoints = other.heightPoints;
    dpi = other.dpi;
    orientation = other.orientation;
    iccProfile = std::move(other.iccProfile);
    iccProfileSize = other.iccProfileSize;
    // The moved-from object has a null iccProfile now, so its size has to drop to 0 with it.
    other.iccProfileSize = 0;
    std::memcpy(path, other.path, sizeof path);
    densityUnit_ = other.densityUnit_;
    densityX_ = other.densityX_;
    densityY_ = other.densityY_;
    return *this;
}

// Leaves `path` alone; it is replaced only when a later CopyPath succeeds.
void CImageInfo::ResetJpeg()
{
    iccProfile.reset();
    iccProfileSize = 0;
    valid = false;
    components = 0;
    width = height = 0;
    widthPoints = heightPoints = 0;
    dpi = 72;
    densityUnit_ = densityX_ = densityY_ = 0;
}

bool CImageInfo::CopyPath(const char* filePath)
{
    if (!filePath || !*filePath)
        return false;
    // A length equal to the buffer size means no terminator was found in range, so the copy below
    // leaves at least one zero byte behind the text.
    const size_t length = strnlen(filePath, sizeof path);
    if (length >= sizeof path)
        return false;
    std::memset(path, 0, sizeof path);
    std::memcpy(path, filePath, length);
    return true;
}

int CImageInfo::ProfileComponents(const uint8_t* profile, int64_t size)
{
    // The signature occupies bytes 36 to 39, hence the minimum of 40. The colour space read next
    // is at bytes 16 to 19.
    if (!profile || size < 40 || std::memcmp(profile + 36, "acsp", 4) != 0)
        return 0;
    if (std::memcmp(profile + 16, "CMYK", 4) == 0)
        return 4;
    if (std::memcmp(profile + 16, "RGB ", 4) == 0)
        return 3;
    if (std::memcmp(profile + 16, "GRAY", 4) == 0)
        return 1;
    return 0;
}

// Overwrites `components` with the profile's own count, but only on success; GetInfoByJpeg
// compares that count with the frame's.
bool CImageInfo::GetProfileInfo()
{
    const int count = ProfileComponents(iccProfile.get(), iccProfileSize);
    if (count == 0)
        return false;
    components = uint32_t(count);
    return true;
}

bool CImageInfo::GetInfoByJpeg(const char* filePath)
{
    // Done before the path is checked, so a refused path does not leave the facts of an earlier
    // picture behind.
    ResetJpeg();
    if (!filePath || strnlen(filePath, sizeof path) >= sizeof path)
        return false;
    const HANDLE file = CreateFile(filePath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, INVALID_HANDLE_VALUE);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const ImageFileCloser closer{file};
    ImageHeaderReader reader(file);
    if (!reader.ok())
        return false;

    // The start-of-image pair within the first 144 bytes.
    bool started = false;
    uint8_t previous = 0;
    for (int i = 0; i < 144; ++i) {
        uint8_t b = 0;
        if (!reader.readByte(b))
            break;
        if (previous == 0xFF && b == 0xD8) {
            started = true;
            break;
        }
        // Kept for each byte read, so FF FF D8 is recognised as well: the second FF is the one
        // that precedes D8.
        previous = b;
    }
    if (!started)
        return false;

    uint32_t frameComponents = 0;
    // The ICC profile as its chunks arrive. It grows only by the bytes the file really holds,
    // whatever size its first chunk declares.
    std::vector<uint8_t> profile;
    bool profileStarted = false, profileBroken = false;
    int chunkCount = 0, nextChunk = 1;
    int64_t profileSize = 0, chunkLength = 0;

    // A break ends the walk but not the method: what was gathered so far is judged below, so a
    // file cut off after its frame header still gives its size.
    for (;;) {
        uint8_t marker[2];
        if (!reader.read(marker, 2) || marker[0] != 0xFF)
            break;
        uint8_t code = marker[1];
        while (code == 0xFF) { // fill bytes before a marker code
            if (!reader.readByte(code))
                break;
        }
        // A scan (DA) is followed by coded picture data rather than markers, and D9 ends the
        // image. An FF here means the file ended among the fill bytes.
        if (code == 0xFF || code == 0x00 || code == 0xD8 || code == 0xD9 || code == 0xDA)
            break;
        // These markers stand alone, with no length field. Reading one would take the next marker
        // for a length.
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7))
            continue;
        uint8_t lengthBytes[2];
        if (!reader.read(lengthBytes, 2))
            break;
        const int segment = jpegBE16(lengthBytes);
        if (segment < 2)
            break;
        // The declared length includes its own two bytes. From here `remaining` must drop with
        // each read of the segment, because the skip at the loop's end relies on it.
        int64_t remaining = segment - 2;
        if (isJpegFrameMarker(code)) {
            uint8_t frame[6];
            if (remaining < 6 || !reader.read(frame, 6))
                break;
            // The frame starts with a precision byte, then height before width, two bytes each,
            // then the component count. If several frame headers occur, the last one counts.
            height = jpegBE16(frame + 1);
            width = jpegBE16(frame + 3);
            frameComponents = frame[5];
            remaining -= 6;
        } else if (code == 0xE0 && remaining >= 14) {
            uint8_t app0[14];
            if (!reader.read(app0, 14))
                break;
            remaining -= 14;
            // Five bytes are compared so that the terminating zero is included. After it come two
            // version bytes, the unit at 7 and the two densities at 8 and 10.
            if (std::memcmp(app0, "JFIF", 5) == 0) {
                densityUnit_ = app0[7];
                densityX_ = jpegBE16(app0 + 8);
                densityY_ = jpegBE16(app0 + 10);
            }
        } else if (code == 0xE2 && remaining >= 14) {
            uint8_t app2[14];
            if (!reader.read(app2, 14))
                break;
            remaining -= 14;
            // Twelve bytes take in the terminating zero; the chunk's number and the chunk count
            // follow it.
            if (std::memcmp(app2, "ICC_PROFILE", 12) == 0 && !profileBroken) {
                const int sequence = app2[12];
                const int count = app2[13];
                const int64_t data = remaining;
                const int64_t offset = int64_t(profile.size());
                if (!profileStarted) {
                    // Chunks must arrive in order from 1, and the first must hold at least the
                    // four bytes that give the profile's size.
                    if (sequence != 1 || count < 1 || data < 4) {
                        profileBroken = true;
                    } else {
                        profile.resize(size_t(data));
                        if (!reader.read(profile.data(), size_t(data)))
                            break;
                        remaining = 0;
                        // For example, a first chunk of 65519 bytes out of 3 that declares 150000
                        // passes, as 3 * 65519 is 196557. A declared 200000 could not be filled
                        // and marks the profile broken.
                        const int64_t declared =
                            (int64_t(profile[0]) << 24) | (profile[1] << 16) | (profile[2] << 8) | profile[3];
                        // The declared size must hold a header and fit the chunks announced.
                        if (declared < 128 || declared > kMaxIccProfileSize || data > declared ||
                            declared > int64_t(count) * data) {
                            profileBroken = true;
                        } else {
                            profileStarted = true;
                            profileSize = declared;
                            chunkLength = data;
                            chunkCount = count;
                            nextChunk = 2;
                        }
                    }
                } else if (sequence != nextChunk || count != chunkCount || sequence > chunkCount ||
                           int64_t(sequence - 1) * chunkLength != offset || offset + data > profileSize) {
                    // Out of order, or a gap left by a short chunk before it, or past the declared end.
                    profileBroken = true;
                } else {
                    // In that example chunk 2 starts at 65519 and chunk 3 at 2 * 65519 = 131038,
                    // where 18962 bytes complete the 150000. If the read fails, nextChunk is not
                    // advanced, so the enlarged vector cannot pass for a whole profile.
                    profile.resize(size_t(offset + data));
                    if (!reader.read(profile.data() + offset, size_t(data)))
                        break;
                    remaining = 0;
                    ++nextChunk;
                }
            }
        }
        // Passes over what was not consumed: other segments, a thumbnail, or a chunk of a broken
        // profile.
        if (!reader.skip(remaining))
            break;
    }

    // nextChunk is one past the last chunk taken, so both the number of chunks and the byte total
    // must come out exactly.
    if (profileStarted && !profileBroken && nextChunk - 1 == chunkCount && int64_t(profile.size()) == profileSize) {
        iccProfile.reset(new uint8_t[profile.size()]);
        std::memcpy(iccProfile.get(), profile.data(), profile.size());
        iccProfileSize = profileSize;
        // GetProfileInfo has to run first, since it puts the profile's count into `components`. A
        // CMYK profile (4) on a three-component frame is dropped here.
        if (!GetProfileInfo() || components != frameComponents) {
            iccProfile.reset();
            iccProfileSize = 0;
        }
    }
    // Puts the frame's count back over whatever GetProfileInfo wrote.
    components = frameComponents;
    if (frameComponents == 0)
        return false;

    // A density of 0 names no resolution, whatever the unit says.
    const bool hasDensity = (densityUnit_ == 1 || densityUnit_ == 2) && densityX_ > 0 && densityY_ > 0;
    if (hasDensity && densityUnit_ == 2) {
        // Unit 2 is dots per centimetre. A width of 1000 at 118 gives 118 * 2.54 = 299.72 dots per
        // inch and about 240.2 points.
        widthPoints = width * 72.0 / (densityX_ * 2.54);
        heightPoints = height * 72.0 / (densityY_ * 2.54);
    } else if (hasDensity) {
        // Unit 1 is dots per inch: 600 pixels at 300 give 144 points.
        widthPoints = width * 72.0 / densityX_;
        heightPoints = height * 72.0 / densityY_;
    } else {
        widthPoints = width;
        heightPoints = height;
    }
    // Worked back from the horizontal size and rounded to the nearest whole number, so 118 dots
    // per centimetre becomes 300. The guards keep a zero width from dividing by zero.
    dpi = width > 0 && widthPoints > 0 ? int(std::floor(width * 72.0 / widthPoints + 0.5)) : 72;

    CopyPath(filePath);
    valid = true;
    return true;
}

bool CImageInfo::GetInfoByHeic(const char* filePath)
{
    width = height = 0;
    orientation = 1;
    if (!filePath || strnlen(filePath, sizeof path) >= sizeof path)
        return false;
    const HANDLE file = CreateFile(filePath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, INVALID_HANDLE_VALUE);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const ImageFileCloser closer{file};
    ImageHeaderReader reader(file);
    if (!reader.ok())
        return false;

    HeifBox box;
    // "ftyp" must be the first box and must have an end of its own, since "meta" is looked for
    // behind it.
    if (!readHeifBox(reader, reader.size(), box) || box.type != boxType("ftyp") || box.sizeZero ||
        !reader.seek(box.end))
        return false;
    HeifMetaReading meta;
    for (;;) {
        // Also ends the search at the end of the file, where fewer than 8 bytes are left for a box
        // header.
        if (!readHeifBox(reader, reader.size(), box))
            return false;
        if (box.type == boxType("meta")) {
            readHeifMeta(reader, box, meta, *this);
            break;
        }
        if (box.sizeZero || !reader.seek(box.end))
            return false;
    }

    if (meta.hasPrimary) {
        const auto found = meta.associations.find(meta.primaryItem);
        if (found != meta.associations.end()) {
            // The indexes are tried in file order, so if several sizes or rotations belong to the
            // item, the last one stands. Index 0 matches nothing, because stored keys start at 1.
            for (const uint16_t index : found->second) {
                if (const auto size = meta.sizes.find(index); size != meta.sizes.end()) {
                    width = size->second.first;
                    height = size->second.second;
                }
                if (const auto rotation = meta.rotations.find(index); rotation != meta.rotations.end())
                    orientation = rotation->second;
            }
        }
    }
    if (meta.associationsRead)
        CopyPath(filePath);
    return meta.associationsRead;
}

} // namespace lumora
