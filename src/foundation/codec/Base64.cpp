#include "foundation/codec/Base64.h"

#include "foundation/codec/Format.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace lumora {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kReadSize = 49152; // a multiple of 3
constexpr size_t kDecodeBufferSize = 65536;
constexpr size_t kDecodeFlushAt = 65533;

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

void encodeGroups(const uint8_t* p, size_t groups, std::string& out)
{
    const size_t start = out.size();
    out.resize(start + groups * 4);
    char* o = out.data() + start;
    for (size_t g = 0; g < groups; ++g, p += 3) {
        *o++ = kAlphabet[p[0] >> 2];
        *o++ = kAlphabet[(p[0] & 3) << 4 | p[1] >> 4];
        *o++ = kAlphabet[(p[1] & 15) << 2 | p[2] >> 6];
        *o++ = kAlphabet[p[2] & 63];
    }
}

// The final group of one or two bytes, the missing bits zero.
void encodeFinal(const uint8_t* p, size_t count, std::string& out)
{
    if (count == 1) {
        out += kAlphabet[p[0] >> 2];
        out += kAlphabet[(p[0] & 3) << 4];
        out += "==";
    } else if (count == 2) {
        out += kAlphabet[p[0] >> 2];
        out += kAlphabet[(p[0] & 3) << 4 | p[1] >> 4];
        out += kAlphabet[(p[1] & 15) << 2];
        out += '=';
    }
}

// Reads the file chunk by chunk (readSize bytes, a multiple of 3, carrying the one or two
// bytes left over to the front) and hands each chunk's characters to sink; the characters of
// the final group come last. -1 read error, 1 done.
template <typename Sink>
int encodeChunks(InputFile& file, size_t readSize, Sink&& sink)
{
    std::vector<uint8_t> buffer(readSize);
    size_t carried = 0;
    std::string chars;
    for (;;) {
        const ssize_t n = file.read(buffer.data() + carried, readSize - carried);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        const size_t have = carried + size_t(n);
        const size_t groups = have / 3;
        chars.clear();
        encodeGroups(buffer.data(), groups, chars);
        carried = have - groups * 3;
        std::memmove(buffer.data(), buffer.data() + groups * 3, carried);
        sink(chars);
    }
    if (carried > 0) {
        chars.clear();
        encodeFinal(buffer.data(), carried, chars);
        sink(chars);
    }
    return 1;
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

bool EncodeBase64(const std::string& inputPath, std::string& output)
{
    InputFile file(inputPath);
    if (!file.isOpen())
        return false;
    if (encodeChunks(file, kReadSize, [&](const std::string& chars) { output += chars; }) < 0) {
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
    const size_t readSize = std::min<size_t>(size_t(limit) * 768, kReadSize);
    std::string piece;
    const int result = encodeChunks(file, readSize, [&](const std::string& chars) {
        if (piece.size() + chars.size() > pieceLimit)
            DivisionBuffer(piece, list);
        piece += chars;
    });
    if (result < 0)
        return false;
    if (!piece.empty())
        DivisionBuffer(piece, list);
    return true;
}

bool EncodeBase64ToFile(const std::string& inputPath, const std::string& outputPath)
{
    std::string text;
    if (!EncodeBase64(inputPath, text))
        return false;
    OutputFile out(outputPath);
    return out.isOpen() && out.write(text.data(), text.size()) && out.commit();
}

bool DecodeBase64(const std::string& text, const std::string& outputPath)
{
    OutputFile out(outputPath);
    if (!out.isOpen())
        return false;
    std::vector<char> buffer(kDecodeBufferSize);
    size_t held = 0;
    const size_t wholeGroups = text.size() / 4; // an incomplete last group is dropped...
    for (size_t i = wholeGroups * 4; i < text.size(); ++i) {
        // ...such as the line end that command-line encoders print last, but it must not hide a
        // NUL or other characters outside the alphabet.
        const char c = text[i];
        if (FindIndexInB64(c) < 0 && c != '\n' && c != '\r' && c != ' ' && c != '\t')
            return false;
    }
    for (size_t g = 0; g < wholeGroups; ++g) {
        const char* c = text.data() + g * 4;
        int values[4];
        int yield = 3;
        for (int i = 0; i < 4; ++i) {
            const int v = FindIndexInB64(c[i]);
            if (v < 0)
                return false; // the output is discarded, any previous file stays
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
        for (int i = 0; i < yield; ++i)
            buffer[held++] = char(bytes[i]);
        if (held >= kDecodeFlushAt) {
            if (!out.write(buffer.data(), held))
                return false;
            held = 0;
        }
    }
    if (held > 0 && !out.write(buffer.data(), held))
        return false;
    return out.commit();
}

bool DecodeBase64FromFile(const std::string& inputPath, const std::string& outputPath)
{
    InputFile file(inputPath);
    if (!file.isOpen())
        return false;
    std::string text;
    std::vector<uint8_t> block(65536);
    for (;;) {
        const ssize_t n = file.read(block.data(), block.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        text.append(reinterpret_cast<const char*>(block.data()), size_t(n));
    }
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
