#include "platform/XmlParser.h"

#include "platform/XmlLibrary.h"
#include "platform/XmlParserDelegate.h"
#include "platform/XmlShapeScanner.h"

#include <QFile>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lumora {

namespace {

QString text(const xmlChar* s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

QString text(const xmlChar* s, qsizetype length)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(s), length);
}

// Without entity substitution libxml2 hands over attribute values with every '&' written as
// "&#38;" (its own escaping); all other characters arrive decoded.
QString attributeValue(const xmlChar* begin, const xmlChar* end)
{
    QString value = text(begin, qsizetype(end - begin));
    value.replace(QLatin1String("&#38;"), QLatin1String("&"));
    return value;
}

QString qualified(const xmlChar* prefix, const xmlChar* localName)
{
    return prefix ? text(prefix) + QLatin1Char(':') + text(localName) : text(localName);
}

// Texts reach the delegate in pieces and are never held whole here, so only the shape that
// costs the parser itself is limited: elements, attributes, depth.
XmlShapeLimits eventLimits()
{
    XmlShapeLimits limits;
    limits.maxTextBytes = XmlLibrary::kMaxInputSize;
    return limits;
}

bool isPlainTextByte(uint8_t c)
{
    return uint8_t((c | 0x20) - 'a') < 26 || uint8_t(c - '0') < 10 || c == '+' || c == '/' || c == '=' || c == ' ' ||
           c == '\t' || c == '\n';
}

// How many bytes from `at` are plain text that needs nothing of the XML reader (Base64 digits,
// "=", spaces, tabs and line feeds), when they reach the next "<" or the block's end; 0 when
// anything else comes first (markup, references, "]]>", control and non-ASCII bytes stay the
// reader's to check, and a carriage return, which it turns into a line feed). `lines` gets the
// line ends among them.
qint64 plainTextRunPortable(const char* at, qint64 length, int* lines)
{
    const void* markup = std::memchr(at, '<', size_t(length));
    const qint64 run = markup ? static_cast<const char*>(markup) - at : length;
    const auto* bytes = reinterpret_cast<const uint8_t*>(at);
    qint64 i = 0;
    int64_t ends = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a byte is in a range when its distance from the range's start,
    // unsigned, is no more than the range's width.
    const auto within = [](__m128i v, char from, char width) {
        const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(from));
        return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(width)), d);
    };
    const auto is = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    for (; i + 16 <= run; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        __m128i plain = _mm_or_si128(within(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 25), within(v, '0', 9));
        plain = _mm_or_si128(plain, _mm_or_si128(_mm_or_si128(is(v, '+'), is(v, '/')), is(v, '=')));
        const __m128i newline = is(v, '\n');
        plain = _mm_or_si128(plain, _mm_or_si128(_mm_or_si128(is(v, ' '), is(v, '\t')), newline));
        if (_mm_movemask_epi8(plain) != 0xFFFF)
            return 0;
        ends += __builtin_popcount(unsigned(_mm_movemask_epi8(newline)));
    }
#endif
    for (; i < run; ++i) {
        if (!isPlainTextByte(bytes[i]))
            return 0;
        ends += bytes[i] == '\n';
    }
    *lines = int(ends);
    return run;
}

