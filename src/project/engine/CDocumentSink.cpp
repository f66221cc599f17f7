/*
 * Passes document text to a device and an optional running digest while keeping a count of the
 * bytes, or only adds up lengths when the sink was made by counting(). A refusal, a short write or
 * a misused count() sets a failure flag that nothing here clears, so a writer may check late.
 */
#include "project/engine/CDocumentSink.h"

#include "foundation/codec/Sha256.h"

#include <QIODevice>

#include <algorithm>

namespace lumora {

CDocumentSink CDocumentSink::counting()
{
    CDocumentSink sink(nullptr, nullptr);
    sink._counting = true;
    return sink;
}

bool CDocumentSink::count(qint64 length)
{
    if (_failed || !_counting || length < 0)
        return _failed = true, false;
    _written += length;
    return true;
}

bool CDocumentSink::write(std::string_view bytes)
{
    if (_counting && !_failed)
        return count(qint64(bytes.size()));
    if (_failed || !_device)
        return _failed = true, false;
    // The question comes before a write, not within one: after a single 3 MiB write it is asked
    // once, at the next call, and then again from 4 MiB.
    if (_keepGoing && _written >= _nextQuestion) {
        _nextQuestion = _written + kQuestionInterval;
        if (!_keepGoing())
            return _failed = true, false;
    }
    if (_digest) {
        // The digest takes 32-bit lengths.
        for (size_t at = 0; at < bytes.size();) {
            const size_t step = std::min<size_t>(bytes.size() - at, size_t(1) << 30);
            _digest->Push(bytes.data() + at, uint32_t(step));
            at += step;
        }
    }
    const qint64 length = qint64(bytes.size());
    if (length > 0 && _device->write(bytes.data(), length) != length) {
        _failed = true;
        return false;
    }
    _written += length;
    return true;
}

} // namespace lumora
