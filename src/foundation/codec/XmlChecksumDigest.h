#pragma once

#include "foundation/codec/Sha256.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lumora {

// The digest of a checksummed XML document fed in slices cut anywhere: the checksum is the 64
// characters between the two double quotes after the first "checksum", and it is hashed as the
// placeholder. Only a short tail is held back between slices, so a document can be checked
// while it streams past.
class XmlChecksumDigest {
public:
    // The placeholder of the settings (KROSha256::checksumPlaceholder).
    XmlChecksumDigest();
    explicit XmlChecksumDigest(std::string placeholder);

    // False as soon as the value after the word is not exactly 64 characters in quotes.
    bool feed(std::string_view bytes);
    // False when no well-formed value was found; else the digest, the stored value and the
    // value's offset in the document.
    bool finish(uint8_t* digest32, std::string* storedValue = nullptr, int64_t* offset = nullptr);
    // The document fed so far verifies: its stored value is the hex of its digest (either case).
    bool verifies();

private:
    enum class State { Word, Quote, Value, Done, Failed };
    // `consumed_` is the document offset of buf's first byte.
    bool process(std::string_view buf, std::string_view& keep);

    std::string placeholder_;
    SHA256 sha_;
    State state_ = State::Word;
    std::string pending_;
    std::string value_;
    int64_t consumed_ = 0;
    int64_t valueOffset_ = -1;
};

} // namespace lumora
