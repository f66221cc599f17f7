/*
 * Turns one page into an XML document and streams it through a CDocumentSink. SavePageDocument and
 * WritePageDocument lead to writePageDocument, which patches the digest into a reserved field;
 * measurePageDocument runs the same emitter over a counting sink. Below them, emitPageDocument
 * frames the document and SavePageElement calls the section writers in a fixed order. The event
 * type picks the sections and indentation, while m_nSaveMode largely decides whether pictures are
 * embedded, referenced or copied. Negative results travel up unchanged: -1 is a general failure,
 * -2 means too little disk space.
 */
#include "project/engine/CProject.h"

#include "effects/ImageEffect.h"
#include "foundation/codec/Format.h"
#include "foundation/codec/KROSha256.h"
#include "foundation/codec/Sha256.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtils.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "objects/KROGroupObject.h"
#include "objects/KROLineObject.h"
#include "objects/KROTextObject.h"
#include "objects/LORIllustObject.h"
#include "objects/ObjectColorArchive.h"
#include "platform/AtomicFile.h"
#include "platform/UserDefaults.h"
#include "project/engine/Base64PieceWriter.h"
#include "project/engine/CDocumentSink.h"
#include "project/engine/Util.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {


// Event 4 shifts everything by two more spaces, because its page sits inside a book element: level
// 1 gives 2 spaces normally and 4 for event 4.
std::string pwIndent(int event, int level) { return std::string(size_t(2 * level + (event == 4 ? 2 : 0)), ' '); }

// Only the low byte of each channel is kept, so the result is six digits whatever comes in: 255,
// 128, 0 gives FF8000, and a channel of 300 (0x12C) gives 2C.
std::string pwHex(uint64_t red, uint64_t green, uint64_t blue)
{
    return Format("%02X%02X%02X", unsigned(red & 0xFF), unsigned(green & 0xFF), unsigned(blue & 0xFF));
}

std::string pwColor(const RGBColor& color) { return pwHex(color.red, color.green, color.blue); }

std::string pwColorAttribute(const KROObject& object)
{
    // The conversion hands back a null pointer when it yields no colour; such an object is written
    // as black, 000000, so the attribute is never left blank.
    const std::unique_ptr<ColorRGB> color =
        objectcolor::colorRGBFromAttribute(object.attributes().value(QStringLiteral("AppMenuColorRGB")));
    if (!color)
        return pwHex(0, 0, 0);
    return pwHex(uint64_t(color->selectColorRed()), uint64_t(color->selectColorGreen()),
                 uint64_t(color->selectColorBlue()));
}

// Cuts toward zero, so 3.9 becomes 3 and -3.9 becomes -3. NaN and infinity are turned into 0
// first, since converting them to an integer is undefined in C++.
long pwTrunc(double value) { return std::isfinite(value) ? long(value) : 0; }

// The rectangle attributes of objects and groups: sums in floating point, then truncated.
std::string pwRectAttributes(const gfx::Rect& rect)
{
    // Adding before truncating matters: x = 10.6 and width = 5.6 give left 10 and right 16 (from
    // 16.2), whereas truncating both parts first would give 15.
    return Format("left=\"%ld\" top=\"%ld\" right=\"%ld\" bottom=\"%ld\"", pwTrunc(rect.origin.x),
                  pwTrunc(rect.origin.y), pwTrunc(rect.origin.x + rect.size.width),
                  pwTrunc(rect.origin.y + rect.size.height));
}

