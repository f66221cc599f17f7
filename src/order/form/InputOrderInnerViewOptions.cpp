// The order form body's optional items: rows from "GET_OPTIONS", their subtotal and pictures.
#include "foundation/utils/KROUtilsUnits.h"
#include "order/form/InputOrderInnerBottomView.h"
#include "order/form/InputOrderInnerView.h"
#include "order/form/LOROrderFormCommands.h"
#include "order/form/OrderFormSupport.h"
#include "order/form/OrderOptionPictures.h"
#include "order/wizard/OrderOptionalItem.h"
#include "platform/NotificationCenter.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace lumora {

using orderform::text;

namespace {

// Option-area geometry, in the area's own coordinates (the block's margin is 20).
constexpr int kNameX = 16;
// The columns leave fixed room: a name wrapped at 186 from x 16 ends at 202, just before the
// number box at 204.
constexpr int kPopX = 204;
constexpr int kPriceX = 274;
constexpr int kAreaWidth = 580;
constexpr int kNameWrap = 186;
constexpr int kRowHeight = 28;
constexpr int kLineHeight = 17;
// Room the layout keeps for the rows before the block grows.
constexpr int kReservedRows = 3;
// Its x also limits the captions, which end 10 short of the picture. Its y is 0 because the frame
// is moved down once the end of the link label is known.
const QRect kPictureFrame(360, 0, 200, 150);

// Copies the caption's font and fixes 12 pixels, so the rows keep the caption's family whatever
// size the caption has.
QFont nameFont(const QLabel* subtotalCaption)
{
    QFont font = subtotalCaption->font();
    font.setPixelSize(12);
    return font;
}

} // namespace

// Works out the rows from measured widths alone and touches no widget; tops start at 0 and the
// caller adds its own offset. For a name wider than kNameWrap the whole part of the width is
// divided by 186 and rounded up: 400 gives 2 full lines and a rest of 28, so 3 lines. The two
// extra lines add 34, so as the first row it is 62 high, with the name at 11, the number box at 23
// and the price at 28. neededHeight may be null.
std::vector<InputOrderInnerView::RowPlacement> InputOrderInnerView::placeRows(const std::vector<double>& nameWidths,
                                                                              int* neededHeight)
{
    std::vector<RowPlacement> rows;
    int cursor = 0;
    for (const double width : nameWidths) {
        RowPlacement row;
        const qint64 whole = qint64(std::floor(width));
        if (width > kNameWrap)
            row.lines = int(whole / kNameWrap + (whole % kNameWrap != 0 ? 1 : 0));
        const int extra = kLineHeight * (row.lines - 1);
        row.nameTop = cursor + (kRowHeight - kLineHeight);
        row.nameHeight = kLineHeight * row.lines;
        row.nameWidth = row.lines > 1 ? kNameWrap : int(std::ceil(width)) + 11;
        // Half of the extra height goes to the number box and the price, so both stand at the
        // middle of a wrapped name instead of beside its first line.
        row.popTop = cursor + (kRowHeight - 26) + 4 + extra / 2;
        row.priceTop = cursor + (kRowHeight - kLineHeight) + extra / 2;
        cursor += kRowHeight + extra;
        rows.push_back(row);
    }
    if (neededHeight)
        *neededHeight = cursor;
    return rows;
}

