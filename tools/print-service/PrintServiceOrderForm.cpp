/*
 * Answers the order form's and wizard's commands, its PDF upload and the card-token request,
 * keeping its state in memory. A registration is priced from two XML files of the data folder and
 * becomes a cart, and the later commands find it by CARTID. The steps build on each other: order
 * numbers are handed out first, a PDF is taken only for a number handed out, and the book data is
 * accepted once each number has its PDF. Carts, tokens, refusal codes and logged registrations
 * share one mutex. Faults set on PrintServiceOrders are applied before customer and cart are
 * checked.
 */
#include "PrintServiceOrderForm.h"

#include "MultipartStream.h"

#include "PrintServiceOrders.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <httplib.h>

#include <map>
#include <mutex>

namespace lumora::printservice {

namespace {

using Fault = PrintServiceOrders::Fault;

// Whole amounts without tax; registration() adds the delivery and payment fees before it works out
// the tax.
constexpr qint64 kDeliveryFee = 600;
constexpr qint64 kCardFee = 0;
constexpr qint64 kCashFee = 300;

// Escapes &, <, > and the double quote but not the single quote, so attribute values built with it
// must stand in double quotes.
QByteArray xmlAttribute(const QString& value) { return value.toHtmlEscaped().toUtf8(); }

// The result stays text because it may begin with zeros, which a number would lose.
QString randomDigits(int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += QChar(u'0' + QRandomGenerator::system()->bounded(10));
    return out;
}

// A card number whose Luhn sum checks.
bool luhn(const QString& number)
{
    // The length is checked first, so an empty number is refused here and cannot pass with a sum
    // of 0.
    if (number.size() < 12 || number.size() > 19)
        return false;
    int sum = 0;
    bool twice = false;
    // Runs from the right because the last digit is the check digit and is not doubled; every
    // second digit to its left is.
    for (qsizetype i = number.size() - 1; i >= 0; --i) {
        // Spaces or dashes between the digits also end here, so the number must come unformatted.
        if (!number[i].isDigit())
            return false;
        int digit = number[i].digitValue();
        // The doubling happens inside the condition, and only when twice is set. An 8 becomes 16,
        // then 16 - 9 = 7, the same as 1 + 6.
        if (twice && (digit *= 2) > 9)
            digit -= 9;
        sum += digit;
        twice = !twice;
    }
    return sum % 10 == 0;
}

// Refusals of the form commands, chosen from the codes whose reasons the client can show.
constexpr int kNoCustomer = 9810;
constexpr int kNoProduct = 9670;
constexpr int kBadCopies = 9660;
constexpr int kNoOption = 9650;
constexpr int kBadOptionCount = 9640;
// Sent by REQ_SETTLING2 when payment 3 comes without a known token; answerToken() reports its own
// refusals in JSON instead.
constexpr int kCardDeclined = 9340;
constexpr int kNoCart = 9790;
constexpr int kBookDataRefused = 8890;
// One code for each refused upload: wrong command or customer, incomplete or oversized body, no
// PDF header, unknown cart or order number, failed write.
constexpr int kFileRefused = 8880;
// The highest copy count still accepted for one book.
constexpr qint64 kMaxCopies = 9999;

// A tier states only where it begins; it ends one copy before the next tier's min, so a list of
// tiers must be in ascending order.
struct PriceTier {
    qint64 min = 0;
    qint64 price = 0;
};

struct OptionPrice {
    QString name;
    qint64 price = 0;
    // 0, also the result of a missing or unreadable attribute, means no limit.
    qint64 maxCount = 0;
};

struct ProductPrices {
    QString name; // as the price list shows it
    // Kept in file order, which unitPriceForCopies() relies on; nothing here sorts them.
    QList<PriceTier> tiers;
};

// A book's unit price for a copy count, read from its tiers the way the client's windows read
// them: the tier whose count range holds the copies, else the last tier; no price with fewer
// than two tiers.
qint64 unitPriceForCopies(const QList<PriceTier>& tiers, qint64 copies)
{
    if (tiers.size() < 2)
        return 0;
    // With tiers from 2 and from 10 copies, 9 copies take the first price and 10 the last. A
    // single copy lies below each range and also falls through to the last price.
    for (qsizetype i = 0; i + 1 < tiers.size(); ++i)
        if (tiers[i].min <= copies && copies < tiers[i + 1].min)
            return tiers[i].price;
    return tiers.last().price;
}

// The products' price tiers from the shipped book index, by product code.
QMap<QString, ProductPrices> readProductPrices(const QString& path)
{
    QMap<QString, ProductPrices> prices;
    QFile file(path);
    // An unreadable file gives an empty list, and registration() then refuses each book with
    // kNoProduct.
    if (!file.open(QIODevice::ReadOnly))
        return prices;
    QXmlStreamReader xml(&file);
    QString code;
    // atEnd() also turns true on malformed XML, so the products read before the error are kept.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("product")) {
            const QXmlStreamAttributes a = xml.attributes();
            code = a.value(QLatin1String("code")).toString();
            // Creates the entry even for a product without prices. The multi-argument arg() fills
            // all places in one pass, so a % inside a value is not taken for a place marker.
            // mid(1) drops the first character of the page value.
            prices[code].name = QStringLiteral("%1 %2, %3 pages, %4")
                                    .arg(a.value(QLatin1String("booktype_name")), a.value(QLatin1String("size")),
                                         a.value(QLatin1String("page")).mid(1), a.value(QLatin1String("finish_name")));
        } else if (xml.isEndElement() && xml.name() == QLatin1String("product")) {
            // With the code cleared, price elements outside a product are ignored.
            code.clear();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("price") && !code.isEmpty()) {
            PriceTier tier;
            // Must be read before readElementText(), which moves the reader on to the end tag,
            // where the attributes are gone.
            tier.min = xml.attributes().value(QLatin1String("min")).toLongLong();
            // Text that is no number gives 0, which registration() treats as no price.
            tier.price = xml.readElementText().trimmed().toLongLong();
            prices[code].tiers.append(tier);
        }
    }
    return prices;
}