// The extension of a path from its last dot, the dot included.
QString pwExtension(const QString& path)
{
    // Searching the file name alone keeps a dot in a folder name from being taken for an
    // extension. "a.tar.gz" gives ".gz", and a name without a dot gives an empty string that
    // callers can append as it is.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

// These words go into the type attribute of the object element. A box is written as "image", and a
// type without a case here gets an empty string, not an error.
const char* pwTypeName(long type)
{
    switch (type) {
    case kObjectTypeIllust: return "illust";
    case kObjectTypeBox: return "image";
    case kObjectTypeLine: return "line";
    case kObjectTypeRectangle: return "rectangle";
    case kObjectTypeEllipse: return "ellipse";
    case kObjectTypeText: return "text";
    default: return "";
    }
}

// Returns a whole line, line break included, and is shared by the overlay and transparency blocks
// of pwEffect, which pass the indentation of their own children.
std::string pwGradation(const std::string& indent, bool enabled, double angle, double application, double fadeIn)
{
    return indent + Format("<gradation enable=\"%s\" angle=\"%ld\" application=\"%ld\" fade-in=\"%ld\"/>\n",
                           ToXMLFlag(enabled), pwTrunc(angle), pwTrunc(application), pwTrunc(fadeIn));
}

// Builds the effect block as one string. Shadow, keyline and transparency are written for every
// type passed in, whereas tone and overlay depend on the type. Disabled effects are still written
// with their values, just with the enable flag off, so the settings survive in the document. The
// integer enable fields count as on only above zero.
std::string pwEffect(const ImageEffect& e, long type, const std::string& indent)
{
    const std::string i1 = indent + "  ";
    const std::string i2 = i1 + "  ";
    const std::string i3 = i2 + "  ";
    std::string out = indent + "<effect>\n";
    out += i1 + Format("<dropshadow enable=\"%s\" size=\"%ld\" length=\"%ld\" transparency=\"%ld\" "
                       "diffusion=\"%ld\" rotate=\"%ld\"/>\n",
                       ToXMLFlag(e.isEnableDropShadow > 0), pwTrunc(e.dropShadowSize), pwTrunc(e.dropShadowRange),
                       pwTrunc(e.dropShadowAlpha), pwTrunc(e.dropShadowSpread), pwTrunc(e.dropShadowAngles));
    // The width goes through float before it is truncated, which rounds it to float precision:
    // 2.99999999 becomes 3.0 and is written as 3, where truncating the double would give 2.
    out += i1 + Format("<keyline enable=\"%s\" color=\"%s\" width=\"%ld\"/>\n", ToXMLFlag(e.isEnableKeyLine > 0),
                       pwColor(e.keylineColor).c_str(), pwTrunc(float(e.keyLineWidth)));
    // Tone and overlay belong to picture content, so rectangles and ellipses, which SaveObjectData
    // also sends here, get neither block.
    const bool picture = type == kObjectTypeIllust || type == kObjectTypeBox;
    if (picture) {
        const Channelmixer& m = e.channelmixer();
        out += i1 + Format("<tone enable=\"%s\">\n", ToXMLFlag(e.isEnableTone > 0));
        out += i2 + Format("<color exposure=\"%ld\" saturation=\"%ld\" contrast=\"%ld\" sharpness=\"%ld\" "
                           "gamma=\"%.2f\" luminance=\"%ld\" hue=\"%ld\" union=\"%s\"/>\n",
                           pwTrunc(e.toneColorExposure), pwTrunc(e.toneColorColor), pwTrunc(e.toneColorContrust),
                           pwTrunc(e.toneColorSharpe), e.toneColorGamma, pwTrunc(e.toneColorBright),
                           pwTrunc(e.toneColorTone), ToXMLFlag(e.toneColorUnify));
        out += i2 + Format("<channelmixer monochrome=\"%s\">\n", ToXMLFlag(m.channelmixerMonochrome));
        // Each row is an output channel and each column its share of red, green and blue. The row
        // order must match the names array below, as the two are joined by index alone.
        const double rows[4][3] = {{m.channelmixerRedR, m.channelmixerRedG, m.channelmixerRedB},
                                   {m.channelmixerGreenR, m.channelmixerGreenG, m.channelmixerGreenB},
                                   {m.channelmixerBlueR, m.channelmixerBlueG, m.channelmixerBlueB},
                                   {m.channelmixerGrayR, m.channelmixerGrayG, m.channelmixerGrayB}};
        static const char* const names[4] = {"red", "green", "blue", "gray"};
        for (int row = 0; row < 4; ++row)
            out += i3 + Format("<%s r=\"%ld\" g=\"%ld\" b=\"%ld\"/>\n", names[row], pwTrunc(rows[row][0]),
                               pwTrunc(rows[row][1]), pwTrunc(rows[row][2]));
        out += i2 + "</channelmixer>\n";
        out += i1 + "</tone>\n";
        out += i1 + Format("<overlay enable=\"%s\" color=\"%s\" application=\"%ld\">\n", ToXMLFlag(e.isEnableOverlay > 0),
                           pwColor(e.overlayColor).c_str(), pwTrunc(e.overlayApplyRate));
        out += pwGradation(i2, e.overlayIsGradation, e.overlayAngles, e.overlayGradationRate, e.overlayFadeinRate);
        out += i1 + "</overlay>\n";
    }
    out += i1 + Format("<transparency enable=\"%s\" application=\"%ld\">\n", ToXMLFlag(e.isEnableInvisible > 0),
                       pwTrunc(e.invisibleApplyRate));
    out += pwGradation(i2, e.invisibleIsGradation, e.invisibleAngles, e.invisibleGradationRate,
                       e.invisibleFadeinRate);
    out += i1 + "</transparency>\n";
    out += indent + "</effect>\n";
    return out;
}

} // namespace

// Opens the book element and leaves it open; emitPageDocument writes the closing tag after the
// decoration sets. Without an album the fileID is written empty. The previous content of out is
// replaced.
int CProject::CreateBookData(std::string& out) const
{
    const QString fileId = m_pAlbum ? m_pAlbum->getFileId() : QString();
    out = Format("  <book fileID=\"%s\" booktype=\"%s\" size=\"%s\" page=\"%s\" finish=\"%s\" colorspace=\"%s\">\n",
                 ToXMLEscaped(fileId).c_str(), ToXMLEscaped(GetBookType()).c_str(), ToXMLEscaped(GetPageSize()).c_str(),
                 ToXMLEscaped(GetPageNum()).c_str(), ToXMLEscaped(GetFinish()).c_str(), ToXMLEscaped(GetColorSpace()).c_str());
    return 0;
}

// Writes only the opening page tag, which SavePageElement closes. fileIdDict may be null; when it
// holds the page's name, its value replaces pageID, while fileID still comes from the page itself.
// Indentation follows m_nEventType, unlike the section writers, which take the event as an
// argument.
int CProject::CreatePageData(const KROPageObject& page, std::string& out, const QVariantMap* fileIdDict) const
{
    QString pageId = page.getFileId();
    if (fileIdDict && fileIdDict->contains(page.getPageName()))
        pageId = fileIdDict->value(page.getPageName()).toString();
    out = pwIndent(m_nEventType, 1) + Format("<page pageID=\"%s\" fileID=\"%s\">\n", ToXMLEscaped(pageId).c_str(),
                                             ToXMLEscaped(page.getPageFileId()).c_str());
    return 0;
}

