/*
 * Declares the parser delegate that builds one sloppy border at a time and appends it to a data
 * object supplied by the caller.
 */
#pragma once

#include "platform/XmlParserDelegate.h"
#include "project/engine/CKRODecoration.h"

#include <memory>

namespace lumora {

class CKROXmlSlopyBorderData;

// Fills a CKROXmlSlopyBorderData.
class KROXmlSloppyBorderDataParserDelegate : public XmlParserDelegate {
public:
    static constexpr size_t kMaxDecorations = 10000;

    explicit KROXmlSloppyBorderDataParserDelegate(CKROXmlSlopyBorderData* data) : _xmlSloppyBorderData(data) {}

    void parserDidStartElement(XmlParser& parser, const QString& elementName, const QString& namespaceURI,
                               const QString& qualifiedName, const Attributes& attributes) override;
    void parserDidEndElement(XmlParser& parser, const QString& elementName, const QString& namespaceURI,
                             const QString& qualifiedName) override;

private:
    // Held as a plain pointer and not deleted here, so the object must outlive the parse.
    CKROXmlSlopyBorderData* _xmlSloppyBorderData;
    // Set from a border's start tag to its end tag, in step with _readingSloppyBorder.
    std::unique_ptr<CKRODecoration> _curSloppyBorder;
    bool _readingSloppyBorder = false;
};

} // namespace lumora
