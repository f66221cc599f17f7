/*
 * Collects written bytes in memory as one gapless run and sends it to the file with positional
 * writes once it reaches a mebibyte. The run begins at _gatheredAt, counted from _base, so it must
 * be emptied before the position jumps; seek() and close() do this through flush(). A failed write
 * sets _failed, which is not cleared again.
 */
#include "project/engine/PositionalFileDevice.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace lumora {

namespace {

constexpr size_t kPositionalGatherBytes = size_t(1) << 20;

} // namespace

PositionalFileDevice::PositionalFileDevice(int fd, qint64 base) : _fd(fd), _base(base) {}

PositionalFileDevice::~PositionalFileDevice()
{
    if (isOpen())
        close();
}

bool PositionalFileDevice::open(OpenMode mode)
{
    // ReadWrite contains the ReadOnly bit, so it is refused too.
    if (_fd < 0 || _base < 0 || (mode & ReadOnly))
        return false;
    _gathered.reserve(kPositionalGatherBytes);
    return QIODevice::open(mode | Unbuffered);
}

void PositionalFileDevice::close()
{
    flush();
    QIODevice::close();
}

bool PositionalFileDevice::seek(qint64 pos)
{
    return flush() && QIODevice::seek(pos);
}

bool PositionalFileDevice::flush()
{
    size_t at = 0;
    while (!_failed && at < _gathered.size()) {
        // With base 4096, a run starting at 100 and 50 bytes already out, the next write goes to
        // 4246; a short write only advances the offset.
        const ssize_t n = ::pwrite(_fd, _gathered.data() + at, _gathered.size() - at, off_t(_base + _gatheredAt + qint64(at)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _failed = true;
        else
            at += size_t(n);
    }
    // The write-out starts at once, so the final sync of the file waits only for the last of it.
    if (!_failed && at > 0)
        ::sync_file_range(_fd, off_t(_base + _gatheredAt), off_t(at), SYNC_FILE_RANGE_WRITE);
    _gathered.clear();
    return !_failed;
}

qint64 PositionalFileDevice::readData(char*, qint64) { return -1; }

qint64 PositionalFileDevice::writeData(const char* data, qint64 size)
{
    if (_failed)
        return -1;
    if (_gathered.empty())
        _gatheredAt = pos();
    _gathered.append(data, size_t(size));
    // Patching earlier bytes leaves the size alone, since only a run that reaches past the old end
    // moves it.
    _end = std::max(_end, _gatheredAt + qint64(_gathered.size()));
    if (_gathered.size() >= kPositionalGatherBytes && !flush())
        return -1;
    return size;
}

} // namespace lumora