// The optional items' prices and count limits from the shipped option list (the GET_OPTIONS
// reply), by goods code.
QMap<QString, OptionPrice> readOptionPrices(const QString& path)
{
    QMap<QString, OptionPrice> prices;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return prices;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("item")) {
            const QXmlStreamAttributes a = xml.attributes();
            OptionPrice option;
            option.name = a.value(QLatin1String("option_name")).toString();
            option.price = a.value(QLatin1String("unitprice_without_tax")).toLongLong();
            option.maxCount = a.value(QLatin1String("max_copycount")).toLongLong();
            // A goods code that occurs twice keeps its last entry.
            prices.insert(a.value(QLatin1String("goods_cd")).toString(), option);
        }
    }
    return prices;
}

// One registered order: its books (items), their order numbers once asked, the PDFs that came.
struct Cart {
    // The number of order numbers GET_ORDERNO hands out.
    qint64 items = 1;
    qint64 price = 0;
    // The latest choice: 1 brings the cash fee, 2 a check number in the settling reply, 3 requires
    // a card token.
    qint64 payment = 0;
    // Empty until the first GET_ORDERNO.
    QStringList orderNos;
    // A set, so sending the PDF of one order number twice counts once towards REG_BOOKDATA.
    QSet<QString> uploaded;
    bool bookDataRegistered = false;
};

} // namespace

struct PrintServiceOrderForm::Impl {
    // Held by reference, so the PrintServiceOrders object must outlive this one.
    PrintServiceOrders& orders;
    QString data;
    // Guards the members below it; orders and data are set once in the constructor. Mutable so
    // that refusal(), which is const, can lock it. It is not recursive: a caller of refusal() or
    // registration() must not hold it.
    mutable std::mutex mutex;
    // answerUpload() keeps an iterator into this map while the mutex is released. That works
    // because inserting into a std::map leaves other iterators valid and no code here erases a
    // cart.
    std::map<QString, Cart> carts;
    std::map<QString, QString> tokens; // token -> expiry
    QMap<QString, int> refusalCodes;
    // The fields of accepted registrations only; a refused one returns before it is added.
    QList<QMap<QString, QString>> registrations;
    Impl(PrintServiceOrders& o, QString d) : orders(o), data(std::move(d)) {}

