#include "project/engine/CheckedDocumentReader.h"

#include "foundation/codec/XmlChecksumDigest.h"
#include "platform/XmlParser.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include <unistd.h>

namespace lumora {

CheckedDocumentReader::Result CheckedDocumentReader::read(int fd, qint64 offset, qint64 size,
                                                          XmlParserDelegate& delegate,
                                                          const std::function<bool()>& keepGoing)
{
    if (fd < 0 || offset < 0 || size <= 0)
        return Result::Unreadable;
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
        at += got;
        // A checksum field that is not 64 characters in quotes ends the reading at once.
        if (!digest.feed(std::string_view(buffer, size_t(got)))) {
            badChecksum = true;
            return -1;
        }
        return got;
    };
    XmlParser parser(&delegate);
    const bool parsed = parser.parseStream(next);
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
