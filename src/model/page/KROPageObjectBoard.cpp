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
    // The tiles cover every pixel: clearing the page-sized bitmap first would only double the
    // time it takes.
    std::unique_ptr<gfx::Image> tiled =
        tileW > 0 && tileH > 0
            ? gfx::Image::createUninitialized(pageW, pageH, gfx::Image::Format::ARGB32, _boardImage->colorSpace())
            : gfx::Image::create(pageW, pageH, gfx::Image::Format::ARGB32, _boardImage->colorSpace());
    if (!tiled)
        return nullptr;
    if (tileW > 0 && tileH > 0) {
        // Tiles start at the page's bottom-left corner: whole at the left and bottom edges, cut at
        // the right and top. Pixels are copied as they are, so nothing is interpolated.
        for (int y = 0; y < pageH; ++y) {
            const int fromBottom = (pageH - 1 - y) % tileH;
            const uint8_t* source = tile->row(tileH - 1 - fromBottom);
            uint8_t* target = tiled->row(y);
            for (int x = 0; x < pageW; x += tileW) {
                const int run = std::min(tileW, pageW - x);
                std::memcpy(target + size_t(x) * 4, source, size_t(run) * 4);
            }
        }
    }
    if (scale == 1)
        return tiled;
    return KROUtils::newResizeCGImage(*tiled, pageW * scale, pageH * scale);
}

} // namespace lumora
