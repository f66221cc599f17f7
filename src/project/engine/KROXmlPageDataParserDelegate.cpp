/*
 * Builds a CKROXmlPageData from the parser's events for one page document. Flags record which sets
 * are open, since the same element name means different things in different places, and while an
 * object is open its events go to startObjectChild and endObjectChild. Pictures are resolved to
 * file paths by event type, save mode and format; embedded ones are decoded into files in the
 * cache folder. All split pictures share one decoder, so each must be finished before the next is
 * opened. Records are built aside and stored at their closing tags.
 */
#include "project/engine/KROXmlPageDataParserDelegate.h"

#include "foundation/utils/KROUtils.h"
#include "project/engine/CKROXmlPageData.h"
#include "project/engine/PageDocumentInput.h"

namespace lumora {

namespace {

using In = PageDocumentInput;

gfx::Point pdPoint(double x, double y) { return gfx::Point{x, y}; }

bool pdIs(const QString& name, const char* literal) { return name == QLatin1String(literal); }
// A split picture lies in child elements whose names start with value_; the rest of the name is
// not looked at, so the pieces are decoded in document order.
bool pdIsPiece(const QString& name) { return name.startsWith(QLatin1String("value_")); }

// Gives the number that the later kind tests rely on. Kinds below 2 take picture data, which
// covers illust (0), image (1) and also -1 for an unknown type; 2 is a line and 5 a text.
int64_t pdKindOf(const XmlParserDelegate::Attributes& a)
{
    const auto found = a.constFind(QStringLiteral("type"));
    if (found == a.constEnd())
        return 1; // an object without a type is an image box
    const QString& type = *found;
    if (type == QLatin1String("image"))
        return 1;
    if (type == QLatin1String("rectangle"))
        return 3;
    if (type == QLatin1String("ellipse"))
        return 4;
    if (type == QLatin1String("line"))
        return 2;
    if (type == QLatin1String("text"))
        return 5;
    if (type == QLatin1String("illust"))
        return 0;
    return -1;
}

// Shared by overlay and transparency, whose gradation elements carry the same attributes.
void pdReadGradation(const XmlParserDelegate::Attributes& a, TKROGradationEffectData& effect)
{
    effect.gradationEnabled = In::setUnlessFalse(a, "enable") ? 1 : 0;
    effect.gradationAngle = In::integer(a, "angle");
    effect.gradationApplication = In::integer(a, "application");
    effect.fadeIn = In::integer(a, "fade-in");
}

} // namespace

KROXmlPageDataParserDelegate::KROXmlPageDataParserDelegate(CKROXmlPageData* data) : _data(data)
{
    _decoder.setDeferredSync(data->deferSync);
}

// If the parse breaks off inside a split picture, the closing tag that would finish the decoder
// never comes, so the decoding is ended here.
KROXmlPageDataParserDelegate::~KROXmlPageDataParserDelegate() { _decoder.cancel(); }

QString KROXmlPageDataParserDelegate::cacheFolder() const { return _data->pictureCacheFolder(); }

// Closing tags may call this twice for one picture, at data and again at object; the check makes
// the second call do nothing.
void KROXmlPageDataParserDelegate::finishDecoding()
{
    if (_decoder.isOpen())
        _decoder.finish();
}

void KROXmlPageDataParserDelegate::parserDidStartElement(XmlParser&, const QString& name, const QString&,
                                                         const QString&, const Attributes& a)
{
    const int event = _data->eventType;
    // This test must come first: names such as data and mask also occur outside objects, where
    // they are handled differently.
    if (_readingObject) {
        startObjectChild(name, a);
        return;
    }
    if (pdIsPiece(name)) {
        // The decoder is open only if the target file could be created. Otherwise the pieces are
        // passed over and their text is not collected.
        if ((_readingBoard || _readingMaskData) && _decoder.isOpen())
            _collect = Collect::Piece;
        return;
    }
    if (pdIs(name, "book")) {
        // Only the first book element counts, and only for event types 5 and 6; the flag keeps a
        // later one from overwriting the values.
        if ((event == 5 || event == 6) && !_bookRead) {
            _bookRead = true;
            _data->bookFileId = In::text(a, "fileID");
            _data->bookInfo.bookType = KROUtils::GetNewBookType(In::text(a, "booktype"));
            _data->bookInfo.size = KROUtils::GetNewBookSize(In::text(a, "size"));
            _data->bookInfo.page = KROUtils::GetNewBookPage(In::text(a, "page"));
            _data->bookInfo.finish = KROUtils::GetNewBookFinish(In::text(a, "finish"));
            _data->bookInfo.colorSpace = In::text(a, "colorspace");
        }
    } else if (pdIs(name, "page")) {
        if (!_pageRead) {
            _pageRead = true;
            _data->pageId = In::text(a, "pageID");
            _data->pageFileId = In::text(a, "fileID");
        }
    } else if (pdIs(name, "board")) {
        // Boards and fill areas are taken only until whitebase closes. A board opened while
        // another is still being read is ignored, as the decoder is in use.
        if (!_whiteBaseDone && !_readingBoard)
            startBoard(a);
    } else if (pdIs(name, "fill-area")) {
        if (!_whiteBaseDone && _data->fillColors.size() < kMaxRecords)
            _data->fillColors.push_back(In::colorValue(In::text(a, "bkcolor")));
    } else if (pdIs(name, "object-set")) {
        _readingObjectSet = true;
    } else if (pdIs(name, "object")) {
        // An object outside object-set is ignored, and as _readingObject stays false its children
        // go through the page-level tests.
        if (!_readingObjectSet)
            return;
        _readingObject = true;
        TKROObjectData object;
        object.kind = pdKindOf(a);
        object.autoRemove = In::setWhenTrue(a, "autoremove");
        const double left = In::number(a, "left");
        const double top = In::number(a, "top");
        // The file stores edges while the rectangle wants a size: left 10 and right 110 give a
        // width of 100. The subtraction is done in double before the narrowing to float.
        object.rect = gfx::Rect(float(left), float(top), float(In::number(a, "right") - left),
                                float(In::number(a, "bottom") - top));
        object.rotation = float(In::number(a, "rotate"));
        // The lock attribute counts only from format version 2 on; objects of older documents are
        // unlocked whatever it says.
        object.lock = _data->formatVersion >= 2 && In::setWhenTrue(a, "lock");
        _curObject = object;
    } else if (pdIs(name, "organizer-set")) {
        _readingOrganizerSet = true;
    } else if (pdIs(name, "guideline-set")) {
        _readingGuideLineSet = true;
    } else if (_readingGuideLineSet && pdIs(name, "guideline")) {
        if (_data->guideLines.size() < kMaxRecords) {
            const auto type = a.constFind(QStringLiteral("type"));
            TKROGuideLine guide;
            // A guideline without a type is horizontal, and a type other than "horizontal" gives
            // 0.
            guide.horizontal = (type == a.constEnd() || *type == QLatin1String("horizontal")) ? 1 : 0;
            guide.position = In::integer(a, "locate");
            _data->guideLines.push_back(guide);
        }
    } else if (_readingGuideLineSet && pdIs(name, "origin")) {
        _data->origin = pdPoint(In::number(a, "X"), In::number(a, "Y"));
    } else if (_readingGuideLineSet && pdIs(name, "disp")) {
        _data->fit = In::setUnlessFalse(a, "fit");
        _data->scale = In::number(a, "scale");
    } else if (pdIs(name, "group-set")) {
        _readingGroupSet = true;
    } else if (_readingGroupSet && pdIs(name, "group")) {
        CKROGroup group;
        group.rotation = In::number(a, "rotate");
        // A list such as "0,3,,5" gives the three positions 0, 3 and 5, as empty parts are
        // skipped.
        const QStringList positions = In::text(a, "object-array").split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& position : positions) {
            if (group.positions.size() >= kMaxRecords)
                break;
            group.positions.push_back(In::toInteger(position));
        }
        // Elements inside organizer-set are kept out, because a data element there must not be
        // taken for a decoration's picture.
        _curGroup = std::move(group);
    } else if ((event == 5 || event == 6) && !_readingOrganizerSet) {
        // The inline decoration sets of a page-data document.
        if (pdIs(name, "mask") && !_curDecoration) {
            _readingMask = true;
            // The pending decoration also acts as a lock: a mask or sloppy-border opened before
            // this one closes is not started.
            _curDecoration = std::make_unique<CKRODecoration>();
            _curDecoration->kind = 1;
            _curDecoration->index = In::integer(a, "index");
        } else if (pdIs(name, "sloppy-border") && !_curDecoration) {
            _readingSloppyBorder = true;
            _curDecoration = std::make_unique<CKRODecoration>();
            _curDecoration->kind = 2;
            _curDecoration->index = In::integer(a, "index");
            _curDecoration->color = In::colorValue(In::text(a, "color"));
        } else if (pdIs(name, "data") && _curDecoration && !_readingMaskData) {
            TKROPictData picture;
            if (_readingSloppyBorder) {
                // A sloppy border's file is one whole attribute, or a path.
                picture.splitCount = 0;
                Attributes single = a;
                // resolvePicture sets splitCount anew from the attributes, so the attribute itself
                // has to go; clearing the field alone would not last.
                single.remove(QStringLiteral("split-count"));
                resolvePicture(single, picture, _curDecoration->path, true);
            } else {
                // Lets the value_ children reach the decoder. The sloppy-border branch leaves this
                // flag alone, as it has no pieces to wait for.
                _readingMaskData = true;
                resolvePicture(a, picture, _curDecoration->path, true);
                _curDecoration->splitCount = picture.splitCount;
            }
            // Of the local picture only the template flag and, for masks, the split count are
            // kept; the path was written straight into the decoration.
            _curDecoration->isTemplate = picture.isTemplate;
        }
    }
}

