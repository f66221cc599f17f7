/*
 * Parses a mask set through a delegate bound to this object, with the parser's outcome not passed
 * on. The bytes form leaves earlier decorations in place, whereas the path form starts from an
 * empty list.
 */
#include "project/engine/CKROXmlStencilData.h"

#include "platform/XmlParser.h"
#include "project/engine/KROXmlStecilDataParserDelegate.h"

namespace lumora {

bool CKROXmlStencilData::ReadXMLFile(const QByteArray& bytes)
{
    KROXmlStecilDataParserDelegate delegate(this);
    XmlParser parser(&delegate);
    parser.parse(bytes);
    return true;
}

bool CKROXmlStencilData::ReadXMLFile(const QString& path)
{
    decorations.clear();
    KROXmlStecilDataParserDelegate delegate(this);
    XmlParser parser(&delegate);
    parser.parseFile(path);
    return true;
}

} // namespace lumora