// Writes the page background: the board picture embedded as base64 pieces, or an empty board
// element if the page has none, followed by one fill-area per back colour. The board is embedded
// whatever the save mode, so nothing is copied to a material folder here.
int CProject::CreateWhiteBaseData(const KROPageObject& page, int event, CDocumentSink& sink)
{
    const std::string section = pwIndent(event, 2);
    const std::string entry = pwIndent(event, 3);
    if (!sink.write(section + "<whitebase>\n"))
        return -1;
    const QString board = page.getBoardPath();
    if (board.isEmpty()) {
        if (!sink.write(entry + "<board original-path=\"\"/>\n"))
            return -1;
    } else {
        Base64PieceWriter pieces;
        if (!pieces.open(board))
            return -1;
        // The same piece length goes to pieceCount and to writePieces; split-count is written
        // before the pieces, so the two calls have to agree on it.
        const uint64_t pieceCharacters = Base64PieceWriter::pieceCharacters(ImageSeparateLimit());
        // The recorded name is made up anew on each run from a UUID and keeps only the extension
        // of the real file; the board's own path does not appear in the document.
        const QString originalPath = QStringLiteral("board-") + KROUtils::stringWithUUID() + pwExtension(board);
        if (!sink.write(entry + Format("<board original-path=\"%s\" split-count=\"%llu\">\n",
                                       ToXMLEscaped(originalPath).c_str(),
                                       static_cast<unsigned long long>(pieces.pieceCount(pieceCharacters)))) ||
            !pieces.writePieces(sink, pieceCharacters, std::string()) || !sink.write(entry + "</board>\n"))
            return -1;
    }
    // The index is the position in the back colour array, so the order of that array is part of
    // what is stored. The entries are dereferenced directly and must not be null.
    const auto& colors = page.getBackColorArray();
    for (size_t i = 0; i < colors.size(); ++i) {
        const ColorRGB& c = *colors[i];
        if (!sink.write(entry + Format("<fill-area index=\"%zu\" bkcolor=\"%s\"/>\n", i,
                                       pwHex(uint64_t(c.selectColorRed()), uint64_t(c.selectColorGreen()),
                                             uint64_t(c.selectColorBlue()))
                                           .c_str())))
            return -1;
    }
    return sink.write(section + "</whitebase>\n") ? 0 : -1;
}

// Describes a box's decoration by its position in m_slopyList or m_maskList instead of repeating
// its data. The lists therefore have to be filled before the objects are written, and must keep
// their order while a document is being made. An empty string comes back if the box has no
// decoration or the lists hold no match.
std::string CProject::decorationReference(const KROBoxObject& box, const std::string& indent) const
{
    const QString cacheRoot = KROUtils::appUserRootFolderPath() + QStringLiteral("/cache");
    // Returns the first entry whose path matches, ignoring case. If a colour is given it must
    // match too, because the same sloppy border image can be listed once per colour; masks pass
    // null and are matched by path alone.
    const auto reference = [&](const char* element, const std::vector<std::unique_ptr<CKRODecoration>>& list,
                               const QString& path, const QString& originalPath, const ColorRGB* color,
                               const char* folder) -> std::string {
        for (size_t i = 0; i < list.size(); ++i) {
            const CKRODecoration& d = *list[i];
            if (d.path.compare(path, Qt::CaseInsensitive) != 0)
                continue;
            if (color && d.color != getColorRef(*color))
                continue;
            // In save mode 2 an image under the cache folder is shown at its place below the
            // target base path. With a base path of "T" and a mask cached as "m.png", the text
            // becomes "/T/Mask/m.png". Images elsewhere keep their original path.
            QString shown = originalPath;
            if (m_nSaveMode == 2 && path.startsWith(cacheRoot))
                shown = QLatin1Char('/') + m_strTargetBasePath + QLatin1String(folder) + QLatin1Char('/') +
                        QFileInfo(path).fileName();
            return indent + Format("<%s index=\"%zu\" original-path=\"%s\"/>\n", element, i, ToXMLEscaped(shown).c_str());
        }
        return {};
    };
    // The sloppy border is tried first and its result is final: a box with both a coloured sloppy
    // border and a stencil gets no mask reference, even if the border is not found in the list.
    if (box.isAppliedSloppyBorder() && box.sloppyColor())
        return reference("sloppy-border", m_slopyList, box.sloppyImagePath(), box.sloppyImageOriginalPath(),
                         box.sloppyColor(), "/Slopy");
    if (box.isAppliedStencil())
        return reference("mask", m_maskList, box.stencilImagePath(), box.stencilImageOriginalPath(), nullptr, "/Mask");
    return {};
}

