/*
 * Turns bytes or a file into a libxml2 tree and hands out XmlNode views of it. The fromFile and
 * short fromData overloads end in one fromData, which checks size and shape before the parser sees
 * the input. Fatal errors go through a callback into a sink on the stack, and reach the caller's
 * XmlParseError only when the document is refused. The tree has shared ownership, so nodes may
 * outlive their XmlDocument.
 */
#include "platform/XmlDocument.h"

#include "platform/XmlLibrary.h"
#include "platform/XmlShapeScanner.h"

#include <QFile>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

namespace lumora {

namespace {

struct ErrorSink {
    XmlParseError first;
};

void collectError(void* data, xmlErrorPtr error)
{
    if (!error || error->level < XML_ERR_FATAL)
        return; // only what breaks well-formedness fails a document
    // The context's user data is the context itself; our sink hangs on its _private field.
    auto* ctxt = static_cast<xmlParserCtxtPtr>(data);
    auto* sink = ctxt ? static_cast<ErrorSink*>(ctxt->_private) : nullptr;
    // Only the first fatal error is kept, since later ones are often just its consequences.
    if (!sink || sink->first.isError())
        return;
    sink->first.code = error->code;
    sink->first.line = error->line;
    // For parser errors libxml2 passes the column in int2.
    sink->first.column = error->int2;
    sink->first.message = error->message ? QString::fromUtf8(error->message).trimmed() : QStringLiteral("malformed XML");
}

void fail(XmlParseError* error, int code, const QString& message)
{
    // Resetting the whole struct first keeps a line or column from an earlier failure out of this
    // one.
    if (error) {
        *error = XmlParseError();
        error->code = code;
        error->message = message;
    }
}

} // namespace

std::unique_ptr<XmlDocument> XmlDocument::fromData(const QByteArray& data, XmlParseError* error)
{
    return fromData(data, Options(), error);
}

std::unique_ptr<XmlDocument> XmlDocument::fromData(const QByteArray& data, Options options, XmlParseError* error)
{
    XmlLibrary::ensureInitialised();
    if (error)
        *error = XmlParseError();
    // The limit of 268435456 bytes also keeps the int(data.size()) below from overflowing.
    if (data.size() > XmlLibrary::kMaxInputSize) {
        fail(error, XmlParseError::kTooLarge, QStringLiteral("XML input too large"));
        return nullptr;
    }
    QString why;
    if (!XmlShapeScanner::withinLimits(data, &why)) {
        fail(error, XmlParseError::kPastLimits, why);
        return nullptr;
    }
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        fail(error, XML_ERR_NO_MEMORY, QStringLiteral("cannot create XML parser"));
        return nullptr;
    }
    ErrorSink sink;
    // The sink must be attached before the read and must outlive it, as the callback writes into
    // this stack object.
    ctxt->_private = &sink;
    ctxt->sax->serror = collectError; // structured errors, never printed to stderr
    ctxt->sax->warning = nullptr;
    ctxt->sax->error = nullptr;
    // Entity and subset declarations are dropped: no entity can be expanded and nothing external
    // is read (the library's loader refuses every load as well).
    ctxt->sax->entityDecl = nullptr;
    ctxt->sax->unparsedEntityDecl = nullptr;
    ctxt->sax->getParameterEntity = nullptr;
    ctxt->sax->externalSubset = nullptr;
    ctxt->sax->resolveEntity = nullptr;

    int flags = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOWARNING;
    if (options.tidy)
        flags |= XML_PARSE_RECOVER;
    // The two null arguments mean no base URL and an encoding detected from the input itself.
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, data.isEmpty() ? "" : data.constData(), int(data.size()),
                                      nullptr, nullptr, flags);
    // Read before the context is freed; the tree is a separate allocation and survives it.
    const bool wellFormed = ctxt->wellFormed != 0;
    ctxt->_private = nullptr;
    xmlFreeParserCtxt(ctxt);

    // A root element is required even when tidy. For "<a><b></a>" the strict mode fails, while
    // tidy takes the recovered tree and leaves *error clear.
    const bool accept = doc && xmlDocGetRootElement(doc) && (wellFormed || options.tidy);
    if (!accept) {
        // Nothing owns the tree yet, so a refused one, such as a recovered tree without a root, is
        // freed by hand.
        if (doc)
            xmlFreeDoc(doc);
        if (error) {
            *error = sink.first;
            if (!error->isError()) {
                error->code = XML_ERR_DOCUMENT_EMPTY;
                error->message = QStringLiteral("no XML document");
            }
        }
        return nullptr;
    }
    // xmlFreeDoc runs when the last XmlDocument or XmlNode sharing the tree is gone.
    return std::unique_ptr<XmlDocument>(new XmlDocument(std::shared_ptr<_xmlDoc>(doc, xmlFreeDoc)));
}

std::unique_ptr<XmlDocument> XmlDocument::fromFile(const QString& path, XmlParseError* error)
{
    return fromFile(path, Options(), error);
}

std::unique_ptr<XmlDocument> XmlDocument::fromFile(const QString& path, Options options, XmlParseError* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, XmlParseError::kUnreadable, QStringLiteral("cannot read %1").arg(path));
        return nullptr;
    }
    // Checked before readAll so an oversized file is not loaded; fromData checks again the bytes
    // actually read.
    if (file.size() > XmlLibrary::kMaxInputSize) {
        fail(error, XmlParseError::kTooLarge, QStringLiteral("XML input too large"));
        return nullptr;
    }
    return fromData(file.readAll(), options, error);
}

XmlNode XmlDocument::rootElement() const
{
    return XmlNode(doc_, xmlDocGetRootElement(doc_.get()));
}

XmlNode XmlDocument::documentNode() const
{
    // The cast works because xmlDoc and xmlNode begin with the same fields, including type,
    // children and parent.
    return XmlNode(doc_, reinterpret_cast<xmlNode*>(doc_.get()));
}

std::vector<XmlNode> XmlDocument::nodesForXPath(const QString& xpath, QString* error) const
{
    return documentNode().nodesForXPath(xpath, error);
}

QString XmlDocument::stringForXPath(const QString& xpath, bool* ok, QString* error) const
{
    return documentNode().stringForXPath(xpath, ok, error);
}

} // namespace lumora