// Lays the block out from top to bottom, because the place of the rows depends on the wrapped
// description and the place of the subtotal on the rows. Rows are appended to _optionalItemArray
// without clearing it, so the method expects that array to be empty.
void InputOrderInnerView::createOptionalItems()
{
    _optSubtotalLbl->setText(text("STR_ORDER_INPUT_OPTION_SUBTOTAL_LBL"));
    _optSubtotalPriceLbl->setText(QStringLiteral("0") + text("STR_ORDER_INPUT_OPTION_PRICE_LBL"));

    // Fixed captions first; rows start under the link label.
    _optItemsLbl->setGeometry(0, 0, kPictureFrame.x() - 10, 20);
    const int dscHeight = std::max(17, _optDscLbl->heightForWidth(kPictureFrame.x() - 10));
    _optDscLbl->setGeometry(0, 24, kPictureFrame.x() - 10, dscHeight);
    _optDscLinkLbl->setGeometry(0, 24 + dscHeight + 4, _optDscLinkLbl->sizeHint().width(), 17);
    const int rowsTop = _optDscLinkLbl->geometry().bottom() + 1;

    QVariantMap reply;
    int result = 1;
    // The start value 1 forces the first request, and 1 as a result asks for another. Any other
    // result but 0 leaves the list empty, and the block is still laid out with its captions and a
    // zero subtotal.
    while (result == 1)
        result = LOROrderFormCommands::getOptions(QString(), &reply);
    std::vector<QVariantMap> items;
    if (result == 0) {
        _optionalInfoArray = reply.value(QStringLiteral("optItemInfoArray")).toList();
        for (const QVariant& item : _optionalInfoArray)
            items.push_back(item.toMap());
        // Options with equal numbers keep the order of the reply, and a missing number sorts as 0.
        // From here on an index means a place in this sorted list, while _optionalInfoArray stays
        // in reply order.
        std::stable_sort(items.begin(), items.end(), [](const QVariantMap& a, const QVariantMap& b) {
            return a.value(QStringLiteral("optSortNo")).toLongLong() < b.value(QStringLiteral("optSortNo")).toLongLong();
        });
        _optDefaultImgUrl = reply.value(QStringLiteral("optDefImgUrl")).toString();
    }

    const QFont font = nameFont(_optSubtotalLbl);
    // The widths must be measured with the font the labels get below, or the line count would not
    // fit the wrapping.
    const QFontMetricsF metrics(font);
    std::vector<double> widths;
    for (const QVariantMap& item : items)
        widths.push_back(metrics.horizontalAdvance(item.value(QStringLiteral("optName")).toString()));
    int needed = 0;
    const std::vector<RowPlacement> placements = placeRows(widths, &needed);
    const int available = kRowHeight * kReservedRows;
    // Three single-line rows need exactly 84 and still fit; a fourth makes 112 and sets the flag,
    // without which viewScrolled leaves the picture where it is.
    _isOptionAreaExpanded = needed > available;

    for (size_t i = 0; i < items.size(); ++i) {
        const QVariantMap& item = items[i];
        const RowPlacement& place = placements[i];
        const bool linked = !item.value(QStringLiteral("optImgUrl")).toString().isEmpty();
        auto row = std::make_unique<OrderOptionalItem>();
        row->setItemInfoDic(item);

        auto* name = new QLabel(_optionArea);
        name->setObjectName(QStringLiteral("optName%1").arg(i));
        name->setFont(font);
        name->setWordWrap(place.lines > 1);
        const QString title = item.value(QStringLiteral("optName")).toString();
        if (linked)
            orderform::setLinkText(name, title);
        else
            name->setText(title);
        name->setGeometry(kNameX, rowsTop + place.nameTop, place.nameWidth, place.nameHeight);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        name->show();
        // Called for a row without a picture too, with null, so the calls match the rows one for
        // one.
        _bottomView->addLinkLbl(linked ? name : nullptr);
        row->setNameLbl(name);

        auto* pop = new QComboBox(_optionArea);
        pop->setObjectName(QStringLiteral("optNumPop%1").arg(i));
        // Bounds the number of entries whatever the reply says. A maximum of 5 gives the six
        // entries 0 to 5; a missing or negative one leaves just 0.
        const qint64 max = std::clamp<qint64>(item.value(QStringLiteral("optMaxCopyCnt")).toLongLong(), 0, 999);
        for (qint64 n = 0; n <= max; ++n)
            pop->addItem(QString::number(n), n);
        pop->setCurrentIndex(0);
        pop->setGeometry(kPopX, rowsTop + place.popTop, 65, 26);
        // Connected after the filling, because adding the first entry already changes the current
        // index and would post a subtotal for a row that is not yet in the array.
        connect(pop, qOverload<int>(&QComboBox::currentIndexChanged), this, &InputOrderInnerView::changeOptionSubtotal);
        pop->show();
        row->setNumPop(pop);

        auto* price = new QLabel(KROUtilsUnits::priceString(item.value(QStringLiteral("optUnitprice")).toLongLong(), false)
                                     + text("STR_ORDER_INPUT_OPTION_PRICE_LBL"),
                                 _optionArea);
        price->setObjectName(QStringLiteral("optUnitPrice%1").arg(i));
        price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        price->setGeometry(kPriceX, rowsTop + place.priceTop, 80, kLineHeight);
        price->show();
        row->setUnitPriceLbl(price);
        _optionalItemArray.push_back(std::move(row));
    }

    const int rowsBottom = rowsTop + std::max(needed, items.empty() ? 0 : 0);
    const int subtotalTop = rowsBottom + (kRowHeight - kLineHeight);
    _optSubtotalLbl->setGeometry(kNameX, subtotalTop, kPopX - kNameX - 4, kLineHeight + 2);
    _optSubtotalPriceLbl->setGeometry(kPopX, subtotalTop, kPriceX + 80 - kPopX, kLineHeight + 2);
    const int areaHeight = std::max(rowsTop + available, subtotalTop + kLineHeight + 2) + 8;
    _optItemImg->setGeometry(kPictureFrame.translated(0, rowsTop + 5));
    // With few rows the picture decides the height: it ends 154 below rowsTop, which asks for 162,
    // while four single-line rows ask for 150. Five rows ask for 178 and take over.
    _optionArea->setFixedSize(kAreaWidth, std::max(areaHeight, _optItemImg->geometry().bottom() + 8));
    restack();
    // No row is pointed at yet, and a negative index stands for the default picture.
    updateOptImage(-1);
}

// Adds number times unit price over the rows, so 2 at 300 and 1 at 500 give 1100. A missing price
// counts as 0.
qint64 InputOrderInnerView::optionSubtotal() const
{
    qint64 sum = 0;
    for (const std::unique_ptr<OrderOptionalItem>& row : _optionalItemArray)
        sum += row->numberOfOrderItem() * row->itemInfoDic().value(QStringLiteral("optUnitprice")).toLongLong();
    return sum;
}

