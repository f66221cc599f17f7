#include "model/page/KROPageObject.h"

#include "foundation/utils/KROUtils.h"
#include "objects/KROImageCacheServices.h"
#include "platform/gfx/Image.h"

#include <algorithm>
#include <cstring>

namespace lumora {

namespace {

// The quarter size the page draws its board at.
constexpr double kDrawBoardScale = 0.25;

} // namespace

void KROPageObject::setBoard(const std::optional<QString>& path) { setBoardRegistering(path, true); }

void KROPageObject::setBoardFirst(const std::optional<QString>& path) { setBoardRegistering(path, false); }

void KROPageObject::setBoardRegistering(const std::optional<QString>& path, bool registering)
{
    QString cached;
    if (path && !path->isEmpty()) {
        KROImageCacheServices* cache = KROImageCacheServices::instance();
        cached = cache ? cache->cachePath(*path) : *path;
    }
    // Only a board already shown is left alone; removing no board still records a step, so the
    // undo of a content replacement always finds one.
    if (!cached.isEmpty() && cached == _boardFilePath)
        return;
    const std::optional<QString> former =
        _boardFilePath.isEmpty() ? std::nullopt : std::optional<QString>(_boardFilePath);
    _boardFilePath = cached;
    std::shared_ptr<const gfx::Image> board;
    if (!_boardFilePath.isEmpty())
        board = KROUtils::newPreviewImage(_boardFilePath, false, true, std::nullopt, _bookColorSpace, nullptr, nullptr);
    {
        std::lock_guard lock(_drawBoardMutex);
        _boardImage = std::move(board);
        _drawBoardImage.reset();
    }
    if (!_boardImage)
        _boardFilePath.clear();
    if (!registering)
        return;
    registerUndo([this, former] { setBoard(former); });
    thumbnailRedraw();
}

std::shared_ptr<const gfx::Image> KROPageObject::getDrawBoardImage() const
{
    // A page-sized tiling scaled down costs a large fresh bitmap per page: only pages that are
    // drawn pay for it, when they are first drawn.
    std::lock_guard lock(_drawBoardMutex);
    if (!_drawBoardImage && _boardImage)
        _drawBoardImage = newDrawBoadImage(kDrawBoardScale);
    return _drawBoardImage;
}

std::unique_ptr<gfx::Image> KROPageObject::newDrawBoadImage(double scale) const
{
    if (!_boardImage)
        return nullptr;
    const int pageW = int(_whiteBaseSize.width);
    const int pageH = int(_whiteBaseSize.height);
    std::unique_ptr<gfx::Image> converted;
    const gfx::Image* tile = _boardImage.get();
    if (tile->format() != gfx::Image::Format::ARGB32) {
        converted = tile->toARGB32();
        tile = converted.get();
    }
    const int tileW = tile ? tile->width() : 0;
    const int tileH = tile ? tile->height() : 0;
    // The quarter the screen draws is two 2 x 2 box steps of the tiling. Where four divides the
    // page's and the tile's sides, each 4 x 4 block lies inside one tile, so the steps give the
    // same pixels run over the tile alone, tiled after: no page-sized bitmap is made.
    if (scale == 0.25 && tileW >= 8 && tileH >= 8 && tileW % 4 == 0 && tileH % 4 == 0 && pageW % 4 == 0 &&
        pageH % 4 == 0) {
        if (const std::unique_ptr<gfx::Image> small = KROUtils::newResizeCGImage(*tile, tileW * scale, tileH * scale))
            if (small->width() == tileW / 4 && small->height() == tileH / 4)
                return tiledBoard(*small, pageW / 4, pageH / 4);
    }
    std::unique_ptr<gfx::Image> tiled =
        tileW > 0 && tileH > 0 ? tiledBoard(*tile, pageW, pageH)
                               : gfx::Image::create(pageW, pageH, gfx::Image::Format::ARGB32, _boardImage->colorSpace());
    if (!tiled || scale == 1)
        return tiled;
    return KROUtils::newResizeCGImage(*tiled, pageW * scale, pageH * scale);
}

// Tiles start at the page's bottom-left corner: whole at the left and bottom edges, cut at the
// right and top. Pixels are copied as they are, so nothing is interpolated.
std::unique_ptr<gfx::Image> KROPageObject::tiledBoard(const gfx::Image& tile, int width, int height)
{
    // The tiles cover every pixel: clearing the bitmap first would only double the time it takes.
    std::unique_ptr<gfx::Image> tiled =
        gfx::Image::createUninitialized(width, height, gfx::Image::Format::ARGB32, tile.colorSpace());
    if (!tiled)
        return nullptr;
    const int tileW = tile.width();
    const int tileH = tile.height();
    for (int y = 0; y < height; ++y) {
        const int fromBottom = (height - 1 - y) % tileH;
        const uint8_t* source = tile.row(tileH - 1 - fromBottom);
        uint8_t* target = tiled->row(y);
        for (int x = 0; x < width; x += tileW) {
            const int run = std::min(tileW, width - x);
            std::memcpy(target + size_t(x) * 4, source, size_t(run) * 4);
        }
    }
    return tiled;
}

} // namespace lumora
