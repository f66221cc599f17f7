/*
 * Computes SHA-256 digests of files and texts as hex, and checks or rewrites the checksum stored
 * inside an XML document. Plain digests go straight through SHA256, while the XML functions feed
 * the document to an XmlChecksumDigest, which hashes the placeholder in place of the stored value,
 * and then take the result from its finish. Checking compares that result with the stored digits;
 * writing overwrites them at the offset finish reports. A digest object serves one document, so it
 * is created fresh for each operation.
 */
#include "foundation/codec/KROSha256.h"

#include "foundation/codec/Sha256.h"
#include "foundation/codec/XmlChecksumDigest.h"
#include "platform/UserDefaults.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <limits>
#include <memory>

namespace lumora {

namespace {

constexpr size_t kValueLength = 64;
// Upper bound of one read, so a read's length, at most 524288, fits the 32-bit length that Push
// takes.
constexpr qint64 kFileReadBlock = 1 << 19;

// Push takes a 32-bit length, so longer input goes in pieces: 5000000000 bytes become 4294967295
// and then 705032705.
void pushAll(SHA256& sha, std::string_view bytes)
{
    while (!bytes.empty()) {
        const size_t n = std::min<size_t>(bytes.size(), std::numeric_limits<uint32_t>::max());
        sha.Push(bytes.data(), static_cast<uint32_t>(n));
        bytes.remove_prefix(n);
    }
}

QString hexOf(const uint8_t* digest32)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest32), 32).toHex());
}

// Feeds the file to the digest in blocks; false when it cannot be read or is malformed.
bool digestFile(const char* path, qint64 blockSize, XmlChecksumDigest& digest)
{
    if (!path)
        return false;
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    // A block no larger than the file needs (most are a few kilobytes), left unfilled: the reads
    // fill it.
    const qint64 size = std::clamp<qint64>(file.size() + 1, 4096, blockSize);
    // A 10000-byte file gets a block of 10001 bytes and a 2 MiB file the full blockSize, which
    // must be at least 4096 for the clamp to be valid.
    std::unique_ptr<char[]> block(new char[size_t(size)]);
    for (;;) {
        const qint64 n = file.read(block.get(), size);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        // A refusal is final, as the digest stays failed, so the rest of the file need not be
        // read.
        if (!digest.feed(std::string_view(block.get(), static_cast<size_t>(n))))
            return false;
    }
}

// Decodes two stored characters per digest byte, so upper and lower case digits compare equal.
// storedValue must hold at least 64 characters, which is why callers run this only after a
// successful finish.
bool matches(const std::string& storedValue, const uint8_t* digest32)
{
    for (int i = 0; i < 32; ++i) {
        if (TwoByteHexToDex(storedValue.data() + 2 * i) != digest32[i])
            return false;
    }
    return true;
}

bool compareFile(const char* path, XmlChecksumDigest& digest)
{
    if (!digestFile(path, kFileReadBlock, digest))
        return false;
    uint8_t computed[32];
    std::string stored;
    return digest.finish(computed, &stored) && matches(stored, computed);
}

// The hash covers the placeholder rather than the old value, so putting the new digits in does not
// change the digest, and the result verifies with the same placeholder. The digest must be fresh,
// because the offset counts from the first byte ever fed to it.
bool writeChecksumInto(std::string& document, XmlChecksumDigest& digest)
{
    if (!digest.feed(document))
        return false;
    uint8_t computed[32];
    int64_t offset = -1;
    if (!digest.finish(computed, nullptr, &offset))
        return false;
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(computed), 32).toHex();
    // Old and new value are both 64 characters long, so nothing behind them moves.
    document.replace(static_cast<size_t>(offset), kValueLength, hex.constData(), kValueLength);
    return true;
}

// Builds the complete new document in memory before opening the output, so a missing or malformed
// value leaves the file untouched. QSaveFile then collects the bytes apart from the original and
// replaces it only in commit.
bool writeFile(const QString& path, XmlChecksumDigest& digest)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return false;
    in.close();
    std::string document(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (!writeChecksumInto(document, digest))
        return false;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // A short write, on a full disk for example, is discarded instead of putting a truncated
    // document in place.
    if (out.write(document.data(), qint64(document.size())) != qint64(document.size())) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

} // namespace

bool KROSha256::isValidPlaceholder(const std::string& text)
{
    return text.size() == kValueLength && std::all_of(text.begin(), text.end(), [](char c) {
               return c >= 0x20 && c < 0x7f && c != '"';
           });
}

