/*
 * Declares the parser delegate that collects organizer pictures into a caller's object, holding
 * one pending picture between the opening and closing tags.
 */
#pragma once

#include "platform/XmlParserDelegate.h"
#include "project/engine/CKROOrganizerPicture.h"

#include <optional>

namespace lumora {

class CKROXmlOrganizerThumbData;

// Fills a CKROXmlOrganizerThumbData.
class KROXmlOrganizerThumbDataParserDelegate : public XmlParserDelegate {
public:
    // Pictures beyond this count are dropped without stopping the parse, which bounds the list's
    // growth.
    static constexpr size_t kMaxPictures = 100000;

    explicit KROXmlOrganizerThumbDataParserDelegate(CKROXmlOrganizerThumbData* data) : _xmlOrganizerThumbData(data) {}

    void parserDidStartElement(XmlParser& parser, const QString& elementName, const QString& namespaceURI,
                               const QString& qualifiedName, const Attributes& attributes) override;
    void parserDidEndElement(XmlParser& parser, const QString& elementName, const QString& namespaceURI,
                             const QString& qualifiedName) override;

private:
    // Used without a null check and not deleted here.
    CKROXmlOrganizerThumbData* _xmlOrganizerThumbData;
    std::optional<CKROOrganizerPicture> _curOrganizerData;
    bool _readingOrganizerThumbData = false;
};

} // namespace lumora
