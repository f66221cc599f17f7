#pragma once

#include <QMap>
#include <QString>

#include <memory>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace lumora {

// A node of an XmlDocument: element, attribute, text or the document itself. A node keeps its
// document alive, so it never dangles. Not for concurrent use of one document from two threads.
class XmlNode {
public:
    enum class Kind { Null, Document, Element, Attribute, Text, Other };

    XmlNode() = default;

    bool isNull() const { return node_ == nullptr; }
    Kind kind() const;
    bool isElement() const { return kind() == Kind::Element; }

    // The name as written ("prefix:local"); empty for text and the document.
    QString name() const;
    // The text of the node: an element's text content (all descendant text), an attribute's value.
    QString stringValue() const;

    // Element attributes by name as written; empty text when missing (found tells them apart).
    QString attributeForName(const QString& name, bool* found = nullptr) const;
    QMap<QString, QString> attributes() const;

    // Child elements in document order, all of them or those with the given name.
    std::vector<XmlNode> childElements() const;
    std::vector<XmlNode> elementsForName(const QString& name) const;
    XmlNode parent() const;

    // An XPath 1.0 expression evaluated with this node as context. A node-set gives its nodes;
    // any other result or an invalid expression gives none (error names the fault).
    std::vector<XmlNode> nodesForXPath(const QString& xpath, QString* error = nullptr) const;
    // The XPath string value of the result (the first node's text for a node-set, "" for an
    // empty set); ok false for an invalid expression.
    QString stringForXPath(const QString& xpath, bool* ok = nullptr, QString* error = nullptr) const;

private:
    friend class XmlDocument;
    XmlNode(std::shared_ptr<_xmlDoc> doc, _xmlNode* node) : doc_(std::move(doc)), node_(node) {}

    std::shared_ptr<_xmlDoc> doc_;
    _xmlNode* node_ = nullptr;
};

} // namespace lumora