void KROXmlPageDataParserDelegate::startBoard(const Attributes& a)
{
    const QString extension = In::safeExtension(In::text(a, "original-path"));
    // Before version 12 the whole picture is one Base64 attribute and is decoded at once. The path
    // is set only after the decoding succeeded, so a bad value leaves the board without a new
    // picture.
    if (_data->formatVersion < 12) {
        const QString value = In::text(a, "value");
        if (value.isEmpty())
            return;
        const QString file = In::freshFileIn(cacheFolder(), extension);
        if (!file.isEmpty() && Base64FileDecoder::decodeText(value, file)) {
            _data->board.path = file;
            _data->madeFiles.append(file);
        }
        return;
    }
    // From version 12 on the picture comes in pieces. A count of 0 or less means there is nothing
    // to collect, and no file is made.
    _data->board.splitCount = In::integer(a, "split-count");
    if (_data->board.splitCount <= 0)
        return;
    const QString file = In::freshFileIn(cacheFolder(), extension);
    if (file.isEmpty() || !_decoder.open(file))
        return;
    // The path is set while the file is still empty; the value_ children fill it, and the closing
    // board tag finishes it.
    _data->board.path = file;
    _data->madeFiles.append(file);
    _readingBoard = true;
}

// Finds the file for one picture element and writes its path. The order of the branches matters:
// event type 6 links whatever the format, then organizer pictures are only an index, and the save
// mode decides about the rest. With forMask set the organizer branch is skipped, so a decoration
// goes on to the save mode.
void KROXmlPageDataParserDelegate::resolvePicture(const Attributes& a, TKROPictData& picture, QString& path,
                                                  bool forMask)
{
    const int event = _data->eventType;
    const QString format = a.contains(QStringLiteral("format-type")) ? In::text(a, "format-type")
                                                                      : QStringLiteral("organizer");
    const QString value = In::text(a, "value");
    const QString extension = In::safeExtension(In::text(a, "name"));
    picture.originalPath = In::text(a, "original-path");
    picture.splitCount = In::integer(a, "split-count");
    // The element's own template attribute wins over the document's setting, so one picture can be
    // embedded in a document whose others are linked.
    picture.isTemplate = a.contains(QStringLiteral("template")) ? In::setWhenTrue(a, "template") : _data->isTemplate;
    picture.width = In::integer(a, "width");
    picture.height = In::integer(a, "height");
    // An unknown save mode (-1) becomes 1 at the first base64 picture and stays so for the
    // elements after it. This must happen before mode is read below.
    if (format != QLatin1String("organizer") && _data->saveMode == -1 && format == QLatin1String("base64"))
        _data->saveMode = 1;
    const int32_t mode = _data->saveMode;
    // A combination that matches no branch, such as mode 2 with event type 4, leaves the path
    // empty.
    path.clear();

    if (event == 6) {
        path = In::linkedPicture(value);
    } else if (format == QLatin1String("organizer") && !forMask) {
        picture.originalPath.clear();
        // Here value is a number and not a path, so the path stays empty and the picture is known
        // by its organizer index alone.
        picture.organizerIndex = In::toInteger(value);
    } else if (mode == 1 || picture.isTemplate) {
        if (picture.splitCount <= 0) {
            if (!value.isEmpty()) {
                path = In::freshFileIn(cacheFolder(), extension);
                if (!path.isEmpty() && Base64FileDecoder::decodeText(value, path))
                    _data->madeFiles.append(path);
            }
        } else {
            // Only opens the target; the data follows in the value_ children and the decoder is
            // finished at the closing tag. A file goes into madeFiles only once it was really
            // opened.
            path = In::freshFileIn(cacheFolder(), extension);
            if (!path.isEmpty() && _decoder.open(path))
                _data->madeFiles.append(path);
        }
    } else if (mode == 2 && event == 3) {
        path = In::linkedPicture(value);
    } else if (mode == 2 && event == 5) {
        const QString linked = In::linkedPicture(value);
        // With album save mode 2 the linked file is used where it lies. Otherwise it is copied to
        // the cache folder, and only the copy is listed in madeFiles, never the linked file.
        if (_data->albumSaveMode == 2)
            path = linked;
        else if (!linked.isEmpty() && !(path = In::copyIntoFolder(linked, cacheFolder(), extension)).isEmpty())
            _data->madeFiles.append(path);
    } else if (mode == 3 && event == 5 && _data->albumSaveMode == 2) {
        // The picture is used in place inside the project's folder, so this path also replaces the
        // original path read from the attributes.
        path = In::pictureInsideFolder(_data->baseFolder, value);
        picture.originalPath = path;
    } else if (mode == 3) {
        const QString inside = In::pictureInsideFolder(_data->baseFolder, value);
        if (!inside.isEmpty() && !(path = In::copyIntoFolder(inside, cacheFolder(), extension)).isEmpty())
            _data->madeFiles.append(path);
        // A copy missing from the project's folder stays named, so opening and saving say so.
        if (inside.isEmpty())
            path = In::missingPictureInsideFolder(_data->baseFolder, value);
    }
}