    // The prices the product definitions and the option list give, read at each use so a
    // renewed file prices the next order.
    QMap<QString, ProductPrices> productPrices() const { return readProductPrices(data + QStringLiteral("/root/bookindex.xml")); }
    QMap<QString, OptionPrice> optionPrices() const
    {
        return readOptionPrices(data + QStringLiteral("/service/order_get_options.xml"));
    }

    // The root is inserted as it stands, so values in it must already be escaped.
    static QByteArray document(const QByteArray& root) { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + root + "\n"; }
    static QByteArray refused(int code) { return document("<r result=\"" + QByteArray::number(code) + "\"/>"); }
    QByteArray refusal(const QString& command) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        // 9960 stands in for commands without a code set by setRefusalCode().
        return refused(refusalCodes.value(command, 9960));
    }

    // The registration's reply: the books' and options' prices, the cart, the delivery.
    QByteArray registration(const QMap<QString, QString>& f)
    {
        // The order form sends one book in unnumbered fields (ITEMCD, COPYCOUNT), the wizard
        // numbered ones (ITEMCD1, COPYCOUNT1_1). The absence of a plain ITEMCD tells them apart.
        const bool wizard = !f.contains(QStringLiteral("ITEMCD"));
        const QMap<QString, ProductPrices> productPrices = this->productPrices();
        const QMap<QString, OptionPrice> optionPrices = this->optionPrices();
        // A missing or unreadable ITEMCOUNT reads as 0 and is raised to 1.
        const qint64 items = qMax<qint64>(1, f.value(QStringLiteral("ITEMCOUNT")).toLongLong());
        QByteArray body;
        qint64 total = 0;
        qint64 books = 0;
        qint64 itemRows = 0;
        for (qint64 n = 1; n <= items; ++n) {
            const QString suffix = wizard ? QString::number(n) : QString();
            // Gaps in the wizard's numbering are skipped, and the remaining rows keep their own
            // numbers in itemNo.
            if (wizard && !f.contains(QStringLiteral("ITEMCD") + suffix))
                continue;
            const qint64 copies =
                f.value(wizard ? QStringLiteral("COPYCOUNT%1_1").arg(n) : QStringLiteral("COPYCOUNT")).toLongLong();
            // A missing copy count reads as 0 and is refused here too.
            if (copies < 1 || copies > kMaxCopies)
                return refused(kBadCopies);
            const auto tiers = productPrices.find(f.value(QStringLiteral("ITEMCD") + suffix));
            const qint64 unitPrice = tiers == productPrices.end() ? 0 : unitPriceForCopies(tiers->tiers, copies);
            // Covers an unknown product code, a product with fewer than two tiers and a tier
            // priced at 0.
            if (unitPrice <= 0)
                return refused(kNoProduct);
            const qint64 price = unitPrice * copies;
            total += price;
            books += copies;
            ++itemRows;
            body += "<item itemNo=\"" + QByteArray::number(n) + "\" unitPrice_without_tax=\"" + QByteArray::number(unitPrice)
                    + "\" delivCount=\"1\"><deliv delivNo=\"1\" price_without_tax=\"" + QByteArray::number(price)
                    + "\"/></item>";
        }
        const qint64 options = f.value(QStringLiteral("SUBITEMCOUNT")).toLongLong();
        qint64 optionRows = 0;
        // Rows past 50 are not read, which bounds the loop whatever SUBITEMCOUNT says.
        for (qint64 n = 1; n <= options && n <= 50; ++n) {
            const QString code = f.value(QStringLiteral("SUBITEMCD%1").arg(n));
            if (code.isEmpty())
                continue;
            const auto option = optionPrices.find(code);
            if (option == optionPrices.end())
                return refused(kNoOption);
            // An option's count is COPYCOUNT1, a wizard book's is COPYCOUNT1_1, so the two do not
            // collide.
            const qint64 count = f.value(QStringLiteral("COPYCOUNT%1").arg(n)).toLongLong();
            if (count < 1 || (option->maxCount > 0 && count > option->maxCount))
                return refused(kBadOptionCount);
            total += option->price * count;
            ++optionRows;
            body += "<subitem subitemNo=\"" + QByteArray::number(n) + "\" subunitPrice_without_tax=\""
                    + QByteArray::number(option->price) + "\" subprice_without_tax=\"" + QByteArray::number(option->price * count)
                    + "\"/>";
        }
        const qint64 payment = f.value(QStringLiteral("PAYMENT")).toLongLong();
        const qint64 fee = payment == 1 ? kCashFee : kCardFee;
        // Any non-empty coupon code takes 500 off; the code itself is not looked up.
        const qint64 discount = f.value(QStringLiteral("COUPONCD")).isEmpty() ? 0 : 500;
        // Books and options for 5000 with payment 1 and no coupon give 5000 + 600 + 300 = 5900
        // net, 590 tax and 6490 in all. A coupon makes that 5400, 540 and 5940. The division drops
        // fractions, so 5905 net also has 590 tax.
        const qint64 net = total + kDeliveryFee + fee - discount;
        const qint64 tax = net / 10;
        const QString cartId = QStringLiteral("CART") + randomDigits(8);
        {
            // Locked only now, so reading the price files does not hold up other requests; the
            // cart and its logged fields are added together.
            std::lock_guard<std::mutex> lock(mutex);
            Cart cart;
            // Counts the rows found, not ITEMCOUNT: a count of 3 with only ITEMCD1 and ITEMCD3
            // gives two order numbers.
            cart.items = qMax<qint64>(1, itemRows);
            cart.price = net + tax;
            cart.payment = payment;
            carts[cartId] = cart;
            registrations.append(f);
        }
        body += "<delivery deliveryNo=\"1\" deliveryFee_without_tax=\"" + QByteArray::number(kDeliveryFee) + "\"/>";
        return document("<r result=\"0\" cartId=\"" + xmlAttribute(cartId) + "\" itemCount=\"" + QByteArray::number(items)
                        + "\" deliveryCount=\"1\" discount_without_tax=\"" + QByteArray::number(discount)
                        + "\" fee_without_tax=\"" + QByteArray::number(fee) + "\" totalTax=\"" + QByteArray::number(tax)
                        + "\" chargePrice_without_tax=\"" + QByteArray::number(net) + "\" chargePrice_with_tax=\""
                        + QByteArray::number(net + tax) + "\" subitemCount=\"" + QByteArray::number(optionRows)
                        + "\" deliveryDate=\"" + xmlAttribute(f.value(QStringLiteral("DELIVERY_DATE")))
                        + "\" deliveryTime=\"" + xmlAttribute(f.value(QStringLiteral("DELIVERY_TIME"))) + "\">" + body + "</r>");
    }
};

