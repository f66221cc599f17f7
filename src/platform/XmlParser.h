#pragma once

#include "platform/XmlParseError.h"

#include <QByteArray>
#include <QString>

#include <functional>

struct _xmlParserCtxt;

namespace lumora {

class XmlParserDelegate;

// Event-driven XML reader over libxml2 (SAX2). Never touches the network, never loads a DTD or
// external entity and never expands entities other than the five predefined ones and character
// references; a reference to any other entity is an error. Input is limited to
// XmlLibrary::kMaxInputSize; elements, attributes per element and depth to XmlShapeScanner's
// limits (which refuse a document type that gives attributes default values), checked ahead of
// the parser (no event is sent for a refused input given whole; a streamed one stops at the
// piece that passes a limit). Texts, handed over in pieces, may be as long as the input.
// One parser serves one thread at a time; separate parsers may run on separate threads.
class XmlParser {
public:
    XmlParser() = default;
    explicit XmlParser(XmlParserDelegate* delegate) : delegate_(delegate) {}
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    void setDelegate(XmlParserDelegate* delegate) { delegate_ = delegate; }
    XmlParserDelegate* delegate() const { return delegate_; }

    // True when the whole document was read without error and without abort.
    bool parse(const QByteArray& data);
    bool parseFile(const QString& path);
    // The document handed over in blocks, so it is never held whole: `read` fills up to
    // `capacity` bytes and answers their count, 0 at the end or -1 on a failure (which fails the
    // parse as kUnreadable). The same limits as parse(). `expectedSize`, when the caller knows
    // the document's length, keeps the block no larger than the document.
    bool parseStream(const std::function<qint64(char* buffer, qint64 capacity)>& read, qint64 expectedSize = -1);

    // From a delegate callback: no further events; parse() returns false with kAborted.
    void abortParsing();

    // The error of the last parse (code 0 after a successful one).
    const XmlParseError& parserError() const { return error_; }
    // During a callback the line being read; afterwards the line of the error, if any.
    int lineNumber() const;
    int columnNumber() const;

private:
    struct Callbacks;
    void recordError(int code, int line, int column, const QString& message);
    // After a parse of `ctxt`: the error it left, and the result.
    bool concludeParse(_xmlParserCtxt* ctxt);

    XmlParserDelegate* delegate_ = nullptr;
    _xmlParserCtxt* context_ = nullptr;
    bool aborted_ = false;
    // Lines of plain text handed to the delegate past the reader, for the line numbers.
    int passedLines_ = 0;
    XmlParseError error_;
};

} // namespace lumora
