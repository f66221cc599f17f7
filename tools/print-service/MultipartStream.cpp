/*
 * Splits a multipart body into parts while it arrives, holding back only the bytes that cannot be
 * judged yet. MultipartStream::read takes the boundary from the content type, then feeds each
 * chunk to a state machine that runs until it needs more input. The machine calls the part handler
 * once a part's headers are complete and the data handler as its bytes become certain. A refusing
 * handler, a malformed boundary line or too long a header ends the reading.
 */
#include "MultipartStream.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

namespace lumora::printservice {

namespace {

// Bounds what is buffered while the blank line after a part's headers has not come; without it
// such a body would collect in memory whole.
constexpr size_t kMaxHeaderBytes = 16 * 1024;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// plain char can give for bytes above 127.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Strips spaces and tabs only. Text of nothing else returns early, as there is no first character
// to cut from.
std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The length test keeps a lone quote from counting as both the opening and the closing one.
// Escapes inside the quotes are left as they are.
std::string unquoted(const std::string& value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// The value of `key` among the ";"-separated parameters of a header value.
std::string parameter(const std::string& value, const std::string& key)
{
    // The key must be given in lower case, since only the names found are lowered. In `form-data;
    // name="photo"` the first item has no "=" and is passed over, the second gives photo. The
    // first match wins, and a missing parameter looks the same as an empty one.
    size_t at = 0;
    while (at <= value.size()) {
        size_t end = value.find(';', at);
        if (end == std::string::npos)
            end = value.size();
        const std::string item = trimmed(value.substr(at, end - at));
        const size_t equals = item.find('=');
        if (equals != std::string::npos && lower(trimmed(item.substr(0, equals))) == key)
            return unquoted(trimmed(item.substr(equals + 1)));
        at = end + 1;
    }
    return std::string();
}

} // namespace

bool MultipartStream::read(const httplib::Request& request, const httplib::ContentReader& reader) const
{
    // Refused before the reader is called, so no handler has run. An empty boundary would turn any
    // "--" in the data into a delimiter.
    const std::string boundary = parameter(request.get_header_value("Content-Type"), "boundary");
    if (!request.is_multipart_form_data() || boundary.empty() || boundary.size() > 200)
        return false;
    // The library's own multipart reader wants a CR LF after the closing boundary and answers 400
    // without it; the body is read raw here instead. The request object is the server's own
    // (not const); only its content type is changed while its body is read, then put back.
    auto& headers = const_cast<httplib::Request&>(request).headers;
    // Copied before the header is erased, as it is needed again at the end. The headers allow
    // several entries of one name, so a plain emplace would add a second type beside the first.
    const std::string contentType = request.get_header_value("Content-Type");
    headers.erase("Content-Type");
    headers.emplace("Content-Type", "application/octet-stream");

    // A body goes from Preamble to AfterBoundary, then through Headers and Body back to
    // AfterBoundary for each part, and ends in Done. Broken has no way out.
    enum class State { Preamble, AfterBoundary, Headers, Body, Done, Broken };
    State state = State::Preamble;
    // The first boundary may open the body with no line break before it. Later ones include the CR
    // LF in front, which belongs to the delimiter and so is not handed out as data.
    const std::string first = "--" + boundary;
    const std::string delimiter = "\r\n--" + boundary;
    std::string buffer;
    bool stopped = false;

    // Makes one transition. True means the state moved on and the buffer may hold more to handle;
    // false means more bytes are needed or reading is over.
    auto step = [&]() -> bool {
        switch (state) {
        case State::Preamble: {
            const size_t at = buffer.find(first);
            if (at == std::string::npos) {
                // The tail could be the start of a boundary split between two chunks. With a
                // 10-byte boundary and 25 bytes buffered, 16 go and 9 stay.
                if (buffer.size() >= first.size())
                    buffer.erase(0, buffer.size() - first.size() + 1);
                return false;
            }
            buffer.erase(0, at + first.size());
            state = State::AfterBoundary;
            return true;
        }
        case State::AfterBoundary:
            // Two bytes tell a closing boundary from one that opens a part, and they may arrive in
            // separate chunks.
            if (buffer.size() < 2)
                return false;
            if (buffer.compare(0, 2, "--") == 0) {
                state = State::Done;
                buffer.clear();
                return false;
            }
            if (buffer.compare(0, 2, "\r\n") != 0) {
                state = State::Broken;
                return false;
            }
            buffer.erase(0, 2);
            state = State::Headers;
            return true;
        case State::Headers: {
            const size_t end = buffer.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (buffer.size() > kMaxHeaderBytes)
                    state = State::Broken;
                return false;
            }
            std::string name;
            std::string filename;
            size_t at = 0;
            // Walks the header lines up to the blank line. Other headers are ignored, and a
            // repeated content-disposition replaces the earlier values.
            while (at < end) {
                size_t lineEnd = buffer.find("\r\n", at);
                if (lineEnd == std::string::npos || lineEnd > end)
                    lineEnd = end;
                const std::string line = buffer.substr(at, lineEnd - at);
                const size_t colon = line.find(':');
                if (colon != std::string::npos && lower(trimmed(line.substr(0, colon))) == "content-disposition") {
                    const std::string value = line.substr(colon + 1);
                    name = parameter(value, "name");
                    filename = parameter(value, "filename");
                }
                at = lineEnd + 2;
            }
            // The headers and their blank line leave the buffer first, so Body starts on the
            // part's own bytes. An unset handler counts as consent.
            buffer.erase(0, end + 4);
            state = State::Body;
            if (part && !part(name, filename)) {
                stopped = true;
                return false;
            }
            return true;
        }
        case State::Body: {
            const size_t at = buffer.find(delimiter);
            // One byte less than the delimiter is held back while none is found, so a split
            // delimiter is not delivered as data. With 12 bytes of delimiter and 4096 buffered,
            // 4085 go out and 11 wait.
            const size_t keep = at == std::string::npos ? delimiter.size() - 1 : 0;
            const size_t ready = at == std::string::npos ? (buffer.size() > keep ? buffer.size() - keep : 0) : at;
            // A large part comes in several calls, an empty one in none, so the data handler
            // cannot be used to count parts.
            if (ready > 0 && data && !data(buffer.data(), ready)) {
                stopped = true;
                return false;
            }
            if (at == std::string::npos) {
                buffer.erase(0, ready);
                return false;
            }
            buffer.erase(0, at + delimiter.size());
            state = State::AfterBoundary;
            return true;
        }
        case State::Done:
            // What follows the closing boundary is the epilogue, and ignored.
            buffer.clear();
            return false;
        case State::Broken: return false;
        }
        return false;
    };

    // One chunk can hold several small parts, so steps run until one asks for more input.
    // Returning false makes the library stop reading.
    const bool readWhole = reader([&](const char* bytes, size_t length) {
        buffer.append(bytes, length);
        while (step()) {
        }
        return !stopped && state != State::Broken;
    });
    // Put back after failed reads too, so later code sees the type the client sent.
    headers.erase("Content-Type");
    headers.emplace("Content-Type", contentType);
    // The state is tested as well, because a body cut off in mid-part can be read to its end
    // without reaching the closing boundary.
    return readWhole && !stopped && state == State::Done;
}

} // namespace lumora::printservice
