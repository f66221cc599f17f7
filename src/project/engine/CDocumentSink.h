#pragma once

#include <QtGlobal>

#include <string_view>

class QIODevice;

namespace lumora {

class SHA256;

// Where a checksummed document goes while it is written: every piece is pushed into the running
// digest (when there is one) and then appended to the device, so the document is never held
// whole. After the first failed write every further write fails too.
class CDocumentSink {
public:
    CDocumentSink(QIODevice* device, SHA256* digest) : _device(device), _digest(digest) {}

    bool write(std::string_view bytes);
    qint64 written() const { return _written; }
    bool failed() const { return _failed; }
    SHA256* digest() const { return _digest; }

private:
    QIODevice* _device;
    SHA256* _digest;
    qint64 _written = 0;
    bool _failed = false;
};

} // namespace lumora
