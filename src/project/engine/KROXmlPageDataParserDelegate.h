#pragma once

#include "platform/XmlParserDelegate.h"
#include "project/engine/Base64FileDecoder.h"
#include "project/engine/CKRODecoration.h"
#include "project/engine/PageDataRecords.h"

#include <QString>

#include <memory>
#include <optional>

namespace lumora {

class CKROXmlPageData;

// Fills a CKROXmlPageData from the events of one page document. Embedded pictures are decoded
// into their files while their pieces arrive. The counts of records a document can make are
// bounded (far above what a page can hold), and so is the collected text of one element.
class KROXmlPageDataParserDelegate : public XmlParserDelegate {
public:
    // Records beyond these are ignored: a page holds at most 255 objects.
    static constexpr size_t kMaxRecords = 10000;
    static constexpr qsizetype kMaxCollectedText = 1 << 20;

    explicit KROXmlPageDataParserDelegate(CKROXmlPageData* data);
    ~KROXmlPageDataParserDelegate() override;

    void parserDidStartElement(XmlParser& parser, const QString& elementName, const QString& namespaceURI,
                               const QString& qualifiedName, const Attributes& attributes) override;
    void parserDidEndElement(XmlParser& parser, const QString& elementName, const QString& namespaceURI,
                             const QString& qualifiedName) override;
    void parserFoundCharacters(XmlParser& parser, const QString& string) override;
    // A picture's pieces go to the decoder as the parser's bytes.
    bool parserFoundCharacterBytes(XmlParser& parser, const char* utf8, int length) override;
    bool parserTakesPlainText(XmlParser& parser) override;

private:
    enum class Collect { None, Text, Color, Kerning, TextType, TextMode, Piece };

    void startObjectChild(const QString& name, const Attributes& a);
    void startEffectChild(const QString& name, const Attributes& a);
    void endObjectChild(const QString& name);
    // The picture of the current object's "data", or of an inline mask's.
    void resolvePicture(const Attributes& a, TKROPictData& picture, QString& path, bool forMask);
    void startBoard(const Attributes& a);
    // Ends the decoding under way; the decoded file stays only when it succeeded.
    void finishDecoding();
    QString cacheFolder() const;

    CKROXmlPageData* _data;
    // --- sections ---
    bool _bookRead = false;
    bool _pageRead = false;
    bool _whiteBaseDone = false;
    bool _readingObjectSet = false;
    bool _readingGuideLineSet = false;
    bool _readingGroupSet = false;
    bool _readingOrganizerSet = false;
    // --- elements ---
    bool _readingObject = false;
    bool _readingData = false;
    bool _readingEffect = false;
    bool _readingDropShadow = false;
    bool _readingKeyLine = false;
    bool _readingTone = false;
    bool _readingChannelMixer = false;
    bool _readingOverlay = false;
    bool _readingTransparency = false;
    bool _readingBoard = false;
    bool _readingMask = false;
    bool _readingMaskData = false;
    bool _readingSloppyBorder = false;
    Collect _collect = Collect::None;
    QString _collected;
    // --- items being built ---
    std::optional<TKROObjectData> _curObject;
    std::unique_ptr<CKRODecoration> _curDecoration;
    std::optional<CKROGroup> _curGroup;
    Base64FileDecoder _decoder;
};

} // namespace lumora
