#pragma once

#include <QtGlobal>

#include <functional>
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
    // Asked after every further megabyte written; once it answers false every write fails (a
    // stop, a cancel or another thread's failure ended the operation).
    void setKeepGoing(std::function<bool()> keepGoing) { _keepGoing = std::move(keepGoing); }

private:
    QIODevice* _device;
    SHA256* _digest;
    std::function<bool()> _keepGoing;
    qint64 _nextQuestion = kQuestionInterval;
    static constexpr qint64 kQuestionInterval = qint64(1) << 20;
    qint64 _written = 0;
    bool _failed = false;
    bool _counting = false;
};

} // namespace lumora