// The header's InputOrderView listens for this notification and adds the sum to the total, so both
// figures change together.
void InputOrderInnerView::changeOptionSubtotal()
{
    const qint64 sum = optionSubtotal();
    _optSubtotalPriceLbl->setText(KROUtilsUnits::priceString(sum, false) + text("STR_ORDER_INPUT_OPTION_PRICE_LBL"));
    NotificationCenter::defaultCenter().post(QStringLiteral("OrderOptionalItems"), {},
                                             {{QStringLiteral("OrderOptionalItemsSubtotal"), sum}}, this);
}

QString InputOrderInnerView::createCachePathFromItemIndex(qint64 index) const
{
    return OrderOptionPictures::cachePathForRow(_optionalItemArray, index, _optDefaultImgCachePath, _optDefaultImgUrl);
}

std::optional<QString> InputOrderInnerView::getGoodsCdFromUrl(const QString& url) const
{
    return OrderOptionPictures::goodsCdForUrl(_optionalItemArray, url);
}

// Takes the cheapest way that works: nothing when the picture already shows, then the default
// picture from its cached file, and a fetch last.
void InputOrderInnerView::updateOptImage(qint64 index)
{
    const QString path = createCachePathFromItemIndex(index);
    // An empty path must not count as already shown, since it would equal a current path that is
    // still empty.
    if (!path.isEmpty() && path == _optCurrentImgPath)
        return;
    if (index < 0 && displayOptDefaultImage())
        return;
    const QString url = OrderOptionPictures::urlForRow(_optionalItemArray, index, _optDefaultImgUrl);
    // No address, or a name that cannot be a file of the cache: nothing to fetch.
    if (url.isEmpty() || path.isEmpty())
        return;
    pictures_->fetch(index, url, path);
}

// The path is stored before it is displayed, so later lookups can use it. An index outside the
// rows updates the default picture's path, which displayOptImage falls back on.
void InputOrderInnerView::showOptImageOf(qint64 index, const QString& path)
{
    if (index >= 0 && index < qint64(_optionalItemArray.size()))
        _optionalItemArray[size_t(index)]->setCachePath(path);
    else
        _optDefaultImgCachePath = path;
    displayOptImage(path);
}

void InputOrderInnerView::displayOptImage(const QString& path)
{
    if (path == _optCurrentImgPath)
        return;
    QImageReader reader(path);
    const QImage image = reader.read();
    if (!image.isNull()) {
        // The image is fitted into the label less 4 each way: in a 200 by 150 label, 1000 by 500
        // becomes 196 by 98.
        _optItemImg->setPixmap(QPixmap::fromImage(
            image.scaled(_optItemImg->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        // Set after a successful read, so a file that could not be read is tried again next time.
        _optCurrentImgPath = path;
        return;
    }
    displayOptDefaultImage();
}

// Returns false when no default path is known or its file cannot be read, which lets
// updateOptImage go on to fetch it.
bool InputOrderInnerView::displayOptDefaultImage()
{
    if (_optDefaultImgCachePath.isEmpty())
        return false;
    const QImage image = QImageReader(_optDefaultImgCachePath).read();
    if (image.isNull())
        return false;
    _optItemImg->setPixmap(QPixmap::fromImage(
        image.scaled(_optItemImg->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    _optCurrentImgPath = _optDefaultImgCachePath;
    return true;
}

// Keeps the picture in view beside a long list by centring it in the visible part of the band.
// Positions are brought into the option area's coordinates by subtracting the area's own offset in
// the body.
void InputOrderInnerView::viewScrolled()
{
    if (!_isOptionAreaExpanded)
        return;
    QScrollArea* area = scrollArea();
    if (!area)
        return;
    // In the option area's coordinates: the line under the link label, the band down to the
    // delivery separator, and the visible part of the body.
    const int origin = _optionArea->mapTo(this, QPoint(0, 0)).y();
    // The same place createOptionalItems gave the picture, 5 below the start of the rows.
    const int line = _optDscLinkLbl->geometry().bottom() + 1 + 5;
    const int bandBottom = _deliverySeparatorLine->mapTo(this, QPoint(0, 0)).y() - origin;
    const int visTop = visibleTop() - origin;
    const int visBottom = visTop + area->viewport()->height();
    QRect picture = _optItemImg->geometry();
    // The rows are still below the visible part, so the picture goes back to its first place.
    if (visBottom <= line) {
        if (picture.top() != line) {
            picture.moveTop(line);
            _optItemImg->setGeometry(picture);
        }
        return;
    }
    const int partTop = std::max(line, visTop);
    const int partBottom = std::min(bandBottom, visBottom);
    const int part = partBottom - partTop;
    // A picture that does not fit into the visible part with room to spare stays where it is.
    if (part > 0 && picture.height() < part) {
        // With a part from 200 to 500 and a height of 150 the centred top is 275; in an area 400
        // high it is held at 250, so the picture does not run out below.
        picture.moveTop(std::min(partTop + part / 2 - picture.height() / 2, _optionArea->height() - picture.height()));
        _optItemImg->setGeometry(picture);
    }
}

} // namespace lumora
