/*
 * Lays out the optional-items page and fills its grid from the server's reply when the page is
 * built. A click on a linked name posts "InputOrderUpdateImage"; the observer passes the row index
 * to updateOptImage, which shows the default picture or starts a fetch, and the result comes back
 * through the ready and failed signals. A changed count runs through changeOptionSubtotal to the
 * label and to a post for listeners. The row index ties it together: grid row, place in
 * _optionalItemArray and fetch index are the same number, and -1 stands for the default picture.
 */
#include "order/wizard/OrderStep2Controller.h"

#include "foundation/utils/KROUtilsUnits.h"
#include "order/form/OrderFormSupport.h"
#include "order/form/OrderOptionPictures.h"
#include "order/wizard/OrderOptionalItem.h"
#include "order/wizard/OrderWizardCommands.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace lumora {

namespace {

// Used for the unit prices and the subtotal alike, so both read the same way: the number and then
// the localized price text.
QString amountText(qint64 amount)
{
    return KROUtilsUnits::priceString(amount, false) + localizedString(QStringLiteral("STR_ORDER_INPUT_OPTION_PRICE_LBL"));
}

// A linked name asks for its row's picture when the mouse is released over it.
class LinkedName : public QObject {
public:
    // The label is the parent of the filter, so the filter is deleted with it and the caller need
    // not keep the pointer.
    LinkedName(QLabel* label, std::function<void()> clicked) : QObject(label), clicked_(std::move(clicked))
    {
        label->installEventFilter(this);
    }

protected:
    // The release is swallowed, so the label does not handle it as well. A release after dragging
    // off the label is swallowed too, but does not count as a click.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* label = static_cast<QLabel*>(watched);
            if (label->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
                clicked_();
            return true;
        }
        return false;
    }

private:
    std::function<void()> clicked_;
};

