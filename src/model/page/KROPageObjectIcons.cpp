/*
 * Draws what lies on top of the page's objects: selection marks, trackers, the lock, caution and
 * eliminate icons, and the sample text over pictures. drawTrackersAndIcons runs one pass over the
 * object list, asks the calc methods for icon rectangles, where an all-zero rect means no icon,
 * and hands suitable pictures to drawSampleImageString. Icons come from a cache filled on first
 * use, while limits, fonts and colours are read from the settings at each call. The context's
 * state is saved and restored around the transforms, so one object's rotation does not reach the
 * next.
 */
#include "model/page/KROPageObject.h"

#include "foundation/AppServices.h"
#include "foundation/extensions/ImageExtensions.h"
#include "foundation/extensions/OutlinedText.h"
#include "foundation/utils/KROUtils.h"
#include "objects/KROBoxObject.h"
#include "objects/KROGroupObject.h"
#include "objects/KROObject.h"
#include "objects/PictureObject.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/text/Font.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr qint64 kDefaultCautionMax = 500;
constexpr qint64 kDefaultCautionMin = 50;
constexpr double kTrimmingFreeWidth = 10;

// The page's class-wide icons, read once from the shared data folder.
const gfx::Image* pageIcon(const char* name)
{
    struct Icons {
        std::unique_ptr<gfx::Image> locked, caution, eliminate;
    };
    // A function-local static is initialised once, even with several threads calling. The pointers
    // handed out belong to it and must not be deleted; an image that fails to load stays null, so
    // callers have to check.
    static const Icons icons = [] {
        auto load = [](const char* n) -> std::unique_ptr<gfx::Image> {
            const QImage image = ImageExtensions::imageNamed(QLatin1String(n));
            return image.isNull() ? nullptr : gfx::Image::fromQImage(image);
        };
        return Icons{load("Locked"), load("caution_icon"), load("eliminate_icon")};
    }();
    const QLatin1String n(name);
    if (n == QLatin1String("Locked"))
        return icons.locked.get();
    if (n == QLatin1String("caution_icon"))
        return icons.caution.get();
    // Any name other than the two tested above ends up here, so a new icon needs its own branch.
    return icons.eliminate.get();
}

gfx::Size iconSize(const char* name)
{
    // A missing icon gives a zero size, not a zero rect, once an origin is attached to it. That is
    // why the drawing code tests the icon pointer as well as isZeroRect.
    const gfx::Image* icon = pageIcon(name);
    return icon ? gfx::Size{double(icon->width()), double(icon->height())} : gfx::Size{};
}

bool isZeroRect(const gfx::Rect& r)
{
    return r.minX() == 0 && r.minY() == 0 && r.width() == 0 && r.height() == 0;
}

bool documentSetting(const char* key)
{
    // An absent key converts to false, so a mark is off until the setting is stored.
    return UserDefaults::standard().dictionary(QStringLiteral("DocumentWindowSetting")).value(QLatin1String(key)).toBool();
}

bool inTestMode()
{
    const AppServices* services = AppServices::instance();
    return services && services->isTestMode();
}

// Draws an icon into a rectangle given relative to the centre, turned with the object.
void drawTurnedIcon(gfx::Context& ctx, const gfx::Image& icon, gfx::Point centre, double degree, const gfx::Rect& r)
{
    ctx.saveGState();
    ctx.translateCTM(centre.x, centre.y);
    ctx.rotateCTM(degree * kPi / 180);
    // The rect arrives in the same coordinates as the centre. Since the origin now sits on the
    // centre, the centre is subtracted: with a centre of (100, 100), a rect at (80, 90) is drawn
    // at (-20, -10) and turns around the object's middle.
    ctx.drawImageInFlippedRect(r.minX() - centre.x, r.minY() - centre.y, r.width(), r.height(), icon);
    ctx.restoreGState();
}