PrintServiceOrderForm::PrintServiceOrderForm(PrintServiceOrders& orders, QString dataFolder)
    : d_(std::make_unique<Impl>(orders, std::move(dataFolder)))
{
}

// Defined here because unique_ptr needs the complete Impl to delete it.
PrintServiceOrderForm::~PrintServiceOrderForm() = default;

QByteArray PrintServiceOrderForm::priceListPage() const
{
    const QMap<QString, ProductPrices> productPrices = d_->productPrices();
    const QMap<QString, OptionPrice> optionPrices = d_->optionPrices();
    QByteArray rows;
    for (auto product = productPrices.begin(); product != productPrices.end(); ++product) {
        for (qsizetype i = 0; i < product->tiers.size(); ++i) {
            // The last copy count of the tier, or 0 for the open-ended last one. Tiers from 2 and
            // from 10 show as "2-9" and "10+".
            const qint64 next = i + 1 < product->tiers.size() ? product->tiers[i + 1].min - 1 : 0;
            const QByteArray copies = QByteArray::number(product->tiers[i].min)
                                      + (next > 0 ? "-" + QByteArray::number(next) : QByteArray("+"));
            // The name and code appear only in a product's first row; its further tiers leave the
            // cell empty.
            rows += "<tr><td>" + (i == 0 ? xmlAttribute(product->name) + " (" + xmlAttribute(product.key()) + ")" : QByteArray())
                    + "</td><td>" + copies + "</td><td>" + QByteArray::number(product->tiers[i].price) + "</td></tr>";
        }
    }
    QByteArray options;
    for (auto option = optionPrices.begin(); option != optionPrices.end(); ++option)
        options += "<tr><td>" + xmlAttribute(option->name) + " (" + xmlAttribute(option.key()) + ")</td><td>1-"
                   + QByteArray::number(option->maxCount) + "</td><td>" + QByteArray::number(option->price) + "</td></tr>";
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Prices - Lumora sample print service</title>"
           "</head><body><h1>Prices</h1><p>Prices per copy, without tax. Delivery "
           + QByteArray::number(kDeliveryFee) + ", cash on delivery " + QByteArray::number(kCashFee)
           + ".</p><table><tr><th>Book</th><th>Copies</th><th>Price</th></tr>" + rows
           + "</table><h2>Optional items</h2><table><tr><th>Item</th><th>Copies</th><th>Price</th></tr>" + options
           + "</table></body></html>";
}

