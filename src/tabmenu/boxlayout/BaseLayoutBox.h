#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace lumora {

class KROPageObject;

// What a preview needs of the active page, copied on the main thread so that preview threads
// never read the page itself.
struct BoxLayoutPage {
    QVariantList boxAreas;   // the page's box areas (getBoxAreaArray)
    QSizeF pageSize;         // the page's pixel size
    QSizeF maxPageSize;      // the book's largest page size; empty when unknown
    qint64 pageNum = -1;

    static BoxLayoutPage fromPage(const KROPageObject& page, const QSizeF& maxPageSize);
};

// The preview maker of one box layout: four small pictures of the layout as it would sit on the
// active page, one per flip combination (index 2 x top-bottom + left-right), all made in one pass
// so that flipping only chooses another picture. The longer side of the book's largest page maps
// to 100 points.
//
// Previews are made on a preview thread and drawn on the main thread: a finished set is published
// whole under the maker's lock, so a drawing pass sees either no previews or all four.
class BaseLayoutBox {
public:
    struct Element {
        QRectF rect;   // preview points, y down from the top of the draw area
        float degree = 0;
    };
    // One finished pass; `images` is empty when the draw area was the zero rectangle.
    struct Previews {
        QRectF drawArea;
        double ratio = 0;
        qreal deviceRatio = 1; // the images have that many pixels per preview point
        std::array<QList<Element>, 4> elements;
        QList<QImage> images;
    };

    BaseLayoutBox();
    ~BaseLayoutBox();
    BaseLayoutBox(const BaseLayoutBox&) = delete;
    BaseLayoutBox& operator=(const BaseLayoutBox&) = delete;

    // The layout's box-area id ("information" / "boxid") and a copy of the layout (empty for none).
    void setBoxInfo(const QVariantMap* boxInfo);
    QString layoutBoxId() const;
    QVariantMap boxInfo() const;
    // An id and a layout.
    bool isUsableBox() const;
    // Whether the layout fits a page with these box areas: the area of its id (letters in any
    // case) takes at least one of its boxes with a rectangle other than the zero rectangle.
    bool isVisible(const QVariantList& boxAreas) const;

    // Makes the four previews for the page on the pixels of a screen of that device pixel ratio
    // and publishes them.
    void makeBoxImage(const BoxLayoutPage& page, qreal deviceRatio = 1);
    bool isMakeImage() const;
    // The device pixel ratio the previews were made for; 0 without previews.
    qreal imageRatio() const;
    void resetLayoutBoxImage();
    // The current flip combination's preview; null without previews.
    QImage layoutBoxImage() const;
    QList<Element> boxInfoArray() const;
    // The previews' size in preview points; (0, 0) without previews.
    QSizeF size() const;
    std::shared_ptr<const Previews> previews() const;

    bool verticalReverse() const { return verticalReverse_.load(); }
    void setVerticalReverse(bool on) { verticalReverse_.store(on); }
    bool horizontalReverse() const { return horizontalReverse_.load(); }
    void setHorizontalReverse(bool on) { horizontalReverse_.store(on); }
    int combinationIndex() const { return 2 * int(verticalReverse()) + int(horizontalReverse()); }

    // The preview of one combination, drawn from its elements (white ground, the box picture at
    // 0.8 opacity in each box, a dark grey frame).
    static QImage drawBoxElements(const QList<Element>& elements, const QSize& size, qreal deviceRatio = 1);

private:
    mutable std::mutex lock_;
    QString layoutBoxId_;
    QVariantMap boxInfo_;
    std::shared_ptr<const Previews> previews_;
    std::atomic<bool> verticalReverse_{false};
    std::atomic<bool> horizontalReverse_{false};
};

} // namespace lumora
