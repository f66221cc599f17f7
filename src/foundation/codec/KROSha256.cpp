#include "foundation/codec/KROSha256.h"

#include "foundation/codec/Sha256.h"
#include "platform/UserDefaults.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <limits>
#include <memory>

namespace lumora {

namespace {

constexpr std::string_view kWord = "checksum";
constexpr size_t kValueLength = 64;
constexpr qint64 kFileReadBlock = 1 << 19;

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

// Digests a document fed in any slices, with the checksum value replaced by the placeholder.
// The word, the quotes and the value are found wherever the slices are cut; only a short tail
// is held back between slices.
class PlaceholderDigest {
public:
    PlaceholderDigest() : placeholder_(KROSha256::checksumPlaceholder()) {}
    explicit PlaceholderDigest(std::string placeholder) : placeholder_(std::move(placeholder)) {}

    // False as soon as the value after the word is not exactly 64 characters in quotes.
    bool feed(std::string_view bytes)
    {
        if (state_ == State::Failed)
            return false;
        if (pending_.empty()) {
            std::string_view keep;
            const bool ok = process(bytes, keep);
            pending_.assign(keep);
            return ok;
        }
        pending_.append(bytes);
        std::string_view keep;
        const bool ok = process(pending_, keep);
        pending_ = std::string(keep);
        return ok;
    }

    // False when no well-formed value was found; else the digest, the stored value and the
    // value's offset in the document.
    bool finish(uint8_t* digest32, std::string* storedValue = nullptr, int64_t* offset = nullptr)
    {
        if (state_ != State::Done)
            return false;
        sha_.Final(digest32);
        if (storedValue)
            *storedValue = value_;
        if (offset)
            *offset = valueOffset_;
        return true;
    }

private:
    enum class State { Word, Quote, Value, Done, Failed };

    // `consumed_` is the document offset of buf's first byte.
    bool process(std::string_view buf, std::string_view& keep)
    {
        size_t from = 0;
        for (;;) {
            switch (state_) {
            case State::Word: {
                const size_t pos = buf.find(kWord, from);
                if (pos == std::string_view::npos) {
                    // Keep enough for a word cut by the slice boundary.
                    const size_t tail = std::min(buf.size(), kWord.size() - 1);
                    pushAll(sha_, buf.substr(0, buf.size() - tail));
                    consumed_ += int64_t(buf.size() - tail);
                    keep = buf.substr(buf.size() - tail);
                    return true;
                }
                from = pos + kWord.size();
                state_ = State::Quote;
                break;
            }
            case State::Quote: {
                const size_t q = buf.find('"', from);
                if (q == std::string_view::npos) {
                    pushAll(sha_, buf);
                    consumed_ += int64_t(buf.size());
                    keep = {};
                    return true;
                }
                pushAll(sha_, buf.substr(0, q + 1));
                consumed_ += int64_t(q + 1);
                buf.remove_prefix(q + 1);
                from = 0;
                state_ = State::Value;
                break;
            }
            case State::Value: {
                const size_t inValue = std::min(buf.size(), kValueLength);
                if (buf.substr(0, inValue).find('"') != std::string_view::npos) {
                    state_ = State::Failed; // fewer than 64 characters
                    return false;
                }
                if (buf.size() <= kValueLength) {
                    keep = buf;
                    return true;
                }
                if (buf[kValueLength] != '"') {
                    state_ = State::Failed; // more than 64 characters
                    return false;
                }
                value_.assign(buf.substr(0, kValueLength));
                valueOffset_ = consumed_;
                pushAll(sha_, placeholder_);
                pushAll(sha_, buf.substr(kValueLength));
                consumed_ += int64_t(buf.size());
                keep = {};
                state_ = State::Done;
                return true;
            }
            case State::Done:
                pushAll(sha_, buf);
                consumed_ += int64_t(buf.size());
                keep = {};
                return true;
            case State::Failed:
                return false;
            }
        }
    }