// Writes the data element of one picture. The picture is embedded as base64, named by path, or
// copied below materialFolder and named by its new path. filePathCount is shared by the pictures
// of one page and numbers the copies of save mode 3. Returns 0, -1 on failure, or -2 if the volume
// lacks room for the copy.
int CProject::writePicture(const PictureObject& object, const KROPageObject& page, int event,
                           const QString& materialFolder, const std::string& indent, int* filePathCount,
                           CDocumentSink& sink)
{
    QString path = object.imagePath();
    // A frame without a picture still gets a data element, with zero size and no pieces, and it
    // does not advance filePathCount.
    if (path.isEmpty()) {
        const bool templ = m_bTemplate || object.isTemplateImage();
        return sink.write(indent + Format("<data format-type=\"\" original-path=\"\" name=\"\" split-count=\"0\" "
                                          "template=\"%s\" value=\"\" width=\"0\" height=\"0\"/>\n",
                                          ToXMLFlag(templ)))
                   ? 0
                   : -1;
    }
    // The number is looked up before decodeBase64 can change the path, so it belongs to the path
    // the object had on entry. It is zero-based here, and names use j + 1.
    const int64_t j = pictureNumber(path);
    const QString ioName = page.getIOFileName();
    const bool pictureTemplate = object.isTemplateImage();
    QString originalPath = object.imageOriginalPath();
    if (m_nSaveMode == 2 && !pictureTemplate)
        originalPath = path;
    // Boxes showing organizer pictures carry their picture like any other: a reference to the
    // organizer list would come back empty.
    std::string format;
    QString name;
    QString value;
    // Save modes 2 and 3 refer to files, except for template pictures, which are embedded. Event 6
    // also refers to the file, in every save mode and for templates too. The remaining cases fall
    // through to base64.
    if (((m_nSaveMode == 2 || m_nSaveMode == 3) && !pictureTemplate) || event == 6) {
        // A picture still held in encoded form is decoded first, which changes the object despite
        // the const reference. The path must be read again afterwards, since the extension and the
        // copies below depend on it.
        if (object.isEncoding()) {
            if (!const_cast<PictureObject&>(object).decodeBase64())
                return -1;
            path = object.imagePath();
        }
        const QString extension = pwExtension(path);
        // Event 6 gives just the current path: format-type and name stay empty, nothing is copied
        // and the counter stands still.
        if (event == 6) {
            value = path;
        } else {
            format = "filepath";
            // Save mode 2 points at the picture where it lies, unless this is event 4 and the
            // album itself is not in save mode 2. In that case the next branch copies the picture,
            // and both value and original-path name the copy.
            if (m_nSaveMode == 2 && (event != 4 || CurrentAlbumSaveMode() == 2)) {
                value = path;
                name = QFileInfo(path).fileName();
            } else if (m_nSaveMode == 2) {
                name = ioName + QStringLiteral("-%1").arg(j + 1) + extension;
                const QString target = materialFolder + QStringLiteral("/Picture/") + name;
                if (!KROUtils::makeDirectoryFromFilePath(target) ||
                    !Util::CopyFile(path.toStdString(), target.toStdString()))
                    return -1;
                value = m_strTargetBasePath + QStringLiteral("/Picture/") + name;
                originalPath = value;
            } else {
                // Save mode 3 numbers files by the running count, not by pictureNumber, so a
                // picture used twice on a page gets two files. If the IO name is "P1" and two
                // pictures were already counted, the next JPEG is "P1-3.jpg".
                name = ioName + QStringLiteral("-%1").arg(*filePathCount + 1) + extension;
                const QString target = materialFolder + QStringLiteral("/Picture/") + name;
                // A missing picture is no full volume: the room check alone cannot tell.
                if (!QFileInfo(path).isFile() || !KROUtils::makeDirectoryFromFilePath(target))
                    return -1;
                // Room is checked before the copy starts, so that a full volume is reported as -2
                // and can be told apart from the -1 of a failed copy.
                if (!KROUtils::checkDirectoryFreeSizeOfFileData(target, path))
                    return -2;
                if (!Util::CopyFile(path.toStdString(), target.toStdString()))
                    return -1;
                value = QLatin1Char('/') + m_strProjectName + QStringLiteral("/Picture/") + name;
            }
            ++*filePathCount;
        }
    } else {
        format = "base64";
    }
    const bool templ = m_bTemplate || pictureTemplate;
    const gfx::Size size = object.imageSizeReal();
    // Embedded data has no value attribute; the content follows as pieces between the opening and
    // closing tags. The && chain stops at the first failed write, so no piece is sent after an
    // error.
    if (format == "base64") {
        name = ioName + QStringLiteral("-%1").arg(j + 1) + pwExtension(path);
        Base64PieceWriter pieces;
        if (!pieces.open(path))
            return -1;
        const uint64_t pieceCharacters = Base64PieceWriter::pieceCharacters(ImageSeparateLimit());
        const bool ok =
            sink.write(indent + Format("<data format-type=\"base64\" original-path=\"%s\" name=\"%s\" "
                                       "split-count=\"%llu\" template=\"%s\" width=\"%.0f\" height=\"%.0f\">\n",
                                       ToXMLEscaped(originalPath).c_str(), ToXMLEscaped(name).c_str(),
                                       static_cast<unsigned long long>(pieces.pieceCount(pieceCharacters)),
                                       ToXMLFlag(templ), size.width, size.height)) &&
            pieces.writePieces(sink, pieceCharacters, std::string()) && sink.write(indent + "</data>\n");
        return ok ? 0 : -1;
    }
    return sink.write(indent + Format("<data format-type=\"%s\" original-path=\"%s\" name=\"%s\" split-count=\"0\" "
                                      "template=\"%s\" value=\"%s\" width=\"%.0f\" height=\"%.0f\"/>\n",
                                      format.c_str(), ToXMLEscaped(originalPath).c_str(), ToXMLEscaped(name).c_str(),
                                      ToXMLFlag(templ), ToXMLEscaped(value).c_str(), size.width, size.height))
               ? 0
               : -1;
}

