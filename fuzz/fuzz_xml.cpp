// Feeds arbitrary bytes to XmlParser and XmlDocument (strict and lenient), and checks that the
// shape limits give the same verdict however the bytes are cut.
#include "platform/XmlDocument.h"
#include "platform/XmlParser.h"
#include "platform/XmlParserDelegate.h"
#include "platform/XmlShapeScanner.h"

#include <algorithm>

#include <cstddef>
#include <cstdint>

namespace {

// Aborts the parse from inside a callback, at the 5001st element or at an attribute named "stop",
// so that stopping midway is exercised and large inputs stay quick. The count is not reset, so
// each parse needs a new object.
class Counter : public lumora::XmlParserDelegate {
public:
    void parserDidStartElement(lumora::XmlParser& parser, const QString&, const QString&, const QString&,
                               const Attributes& attributes) override
    {
        if (++elements_ > 5000 || attributes.contains(QStringLiteral("stop")))
            parser.abortParsing();
    }

private:
    int elements_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Small limits, so that short inputs reach them.
    lumora::XmlShapeLimits small;
    small.maxAttributesPerElement = 4;
    small.maxElements = 40;
    small.maxDepth = 6;
    small.maxTextBytes = 64;
    const bool whole = lumora::XmlShapeScanner(small).feed(bytes);
    // The last byte picks a piece length from 1 to 7: 0x3E is 62, 62 % 7 is 6, so pieces of 7
    // bytes. Empty input has no last byte to read.
    const qsizetype piece = bytes.isEmpty() ? 1 : 1 + qsizetype(uint8_t(bytes.back()) % 7);
    lumora::XmlShapeScanner pieces(small);
    bool cut = true;
    // Stops at the first refusal, which is final for the whole input. The last piece may be
    // shorter than the others.
    for (qsizetype at = 0; at < bytes.size() && cut; at += piece)
        cut = pieces.feed(bytes.constData() + at, std::min(piece, bytes.size() - at));
    if (cut != whole)
        __builtin_trap();
    Counter counter;
    lumora::XmlParser parser(&counter);
    (void)parser.parse(bytes);
    // Each input is read in both modes, and a document from either one goes through the same
    // queries.
    for (const bool tidy : {false, true}) {
        if (const auto doc = lumora::XmlDocument::fromData(bytes, lumora::XmlDocument::Options{tidy})) {
            const lumora::XmlNode root = doc->rootElement();
            (void)root.stringValue();
            (void)root.attributes();
            for (const lumora::XmlNode& n : doc->nodesForXPath(QStringLiteral("//*[@*]")))
                (void)n.attributeForName(QStringLiteral("id"));
            (void)doc->stringForXPath(QStringLiteral("count(//*)"));
        }
    }
    return 0;
}
