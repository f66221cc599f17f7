/*
 * Provides Windows-style file, time, formatting and text calls on top of POSIX and Qt. A HANDLE
 * here is a plain file descriptor, so the position set by ReadFile, WriteFile, SetFilePointer and
 * GetFileSize is the kernel's and is shared by all users of that descriptor. Failures come back as
 * false or as the call's invalid value, often with errno left for the caller. A file can be
 * created with CreatePrivateFile, written, flushed, closed and then put in its final place by
 * MoveFileEx, which also gives it its ordinary permissions.
 */
#include "output/pdf/WinAPI.h"

#include "foundation/codec/Format.h"
#include "platform/StandardFolders.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace lumora {

namespace {

// The C locale for number formatting, made once and kept for the process.
locale_t winCNumericLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

int winFormatV(char* buffer, size_t size, const char* format, va_list args)
{
    if (!buffer || size == 0 || !format)
        return -1;
    // uselocale changes the calling thread only, so other threads keep their number format. It
    // must be set back before returning, or the caller would go on in the C locale.
    const locale_t previous = uselocale(winCNumericLocale());
    const int length = std::vsnprintf(buffer, size, format, args);
    uselocale(previous);
    // A length equal to size is already too long, as the terminator needs a byte: with size 4,
    // "123" returns 3 but "1234" returns -1 and leaves an empty string.
    if (length < 0 || size_t(length) >= size) {
        buffer[0] = '\0';
        return -1;
    }
    return length;
}

// The process umask, read without changing it (umask() itself would race other threads).
mode_t winCurrentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(value & 0777);
            }
        }
    }
    // Used when no value was obtained above; new files then get 0666 & ~022 = 0644.
    return 022;
}

// localtime_r fills the caller's own struct, not the static one that localtime shares between
// threads.
bool winLocalTm(std::time_t moment, std::tm* out) { return localtime_r(&moment, out) != nullptr; }

} // namespace

// Returns the length without the terminator on success, but the size needed with it when the
// buffer is too small. For "/tmp/x" a size of 7 returns 6, and a size of 6 returns 7 with an empty
// string.
DWORD GetTempPath(DWORD size, char* buffer)
{
    QByteArray folder = QFile::encodeName(StandardFolders::runTemporaryFolder());
    // Trailing slashes go, except that a lone "/" is kept. PathAddBackslash can put the separator
    // back before a file name is added.
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    const DWORD length = DWORD(folder.size());
    if (!buffer || size < length + 1) {
        if (buffer && size > 0)
            buffer[0] = '\0';
        return length + 1;
    }
    std::memcpy(buffer, folder.constData(), length);
    buffer[length] = '\0';
    return length;
}

bool PathAddBackslash(char* path, size_t capacity)
{
    if (!path)
        return false;
    const size_t length = strnlen(path, capacity);
    if (length == capacity)
        return false; // not terminated inside its buffer
    if (length > 0 && path[length - 1] == '/')
        return true;
    // Room is needed for the slash and the terminator: "abc" fits a capacity of 5 but not one of
    // 4, and is then left unchanged.
    if (length + 2 > capacity)
        return false;
    path[length] = '/';
    path[length + 1] = '\0';
    return true;
}

void GetLocalTimeAt(std::time_t moment, _SYSTEMTIME* time)
{
    if (!time)
        return;
    *time = {};
    std::tm local{};
    if (!winLocalTm(moment, &local))
        return;
    // tm counts years from 1900 and months from 0. If the conversion failed, the struct stays all
    // zero.
    time->wYear = uint16_t(local.tm_year + 1900);
    time->wMonth = uint16_t(local.tm_mon + 1);
    time->wDayOfWeek = uint16_t(local.tm_wday);
    time->wDay = uint16_t(local.tm_mday);
    time->wHour = uint16_t(local.tm_hour);
    time->wMinute = uint16_t(local.tm_min);
    time->wSecond = uint16_t(local.tm_sec);
}

void GetLocalTime(_SYSTEMTIME* time)
{
    struct timeval now{};
    gettimeofday(&now, nullptr);
    // This clears the whole struct, so the milliseconds can only be set after it.
    GetLocalTimeAt(now.tv_sec, time);
    if (time)
        time->wMilliseconds = uint16_t(now.tv_usec / 1000);
}

DWORD GetTimeZoneInformationAt(std::time_t moment, _TIME_ZONE_INFORMATION* zone)
{
    if (!zone)
        return 0;
    std::tm local{};
    // Minutes east of UTC, summer time at that moment included: two hours ahead gives 120. Callers
    // must read the sign that way. A failed conversion gives 0.
    zone->Bias = winLocalTm(moment, &local) ? LONG(local.tm_gmtoff / 60) : 0;
    return 0;
}

DWORD GetTimeZoneInformation(_TIME_ZONE_INFORMATION* zone) { return GetTimeZoneInformationAt(std::time(nullptr), zone); }

int sprintf_s(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = winFormatV(buffer, size, format, args);
    va_end(args);
    return length;
}