// Expects _curObject to be set, which holds as long as _readingObject is true. Most fields are
// taken only for the matching kind, so an element that does not belong to the object's type
// changes nothing.
void KROXmlPageDataParserDelegate::startObjectChild(const QString& name, const Attributes& a)
{
    TKROObjectData& object = *_curObject;
    const int64_t kind = object.kind;
    // Effects come first because they reuse names: a color inside tone holds numbers as
    // attributes, while the object's own color is text to collect.
    if (_readingEffect) {
        startEffectChild(name, a);
        return;
    }
    if (pdIsPiece(name)) {
        if (kind < 2 && _readingData && _decoder.isOpen())
            _collect = Collect::Piece;
        return;
    }
    if (pdIs(name, "data")) {
        if (kind < 2 && !_readingData) {
            _readingData = true;
            resolvePicture(a, object.picture, object.picture.path, false);
        }
    } else if (pdIs(name, "text")) {
        if (kind == 5)
            _collect = Collect::Text;
    } else if (pdIs(name, "locate")) {
        if (kind < 2) {
            object.picture.offsetInBox = pdPoint(In::number(a, "X"), In::number(a, "Y"));
            object.picture.rotationInBox = In::number(a, "rotate");
            object.picture.movable = In::setUnlessFalse(a, "movable");
            object.picture.magnification = In::number(a, "magnification");
            object.picture.rotationOffset = In::integer(a, "top");
        }
    } else if (pdIs(name, "font")) {
        if (kind == 5) {
            object.text.fontName = In::text(a, "name");
            object.text.size = In::integer(a, "size");
            object.text.bold = In::setUnlessFalse(a, "bold");
            object.text.italic = In::setUnlessFalse(a, "italic");
            object.text.underline = In::setUnlessFalse(a, "underline");
        }
    } else if (pdIs(name, "line")) {
        if (kind == 2) {
            object.line.begin = pdPoint(In::number(a, "beginx"), In::number(a, "beginy"));
            object.line.end = pdPoint(In::number(a, "endx"), In::number(a, "endy"));
            object.line.width = In::integer(a, "width");
        }
    } else if (pdIs(name, "color")) {
        if (kind > 1)
            _collect = Collect::Color;
    } else if (pdIs(name, "kerning")) {
        if (kind == 5)
            _collect = Collect::Kerning;
    } else if (pdIs(name, "texttype")) {
        if (kind == 5)
            _collect = Collect::TextType;
    } else if (pdIs(name, "textmode")) {
        if (kind == 5)
            _collect = Collect::TextMode;
    } else if (pdIs(name, "reverse")) {
        const bool horizontal = In::setUnlessFalse(a, "horizontal");
        const bool vertical = In::setUnlessFalse(a, "vertical");
        // Packs two flags into one number: both give 0, horizontal alone 1, vertical alone 2,
        // neither 3.
        object.line.mirroring = horizontal && vertical ? 0 : horizontal ? 1 : vertical ? 2 : 3;
    } else if (pdIs(name, "sloppy-border") || pdIs(name, "mask")) {
        // The first decoration wins, as the kind is -1 only until one is stored. The numbers 1 for
        // mask and 2 for sloppy-border match those of the inline decorations.
        if (kind == 1 && object.picture.decorationKind == -1) {
            object.picture.decorationKind = pdIs(name, "mask") ? 1 : 2;
            object.picture.decorationIndex = In::integer(a, "index");
            object.picture.decorationOriginalPath = In::text(a, "original-path");
        }
    } else if (pdIs(name, "effect")) {
        _readingEffect = true;
    }
    // Starts each collected field empty, so that text of the field before cannot run into it.
    // Pieces are left out because they go to the decoder and not to _collected.
    if (_collect != Collect::None && _collect != Collect::Piece)
        _collected.clear();
}

