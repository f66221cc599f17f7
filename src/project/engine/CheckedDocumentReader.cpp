#include "project/engine/CheckedDocumentReader.h"

#include "foundation/codec/XmlChecksumDigest.h"
#include "platform/XmlParser.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include <unistd.h>

namespace lumora {

namespace {

// The first `marker` in the block. Its first byte is looked for on its own: in a page document
// that is the "<" of markup, which the Base64 text of the pictures, the bulk of the bytes, never
// holds, so the search runs at the speed of memchr.
const char* findMarker(const char* block, qint64 length, std::string_view marker)
{
    const char* end = block + length;
    for (const char* at = block; end - at >= qint64(marker.size());) {
        at = static_cast<const char*>(std::memchr(at, marker.front(), size_t(end - at)));
        if (!at || end - at < qint64(marker.size()))
            return nullptr;
        if (std::memcmp(at, marker.data(), marker.size()) == 0)
            return at;
        ++at;
    }
    return nullptr;
}

} // namespace

CheckedDocumentReader::Result CheckedDocumentReader::read(int fd, qint64 offset, qint64 size,
                                                          XmlParserDelegate& delegate,
                                                          const std::function<bool()>& keepGoing,
                                                          std::string_view marker, qint64* markerAt)
{
    if (markerAt)
        *markerAt = -1;
    // The end of the block before, for a marker cut by the block boundary.
    std::string carry;
    const size_t keep = marker.empty() ? 0 : marker.size() - 1;
    const auto search = [&](const char* block, qint64 length, qint64 blockAt) {
        if (!markerAt || marker.empty() || *markerAt >= 0)
            return;
        const std::string joint = carry + std::string(block, size_t(std::min<qint64>(length, qint64(keep))));
        const size_t across = joint.find(marker);
        if (across != std::string::npos) {
            *markerAt = offset + blockAt - qint64(carry.size()) + qint64(across);
            return;
        }
        if (const char* hit = findMarker(block, length, marker)) {
            *markerAt = offset + blockAt + (hit - block);
            return;
        }
        carry.append(block + std::max<qint64>(0, length - qint64(keep)), size_t(std::min<qint64>(length, qint64(keep))));
        if (carry.size() > keep)
            carry.erase(0, carry.size() - keep);
    };
    if (fd < 0 || offset < 0)
        return Result::Unreadable;
    // An empty document has no checksum to verify.
    if (size <= 0)
        return Result::BadChecksum;
    XmlChecksumDigest digest;
    bool unreadable = false;
    bool stopped = false;
    bool badChecksum = false;
    qint64 at = 0;
    const auto next = [&](char* buffer, qint64 capacity) -> qint64 {
        if (at >= size)
            return 0;
        if (keepGoing && !keepGoing()) {
            stopped = true;
            return -1;
        }
        const qint64 want = std::min(capacity, size - at);
        qint64 got = 0;
        while (got < want) {
            const ssize_t n = ::pread(fd, buffer + got, size_t(want - got), off_t(offset + at + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                unreadable = true;
                return -1;
            }
            got += n;
        }
        search(buffer, got, at);
        at += got;
        // A checksum field that is not 64 characters in quotes ends the reading at once.
        if (!digest.feed(std::string_view(buffer, size_t(got)))) {
            badChecksum = true;
            return -1;
        }
        return got;
    };
    XmlParser parser(&delegate);
    const bool parsed = parser.parseStream(next, size);
    if (stopped)
        return Result::Stopped;
    if (unreadable)
        return Result::Unreadable;
    if (badChecksum)
        return Result::BadChecksum;
    if (!parsed)
        return Result::Malformed;
    // A parse ends well only after the last block, so the digest has seen the whole document.
    return at == size && digest.verifies() ? Result::Read : Result::BadChecksum;
}

} // namespace lumora