int _stprintf_s(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = winFormatV(buffer, size, format, args);
    va_end(args);
    return length;
}

std::string FormatC(const char* format, ...)
{
    if (!format)
        return {};
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

// Share mode, security, attributes and template have no effect here. A path too long for
// kMaxPathBuffer is refused before anything is opened.
HANDLE CreateFile(const char* path, DWORD access, DWORD /*share*/, void* /*security*/, DWORD disposition,
                  DWORD /*attributes*/, HANDLE /*templateFile*/)
{
    if (!path || !*path || strnlen(path, kMaxPathBuffer) >= kMaxPathBuffer)
        return INVALID_HANDLE_VALUE;
    int flags = O_CLOEXEC;
    if ((access & GENERIC_READ) && (access & GENERIC_WRITE))
        flags |= O_RDWR;
    else if (access & GENERIC_WRITE)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    // CREATE_NEW fails if the name exists, CREATE_ALWAYS empties an existing file, and OPEN_ALWAYS
    // keeps its contents. OPEN_EXISTING adds no flag, so a missing file is an error.
    switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    default: return INVALID_HANDLE_VALUE; // TRUNCATE_EXISTING and unknown values
    }
    int fd;
    do
        fd = ::open(path, flags, 0644);
    while (fd < 0 && errno == EINTR);
    return fd < 0 ? INVALID_HANDLE_VALUE : fd;
}

// O_EXCL refuses a name that already exists, a symbolic link included, so the descriptor belongs
// to a file made by this very call. Mode 0600 keeps it to its owner until MoveFileEx widens it.
HANDLE CreatePrivateFile(const char* path)
{
    if (!path || !*path || strnlen(path, kMaxPathBuffer) >= kMaxPathBuffer)
        return INVALID_HANDLE_VALUE;
    int fd;
    do
        fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    return fd < 0 ? INVALID_HANDLE_VALUE : fd;
}

bool WriteFile(HANDLE file, const void* data, DWORD length, DWORD* written)
{
    DWORD done = 0;
    const char* bytes = static_cast<const char*>(data);
    while (done < length) {
        // write may take only part of the data, so the loop goes on from `done`. After a failure
        // *written is 0 even though earlier parts may already be in the file.
        const ssize_t n = ::write(file, bytes + done, length - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (written)
                *written = 0;
            return false;
        }
        if (n == 0) {
            // Without this exit, a write that takes nothing would repeat forever.
            errno = ENOSPC;
            if (written)
                *written = 0;
            return false;
        }
        done += DWORD(n);
    }
    if (written)
        *written = done;
    return true;
}

// Returns fewer bytes than asked only at the end of the file, which still counts as success. A
// caller can therefore take 0 bytes as the end.
bool ReadFile(HANDLE file, void* buffer, DWORD length, DWORD* read)
{
    DWORD done = 0;
    char* bytes = static_cast<char*>(buffer);
    while (done < length) {
        const ssize_t n = ::read(file, bytes + done, length - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (read)
                *read = 0;
            return false;
        }
        if (n == 0)
            break;
        done += DWORD(n);
    }
    if (read)
        *read = done;
    return true;
}

DWORD GetFileSize(HANDLE file, DWORD* high)
{
    struct stat st{};
    // The rewind is part of the result: callers start reading at offset 0 afterwards. It also
    // turns away pipes and others that cannot seek. On failure *high is left as it was.
    if (file < 0 || ::fstat(file, &st) != 0 || ::lseek(file, 0, SEEK_SET) != 0)
        return INVALID_FILE_SIZE;
    const uint64_t size = uint64_t(st.st_size);
    if (high)
        *high = DWORD(size >> 32);
    return DWORD(size & 0xFFFFFFFFu);
}

// With `high` given, the low half is treated as unsigned: 0x80000000 with a high half of 0 means 2
// GiB forward, while without `high` the same bits are a negative distance.
DWORD SetFilePointer(HANDLE file, LONG offset, LONG* high, DWORD origin)
{
    int whence;
    switch (origin) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default: return INVALID_SET_FILE_POINTER;
    }
    // Without a high part the offset is a signed 32-bit distance; with one the two halves
    // make a signed 64-bit distance.
    const int64_t distance = high ? int64_t((uint64_t(uint32_t(*high)) << 32) | uint32_t(offset)) : int64_t(offset);
    const off_t position = ::lseek(file, off_t(distance), whence);
    if (position < 0)
        return INVALID_SET_FILE_POINTER;
    // Written only on success; a failed seek leaves the caller's value in place.
    if (high)
        *high = LONG(uint64_t(position) >> 32);
    return DWORD(uint64_t(position) & 0xFFFFFFFFu);
}

bool FlushFileBuffers(HANDLE file) { return file >= 0 && ::fsync(file) == 0; }

