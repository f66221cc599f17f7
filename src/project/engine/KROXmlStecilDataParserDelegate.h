/*
 * Declares the parser delegate that builds one mask at a time and appends it to a data object
 * supplied by the caller. Unlike a delegate that only reads attributes, it also takes character
 * data, because a mask's picture can arrive as element text.
 */
#pragma once

#include "platform/XmlParserDelegate.h"
#include "project/engine/Base64FileDecoder.h"
#include "project/engine/CKRODecoration.h"

#include <memory>

namespace lumora {

class CKROXmlStencilData;

// Fills a CKROXmlStencilData; pieces are decoded into the mask's file as they arrive.
class KROXmlStecilDataParserDelegate : public XmlParserDelegate {
public:
    static constexpr size_t kMaxDecorations = 10000;

    explicit KROXmlStecilDataParserDelegate(CKROXmlStencilData* data) : _xmlStencilData(data) {}
    ~KROXmlStecilDataParserDelegate() override;

    void parserDidStartElement(XmlParser& parser, const QString& elementName, const QString& namespaceURI,
                               const QString& qualifiedName, const Attributes& attributes) override;
    void parserDidEndElement(XmlParser& parser, const QString& elementName, const QString& namespaceURI,
                             const QString& qualifiedName) override;
    void parserFoundCharacters(XmlParser& parser, const QString& string) override;

private:
    CKROXmlStencilData* _xmlStencilData;
    std::unique_ptr<CKRODecoration> _curStencil;
    bool _readingStencil = false;
    // True only inside a value_ element met while the decoder is open, which keeps text between
    // elements out of the file.
    bool _readingDivisionValue = false;
    // Shared by all masks in turn, so each mask's decoding has to end before the next one opens
    // it.
    Base64FileDecoder _decoder;
};

} // namespace lumora
