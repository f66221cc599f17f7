/*
 * Collects the masks of a decoration set as records of kind 1. A data tag either yields a finished
 * file at once or opens the decoder, which is then fed the text of the value_ elements that
 * follow. The mask's end tag finishes the decoding and moves the record into the set.
 */
#include "project/engine/KROXmlStecilDataParserDelegate.h"

#include "project/engine/CKROXmlStencilData.h"
#include "project/engine/PageDocumentInput.h"
#include "project/engine/Util.h"

namespace lumora {

// A parse that stops inside a mask leaves the decoder open, and it is cancelled here instead of
// finished.
KROXmlStecilDataParserDelegate::~KROXmlStecilDataParserDelegate() { _decoder.cancel(); }

void KROXmlStecilDataParserDelegate::parserDidStartElement(XmlParser&, const QString& name, const QString&,
                                                           const QString&, const Attributes& a)
{
    CKROXmlStencilData& set = *_xmlStencilData;
    if (name == QLatin1String("mask")) {
        if (_readingStencil)
            return;
        _readingStencil = true;
        _curStencil = std::make_unique<CKRODecoration>();
        _curStencil->kind = 1;
        _curStencil->index = PageDocumentInput::integer(a, "index");
    } else if (_readingStencil && name == QLatin1String("data")) {
        const QString cache = set.cacheFolder.isEmpty() ? QString::fromStdString(GetUserDirectory(1)) : set.cacheFolder;
        const PageDocumentInput::DecorationContext context{&set.saveMode, set.isTemplate, set.baseFolder, cache};
        // Up to format 11 the picture is one value attribute; from 12 it arrives in pieces.
        // formatVersion is only read here, so it must be set before this tag arrives.
        _curStencil->path = PageDocumentInput::decorationFile(a, context, set.formatVersion <= 11, _decoder,
                                                              &_curStencil->isTemplate, &_curStencil->splitCount);
    } else if (_readingStencil && name.startsWith(QLatin1String("value_"))) {
        // The decoder is open only if the data tag opened it; otherwise the text of the pieces is
        // skipped.
        _readingDivisionValue = _decoder.isOpen();
    }
}

void KROXmlStecilDataParserDelegate::parserFoundCharacters(XmlParser&, const QString& string)
{
    if (_readingDivisionValue)
        _decoder.feed(string);
}

void KROXmlStecilDataParserDelegate::parserDidEndElement(XmlParser&, const QString& name, const QString&,
                                                         const QString&)
{
    if (name.startsWith(QLatin1String("value_"))) {
        _readingDivisionValue = false;
    } else if (name == QLatin1String("mask") && _readingStencil) {
        _readingStencil = false;
        // One file can span several value_ elements, so decoding ends with the mask and not with
        // each piece.
        if (_decoder.isOpen())
            _decoder.finish();
        if (_xmlStencilData->decorations.size() < kMaxDecorations)
            _xmlStencilData->decorations.push_back(std::move(_curStencil));
        _curStencil.reset();
    }
}

} // namespace lumora