#if defined(__x86_64__)
// The same in one pass, 32 bytes at a time: the first byte that is not plain text ends the run,
// which counts only when that byte is the "<" of markup (or there is none). A byte is plain when
// the class of its low half and the class of its high half share a bit: high halves 0, 2 and 3
// each have a bit of their own, 4 and 6 (A-O, a-o) one, 5 and 7 (P-Z, p-z) another; every other
// high half, non-ASCII bytes among them, has none.
__attribute__((target("avx2,popcnt"))) qint64 plainTextRunAvx2(const char* at, qint64 length, int* lines)
{
    constexpr char kControl = 1, kPunctuation = 2, kDigit = 4, kLetterLow = 8, kLetterHigh = 16;
    // Low halves: tab 9, line feed A (high 0); space 0, "+" B, "/" F (high 2); digits
    // 0-9, "=" D (high 3); letters 1-F after 4 and 6, 0-A after 5 and 7.
    constexpr char lowClass[16] = {
        kPunctuation | kDigit | kLetterHigh,        // 0
        kDigit | kLetterLow | kLetterHigh,          // 1
        kDigit | kLetterLow | kLetterHigh,          // 2
        kDigit | kLetterLow | kLetterHigh,          // 3
        kDigit | kLetterLow | kLetterHigh,          // 4
        kDigit | kLetterLow | kLetterHigh,          // 5
        kDigit | kLetterLow | kLetterHigh,          // 6
        kDigit | kLetterLow | kLetterHigh,          // 7
        kDigit | kLetterLow | kLetterHigh,          // 8
        kControl | kDigit | kLetterLow | kLetterHigh, // 9
        kControl | kLetterLow | kLetterHigh,        // A
        kPunctuation | kLetterLow,                  // B
        kLetterLow,                                 // C
        kDigit | kLetterLow,                        // D
        kLetterLow,                                 // E
        kPunctuation | kLetterLow,                  // F
    };
    constexpr char highClass[16] = {kControl, 0, kPunctuation, kDigit, kLetterLow, kLetterHigh, kLetterLow, kLetterHigh,
                                    0,        0, 0,            0,      0,          0,           0,          0};
    const __m256i lowTable = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lowClass)));
    const __m256i highTable = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(highClass)));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i lineFeed = _mm256_set1_epi8('\n');
    const auto* bytes = reinterpret_cast<const uint8_t*>(at);
    qint64 i = 0;
    int64_t ends = 0;
    for (; i + 32 <= length; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
        const __m256i low = _mm256_shuffle_epi8(lowTable, _mm256_and_si256(v, nibble));
        const __m256i high = _mm256_shuffle_epi8(highTable, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
        const __m256i other = _mm256_cmpeq_epi8(_mm256_and_si256(low, high), _mm256_setzero_si256());
        const unsigned newline = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, lineFeed)));
        if (const unsigned stop = unsigned(_mm256_movemask_epi8(other)); stop != 0) {
            const int first = __builtin_ctz(stop);
            if (bytes[i + first] != '<')
                return 0;
            ends += __builtin_popcount(newline & ((1u << first) - 1));
            *lines = int(ends);
            return i + first;
        }
        ends += __builtin_popcount(newline);
    }
    for (; i < length; ++i) {
        if (bytes[i] == '<')
            break;
        if (!isPlainTextByte(bytes[i]))
            return 0;
        ends += bytes[i] == '\n';
    }
    *lines = int(ends);
    return i;
}
#endif

qint64 plainTextRun(const char* at, qint64 length, int* lines)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    if (avx2)
        return plainTextRunAvx2(at, length, lines);
#endif
    return plainTextRunPortable(at, length, lines);
}

// The reader has taken every byte it was given and stands in element content: the next bytes
// continue a text run, and nothing of it waits inside the reader.
bool readerIsDrained(const xmlParserCtxtPtr ctxt)
{
    return ctxt->instate == XML_PARSER_CONTENT && ctxt->inputNr == 1 && ctxt->input &&
           ctxt->input->cur == ctxt->input->end;
}

// libxml2 keeps a copy of each thread's last error until that thread's next error; the parse has
// taken what it needs from it, so no parse leaves that copy behind on its thread.
void forgetThreadError() { xmlResetLastError(); }

} // namespace

// libxml2 calls these with our XmlParser as user data.
struct XmlParser::Callbacks {
    static XmlParser& self(void* ctx) { return *static_cast<XmlParser*>(ctx); }
    static bool live(XmlParser& p) { return p.delegate_ && !p.aborted_; }

    static void startDocument(void* ctx)
    {
        XmlParser& p = self(ctx);
        if (live(p))
            p.delegate_->parserDidStartDocument(p);
    }

    static void endDocument(void* ctx)
    {
        XmlParser& p = self(ctx);
        // Only a document read to its end counts as ended.
        if (live(p) && p.context_ && p.context_->wellFormed)
            p.delegate_->parserDidEndDocument(p);
    }

    static void startElement(void* ctx, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                             int namespaceCount, const xmlChar** namespaces, int attributeCount, int /*defaulted*/,
                             const xmlChar** attributes)
    {
        XmlParser& p = self(ctx);
        if (!live(p))
            return;
        XmlParserDelegate::Attributes attrs;
        for (int i = 0; i < namespaceCount; ++i) {
            const xmlChar* nsPrefix = namespaces[2 * i];
            const QString name = nsPrefix ? QStringLiteral("xmlns:") + text(nsPrefix) : QStringLiteral("xmlns");
            attrs.insert(name, text(namespaces[2 * i + 1]));
        }
        for (int i = 0; i < attributeCount; ++i) {
            const xmlChar** a = attributes + 5 * i; // local name, prefix, URI, value, value end
            attrs.insert(qualified(a[1], a[0]), attributeValue(a[3], a[4]));
        }
        const QString name = qualified(prefix, localName);
        p.delegate_->parserDidStartElement(p, name, text(uri), name, attrs);
    }

