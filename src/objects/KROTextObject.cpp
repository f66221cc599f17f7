/*
 * Keeps one styled text with its rectangle on the page, draws it and lends it to a view for typing
 * in place. A change of text or layout style first settles the size on the 800-dpi grid, then
 * stores the new value, then measures and resizes the rectangle around its anchor. Dragging a
 * tracker works the other way: the rectangle changes first, and the end of the drag scales the
 * font sizes to it. Page drawing records that the text was shown, which later edits need to work
 * out a missing size. Loading an archive replays the stored style through the same setters.
 */
#include "objects/KROTextObject.h"
#include "objects/DrawingState.h"

#include "effects/ImageEffect.h"
#include "foundation/AppServices.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtilsColor.h"
#include "objects/KROImplaceTextView.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/gfx/Context.h"
#include "platform/text/Font.h"

#include <QFontMetricsF>
#include <QObject>
#include <QPalette>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

constexpr double kPi = 3.14159265358979323846;

// These strings are the interface to attribute dictionaries. A new key has to be handled in
// setAttributes, setAttribute, attributes and attribute alike, since each of them tests the keys
// on its own.
const QString kFontFamilyKey = QStringLiteral("AppMenuFontFamily");
const QString kColorRGBKey = QStringLiteral("AppMenuColorRGB");
const QString kFontSizeKey = QStringLiteral("AppMenuFontSize");
const QString kVerticalKey = QStringLiteral("AppMenuVerticalText");
const QString kBoldKey = QStringLiteral("AppMenuBoldText");
const QString kItalicKey = QStringLiteral("AppMenuItalicText");
const QString kUnderLineKey = QStringLiteral("AppMenuUnderLineText");
const QString kKerningKey = QStringLiteral("AppMenuUnderKerning");
const QString kAlignKey = QStringLiteral("AppMenuTextAlign");
// The two may-be-used flags only go outwards: attributes() lists them, the setters here ignore
// them, and changeTextFont works them out from the font.
const QString kIsUsedBoldKey = QStringLiteral("AppMenuIsUsedBold");
const QString kIsUsedItalicKey = QStringLiteral("AppMenuIsUsedItalic");

// Counts as normal mode while no application services exist.
bool isTestMode()
{
    const AppServices* services = AppServices::instance();
    return services && services->isTestMode();
}

// A colour record travels in attribute dictionaries as its archive values ("red", "green",
// "blue"); a ColorRGB object is taken as well.
std::unique_ptr<ColorRGB> colorFromValue(const QVariant& value)
{
    // An object that is not a ColorRGB falls through to the map test and ends as null, which
    // callers take as "leave the colour alone".
    if (value.canConvert<QObject*>())
        if (const auto* color = qobject_cast<const ColorRGB*>(value.value<QObject*>()))
            return color->copy();
    if (value.typeId() == QMetaType::QVariantMap)
        return ColorRGB::fromArchiveValues(value.toMap());
    return nullptr;
}

// Brings an attribute value into a range. Text that is not a number converts to 0 and is then
// clamped, so a font size of "abc" becomes 6 with the range 6 to 400.
double clampedFloat(const QVariant& value, double low, double high)
{
    const double v = double(value.toFloat());
    // NaN compares false with both bounds and would pass through std::clamp unchanged. Infinities
    // of either sign also end at the low bound.
    if (!std::isfinite(v))
        return low;
    return std::clamp(v, low, high);
}

const char* boolText(bool value) { return value ? "true" : "false"; }

