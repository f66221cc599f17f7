/*
 * Builds a page from its entry in the book definition and prepares the colour space it uses.
 * Construction sets up the undo manager and colours first, then reads the definition, and draws a
 * thumbnail last if asked to. Lengths given in pixels are converted with the page's own DPI, so
 * that value has to be read before them. A colour space scope on the same thread supplies its
 * stored result to each page made while it lives.
 */
#include "model/page/KROPageObject.h"

#include "model/page/KROBookColorSpaceScope.h"
#include "model/page/KROPageThumbnails.h"

#include "foundation/AppServices.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtils.h"
#include "model/bookspec/KROBookSpecReader.h"
#include "model/page/KROUndoManager.h"
#include "objects/KROGroupObject.h"
#include "objects/KROObject.h"
#include "platform/SafePath.h"

namespace lumora {

namespace {

// The keys come as literals: a page is made for every page of every book opened, and a key made
// from Latin-1 text would be allocated for each lookup.
QVariantMap mapValue(const QVariantMap& map, const QString& key) { return map.value(key).toMap(); }
QString textValue(const QVariantMap& map, const QString& key) { return map.value(key).toString(); }
QVariantList listValue(const QVariantMap& map, const QString& key) { return map.value(key).toList(); }

// The value passes through text, so a number stored as a string and one stored as a number are
// parsed alike.
double number(const QVariantMap& map, const QString& key)
{
    return KROBookSpecReader::floatFromString(textValue(map, key));
}

} // namespace

KROPageObject::KROPageObject() { initCommon(); }

KROPageObject::KROPageObject(qint64 pageNum, const QVariantMap& pageInfo, KROAlbumObject* owner, bool setThumbnail)
{
    initCommon();
    _owner = owner;
    _pageNum = pageNum;
    _oldPageNum = pageNum;
    setPageInfo(pageInfo);
    // Needs both the caller's wish and the general switch; otherwise the page starts without this
    // step.
    if (setThumbnail && newPagesDrawThumbnails())
        setThumbnailData();
}

KROPageObject::~KROPageObject() = default;

void KROPageObject::initCommon()
{
    _undoMan = std::make_unique<KROUndoManager>(KROUndoManager::levelsFromSystemSettings());
    _bookColorSpace = newBookColorSpace(&_isBookColorSpaceFallback, &_colorsColorSpace);
    // Without application services the member keeps its initial value.
    if (const AppServices* services = AppServices::instance())
        _isDrawFinishArea = services->isDisplayMargin();
}

namespace {
// One pointer per thread, so a scope has no effect on pages made by other threads.
thread_local const KROBookColorSpaceScope* innermostBookColorSpaceScope = nullptr;
} // namespace

KROBookColorSpaceScope::KROBookColorSpaceScope() : outer_(innermostBookColorSpaceScope)
{
    // Must come before the scope registers itself: newBookColorSpace asks for the current scope
    // and would otherwise get this one's still empty space. An inner scope thus takes over the
    // outer one's result without reading the profile.
    space_ = KROPageObject::newBookColorSpace(&fellBack_, &colorsSpace_);
    innermostBookColorSpaceScope = this;
}

// Restores the scope that was current before. Scopes therefore have to end in reverse order on the
// thread that made them, as local variables do.
KROBookColorSpaceScope::~KROBookColorSpaceScope() { innermostBookColorSpaceScope = outer_; }

const KROBookColorSpaceScope* KROBookColorSpaceScope::current() { return innermostBookColorSpaceScope; }

gfx::ColorSpacePtr KROPageObject::newBookColorSpace(bool* fellBack, gfx::ColorSpacePtr* colorsSpace)
{
    if (const KROBookColorSpaceScope* scope = KROBookColorSpaceScope::current()) {
        if (fellBack)
            *fellBack = scope->fellBack();
        if (colorsSpace)
            *colorsSpace = scope->colorsSpace();
        return scope->space();
    }
    // Pages are drawn and exported in RGB: a profile that cannot serve there is no book space.
    gfx::ColorSpacePtr space = KROUtils::copyCurrentBookColorSpace(nullptr);
    // An RGB profile serves as both spaces. With a CMYK profile the page space is sRGB and
    // fellBack is true, but colorsSpace stays CMYK. With no profile both are sRGB and fellBack is
    // true.
    const bool usable = space && space->model() == gfx::ColorSpace::Model::RGB;
    if (fellBack)
        *fellBack = !usable;
    // The user's colours still print through a grey or CMYK profile.
    if (colorsSpace)
        *colorsSpace = space ? space : gfx::ColorSpace::sRGB();
    return usable ? space : gfx::ColorSpace::sRGB();
}

double KROPageObject::pixelsToPageUnits(double pixels) const
{
    // Written as a negation so that a DPI that is not a number ends here too, along with zero and
    // negative ones.
    if (!(_dpi > 0))
        return 0;
    return KROUtils::convertMicroMUnitFrom(KROUtils::kUnitPixel, pixels, _dpi);
}

void KROPageObject::setPageInfo(const QVariantMap& info)
{
    // An empty definition changes nothing, so values from an earlier call stay.
    if (info.isEmpty())
        return;
    const QVariantMap whiteBase = mapValue(info, QStringLiteral("WhiteBase"));
    _whiteBaseSize = gfx::sizeFromString(textValue(whiteBase, QStringLiteral("Size")));
    // Read before the origin here and the guide lines further down, since pixelsToPageUnits uses
    // it; a zero DPI would turn them all into 0.
    _dpi = number(whiteBase, QStringLiteral("DPI"));
    const gfx::Point origin = gfx::pointFromString(textValue(whiteBase, QStringLiteral("OriginCoord")));
    _originPoint = {pixelsToPageUnits(origin.x), pixelsToPageUnits(origin.y)};
    _descriptionOriginPoint = _originPoint;

    const QVariantMap pdf = mapValue(info, QStringLiteral("PDFPageSize"));
    _pdfPageSize = gfx::sizeFromString(textValue(pdf, QStringLiteral("Size")));
    _pdfPageOffset = gfx::pointFromString(textValue(pdf, QStringLiteral("Offset")));
    _finishAreaRect = gfx::rectFromString(textValue(info, QStringLiteral("FinishArea")));

    _pageFileId = textValue(info, QStringLiteral("DataFile_ID"));
    _pageName = textValue(info, QStringLiteral("Document_Name"));
    _dataFileName = textValue(info, QStringLiteral("DataFile_Name"));
    _pageFilePath = textValue(info, QStringLiteral("DataFile_FilePath"));

    const QVariantMap adsorb = mapValue(info, QStringLiteral("Adsorb"));
    _leftAdsorb = number(adsorb, QStringLiteral("Left"));
    _rightAdsorb = number(adsorb, QStringLiteral("Right"));
    _topAdsorb = number(adsorb, QStringLiteral("Top"));
    _bottomAdsorb = number(adsorb, QStringLiteral("Bottom"));

    _wbLineArray = listValue(info, QStringLiteral("WBLine"));
    _wbQuadArray = listValue(info, QStringLiteral("WBQuadrangle"));
    _pdfLineArray = listValue(info, QStringLiteral("PDFLine"));
    _pdfQuadArray = listValue(info, QStringLiteral("PDFQuadrangle"));
    _fillAreaArray.clear();
    for (const QVariant& area : listValue(info, QStringLiteral("FillArea")))
        _fillAreaArray.append(area.toString());
    _boxAreaArray = listValue(info, QStringLiteral("BoxArea"));
    _flipInfoArray = listValue(info, QStringLiteral("Flip"));
    _proofAreaArray = listValue(info, QStringLiteral("Proof"));

    // One white entry per fill area: the two arrays run in parallel, and setBackColorArray keeps
    // their lengths equal.
    _backColorArray.clear();
    for (qsizetype i = 0; i < _fillAreaArray.size(); ++i)
        _backColorArray.push_back(ColorRGB::whiteColorRGB());

    auto stops = [this](const QVariantList& values) {
        std::vector<double> positions;
        for (const QVariant& value : values)
            positions.push_back(pixelsToPageUnits(KROBookSpecReader::floatFromString(value.toString())));
        return positions;
    };
    _hGuideLineStopArray = stops(listValue(info, QStringLiteral("HGuideLineStop")));
    _vGuideLineStopArray = stops(listValue(info, QStringLiteral("VGuideLineStop")));

    calcScaleRatio(true, gfx::Rect(0, 0, 100, 100));
    setThumbnailSize();
}

QString KROPageObject::pageDataFilePath() const
{
    // Definition-relative paths begin with a separator.
    QString name = _pageFilePath;
    // Only one separator is taken off, so "/pages/a" becomes "pages/a" and "/" alone yields an
    // empty path.
    if (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    if (name.isEmpty())
        return {};
    // A name that safeJoinPath refuses also gives an empty path, so callers have to expect one.
    return safeJoinPath(KROUtils::xmlRootFolderPath(), name, true).value_or(QString());
}

void KROPageObject::setBackColorArray(const std::vector<std::unique_ptr<ColorRGB>>& colors)
{
    std::vector<std::unique_ptr<ColorRGB>> result;
    for (qsizetype i = 0; i < _fillAreaArray.size(); ++i) {
        const size_t at = size_t(i);
        // With three fill areas, five given colours are cut to the first three, while a single one
        // is followed by two whites. A null entry becomes white as well.
        result.push_back(at < colors.size() && colors[at] ? colors[at]->copy() : ColorRGB::whiteColorRGB());
    }
    // Assigned only after all copies are made, so the page's own array may be passed in.
    _backColorArray = std::move(result);
}

} // namespace lumora
