#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace lumora {

// Base64 (RFC 4648 alphabet, "=" padding, no line breaks) of whole files, also cut into pieces
// of bounded length for page documents. Paths are UTF-8. Buffers live in the call, so every
// function may run on any thread.

// Appends the file's Base64 text to output. False when the file cannot be opened (output
// untouched) or a read fails (output emptied).
bool EncodeBase64(const std::string& inputPath, std::string& output);
// Appends the file's Base64 text to list as pieces of at most limit x 1024 characters.
// False when limit is 0 or above 4194303 (the products must fit 32 bits) or the file cannot
// be opened (list untouched), or when a read fails (finished pieces stay, the unfinished one is
// dropped). An empty file appends no piece and succeeds.
bool EncodeBase64ToList(const std::string& inputPath, std::vector<std::string>& list,
                        uint32_t limit);
// Appends a copy of text to list and empties text.
void DivisionBuffer(std::string& text, std::vector<std::string>& list);
// Writes the file's Base64 text to the output file (mode 0664, replaced atomically).
bool EncodeBase64ToFile(const std::string& inputPath, const std::string& outputPath);
// Decodes text into the output file (mode 0664, replaced atomically). An incomplete last group
// (letters, or white space such as a final line end) is dropped. False, with any previous output
// file left as it was, when any other character (a NUL included) lies outside the alphabet or
// the file cannot be written completely.
bool DecodeBase64(const std::string& text, const std::string& outputPath);
// Reads a Base64 text file whole, then decodes it as DecodeBase64 does.
bool DecodeBase64FromFile(const std::string& inputPath, const std::string& outputPath);
// 0 to 63 for the alphabet, 64 for "=", -1 for anything else.
int FindIndexInB64(char c);

// The block coders under the functions above, for callers that stream. Codes `length` bytes
// into (length + 2) / 3 x 4 characters at `out`, the last group padded with "=".
void EncodeBase64Block(const uint8_t* bytes, size_t length, char* out);
// Decodes up to `groups` groups of four alphabet characters from the start of text into out,
// three bytes a group, and stops before the first group that holds anything else ("=", white
// space, any other character); returns the groups decoded.
size_t DecodeBase64Groups(const char* text, size_t groups, uint8_t* out);
size_t DecodeBase64Groups(const char16_t* text, size_t groups, uint8_t* out);
// The path with ".tmp" appended.
std::string getEncodingPath(const char* path);

constexpr uint32_t kBase64MaxPieceLimit = 4194303;

// The file-to-file forms for the drawing objects.
class KROBase64 {
public:
    KROBase64() = delete;
    static bool EncodeBase64(const QString& inputPath, const QString& outputPath);
    static bool DecodeBase64(const QString& inputPath, const QString& outputPath);
    // The path without its last extension: the decoded file beside its Base64 text file.
    static QString getDecodingPath(const QString& path);
};

} // namespace lumora
