#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

namespace lumora {

class ColorRGB;

// The plain helpers of the file engine and its XML readers: path splitting, comparisons, colour
// values and file operations on UTF-8 byte texts. Nothing keeps state between calls, so every
// helper may run on any thread.
class Util {
public:
    Util() = delete;

    // --- texts and paths ---
    // The file name without folder and last extension ("/x/book.new.kvd" gives "book.new").
    static std::string GetProjectName(std::string_view path);
    // The part before the last "/" (the whole path when there is none).
    static std::string GetFolderPath(std::string_view path);
    // Equal without regard to ASCII letter case.
    static bool CompareNoCase(std::string_view a, std::string_view b);
    static bool CompareNoCase(std::string_view a, const char* b);
    // The next-to-last character is "/".
    static bool CheckBackSlash(std::string_view path);
    // Copies at most `length` bytes of `text` (code page unused) into `destination`, which gets a
    // terminating NUL when there is room; the copied length plus one.
    static int64_t WideCharToMultiChar(int codePage, std::string_view text, char* destination, int64_t length);
    static long DoubleToLong(double value);
    // Six hexadecimal digits RRGGBB as red + green * 256 + blue * 65536; any other text gives 0.
    static uint32_t ConvColor2COLORREF(std::string_view text);

    // --- files and folders ---
    // Creates the folder that holds `path`, with every missing folder above it.
    static bool CreateRootDirectory(std::string_view path);
    // Replaces whatever is at `path` by an empty file. Protected files are not forced: their
    // removal fails and so does the call.
    static bool CreateFile(std::string_view path);
    // Copies the regular file `source` over `destination` through a temporary beside it, so a
    // failed copy leaves the former destination whole. A link at the destination is replaced,
    // never written through. The flag is not used.
    static bool CopyFile(std::string_view source, std::string_view destination, bool flag = false);
    static bool DeleteFile(std::string_view path);
    // 0 when the folder and its contents are gone, else -1.
    static int DeleteDirectory(std::string_view path);
};

// --- text helpers of the engine ---
// The XML escaping of page documents: the five characters " & ' < > become their entities.
void ToXMLString(std::string& text);
// The UTF-8 bytes of `text`, escaped as above, and the attribute form of a flag.
std::string ToXMLEscaped(const QString& text);
inline const char* ToXMLFlag(bool value) { return value ? "true" : "false"; }
// Every occurrence of `from`, left to right, continuing after each inserted `to`.
void Replace(std::string& text, std::string_view from, std::string_view to);

// --- user folders ---
// Kinds 1, 2 and 4: the picture cache "cache" in the user data folder; 3: "SloppyBorders" there;
// any other kind: empty.
std::string GetUserDirectory(int kind);
bool PathIsDirectory(std::string_view path);

// The colour value red + green * 256 + blue * 65536 of the components, limited to 24 bits.
uint32_t getColorRef(const ColorRGB& color);

} // namespace lumora