    static void endElement(void* ctx, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri)
    {
        XmlParser& p = self(ctx);
        if (!live(p))
            return;
        const QString name = qualified(prefix, localName);
        p.delegate_->parserDidEndElement(p, name, text(uri), name);
    }

    static void characters(void* ctx, const xmlChar* ch, int length)
    {
        XmlParser& p = self(ctx);
        if (live(p) && length > 0 &&
            !p.delegate_->parserFoundCharacterBytes(p, reinterpret_cast<const char*>(ch), length))
            p.delegate_->parserFoundCharacters(p, text(ch, length));
    }

    static void structuredError(void* ctx, xmlErrorPtr error)
    {
        if (!error || error->level < XML_ERR_FATAL)
            return; // only what breaks well-formedness ends the parse
        XmlParser& p = self(ctx);
        p.recordError(error->code, error->line + p.passedLines_, error->int2,
                      text(reinterpret_cast<const xmlChar*>(error->message)).trimmed());
    }

    // The handlers of every parse: events only, no entity declarations or external subsets, so
    // declared entities are never recorded, none can be expanded, and nothing external is read.
    static void fill(xmlSAXHandler& sax)
    {
        std::memset(&sax, 0, sizeof sax);
        sax.initialized = XML_SAX2_MAGIC;
        sax.startDocument = &startDocument;
        sax.endDocument = &endDocument;
        sax.startElementNs = &startElement;
        sax.endElementNs = &endElement;
        sax.characters = &characters;
        sax.cdataBlock = &characters;
        sax.serror = &structuredError;
    }
};

void XmlParser::recordError(int code, int line, int column, const QString& message)
{
    if (error_.isError() || aborted_)
        return;
    error_.code = code;
    error_.line = line;
    error_.column = column;
    error_.message = message.isEmpty() ? QStringLiteral("malformed XML") : message;
    if (delegate_)
        delegate_->parserParseErrorOccurred(*this, error_);
}

bool XmlParser::parse(const QByteArray& data)
{
    XmlLibrary::ensureInitialised();
    error_ = XmlParseError();
    aborted_ = false;
    passedLines_ = 0;
    if (data.size() > XmlLibrary::kMaxInputSize) {
        recordError(XmlParseError::kTooLarge, 0, 0, QStringLiteral("XML input too large"));
        return false;
    }
    QString why;
    if (!XmlShapeScanner::withinLimits(data, &why, eventLimits())) {
        recordError(XmlParseError::kPastLimits, 0, 0, why);
        return false;
    }

    xmlSAXHandler sax;
    Callbacks::fill(sax);
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(data.isEmpty() ? "" : data.constData(), int(data.size()));
    if (!ctxt) {
        recordError(XML_ERR_NO_MEMORY, 0, 0, QStringLiteral("cannot create XML parser"));
        return false;
    }
    xmlSAXHandlerPtr ownSax = ctxt->sax;
    ctxt->sax = &sax;
    ctxt->userData = this;
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOWARNING);
    // Whatever the process-wide libxml2 defaults say: no external subset, no substitution.
    ctxt->loadsubset = 0;
    ctxt->replaceEntities = 0;
    ctxt->validate = 0;
    context_ = ctxt;
    xmlParseDocument(ctxt);
    const bool ok = concludeParse(ctxt);
    ctxt->sax = ownSax;
    xmlFreeDoc(ctxt->myDoc); // none is built without the default handlers; freed if one was
    ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt);
    forgetThreadError();
    return ok;
}

bool XmlParser::concludeParse(_xmlParserCtxt* ctxt)
{
    const bool wellFormed = ctxt->wellFormed != 0;
    if (!wellFormed && !aborted_ && !error_.isError()) {
        const xmlError* last = xmlCtxtGetLastError(ctxt);
        if (last && last->code != 0)
            recordError(last->code, last->line, last->int2, text(reinterpret_cast<const xmlChar*>(last->message)).trimmed());
        else
            recordError(XML_ERR_DOCUMENT_END, ctxt->input ? ctxt->input->line : 0, 0, QStringLiteral("malformed XML"));
    }
    if (aborted_ && !error_.isError()) {
        error_.code = XmlParseError::kAborted;
        error_.line = ctxt->input ? ctxt->input->line : 0;
        error_.column = 0;
        error_.message = QStringLiteral("parsing aborted");
    }
    context_ = nullptr;
    return wellFormed && !aborted_ && !error_.isError();
}

