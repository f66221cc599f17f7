/*
 * Works out the size of a page's thumbnail, draws or accepts its picture, and posts a notification
 * when it is redrawn. The size must be set before a picture is drawn, since drawing is skipped
 * while either side is zero.
 */
#include "model/page/KROPageObject.h"
#include "model/page/KROPageThumbnails.h"

#include "foundation/utils/KROUtils.h"
#include "platform/NotificationCenter.h"
#include "platform/gfx/Image.h"

#include <atomic>
#include <cmath>

namespace lumora {

namespace {
constexpr double kThumbnailSide = 200;
// Shared by all pages and atomic, so it can be read and set from different threads.
std::atomic<bool> drawFirstThumbnails{true};
} // namespace

void setNewPagesDrawThumbnails(bool on) { drawFirstThumbnails.store(on); }

bool newPagesDrawThumbnails() { return drawFirstThumbnails.load(); }

void KROPageObject::setThumbnailSize()
{
    // Written as a negated comparison so that NaN is refused as well as zero and negative sizes.
    if (!(_whiteBaseSize.width > 0) || !(_whiteBaseSize.height > 0)) {
        _thumbnailSize = {};
        return;
    }
    const gfx::Rect fitted = KROUtils::CalcFittingRect(gfx::Rect(0, 0, kThumbnailSide, kThumbnailSide),
                                                       gfx::Rect(0, 0, _whiteBaseSize.width, _whiteBaseSize.height));
    // Rounds down to whole numbers: a fitted width of 141.4 is stored as 141.
    _thumbnailSize = {double(std::floor(float(fitted.size.width))), double(std::floor(float(fitted.size.height)))};
}

void KROPageObject::setThumbnailData()
{
    if (!(_thumbnailSize.width > 0) || !(_thumbnailSize.height > 0))
        return;
    _thumbnailData = thumbnailImageInRect(gfx::Rect(gfx::Point(), _thumbnailSize));
}

// Takes over a ready picture; the size is refreshed from the page and not from the image.
void KROPageObject::setThumbnailData(const gfx::Image& image)
{
    setThumbnailSize();
    _thumbnailData = image.copy();
}

void KROPageObject::thumbnailRedraw()
{
    setThumbnailData();
    if (_thumbnailData)
        NotificationCenter::defaultCenter().post(QStringLiteral("UpdateThumbnailNotification"),
                                                 QVariant::fromValue(this), {}, this);
}

} // namespace lumora
