#pragma once

#include "platform/XmlNode.h"
#include "platform/XmlParseError.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

struct _xmlDoc;

namespace lumora {

// A parsed XML document with element, attribute and XPath access, over libxml2. Parsing never
// touches the network, never loads a DTD or external entity and never expands entities other
// than the predefined ones and character references (declarations are ignored, so no entity
// can grow the document). Input is limited to XmlLibrary::kMaxInputSize; elements, attributes per
// element, depth and text sizes to XmlShapeScanner's limits, checked before parsing (a document
// type that gives attributes default values is refused there), so a hostile document is
// refused in time that grows only with its length. One document (and its nodes) serves one thread at a time.
class XmlDocument {
public:
    struct Options {
        // Lenient reading: recover what libxml2 can from malformed input instead of failing.
        bool tidy = false;
    };

    // nullptr with the error (line, message) for malformed, oversized or unreadable input.
    static std::unique_ptr<XmlDocument> fromData(const QByteArray& data, XmlParseError* error = nullptr);
    static std::unique_ptr<XmlDocument> fromData(const QByteArray& data, Options options, XmlParseError* error = nullptr);
    static std::unique_ptr<XmlDocument> fromFile(const QString& path, XmlParseError* error = nullptr);
    static std::unique_ptr<XmlDocument> fromFile(const QString& path, Options options, XmlParseError* error = nullptr);

    XmlNode rootElement() const;
    XmlNode documentNode() const;

    // XPath with the document as context (see XmlNode).
    std::vector<XmlNode> nodesForXPath(const QString& xpath, QString* error = nullptr) const;
    QString stringForXPath(const QString& xpath, bool* ok = nullptr, QString* error = nullptr) const;

private:
    explicit XmlDocument(std::shared_ptr<_xmlDoc> doc) : doc_(std::move(doc)) {}
    std::shared_ptr<_xmlDoc> doc_;
};

} // namespace lumora