// Writes the objects in array order, the index attribute being the position in that array. The
// opening tag and picture data go straight to the sink, as pictures may be large, while the
// smaller child elements are gathered in one string per object. The order of the children is fixed
// by the order of the blocks below.
int CProject::SaveObjectData(const KROPageObject& page, int event, const QString& materialFolder, CDocumentSink& sink)
{
    const std::string section = pwIndent(event, 2);
    const std::string entry = pwIndent(event, 3);
    const std::string child = pwIndent(event, 4);
    if (!sink.write(section + "<object-set>\n"))
        return -1;
    // Starts at zero for every page; in save mode 3 the page's IO name in front keeps the numbers
    // of different pages apart, provided those names differ.
    int filePathCount = 0;
    const std::vector<KROObject*> objects = page.getObjectArray();
    for (size_t index = 0; index < objects.size(); ++index) {
        const KROObject& object = *objects[index];
        const long type = object.objectType();
        // Lines carry their direction in their end points, written further down, so their rotation
        // is always given as 0.
        const double rotation = type == kObjectTypeLine ? 0.0 : double(float(object.rotateDegree()));
        if (!sink.write(entry + Format("<object index=\"%zu\" autoremove=\"%s\" type=\"%s\" %s rotate=\"%.1f\" "
                                       "lock=\"%s\">\n",
                                       index, ToXMLFlag(object.isAutoEliminate()), pwTypeName(type),
                                       pwRectAttributes(object.getRect()).c_str(), rotation, ToXMLFlag(object.isLocked()))))
            return -1;
        const auto* picture = dynamic_cast<const PictureObject*>(&object);
        if (picture && (type == kObjectTypeIllust || type == kObjectTypeBox)) {
            // Any nonzero result ends the page at once and is passed on as it is, so that -2 for a
            // full disk is not flattened to -1.
            if (const int result = writePicture(*picture, page, event, materialFolder, child, &filePathCount, sink))
                return result;
        }
        std::string out;
        const QVariantMap attributes = object.attributes();
        const auto* text = dynamic_cast<const KROTextObject*>(&object);
        if (type == kObjectTypeText && text)
            out += child + "<text>" + ToXMLEscaped(text->text()) + "</text>\n";
        // Only a box can shift, turn and zoom its picture inside the frame. An illust gets the
        // same element with fixed zeros, and just its movable flag is real; movable is the
        // opposite of isFixed.
        if (type == kObjectTypeBox) {
            if (const auto* box = dynamic_cast<const KROBoxObject*>(&object)) {
                out += child + Format("<locate X=\"%ld\" Y=\"%ld\" rotate=\"%.1f\" movable=\"%s\" "
                                      "magnification=\"%.3f\" top=\"%.1f\"/>\n",
                                      pwTrunc(box->imageOffsetInBox().x), pwTrunc(box->imageOffsetInBox().y),
                                      box->imageRotationDegreeInBox(), ToXMLFlag(!box->isFixed()),
                                      box->imageZoomingInBox(), double(box->offsetRotateDegree()));
            }
        } else if (type == kObjectTypeIllust && picture) {
            out += child + Format("<locate X=\"0\" Y=\"0\" rotate=\"0.0\" movable=\"%s\" magnification=\"0.0\" "
                                  "top=\"0.0\"/>\n",
                                  ToXMLFlag(!picture->isFixed()));
        }
        if (type == kObjectTypeText) {
            // Rounds to the nearest whole size, halves upward: 10.5 + 0.5 = 11.0 gives 11, while
            // 10.4 + 0.5 = 10.9 gives 10. A missing attribute reads as 0.
            const double size = attributes.value(QStringLiteral("AppMenuFontSize")).toDouble();
            out += child + Format("<font name=\"%s\" size=\"%ld\" bold=\"%s\" italic=\"%s\" underline=\"%s\"/>\n",
                                  ToXMLEscaped(attributes.value(QStringLiteral("AppMenuFontFamily")).toString()).c_str(),
                                  pwTrunc(std::floor(size + 0.5)),
                                  ToXMLFlag(attributes.value(QStringLiteral("AppMenuBoldText")).toBool()),
                                  ToXMLFlag(attributes.value(QStringLiteral("AppMenuItalicText")).toBool()),
                                  ToXMLFlag(attributes.value(QStringLiteral("AppMenuUnderLineText")).toBool()));
        }
        if (type == kObjectTypeLine) {
            if (const auto* line = dynamic_cast<const KROLineObject*>(&object)) {
                out += child + Format("<line beginx=\"%ld\" beginy=\"%ld\" endx=\"%ld\" endy=\"%ld\" width=\"%ld\"/>\n",
                                      pwTrunc(line->getStartPoint().x), pwTrunc(line->getStartPoint().y),
                                      pwTrunc(line->getEndPoint().x), pwTrunc(line->getEndPoint().y),
                                      pwTrunc(attributes.value(QStringLiteral("AppMenuLineWidth")).toDouble()));
            }
        }
        // Boxes have no color element at all, an illust has an empty one, and the other types get
        // six hex digits.
        if (type != kObjectTypeBox)
            out += child + "<color>" + (type == kObjectTypeIllust ? std::string() : pwColorAttribute(object)) +
                   "</color>\n";
        if (type == kObjectTypeText) {
            const bool vertical = attributes.value(QStringLiteral("AppMenuVerticalText")).toBool();
            // One stored alignment serves both directions: 0 is left or top, 1 is center, 2 is
            // right or bottom, the second word applying to vertical text. A missing attribute
            // reads as 0; other numbers give an empty textmode.
            const qint64 align = attributes.value(QStringLiteral("AppMenuTextAlign")).toLongLong();
            const char* mode = align == 0 ? (vertical ? "top" : "left")
                               : align == 1 ? "center"
                               : align == 2 ? (vertical ? "bottom" : "right")
                                            : "";
            out += child + Format("<kerning>%.0f</kerning>\n",
                                  attributes.value(QStringLiteral("AppMenuUnderKerning")).toDouble());
            out += child + Format("<texttype>%s</texttype>\n", vertical ? "vertical" : "horizontal");
            out += child + Format("<textmode>%s</textmode>\n", mode);
        }
        out += child + Format("<reverse horizontal=\"%s\" vertical=\"%s\"/>\n", ToXMLFlag(object.isHReverse()),
                              ToXMLFlag(object.isVReverse()));
        if (type == kObjectTypeBox)
            if (const auto* box = dynamic_cast<const KROBoxObject*>(&object))
                out += decorationReference(*box, child);
        // Lines and text get no effect block, even if the object has an effect. For the four types
        // listed, a null effect simply leaves the block out.
        if (type == kObjectTypeIllust || type == kObjectTypeBox || type == kObjectTypeRectangle ||
            type == kObjectTypeEllipse) {
            if (const ImageEffect* effect = object.imageEffect())
                out += pwEffect(*effect, type, child);
        }
        out += entry + "</object>\n";
        if (!sink.write(out))
            return -1;
    }
    return sink.write(section + "</object-set>\n") ? 0 : -1;
}