// An unusable setting, such as one of 63 characters, gives the built-in text, whereas the Using
// functions return false for an unusable argument.
std::string KROSha256::checksumPlaceholder()
{
    const std::string configured =
        UserDefaults::standard().string(QLatin1String(kChecksumPlaceholderKey)).toStdString();
    return isValidPlaceholder(configured) ? configured : std::string(kBuiltInChecksumPlaceholder);
}

// An empty file is not an error: the loop ends at once and the digest of zero bytes is returned. A
// read that fails midway gives a null text rather than the digest of the part read so far.
QString KROSha256::getFileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    SHA256 sha;
    // Large reads straight into one block: the digest, not the calls, sets the pace.
    std::unique_ptr<char[]> block(new char[kFileReadBlock]);
    for (;;) {
        // Read to the end: a short read is not the end of the file.
        const qint64 n = file.read(block.get(), kFileReadBlock);
        if (n < 0)
            return {};
        if (n == 0)
            break;
        sha.Push(block.get(), static_cast<uint32_t>(n));
    }
    uint8_t digest[32];
    sha.Final(digest);
    return hexOf(digest);
}

QString KROSha256::getStringSha256(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    SHA256 sha;
    pushAll(sha, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    uint8_t digest[32];
    sha.Final(digest);
    return hexOf(digest);
}

QString KROSha256::getXmlSHA256(const QString& path)
{
    uint8_t digest[32];
    if (!GetXmlChecksum(path.toUtf8().constData(), digest))
        return {};
    return hexOf(digest);
}

bool KROSha256::checkXmlSHA256(const QString& path)
{
    return CompareChecksum(path.toUtf8().constData());
}

bool KROSha256::checkXmlSHA256Using(const QString& path, const std::string& placeholder)
{
    if (!isValidPlaceholder(placeholder))
        return false;
    XmlChecksumDigest digest(placeholder);
    return compareFile(path.toUtf8().constData(), digest);
}

bool KROSha256::checkXmlSHA256FromData(const char* bytes, qint64 length)
{
    return CompareChecksumFromData(bytes, length);
}

bool KROSha256::writeXmlSHA256(const QString& path)
{
    XmlChecksumDigest digest;
    return writeFile(path, digest);
}

bool KROSha256::writeXmlSHA256Using(const QString& path, const std::string& placeholder)
{
    if (!isValidPlaceholder(placeholder))
        return false;
    XmlChecksumDigest digest(placeholder);
    return writeFile(path, digest);
}

bool CompareChecksum(const char* path)
{
    XmlChecksumDigest digest;
    return compareFile(path, digest);
}

bool CompareChecksumFromData(const char* bytes, int64_t length)
{
    // Checked before the cast to size_t, which would turn a negative length into a huge one.
    if (!bytes || length <= 0)
        return false;
    XmlChecksumDigest digest;
    if (!digest.feed(std::string_view(bytes, static_cast<size_t>(length))))
        return false;
    uint8_t computed[32];
    std::string stored;
    return digest.finish(computed, &stored) && matches(stored, computed);
}

// Does not compare the stored value with the result, so it also works on a file whose checksum is
// still wrong.
bool GetXmlChecksum(const char* path, uint8_t* digest32)
{
    XmlChecksumDigest digest;
    return digestFile(path, kFileReadBlock, digest) && digest.finish(digest32);
}

bool WriteChecksumIntoData(std::string& document)
{
    XmlChecksumDigest digest;
    return writeChecksumInto(document, digest);
}

// For example, "a7" gives 10 * 16 + 7 = 167. Reads exactly two characters and needs no terminator.
int TwoByteHexToDex(const char* twoCharacters)
{
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return 0;
    };
    return nibble(twoCharacters[0]) * 16 + nibble(twoCharacters[1]);
}

// Inserts a padded copy of the beginning in front of the whole text: with count 2, "abcd" becomes
// "ababcd".
void StrShift(std::string& text, size_t count)
{
    std::string head = text.substr(0, std::min(count, text.size()));
    head.resize(count, ' ');
    text.insert(0, head);
}

std::string& StrReplace(std::string& text, std::string_view pattern, std::string_view replacement)
{
    // find matches an empty pattern at every position, so the loop below would not end.
    if (pattern.empty())
        return text;
    size_t pos = 0;
    while ((pos = text.find(pattern, pos)) != std::string::npos) {
        text.replace(pos, pattern.size(), replacement);
        // Stepping over the inserted text keeps a replacement that contains the pattern from being
        // replaced again: "a" to "aa" turns "aba" into "aabaa".
        pos += replacement.size();
    }
    return text;
}

} // namespace lumora
