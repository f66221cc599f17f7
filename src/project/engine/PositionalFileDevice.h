#pragma once

#include <QIODevice>

#include <string>

namespace lumora {

// A write-only device over one region of an open file, starting at `base`: writes are gathered
// and go to the file by position, so several devices can fill different regions of one file at
// once, each from its own thread. Seeking is allowed (a checksum patched in place); close() or a
// seek puts the gathered bytes out. After a failed write every further write fails.
class PositionalFileDevice : public QIODevice {
public:
    PositionalFileDevice(int fd, qint64 base);
    ~PositionalFileDevice() override;

    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return false; }
    bool seek(qint64 pos) override;
    // The end of what was written, relative to the base.
    qint64 size() const override { return _end; }
    // Puts the gathered bytes out; false once any write failed.
    bool flush();
    bool failed() const { return _failed; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    int _fd;
    qint64 _base;
    std::string _gathered;
    qint64 _gatheredAt = 0;
    qint64 _end = 0;
    bool _failed = false;
};

} // namespace lumora