// The code is sent only while the command's fault is Refuse; setting it does not cause a refusal.
void PrintServiceOrderForm::setRefusalCode(const QString& command, int code)
{
    std::lock_guard<std::mutex> lock(d_->mutex);
    d_->refusalCodes.insert(command, code);
}

QList<QMap<QString, QString>> PrintServiceOrderForm::registrations() const
{
    std::lock_guard<std::mutex> lock(d_->mutex);
    // Returns a copy made under the lock, so later registrations do not change what the caller
    // holds.
    return d_->registrations;
}

int PrintServiceOrderForm::registeredBooks() const
{
    std::lock_guard<std::mutex> lock(d_->mutex);
    int count = 0;
    // Counts carts, so an order of three books adds one.
    for (const auto& [id, cart] : d_->carts)
        count += cart.bookDataRegistered ? 1 : 0;
    return count;
}

bool PrintServiceOrderForm::answer(const QString& command, const QMap<QString, QString>& f, QByteArray* reply, int* status)
{
    // For any other command the function returns false and leaves reply and status untouched, so
    // the caller can try elsewhere.
    static const QStringList served = {QStringLiteral("REG_ORDERINF"), QStringLiteral("GET_OPTIONS"),
                                       QStringLiteral("GET_ORDERNO"),  QStringLiteral("REG_BOOKDATA"),
                                       QStringLiteral("UPD_SETTLING"), QStringLiteral("REQ_SETTLING2")};
    if (!served.contains(command))
        return false;
    switch (d_->orders.fault(command)) {
    case Fault::Silent:
        // Waits up to ten minutes in steps of 20 ms, without holding the mutex, and leaves early
        // when the service stops so that its threads can end.
        for (int waited = 0; waited < 600000 && !d_->orders.stopping(); waited += 20)
            QThread::msleep(20);
        *status = 503;
        return true;
    // Cut off inside the tag, so no XML parser can read it.
    case Fault::Unreadable: *reply = "<r result=\"0\""; return true;
    case Fault::Refuse: *reply = d_->refusal(command); return true;
    case Fault::None: break;
    }
    // Answered before the customer check, so the option list needs no CID.
    if (command == QLatin1String("GET_OPTIONS")) {
        *reply = Impl::document("<r result=\"0\" item_num=\"2\" default_img_url_mac=\"\">"
                                "<item sort_no=\"1\" goods_cd=\"OPT1\" option_name=\"Gift box\" option_group=\"A\" "
                                "unitprice_without_tax=\"500\" max_copycount=\"10\" img_url=\"\"/>"
                                "<item sort_no=\"2\" goods_cd=\"OPT2\" option_name=\"Extra cover sheet\" option_group=\"A\" "
                                "unitprice_without_tax=\"200\" max_copycount=\"5\" img_url=\"\"/></r>");
        return true;
    }
    const QString clientId = d_->orders.accountClientId();
    // A missing CID reads as an empty string, so an empty account id is refused outright instead
    // of being compared.
    if (clientId.isEmpty() || f.value(QStringLiteral("CID")) != clientId) {
        *reply = Impl::refused(kNoCustomer);
        return true;
    }
    // Must come before the lock below, because registration() takes the same mutex.
    if (command == QLatin1String("REG_ORDERINF")) {
        *reply = d_->registration(f);
        return true;
    }
    // Held for the rest of the command, since c refers to a cart inside the map and the tokens are
    // read as well.
    std::unique_lock<std::mutex> lock(d_->mutex);
    const auto cart = d_->carts.find(f.value(QStringLiteral("CARTID")));
    if (cart == d_->carts.end()) {
        lock.unlock();
        *reply = Impl::refused(kNoCart);
        return true;
    }
    Cart& c = cart->second;
    if (command == QLatin1String("GET_ORDERNO")) {
        // One order number per book of the order, the same when asked again.
        while (c.orderNos.size() < c.items)
            c.orderNos.append(QStringLiteral("7") + randomDigits(7));
        QByteArray items;
        for (qsizetype i = 0; i < c.orderNos.size(); ++i)
            items += "<item itemNo=\"" + QByteArray::number(i + 1) + "\" orderCount=\"1\"><order orderNo=\""
                     + xmlAttribute(c.orderNos[i]) + "\"/></item>";
        *reply = Impl::document("<r result=\"0\" itemCount=\"" + QByteArray::number(c.orderNos.size()) + "\">" + items
                                + "</r>");
    } else if (command == QLatin1String("REG_BOOKDATA")) {
        // With two order numbers and one PDF this refuses. The isEmpty() test is needed because a
        // cart without numbers would otherwise pass with 0 uploads for 0 numbers.
        if (c.orderNos.isEmpty() || c.uploaded.size() < c.orderNos.size()) {
            *reply = Impl::refused(kBookDataRefused);
        } else {
            c.bookDataRegistered = true;
            *reply = Impl::document("<r result=\"0\"/>");
        }
    } else if (command == QLatin1String("UPD_SETTLING")) {
        // Replaces the choice made at registration; REQ_SETTLING2 goes by this value.
        c.payment = f.value(QStringLiteral("PAYMENT")).toLongLong();
        const qint64 fee = c.payment == 1 ? kCashFee : kCardFee;
        *reply = Impl::document("<r result=\"0\" fee=\"" + QByteArray::number(fee) + "\" chargePrice=\""
                                + QByteArray::number(c.price + fee) + "\"/>");
    } else { // REQ_SETTLING2
        const QString token = f.value(QStringLiteral("TOKEN"));
        // Only payment 3 needs a token, and it must be one that answerToken() gave out.
        if (c.payment == 3 && (token.isEmpty() || d_->tokens.find(token) == d_->tokens.end())) {
            *reply = Impl::refused(kCardDeclined);
        } else {
            QByteArray extra;
            if (c.payment == 2)
                extra = " checkNo=\"" + randomDigits(10).toUtf8() + "\" checkURL=\"https://pay.sample.example/cs\"";
            *reply = Impl::document("<r result=\"0\" deliveryDate=\"20270110\"" + extra + "/>");
        }
    }
    // True means the command was handled here, refusals included.
    return true;
}