void KROXmlPageDataParserDelegate::startEffectChild(const QString& name, const Attributes& a)
{
    TKROObjectData& object = *_curObject;
    if (pdIs(name, "dropshadow")) {
        _readingDropShadow = true;
        object.dropShadow.enabled = In::setUnlessFalse(a, "enable");
        object.dropShadow.size = In::integer(a, "size");
        object.dropShadow.length = In::integer(a, "length");
        object.dropShadow.transparency = In::integer(a, "transparency");
        object.dropShadow.diffusion = In::integer(a, "diffusion");
        object.dropShadow.angle = In::integer(a, "rotate");
    } else if (pdIs(name, "keyline")) {
        _readingKeyLine = true;
        object.keyLine.enabled = In::setUnlessFalse(a, "enable");
        object.keyLine.color = In::colorValue(In::text(a, "color"));
        object.keyLine.width = In::integer(a, "width");
    } else if (pdIs(name, "tone")) {
        _readingTone = true;
        object.tone.enabled = In::setUnlessFalse(a, "enable");
    } else if (_readingTone && pdIs(name, "color")) {
        TKROToneData& tone = object.tone;
        tone.exposure = In::integer(a, "exposure");
        tone.saturation = In::integer(a, "saturation");
        tone.contrast = In::integer(a, "contrast");
        tone.sharpness = In::integer(a, "sharpness");
        tone.gamma = In::number(a, "gamma");
        tone.luminance = In::integer(a, "luminance");
        tone.hue = In::integer(a, "hue");
        tone.unionFlag = In::setWhenTrue(a, "union") ? 1 : 0;
    } else if (_readingTone && pdIs(name, "channelmixer")) {
        _readingChannelMixer = true;
        object.tone.monochrome = In::setUnlessFalse(a, "monochrome") ? 1 : 0;
    } else if (_readingChannelMixer) {
        // The row's place in this list is its index in the matrix: a green element with r 10, g 80
        // and b 10 fills mixer[1] with 10, 80, 10.
        static const char* const rows[] = {"red", "green", "blue", "gray"};
        for (int row = 0; row < 4; ++row) {
            if (pdIs(name, rows[row])) {
                object.tone.mixer[row][0] = In::integer(a, "r");
                object.tone.mixer[row][1] = In::integer(a, "g");
                object.tone.mixer[row][2] = In::integer(a, "b");
            }
        }
    } else if (pdIs(name, "overlay")) {
        _readingOverlay = true;
        object.overlay.enabled = In::setUnlessFalse(a, "enable");
        object.overlay.color = In::colorValue(In::text(a, "color"));
        object.overlay.application = In::integer(a, "application");
    } else if (pdIs(name, "transparency")) {
        _readingTransparency = true;
        object.transparency.enabled = In::setUnlessFalse(a, "enable");
        object.transparency.application = In::integer(a, "application");
    } else if (pdIs(name, "gradation")) {
        // A gradation does not name its owner, so the open parent decides; outside overlay and
        // transparency it is ignored.
        if (_readingOverlay)
            pdReadGradation(a, object.overlay);
        else if (_readingTransparency)
            pdReadGradation(a, object.transparency);
    }
}

