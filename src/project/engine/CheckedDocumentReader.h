#pragma once

#include <QtGlobal>

#include <functional>
#include <string_view>

namespace lumora {

class XmlParserDelegate;

// Reads one checksummed XML document lying at [offset, offset + size) of an open file: the bytes
// go in blocks through the checksum digest and straight on to the parser, so neither the
// document nor a picture inside it is ever held whole. The file is read by position, so several
// documents of one file can be read at once on different threads.
//
// The checksum is known only at the end: whatever the delegate made of a document that then
// fails is the caller's to drop.
class CheckedDocumentReader {
public:
    enum class Result { Read, Unreadable, BadChecksum, Malformed, Stopped };

    CheckedDocumentReader() = delete;

    // `keepGoing` is asked before every block; false stops the reading (Stopped). With a
    // `marker`, *markerAt becomes the offset in the file of its first occurrence among the bytes
    // read (-1: none), found as the blocks pass.
    static Result read(int fd, qint64 offset, qint64 size, XmlParserDelegate& delegate,
                       const std::function<bool()>& keepGoing = {}, std::string_view marker = {},
                       qint64* markerAt = nullptr);
};

} // namespace lumora
