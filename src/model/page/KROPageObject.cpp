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

QVariantMap mapValue(const QVariantMap& map, const char* key) { return map.value(QLatin1String(key)).toMap(); }
QString textValue(const QVariantMap& map, const char* key) { return map.value(QLatin1String(key)).toString(); }
QVariantList listValue(const QVariantMap& map, const char* key) { return map.value(QLatin1String(key)).toList(); }

double number(const QVariantMap& map, const char* key)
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
    if (setThumbnail && newPagesDrawThumbnails())
        setThumbnailData();
}

KROPageObject::~KROPageObject() = default;

void KROPageObject::initCommon()
{
    _undoMan = std::make_unique<KROUndoManager>(KROUndoManager::levelsFromSystemSettings());
    _bookColorSpace = newBookColorSpace(&_isBookColorSpaceFallback);
    if (const AppServices* services = AppServices::instance())
        _isDrawFinishArea = services->isDisplayMargin();
}

namespace {
thread_local const KROBookColorSpaceScope* innermostBookColorSpaceScope = nullptr;
} // namespace

KROBookColorSpaceScope::KROBookColorSpaceScope() : outer_(innermostBookColorSpaceScope)
{
    space_ = KROPageObject::newBookColorSpace(&fellBack_);
    innermostBookColorSpaceScope = this;
}

KROBookColorSpaceScope::~KROBookColorSpaceScope() { innermostBookColorSpaceScope = outer_; }

const KROBookColorSpaceScope* KROBookColorSpaceScope::current() { return innermostBookColorSpaceScope; }

gfx::ColorSpacePtr KROPageObject::newBookColorSpace(bool* fellBack)
{
    if (const KROBookColorSpaceScope* scope = KROBookColorSpaceScope::current()) {
        if (fellBack)
            *fellBack = scope->fellBack();
        return scope->space();
    }
    // Pages are drawn and exported in RGB: a profile that cannot serve there is no book space.
    gfx::ColorSpacePtr space = KROUtils::copyCurrentBookColorSpace(nullptr);
    const bool usable = space && space->model() == gfx::ColorSpace::Model::RGB;
    if (fellBack)
        *fellBack = !usable;
    return usable ? space : gfx::ColorSpace::sRGB();
}

double KROPageObject::pixelsToPageUnits(double pixels) const
{
    if (!(_dpi > 0))
        return 0;
    return KROUtils::convertMicroMUnitFrom(KROUtils::kUnitPixel, pixels, _dpi);
}

void KROPageObject::setPageInfo(const QVariantMap& info)
{
    if (info.isEmpty())
        return;
    const QVariantMap whiteBase = mapValue(info, "WhiteBase");
    _whiteBaseSize = gfx::sizeFromString(textValue(whiteBase, "Size"));
    _dpi = number(whiteBase, "DPI");
    const gfx::Point origin = gfx::pointFromString(textValue(whiteBase, "OriginCoord"));
    _originPoint = {pixelsToPageUnits(origin.x), pixelsToPageUnits(origin.y)};
    _descriptionOriginPoint = _originPoint;

    const QVariantMap pdf = mapValue(info, "PDFPageSize");
    _pdfPageSize = gfx::sizeFromString(textValue(pdf, "Size"));
    _pdfPageOffset = gfx::pointFromString(textValue(pdf, "Offset"));
    _finishAreaRect = gfx::rectFromString(textValue(info, "FinishArea"));

    _pageFileId = textValue(info, "DataFile_ID");
    _pageName = textValue(info, "Document_Name");
    _dataFileName = textValue(info, "DataFile_Name");
    _pageFilePath = textValue(info, "DataFile_FilePath");

    const QVariantMap adsorb = mapValue(info, "Adsorb");
    _leftAdsorb = number(adsorb, "Left");
    _rightAdsorb = number(adsorb, "Right");
    _topAdsorb = number(adsorb, "Top");
    _bottomAdsorb = number(adsorb, "Bottom");

    _wbLineArray = listValue(info, "WBLine");
    _wbQuadArray = listValue(info, "WBQuadrangle");
    _pdfLineArray = listValue(info, "PDFLine");
    _pdfQuadArray = listValue(info, "PDFQuadrangle");
    _fillAreaArray.clear();
    for (const QVariant& area : listValue(info, "FillArea"))
        _fillAreaArray.append(area.toString());
    _boxAreaArray = listValue(info, "BoxArea");
    _flipInfoArray = listValue(info, "Flip");
    _proofAreaArray = listValue(info, "Proof");

    _backColorArray.clear();
    for (qsizetype i = 0; i < _fillAreaArray.size(); ++i)
        _backColorArray.push_back(ColorRGB::whiteColorRGB());

    auto stops = [this](const QVariantList& values) {
        std::vector<double> positions;
        for (const QVariant& value : values)
            positions.push_back(pixelsToPageUnits(KROBookSpecReader::floatFromString(value.toString())));
        return positions;
    };
    _hGuideLineStopArray = stops(listValue(info, "HGuideLineStop"));
    _vGuideLineStopArray = stops(listValue(info, "VGuideLineStop"));

    calcScaleRatio(true, gfx::Rect(0, 0, 100, 100));
    setThumbnailSize();
}

QString KROPageObject::pageDataFilePath() const
{
    // Definition-relative paths begin with a separator.
    QString name = _pageFilePath;
    if (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    if (name.isEmpty())
        return {};
    return safeJoinPath(KROUtils::xmlRootFolderPath(), name, true).value_or(QString());
}

void KROPageObject::setBackColorArray(const std::vector<std::unique_ptr<ColorRGB>>& colors)
{
    std::vector<std::unique_ptr<ColorRGB>> result;
    for (qsizetype i = 0; i < _fillAreaArray.size(); ++i) {
        const size_t at = size_t(i);
        result.push_back(at < colors.size() && colors[at] ? colors[at]->copy() : ColorRGB::whiteColorRGB());
    }
    _backColorArray = std::move(result);
}

} // namespace lumora
