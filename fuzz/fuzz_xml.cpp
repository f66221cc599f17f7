// Feeds arbitrary bytes to XmlParser and XmlDocument (strict and lenient).
#include "platform/XmlDocument.h"
#include "platform/XmlParser.h"
#include "platform/XmlParserDelegate.h"

#include <cstddef>
#include <cstdint>

namespace {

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
    Counter counter;
    lumora::XmlParser parser(&counter);
    (void)parser.parse(bytes);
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
