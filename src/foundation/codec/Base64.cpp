#include "foundation/codec/Base64.h"

#include "foundation/codec/Format.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lumora {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// The chunk the pieces of EncodeBase64ToList are cut along (a multiple of 3); the whole-text
// coders read larger chunks, which changes nothing in their results.
constexpr size_t kPieceReadSize = 49152;
constexpr size_t kWholeReadSize = 3 * 131072;
constexpr size_t kDecodeBufferSize = 1 << 20;

// The two characters of every 12-bit value: two lookups code three bytes.
constexpr std::array<uint16_t, 4096> makeCharacterPairs()
{
    std::array<uint16_t, 4096> pairs{};
    for (unsigned v = 0; v < 4096; ++v) {
        const auto first = uint8_t(kAlphabet[v >> 6]);
        const auto second = uint8_t(kAlphabet[v & 63]);
        // Stored in memory order: the first character at the lower address.
        pairs[v] = std::endian::native == std::endian::little ? uint16_t(first | second << 8)
                                                               : uint16_t(first << 8 | second);
    }
    return pairs;
}
constexpr std::array<uint16_t, 4096> kCharacterPairs = makeCharacterPairs();

// A character's six bits placed for its position in a group of four, or kNotADigit ("=", white
// space and everything outside the alphabet): OR-ing the four of a group gives its 24 bits, with
// kNotADigit set when the group needs a closer look.
constexpr uint32_t kNotADigit = 0x01000000;
constexpr std::array<std::array<uint32_t, 256>, 4> makeDigitTables()
{
    std::array<std::array<uint32_t, 256>, 4> tables{};
    for (auto& table : tables)
        table.fill(kNotADigit);
    for (unsigned v = 0; v < 64; ++v) {
        const auto c = uint8_t(kAlphabet[v]);
        for (unsigned position = 0; position < 4; ++position)
            tables[position][c] = v << (18 - 6 * position);
    }
    return tables;
}
constexpr std::array<std::array<uint32_t, 256>, 4> kDigitTables = makeDigitTables();

// A read-only descriptor closed on every path.
class InputFile {
public:
    explicit InputFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~InputFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The size of a regular file, 0 for anything else (a hint only).
    size_t sizeHint() const
    {
        struct stat info {};
        return ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) ? size_t(info.st_size) : 0;
    }
    // Bytes read (0 at the end), -1 on error.
    ssize_t read(uint8_t* into, size_t size)
    {
        for (;;) {
            const ssize_t n = ::read(fd_, into, size);
            if (n >= 0 || errno != EINTR)
                return n;
        }
    }

private:
    int fd_;
};

// Writes groups x 4 characters for groups x 3 bytes.
void encodeGroups(const uint8_t* p, size_t groups, char* o)
{
    for (size_t g = 0; g < groups; ++g, p += 3, o += 4) {
        const uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        std::memcpy(o, &kCharacterPairs[v >> 12], 2);
        std::memcpy(o + 2, &kCharacterPairs[v & 0xfff], 2);
    }
}

// The final group of one or two bytes, the missing bits zero; returns the characters written.
size_t encodeFinal(const uint8_t* p, size_t count, char* o)
{
    if (count == 1) {
        o[0] = kAlphabet[p[0] >> 2];
        o[1] = kAlphabet[(p[0] & 3) << 4];
        o[2] = '=';
        o[3] = '=';
        return 4;
    }
    if (count == 2) {
        o[0] = kAlphabet[p[0] >> 2];
        o[1] = kAlphabet[(p[0] & 3) << 4 | p[1] >> 4];
        o[2] = kAlphabet[(p[1] & 15) << 2];
        o[3] = '=';
        return 4;
    }
    return 0;
}

// Where encodeChunks puts a chunk's characters: into a buffer of its own, handed to `put`
// afterwards. A sink with room of its own overrides room and put.
struct Base64ChunkBuffer {
    std::vector<char> chars;
    char* room(size_t count)
    {
        if (chars.size() < count)
            chars.resize(count);
        return chars.data();
    }
};

