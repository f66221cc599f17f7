/*
 * Hashes a document that arrives in slices of any size, with the placeholder standing in for its
 * 64-character checksum value. A state machine looks for the word, then the opening quote, then
 * the value with its closing quote, and hashes everything after that unchanged. Bytes that cannot
 * be judged yet wait in pending_ and are put before the next slice. Feed the whole document first,
 * then call either finish or verifies, once, since the underlying SHA256 can be finalised only
 * once.
 */
#include "foundation/codec/XmlChecksumDigest.h"

#include "foundation/codec/KROSha256.h"

#include <algorithm>
#include <limits>

namespace lumora {

namespace {

constexpr std::string_view kChecksumWord = "checksum";
constexpr size_t kChecksumValueLength = 64;

void checksumPushAll(SHA256& sha, std::string_view bytes)
{
    while (!bytes.empty()) {
        const size_t n = std::min<size_t>(bytes.size(), std::numeric_limits<uint32_t>::max());
        sha.Push(bytes.data(), static_cast<uint32_t>(n));
        bytes.remove_prefix(n);
    }
}

} // namespace

XmlChecksumDigest::XmlChecksumDigest() : placeholder_(KROSha256::checksumPlaceholder()) {}

// Takes the text as given; the KROSha256 functions ending in Using check it with
// isValidPlaceholder beforehand.
XmlChecksumDigest::XmlChecksumDigest(std::string placeholder) : placeholder_(std::move(placeholder)) {}

bool XmlChecksumDigest::feed(std::string_view bytes)
{
    if (state_ == State::Failed)
        return false;
    // With nothing held back, the slice is processed in place and only the kept tail is copied.
    if (pending_.empty()) {
        std::string_view keep;
        const bool ok = process(bytes, keep);
        pending_.assign(keep);
        return ok;
    }
    pending_.append(bytes);
    std::string_view keep;
    const bool ok = process(pending_, keep);
    // keep points into pending_ itself, so it is copied to a new string before pending_ is
    // overwritten.
    pending_ = std::string(keep);
    return ok;
}

// Succeeds only once a complete value has been seen; a document without the word, or one ending
// inside the value, gives false and leaves the outputs alone. In the Done state nothing is held
// back, so the hash already covers every byte fed.
bool XmlChecksumDigest::finish(uint8_t* digest32, std::string* storedValue, int64_t* offset)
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

bool XmlChecksumDigest::verifies()
{
    uint8_t computed[32];
    std::string stored;
    if (!finish(computed, &stored))
        return false;
    for (int i = 0; i < 32; ++i)
        if (TwoByteHexToDex(stored.data() + 2 * i) != computed[i])
            return false;
    return true;
}

// Handles as much of buf as can be decided and returns the undecided end in keep, a view into buf.
// consumed_ counts the document bytes dealt with so far, without those in keep, which come round
// again with the next slice.
bool XmlChecksumDigest::process(std::string_view buf, std::string_view& keep)
{
    size_t from = 0;
    for (;;) {
        switch (state_) {
        case State::Word: {
            const size_t pos = buf.find(kChecksumWord, from);
            if (pos == std::string_view::npos) {
                // Keep enough for a word cut by the slice boundary.
                const size_t tail = std::min(buf.size(), kChecksumWord.size() - 1);
                checksumPushAll(sha_, buf.substr(0, buf.size() - tail));
                consumed_ += int64_t(buf.size() - tail);
                keep = buf.substr(buf.size() - tail);
                return true;
            }
            // Nothing is hashed yet: the bytes up to and including the word go in together with
            // those up to the quote.
            from = pos + kChecksumWord.size();
            state_ = State::Quote;
            break;
        }
        case State::Quote: {
            const size_t q = buf.find('"', from);
            if (q == std::string_view::npos) {
                checksumPushAll(sha_, buf);
                consumed_ += int64_t(buf.size());
                keep = {};
                return true;
            }
            checksumPushAll(sha_, buf.substr(0, q + 1));
            consumed_ += int64_t(q + 1);
            buf.remove_prefix(q + 1);
            from = 0;
            state_ = State::Value;
            break;
        }
        case State::Value: {
            const size_t inValue = std::min(buf.size(), kChecksumValueLength);
            if (buf.substr(0, inValue).find('"') != std::string_view::npos) {
                state_ = State::Failed; // fewer than 64 characters
                return false;
            }
            // Even 64 characters are not enough, because the character after them must be seen to
            // be the closing quote.
            if (buf.size() <= kChecksumValueLength) {
                keep = buf;
                return true;
            }
            if (buf[kChecksumValueLength] != '"') {
                state_ = State::Failed; // more than 64 characters
                return false;
            }
            value_.assign(buf.substr(0, kChecksumValueLength));
            // buf starts at the value here, so the count so far is its offset: 13 for a document
            // beginning with <a checksum=" and then the value.
            valueOffset_ = consumed_;
            checksumPushAll(sha_, placeholder_);
            checksumPushAll(sha_, buf.substr(kChecksumValueLength));
            // Counts the 64 original characters too, although the placeholder was hashed instead
            // of them.
            consumed_ += int64_t(buf.size());
            keep = {};
            state_ = State::Done;
            return true;
        }
        // Later occurrences of the word are ordinary content; only the first one marks a value.
        case State::Done:
            checksumPushAll(sha_, buf);
            consumed_ += int64_t(buf.size());
            keep = {};
            return true;
        case State::Failed:
            return false;
        }
    }
}

} // namespace lumora