// Passes picture text on as raw bytes, which spares a QString for each run of Base64. It returns
// false for other text, which parserFoundCharacters gathers.
bool KROXmlPageDataParserDelegate::parserFoundCharacterBytes(XmlParser&, const char* utf8, int length)
{
    if (_collect != Collect::Piece)
        return false;
    _decoder.feed(std::string_view(utf8, size_t(length)));
    return true;
}

bool KROXmlPageDataParserDelegate::parserTakesPlainText(XmlParser&) { return _collect == Collect::Piece; }

void KROXmlPageDataParserDelegate::parserFoundCharacters(XmlParser&, const QString& string)
{
    if (_collect == Collect::Piece) {
        _decoder.feed(string);
        return;
    }
    // A run that would take the text past kMaxCollectedText is dropped whole, not cut, so the
    // limit is never exceeded.
    if (_collect != Collect::None && _collected.size() + string.size() <= kMaxCollectedText)
        _collected += string;
}

void KROXmlPageDataParserDelegate::endObjectChild(const QString& name)
{
    TKROObjectData& object = *_curObject;
    // A field is stored only when its own tag closes, since its text may arrive in several runs. A
    // closing tag of another name leaves the collecting on.
    switch (_collect) {
    case Collect::Text:
        if (pdIs(name, "text")) {
            object.text.text = _collected;
            // The file writes a line break as the four visible characters \r\n, which become one
            // real newline here.
            object.text.text.replace(QStringLiteral("\\r\\n"), QStringLiteral("\n"));
            _collect = Collect::None;
        }
        break;
    case Collect::Color:
        if (pdIs(name, "color")) {
            object.line.color = In::colorValue(_collected);
            _collect = Collect::None;
        }
        break;
    case Collect::Kerning:
        if (pdIs(name, "kerning")) {
            object.text.kerning = In::toInteger(_collected);
            _collect = Collect::None;
        }
        break;
    case Collect::TextType:
        if (pdIs(name, "texttype")) {
            // Any value other than "horizontal", an empty one included, gives 1.
            object.text.direction = _collected == QLatin1String("horizontal") ? 0 : 1;
            _collect = Collect::None;
        }
        break;
    case Collect::TextMode:
        if (pdIs(name, "textmode")) {
            const QString& mode = _collected;
            // Horizontal and vertical text share the numbers: left or top is 0, right or bottom 2,
            // and everything else 1.
            object.text.alignment = (mode == QLatin1String("left") || mode == QLatin1String("top"))      ? 0
                                    : (mode == QLatin1String("right") || mode == QLatin1String("bottom")) ? 2
                                                                                                         : 1;
            _collect = Collect::None;
        }
        break;
    case Collect::Piece:
        if (pdIsPiece(name))
            _collect = Collect::None;
        break;
    case Collect::None: break;
    }
    // The return keeps closing tags inside an effect from being taken for those of the object's
    // own children.
    if (_readingEffect) {
        if (pdIs(name, "effect"))
            _readingEffect = false;
        else if (pdIs(name, "dropshadow"))
            _readingDropShadow = false;
        else if (pdIs(name, "keyline"))
            _readingKeyLine = false;
        else if (pdIs(name, "channelmixer"))
            _readingChannelMixer = false;
        else if (pdIs(name, "tone"))
            _readingTone = _readingChannelMixer = false;
        else if (pdIs(name, "overlay"))
            _readingOverlay = false;
        else if (pdIs(name, "transparency"))
            _readingTransparency = false;
        return;
    }
    if (pdIs(name, "data") && _readingData) {
        _readingData = false;
        finishDecoding();
    } else if (pdIs(name, "object")) {
        finishDecoding();
        _readingObject = _readingData = false;
        // Beyond kMaxRecords the object is dropped but the state is still cleared, so parsing goes
        // on normally. The reset must come last, as object refers to what _curObject holds.
        if (_data->objects.size() < kMaxRecords)
            _data->objects.push_back(std::move(object));
        _curObject.reset();
    }
}