// A file that cannot be read returns false and leaves the view as it was. The picture is fitted
// into the view less 4 pixels each way: in the 200 by 200 view, a 400 by 200 picture becomes 196
// by 98.
bool showPicture(QLabel* view, const QString& path)
{
    const QImage image = QImageReader(path).read();
    if (image.isNull())
        return false;
    view->setPixmap(QPixmap::fromImage(image.scaled(view->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return true;
}

} // namespace

OrderStep2Controller::OrderStep2Controller(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(localizedString(QStringLiteral("STR_ORDER_INPUT_OPTION_ITEMS_LBL")), this));
    layout->addWidget(new QLabel(localizedString(QStringLiteral("STR_ORDER_INPUT_OPTION_DSC_LBL")), this));
    auto* link = new QLabel(QStringLiteral("<a href=\"options\">%1</a>")
                                .arg(localizedString(QStringLiteral("STR_ORDER_INPUT_OPTION_LINK_LBL")).toHtmlEscaped()),
                            this);
    connect(link, &QLabel::linkActivated, this, [] { OrderWizardLinks::openServiceLink(QStringLiteral("4306")); });
    layout->addWidget(link);
    auto* scroll = new QScrollArea(this);
    auto* area = new QWidget;
    rows_ = new QGridLayout(area);
    rows_->setAlignment(Qt::AlignTop);
    scroll->setWidget(area);
    scroll->setWidgetResizable(true);
    auto* middle = new QHBoxLayout;
    middle->addWidget(scroll, 1);
    _optItemImg = new QLabel(this);
    _optItemImg->setObjectName(QStringLiteral("optItemImg"));
    _optItemImg->setFixedSize(200, 200);
    _optItemImg->setAlignment(Qt::AlignCenter);
    middle->addWidget(_optItemImg, 0, Qt::AlignTop);
    layout->addLayout(middle, 1);
    pictures_ = new OrderOptionPictures(this);
    // The path is recorded before it is displayed, because displayOptImage may fall back to the
    // default path set here. An index outside the rows, such as -1, is taken as the default
    // picture.
    connect(pictures_, &OrderOptionPictures::ready, this, [this](qint64 index, const QString& path) {
        if (index >= 0 && index < qint64(_optionalItemArray.size()))
            _optionalItemArray[size_t(index)]->setCachePath(path);
        else
            _optDefaultImgCachePath = path;
        displayOptImage(path);
    });
    // With no default picture to show either, the view keeps what it has.
    connect(pictures_, &OrderOptionPictures::failed, this, [this](qint64) { displayOptDefaultImage(); });
    NotificationCenter& center = NotificationCenter::defaultCenter();
    imageObserver_ = ObserverHandle(center, center.addObserver(QStringLiteral("InputOrderUpdateImage"), [this](const Notification& n) {
        updateOptImage(n.userInfo.value(QStringLiteral("InputOrderImageIndexKey")).toLongLong());
    }, this));
    auto* subtotal = new QHBoxLayout;
    subtotal->addWidget(new QLabel(localizedString(QStringLiteral("STR_ORDER_INPUT_OPTION_SUBTOTAL_LBL")), this));
    _optSubtotalValueLbl = new QLabel(this);
    subtotal->addWidget(_optSubtotalValueLbl);
    subtotal->addStretch();
    layout->addLayout(subtotal);
    // Comes last, since it needs the grid, the subtotal label and the picture loader made above.
    createOptionalItems();
}

// A running picture download ends before the rows go.
OrderStep2Controller::~OrderStep2Controller()
{
    // The observer goes first, so that no post can start another fetch after the stop. The loader
    // is a child widget's object and still exists here, as children are deleted later, by the base
    // class.
    imageObserver_.reset();
    pictures_->stop();
}

void OrderStep2Controller::createOptionalItems()
{
    _optSubtotalValueLbl->setText(QStringLiteral("0") + localizedString(QStringLiteral("STR_ORDER_INPUT_OPTION_PRICE_LBL")));
    QVariantMap reply;
    int result = 1;
    // Result 1 means ask again, at most 100 times in a row; 0 goes on to the rows, and anything
    // else, or a 1 that is still there after the last try, leaves the page without them.
    for (int attempt = 0; result == 1 && attempt < 100; ++attempt)
        result = OrderWizardCommands::current().getOptions(&reply);
    if (result != 0)
        return;
    _optionalInfoArray = reply.value(QStringLiteral("optItemInfoArray")).toList();
    // A copy is sorted, so _optionalInfoArray keeps the server's order. Items with equal
    // "optSortNo" keep that order among themselves, and a missing number sorts as 0.
    QVariantList sorted = _optionalInfoArray;
    std::stable_sort(sorted.begin(), sorted.end(), [](const QVariant& a, const QVariant& b) {
        return a.toMap().value(QStringLiteral("optSortNo")).toLongLong() < b.toMap().value(QStringLiteral("optSortNo")).toLongLong();
    });
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const QVariantMap info = sorted[i].toMap();
        auto row = std::make_unique<OrderOptionalItem>();
        auto* name = new QLabel;
        const QString title = info.value(QStringLiteral("optName")).toString();
        if (!info.value(QStringLiteral("optImgUrl")).toString().isEmpty()) {
            orderform::setLinkText(name, title);
            // The captured i is the sorted position. It matches the index in _optionalItemArray
            // because each pass adds exactly one row.
            new LinkedName(name, [this, i] {
                NotificationCenter::defaultCenter().post(QStringLiteral("InputOrderUpdateImage"), {},
                                                         {{QStringLiteral("InputOrderImageIndexKey"), qint64(i)}}, this);
            });
        } else {
            name->setText(title);
        }
        name->setObjectName(QStringLiteral("optName%1").arg(i));
        name->setWordWrap(true);
        name->setFixedWidth(186);
        auto* count = new QComboBox;
        // A missing or negative maximum leaves 0 as the only choice, and 5000 is cut to 999.
        const qint64 max = std::clamp<qint64>(info.value(QStringLiteral("optMaxCopyCnt")).toLongLong(), 0, 999);
        for (qint64 n = 0; n <= max; ++n)
            count->addItem(QString::number(n), n);
        count->setCurrentIndex(0);
        // Connected after the items are in, so that filling the pop-up does not post a subtotal
        // for each row.
        connect(count, &QComboBox::currentIndexChanged, this, [this] { changeOptionSubtotal(); });
        auto* price = new QLabel(amountText(info.value(QStringLiteral("optUnitprice")).toLongLong()));
        price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The widgets were made without a parent; adding them to the grid gives them to the
        // scrolled area, which then owns them.
        rows_->addWidget(name, int(i), 0);
        rows_->addWidget(price, int(i), 1);
        rows_->addWidget(count, int(i), 2);
        row->setNameLbl(name);
        row->setNumPop(count);
        row->setUnitPriceLbl(price);
        row->setItemInfoDic(info);
        _optionalItemArray.push_back(std::move(row));
    }
    // Must be set before the call below, which looks up the default picture's address.
    _optDefaultImgUrl = reply.value(QStringLiteral("optDefImgUrl")).toString();
    updateOptImage(-1);
}

