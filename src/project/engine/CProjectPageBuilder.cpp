/*
 * Turns a stored page record into live page objects. LoadPageDocument verifies a document's
 * checksum, resets m_pageData with the project's current settings, parses into it and passes the
 * result to SetPageData, which runs buildPage. buildPage makes one object per usable record in
 * stored order, then adds guide lines and finally groups, because groups name their members by
 * position among the finished objects. Settings such as event type, save mode and format version
 * must therefore be in place on the project before a load begins. Font substitution and exceeded
 * limits do not stop the build; they raise m_bFontAlert and m_bObjectLimitOver, which this code
 * sets but does not reset.
 */
#include "project/engine/CProject.h"

#include "effects/ImageEffect.h"
#include "foundation/codec/KROSha256.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtils.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "objects/KROGroupObject.h"
#include "objects/KROLineObject.h"
#include "objects/KROShapeObject.h"
#include "objects/KROTextObject.h"
#include "objects/LORIllustObject.h"
#include "objects/ObjectColorArchive.h"
#include "platform/text/Font.h"

#include <QFontDatabase>

#include <algorithm>

namespace lumora {

namespace {

// Red sits in the lowest byte, then green, then blue: 0x332211 gives red 17, green 34 and blue 51.
// Bits above the lower 24 are ignored.
std::unique_ptr<ColorRGB> pbColor(uint64_t value)
{
    return ColorRGB::colorRGBWithRed(qint64(value & 0xFF), qint64((value >> 8) & 0xFF), qint64((value >> 16) & 0xFF));
}

QVariant pbColorAttribute(uint64_t value)
{
    const std::unique_ptr<ColorRGB> color = pbColor(value);
    return objectcolor::colorRGBAttribute(color.get());
}

// The first match in list order wins. An entry of kind 0 fits whichever kind is asked for, and
// null entries are passed over. The result still belongs to the list, so it must not outlive the
// entry; nullptr means no match.
const CKRODecoration* pbFindDecoration(const std::vector<std::unique_ptr<CKRODecoration>>& list, int64_t kind,
                                       int64_t index)
{
    for (const auto& entry : list)
        if (entry && entry->index == index && (entry->kind == kind || entry->kind == 0))
            return entry.get();
    return nullptr;
}

// Splits the value in the same byte order as pbColor and stores it under three keys: the prefix
// "keylineColor" fills keylineColorR, keylineColorG and keylineColorB.
void pbSetColor(QVariantMap& dict, const char* prefix, uint64_t value)
{
    dict.insert(QLatin1String(prefix) + QLatin1Char('R'), qint64(value & 0xFF));
    dict.insert(QLatin1String(prefix) + QLatin1Char('G'), qint64((value >> 8) & 0xFF));
    dict.insert(QLatin1String(prefix) + QLatin1Char('B'), qint64((value >> 16) & 0xFF));
}

// The effect record of the object with every enabled effect of the record taken.
void pbApplyEffects(KROObject& object, const TKROObjectData& r)
{
    // An object without an effect record keeps none, even if the stored record has effects
    // enabled.
    if (!object.imageEffect())
        return;
    // The changes go into a copy, which is handed back at the end only if at least one effect was
    // enabled.
    ImageEffect effect(*object.imageEffect());
    // Keys of an earlier kind are still present when a later kind is applied, so key names must
    // stay distinct between the kinds, as their prefixes make them now.
    QVariantMap dict; // one dictionary serves all five kinds
    bool any = false;
    if (r.dropShadow.enabled) {
        dict.insert(QStringLiteral("dropShadowSize"), qint64(r.dropShadow.size));
        dict.insert(QStringLiteral("dropShadowRange"), qint64(r.dropShadow.length));
        dict.insert(QStringLiteral("dropShadowAlpha"), qint64(r.dropShadow.transparency));
        dict.insert(QStringLiteral("dropShadowSpread"), qint64(r.dropShadow.diffusion));
        dict.insert(QStringLiteral("dropShadowAngles"), qint64(r.dropShadow.angle));
        effect.setEffectFromDict(dict, ImageEffect::DropShadow);
        any = true;
    }
    if (r.keyLine.enabled) {
        pbSetColor(dict, "keylineColor", r.keyLine.color);
        dict.insert(QStringLiteral("keyLineWidth"), qint64(r.keyLine.width));
        effect.setEffectFromDict(dict, ImageEffect::KeyLine);
        any = true;
    }
    if (r.tone.enabled) {
        dict.insert(QStringLiteral("toneColorExposure"), qint64(r.tone.exposure));
        dict.insert(QStringLiteral("toneColorGamma"), r.tone.gamma);
        dict.insert(QStringLiteral("toneColorTone"), qint64(r.tone.hue));
        dict.insert(QStringLiteral("toneColorColor"), qint64(r.tone.saturation));
        dict.insert(QStringLiteral("toneColorBright"), qint64(r.tone.luminance));
        dict.insert(QStringLiteral("toneColorContrust"), qint64(r.tone.contrast));
        dict.insert(QStringLiteral("toneColorSharpe"), qint64(r.tone.sharpness));
        dict.insert(QStringLiteral("toneColorUnify"), r.tone.unionFlag != 0);
        static const char* const rows[4] = {"Red", "Green", "Blue", "Gray"};
        static const char* const columns[3] = {"R", "G", "B"};
        // Row and column names are joined into the key, so mixer[0][1] goes to "channelmixerRedG".
        // The order of both name tables has to follow the index order of the mixer array.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                dict.insert(QStringLiteral("channelmixer%1%2").arg(QLatin1String(rows[row]), QLatin1String(columns[column])),
                            qint64(r.tone.mixer[row][column]));
        dict.insert(QStringLiteral("channelmixerMonochrome"), r.tone.monochrome != 0);
        effect.setEffectFromDict(dict, ImageEffect::Tone);
        any = true;
    }
    if (r.overlay.enabled) {
        pbSetColor(dict, "overlayColor", r.overlay.color);
        dict.insert(QStringLiteral("overlayApplyRate"), qint64(r.overlay.application));
        dict.insert(QStringLiteral("overlayIsGradation"), r.overlay.gradationEnabled != 0);
        dict.insert(QStringLiteral("overlayAngles"), qint64(r.overlay.gradationAngle));
        dict.insert(QStringLiteral("overlayGradationRate"), qint64(r.overlay.gradationApplication));
        dict.insert(QStringLiteral("overlayFadeinRate"), qint64(r.overlay.fadeIn));
        effect.setEffectFromDict(dict, ImageEffect::Overlay);
        any = true;
    }
    if (r.transparency.enabled) {
        dict.insert(QStringLiteral("invisibleApplyRate"), qint64(r.transparency.application));
        dict.insert(QStringLiteral("invisibleIsGradation"), r.transparency.gradationEnabled != 0);
        dict.insert(QStringLiteral("invisibleAngles"), qint64(r.transparency.gradationAngle));
        dict.insert(QStringLiteral("invisibleGradationRate"), qint64(r.transparency.gradationApplication));
        dict.insert(QStringLiteral("invisibleFadeinRate"), qint64(r.transparency.fadeIn));
        effect.setEffectFromDict(dict, ImageEffect::Invisible);
        any = true;
    }
    if (any)
        object.setImageEffect(effect);
}

bool pbFontInstalled(const QString& family)
{
    // The text layer's answer, the one the font pop-up and the drawing use: it knows face names
    // ("DejaVu Serif Bold") as well as families, and their names in other languages.
    return text::Font::exists(family);
}

} // namespace