double sampleTextWidth(cairo_t* cr, const QString& text, const QString& font)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_from_string(font.toUtf8().constData());
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, text.toUtf8().constData(), -1);
    int width = 0, height = 0;
    // The size is in whole pixels for the unrotated text, which lets the caller fit first and
    // rotate afterwards.
    pango_layout_get_pixel_size(layout, &width, &height);
    // Pango keeps its own copy of the description, so this one must be freed here; the layout is
    // released by dropping its reference.
    pango_font_description_free(desc);
    g_object_unref(layout);
    return width;
}

double sampleTextHeight(cairo_t* cr, const QString& text, const QString& font)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_from_string(font.toUtf8().constData());
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, text.toUtf8().constData(), -1);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    pango_font_description_free(desc);
    g_object_unref(layout);
    return height;
}

QString fontText(const QString& family, double size)
{
    // Builds a Pango font description such as "Sans 12.0". QString::number ignores the locale, so
    // the decimal separator is a point everywhere.
    return family + QLatin1Char(' ') + QString::number(size, 'f', 1);
}

int settingInt(const QVariantMap& section, const char* key, int fallback)
{
    bool ok = false;
    // Missing or non-numeric text yields the fallback, while numbers are forced into the range
    // QColor accepts: "300" becomes 255 and "-5" becomes 0.
    const int value = section.value(QLatin1String(key)).toString().trimmed().toInt(&ok);
    return ok ? std::clamp(value, 0, 255) : fallback;
}

} // namespace

gfx::Rect KROPageObject::calcCautionIconRectBox(KROObject* object) const
{
    if (!object)
        return {};
    const double magnification = magnificationBox(object);
    const AppServices* services = AppServices::instance();
    qint64 maxLimit = services ? services->defaultConfigurationIntData(QStringLiteral("CAUTION_LIMIT_RATIO"),
                                                                       QStringLiteral("MAX_LIMIT"))
                               : 0;
    qint64 minLimit = services ? services->defaultConfigurationIntData(QStringLiteral("CAUTION_LIMIT_RATIO"),
                                                                       QStringLiteral("MIN_LIMIT"))
                               : 0;
    // Zero or less, which is also the value without services, means no usable limit, so the
    // default applies.
    if (maxLimit <= 0)
        maxLimit = kDefaultCautionMax;
    if (minLimit <= 0)
        minLimit = kDefaultCautionMin;
    // Both limits are themselves acceptable. With 500 and 50, magnifications of 500, 200 and 50
    // give no icon, while 501 and 49 do. Written as negations, the test also gives no icon for a
    // NaN magnification.
    if (!(magnification > double(maxLimit)) && !(magnification < double(minLimit)))
        return {};
    // Only the origin comes from the object; the size is the icon's own, so the icon does not grow
    // with the zoom.
    return {getViewRectFromLayerRect(object->getRealRect()).origin, iconSize("caution_icon")};
}

gfx::Rect KROPageObject::calcEliminateIconRect(KROObject* object) const
{
    if (!object || !object->isAutoEliminate() || !inTestMode())
        return {};
    return {getViewRectFromLayerRect(object->getRealRect()).origin, iconSize("eliminate_icon")};
}

