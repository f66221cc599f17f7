/*
 * Translates the XML replies of the order server and the service interface into the maps and lists
 * that the order form and wizard work with. Replies to order commands are read straight from the
 * root's attributes and child elements, with no look at the result code. The post-code and
 * delivery replies are first tested for a "Response" root with value 0 and give nothing otherwise.
 * Values stay text except the sort number of an option item. The functions keep no state, and
 * checkCouponCD works on a coupon text alone, without a reply.
 */
#include "order/form/LOROrderReplies.h"

#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"

#include <QStringList>

#include <algorithm>
#include <string_view>

namespace lumora {

namespace {

void copyAttribute(const XmlNode& node, const char* attribute, const char* key, QVariantMap* out)
{
    // An attribute that is present but empty is copied, while an absent one leaves the key out.
    // Readers of the map can therefore tell "empty" from "not sent", which the returned text alone
    // would not show.
    bool found = false;
    const QString value = node.attributeForName(QLatin1String(attribute), &found);
    if (found)
        out->insert(QLatin1String(key), value);
}

// An option item's value: its attribute, else the text of its child element of that name.
std::optional<QString> itemValue(const XmlNode& item, const char* name)
{
    // The attribute wins even when it is empty; the child element is consulted only if there is no
    // such attribute. Of several children with the name the first counts.
    bool found = false;
    const QString value = item.attributeForName(QLatin1String(name), &found);
    if (found)
        return value;
    const std::vector<XmlNode> children = item.elementsForName(QLatin1String(name));
    if (!children.empty())
        return children.front().stringValue();
    return std::nullopt;
}

bool isAnsweredResponse(const XmlNode& root)
{
    // Blanks around the value are ignored, so " 0 " passes, but the comparison is one of text:
    // "00" is not accepted as 0.
    return root.name() == QLatin1String("Response")
           && root.attributeForName(QStringLiteral("value")).trimmed() == QLatin1String("0");
}

QString firstText(const XmlNode& root, const char* name)
{
    // Searches at any depth below the root and takes the first match. The name becomes part of the
    // XPath, so it has to be a plain element name.
    const std::vector<XmlNode> nodes = root.nodesForXPath(QStringLiteral(".//") + QLatin1String(name));
    return nodes.empty() ? QStringLiteral("") : nodes.front().stringValue();
}

} // namespace

std::optional<QString> LOROrderReplies::checkCouponCD(const std::optional<QString>& code)
{
    if (!code)
        return std::nullopt;
    // A code already in groups of five, such as "12345-67890", is returned unchanged. A single
    // group of five without a hyphen passes here too.
    const QStringList pieces = code->split(QLatin1Char('-'));
    if (std::all_of(pieces.begin(), pieces.end(), [](const QString& piece) { return piece.size() == 5; }))
        return *code;
    // Hyphens in other places are dropped and the groups counted anew from the left: "123-4567890"
    // becomes "12345-67890". A remainder forms a shorter last group, so "1234567" gives
    // "12345-67"; the length is not judged.
    QString bare = *code;
    bare.remove(QLatin1Char('-'));
    QString out;
    for (qsizetype i = 0; i < bare.size(); ++i) {
        // Testing i > 0 prevents a leading hyphen, and setting the hyphen before a character
        // instead of after one prevents a trailing hyphen.
        if (i > 0 && i % 5 == 0)
            out += QLatin1Char('-');
        out += bare.at(i);
    }
    return out;
}

// The result has lists for items, deliveries and options even if the reply names none; they are
// then empty. Plain attributes, by contrast, appear only when the server sent them.
QVariantMap LOROrderReplies::regOrderInfoDict(const XmlDocument& reply)
{
    const XmlNode root = reply.rootElement();
    QVariantMap out;
    for (const char* name : {"itemCount", "deliveryCount", "discount_without_tax", "fee_without_tax", "totalTax",
                             "chargePrice_without_tax", "chargePrice_with_tax"})
        copyAttribute(root, name, name, &out);
    // The key is spelled differently from the attribute: reqSettling2 looks for "cartID", so the
    // reply's "cartId" is renamed on the way.
    copyAttribute(root, "cartId", "cartID", &out);
    QVariantList items;
    for (const XmlNode& item : root.elementsForName(QStringLiteral("item"))) {
        QVariantMap entry;
        copyAttribute(item, "itemNo", "itemNo", &entry);
        copyAttribute(item, "unitPrice_without_tax", "unitPrice_without_tax", &entry);
        copyAttribute(item, "delivCount", "deliveryCount", &entry);
        QVariantList delivs;
        const std::vector<XmlNode> deliv = item.elementsForName(QStringLiteral("deliv"));
        // Only the first "deliv" of an item is read, so the list holds one entry or none. This
        // fits the requests, which register one delivery per book.
        if (!deliv.empty()) {
            QVariantMap first;
            copyAttribute(deliv.front(), "delivNo", "delivNo", &first);
            copyAttribute(deliv.front(), "price_without_tax", "price_without_tax", &first);
            delivs.append(first);
        }
        entry.insert(QStringLiteral("delivInfo"), delivs);
        items.append(entry);
    }
    out.insert(QStringLiteral("itemInfo"), items);
    QVariantList deliveries;
    for (const XmlNode& delivery : root.elementsForName(QStringLiteral("delivery"))) {
        QVariantMap entry;
        copyAttribute(delivery, "deliveryNo", "deliveryNo", &entry);
        copyAttribute(delivery, "deliveryFee_without_tax", "deliveryFee_without_tax", &entry);
        deliveries.append(entry);
    }
    out.insert(QStringLiteral("deliveryInfo"), deliveries);
    bool found = false;
    const QString subitems = root.attributeForName(QStringLiteral("subitemCount"), &found);
    // A reply without options may leave the attribute out; the count then reads "0" instead of
    // being absent from the map.
    out.insert(QStringLiteral("optSubitemCount"), found ? subitems : QStringLiteral("0"));
    QVariantList options;
    for (const XmlNode& subitem : root.elementsForName(QStringLiteral("subitem"))) {
        QVariantMap entry;
        copyAttribute(subitem, "subitemNo", "optSubitemNo", &entry);
        copyAttribute(subitem, "subunitPrice_without_tax", "optSubunitPrice_without_tax", &entry);
        copyAttribute(subitem, "subprice_without_tax", "optSubPrice_without_tax", &entry);
        options.append(entry);
    }
    out.insert(QStringLiteral("optionInfo"), options);
    // Date and time are inserted without asking whether they were sent, so these two keys exist in
    // the result in any case.
    out.insert(QStringLiteral("deliveryDateStr"), root.attributeForName(QStringLiteral("deliveryDate")));
    out.insert(QStringLiteral("deliveryTimeStr"), root.attributeForName(QStringLiteral("deliveryTime")));
    return out;
}

QVariantMap LOROrderReplies::getOptionsDict(const XmlDocument& reply)
{
    const XmlNode root = reply.rootElement();
    QVariantMap out;
    copyAttribute(root, "default_img_url_mac", "optDefImgUrl", &out);
    copyAttribute(root, "item_num", "optItemNum", &out);
    QVariantList items;
    static const char* const kFields[][2] = {{"sort_no", "optSortNo"},        {"goods_cd", "optGoodsCd"},
                                             {"option_name", "optName"},      {"option_group", "optGroup"},
                                             {"unitprice_without_tax", "optUnitprice"},
                                             {"max_copycount", "optMaxCopyCnt"}, {"img_url", "optImgUrl"}};
    for (const XmlNode& item : root.nodesForXPath(QStringLiteral(".//item"))) {
        QVariantMap entry;
        // An item counts only if all its fields are found, as attribute or child element. The
        // first missing one ends the search, and the half-filled entry is thrown away. The array
        // can thus be shorter than the number the server gives in "item_num".
        bool complete = true;
        for (const auto& field : kFields) {
            const std::optional<QString> value = itemValue(item, field[0]);
            if (!value) {
                complete = false;
                break;
            }
            // The comparison goes through string_view because comparing two char pointers would
            // compare addresses. The sort number alone becomes an integer, so that 10 sorts after
            // 9 and not before it as text would; text that is no number becomes 0.
            if (field[1] == std::string_view("optSortNo"))
                entry.insert(QLatin1String(field[1]), value->trimmed().toLongLong());
            else
                entry.insert(QLatin1String(field[1]), *value);
        }
        if (complete)
            items.append(entry);
    }
    out.insert(QStringLiteral("optItemInfoArray"), items);
    return out;
}

QVariantMap LOROrderReplies::getOrderNoDict(const XmlDocument& reply)
{
    const XmlNode root = reply.rootElement();
    QVariantMap out;
    copyAttribute(root, "itemCount", "itemCount", &out);
    QVariantList items;
    for (const XmlNode& item : root.elementsForName(QStringLiteral("item"))) {
        QVariantMap entry;
        copyAttribute(item, "itemNo", "itemNo", &entry);
        copyAttribute(item, "orderCount", "orderCount", &entry);
        QVariantList orders;
        const std::vector<XmlNode> order = item.elementsForName(QStringLiteral("order"));
        // As with the registration reply, only the first "order" of an item is taken, while
        // "orderCount" still carries the server's own figure. An item without an order number
        // stays in the list with an empty "orderInfo".
        if (!order.empty()) {
            QVariantMap number;
            copyAttribute(order.front(), "orderNo", "orderNo", &number);
            orders.append(number);
        }
        entry.insert(QStringLiteral("orderInfo"), orders);
        items.append(entry);
    }
    out.insert(QStringLiteral("itemInfo"), items);
    return out;
}

QVariantMap LOROrderReplies::updSettlingDict(const XmlDocument& reply)
{
    QVariantMap out;
    copyAttribute(reply.rootElement(), "fee", "fee", &out);
    copyAttribute(reply.rootElement(), "chargePrice", "chargePrice", &out);
    return out;
}

QVariantMap LOROrderReplies::reqSettlingDict(const XmlDocument& reply)
{
    QVariantMap out;
    copyAttribute(reply.rootElement(), "deliveryDate", "deliveryData", &out);
    copyAttribute(reply.rootElement(), "checkNo", "checkNo", &out);
    copyAttribute(reply.rootElement(), "checkURL", "checkURL", &out);
    return out;
}

std::optional<QVariantMap> LOROrderReplies::addressFromZipReply(const XmlDocument& reply)
{
    const XmlNode root = reply.rootElement();
    if (!isAnsweredResponse(root))
        return std::nullopt;
    // An answered reply yields all three keys; a part the reply does not contain is empty text. An
    // unknown part of the address therefore does not make the look-up fail.
    return QVariantMap{{QStringLiteral("prefecture"), firstText(root, "prefecture")},
                       {QStringLiteral("city"), firstText(root, "city")},
                       {QStringLiteral("place"), firstText(root, "place")}};
}

std::optional<QVariantList> LOROrderReplies::getDeliveryDateWithXml(const XmlDocument& reply)
{
    const XmlNode root = reply.rootElement();
    if (!isAnsweredResponse(root))
        return std::nullopt;
    QVariantList records;
    for (const XmlNode& record : root.nodesForXPath(QStringLiteral(".//record"))) {
        const std::vector<XmlNode> dates = record.elementsForName(QStringLiteral("date"));
        // A record without a date offers nothing to choose and is left out. If this happens to
        // every record, the result is an empty list, which differs from the nullopt of an
        // unanswered reply.
        if (dates.empty())
            continue;
        QVariantList times;
        // The times are collected per record and stay tied to its date. A date without times is
        // kept, with an empty list.
        for (const XmlNode& time : record.elementsForName(QStringLiteral("time")))
            times.append(QVariantMap{{QStringLiteral("deliveryTimeId"), time.attributeForName(QStringLiteral("id"))},
                                     {QStringLiteral("deliveryTimeString"), time.stringValue()}});
        // Each entry pairs the ids with the texts, the id coming from the attribute and the text
        // from the element's content. If a record has several dates, the first one stands for it.
        records.append(QVariantMap{
            {QStringLiteral("deliveryRecordNum"), record.attributeForName(QStringLiteral("num"))},
            {QStringLiteral("deliveryDateDic"),
             QVariantMap{{QStringLiteral("deliveryDateId"), dates.front().attributeForName(QStringLiteral("id"))},
                         {QStringLiteral("deliveryDateString"), dates.front().stringValue()}}},
            {QStringLiteral("DeliveryTimeArray"), times}});
    }
    return records;
}

} // namespace lumora