// Reads the file chunk by chunk (readSize bytes, a multiple of 3, carrying the one or two
// bytes left over to the front) and codes each chunk into sink.room(count), then calls
// sink.put(chars, count); the characters of the final group come last. False on a read error
// or when put refuses.
template <typename Sink>
bool encodeChunks(InputFile& file, size_t readSize, Sink& sink)
{
    std::vector<uint8_t> buffer(readSize);
    size_t carried = 0;
    for (;;) {
        const ssize_t n = file.read(buffer.data() + carried, readSize - carried);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        const size_t have = carried + size_t(n);
        const size_t groups = have / 3;
        char* chars = sink.room(groups * 4);
        encodeGroups(buffer.data(), groups, chars);
        carried = have - groups * 3;
        std::memmove(buffer.data(), buffer.data() + groups * 3, carried);
        if (!sink.put(chars, groups * 4))
            return false;
    }
    if (carried == 0)
        return true;
    char* chars = sink.room(4);
    return sink.put(chars, encodeFinal(buffer.data(), carried, chars));
}

bool setPermissions0664(const QString& path)
{
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                           | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                           | QFileDevice::ReadOther);
}

// Writes bytes to a new file that replaces path only when every byte arrived.
class OutputFile {
public:
    explicit OutputFile(const std::string& path) : path_(QString::fromUtf8(path.c_str())), file_(path_)
    {
        open_ = file_.open(QIODevice::WriteOnly);
    }
    bool isOpen() const { return open_; }
    bool write(const char* bytes, size_t size)
    {
        if (file_.write(bytes, qint64(size)) == qint64(size))
            return true;
        file_.cancelWriting();
        return false;
    }
    bool commit()
    {
        if (!file_.commit())
            return false;
        setPermissions0664(path_);
        return true;
    }

private:
    QString path_;
    QSaveFile file_;
    bool open_ = false;
};

// The bytes of one group that holds "=" or a character outside the alphabet: -1 for the latter,
// else the count of bytes written (each "=" takes one off and counts as zero bits).
int decodeOddGroup(const char* c, uint8_t* out)
{
    int values[4];
    int yield = 3;
    for (int i = 0; i < 4; ++i) {
        const int v = FindIndexInB64(c[i]);
        if (v < 0)
            return -1;
        if (v == 64) {
            --yield;
            values[i] = 0;
        } else {
            values[i] = v;
        }
    }
    const uint8_t bytes[3] = {uint8_t(values[0] << 2 | values[1] >> 4),
                              uint8_t((values[1] & 15) << 4 | values[2] >> 2),
                              uint8_t((values[2] & 3) << 6 | values[3])};
    const int count = yield > 0 ? yield : 0;
    std::memcpy(out, bytes, size_t(count));
    return count;
}

// The bits of a group of four digits, kNotADigit set when any is not one; characters beyond
// one byte are never digits.
template <typename Char>
uint32_t base64GroupBits(const Char* c)
{
    const auto& d = kDigitTables;
    if constexpr (sizeof(Char) > 1) {
        if ((c[0] | c[1] | c[2] | c[3]) > 0xff)
            return kNotADigit;
    }
    return d[0][uint8_t(c[0])] | d[1][uint8_t(c[1])] | d[2][uint8_t(c[2])] | d[3][uint8_t(c[3])];
}

template <typename Char>
size_t base64CleanGroups(const Char* text, size_t groups, uint8_t* out)
{
    for (size_t g = 0; g < groups; ++g, text += 4, out += 3) {
        const uint32_t v = base64GroupBits(text);
        if (v & kNotADigit)
            return g;
        out[0] = uint8_t(v >> 16);
        out[1] = uint8_t(v >> 8);
        out[2] = uint8_t(v);
    }
    return groups;
}

// Decodes whole groups into out (room for groups x 3 bytes); the bytes written, or -1 when a
// group holds a character outside the alphabet.
int64_t decodeGroups(const char* text, size_t groups, uint8_t* out)
{
    uint8_t* const start = out;
    for (size_t g = 0; g < groups; ++g, text += 4) {
        const uint32_t v = base64GroupBits(text);
        if (v & kNotADigit) [[unlikely]] {
            const int n = decodeOddGroup(text, out);
            if (n < 0)
                return -1;
            out += n;
            continue;
        }
        out[0] = uint8_t(v >> 16);
        out[1] = uint8_t(v >> 8);
        out[2] = uint8_t(v);
        out += 3;
    }
    return out - start;
}

} // namespace

