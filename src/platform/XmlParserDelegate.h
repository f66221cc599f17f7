#pragma once

#include <QMap>
#include <QString>

namespace lumora {

class XmlParser;
struct XmlParseError;

// Receives the events of an XmlParser, in document order, on the parsing thread. Any callback
// may call parser.abortParsing() to stop the parse.
class XmlParserDelegate {
public:
    using Attributes = QMap<QString, QString>;

    virtual ~XmlParserDelegate() = default;

    virtual void parserDidStartDocument(XmlParser& /*parser*/) {}
    virtual void parserDidEndDocument(XmlParser& /*parser*/) {}
    // elementName and qualifiedName are the prefixed name as written; attributes are keyed by
    // their names as written and include namespace declarations ("xmlns", "xmlns:p").
    virtual void parserDidStartElement(XmlParser& /*parser*/, const QString& /*elementName*/,
                                       const QString& /*namespaceURI*/, const QString& /*qualifiedName*/,
                                       const Attributes& /*attributes*/) {}
    virtual void parserDidEndElement(XmlParser& /*parser*/, const QString& /*elementName*/,
                                     const QString& /*namespaceURI*/, const QString& /*qualifiedName*/) {}
    // Text and CDATA content; one run of text may arrive in several calls.
    virtual void parserFoundCharacters(XmlParser& /*parser*/, const QString& /*string*/) {}
    // The same run as the parser's UTF-8 bytes, offered first: a delegate that takes long runs
    // as they are (Base64 text) answers true, and parserFoundCharacters is not called for it.
    virtual bool parserFoundCharacterBytes(XmlParser& /*parser*/, const char* /*utf8*/, int /*length*/) { return false; }
    // While true, a streamed parse may hand runs of plain text (Base64 digits, "=" and white space
    // up to the next "<") straight to parserFoundCharacterBytes, past the XML reader.
    virtual bool parserTakesPlainText(XmlParser& /*parser*/) { return false; }
    // The first error that ends the parse (not called for abortParsing()).
    virtual void parserParseErrorOccurred(XmlParser& /*parser*/, const XmlParseError& /*error*/) {}
};

} // namespace lumora