bool XmlParser::parseStream(const std::function<qint64(char* buffer, qint64 capacity)>& read, qint64 expectedSize)
{
    XmlLibrary::ensureInitialised();
    error_ = XmlParseError();
    aborted_ = false;
    passedLines_ = 0;
    xmlSAXHandler sax;
    Callbacks::fill(sax);
    // The push parser keeps its own copy of the handlers.
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
    if (!ctxt) {
        recordError(XML_ERR_NO_MEMORY, 0, 0, QStringLiteral("cannot create XML parser"));
        return false;
    }
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOWARNING);
    ctxt->loadsubset = 0;
    ctxt->replaceEntities = 0;
    ctxt->validate = 0;
    context_ = ctxt;
    // A block the size of a short document reads it whole in one call; the next call ends it.
    const qint64 blockSize = expectedSize > 0 ? std::min<qint64>(expectedSize, 1 << 18) : qint64(1) << 18;
    std::unique_ptr<char[]> block(new char[size_t(blockSize)]);
    XmlShapeScanner shape(eventLimits());
    long long total = 0;
    for (;;) {
        const qint64 n = read(block.get(), blockSize);
        if (n < 0 || n > blockSize) {
            recordError(XmlParseError::kUnreadable, lineNumber(), 0, QStringLiteral("cannot read the XML input"));
            xmlStopParser(ctxt);
            break;
        }
        total += n;
        if (total > XmlLibrary::kMaxInputSize) {
            recordError(XmlParseError::kTooLarge, lineNumber(), 0, QStringLiteral("XML input too large"));
            xmlStopParser(ctxt);
            break;
        }
        if (!shape.feed(block.get(), n)) {
            recordError(XmlParseError::kPastLimits, lineNumber(), 0, shape.why());
            xmlStopParser(ctxt);
            break;
        }
        // Base64 text, the bulk of a document with pictures inside, goes to the delegate that
        // asks for it without the reader copying and checking it byte by byte. The reader gets
        // the markup before such text up to the end of the tag that opens it, so the text goes
        // past it wherever it begins in the block.
        const char* at = block.get();
        qint64 left = n;
        bool ended = false;
        for (;;) {
            if (left > 0 && delegate_ && !aborted_ && !error_.isError() && readerIsDrained(ctxt) &&
                delegate_->parserTakesPlainText(*this)) {
                int lines = 0;
                if (const qint64 run = plainTextRun(at, left, &lines); run > 0 && run <= std::numeric_limits<int>::max()) {
                    delegate_->parserFoundCharacterBytes(*this, at, int(run));
                    passedLines_ += lines;
                    at += run;
                    left -= run;
                    if (left == 0)
                        break;
                }
            }
            // Only a long text is worth a call of its own: one of some hundred bytes or more
            // without markup.
            constexpr qint64 kLongText = 256;
            qint64 markup = left;
            for (qint64 from = 0; delegate_ && from < left - kLongText;) {
                const void* close = std::memchr(at + from, '>', size_t(left - kLongText - from));
                if (!close)
                    break;
                from = static_cast<const char*>(close) - at + 1;
                if (!std::memchr(at + from, '<', size_t(kLongText))) {
                    markup = from;
                    break;
                }
            }
            // Nothing more is handed over once the parse has failed or was aborted.
            if (xmlParseChunk(ctxt, at, int(markup), n == 0 ? 1 : 0) != 0 || n == 0 || aborted_ || error_.isError()) {
                ended = true;
                break;
            }
            at += markup;
            left -= markup;
            if (left == 0)
                break;
        }
        if (ended)
            break;
    }
    const bool ok = concludeParse(ctxt);
    xmlFreeDoc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt);
    forgetThreadError();
    return ok;
}

bool XmlParser::parseFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = XmlParseError();
        aborted_ = false;
        recordError(XmlParseError::kUnreadable, 0, 0, QStringLiteral("cannot read %1").arg(path));
        return false;
    }
    if (file.size() > XmlLibrary::kMaxInputSize) {
        error_ = XmlParseError();
        aborted_ = false;
        recordError(XmlParseError::kTooLarge, 0, 0, QStringLiteral("XML input too large"));
        return false;
    }
    return parse(file.readAll());
}

void XmlParser::abortParsing()
{
    if (!context_ || aborted_)
        return;
    aborted_ = true;
    xmlStopParser(context_);
}

int XmlParser::lineNumber() const
{
    if (context_ && context_->input)
        return context_->input->line + passedLines_;
    return error_.line;
}

int XmlParser::columnNumber() const
{
    if (context_ && context_->input)
        return context_->input->col;
    return error_.column;
}

} // namespace lumora
