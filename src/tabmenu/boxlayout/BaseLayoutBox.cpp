/*
 * Turns a parsed box layout into four preview pictures, one per flip combination. setBoxInfo
 * stores the layout and its id, isVisible tests whether the layout places a box on a page, and
 * makeBoxImage computes the scaled boxes, draws them and publishes the finished set. The readers
 * then pick a picture by the current flip flags. One mutex guards the layout, the id and the
 * published set; it is held only for copies and swaps, so the slow work runs outside it and
 * readers keep the old set until the new one is complete.
 */
#include "tabmenu/boxlayout/BaseLayoutBox.h"

#include "foundation/extensions/ImageExtensions.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxTemplate.h"
#include "platform/gfx/Geometry.h"

#include <QPainter>

#include <cmath>

namespace lumora {

namespace {

const QString kInformation = QStringLiteral("information");
const QString kBoxId = QStringLiteral("boxid");

// Only the exact all-zero rectangle counts; an empty rectangle at another origin is still taken as
// placed.
bool isZeroRect(const gfx::Rect& r)
{
    return r.origin.x == 0 && r.origin.y == 0 && r.size.width == 0 && r.size.height == 0;
}

// The box picture, or a plain tint when the shared data folder lacks it.
QImage boxPicture()
{
    // The static is initialised once, even when several preview threads arrive together, and later
    // calls return cheap shared copies of it.
    static const QImage picture = [] {
        QImage image = ImageExtensions::imageNamed(QStringLiteral("layoutbox"));
        if (image.isNull()) {
            image = QImage(16, 16, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(201, 216, 234));
        }
        return image;
    }();
    return picture;
}

} // namespace

BoxLayoutPage BoxLayoutPage::fromPage(const KROPageObject& page, const QSizeF& maxPageSize)
{
    BoxLayoutPage copy;
    copy.boxAreas = page.getBoxAreaArray();
    copy.pageSize = QSizeF(page.getPageWidth(), page.getPageHeight());
    copy.maxPageSize = maxPageSize;
    copy.pageNum = page.getPageNum();
    return copy;
}

BaseLayoutBox::BaseLayoutBox() = default;
BaseLayoutBox::~BaseLayoutBox() = default;

void BaseLayoutBox::setBoxInfo(const QVariantMap* boxInfo)
{
    const std::lock_guard<std::mutex> guard(lock_);
    // A null pointer clears the layout. An absent id gives a null string rather than an empty one,
    // and isUsableBox relies on that difference.
    boxInfo_ = boxInfo ? *boxInfo : QVariantMap();
    const QVariant id = boxInfo_.value(kInformation).toMap().value(kBoxId);
    layoutBoxId_ = id.isValid() ? id.toString() : QString();
}

QString BaseLayoutBox::layoutBoxId() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return layoutBoxId_;
}

QVariantMap BaseLayoutBox::boxInfo() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return boxInfo_;
}

bool BaseLayoutBox::isUsableBox() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return !layoutBoxId_.isNull() && !boxInfo_.isEmpty();
}

bool BaseLayoutBox::isVisible(const QVariantList& boxAreas) const
{
    // boxInfo and layoutBoxId lock for themselves. The mutex is not recursive, so this method must
    // not hold it while calling them.
    const QVariantMap info = boxInfo();
    const std::optional<QVariantList> mounts = KROBoxTemplate::getBoxAreaWithId(boxAreas, layoutBoxId());
    if (!mounts)
        return false;
    const QVariantMap placed = KROBoxTemplate::getBoxLocates(info, *mounts, false, false);
    for (const QVariant& list : placed)
        for (const QVariant& entry : list.toList())
            if (!isZeroRect(gfx::rectFromString(entry.toMap().value(QStringLiteral("box_rect")).toString())))
                return true;
    return false;
}

