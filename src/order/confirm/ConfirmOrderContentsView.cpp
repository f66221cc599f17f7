/*
 * Shows an order's amounts over a stacked background image and, above them, a row of labels for
 * each optional item. The constructor builds the six summary lines; setOrderAndPostInfo and
 * setOrderAndPostInfo2 write the reply's amounts into them and hand the options to
 * createOptionalItemsWithInfo, which swaps the background and rebuilds the rows. Both summary_ and
 * rows_ hold positions measured from the bottom, which relayout turns into Qt's top-down geometry,
 * so it has to run after the background or the rows change.
 */
#include "order/confirm/ConfirmOrderContentsView.h"

#include "foundation/extensions/ImageExtensions.h"
#include "order/road/LOROrderServices.h"
#include "order/wizard/OrderInfoManager.h"
#include "platform/StandardFolders.h"
#include "platform/Strings.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

namespace lumora {

namespace {

QString text(const char* key) { return localizedString(QLatin1String(key)); }

QString imagePath(const char* name)
{
    return StandardFolders::sharedDataFolder() + QStringLiteral("/images/") + QLatin1String(name) + QStringLiteral(".png");
}

// Amounts travel as texts; a missing one reads as 0.
qint64 amount(const QVariant& value) { return qint64(qint32(value.toString().toLongLong())); }

// A missing key, a value that is no list and an empty list all end in an empty map, so amounts
// read from the result become 0.
QVariantMap firstEntry(const QVariantMap& map, const char* key) { return map.value(QLatin1String(key)).toList().value(0).toMap(); }

QFont boldSystemFont()
{
    QFont font = QApplication::font();
    font.setBold(true);
    return font;
}

QLabel* valueLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

ConfirmOrderContentsView::ConfirmOrderContentsView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ConfirmOrderContentsView"));
    struct Line {
        const char* caption;
        const char* captionName;
        QLabel** value;
        const char* valueName;
    };
    // Listed from the top line to the bottom one. Each entry points at the member that the loop
    // below fills with the label it creates.
    const Line lines[] = {
        {"STR_ORDER_CONFIRM_CARRIAGE_LBL", "postageLbl", &p_priceLbl_, "p_priceLbl"},
        {"STR_ORDER_CONFIRM_CHARGE_LBL", "chargeLbl", &c_priceLbl_, "c_priceLbl"},
        {"STR_ORDER_CONFIRM_DISCOUNT_LBL", "discountLbl", &d_priceLbl_, "d_priceLbl"},
        {"STR_ORDER_CONFIRM_SUBTOTAL_LBL", "subtotalLbl", &subt_priceLbl_, "subt_priceLbl"},
        {"STR_ORDER_CONFIRM_TAX_LBL", "taxLbl", &tax_priceLbl_, "tax_priceLbl"},
        {"STR_ORDER_CONFIRM_TOTAL_LBL", "totaLLbl", &t_priceLbl_, "t_priceLbl"},
    };
    // The summary stands in the bottom part, one line every 22 points, the total last.
    int y = 14 + 22 * 5;
    for (const Line& line : lines) {
        auto* caption = new QLabel(text(line.caption), this);
        caption->setObjectName(QLatin1String(line.captionName));
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        *line.value = valueLabel(this, line.valueName);
        summary_.push_back({caption, 300, y, 140, 17});
        summary_.push_back({*line.value, 447, y, 80, 17});
        if (line.value == &t_priceLbl_)
            caption->setFont(boldSystemFont());
        // Positions count upwards, so going down the list lowers y: postage stands at 124, charge
        // at 102, and the total at 14.
        y -= 22;
    }
    // A background for three books without options stands in until an order is set.
    background_ = background(3, 0);
    relayout();
}

ConfirmOrderContentsView::~ConfirmOrderContentsView() = default;

QImage ConfirmOrderContentsView::background(int books, int options)
{
    return ImageExtensions::imageCreatedWithSizeUpperPathBottomPathCenterBookPathCenterOptionPathCenterBookNumCenterOptionNum(
        imagePath("order_nyuryoku_bg_order_top"), imagePath("order_nyuryoku_bg_order_bottom"),
        imagePath("order_nyuryoku_bg_order_middle_book"), imagePath("order_nyuryoku_bg_order_middle"), books, options);
}

QString ConfirmOrderContentsView::tripleDigitsNumber(qint64 value)
{
    QString digits = QString::number(value < 0 ? -value : value);
    // Commas go in from the right, so an insertion does not move the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567. The sign is taken off first, as -123 would otherwise
    // turn into "-,123".
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return (value < 0 ? QStringLiteral("-") : QString()) + digits + QStringLiteral(" 円");
}

// The format wraps the finished amount text, which lets a caller put a sign before it without
// changing the value.
void ConfirmOrderContentsView::setAmount(QLabel* label, qint64 value, const QString& format)
{
    label->setText(format.arg(tripleDigitsNumber(value)));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(palette);
}

void ConfirmOrderContentsView::setOrderAndPostInfo(const QVariantMap& reply, const QVariantMap& inputData)
{
    // With either map empty, the labels and rows stay as they were.
    if (reply.isEmpty() || inputData.isEmpty())
        return;
    // The registration reply carries its amounts without tax, and the total with it.
    setAmount(p_priceLbl_, amount(firstEntry(reply, "deliveryInfo").value(QStringLiteral("deliveryFee_without_tax"))));
    setAmount(c_priceLbl_, amount(reply.value(QStringLiteral("fee_without_tax"))));
    setAmount(d_priceLbl_, amount(reply.value(QStringLiteral("discount_without_tax"))));
    setAmount(t_priceLbl_, amount(reply.value(QStringLiteral("chargePrice_with_tax"))));
    t_priceLbl_->setFont(boldSystemFont());
    const QVariantMap input2 = inputData.value(QStringLiteral("inputInfo2")).toMap();
    // The form and the wizard keep their options in different places; both are brought to the same
    // three keys here, so one method can build the rows.
    createOptionalItemsWithInfo({{QStringLiteral("inputOptInfo"), input2.value(QStringLiteral("optionInfo"))},
                                 {QStringLiteral("retOptSubitemCnt"), reply.value(QStringLiteral("optSubitemCount"))},
                                 {QStringLiteral("retOptInfo"), reply.value(QStringLiteral("optionInfo"))}});
}

void ConfirmOrderContentsView::setOrderAndPostInfo2(const QVariantMap& reply, const OrderInfoManager* order)
{
    if (reply.isEmpty() || !order)
        return;
    setAmount(p_priceLbl_, amount(firstEntry(reply, "deliveryInfo").value(QStringLiteral("deliveryFee_without_tax"))));
    setAmount(c_priceLbl_, amount(reply.value(QStringLiteral("fee_without_tax"))));
    const qint64 discount = amount(reply.value(QStringLiteral("discount_without_tax")));
    // A discount arrives as a positive amount and is shown as a deduction: 500 reads "-500 円".
    // Zero stays "0 円", and a negative amount already brings its own sign.
    setAmount(d_priceLbl_, discount, discount >= 1 ? QStringLiteral("-%1") : QStringLiteral("%1"));
    setAmount(subt_priceLbl_, amount(reply.value(QStringLiteral("chargePrice_without_tax"))));
    setAmount(tax_priceLbl_, amount(reply.value(QStringLiteral("totalTax"))));
    setAmount(t_priceLbl_, amount(reply.value(QStringLiteral("chargePrice_with_tax"))));
    t_priceLbl_->setFont(boldSystemFont());
    createOptionalItemsWithInfo({{QStringLiteral("inputOptInfo"), order->optionData()},
                                 {QStringLiteral("retOptSubitemCnt"), reply.value(QStringLiteral("optSubitemCount"))},
                                 {QStringLiteral("retOptInfo"), reply.value(QStringLiteral("optionInfo"))}});
}

void ConfirmOrderContentsView::createOptionalItemsWithInfo(const QVariantMap& info)
{
    const QVariantMap input = info.value(QStringLiteral("inputOptInfo")).toMap();
    const QVariantList replyRows = info.value(QStringLiteral("retOptInfo")).toList();
    if (info.isEmpty() || !input.contains(QStringLiteral("SUBITEMCOUNT")) || !info.contains(QStringLiteral("retOptSubitemCnt")))
        return;
    const qint64 n = info.value(QStringLiteral("retOptSubitemCnt")).toLongLong();
    // The reply's count, its number of rows and the count in the input must agree. If they differ,
    // for example two rows against a count of 3, the method leaves before touching the old rows or
    // the background.
    if (n != replyRows.size() || input.value(QStringLiteral("SUBITEMCOUNT")).toLongLong() != n)
        return;
    qint64 books = 1;
    // Without the order services the background is built for one book.
    if (const LOROrderServices* services = LOROrderServices::instance())
        books = services->orderAlubumCnt();
    const QImage grown = background(int(books), int(n));
    // The summary keeps its place in the background's bottom part as the middle grows.
    if (!grown.isNull())
        background_ = grown;
    // rows_ points at these same labels, so both lists are emptied together with the deletion;
    // relayout would otherwise reach deleted widgets.
    for (const auto& row : optionCtrlSetArray_)
        for (QLabel* field : row)
            delete field;
    optionCtrlSetArray_.clear();
    rows_.clear();
    const int H = background_.height();
    const int c = books + n > 2 ? 1 : 0;
    // The first row's place follows from the background's height and the number of books. One book
    // with two options gives c = 1 and y0 = H - 143; one book with one option gives c = 0 and y0 =
    // H - 144.
    const int y0 = H - (70 * int(books) - c + 74);
    const QVariantList definitions = input.value(QStringLiteral("optionInfoArray")).toList();
    int k = 0;
    for (const QVariant& rowValue : replyRows) {
        const QVariantMap row = rowValue.toMap();
        const qint64 number = row.value(QStringLiteral("optSubitemNo")).toLongLong();
        // Item numbers count from 1 into the definitions. A row with a number outside them is
        // skipped without raising k, so the next row takes its place and no gap is left.
        if (number < 1 || number > definitions.size())
            continue;
        // The name and the count come from what was ordered, the two prices from the reply.
        const QVariantMap definition = definitions[number - 1].toMap();
        const int y = y0 - 32 * k;
        std::array<QLabel*, 4> fields{};
        const QString texts[] = {definition.value(QStringLiteral("optName")).toString(),
                                 tripleDigitsNumber(amount(row.value(QStringLiteral("optSubunitPrice_without_tax")))),
                                 QString::number(definition.value(QStringLiteral("COPYCOUNT")).toLongLong()),
                                 tripleDigitsNumber(amount(row.value(QStringLiteral("optSubPrice_without_tax"))))};
        const int xs[] = {6, 324, 404, 447};
        const int widths[] = {311, 71, 40, 80};
        for (int f = 0; f < 4; ++f) {
            auto* field = new QLabel(texts[f], this);
            field->setFont(p_priceLbl_->font());
            field->setAlignment((f == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
            field->setTextInteractionFlags(Qt::NoTextInteraction);
            if (f == 3) {
                QPalette palette = field->palette();
                palette.setColor(QPalette::WindowText, Qt::red);
                field->setPalette(palette);
            }
            // A child added to a parent that is already visible stays hidden until it is shown.
            field->show();
            fields[size_t(f)] = field;
            // The four fields of a row are stored one after another; optionRowY relies on this
            // when it looks up entry k * 4.
            rows_.push_back({field, xs[f], y, widths[f], 17});
        }
        optionCtrlSetArray_.push_back(fields);
        ++k;
    }
    relayout();
}

int ConfirmOrderContentsView::optionRowY(size_t k) const { return k < optionCtrlSetArray_.size() ? rows_[k * 4].y : 0; }

void ConfirmOrderContentsView::relayout()
{
    const int H = background_.height();
    // A background lower than the minimum leaves free space above it. At a height of 200 the view
    // is 299 high, and the total, with y 14 and height 17, gets the top edge 299 - 14 - 17 = 268.
    const int viewHeight = std::max(H, kMinimumHeight);
    // The value column ends at 447 + 80 = 527, so a width of 540 holds it even when the background
    // is narrower or null.
    setFixedSize(std::max(background_.width(), 540), viewHeight);
    // Bottom-up positions on the background, which stands at the view's bottom.
    for (const std::vector<Placed>* list : {&summary_, &rows_})
        for (const Placed& p : *list)
            p.widget->setGeometry(p.x, viewHeight - p.y - p.height, p.width, p.height);
    update();
}

void ConfirmOrderContentsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Drawn against the bottom edge, where the label positions are measured from.
    if (!background_.isNull())
        painter.drawImage(QPoint(0, height() - background_.height()), background_);
}

} // namespace lumora
