#include "project/engine/CKROXmlPageData.h"

#include "platform/XmlParser.h"
#include "project/engine/KROXmlPageDataParserDelegate.h"
#include "project/engine/Util.h"

namespace lumora {

int CKROXmlPageData::ReadXMLFile(const QString& path)
{
    KROXmlPageDataParserDelegate delegate(this);
    XmlParser parser(&delegate);
    parser.parseFile(path);
    return 1;
}

int CKROXmlPageData::ReadXMLData(const QByteArray& bytes)
{
    KROXmlPageDataParserDelegate delegate(this);
    XmlParser parser(&delegate);
    parser.parse(bytes);
    return 1;
}

void CKROXmlPageData::Clear()
{
    objects.clear();
    guideLines.clear();
    decorations.clear();
    groups.clear();
    fillColors.clear();
    // A board left from the page before would otherwise show on a page that has none.
    board = CKROBoard();
}

QString CKROXmlPageData::pictureCacheFolder() const
{
    return cacheFolder.isEmpty() ? QString::fromStdString(GetUserDirectory(1)) : cacheFolder;
}

} // namespace lumora