// Writes the pictures attached to the page, by save mode: 1 embeds them, 2 names the cached file,
// 3 copies it to Picture/Organizer and names the copy. Another mode writes entries without content
// and a split-count of 0. Like writePicture, it returns -2 when a copy does not fit.
int CProject::SaveOrganizerData(const KROPageObject& page, const QString& materialFolder, CDocumentSink& sink)
{
    const int event = m_nEventType;
    const std::string section = pwIndent(event, 2);
    const std::string entry = pwIndent(event, 3);
    if (!sink.write(section + "<organizer-set>\n"))
        return -1;
    // Templates, and projects where pageOrganizerPictures is not set, produce an empty set. The
    // callback is tested before use because calling an empty one would throw.
    std::vector<CKROOrganizerPicture> pictures;
    if (!m_bTemplate && pageOrganizerPictures)
        pictures = pageOrganizerPictures(page);
    const uint64_t pieceCharacters = Base64PieceWriter::pieceCharacters(ImageSeparateLimit() * 1024);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const CKROOrganizerPicture& picture = pictures[i];
        const QString& file = picture.cachePath;
        // The path goes in as text, never as part of a format.
        const auto start = [&](const char* format, unsigned long long count) {
            return sink.write(entry + Format("<organizer index=\"%zu\" format-type=\"%s\" original-path=\"", i, format) +
                              ToXMLEscaped(picture.originalPath) +
                              Format("\" rotate=\"%d\" split-count=\"%llu\">\n", int(picture.rotation), count));
        };
        bool ok = true;
        if (m_nSaveMode == 1) {
            Base64PieceWriter pieces;
            if (!pieces.open(file))
                return -1;
            ok = start("base64", static_cast<unsigned long long>(pieces.pieceCount(pieceCharacters))) &&
                 pieces.writePieces(sink, pieceCharacters, std::string());
        } else if (m_nSaveMode == 2) {
            // A path counts as a single piece, hence split-count 1 and one value_1 element holding
            // the text.
            ok = start("filepath", 1) && sink.write("<value_1>" + ToXMLEscaped(file) + "</value_1>\n");
        } else if (m_nSaveMode == 3) {
            // Numbered by position in the list, so the third picture of a page with IO name "P1"
            // becomes "P1-3" plus its extension. The separate Organizer folder keeps it from
            // colliding with an object picture of the same name.
            const QString name = page.getIOFileName() + QStringLiteral("-%1").arg(i + 1) + pwExtension(file);
            const QString target = materialFolder + QStringLiteral("/Picture/Organizer/") + name;
            if (!QFileInfo(file).isFile() || !KROUtils::makeDirectoryFromFilePath(target))
                return -1;
            if (!KROUtils::checkDirectoryFreeSizeOfFileData(target, file))
                return -2;
            if (!Util::CopyFile(file.toStdString(), target.toStdString()))
                return -1;
            const QString value = QLatin1Char('/') + m_strProjectName + QStringLiteral("/Picture/Organizer/") + name;
            ok = start("filepath", 1) && sink.write("<value_1>" + ToXMLEscaped(value) + "</value_1>\n");
        } else {
            ok = start("", 0);
        }
        if (!ok || !sink.write(entry + "</organizer>\n"))
            return -1;
    }
    return sink.write(section + "</organizer-set>\n") ? 0 : -1;
}

