/*
 * Fills one page record from XML by handing a delegate bound to this object to a parser, or to the
 * checked reader for a document inside a larger file. The plain readers return 1 whatever the
 * parse met, while the checked one reports its result and removes the made files unless that is
 * Read. The record is reused between pages, so Clear must run before each one.
 */
#include "project/engine/CKROXmlPageData.h"

#include "platform/XmlParser.h"
#include "project/engine/KROXmlPageDataParserDelegate.h"
#include "project/engine/Util.h"

#include <QFile>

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

CheckedDocumentReader::Result CKROXmlPageData::ReadCheckedDocument(int fd, qint64 offset, qint64 size,
                                                                   const std::function<bool()>& keepGoing,
                                                                   std::string_view marker, qint64* markerAt)
{
    CheckedDocumentReader::Result result;
    {
        // The delegate ends its decoding before the files are judged.
        KROXmlPageDataParserDelegate delegate(this);
        result = CheckedDocumentReader::read(fd, offset, size, delegate, keepGoing, marker, markerAt);
    }
    if (result != CheckedDocumentReader::Result::Read)
        DiscardMadeFiles();
    return result;
}

// Covers every file listed since the last Clear, not just those of the latest document. Call it
// before Clear, which forgets the names and leaves the files on disk.
void CKROXmlPageData::DiscardMadeFiles()
{
    for (const QString& file : std::as_const(madeFiles))
        QFile::remove(file);
    madeFiles.clear();
}

// Identifiers, book info, origin, scale, fit and the caller's context keep their values here.
void CKROXmlPageData::Clear()
{
    objects.clear();
    guideLines.clear();
    decorations.clear();
    groups.clear();
    fillColors.clear();
    // A board left from the page before would otherwise show on a page that has none.
    board = CKROBoard();
    madeFiles.clear();
}

QString CKROXmlPageData::pictureCacheFolder() const
{
    return cacheFolder.isEmpty() ? QString::fromStdString(GetUserDirectory(1)) : cacheFolder;
}

} // namespace lumora