QString OrderStep2Controller::createCachePathFromItemIndex(qint64 index) const
{
    return OrderOptionPictures::cachePathForRow(_optionalItemArray, index, _optDefaultImgCachePath, _optDefaultImgUrl);
}

std::optional<QString> OrderStep2Controller::getGoodsCdFromUrl(const QString& url) const
{
    return OrderOptionPictures::goodsCdForUrl(_optionalItemArray, url);
}

// Leaves early when the wanted picture is already on view, or when the default picture was fetched
// before and can be shown straight away. Otherwise the picture appears later, through the ready
// signal.
void OrderStep2Controller::updateOptImage(qint64 index)
{
    const QString path = createCachePathFromItemIndex(index);
    if (!path.isEmpty() && path == _optCurrentImgPath)
        return;
    if (index < 0 && displayOptDefaultImage())
        return;
    const bool row = index >= 0 && index < qint64(_optionalItemArray.size());
    const QString url = OrderOptionPictures::urlForRow(_optionalItemArray, index, _optDefaultImgUrl);
    // No address, or names that cannot be a file of the cache: nothing to fetch.
    if (url.isEmpty() || path.isEmpty())
        return;
    pictures_->fetch(row ? index : -1, url, path);
}

// _optCurrentImgPath changes only once a picture is really shown, so it names the one on view. An
// unreadable file brings the default picture instead.
void OrderStep2Controller::displayOptImage(const QString& path)
{
    if (path == _optCurrentImgPath)
        return;
    if (showPicture(_optItemImg, path)) {
        _optCurrentImgPath = path;
        return;
    }
    displayOptDefaultImage();
}

// False means that no default picture has been fetched yet or that its file cannot be read;
// updateOptImage then goes on to fetch it.
bool OrderStep2Controller::displayOptDefaultImage()
{
    if (_optDefaultImgCachePath.isEmpty() || !showPicture(_optItemImg, _optDefaultImgCachePath))
        return false;
    _optCurrentImgPath = _optDefaultImgCachePath;
    return true;
}

// Two copies at 300 and one at 150 give 750.
qint64 OrderStep2Controller::subtotal() const
{
    qint64 sum = 0;
    for (const auto& row : _optionalItemArray)
        sum += row->numberOfOrderItem() * row->itemInfoDic().value(QStringLiteral("optUnitprice")).toLongLong();
    return sum;
}

// Listeners get the sum as a number, while the label gets it as text.
void OrderStep2Controller::changeOptionSubtotal()
{
    const qint64 sum = subtotal();
    _optSubtotalValueLbl->setText(amountText(sum));
    NotificationCenter::defaultCenter().post(QStringLiteral("OrderOptionalItems"), {},
                                             {{QStringLiteral("OrderOptionalItemsSubtotal"), sum}}, this);
}

// Rows with a count of 0 are left out. "SUBITEMCOUNT" counts the different items, not the copies:
// two of one item and three of another give "2". Both counts go out as strings.
QVariantMap OrderStep2Controller::inputOptionData() const
{
    QVariantList entries;
    for (const auto& row : _optionalItemArray) {
        const qint64 count = row->numberOfOrderItem();
        if (count == 0)
            continue;
        entries.append(QVariantMap{{QStringLiteral("SUBITEMCD"), row->itemInfoDic().value(QStringLiteral("optGoodsCd"))},
                                   {QStringLiteral("COPYCOUNT"), QString::number(count)},
                                   {QStringLiteral("optName"), row->itemInfoDic().value(QStringLiteral("optName"))}});
    }
    return {{QStringLiteral("SUBITEMCOUNT"), QString::number(entries.size())},
            {QStringLiteral("optionInfoArray"), entries}};
}

} // namespace lumora
