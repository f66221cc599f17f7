#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

namespace lumora {

// SHA-256 of files and texts, and the checksummed-XML scheme: the checksum is the 64 characters
// between the two double quotes that follow the first occurrence of "checksum" in a document,
// and it is the SHA-256 of the whole document with those 64 characters replaced by the
// placeholder. Every function keeps its state in the call; all may run on any thread.
class KROSha256 {
public:
    KROSha256() = delete;

    // 64 lowercase hex digits of the file's SHA-256; a null text when it cannot be read.
    static QString getFileSha256(const QString& path);
    // 64 lowercase hex digits of the SHA-256 of the text's UTF-8 bytes.
    static QString getStringSha256(const QString& text);
    // The checksum that belongs into the XML file; a null text when it has no well-formed value.
    static QString getXmlSHA256(const QString& path);
    // True when the XML file's checksum verifies.
    static bool checkXmlSHA256(const QString& path);
    // The same with a placeholder named by the caller (64 characters, see isValidPlaceholder).
    static bool checkXmlSHA256Using(const QString& path, const std::string& placeholder);
    // True when the document's checksum verifies; never reads beyond length.
    static bool checkXmlSHA256FromData(const char* bytes, qint64 length);
    // Writes the valid checksum into the XML file in place of its current 64-character value,
    // atomically. False (the file unchanged) when it has no such value or cannot be rewritten.
    static bool writeXmlSHA256(const QString& path);
    static bool writeXmlSHA256Using(const QString& path, const std::string& placeholder);

    // The placeholder hashed in place of the value: the setting "ChecksumPlaceholder" when it is
    // 64 printable ASCII characters without a double quote, else the built-in one. It must match
    // what the service that issues the definition files uses.
    static std::string checksumPlaceholder();
    // 64 printable ASCII characters without a double quote.
    static bool isValidPlaceholder(const std::string& text);
    static constexpr const char* kChecksumPlaceholderKey = "ChecksumPlaceholder";
    static constexpr const char* kBuiltInChecksumPlaceholder =
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";
};

// The check of a file (UTF-8 path).
bool CompareChecksum(const char* path);
// The check of a document in memory; the bytes need not end in a NUL.
bool CompareChecksumFromData(const char* bytes, int64_t length);
// The 32-byte digest that belongs into the file. False when the file cannot be read or its
// checksum value is not exactly 64 characters between double quotes.
bool GetXmlChecksum(const char* path, uint8_t* digest32);
// Replaces the document's 64-character checksum value by the valid checksum.
bool WriteChecksumIntoData(std::string& document);

// The byte of two hex digits (either case; any other character counts 0), high nibble first.
int TwoByteHexToDex(const char* twoCharacters);
// Moves the text count places to the right; the first count characters stay as they were
// (spaces where the text was shorter).
void StrShift(std::string& text, size_t count);
// Replaces every occurrence of pattern left to right, searching on behind each replacement.
// An empty pattern changes nothing.
std::string& StrReplace(std::string& text, std::string_view pattern, std::string_view replacement);

} // namespace lumora