// A text the page view has shown without a layout size of its own (one read from a book that
// stores none) takes the size that fits `rect`: the same at every zoom, worked out on the 800-dpi
// grid when an edit needs it.
void resolveLayoutSize(double& layout, double dispRatio, const QString& text, const KROTextStyle& style,
                       const gfx::Rect& rect)
{
    // A positive layout size is settled and stays. A display ratio of 0 means that no page view
    // has drawn the text yet, and an empty text has nothing to fit.
    if (layout > 0 || dispRatio == 0 || text.isEmpty())
        return;
    const double fit =
        KROTextLayout::getFitPointSizeFor(KROTextLayout::microMToGridSize(rect.size), layout, text, style);
    // Below 5 drawText draws nothing, so such a fit is no usable size. The layout then stays unset
    // and a later edit can try again.
    if (fit >= 5 && std::isfinite(fit))
        layout = fit;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Life

KROTextObject::KROTextObject()
{
    initTextFields();
}

// Skips initTextFields, so whoever uses this constructor has to fill the fields, as initWithCoder
// does.
KROTextObject::KROTextObject(NoInit) : KROBaseObject(NoInit{}) {}

KROTextObject::~KROTextObject()
{
    // The connected lambda holds a raw pointer to this object, and the view may outlive it.
    // Without the disconnect, the next keystroke would call into a destroyed object.
    QObject::disconnect(_textChangedConnection);
}

// The starting state of a new text. A layout or edit size of -1 means "not known yet", which the
// code tests as "not above 0"; a display ratio of 0 means "not shown yet".
void KROTextObject::initTextFields()
{
    _editing = false;
    _firstEditing = true;
    _textStorage.clear();
    _fontPointSize = 14.0;
    _dispRatio = 0;
    _fontPointSizeFor800DPI = -1.0;
    _fontPointSizeForEdit = -1.0;
    _textColor = KROUtilsColor::colorInSRGBColorSpaceWithRed(0, 0, 0, 1.0);
    _textColorRGB = std::make_unique<ColorRGB>(0, 0, 0);
    _isUsedBold = _isUsedItalic = true;
    _fontFamily = text::Font::userFontName();
    _bold = _italic = _underLine = _verticalText = false;
    _kerning = 0;
    _align = 0;
}

ImageEffect* KROTextObject::imageEffect() const
{
    // A fresh effect is made for each call and held by the object. The next call replaces it, so
    // the returned pointer should not be kept across calls.
    _answeredEffect = std::make_unique<ImageEffect>();
    return _answeredEffect.get();
}

// A snapshot of the style fields for KROTextLayout. Measuring, fitting and drawing all go through
// it, so a new field that affects the layout must be copied here, or they would all miss it.
KROTextStyle KROTextObject::style() const
{
    KROTextStyle s;
    s.fontFamily = _fontFamily;
    s.bold = _bold;
    s.italic = _italic;
    s.kerning = _kerning;
    s.align = _align;
    s.vertical = _verticalText;
    s.underLine = _underLine;
    return s;
}

gfx::Color KROTextObject::colorFor(const ColorRGB& color) const
{
    // The book's colour space is tried first. Without one, or when the conversion gives nothing,
    // the 0 to 255 components are read as sRGB: 51 becomes 0.2.
    if (_bookColorSpace)
        if (auto c = KROUtilsColor::drawingColorRawColor(_bookColorSpace, color))
            return *c;
    return KROUtilsColor::colorInSRGBColorSpaceWithRed(double(color.selectColorRed()) / 255.0,
                                                       double(color.selectColorGreen()) / 255.0,
                                                       double(color.selectColorBlue()) / 255.0, 1.0);
}

// ---------------------------------------------------------------------------------------------
// Text, sizes and the rectangle

void KROTextObject::setText(const QString& text)
{
    // The size is the one the shown text fits its rectangle with, before the text changes.
    resolveLayoutSize(_fontPointSizeFor800DPI, _dispRatio, _textStorage, style(), _Rect);
    if (!text.isEmpty())
        _firstEditing = false;
    _textStorage = text;
    // The new text is measured at the size settled above, so the rectangle grows or shrinks with
    // the text and the font size stays.
    adjustTextAreaAfterStyleChanged(_align, _verticalText);
}

// Stores the three sizes as given, without measuring. Later changes scale them by a common factor,
// so their ratios at this point are the ones that last.
void KROTextObject::setFontPointSizeFor1stEdit(double editSize, double realPoint, double for800Dpi)
{
    _fontPointSizeForEdit = editSize;
    _fontPointSize = realPoint;
    _fontPointSizeFor800DPI = for800Dpi;
}

void KROTextObject::setRect(const gfx::Rect& rect)
{
    KROBaseObject::setRect(rect);
    // Outside a drag the text decides the size: the rectangle is cut or grown to the measured text
    // at once. During a drag (tracker number not -1) it has to stay as dragged until
    // endHandringTracker fits the text to it.
    if (_handringTrackerNumber == -1)
        adjustTextAreaAfterStyleChanged(_align, _verticalText);
}

void KROTextObject::endHandringTracker()
{
    // Read before the base class ends the drag, so that the steps below do not depend on what it
    // leaves in the tracker number.
    const bool handled = _handringTrackerNumber != -1;
    // The missing size is worked out against the rectangle from before the drag, the one the text
    // was shown in. With the dragged rectangle the scaling below would have no old size to compare
    // with.
    if (handled)
        resolveLayoutSize(_fontPointSizeFor800DPI, _dispRatio, _textStorage, style(), _RectResizeStart);
    KROBaseObject::endHandringTracker();
    // A resize leaves the text at the size that fits the new rectangle.
    if (handled && _Rect.size != _RectResizeStart.size)
        fitSizesToRect();
    adjustTextAreaAfterStyleChanged(_align, _verticalText);
}

double KROTextObject::fittedLayoutSize() const
{
    // Passes the current layout size along, so a text that already measures exactly its rectangle
    // keeps that size and does not drift through repeated fitting.
    return KROTextLayout::getFitPointSizeFor(KROTextLayout::microMToGridSize(_Rect.size), _fontPointSizeFor800DPI,
                                             _textStorage, style());
}

// Scales all three sizes by one factor so that the text fills the rectangle. With a layout size of
// 100 and a fit of 150 the factor is 1.5, and 14 points become 21.
void KROTextObject::fitSizesToRect()
{
    if (_textStorage.isEmpty() || !(_fontPointSizeFor800DPI > 0))
        return;
    const double fit = fittedLayoutSize();
    // Written as "not at least 5" so that NaN is turned away too. An unchanged fit returns early
    // and leaves the sizes untouched.
    if (!(fit >= 5) || !std::isfinite(fit) || fit == _fontPointSizeFor800DPI)
        return;
    const double factor = fit / _fontPointSizeFor800DPI;
    _fontPointSize *= factor;
    // An edit size still at -1 stays negative under a positive factor and so keeps meaning "not
    // set".
    _fontPointSizeForEdit *= factor;
    _fontPointSizeFor800DPI = fit;
}

// Gives the rectangle the measured size of the text. The new style must already be stored in the
// fields, while the caller passes the alignment and direction from before the change, because they
// decide which point of the old rectangle stays in place.
void KROTextObject::adjustTextAreaAfterStyleChanged(long oldAlign, bool oldVertical, bool isFitText)
{
    (void)isFitText;
    // Does nothing when the caller has already settled the size. It matters for callers that come
    // here directly, such as setRect and finalizeEditingView.
    resolveLayoutSize(_fontPointSizeFor800DPI, _dispRatio, _textStorage, style(), _Rect);
    // Until the page has given the object its sizes there is no layout to take the size of.
    if (!(_fontPointSizeFor800DPI > 0))
        return;
    // Measured in grid pixels and then converted, since the rectangle is kept in micrometres. An
    // empty text measures (0, 0).
    const gfx::Size grid = KROTextLayout::measure(_textStorage, style(), _fontPointSizeFor800DPI);
    const gfx::Size size = KROTextLayout::gridToMicroMSize(grid);
    _Rect = KROTextLayout::textAreaAfterStyleChanged(_Rect, size, oldAlign, oldVertical, _align, _verticalText,
                                                     _RotationDegree);
    markRedraw();
}

void KROTextObject::setRectWithChangingFontSize(const gfx::Rect& rect)
{
    resolveLayoutSize(_fontPointSizeFor800DPI, _dispRatio, _textStorage, style(), _Rect);
    if (!_textStorage.isEmpty() && _fontPointSizeFor800DPI > 0) {
        // Rounded up to whole grid pixels, so the fit is not made smaller by a fraction of a
        // pixel: 100.2 becomes 101.
        const gfx::Size target{std::ceil(KROTextLayout::microMToGrid(rect.width())),
                               std::ceil(KROTextLayout::microMToGrid(rect.height()))};
        // A current size of 0 is passed, so the search does not start from the present layout
        // size.
        const double fit = KROTextLayout::getFitPointSizeFor(target, 0, _textStorage, style());
        // Translates the fitted grid size into points by the present ratio of the two sizes. With
        // 14 points at layout size 100, a fit of 200 gives 28 points.
        const double point = fit * _fontPointSize / _fontPointSizeFor800DPI;
        if (std::isfinite(point))
            changeTextFontPoint(std::clamp(point, 1.0, 400.0));
    }
    // Comes last because changeTextFontPoint has already resized the old rectangle. Outside a
    // drag, setRect then trims the new one to the measured text.
    setRect(rect);
}

void KROTextObject::resizeObject(gfx::Point moveValue, long tracker, unsigned long modifyFlags, bool draggDirIsH,
                                 gfx::Point moveValueToCenter)
{
    const long t = reverceTrackerPoint(tracker);
    // Computed from the rectangle at the start of the drag and the whole movement so far, so
    // rounding does not pile up from step to step. The font sizes stay as they are until
    // endHandringTracker.
    _Rect = KROTextLayout::resizedRect(_RectResizeStart, moveValue, t, modifyFlags, draggDirIsH, moveValueToCenter);
    markRedraw();
}

// ---------------------------------------------------------------------------------------------
// Style

bool KROTextObject::changeTextFont(const QString& name)
{
    // The setters that can change the layout begin with this call. It has to run while the old
    // style is still in the fields: afterwards the new style would be fitted to the old rectangle,
    // and the text would change its size instead of the rectangle.
    resolveLayoutSize(_fontPointSizeFor800DPI, _dispRatio, _textStorage, style(), _Rect);
    // An unknown font is refused before any style field changes, so the old font stays in use.
    if (name.isEmpty() || !text::Font::exists(name))
        return false;
    const KROFontTraits own = KROTextLayout::fontTraits(name, true);
    const KROFontTraits family = KROTextLayout::fontTraits(name, false);
    // Overwrites bold and italic from the chosen face. Anyone who wants a certain style along with
    // a new font has to set it after the font.
    KROTextLayout::applyFontChoiceRules(own, family, &_bold, &_italic, &_isUsedBold, &_isUsedItalic);
    _fontFamily = name;
    adjustTextAreaAfterStyleChanged(_align, _verticalText);
    return true;
}

bool KROTextObject::changeTextFontPoint(double point)
{
    resolveLayoutSize(_fontPointSizeFor800DPI, _dispRatio, _textStorage, style(), _Rect);
    // Keeps the three sizes in proportion: going from 14 to 28 points turns a layout size of 100
    // into 200. With a point size of 0 there is no ratio, so only the point size is stored.
    if (_fontPointSize != 0) {
        _fontPointSizeFor800DPI = _fontPointSizeFor800DPI * point / _fontPointSize;
        _fontPointSizeForEdit = _fontPointSizeForEdit * point / _fontPointSize;
    }
    _fontPointSize = point;
    // Kerning is a fraction of the font size, so its distance changes with the size. Setting the
    // same value again measures the text afresh and updates the rectangle.
    return changeTextKerning(_kerning);
}

bool KROTextObject::changeTextColor(const ColorRGB& color)
{
    // The record is the stored colour and _textColor is derived from it for the current book. The
    // two have to change together. Colour does not affect the measured size, so a redraw is
    // enough.
    _textColorRGB = color.copy();
    _textColor = colorFor(color);
    markRedraw();
    return true;
}

bool KROTextObject::changeTextBold(bool bold)
{
    resolveLayoutSize(_fontPointSizeFor800DPI, _dispRatio, _textStorage, style(), _Rect);
    _bold = bold;
    // The rule sees the requested value and may switch it off again when the font has no such
    // face, or switch italic off when the family lacks the combination. The result is true either
    // way, so read the style back to learn the outcome.
    KROTextLayout::applyBoldRule(KROTextLayout::fontTraits(_fontFamily, true),
                                 KROTextLayout::fontTraits(_fontFamily, false), &_bold, &_italic);
    adjustTextAreaAfterStyleChanged(_align, _verticalText);
    return true;
}

bool KROTextObject::changeTextItalic(bool italic)
{
    resolveLayoutSize(_fontPointSizeFor800DPI, _dispRatio, _textStorage, style(), _Rect);
    _italic = italic;
    // Mirrors changeTextBold with the roles exchanged: here italic wins over a bold it cannot be
    // combined with.
    KROTextLayout::applyItalicRule(KROTextLayout::fontTraits(_fontFamily, true),
                                   KROTextLayout::fontTraits(_fontFamily, false), &_bold, &_italic);
    adjustTextAreaAfterStyleChanged(_align, _verticalText);
    return true;
}

bool KROTextObject::changeTextUnderline(bool underline)
{
    resolveLayoutSize(_fontPointSizeFor800DPI, _dispRatio, _textStorage, style(), _Rect);
    _underLine = underline;
    adjustTextAreaAfterStyleChanged(_align, _verticalText);
    return true;
}

bool KROTextObject::changeTextKerning(double kerning)
{
    resolveLayoutSize(_fontPointSizeFor800DPI, _dispRatio, _textStorage, style(), _Rect);
    // In 1/72 of the font size: 7.2 at layout size 100 adds 10 grid pixels after every character.
    _kerning = kerning;
    adjustTextAreaAfterStyleChanged(_align, _verticalText);
    return true;
}

bool KROTextObject::changeTextDirection(bool vertical)
{
    resolveLayoutSize(_fontPointSizeFor800DPI, _dispRatio, _textStorage, style(), _Rect);
    // Kept for the anchor, which follows from the old writing direction, while the measuring
    // already uses the new one.
    const bool oldVertical = _verticalText;
    _verticalText = vertical;
    adjustTextAreaAfterStyleChanged(_align, oldVertical);
    return true;
}

bool KROTextObject::changeTextAlignment(long align)
{
    resolveLayoutSize(_fontPointSizeFor800DPI, _dispRatio, _textStorage, style(), _Rect);
    if (_editing && _editedTextView) {
        // The base point is read before the alignment changes and put back afterwards, so that the
        // open editor keeps its place.
        const gfx::Point base = _editedTextView->basePoint();
        _editedTextView->setTextAlignment(align);
        _editedTextView->setBasePoint(base);
    }
    // The old alignment names the side that stays in place, so it has to be saved before it is
    // overwritten.
    const long oldAlign = _align;
    _align = align;
    adjustTextAreaAfterStyleChanged(oldAlign, _verticalText);
    return true;
}

void KROTextObject::changeCurrentObjectDataFromVersion(long version)
{
    (void)version;
    // A text with neither style has nothing to clear, which spares the font lookups. The rectangle
    // is not measured again here.
    if (!_bold && !_italic)
        return;
    KROTextLayout::applyStoredStyleRules(KROTextLayout::fontTraits(_fontFamily, true),
                                         KROTextLayout::fontTraits(_fontFamily, false), &_bold, &_italic);
}

QString KROTextObject::getFontFullName(const QString& name, bool bold, bool italic, bool* needAdditionalBold,
                                       bool* needAdditionalItalic) const
{
    // The name comes back unchanged and the requested styles are reported as still to be added.
    // Either pointer may be null, as in editingFont.
    if (needAdditionalBold)
        *needAdditionalBold = bold;
    if (needAdditionalItalic)
        *needAdditionalItalic = italic;
    return name;
}

QString KROTextObject::textObjectListTest() const
{
    // One tab-separated line per text, with the size to one decimal (14 gives "14.0"). The
    // arguments go in with a single arg call, so a "%2" inside the text itself is not replaced.
    return QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
        .arg(_textStorage, _fontFamily, QString::number(_fontPointSize, 'f', 1), QLatin1String(boolText(_bold)),
             QLatin1String(boolText(_italic)), QLatin1String(boolText(isAutoEliminate())));
}

void KROTextObject::changeColorSpace(const gfx::ColorSpacePtr& colorSpace)
{
    if (_textColorRGB) {
        // Without a new book space the conversion aims at sRGB, while the base class below still
        // receives the null pointer as passed.
        const gfx::ColorSpacePtr next = colorSpace ? colorSpace : gfx::ColorSpace::sRGB();
        // The colour as drawn for the old book, taken into the space the new book draws in.
        const std::optional<gfx::Color> drawn = KROUtilsColor::drawingColorRawColor(_bookColorSpace, *_textColorRGB);
        // If either step gives no colour, the old record stays.
        if (const std::optional<gfx::Color> converted =
                drawn ? drawn->convertedTo(KROUtilsColor::drawingColorSpace(next)) : std::nullopt)
            _textColorRGB = KROUtilsColor::colorRGBFromColor(*converted);
    }
    // Comes after the conversion, which needs the old book's space in _bookColorSpace.
    KROBaseObject::changeColorSpace(colorSpace);
}

// ---------------------------------------------------------------------------------------------
// Attributes

void KROTextObject::setAttributes(const QVariantMap& a)
{
    KROBaseObject::setAttributes(a);
    // A missing key or an invalid value leaves that property as it is, so a dictionary may carry
    // just the changed ones.
    const auto has = [&](const QString& key) { return a.contains(key) && a.value(key).isValid(); };
    // The font goes first because choosing it rewrites bold and italic. The keys for those two are
    // applied later and so override what the face brought along; of the two, italic comes last and
    // wins where the family cannot combine them.
    if (has(kFontFamilyKey))
        changeTextFont(a.value(kFontFamilyKey).toString()); // a failed change leaves the rest to apply
    if (has(kColorRGBKey))
        if (auto color = colorFromValue(a.value(kColorRGBKey)))
            changeTextColor(*color);
    if (has(kFontSizeKey))
        changeTextFontPoint(clampedFloat(a.value(kFontSizeKey), 6, 400));
    if (has(kVerticalKey))
        changeTextDirection(a.value(kVerticalKey).toBool());
    if (has(kBoldKey))
        changeTextBold(a.value(kBoldKey).toBool());
    if (has(kItalicKey))
        changeTextItalic(a.value(kItalicKey).toBool());
    if (has(kUnderLineKey))
        changeTextUnderline(a.value(kUnderLineKey).toBool());
    if (has(kKerningKey))
        changeTextKerning(clampedFloat(a.value(kKerningKey), -20, 20));
    if (has(kAlignKey))
        changeTextAlignment(a.value(kAlignKey).toInt());
}

void KROTextObject::setAttribute(const QVariant& value, const QString& key)
{
    KROBaseObject::setAttribute(value, key);
    // The base class has already seen the value. For the text an empty value means no change, not
    // a reset.
    if (!value.isValid() || value.isNull())
        return;
    if (key == kFontFamilyKey)
        changeTextFont(value.toString());
    else if (key == kColorRGBKey) {
        if (auto color = colorFromValue(value))
            changeTextColor(*color);
    } else if (key == kFontSizeKey)
        changeTextFontPoint(clampedFloat(value, 6, 400));
    else if (key == kVerticalKey)
        changeTextDirection(value.toBool());
    else if (key == kBoldKey)
        changeTextBold(value.toBool());
    else if (key == kItalicKey)
        changeTextItalic(value.toBool());
    else if (key == kUnderLineKey)
        changeTextUnderline(value.toBool());
    else if (key == kKerningKey)
        changeTextKerning(clampedFloat(value, -20, 20));
    else if (key == kAlignKey)
        changeTextAlignment(value.toInt());
}

QVariantMap KROTextObject::attributes() const
{
    QVariantMap a = KROBaseObject::attributes();
    a.insert(kFontFamilyKey, _fontFamily);
    // Relies on a colour record being present; the constructor and initWithCoder both set one.
    a.insert(kColorRGBKey, _textColorRGB->archiveValues());
    // Size and kerning leave in single precision, the same as in the archive and the precision
    // clampedFloat reads them with.
    a.insert(kFontSizeKey, float(_fontPointSize));
    a.insert(kVerticalKey, _verticalText);
    a.insert(kBoldKey, _bold);
    a.insert(kItalicKey, _italic);
    a.insert(kUnderLineKey, _underLine);
    a.insert(kKerningKey, float(_kerning));
    a.insert(kAlignKey, qint64(_align));
    a.insert(kIsUsedBoldKey, _isUsedBold);
    a.insert(kIsUsedItalicKey, _isUsedItalic);
    return a;
}

QVariant KROTextObject::attribute(const QString& key) const
{
    // A single query gives the alignment as a float, whereas attributes() lists it as a 64-bit
    // integer.
    if (key == kAlignKey)
        return QVariant(float(_align));
    // Answered with an empty value and not passed on to the base class, although attributes()
    // contains both flags.
    if (key == kIsUsedBoldKey || key == kIsUsedItalicKey)
        return {};
    if (key == kFontFamilyKey || key == kColorRGBKey || key == kFontSizeKey || key == kVerticalKey ||
        key == kBoldKey || key == kItalicKey || key == kUnderLineKey || key == kKerningKey)
        return attributes().value(key);
    return KROBaseObject::attribute(key);
}

// ---------------------------------------------------------------------------------------------
// Drawing

bool KROTextObject::drawObject(gfx::Context& context, const gfx::Rect& rect, const gfx::Rect& dirtyRect,
                               double displayRatio, double scaleRatio, double paperDPI, bool isInGroup)
{
    (void)dirtyRect;
    (void)paperDPI;
    // Such an object is left out of export, preview and thumbnail drawings, except in test mode.
    // The result is still true, so the caller does not see an error.
    if (isAutoEliminate() && !isTestMode() && (_isExportDraw || _isPreviewDraw || _isPreviewSmallThumbnailDraw))
        return true;
    // While a single object is being resized, the transform from before stays in use, so the
    // turning point does not wander with the dragged rectangle. Inside a group it is rebuilt for
    // each drawing.
    if (isInGroup || !isResizing())
        createTransformStruct(rect);
    // Output, preview and thumbnail drawings run on worker threads: only the editing view's
    // drawing keeps its layout and notes that the text was shown. Drawing changes nothing of the
    // text itself: the fitted size follows from the rectangle, the same at every zoom.
    const bool pageView = isDrawDocumentView() && !_isPreviewSmallThumbnailDraw;

    context.saveGState();
    context.concatCTM(_tATS);
    // During editing the text view shows the text, so drawing it here as well would double it.
    if (!_editing) {
        // The transform carries the translation to _pntTranslate, so the rectangle is given
        // relative to that point.
        const gfx::Rect r{rect.minX() - _pntTranslate.x, rect.minY() - _pntTranslate.y, rect.width(), rect.height()};
        // The underline's colour in the components of this context, or opaque black when the
        // colour cannot be expressed there.
        const std::array<double, 4> rgba = context.pixelComponents(_textColor).value_or(std::array<double, 4>{0, 0, 0, 1});
        const double layout = _fontPointSizeFor800DPI;
        // The text is fitted to the object's own rectangle on the grid and not to the passed one,
        // which depends on the zoom. Thumbnails take the underline width from the stored layout
        // size; the others pass -1 and follow the fitted size.
        KROTextLayout::drawText(context, r, KROTextLayout::microMToGridSize(_Rect.size), layout, scaleRatio,
                                _textStorage, style(), _textColorRGB.get(), _bookColorSpace, rgba.data(),
                                _isThumbnailDraw ? layout : -1, pageView ? &_frameMemo : nullptr);
    }
    // A ratio other than 0 marks the text as shown and thereby allows resolveLayoutSize to work
    // out a missing size later.
    if (pageView)
        _dispRatio = displayRatio;
    context.restoreGState();
    return true;
}

void KROTextObject::prepareFittedSize() const
{
    // The result is dropped on purpose: the call fills the process-wide memory of fitted sizes. It
    // helps only while its arguments match those drawObject hands to drawText.
    KROTextLayout::fittedPointSizeForGrid(KROTextLayout::microMToGridSize(_Rect.size), _fontPointSizeFor800DPI,
                                          _textStorage, style());
}

void KROTextObject::drawObjectForPDF(gfx::Context& context, const gfx::Rect& rect)
{
    // The transform is computed locally: this drawing runs on output threads and changes nothing.
    gfx::Point centre = _pntTranslate;
    gfx::AffineTransform transform = _tATS;
    // Outside a resize the turning point is the centre of the passed rectangle. During one, the
    // stored centre and transform are used as they are.
    if (!isResizing()) {
        centre = {rect.midX(), rect.midY()};
        // The rotation comes first and the move to the centre second, so the text turns about its
        // own middle. The angle is kept in degrees and converted to radians.
        transform = gfx::AffineTransform::rotation(_RotationDegree * kPi / 180.0)
                        .concat(gfx::AffineTransform::translation(centre.x, centre.y));
    }
    context.saveGState();
    context.concatCTM(transform);
    // This drawing uses black for the text and the underline, whatever colour the object has.
    const ColorRGB black(0, 0, 0);
    const double rgba[4] = {0, 0, 0, 1};
    // Relative to the centre: a rectangle at (10, 20) of 100 by 40 has its centre at (60, 40) and
    // so starts at (-50, -20).
    const gfx::Rect r{rect.minX() - centre.x, rect.minY() - centre.y, rect.width(), rect.height()};
    // A scale ratio of -1 leaves the drawn size uncapped. No memo is passed, because _frameMemo
    // belongs to the page view's thread.
    KROTextLayout::drawText(context, r, KROTextLayout::microMToGridSize(_Rect.size), _fontPointSizeFor800DPI, -1,
                            _textStorage, style(), &black, _bookColorSpace, rgba, -1);
    context.restoreGState();
}

bool KROTextObject::hasResizeTracker(long tracker) const
{
    // Tells only which four numbers are refused. Any other number gives true, so the caller has to
    // pass an existing tracker.
    return tracker != 2 && tracker != 4 && tracker != 5 && tracker != 7;
}

void KROTextObject::drawTracker(gfx::Context& context, const gfx::Rect& rect, bool isActive, bool isInGroup,
                                bool isDrawTracker)
{
    if (_editing)
        return;
    KROBaseObject::drawTracker(context, rect, isActive, isInGroup, isDrawTracker);
}

// ---------------------------------------------------------------------------------------------
// In-place editing

double KROTextObject::editingSize() const
{
    // While a view is open, the size it was created with counts, so typing does not change the
    // size in mid-edit. Otherwise the edit size applies if set, and the point size after that.
    if (_editing && _editingViewSize > 0)
        return _editingViewSize;
    return _fontPointSizeForEdit > 0 ? _fontPointSizeForEdit : _fontPointSize;
}

double KROTextObject::editingSizeInView(const gfx::Rect& R) const
{
    // The size the view draws the text at: the fitted grid size in view units.
    const gfx::Size grid = KROTextLayout::microMToGridSize(_Rect.size);
    // The scale is taken along the writing direction. A grid width of 800 shown 200 units wide
    // gives 0.25, so a fitted size of 100 is edited at 25.
    const double s = _verticalText ? R.height() / grid.height : R.width() / grid.width;
    const double fit = _textStorage.isEmpty() ? 0 : fittedLayoutSize();
    const double size = fit * s;
    // Empty text has a fit of 0 and takes the fallback below. So does a grid side of 0, whose
    // division gives an infinite or undefined size.
    if (fit >= 5 && std::isfinite(size) && size > 0)
        return size;
    return _fontPointSizeForEdit > 0 ? _fontPointSizeForEdit : _fontPointSize;
}

QFont KROTextObject::editingFont(double s) const
{
    const QString name = getFontFullName(_fontFamily, _bold, _italic, nullptr, nullptr);
    const text::Font face = text::Font::createWithName(name, s);
    QFont font(face.familyName());
    // The face itself, never a synthetic bold or italic.
    for (const text::FontMember& member : text::Font::familyMembers(face.familyName()))
        if (member.name == face.name())
            font.setStyleName(member.style);
    // Fonts come in whole pixels only: the spacing stretches the advances to the unrounded size,
    // so that a line is as long as the page draws it (half a pixel is 5 % of a small text).
    const double size = std::max(1.0, s);
    // The size was raised to at least 1 above, so the pixel count is at least 1 and can be divided
    // by below.
    const int pixels = int(std::lround(size));
    font.setPixelSize(pixels);
    // The page puts kerning / 72 x size after every character. A font has one kind of spacing,
    // so with it the rounding is made up by the average advance.
    const double spacing = _kerning / 72.0 * size;
    // With a size of 10.4 the font gets 10 pixels. Without kerning the spacing becomes 104 %. With
    // kerning, 0.04 of the average character width is added to the absolute spacing. The metrics
    // are taken after setPixelSize, because they have to be those of the rounded font.
    if (spacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing,
                              spacing + (size / pixels - 1) * QFontMetricsF(font).averageCharWidth());
    else if (double(pixels) != size)
        font.setLetterSpacing(QFont::PercentageSpacing, 100.0 * size / pixels);
    // Pair kerning is switched off, so the advances differ from the plain ones only by the spacing
    // set above.
    font.setKerning(false);
    font.setUnderline(false);
    return font;
}

KROImplaceTextView* KROTextObject::editedTextView() const
{
    return _editedTextView.data();
}

gfx::Size KROTextObject::naturalSize() const
{
    // Measures in a scratch document, so an open editor is not disturbed. It has no margin;
    // callers add the view's margins themselves.
    QTextDocument document;
    document.setDocumentMargin(0);
    QTextOption option = document.defaultTextOption();
    option.setUseDesignMetrics(true);
    document.setDefaultTextOption(option);
    // An open view's own font is preferred, so the frame is computed from the same metrics the
    // view lays out with.
    document.setDefaultFont(_editedTextView ? _editedTextView->document()->defaultFont()
                                           : editingFont(editingSize()));
    document.setPlainText(_textStorage);
    // A width of -1 turns wrapping off, so the ideal width is that of the longest line as typed.
    document.setTextWidth(-1);
    return {document.idealWidth(), document.size().height()};
}

namespace {

QSize editingFrameSize(double width, double textHeight)
{
    // Rounded up: a frame a fraction narrower than the text wraps its last word onto a line the
    // frame has no room for. The height adds the margins above and below the text.
    return {int(std::ceil(width - 1e-6)), int(std::ceil(textHeight + 2 * KROImplaceTextView::kTextMargin - 1e-6))};
}

} // namespace

// Builds the editor over the text as the page shows it. The order matters: font and text go in
// first, then the view is measured and framed, and last the object switches to editing and listens
// for changes. The view has no parent yet and this class does not delete it, so the caller has to
// take it over.
KROImplaceTextView* KROTextObject::newEditingViewWithRect(const gfx::Rect& R)
{
    resolveLayoutSize(_fontPointSizeFor800DPI, _dispRatio, _textStorage, style(), _Rect);
    _editingViewSize = editingSizeInView(R);
    const double s = _editingViewSize;
    auto* view = new KROImplaceTextView();
    // At least one font size in each direction, so that an empty or tiny text still has room for
    // the cursor.
    const double fw = std::max(R.width(), s), fh = std::max(s, R.height());
    view->setEditingFrame(QRectF(R.minX(), R.minY(), fw, fh));

    const QFont font = editingFont(s);
    view->setFont(font);
    // Set on the document as well, because naturalSize reads the font from there.
    view->document()->setDefaultFont(font);
    QPalette palette = view->palette();
    // The editor shows the colour as the page view does, in sRGB.
    const gfx::Color c = _textColor.convertedTo(gfx::ColorSpace::sRGB()).value_or(_textColor);
    const QColor text = QColor::fromRgbF(float(c.component(0)), float(c.component(1)), float(c.component(2)),
                                         float(c.alpha()));
    palette.setColor(QPalette::Text, text);
    // A transparent background lets the page show through around the letters.
    palette.setColor(QPalette::Base, Qt::transparent);
    view->setPalette(palette);
    // Filled before textChanged is connected, so that this first text does not run through
    // textDidChange.
    view->setPlainText(_textStorage);
    view->setTextAlignment(_align);
    view->moveCursor(QTextCursor::End);

    _editedTextView = view; // the measure below uses the view's font
    gfx::Size n = naturalSize();
    const double w = std::max(n.width, s), h = std::max(n.height, s);
    // Centres the text in the frame and then steps left by the margin, so the letters and not the
    // frame's edge line up. With R at 10, a width of 100 and a text of 60, the letters start at
    // 30.
    double x = (fw - w) / 2 + R.minX() - KROImplaceTextView::kTextMargin;
    double width = w + 2 * KROImplaceTextView::kTextMargin;
    if (width < 5) {
        width += 5;
        // The extra 5 units go to the side away from the anchor: right for start, both sides for
        // centre, left for end.
        x -= _align == 1 ? 2.5 : _align == 2 ? 5 : 0;
    }
    const QSize size = editingFrameSize(width, h);
    const double y = R.minY() + (fh - size.height()) / 2;
    // The rounded size is the starting point for textDidChange, which moves the frame by the
    // difference in width.
    _prevEditingSize = {double(size.width()), double(size.height())};
    view->setMinimumSize(int(std::lround(s)), int(std::lround(s)));
    view->setEditingFrame(QRectF(QPointF(x, y), QSizeF(size)));

    // From here on drawObject leaves the text to the view, and editingSize answers with the view's
    // size.
    _editing = true;
    // Drops a connection left from an earlier view, which would otherwise go on writing its text
    // into this object.
    QObject::disconnect(_textChangedConnection);
    // The view is also the context object, so the connection ends with the view. If this object
    // goes first, its destructor disconnects.
    _textChangedConnection =
        QObject::connect(view, &QTextEdit::textChanged, view, [this, view] { textDidChange(view); });
    return view;
}

void KROTextObject::textDidChange(KROImplaceTextView* view)
{
    if (!view)
        return;
    // Stored directly and not through setText, so the object's rectangle keeps its old size while
    // typing. finalizeEditingView measures it at the end.
    _textStorage = view->toPlainText();
    const double s = editingSize();
    const gfx::Size n = naturalSize();
    const double h = std::max(n.height, s);
    double width = std::max(n.width, s) + 2 * KROImplaceTextView::kTextMargin;
    const QRectF frame = view->editingFrame();
    double x = frame.x();
    // Negative when the text grows. From 120 to 130 it is -10: an end-aligned frame moves left by
    // 10 and keeps its right edge, a centred one moves by 5, and a start-aligned one stays.
    const double change = _prevEditingSize.width - width;
    if (_align == 2)
        x += change;
    else if (_align == 1)
        x += change / 2;
    if (width < 5) {
        x -= _align == 1 ? 2.5 : _align == 2 ? 5 : 0;
        width += 5;
    }
    const double previousHeight = _prevEditingSize.height;
    const QSize size = editingFrameSize(width, h);
    _prevEditingSize = {double(size.width()), double(size.height())};
    // Saved across the frame change so that the new frame does not shift the view's base point.
    const gfx::Point base = view->basePoint();
    view->setEditingFrame(QRectF(QPointF(x, frame.y()), QSizeF(size)));
    view->setBasePoint(base);
    // A lower frame uncovers a strip of the parent that still shows the old editor, so the parent
    // is repainted.
    if (size.height() < previousHeight)
        if (QWidget* superview = view->parentWidget())
            superview->update();
}

void KROTextObject::finalizeEditingView(KROImplaceTextView* view)
{
    (void)view;
    // The editing state is cleared before the final measuring, so the object is back to normal
    // when the rectangle takes the size of the typed text. The view itself is only let go, not
    // deleted.
    _editing = false;
    _editingViewSize = 0;
    _firstEditing = false;
    QObject::disconnect(_textChangedConnection);
    _editedTextView = nullptr;
    adjustTextAreaAfterStyleChanged(_align, _verticalText);
}

// ---------------------------------------------------------------------------------------------
// Copies

std::unique_ptr<KROBaseObject> KROTextObject::newObjectForCopy() const
{
    return std::make_unique<KROTextObject>();
}

void KROTextObject::copyFieldsTo(KROBaseObject& target) const
{
    KROBaseObject::copyFieldsTo(target);
    // The cast is unchecked: the target has to be a text object, as newObjectForCopy makes it.
    auto& c = static_cast<KROTextObject&>(target);
    c._editing = _editing;
    c._firstEditing = _firstEditing;
    c._fontPointSize = _fontPointSize;
    c._fontPointSizeFor800DPI = _fontPointSizeFor800DPI;
    c._fontPointSizeForEdit = _fontPointSizeForEdit;
    c._verticalText = _verticalText;
    c._bold = _bold;
    c._italic = _italic;
    c._underLine = _underLine;
    c._kerning = _kerning;
    c._align = _align;
    c._dispRatio = _dispRatio;
    c._isUsedBold = _isUsedBold;
    c._isUsedItalic = _isUsedItalic;
    c._fontFamily = _fontFamily;
    c._textColor = _textColor;
    // A copy of its own, since each object owns its colour record.
    c._textColorRGB = _textColorRGB->copy();
    // The text comes last because setText measures it with the style and sizes copied above. A
    // text that was never shown is handed over without that step. The editing view and its
    // connection are not copied, even when _editing is.
    if (_dispRatio != 0)
        c.setText(_textStorage);
    else
        c.setTextNotCalc(_textStorage);
}

// ---------------------------------------------------------------------------------------------
// Archives

void KROTextObject::encodeWithCoder(KeyedArchiver& coder) const
{
    KROBaseObject::encodeWithCoder(coder);
    // The key names are the archive format and must match those in initWithCoder. Not every field
    // is taken back: loading sets _editing to false and derives _textColor from the colour record.
    coder.encodeBool(_editing, QStringLiteral("_editing"));
    coder.encodeBool(_firstEditing, QStringLiteral("_firstEditing"));
    // The text sits in a nested object under "string", which initWithCoder unpacks in the same
    // way.
    coder.encodeObjectWith(QStringLiteral("_textStorage"),
                           [&](KeyedArchiver& nested) { nested.encodeString(_textStorage, QStringLiteral("string")); });
    coder.encodeString(_fontFamily, QStringLiteral("_fontFamily"));
    coder.encodeFloat(float(_fontPointSize), QStringLiteral("_fontPointSize"));
    coder.encodeBool(_verticalText, QStringLiteral("_verticalText"));
    coder.encodeObjectWith(QStringLiteral("_textColor"), [&](KeyedArchiver& nested) {
        nested.encodeDouble(_textColor.component(0), QStringLiteral("red"));
        nested.encodeDouble(_textColor.component(1), QStringLiteral("green"));
        nested.encodeDouble(_textColor.component(2), QStringLiteral("blue"));
        nested.encodeDouble(_textColor.alpha(), QStringLiteral("alpha"));
    });
    coder.encodeObjectWith(QStringLiteral("_textColorRGB"),
                           [&](KeyedArchiver& nested) { _textColorRGB->encodeWithCoder(nested); });
    coder.encodeBool(_bold, QStringLiteral("_bold"));
    coder.encodeBool(_italic, QStringLiteral("_italic"));
    coder.encodeBool(_underLine, QStringLiteral("_underLine"));
    coder.encodeFloat(float(_kerning), QStringLiteral("_kerning"));
    coder.encodeInt32(qint32(_align), QStringLiteral("_align"));
    coder.encodeFloat(float(_fontPointSizeFor800DPI), QStringLiteral("_fontPointSizeFor800DPI"));
    coder.encodeFloat(float(_fontPointSizeForEdit), QStringLiteral("_fontPointSizeForEdit"));
    coder.encodeBool(_isUsedBold, QStringLiteral("_isUsedBold"));
    coder.encodeBool(_isUsedItalic, QStringLiteral("_isUsedItalic"));
}

void KROTextObject::encodeAsEditingFinished(KeyedArchiver& coder) const
{
    if (!_editing) {
        encodeWithCoder(coder);
        return;
    }
    // The object may still be in use by its editor, so the edit is ended in a copy and this one
    // stays untouched. The copy lives until the function returns, and "finished" only borrows it.
    const std::unique_ptr<KROObject> copied = copy();
    auto* finished = dynamic_cast<KROTextObject*>(copied.get());
    if (!finished) {
        encodeWithCoder(coder);
        return;
    }
    finished->_editing = false;
    finished->_editingViewSize = 0;
    finished->_firstEditing = false;
    finished->_editedTextView = nullptr;
    // Typing does not update the rectangle, so it is measured here for the text typed so far.
    // Otherwise the archive would pair the new text with the old size.
    finished->adjustTextAreaAfterStyleChanged(_align, _verticalText);
    finished->encodeWithCoder(coder);
}

std::unique_ptr<KROTextObject> KROTextObject::initWithCoder(const KeyedUnarchiver& coder)
{
    std::unique_ptr<KROTextObject> o(new KROTextObject(NoInit{}));
    o->decodeBaseFields(coder);
    // Replaces NaN and infinities from the archive with a usable value, since they would spread
    // through every later size calculation.
    const auto finite = [](float v, double fallback) { return std::isfinite(v) ? double(v) : fallback; };
    o->_editing = false; // no editing view survives an archive
    o->_firstEditing = coder.decodeBool(QStringLiteral("_firstEditing"));
    if (const KeyedUnarchiver* storage = coder.decodeObject(QStringLiteral("_textStorage")))
        o->_textStorage = storage->decodeString(QStringLiteral("string"));
    const QString name = coder.decodeString(QStringLiteral("_fontFamily"));
    o->_fontFamily = name.isEmpty() ? text::Font::userFontName() : name;
    const double point = finite(coder.decodeFloat(QStringLiteral("_fontPointSize")), 14.0);
    o->_fontPointSize = point;
    const bool vertical = coder.decodeBool(QStringLiteral("_verticalText"));
    std::unique_ptr<ColorRGB> rgb;
    if (const KeyedUnarchiver* c = coder.decodeObject(QStringLiteral("_textColorRGB")))
        rgb = ColorRGB::initWithCoder(*c);
    // An archive without a readable colour record gives black, so the record is present from here
    // on.
    if (!rgb)
        rgb = std::make_unique<ColorRGB>(0, 0, 0);
    o->_textColorRGB = rgb->copy();
    o->_textColor = o->colorFor(*rgb);
    // Held in locals because changeTextFont below overwrites the bold and italic fields from the
    // font.
    const bool bold = coder.decodeBool(QStringLiteral("_bold"));
    const bool italic = coder.decodeBool(QStringLiteral("_italic"));
    const bool underLine = coder.decodeBool(QStringLiteral("_underLine"));
    const double kerning = finite(coder.decodeFloat(QStringLiteral("_kerning")), 0);
    const long align = coder.decodeInt32(QStringLiteral("_align"));
    o->_fontPointSizeFor800DPI = finite(coder.decodeFloat(QStringLiteral("_fontPointSizeFor800DPI")), -1);
    o->_fontPointSizeForEdit = finite(coder.decodeFloat(QStringLiteral("_fontPointSizeForEdit")), -1);
    o->_isUsedBold = coder.decodeBool(QStringLiteral("_isUsedBold"));
    o->_isUsedItalic = coder.decodeBool(QStringLiteral("_isUsedItalic"));
    // Set directly before the replay, so that the first measuring already uses them and no step
    // sees a change of alignment or direction that would move the anchor.
    o->_align = align;
    o->_verticalText = vertical;
    o->_kerning = kerning;

    // The stored style again, so that the flags and the rectangle follow the installed fonts.
    o->changeTextFont(o->_fontFamily);
    // The point size equals the stored one, so the factor is 1 and the layout size keeps its
    // value. The call is there for the measuring.
    o->changeTextFontPoint(point);
    o->changeTextColor(*rgb);
    // Has to follow the font, which resets both styles. Each call drops a style the installed font
    // cannot show.
    o->changeTextBold(bold);
    o->changeTextItalic(italic);
    o->changeTextUnderline(underLine);
    o->changeTextKerning(kerning);
    o->changeTextDirection(vertical);
    o->changeTextAlignment(align);
    return o;
}

void KROTextObject::addDrawingState(DrawingState& state) const
{
    // Adds the fields that describe how the text looks, in a fixed order after those of the base
    // class. A new field that affects drawing belongs here too, or a change of it would go
    // unnoticed in the state.
    KROBaseObject::addDrawingState(state);
    state.flag(_editing);
    state.flag(_firstEditing);
    state.text(_textStorage);
    state.text(_fontFamily);
    for (double v : {_fontPointSize, _kerning, _fontPointSizeFor800DPI, _fontPointSizeForEdit, _dispRatio})
        state.number(v);
    state.flag(_verticalText);
    state.color(_textColor);
    state.color(_textColorRGB.get());
    for (bool v : {_bold, _italic, _underLine, _isUsedBold, _isUsedItalic})
        state.flag(v);
    state.integer(_align);
}

} // namespace lumora