void CProject::PreparePageData() { prepareRecord(m_pageData); }

// Clear comes first, so the project's settings are in the record when parsing starts. Whoever
// calls this must have updated those members beforehand; a later change to them does not reach the
// record.
void CProject::prepareRecord(CKROXmlPageData& record) const
{
    record.Clear();
    record.saveMode = m_nSaveMode;
    record.isTemplate = m_bTemplate;
    record.formatVersion = m_nFormatVersion;
    record.baseFolder = m_strBaseFolder;
    record.eventType = m_nEventType;
    record.albumSaveMode = CurrentAlbumSaveMode();
    record.cacheFolder = pictureCacheFolder();
}

// Returns false on a checksum mismatch, before either m_pageData or the page has been touched.
bool CProject::LoadPageDocument(const QByteArray& document, KROPageObject& page)
{
    if (!CompareChecksumFromData(document.constData(), document.size()))
        return false;
    PreparePageData();
    m_pageData.ReadXMLData(document);
    SetPageData(page);
    return true;
}

int CProject::SetPageData(KROPageObject& page) { return buildPage(m_pageData, page); }

// The result is 1 even when records were left out; a caller learns about that from
// m_bObjectLimitOver. Decorations and organizer pictures are looked up in the project's own lists,
// so these need to be filled before the call if the record refers to them.
int CProject::buildPage(const CKROXmlPageData& data, KROPageObject& page)
{
    const int event = m_nEventType;
    page.setFileId(data.pageId);
    std::vector<std::unique_ptr<ColorRGB>> colors;
    for (const uint64_t value : data.fillColors)
        colors.push_back(pbColor(value));
    page.setBackColorArray(colors);
    // An empty path leaves the board the page already has.
    if (!data.board.path.isEmpty())
        page.setBoardFirst(data.board.path);
    // Mode 2 means pictures are linked. For event 3 the project's own save mode decides, for other
    // events the mode reported by CurrentAlbumSaveMode.
    const bool link = (event == 3 ? int64_t(m_nSaveMode) : CurrentAlbumSaveMode()) == 2;

    qint64 created = 0, boxes = 0, illusts = 0;
    bool limitOver = false;
    for (const TKROObjectData& r : data.objects) {
        // The count covers objects actually added, so records of an unknown kind do not use up the
        // limit. Once it is reached nothing further could be added, hence the break.
        if (created >= KROPageObject::kMaxObjectCount) {
            limitOver = true;
            break;
        }
        // Boxes and illustrations are counted apart but against the same maximum. Only the surplus
        // record is skipped, so later records of other kinds still get their place.
        if ((r.kind == kObjectTypeBox && boxes >= KROPageObject::kMaxBoxObjectCount) ||
            (r.kind == kObjectTypeIllust && illusts >= KROPageObject::kMaxBoxObjectCount)) {
            limitOver = true;
            continue;
        }
        const TKROPictData& p = r.picture;
        QString picturePath = p.path;
        QString originalPath = p.originalPath;
        // A box stored as a reference to the book's organizer pictures shows that picture.
        if (picturePath.isEmpty() && p.organizerIndex >= 0 && size_t(p.organizerIndex) < m_organizerList.size()) {
            const CKROOrganizerPicture& organizer = m_organizerList[size_t(p.organizerIndex)];
            // The cached copy is preferred for display, with the original standing in when there
            // is no cached one.
            picturePath = organizer.cachePath.isEmpty() ? organizer.originalPath : organizer.cachePath;
            originalPath = organizer.originalPath;
        }
        const gfx::Size pictureSize{double(p.width), double(p.height)};
        std::shared_ptr<KROObject> object;
        switch (r.kind) {
        case kObjectTypeIllust: {
            auto illust = std::make_shared<LORIllustObject>();
            // One known path is enough to set the image; with neither, the object is still created
            // at its place, but without a picture.
            if (!picturePath.isEmpty() || !originalPath.isEmpty())
                illust->setImagePathOriginalPathImageSizeIsEncodingIsLink(picturePath, originalPath, pictureSize, false,
                                                                          link);
            illust->setRect(r.rect);
            illust->setRotateDegree(r.rotation);
            illust->setFixed(true);
            illust->setTemplateImage(p.isTemplate);
            // This second call decides the final state: a picture marked movable ends up not fixed
            // despite the call above.
            illust->setFixed(!p.movable);
            object = illust;
            ++illusts;
            break;
        }
        case kObjectTypeBox: {
            auto box = std::make_shared<KROBoxObject>();
            if (!picturePath.isEmpty() || !originalPath.isEmpty())
                box->setImagePathOriginalPathImageSizeIsEncodingIsLink(picturePath, originalPath, pictureSize, false,
                                                                       link);
            box->setRect(r.rect);
            box->setRotateDegree(r.rotation);
            box->setFixed(true);
            box->setOffsetRotateDegree(p.rotationOffset);
            box->setImageZoomingInBox(p.magnification);
            box->setImageRotationDegreeInBox(p.rotationInBox);
            box->setImageOffsetInBox(p.offsetInBox);
            box->setTemplateImage(p.isTemplate);
            if (p.decorationKind == 1) {
                // The project's mask list is searched before the decorations carried by the
                // record, so the project's entry wins when both hold the same index. With no
                // entry, or one without a path, the box is kept without a stencil.
                const CKRODecoration* entry = pbFindDecoration(m_maskList, 1, p.decorationIndex);
                if (!entry)
                    entry = pbFindDecoration(data.decorations, 1, p.decorationIndex);
                if (entry && !entry->path.isEmpty()) {
                    box->setStencilOriginalPathIsLink(entry->path, p.decorationOriginalPath, link);
                    box->setStencilTemplateImage(entry->isTemplate);
                }
            } else if (p.decorationKind == 2) {
                // Same search order as for masks, but in the border list, and the entry also
                // supplies the border colour.
                const CKRODecoration* entry = pbFindDecoration(m_slopyList, 2, p.decorationIndex);
                if (!entry)
                    entry = pbFindDecoration(data.decorations, 2, p.decorationIndex);
                if (entry && !entry->path.isEmpty()) {
                    const std::unique_ptr<ColorRGB> color = pbColor(entry->color);
                    box->setSloppyBorderFull(KROUtils::sloppyBorderBaseImagePath(), entry->path,
                                             p.decorationOriginalPath, color.get(), false, link);
                    box->setSloppyTemplateImage(entry->isTemplate);
                }
            }
            box->setFixed(!p.movable);
            object = box;
            ++boxes;
            break;
        }
        case kObjectTypeLine: {
            auto line = std::make_shared<KROLineObject>();
            line->setAttributes({{QStringLiteral("AppMenuColorRGB"), pbColorAttribute(r.line.color)},
                                 {QStringLiteral("AppMenuLineWidth"), qint64(r.line.width)},
                                 {QStringLiteral("AppMenuObjType"), qint64(r.kind)}});
            // The shape is created from the origin alone; the stored end points are applied right
            // after it.
            line->createLineShape(r.rect.origin);
            line->setStartPointEndPoint(r.line.begin, r.line.end);
            // Creation selects, as for a line drawn by hand; a page read back selects nothing.
            line->setSelected(false);
            object = line;
            break;
        }
        case kObjectTypeRectangle:
        case kObjectTypeEllipse: {
            auto shape = std::make_shared<KROShapeObject>();
            // The rotation travels as the AppMenuAngle attribute here and for text, whereas
            // pictures and boxes get it through setRotateDegree.
            shape->setAttributes({{QStringLiteral("AppMenuColorRGB"), pbColorAttribute(r.line.color)},
                                  {QStringLiteral("AppMenuObjType"), qint64(r.kind)},
                                  {QStringLiteral("AppMenuAngle"), r.rotation}});
            // r.kind tells a rectangle from an ellipse. Creation gets only the origin, so the full
            // rectangle has to be set afterwards.
            shape->createShape(r.kind, r.rect.origin);
            shape->setRect(r.rect);
            shape->setSelected(false);
            object = shape;
            break;
        }
        case kObjectTypeText: {
            QString family = r.text.fontName;
            // A missing font is replaced by the system's general font, and the alert flag is
            // raised. The text object is given the substitute's name, not the stored one.
            if (!pbFontInstalled(family)) {
                family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
                m_bFontAlert = true;
            }
            auto text = std::make_shared<KROTextObject>();
            text->setText(r.text.text);
            // Text takes its colour from the line part of the record, the same field that lines
            // and shapes use. Direction 1 stands for vertical text.
            text->setAttributes({{QStringLiteral("AppMenuFontFamily"), family},
                                 {QStringLiteral("AppMenuFontSize"), qint64(r.text.size)},
                                 {QStringLiteral("AppMenuBoldText"), r.text.bold},
                                 {QStringLiteral("AppMenuItalicText"), r.text.italic},
                                 {QStringLiteral("AppMenuUnderLineText"), r.text.underline},
                                 {QStringLiteral("AppMenuColorRGB"), pbColorAttribute(r.line.color)},
                                 {QStringLiteral("AppMenuAngle"), r.rotation},
                                 {QStringLiteral("AppMenuUnderKerning"), qint64(r.text.kerning)},
                                 {QStringLiteral("AppMenuVerticalText"), r.text.direction == 1},
                                 {QStringLiteral("AppMenuTextAlign"), qint64(r.text.alignment)}});
            text->setRect(r.rect);
            object = text;
            break;
        }
        default: break;
        }
        // Kinds the switch does not handle leave the pointer null and are dropped without being
        // counted.
        if (!object)
            continue;
        pbApplyEffects(*object, r);
        object->setIsAutoEliminate(r.autoRemove);
        object->setLocked(r.lock);
        // Conversion from an older format applies only to objects derived from KROBaseObject; the
        // cast gives null for the others. The version is the project's member, so it must already
        // be that of the data being built.
        if (auto* base = dynamic_cast<KROBaseObject*>(object.get()))
            base->changeCurrentObjectDataFromVersion(long(m_nFormatVersion));
        // The pointer is moved away here, so object must not be used below this line.
        page.addObjectNotUpdate(std::move(object));
        ++created;
    }

    for (const TKROGuideLine& guide : data.guideLines) {
        if (guide.horizontal)
            page.addGuideLineH(double(guide.position));
        else
            page.addGuideLineV(double(guide.position));
    }
    // Origin, scale and fit are taken over for event 6 only, the page copy within the running
    // book; otherwise the page's own values stay.
    if (event == 6) {
        page.setOriginPoint(data.origin);
        page.setScaleRatio(data.scale);
        page.setFitRatio(data.fit);
    }
    // Taken only after the loop above has added the objects, since group positions are indexes
    // into this array.
    const std::vector<KROObject*> objects = page.getObjectArray();
    for (const CKROGroup& group : data.groups) {
        std::vector<KROObject*> members;
        // Positions outside the array and repeated ones are ignored: with three objects, the
        // positions 0, 2, 2, 7 and -1 give a group of the first and third object.
        for (const int64_t position : group.positions)
            if (position >= 0 && size_t(position) < objects.size() &&
                std::find(members.begin(), members.end(), objects[size_t(position)]) == members.end())
                members.push_back(objects[size_t(position)]);
        // A group needs members; one built empty would later be used as if it had some.
        if (members.empty())
            continue;
        auto made = std::make_shared<KROGroupObject>(members);
        made->setRotateDegree(group.rotation);
        page.addGroupObject(made);
    }
    // Reported once, after the page has been built with whatever fitted.
    if (limitOver) {
        m_bObjectLimitOver = true;
        KROUtils::writeKROLog(QStringLiteral("Object count is over !!"));
    }
    return 1;
}

} // namespace lumora