int FindIndexInB64(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    if (c == '=')
        return 64;
    return -1;
}

void EncodeBase64Block(const uint8_t* bytes, size_t length, char* out)
{
    const size_t groups = length / 3;
    encodeGroups(bytes, groups, out);
    encodeFinal(bytes + groups * 3, length - groups * 3, out + groups * 4);
}

#if defined(__x86_64__)
namespace {

// Eight groups at a time with AVX2: each digit's class looked up by its two halves (a digit's
// low-half class and high-half class share no bit; anything else's do), and its value by its high
// half, then packed four digits into three bytes. Stops before the first eight groups that hold
// anything but digits; the groups decoded. Each step stores 28 bytes for its 24, so it stops two
// groups short of the end, whose bytes the caller's steps write.
__attribute__((target("avx2"))) size_t decodeGroupsAvx2(const char* text, size_t groups, uint8_t* out)
{
    const __m256i lowClass = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                              0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                              0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i highClass = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                               0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                                               0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    // '/' (high half 2, one place down) -> 63, '+' -> 62, '0' -> 52, 'A' and 'P' -> 0 and 15,
    // 'a' and 'p' -> 26 and 41.
    const __m256i shiftByHigh = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4,
                                                 -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    // The shuffles read the low four bits of an index and bit 7; 0x2F keeps bit 7 clear.
    const __m256i halves = _mm256_set1_epi8(0x2F);
    const __m256i pack = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4, 10,
                                          9, 8, 14, 13, 12, -1, -1, -1, -1);
    size_t g = 0;
    for (; g + 10 <= groups; g += 8, text += 32, out += 24) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text));
        const __m256i high = _mm256_and_si256(_mm256_srli_epi32(c, 4), halves);
        const __m256i lowBits = _mm256_shuffle_epi8(lowClass, _mm256_and_si256(c, halves));
        const __m256i highBits = _mm256_shuffle_epi8(highClass, high);
        if (!_mm256_testz_si256(lowBits, highBits))
            break;
        const __m256i slash = _mm256_cmpeq_epi8(c, _mm256_set1_epi8('/'));
        const __m256i values = _mm256_add_epi8(c, _mm256_shuffle_epi8(shiftByHigh, _mm256_add_epi8(slash, high)));
        // a b c d (6 bits each) -> ab, cd (12 bits) -> abcd (24 bits) -> its three bytes.
        const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
        const __m256i words = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
        const __m256i bytes = _mm256_shuffle_epi8(words, pack);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(bytes, 1));
    }
    return g;
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

} // namespace
#endif

size_t DecodeBase64Groups(const char* text, size_t groups, uint8_t* out)
{
    size_t done = 0;
#if defined(__x86_64__)
    if (hasAvx2())
        done = decodeGroupsAvx2(text, groups, out);
#endif
    return done + base64CleanGroups(text + done * 4, groups - done, out + done * 3);
}

size_t DecodeBase64Groups(const char16_t* text, size_t groups, uint8_t* out)
{
    return base64CleanGroups(text, groups, out);
}

bool EncodeBase64(const std::string& inputPath, std::string& output)
{
    InputFile file(inputPath);
    if (!file.isOpen())
        return false;
    // The characters are coded straight into the output, chunk by chunk.
    struct {
        std::string& text;
        char* room(size_t count)
        {
            const size_t at = text.size();
            text.resize(at + count);
            return text.data() + at;
        }
        bool put(const char*, size_t) { return true; }
    } sink{output};
    output.reserve(output.size() + (file.sizeHint() + 2) / 3 * 4);
    if (!encodeChunks(file, kWholeReadSize, sink)) {
        output.clear();
        return false;
    }
    return true;
}

void DivisionBuffer(std::string& text, std::vector<std::string>& list)
{
    list.push_back(text);
    text.clear();
}

