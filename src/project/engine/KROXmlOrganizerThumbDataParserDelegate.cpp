/*
 * Turns each organizer-thumbnail element into at most one picture: the data element inside it
 * fills a pending entry, and the closing tag moves that entry to the result list.
 */
#include "project/engine/KROXmlOrganizerThumbDataParserDelegate.h"

#include "project/engine/CKROXmlOrganizerThumbData.h"
#include "project/engine/PageDocumentInput.h"

namespace lumora {

void KROXmlOrganizerThumbDataParserDelegate::parserDidStartElement(XmlParser&, const QString& name, const QString&,
                                                                   const QString&, const Attributes& a)
{
    if (name == QLatin1String("organizer-thumbnail")) {
        _readingOrganizerThumbData = true;
    } else if (_readingOrganizerThumbData && name == QLatin1String("data")) {
        CKROOrganizerPicture picture;
        picture.rotation = PageDocumentInput::integer(a, "rotate");
        picture.originalPath = PageDocumentInput::linkedPicture(PageDocumentInput::text(a, "name"));
        picture.cachePath = picture.originalPath;
        _curOrganizerData = picture;
    }
}

// The entry is stored here and not at the data element, so of several data elements the last one
// counts, and none adds nothing. The reset keeps an entry from being stored again by a later empty
// organizer-thumbnail.
void KROXmlOrganizerThumbDataParserDelegate::parserDidEndElement(XmlParser&, const QString& name, const QString&,
                                                                 const QString&)
{
    if (name == QLatin1String("organizer-thumbnail")) {
        _readingOrganizerThumbData = false;
        if (_curOrganizerData && _xmlOrganizerThumbData->pictures.size() < kMaxPictures)
            _xmlOrganizerThumbData->pictures.push_back(*_curOrganizerData);
        _curOrganizerData.reset();
    }
}

} // namespace lumora
