/*
 * Reads a libxml2 tree through light handles, each a raw node pointer plus a share of the document
 * that owns it. Accessors copy what they read into Qt strings, so results don't depend on the
 * tree. Both XPath methods go through evaluate, which reports errors as text and leaves the result
 * object for them to free.
 */
#include "platform/XmlNode.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace lumora {

namespace {

QString text(const xmlChar* s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

// For strings libxml2 allocated for the caller. Strings that belong to the tree, such as n->name,
// must go through text() instead, which doesn't free them.
QString takeText(xmlChar* s)
{
    QString out = text(s);
    xmlFree(s);
    return out;
}

QString qualifiedName(const xmlNode* n)
{
    // Prefix "svg" and name "rect" give "svg:rect"; a default namespace has no prefix, so the name
    // stays "rect".
    const QString local = text(n->name);
    if (n->ns && n->ns->prefix)
        return text(n->ns->prefix) + QLatin1Char(':') + local;
    return local;
}

void collectXPathError(void* data, xmlErrorPtr error)
{
    auto* out = static_cast<QString*>(data);
    if (out->isEmpty() && error && error->message)
        *out = QString::fromUtf8(error->message).trimmed();
}

// Evaluates xpath with node as context; the caller frees the result.
xmlXPathObjectPtr evaluate(xmlDoc* doc, xmlNode* node, const QString& xpath, QString* error)
{
    QString failure;
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    if (!ctx) {
        if (error)
            *error = QStringLiteral("cannot create XPath context");
        return nullptr;
    }
    // Relative paths start at this node, absolute ones at the document. No namespace prefixes are
    // registered, so an expression using one like "svg:rect" fails, and unprefixed names match
    // only elements in no namespace.
    ctx->node = node;
    ctx->error = collectXPathError; // keep libxml2 from printing to stderr
    ctx->userData = &failure;
    // Held in a variable so the bytes stay valid while the expression is evaluated.
    const QByteArray expr = xpath.toUtf8();
    xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expr.constData()), ctx);
    // The result doesn't depend on the context, so it may outlive it.
    xmlXPathFreeContext(ctx);
    if (!result && error)
        *error = failure.isEmpty() ? QStringLiteral("invalid XPath expression") : failure;
    return result;
}

} // namespace

XmlNode::Kind XmlNode::kind() const
{
    if (!node_)
        return Kind::Null;
    switch (node_->type) {
    case XML_DOCUMENT_NODE:
        return Kind::Document;
    case XML_ELEMENT_NODE:
        return Kind::Element;
    case XML_ATTRIBUTE_NODE:
        return Kind::Attribute;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
        return Kind::Text;
    // Comments and processing instructions, among others, end up here.
    default:
        return Kind::Other;
    }
}

QString XmlNode::name() const
{
    if (!node_)
        return QString();
    switch (node_->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
        return qualifiedName(node_);
    // libxml2 gives text nodes an internal name, which must not pass for a name in the document.
    default:
        return QString();
    }
}

QString XmlNode::stringValue() const
{
    return node_ ? takeText(xmlNodeGetContent(node_)) : QString();
}

QString XmlNode::attributeForName(const QString& name, bool* found) const
{
    if (found)
        *found = false;
    // Only element nodes have the properties field, so this check must come before the loop.
    if (!isElement())
        return QString();
    for (xmlAttr* a = node_->properties; a; a = a->next) {
        // xmlAttr shares its leading fields with xmlNode, up to and including ns, which is what
        // qualifiedName reads. Namespace declarations are not in this list, so "xmlns" is never
        // found here.
        if (qualifiedName(reinterpret_cast<xmlNode*>(a)) == name) {
            if (found)
                *found = true;
            return takeText(xmlNodeGetContent(reinterpret_cast<xmlNode*>(a)));
        }
    }
    return QString();
}

QMap<QString, QString> XmlNode::attributes() const
{
    // The map sorts by name, so the order of the attributes in the document is lost.
    QMap<QString, QString> out;
    if (!isElement())
        return out;
    for (xmlAttr* a = node_->properties; a; a = a->next) {
        auto* n = reinterpret_cast<xmlNode*>(a);
        out.insert(qualifiedName(n), takeText(xmlNodeGetContent(n)));
    }
    return out;
}

std::vector<XmlNode> XmlNode::childElements() const
{
    std::vector<XmlNode> out;
    // An attribute's children hold the text of its value, never elements. The document node does
    // pass, and gives the root element.
    if (!node_ || node_->type == XML_ATTRIBUTE_NODE)
        return out;
    for (xmlNode* c = node_->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE)
            out.push_back(XmlNode(doc_, c));
    }
    return out;
}

std::vector<XmlNode> XmlNode::elementsForName(const QString& name) const
{
    std::vector<XmlNode> out;
    // The vector is a temporary that lasts for the loop, so its nodes can be moved out.
    for (XmlNode& c : childElements()) {
        if (c.name() == name)
            out.push_back(std::move(c));
    }
    return out;
}

XmlNode XmlNode::parent() const
{
    // The root element's parent is the document node, whose own parent is null, so a walk upwards
    // ends there.
    if (!node_ || !node_->parent)
        return XmlNode();
    return XmlNode(doc_, node_->parent);
}

std::vector<XmlNode> XmlNode::nodesForXPath(const QString& xpath, QString* error) const
{
    std::vector<XmlNode> out;
    if (!node_) {
        if (error)
            *error = QStringLiteral("no node");
        return out;
    }
    xmlXPathObjectPtr result = evaluate(doc_.get(), node_, xpath, error);
    if (!result)
        return out;
    // An empty node-set may come with a null nodesetval; that gives no nodes and no error.
    if (result->type == XPATH_NODESET && result->nodesetval) {
        const xmlNodeSet* set = result->nodesetval;
        out.reserve(size_t(set->nodeNr));
        for (int i = 0; i < set->nodeNr; ++i) {
            xmlNode* n = set->nodeTab[i];
            // Namespace nodes in a node-set are copies owned by the result; leave them out.
            if (n && n->type != XML_NAMESPACE_DECL)
                out.push_back(XmlNode(doc_, n));
        }
    } else if (result->type != XPATH_NODESET && error) {
        *error = QStringLiteral("XPath result is not a node-set");
    }
    // Frees the set but not the nodes, which belong to the document.
    xmlXPathFreeObject(result);
    return out;
}

QString XmlNode::stringForXPath(const QString& xpath, bool* ok, QString* error) const
{
    if (ok)
        *ok = false;
    if (!node_)
        return QString();
    xmlXPathObjectPtr result = evaluate(doc_.get(), node_, xpath, error);
    if (!result)
        return QString();
    // Numbers and booleans are converted too: count(//a) over three matches gives "3". The cast
    // allocates a new string, so it and the result are freed separately.
    const QString out = takeText(xmlXPathCastToString(result));
    xmlXPathFreeObject(result);
    if (ok)
        *ok = true;
    return out;
}

} // namespace lumora
