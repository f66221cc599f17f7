#pragma once

#include <QtGlobal>

#include <atomic>
#include <string_view>

class QIODevice;

namespace lumora {

class SHA256;

// Where a checksummed document goes while it is written: every piece is pushed into the running
// digest (when there is one) and then appended to the device, so the document is never held
// whole. After the first failed write every further write fails too.
//
// A counting sink writes and digests nothing: it gives a document's length before the document is
// written (writers of long runs, such as a picture's Base64 text, count those without making
// them).
class CDocumentSink {
public:
    CDocumentSink(QIODevice* device, SHA256* digest) : _device(device), _digest(digest) {}
    static CDocumentSink counting();

    bool write(std::string_view bytes);
    // While counting: `length` more bytes that the caller does not make.
    bool count(qint64 length);
    bool isCounting() const { return _counting; }
    qint64 written() const { return _written; }
    bool failed() const { return _failed; }
    SHA256* digest() const { return _digest; }
    // Once the flag is set every write fails: another thread ended the operation.
    void setHaltFlag(const std::atomic<bool>* halt) { _halt = halt; }

private:
    QIODevice* _device;
    SHA256* _digest;
    const std::atomic<bool>* _halt = nullptr;
    qint64 _written = 0;
    bool _failed = false;
    bool _counting = false;
};

} // namespace lumora