void KROXmlPageDataParserDelegate::parserDidEndElement(XmlParser&, const QString& name, const QString&,
                                                       const QString&)
{
    // While an object is open its closing tags, including the object's own, are handled by
    // endObjectChild, which clears _readingObject.
    if (_readingObject) {
        endObjectChild(name);
        return;
    }
    if (_collect == Collect::Piece && pdIsPiece(name)) {
        _collect = Collect::None;
        return;
    }
    if (pdIs(name, "board") && _readingBoard) {
        _readingBoard = false;
        finishDecoding();
    } else if (pdIs(name, "whitebase")) {
        // From here on, further board and fill-area elements are ignored.
        _whiteBaseDone = true;
    } else if (pdIs(name, "object-set")) {
        _readingObjectSet = false;
    } else if (pdIs(name, "organizer-set")) {
        _readingOrganizerSet = false;
    } else if (pdIs(name, "guideline-set")) {
        _readingGuideLineSet = false;
    } else if (pdIs(name, "group") && _curGroup) {
        if (_data->groups.size() < kMaxRecords)
            _data->groups.push_back(std::move(*_curGroup));
        _curGroup.reset();
    } else if (pdIs(name, "group-set")) {
        _readingGroupSet = false;
    } else if (pdIs(name, "data") && _readingMaskData) {
        // Stops taking pieces for the mask, but the decoder stays open until the mask itself
        // closes.
        _readingMaskData = false;
    } else if ((pdIs(name, "mask") && _readingMask) || (pdIs(name, "sloppy-border") && _readingSloppyBorder)) {
        // The file is finished before the decoration is handed over. Clearing all three flags and
        // the pending pointer lets the next mask or sloppy-border start fresh, even when this one
        // was dropped at the limit.
        finishDecoding();
        _readingMask = _readingSloppyBorder = _readingMaskData = false;
        if (_curDecoration && _data->decorations.size() < kMaxRecords)
            _data->decorations.push_back(std::move(_curDecoration));
        _curDecoration.reset();
    }
}

} // namespace lumora