void BaseLayoutBox::makeBoxImage(const BoxLayoutPage& page, qreal deviceRatio)
{
    const QVariantMap info = boxInfo();
    auto made = std::make_shared<Previews>();
    made->deviceRatio = deviceRatio > 0 ? deviceRatio : 1;
    QVariantList mounts;
    if (const std::optional<QVariantList> found = KROBoxTemplate::getBoxAreaWithId(page.boxAreas, layoutBoxId())) {
        mounts = *found;
        const gfx::Rect all = KROBoxTemplate::getAllBoxMountArea(mounts);
        // Without a matching area the draw area stays the zero rectangle, and the set is published
        // later with no images.
        made->drawArea = QRectF(all.minX(), all.minY(), all.width(), all.height());
    }
    // Without the book's largest page (none known, or an empty size) the page's own size.
    QSizeF scaleSize = page.maxPageSize;
    if (!(scaleSize.width() > 0 && scaleSize.height() > 0))
        scaleSize = page.pageSize;
    // The smaller factor keeps both sides within 100 points: for a largest page of 2000 x 4000 the
    // factors are 0.05 and 0.025, so 0.025 is used and the page maps to 50 x 100. With no usable
    // size the ratio stays 0, which ends in no images.
    if (scaleSize.width() > 0 && scaleSize.height() > 0)
        made->ratio = std::min(100.0 / scaleSize.width(), 100.0 / scaleSize.height());
    const double scale = made->ratio;
    for (int tb = 0; tb < 2; ++tb) {
        for (int lr = 0; lr < 2; ++lr) {
            // The slot number must match combinationIndex: top-bottom flip alone is slot 2,
            // left-right alone is slot 1, both are slot 3.
            QList<Element>& elements = made->elements[size_t(2 * tb + lr)];
            const QVariantMap placed = KROBoxTemplate::getBoxLocates(info, mounts, lr != 0, tb != 0);
            for (const QVariant& list : placed) {
                for (const QVariant& value : list.toList()) {
                    const QVariantMap entry = value.toMap();
                    const gfx::Rect r = gfx::rectFromString(entry.value(QStringLiteral("box_rect")).toString());
                    if (isZeroRect(r))
                        continue;
                    // Box positions are made relative to the draw area before scaling, because the
                    // picture covers only that area and not the whole page.
                    elements.append({QRectF((r.minX() - made->drawArea.x()) * scale,
                                            (r.minY() - made->drawArea.y()) * scale, r.width() * scale,
                                            r.height() * scale),
                                     entry.value(QStringLiteral("box_degree")).toFloat()});
                }
            }
        }
    }
    if (made->drawArea != QRectF(0, 0, 0, 0)) {
        // Rounding down can reach zero: a strip 0.8 points high gives height 0, so no image is
        // drawn although the set still counts as made.
        const QSize size(int(std::floor(float(made->drawArea.width() * scale))),
                         int(std::floor(float(made->drawArea.height() * scale))));
        if (size.width() > 0 && size.height() > 0)
            for (const QList<Element>& elements : made->elements)
                made->images.append(drawBoxElements(elements, size, made->deviceRatio));
    }
    const std::lock_guard<std::mutex> guard(lock_);
    previews_ = std::move(made);
}

QImage BaseLayoutBox::drawBoxElements(const QList<Element>& elements, const QSize& size, qreal deviceRatio)
{
    // The bitmap is sized in device pixels but painted in points: 60 x 40 at ratio 2 gives 120 x
    // 80 pixels, while the element rectangles stay unchanged.
    QImage image((QSizeF(size) * deviceRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(deviceRatio);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QImage picture = boxPicture();
    const QPen frame(QColor::fromRgbF(1.0f / 3, 1.0f / 3, 1.0f / 3), 1);
    for (const Element& e : elements) {
        p.save();
        // Moving the origin to the box centre first makes the rotation turn the box about its own
        // middle; the local rectangle is therefore centred on zero.
        p.translate(e.rect.center());
        p.rotate(e.degree);
        const QRectF local(-e.rect.width() / 2, -e.rect.height() / 2, e.rect.width(), e.rect.height());
        p.setOpacity(0.8);
        p.drawImage(local, picture);
        p.setOpacity(1.0);
        p.setPen(frame);
        p.setBrush(Qt::NoBrush);
        p.drawRect(local);
        p.restore();
    }
    return image;
}

bool BaseLayoutBox::isMakeImage() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return previews_ != nullptr;
}

void BaseLayoutBox::resetLayoutBoxImage()
{
    const std::lock_guard<std::mutex> guard(lock_);
    previews_.reset();
}

std::shared_ptr<const BaseLayoutBox::Previews> BaseLayoutBox::previews() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return previews_;
}

QImage BaseLayoutBox::layoutBoxImage() const
{
    const std::shared_ptr<const Previews> made = previews();
    // The local shared pointer keeps this set alive even if another thread resets or replaces it
    // meanwhile. A set without images also gives a null picture here.
    if (!made || made->images.size() != 4)
        return QImage();
    return made->images[combinationIndex()];
}

QList<BaseLayoutBox::Element> BaseLayoutBox::boxInfoArray() const
{
    const std::shared_ptr<const Previews> made = previews();
    // The elements are available even when the set has no images, unlike the picture and the size.
    return made ? made->elements[size_t(combinationIndex())] : QList<Element>();
}

QSizeF BaseLayoutBox::size() const
{
    const std::shared_ptr<const Previews> made = previews();
    return made && made->images.size() == 4 ? made->images.front().deviceIndependentSize() : QSizeF(0, 0);
}

qreal BaseLayoutBox::imageRatio() const
{
    const std::shared_ptr<const Previews> made = previews();
    return made ? made->deviceRatio : 0;
}

} // namespace lumora
