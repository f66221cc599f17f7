/*
 * Parses a sloppy-border set through a delegate bound to this object, and returns true whatever
 * the parse met. Only the path form empties the decorations first; before reusing the object with
 * bytes, clear them.
 */
#include "project/engine/CKROXmlSlopyBorderData.h"

#include "platform/XmlParser.h"
#include "project/engine/KROXmlSloppyBorderDataParserDelegate.h"

namespace lumora {

bool CKROXmlSlopyBorderData::ReadXMLFile(const QByteArray& bytes)
{
    KROXmlSloppyBorderDataParserDelegate delegate(this);
    XmlParser parser(&delegate);
    parser.parse(bytes);
    return true;
}

bool CKROXmlSlopyBorderData::ReadXMLFile(const QString& path)
{
    decorations.clear();
    KROXmlSloppyBorderDataParserDelegate delegate(this);
    XmlParser parser(&delegate);
    parser.parseFile(path);
    return true;
}

} // namespace lumora