void PrintServiceOrderForm::answerUpload(const httplib::Request& request, httplib::Response& response,
                                         const httplib::ContentReader& reader)
{
    // Refusals go out this way too, as XML with a result code; an HTTP error status is set only
    // for a body that is not multipart and for the silent fault.
    auto send = [&response](const QByteArray& xml) { response.set_content(xml.toStdString(), "text/xml; charset=UTF-8"); };
    if (!request.is_multipart_form_data()) {
        response.status = 400;
        return;
    }
    QMap<QString, QString> fields;
    QByteArray pdf;
    // The name of the part being read. A text value may arrive in several pieces, so it is stored
    // only when the next part begins or the body ends.
    QString current;
    bool isFile = false;
    bool tooLarge = false;
    std::string text;
    MultipartStream stream;
    stream.part = [&](const std::string& name, const std::string& filename) {
        if (!current.isEmpty() && !isFile)
            fields.insert(current, QString::fromStdString(text));
        text.clear();
        current = QString::fromStdString(name);
        // A part with a file name counts as file data, whatever its field name.
        isFile = !filename.empty();
        return true;
    };
    stream.data = [&](const char* bytes, size_t length) {
        if (isFile) {
            // Exactly 512 MiB still passes. The sum runs over all file parts, as they share one
            // buffer.
            if (pdf.size() + qint64(length) > 512LL * 1024 * 1024)
                tooLarge = true;
            else
                pdf.append(bytes, qsizetype(length));
        } else if (text.size() + length > 64 * 1024) {
            // The 64 KiB limit holds for each text field, since text is cleared when a part
            // begins.
            tooLarge = true;
        } else {
            text.append(bytes, length);
        }
        return !tooLarge;
    };
    const bool whole = stream.read(request, reader);
    // A read that did not complete is treated like an oversized one, so a partial PDF is not kept.
    if (!whole)
        tooLarge = true;
    // The last text field has no following part to store it.
    if (!current.isEmpty() && !isFile)
        fields.insert(current, QString::fromStdString(text));
    const QString command = QStringLiteral("PDF_UPLOAD");
    // Checked after the body has been read, so a fault shows only once the upload has been
    // received.
    switch (d_->orders.fault(command)) {
    case Fault::Silent:
        for (int waited = 0; waited < 600000 && !d_->orders.stopping(); waited += 20)
            QThread::msleep(20);
        response.status = 503;
        return;
    case Fault::Unreadable: send("<r result=\"0\""); return;
    case Fault::Refuse: send(d_->refusal(command)); return;
    case Fault::None: break;
    }
    // Only the leading "%PDF-" of the file is checked, not the rest of its content.
    if (fields.value(QStringLiteral("CMD")) != command || tooLarge || !pdf.startsWith("%PDF-")
        || fields.value(QStringLiteral("CID")) != d_->orders.accountClientId()) {
        send(Impl::refused(kFileRefused));
        return;
    }
    std::unique_lock<std::mutex> lock(d_->mutex);
    const auto cart = d_->carts.find(fields.value(QStringLiteral("CARTID")));
    // The order number names the kept file: only one the service gave out is taken.
    if (cart == d_->carts.end() || !cart->second.orderNos.contains(fields.value(QStringLiteral("ORDERNO")))) {
        lock.unlock();
        send(Impl::refused(kFileRefused));
        return;
    }
    // The service's order numbers consist of digits, so an accepted one adds no path separator to
    // the file name.
    const QString orderNo = fields.value(QStringLiteral("ORDERNO"));
    // Released while the file is written, so a large PDF does not block other requests; the cart
    // iterator stays valid.
    lock.unlock();
    const QString folder = d_->orders.uploadFolder();
    QDir().mkpath(folder);
    // A second upload for the same order number replaces the first file.
    QFile file(folder + QLatin1Char('/') + orderNo + QStringLiteral("-orderform.pdf"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(pdf) != pdf.size()) {
        send(Impl::refused(kFileRefused));
        return;
    }
    file.close();
    lock.lock();
    // Recorded only after the write succeeded, so REG_BOOKDATA does not count a PDF that failed to
    // store.
    cart->second.uploaded.insert(orderNo);
    lock.unlock();
    send(Impl::document("<r result=\"0\"/>"));
}

void PrintServiceOrderForm::answerToken(const httplib::Request& request, httplib::Response& response)
{
    // A body that is not a JSON object gives an empty one, whose empty card number is then
    // declined.
    const QJsonObject card = QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
    QJsonObject reply;
    const QString number = card.value(QStringLiteral("card_number")).toString();
    // The month must be a JSON string: a plain number reads as empty text, becomes 0 and is
    // declined.
    const int month = card.value(QStringLiteral("card_expire_month")).toString().toInt();
    const QString security = card.value(QStringLiteral("security_code")).toString();
    // Only the length of the security code is checked.
    if (!luhn(number) || month < 1 || month > 12 || security.size() < 3 || security.size() > 4) {
        reply.insert(QStringLiteral("status"), QStringLiteral("failure"));
        reply.insert(QStringLiteral("message"), QStringLiteral("The card was declined."));
    } else {
        const QString token = QStringLiteral("tok_") + randomDigits(16);
        {
            // The token is stored before the reply goes out, so a REQ_SETTLING2 that follows at
            // once finds it.
            std::lock_guard<std::mutex> lock(d_->mutex);
            d_->tokens[token] = QStringLiteral("20271231");
        }
        reply.insert(QStringLiteral("status"), QStringLiteral("success"));
        reply.insert(QStringLiteral("token"), token);
        reply.insert(QStringLiteral("token_expire_date"), QStringLiteral("20271231"));
    }
    response.set_content(QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

} // namespace lumora::printservice