void KROPageObject::drawTrackersAndIcons(gfx::Context& ctx, gfx::Point o, double d)
{
    ctx.saveGState();
    KROObject* last = getLastSelectObject();
    const bool testMode = inTestMode();
    const bool markImage = documentSetting("DocumentWindowMarkEliminateImg");
    const bool markText = documentSetting("DocumentWindowMarkEliminateTxt");
    const bool previewForm = _isPreview || _isPreviewThumbnail;
    const bool exportForm = _isPreview || _isExport;
    // Maps a layer rect to the view: scale by d, then add o and the paper's origin. A left edge of
    // 10 with d = 2, o.x = 5 and paper at 100 lands on 125.
    auto viewRectOf = [&](const gfx::Rect& r) {
        return gfx::Rect(o.x + d * r.minX() + _viewPaperRect.minX(), o.y + d * r.minY() + _viewPaperRect.minY(),
                         d * r.width(), d * r.height());
    };
    // Going up the list paints later objects' marks over earlier ones, in keeping with hit
    // testing, which prefers the highest index.
    for (size_t i = 0; i < _objectArray.size(); ++i) {
        KROObject* object = _objectArray[i].get();
        // Has to be repeated for each object, because the sample text at the end of the loop body
        // switches antialiasing on.
        ctx.setShouldAntialias(false);
        KROGroupObject* group = groupObject(object);
        gfx::Rect groupRect;
        // These defaults serve objects outside a selected group: inTracker stays true, and
        // groupDraw stays false, which tells a group's drawTracker that it is not selected.
        bool groupDraw = false, groupActive = false, inTracker = true;
        if (group && group->isSelected()) {
            groupRect = viewRectOf(group->getRect());
            group->drawSelect(_isThumbnail, previewForm, _isPreviewSmallThumbnail, exportForm, false);
            const std::vector<KROObject*>& trackers = group->drawTrackerObjects();
            groupDraw = true;
            if (!trackers.empty()) {
                // When the group names tracker objects, only those count as in the tracker. With
                // an empty list none do, and the group is active if the last selected object is
                // one of its members.
                inTracker = std::find(trackers.begin(), trackers.end(), object) != trackers.end();
            } else {
                const std::vector<KROObject*> members = group->allObjects();
                groupActive = std::find(members.begin(), members.end(), last) != members.end();
                inTracker = false;
            }
        }
        const gfx::Rect viewRect = viewRectOf(object->getRect());
        object->drawSelect(_isThumbnail, previewForm, _isPreviewSmallThumbnail, exportForm, false);
        object->drawTracker(ctx, viewRect, object == last, group != nullptr, inTracker);
        if (group)
            group->drawTracker(ctx, groupRect, groupActive, true, groupDraw);

        // The lock is centred on the object's rect at its own pixel size and, unlike the other
        // icons, is not rotated.
        if (object->isLocked() && object->isSelected())
            if (const gfx::Image* lock = pageIcon("Locked"))
                ctx.drawImageInFlippedRect(viewRect.midX() - lock->width() / 2.0,
                                           viewRect.midY() - lock->height() / 2.0, lock->width(), lock->height(),
                                           *lock);

        const gfx::Rect realView = getViewRectFromLayerRect(object->getRealRect());
        const gfx::Point centre{realView.midX(), realView.midY()};
        bool cautionDrawn = false;
        const long type = object->objectType();
        if (type == kObjectTypeBox || type == kObjectTypeIllust) {
            const auto* picture = dynamic_cast<const PictureObject*>(object);
            if (picture && picture->canReadImage()) {
                const gfx::Rect caution = calcCautionIconRectBox(object);
                const gfx::Image* icon = pageIcon("caution_icon");
                if (!isZeroRect(caution) && icon) {
                    drawTurnedIcon(ctx, *icon, centre, object->rotateDegree(), caution);
                    cautionDrawn = true;
                }
            }
        }
        const bool isMarkImage = type == kObjectTypeBox && markImage;
        const bool isMarkText = type == kObjectTypeText && markText;
        if (testMode && (isMarkImage || isMarkText) && object->isAutoEliminate()) {
            gfx::Rect mark = calcEliminateIconRect(object);
            const gfx::Image* icon = pageIcon("eliminate_icon");
            if (icon && !isZeroRect(mark)) {
                // Both icons start at the same corner, so the second moves right by its width less
                // 5: a 20 wide icon shifts by 15. The shift is made before rotation and so follows
                // the object's own edge.
                if (cautionDrawn)
                    mark.origin.x += icon->width() - 5;
                drawTurnedIcon(ctx, *icon, centre, object->rotateDegree(), mark);
            }
        }
        // In test mode the image mark setting must be on as well; outside it, a box flagged for
        // auto elimination is enough.
        if (object->isAutoEliminate() && ((testMode && isMarkImage) || (!testMode && type == kObjectTypeBox))) {
            ctx.setShouldAntialias(true);
            drawSampleImageString(ctx, object);
        }
    }
    ctx.restoreGState();
}

