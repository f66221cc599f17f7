/*
 * Collects the sloppy borders of a decoration set as records of kind 2. The start tag creates a
 * record with its index and color, a data tag inside it resolves the file path, and the end tag
 * moves the record into the set. The current record and its flag carry the state between these
 * events.
 */
#include "project/engine/KROXmlSloppyBorderDataParserDelegate.h"

#include "project/engine/Base64FileDecoder.h"
#include "project/engine/CKROXmlSlopyBorderData.h"
#include "project/engine/PageDocumentInput.h"
#include "project/engine/Util.h"

namespace lumora {

void KROXmlSloppyBorderDataParserDelegate::parserDidStartElement(XmlParser&, const QString& name, const QString&,
                                                                 const QString&, const Attributes& a)
{
    CKROXmlSlopyBorderData& set = *_xmlSloppyBorderData;
    if (name == QLatin1String("sloppy-border")) {
        if (_readingSloppyBorder)
            return;
        _readingSloppyBorder = true;
        _curSloppyBorder = std::make_unique<CKRODecoration>();
        _curSloppyBorder->kind = 2;
        _curSloppyBorder->index = PageDocumentInput::integer(a, "index");
        _curSloppyBorder->color = PageDocumentInput::colorValue(PageDocumentInput::text(a, "color"));
    } else if (_readingSloppyBorder && name == QLatin1String("data")) {
        const QString cache = set.cacheFolder.isEmpty() ? QString::fromStdString(GetUserDirectory(1)) : set.cacheFolder;
        // The context points at the set's own saveMode, so a change from -1 to 1 made for one
        // border also holds for the later ones.
        const PageDocumentInput::DecorationContext context{&set.saveMode, set.isTemplate, set.baseFolder, cache};
        // With singleValue true, decorationFile returns before the branch that opens a decoder, so
        // this one only fills the parameter.
        Base64FileDecoder unused;
        _curSloppyBorder->path = PageDocumentInput::decorationFile(a, context, true, unused,
                                                                   &_curSloppyBorder->isTemplate,
                                                                   &_curSloppyBorder->splitCount);
    }
}

void KROXmlSloppyBorderDataParserDelegate::parserDidEndElement(XmlParser&, const QString& name, const QString&,
                                                               const QString&)
{
    if (name == QLatin1String("sloppy-border") && _readingSloppyBorder) {
        _readingSloppyBorder = false;
        if (_xmlSloppyBorderData->decorations.size() < kMaxDecorations)
            _xmlSloppyBorderData->decorations.push_back(std::move(_curSloppyBorder));
        // Past kMaxDecorations nothing was moved out, and this reset is what frees the dropped
        // record.
        _curSloppyBorder.reset();
    }
}

} // namespace lumora