// Lists horizontal guides, then vertical ones, each cut to a whole number after passing through
// float. Event 6 adds the origin and the display scale, which other documents leave out.
int CProject::CreateGuideLineData(const KROPageObject& page, int event, std::string& out) const
{
    const std::string section = pwIndent(event, 2);
    const std::string entry = pwIndent(event, 3);
    out = section + "<guideline-set>\n";
    for (qint64 i = 0; i < page.guideLineHCount(); ++i)
        out += entry + Format("<guideline type=\"horizontal\" locate=\"%ld\"/>\n", pwTrunc(float(page.guideLineHAt(i))));
    for (qint64 i = 0; i < page.guideLineVCount(); ++i)
        out += entry + Format("<guideline type=\"vertical\" locate=\"%ld\"/>\n", pwTrunc(float(page.guideLineVAt(i))));
    if (event == 6) {
        out += entry + Format("<origin X=\"%f\" Y=\"%f\"/>\n", page.originPoint().x, page.originPoint().y);
        out += entry + Format("<disp fit=\"%s\" scale=\"%f\"/>\n", ToXMLFlag(page.isFitRatio()),
                              double(float(page.getScaleRatio())));
    }
    out += section + "</guideline-set>\n";
    return 0;
}

int CProject::CreateProofSystemData(const KROPageObject& page, int event, std::string& out) const
{
    // The option is found by page file id inside a nested map of the user defaults. If a level or
    // the id is missing, Qt yields an empty map or 0, so the page gets option 0 without a special
    // case.
    const QVariantMap linkOption = UserDefaults::standard()
                                       .dictionary(QStringLiteral("ProofBookInfo"))
                                       .value(QStringLiteral("LinkOption"))
                                       .toMap();
    const int option = linkOption.value(page.getPageFileId()).toInt();
    out = pwIndent(event, 2) + "<proof-set>\n";
    out += pwIndent(event, 3) + Format("<proof update=\"%s\" proof-num=\"%d\" proof-time=\"%s\" option=\"%d\"/>\n",
                                       ToXMLFlag(page.isProofBookEditFlag()), int(page.getOldPageNum()),
                                       ToXMLEscaped(page.getLastLinkageTime()).c_str(), option);
    out += pwIndent(event, 2) + "</proof-set>\n";
    return 0;
}

// Finds the groups through the page's objects, then lists each group's members by their index on
// the page. Objects outside a group add nothing.
int CProject::CreateGroupData(const KROPageObject& page, int event, std::string& out) const
{
    const std::vector<KROObject*> objects = page.getObjectArray();
    std::vector<KROGroupObject*> groups;
    for (KROObject* object : objects) {
        KROGroupObject* group = page.groupObject(object);
        // Several members lead to the same group, so each is added once, in the order its first
        // member appears. With objects in groups A, none, B, A the result is A, B.
        if (group && std::find(groups.begin(), groups.end(), group) == groups.end())
            groups.push_back(group);
    }
    out = pwIndent(event, 2) + "<group-set>\n";
    for (KROGroupObject* group : groups) {
        std::string positions;
        for (KROObject* member : group->allObjects()) {
            const qint64 at = page.getObjectIndex(member);
            // Members that are not found on the page are skipped. The comma is added only when
            // something is already in the list, so a skipped first member leaves no leading comma;
            // indexes 0 and 3 give "0,3".
            if (at == KROPageObject::kNotFound)
                continue;
            if (!positions.empty())
                positions += ',';
            positions += Format("%d", int(at));
        }
        out += pwIndent(event, 3) + Format("<group rotate=\"%.1f\" object-array=\"%s\" %s/>\n",
                                           double(float(group->rotateDegree())), positions.c_str(),
                                           pwRectAttributes(group->getRect()).c_str());
    }
    out += pwIndent(event, 2) + "</group-set>\n";
    return 0;
}

// Fixes the order of the sections inside a page. The organizer and proof sections appear only for
// event 2, the project file. The results of the string builders are not tested because those
// always return 0; the writers that touch files or the sink are checked.
int CProject::SavePageElement(const KROPageObject& page, int event, const QString& materialFolder, CDocumentSink& sink,
                              const QVariantMap* fileIdDict)
{
    const bool projectFile = event == 2;
    std::string text;
    CreatePageData(page, text, fileIdDict);
    if (!sink.write(text))
        return -1;
    if (const int result = CreateWhiteBaseData(page, event, sink))
        return result;
    if (const int result = SaveObjectData(page, event, materialFolder, sink))
        return result;
    if (projectFile)
        if (const int result = SaveOrganizerData(page, materialFolder, sink))
            return result;
    // The buffer is reused without clearing because each of these builders assigns out before
    // appending to it.
    CreateGuideLineData(page, event, text);
    if (!sink.write(text))
        return -1;
    if (projectFile) {
        CreateProofSystemData(page, event, text);
        if (!sink.write(text))
            return -1;
    }
    CreateGroupData(page, event, text);
    if (!sink.write(text) || !sink.write(pwIndent(event, 1) + "</page>\n"))
        return -1;
    return 0;
}

