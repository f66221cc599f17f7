#include "model/KROPageObject.h"

#include "foundation/utils/KROUtils.h"
#include "objects/KROImageCacheServices.h"
#include "platform/gfx/Image.h"

namespace lumora {

void KROPageObject::setBoard(const std::optional<QString>& path)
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
    _boardImage.reset();
    _drawBoardImage.reset();
    if (!_boardFilePath.isEmpty())
        _boardImage = KROUtils::newPreviewImage(_boardFilePath, false, true, std::nullopt, _bookColorSpace, nullptr,
                                                nullptr);
    if (!_boardImage)
        _boardFilePath.clear();
    registerUndo([this, former] { setBoard(former); });
    thumbnailRedraw();
}

} // namespace lumora