bool MoveFileEx(const char* existing, const char* newName, DWORD flags)
{
    if (!existing || !newName || !*newName)
        return false;
    // lstat looks at the name itself, so a symbolic link is refused both as source and as target.
    struct stat source{};
    if (::lstat(existing, &source) != 0 || !S_ISREG(source.st_mode))
        return false;
    struct stat target{};
    const bool targetExists = ::lstat(newName, &target) == 0;
    if (targetExists && !(flags & MOVEFILE_REPLACE_EXISTING)) {
        errno = EEXIST;
        return false;
    }
    if (targetExists && !S_ISREG(target.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // A replaced file hands its permissions on, and a new name gets the usual ones: 0666 with
    // umask 022 gives 0644. The change comes before the rename, so the new name does not appear
    // with the source's narrower mode.
    const mode_t mode = targetExists ? (target.st_mode & 07777) : (0666 & ~winCurrentUmask());
    if (::chmod(existing, mode) != 0)
        return false;
    if (::rename(existing, newName) != 0) {
        // Restoring the mode may overwrite errno, so the reason for the failed rename is kept and
        // put back.
        const int error = errno;
        ::chmod(existing, source.st_mode & 07777);
        errno = error;
        return false;
    }
    if (flags & MOVEFILE_WRITE_THROUGH) {
        std::string folder(newName);
        const size_t slash = folder.rfind('/');
        // The rename is recorded in the folder, so that is what must be synced: "/a/b" gives "/a",
        // "/b" gives "/", and "b" gives ".". A failure here is not reported, as the move has
        // already happened. The file's own data needs FlushFileBuffers beforehand.
        folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : folder.substr(0, slash);
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    return true;
}

// close is not repeated after EINTR: Linux has released the descriptor by then, and its number may
// already belong to another open file.
bool KROMac_CloseHandle(HANDLE file) { return file >= 0 && ::close(file) == 0; }

// unlink removes a symbolic link itself, not its target, and does not remove directories.
bool KROMac_DeleteFile(const char* path) { return path && ::unlink(path) == 0; }

DWORD GetFileAttributes(const char* path)
{
    struct stat st{};
    if (!path || ::stat(path, &st) != 0)
        return INVALID_FILE_ATTRIBUTES;
    DWORD attributes = 0;
    const mode_t allWrite = S_IWUSR | S_IWGRP | S_IWOTH;
    // Read-only is reported as soon as one of the three write bits is missing: 0666 is not
    // read-only, 0644 is.
    if ((st.st_mode & allWrite) != allWrite)
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else if (S_ISREG(st.st_mode))
        attributes |= FILE_ATTRIBUTE_ARCHIVE;
    return attributes;
}

bool SetFileAttributes(const char* path, DWORD attributes)
{
    struct stat st{};
    if (!path || ::stat(path, &st) != 0)
        return false;
    mode_t mode = st.st_mode & 07777;
    // Read-only wins if both attributes are given: 0644 becomes 0444. Normal only adds bits, less
    // the umask, so 0600 becomes 0644 with umask 022. With neither, the mode is left alone and the
    // call succeeds.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else if (attributes & FILE_ATTRIBUTE_NORMAL)
        mode |= (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH) & ~winCurrentUmask();
    else
        return true;
    return ::chmod(path, mode) == 0;
}

// Reads the text as strict UTF-8, whatever code page is given. A capacity of 0 only counts the
// UTF-16 units and does not touch `wide`. The result 0 stands for empty text as well as for bad
// input or too little room, and units written before a failure remain.
int MultiByteToWideChar(unsigned /*codePage*/, DWORD /*flags*/, const char* text, int length, char16_t* wide,
                        int capacity)
{
    if (!text || capacity < 0)
        return 0;
    // A negative length stops before the terminator, which is then neither converted nor counted.
    const size_t size = length < 0 ? std::strlen(text) : size_t(length);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    int units = 0;
    auto put = [&](char16_t unit) {
        if (capacity > 0) {
            if (units >= capacity)
                return false;
            wide[units] = unit;
        }
        ++units;
        return units < INT_MAX;
    };
    for (size_t i = 0; i < size;) {
        // The lead byte gives the sequence length and the first bits. C0 and C1 could only begin
        // overlong forms, and bytes above F4 only values past U+10FFFF, so they end in the refusal
        // below.
        const unsigned char lead = bytes[i];
        uint32_t code;
        size_t extra;
        if (lead < 0x80) {
            code = lead;
            extra = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            code = lead & 0x1F;
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            code = lead & 0x0F;
            extra = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            code = lead & 0x07;
            extra = 3;
        } else {
            return 0;
        }
        if (i + extra >= size)
            return 0; // a sequence cut off by the end of the text
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char next = bytes[i + k];
            if ((next & 0xC0) != 0x80)
                return 0;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
            return 0;
        if (code >= 0x10000) {
            // Values beyond 16 bits become a surrogate pair: 0x1F600 leaves 0xF600, whose upper
            // ten bits give D83D and lower ten DE00. If only the first half fits, the whole call
            // returns 0.
            code -= 0x10000;
            if (!put(char16_t(0xD800 + (code >> 10))) || !put(char16_t(0xDC00 + (code & 0x3FF))))
                return 0;
        } else if (!put(char16_t(code))) {
            return 0;
        }
        i += extra + 1;
    }
    return units;
}

} // namespace lumora
