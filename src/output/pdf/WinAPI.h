#pragma once

// The file, time and text calls the PDF writer and the picture header reader are written
// against, with the names and argument shapes they were written with, carried out with POSIX
// calls. Descriptors are plain integers; -1 is the invalid one. Paths are UTF-8 bytes.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace lumora {

using HANDLE = int;
using DWORD = uint32_t;
using LONG = int32_t;

inline constexpr HANDLE INVALID_HANDLE_VALUE = -1;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// access
inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;

// creation disposition
inline constexpr DWORD CREATE_NEW = 1;        // fails when the file exists
inline constexpr DWORD CREATE_ALWAYS = 2;     // truncates
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;       // creates when missing, never truncates
inline constexpr DWORD TRUNCATE_EXISTING = 5; // refused

// attributes
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

// seek origin
inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;

// Paths are held in buffers of this size, terminator included; longer paths are refused.
inline constexpr size_t kMaxPathBuffer = 1024;

struct _SYSTEMTIME {
    uint16_t wYear = 0;
    uint16_t wMonth = 0;     // 1 to 12
    uint16_t wDayOfWeek = 0; // 0 Sunday
    uint16_t wDay = 0;
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;
};

struct _TIME_ZONE_INFORMATION {
    // The local offset from UTC in minutes, positive east of UTC (the opposite sign of the
    // Windows bias, so callers add it).
    LONG Bias = 0;
};

// "/tmp"-like folder of this run's temporary files, without a trailing separator: the run's
// private folder (owner-only, made once per run). Returns its length, or the size needed plus 1
// when `size` is too small (the buffer is then left empty).
DWORD GetTempPath(DWORD size, char* buffer);
// Appends "/" unless the path already ends with it. False, path unchanged, when the buffer of
// `capacity` bytes cannot hold the result.
bool PathAddBackslash(char* path, size_t capacity);

void GetLocalTime(_SYSTEMTIME* time);
// The same for a given moment (the writer takes one moment for all its dates).
void GetLocalTimeAt(std::time_t moment, _SYSTEMTIME* time);
// Always 0 (no daylight distinction is reported); the offset goes into `zone`.
DWORD GetTimeZoneInformation(_TIME_ZONE_INFORMATION* zone);
DWORD GetTimeZoneInformationAt(std::time_t moment, _TIME_ZONE_INFORMATION* zone);

// printf into `buffer` with the C locale's numbers whatever the user's locale (file formats
// need "1.50", never "1,50"). Returns the length written, or -1 with an empty buffer when the
// text does not fit: nothing is ever cut short.
int sprintf_s(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int _stprintf_s(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The same into a new text of whatever length the arguments need.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens `path` read-write, write-only or read-only by `access`; `share`, `security`,
// `attributes` and `templateFile` are ignored. A created file gets mode 0644 (less the umask).
HANDLE CreateFile(const char* path, DWORD access, DWORD share, void* security, DWORD disposition,
                  DWORD attributes, HANDLE templateFile);
// Creates a new file only the owner can read and write; fails when the name exists (a link
// included), so nothing placed there beforehand is ever opened.
HANDLE CreatePrivateFile(const char* path);

// Writes all `length` bytes; false when a write fails. `written` gets the count written.
bool WriteFile(HANDLE file, const void* data, DWORD length, DWORD* written);
// Reads up to `length` bytes; the end of the file is success with 0 bytes.
bool ReadFile(HANDLE file, void* buffer, DWORD length, DWORD* read);
// The size's low 32 bits, the high ones into `high` when given; INVALID_FILE_SIZE on failure.
// Leaves the file positioned at its start, so a copy can begin right after it.
DWORD GetFileSize(HANDLE file, DWORD* high);
// Moves to `offset` (with `high` as the upper 32 bits when given) from the start, the current
// position or the end; the new position's low 32 bits (high ones back into `high`), or
// INVALID_SET_FILE_POINTER on failure.
DWORD SetFilePointer(HANDLE file, LONG offset, LONG* high, DWORD origin);
// Makes what was written to the file durable.
bool FlushFileBuffers(HANDLE file);
bool KROMac_CloseHandle(HANDLE file);
bool KROMac_DeleteFile(const char* path);

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;
// Renames `existing` to `newName` within one file system (false, errno EXDEV, across file
// systems). With MOVEFILE_REPLACE_EXISTING a file at `newName` is replaced in one step and its
// permissions pass to the moved file; without it an existing `newName` fails the move. With
// MOVEFILE_WRITE_THROUGH the new folder entry is synced.
bool MoveFileEx(const char* existing, const char* newName, DWORD flags);

// INVALID_FILE_ATTRIBUTES when the path does not exist; else FILE_ATTRIBUTE_READONLY when not
// all three write permissions are set, and FILE_ATTRIBUTE_DIRECTORY or FILE_ATTRIBUTE_ARCHIVE
// (a regular file).
DWORD GetFileAttributes(const char* path);
// Read-only maps to file modes alone: FILE_ATTRIBUTE_READONLY removes every write permission;
// FILE_ATTRIBUTE_NORMAL gives read and write to all, as far as the umask allows.
bool SetFileAttributes(const char* path, DWORD attributes);

// UTF-8 `text` (`length` bytes, or up to its NUL when -1) to UTF-16 code units. With `capacity`
// 0 returns the units needed; otherwise the units written. 0 on failure: malformed UTF-8, or a
// result longer than `capacity`. `codePage` and `flags` are not used.
int MultiByteToWideChar(unsigned codePage, DWORD flags, const char* text, int length, char16_t* wide,
                        int capacity);

} // namespace lumora
