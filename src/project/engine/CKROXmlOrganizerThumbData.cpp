/*
 * Parses an organizer-thumbnail document, from memory or from a path, through a delegate bound to
 * this object. The parser's outcome is not passed on, so true doesn't mean the document was well
 * formed.
 */
#include "project/engine/CKROXmlOrganizerThumbData.h"

#include "platform/XmlParser.h"
#include "project/engine/KROXmlOrganizerThumbDataParserDelegate.h"

namespace lumora {

bool CKROXmlOrganizerThumbData::ReadXMLFile(const QByteArray& bytes)
{
    KROXmlOrganizerThumbDataParserDelegate delegate(this);
    XmlParser parser(&delegate);
    parser.parse(bytes);
    return true;
}

bool CKROXmlOrganizerThumbData::ReadXMLFile(const QString& path)
{
    KROXmlOrganizerThumbDataParserDelegate delegate(this);
    XmlParser parser(&delegate);
    parser.parseFile(path);
    return true;
}

} // namespace lumora