bool EncodeBase64ToList(const std::string& inputPath, std::vector<std::string>& list,
                        uint32_t limit)
{
    // A limit of 0 would read nothing and look like an empty file; a larger one than this
    // overflows the 32-bit piece length.
    if (limit == 0 || limit > kBase64MaxPieceLimit)
        return false;
    InputFile file(inputPath);
    if (!file.isOpen())
        return false;
    const uint32_t pieceLimit = limit * 1024;
    const size_t readSize = std::min<size_t>(size_t(limit) * 768, kPieceReadSize);
    std::string piece;
    struct : Base64ChunkBuffer {
        std::string* piece;
        std::vector<std::string>* list;
        uint32_t pieceLimit;
        bool put(const char* chars, size_t count)
        {
            if (piece->size() + count > pieceLimit)
                DivisionBuffer(*piece, *list);
            piece->append(chars, count);
            return true;
        }
    } sink;
    sink.piece = &piece;
    sink.list = &list;
    sink.pieceLimit = pieceLimit;
    if (!encodeChunks(file, readSize, sink))
        return false;
    if (!piece.empty())
        DivisionBuffer(piece, list);
    return true;
}

bool EncodeBase64ToFile(const std::string& inputPath, const std::string& outputPath)
{
    InputFile file(inputPath);
    if (!file.isOpen())
        return false;
    // Streamed: the output file appears only when every chunk was read and written.
    OutputFile out(outputPath);
    struct : Base64ChunkBuffer {
        OutputFile* out;
        bool put(const char* chars, size_t count) { return out->write(chars, count); }
    } sink;
    sink.out = &out;
    return out.isOpen() && encodeChunks(file, kWholeReadSize, sink) && out.commit();
}

bool DecodeBase64(const std::string& text, const std::string& outputPath)
{
    OutputFile out(outputPath);
    if (!out.isOpen())
        return false;
    const size_t wholeGroups = text.size() / 4; // an incomplete last group is dropped...
    for (size_t i = wholeGroups * 4; i < text.size(); ++i) {
        // ...such as the line end that command-line encoders print last, but it must not hide a
        // NUL or other characters outside the alphabet.
        const char c = text[i];
        if (FindIndexInB64(c) < 0 && c != '\n' && c != '\r' && c != ' ' && c != '\t')
            return false;
    }
    constexpr size_t kGroupsPerBlock = kDecodeBufferSize / 3;
    std::vector<uint8_t> buffer(std::min(wholeGroups, kGroupsPerBlock) * 3);
    for (size_t g = 0; g < wholeGroups; g += kGroupsPerBlock) {
        const size_t groups = std::min(kGroupsPerBlock, wholeGroups - g);
        const int64_t n = decodeGroups(text.data() + g * 4, groups, buffer.data());
        // A bad character discards the output; any previous file stays.
        if (n < 0 || (n > 0 && !out.write(reinterpret_cast<const char*>(buffer.data()), size_t(n))))
            return false;
    }
    return out.commit();
}

bool DecodeBase64FromFile(const std::string& inputPath, const std::string& outputPath)
{
    InputFile file(inputPath);
    if (!file.isOpen())
        return false;
    // Read to the end whatever the size said.
    std::string text(std::max<size_t>(file.sizeHint() + 1, 65536), '\0');
    size_t have = 0;
    for (;;) {
        if (have == text.size())
            text.resize(text.size() * 2);
        const ssize_t n = file.read(reinterpret_cast<uint8_t*>(text.data()) + have, text.size() - have);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        have += size_t(n);
    }
    text.resize(have);
    return DecodeBase64(text, outputPath);
}

std::string getEncodingPath(const char* path)
{
    return Format("%s.tmp", path ? path : "");
}

bool KROBase64::EncodeBase64(const QString& inputPath, const QString& outputPath)
{
    return EncodeBase64ToFile(inputPath.toStdString(), outputPath.toStdString());
}

bool KROBase64::DecodeBase64(const QString& inputPath, const QString& outputPath)
{
    return DecodeBase64FromFile(inputPath.toStdString(), outputPath.toStdString());
}

QString KROBase64::getDecodingPath(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = p.lastIndexOf(QLatin1Char('.'));
    // Only a dot inside the last component, and not the one that starts a hidden name.
    if (dot > slash + 1)
        p.truncate(dot);
    return p;
}

} // namespace lumora