// Produces the whole document for both writing and measuring, so the two cannot drift apart in
// structure. checksumAt receives the offset of the checksum text, counted from the start of this
// document and not of the device. Events 4 and 6 wrap the page in a book and add the decoration
// sets.
int CProject::emitPageDocument(const KROPageObject& page, CDocumentSink& sink, const QString& materialFolder,
                               const QVariantMap* fileIdDict, qint64* checksumAt)
{
    const int event = m_nEventType;
    const bool pageData = event == 4 || event == 6;
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string rootHead = "<VuzovOrozMaker version=\"1.0\" checksum=\"";
    const std::string placeholder = KROSha256::checksumPlaceholder();
    if (!sink.write(declaration) || !sink.write(rootHead))
        return -1;
    *checksumAt = sink.written();
    // The placeholder holds the space for the digest, which is known only once everything is
    // written. It must be as long as the 64 hex digits that replace it, or the patch would
    // overwrite what follows or leave part of it standing.
    if (!sink.write(placeholder) || !sink.write("\">\n"))
        return -1;
    if (pageData) {
        // A page-data document carries the decorations its page uses.
        if (m_maskList.empty() && m_slopyList.empty())
            CollectDecorations(page);
        std::string book;
        CreateBookData(book);
        if (!sink.write(book))
            return -1;
    }
    if (const int result = SavePageElement(page, event, materialFolder, sink, fileIdDict))
        return result;
    if (pageData) {
        // Both sets are built before either is written, and the builders report errors through
        // special strings. These have to be caught here; otherwise the error text would end up in
        // the document as content.
        const std::string sloppy = CreateSlopyBorderDataForPageData(materialFolder, event, page);
        const std::string masks = CreateStencilDataForPageData(materialFolder, event, page);
        for (const std::string* set : {&sloppy, &masks}) {
            if (*set == strErrorSaveDiskfull)
                return -2;
            if (*set == strErrorCreateData)
                return -1;
        }
        if (!sink.write("    <sloppy-border-set>\n") || !sink.write(sloppy) || !sink.write("    </sloppy-border-set>\n") ||
            !sink.write("    <mask-set>\n") || !sink.write(masks) || !sink.write("    </mask-set>\n") ||
            !sink.write("  </book>\n"))
            return -1;
    }
    return sink.write("</VuzovOrozMaker>\n") ? 0 : -1;
}

// Same as the private variant, with an empty keepGoing callback.
qint64 CProject::WritePageDocument(const KROPageObject& page, QIODevice& device, const QString& materialFolder,
                                   const QVariantMap* fileIdDict)
{
    return writePageDocument(page, device, materialFolder, fileIdDict, {});
}

// Writes at the device's current position and returns the number of bytes, or a negative code. The
// device must be seekable, because the checksum is filled in afterwards. keepGoing is handed to
// the sink.
qint64 CProject::writePageDocument(const KROPageObject& page, QIODevice& device, const QString& materialFolder,
                                   const QVariantMap* fileIdDict, const std::function<bool()>& keepGoing)
{
    const qint64 start = device.pos();
    SHA256 digest;
    CDocumentSink sink(&device, &digest);
    sink.setKeepGoing(keepGoing);
    qint64 checksumAt = 0;
    if (const int result = emitPageDocument(page, sink, materialFolder, fileIdDict, &checksumAt))
        return result;
    // The digest is closed before the patch, so it is taken with the placeholder still in place. A
    // checker has to put the placeholder back before hashing.
    uint8_t hash[32];
    digest.Final(hash);
    std::string hex;
    for (const uint8_t byte : hash)
        hex += Format("%02x", byte);
    const qint64 end = device.pos();
    // The offset is relative, so start is added: the two header strings take 39 + 40 = 79 bytes,
    // and a document begun at position 100 has its digest at 179. The patch goes to the device
    // directly, leaving the sink's count unchanged, and the last seek returns to the end so that
    // later writes append.
    if (!device.seek(start + checksumAt) || device.write(hex.data(), qint64(hex.size())) != qint64(hex.size()) ||
        !device.seek(end))
        return -1;
    return sink.written();
}

// Gives the size without a device, by running the full emitter over a counting sink. The work of
// the section writers still takes place, including picture copies in the modes that make them, so
// materialFolder has to be valid here as well.
qint64 CProject::measurePageDocument(const KROPageObject& page, const QString& materialFolder,
                                     const QVariantMap* fileIdDict)
{
    CDocumentSink sink = CDocumentSink::counting();
    qint64 checksumAt = 0;
    if (const int result = emitPageDocument(page, sink, materialFolder, fileIdDict, &checksumAt))
        return result;
    return sink.written();
}

// Writes through an AtomicFile, so the document takes effect only on commit. A failed write
// cancels the file and returns the code it got, which keeps -2 for a full disk visible to the
// caller; a failed open or commit gives -1.
qint64 CProject::SavePageDocument(const KROPageObject& page, const QString& path, const QString& materialFolder,
                                  const QVariantMap* fileIdDict)
{
    AtomicFile file(path);
    if (!file.open())
        return -1;
    const qint64 written = WritePageDocument(page, file.file(), materialFolder, fileIdDict);
    if (written < 0) {
        file.cancel();
        return written;
    }
    return file.commit() ? written : -1;
}

} // namespace lumora
