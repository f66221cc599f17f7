#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace httplib {
struct Request;
class ContentReader;
}

namespace lumora::printservice {

// Reads a multipart/form-data body as it streams in, part by part. The order server's clients
// end the body with the closing boundary alone, without a CR LF after it; that ending is whole.
struct MultipartStream {
    // A part begins; false stops reading.
    std::function<bool(const std::string& name, const std::string& filename)> part;
    // Bytes of the current part; false stops reading.
    std::function<bool(const char* bytes, size_t length)> data;

    // True when the body reached its closing boundary and no handler stopped it.
    bool read(const httplib::Request& request, const httplib::ContentReader& reader) const;
};

} // namespace lumora::printservice