void KROPageObject::drawSampleImageString(gfx::Context& ctx, KROObject* object)
{
    const auto* picture = dynamic_cast<const PictureObject*>(object);
    if (!picture || !picture->canReadImage())
        return;
    const gfx::Rect v = getViewRectFromLayerRect(object->getRealRect());
    const QString text = localizedString(QStringLiteral("STR_MATERIAL_SAMPLE_IMAGE_MESSAGE"));
    if (text.isEmpty())
        return;
    const AppServices* services = AppServices::instance();
    const QVariantMap section = services ? services->systemSettingKRODic().value(QStringLiteral("TEMPLATE_SAVE")).toMap()
                                         : QVariantMap();
    double ratio = 1;
    double fixedSize = 0;
    const QString sizeText = section.value(QStringLiteral("TEXT_FONT_SIZE")).toString().trimmed();
    if (!sizeText.isEmpty() && sizeText.compare(QLatin1String("auto"), Qt::CaseInsensitive) != 0 &&
        sizeText.toInt() > 0) {
        double value = 0;
        QString unit;
        if (KROUtils::getValueAndUnit(&value, &unit, sizeText, false, true, false)) {
            if (unit == QLatin1String("%"))
                ratio = value / 100;
            else
                fixedSize = value;
        }
    }
    QString family;
    const QString nameSetting = section.value(QStringLiteral("TEXT_FONT_NAME")).toString().trimmed();
    // A configured font is taken only if it exists; otherwise a font is chosen from the text
    // itself.
    if (!nameSetting.isEmpty() && nameSetting.compare(QLatin1String("auto"), Qt::CaseInsensitive) != 0 &&
        text::Font::exists(nameSetting))
        family = nameSetting;
    if (family.isEmpty())
        family = KROUtils::fontNameForString(text);
    const QColor textColor(settingInt(section, "TEXT_COLOR_R", 64), settingInt(section, "TEXT_COLOR_G", 64),
                           settingInt(section, "TEXT_COLOR_B", 64));
    const QColor edgeColor(settingInt(section, "EDGE_COLOR_R", 255), settingInt(section, "EDGE_COLOR_G", 255),
                           settingInt(section, "EDGE_COLOR_B", 255));

    double size = fixedSize;
    if (!(size > 0)) {
        // Ten units of the picture's width are kept free of text, so a picture 200 wide at ratio 1
        // aims for 190.
        const double target = ratio * (v.width() - kTrimmingFreeWidth);
        double tried = 6;
        // Tries sizes 6, 7, 8 and so on until the text reaches the target, then steps back one. If
        // 20 measures 186 and 21 measures 193 against 190, size 20 is used. A picture too narrow
        // for size 6 stops at once and gets 5, and the upper bound ends the search when no size is
        // wide enough.
        for (; tried < 2000; ++tried)
            if (sampleTextWidth(ctx.cairo(), text, fontText(family, tried)) >= target)
                break;
        size = std::max(5.0, tried - 1);
    }
    const QString font = fontText(family, size);
    const double width = sampleTextWidth(ctx.cairo(), text, font);
    const double height = sampleTextHeight(ctx.cairo(), text, font);
    ctx.saveGState();
    // With the origin at the picture's centre, starting half the text width to the left centres
    // the text, and the rotation turns it together with the picture.
    ctx.translateCTM(v.midX(), v.midY());
    ctx.rotateCTM(object->rotateDegree() * kPi / 180);
    OutlinedText::drawAtPoint(ctx.cairo(), text, QPointF(-width / 2, height / 2), {font, textColor}, edgeColor);
    ctx.restoreGState();
}

} // namespace lumora