    std::string placeholder_;
    SHA256 sha_;
    State state_ = State::Word;
    std::string pending_;
    std::string value_;
    int64_t consumed_ = 0;
    int64_t valueOffset_ = -1;
};

// Feeds the file to the digest in blocks; false when it cannot be read or is malformed.
bool digestFile(const char* path, qint64 blockSize, PlaceholderDigest& digest)
{
    if (!path)
        return false;
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    std::string block(static_cast<size_t>(blockSize), '\0');
    for (;;) {
        const qint64 n = file.read(block.data(), blockSize);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!digest.feed(std::string_view(block.data(), static_cast<size_t>(n))))
            return false;
    }
}

bool matches(const std::string& storedValue, const uint8_t* digest32)
{
    for (int i = 0; i < 32; ++i) {
        if (TwoByteHexToDex(storedValue.data() + 2 * i) != digest32[i])
            return false;
    }
    return true;
}

bool compareFile(const char* path, PlaceholderDigest& digest)
{
    if (!digestFile(path, kFileReadBlock, digest))
        return false;
    uint8_t computed[32];
    std::string stored;
    return digest.finish(computed, &stored) && matches(stored, computed);
}

bool writeChecksumInto(std::string& document, PlaceholderDigest& digest)
{
    if (!digest.feed(document))
        return false;
    uint8_t computed[32];
    int64_t offset = -1;
    if (!digest.finish(computed, nullptr, &offset))
        return false;
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(computed), 32).toHex();
    document.replace(static_cast<size_t>(offset), kValueLength, hex.constData(), kValueLength);
    return true;
}

bool writeFile(const QString& path, PlaceholderDigest& digest)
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

std::string KROSha256::checksumPlaceholder()
{
    const std::string configured =
        UserDefaults::standard().string(QLatin1String(kChecksumPlaceholderKey)).toStdString();
    return isValidPlaceholder(configured) ? configured : std::string(kBuiltInChecksumPlaceholder);
}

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
    PlaceholderDigest digest(placeholder);
    return compareFile(path.toUtf8().constData(), digest);
}

bool KROSha256::checkXmlSHA256FromData(const char* bytes, qint64 length)
{
    return CompareChecksumFromData(bytes, length);
}

bool KROSha256::writeXmlSHA256(const QString& path)
{
    PlaceholderDigest digest;
    return writeFile(path, digest);
}

bool KROSha256::writeXmlSHA256Using(const QString& path, const std::string& placeholder)
{
    if (!isValidPlaceholder(placeholder))
        return false;
    PlaceholderDigest digest(placeholder);
    return writeFile(path, digest);
}

bool CompareChecksum(const char* path)
{
    PlaceholderDigest digest;
    return compareFile(path, digest);
}

bool CompareChecksumFromData(const char* bytes, int64_t length)
{
    if (!bytes || length <= 0)
        return false;
    PlaceholderDigest digest;
    if (!digest.feed(std::string_view(bytes, static_cast<size_t>(length))))
        return false;
    uint8_t computed[32];
    std::string stored;
    return digest.finish(computed, &stored) && matches(stored, computed);
}

bool GetXmlChecksum(const char* path, uint8_t* digest32)
{
    PlaceholderDigest digest;
    return digestFile(path, kFileReadBlock, digest) && digest.finish(digest32);
}

bool WriteChecksumIntoData(std::string& document)
{
    PlaceholderDigest digest;
    return writeChecksumInto(document, digest);
}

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

void StrShift(std::string& text, size_t count)
{
    std::string head = text.substr(0, std::min(count, text.size()));
    head.resize(count, ' ');
    text.insert(0, head);
}

std::string& StrReplace(std::string& text, std::string_view pattern, std::string_view replacement)
{
    if (pattern.empty())
        return text;
    size_t pos = 0;
    while ((pos = text.find(pattern, pos)) != std::string::npos) {
        text.replace(pos, pattern.size(), replacement);
        pos += replacement.size();
    }
    return text;
}

} // namespace lumora
