/*
 * Turns the service's XML replies into category lists, materials, material names and template
 * groups. Each public reader parses the bytes, hands the document to successRoot and gives up
 * there unless the reply reports success, then walks the root's direct children and fills data
 * objects through the small lookup helpers. No state is kept between calls. A success reply
 * without matching elements gives an empty result, which a caller can tell from the null or
 * nullopt of a failed one.
 */
#include "materials/data/LORMaterialReplies.h"

#include "materials/data/LORCategoryData.h"
#include "materials/data/LORCategoryList.h"
#include "materials/data/LORMaterialData.h"
#include "materials/data/LORTemplateGroupData.h"
#include "platform/XmlDocument.h"

#include <QVariantMap>

namespace lumora {

namespace {

// Has to stay equal to LORMaterialKind::kTemplate, which is not included here. It switches on the
// title, info and details of a material and the book sizes of a category list.
constexpr qint64 kTemplateKind = 5;

// The root of a success reply; null otherwise.
XmlNode successRoot(const XmlDocument* document)
{
    if (!document)
        return {};
    XmlNode root = document->rootElement();
    // The value is compared as text, so "00" or " 0" is refused just like a missing attribute.
    if (root.isNull() || root.attributeForName(QStringLiteral("value")) != QLatin1String("0"))
        return {};
    return root;
}

// Answers a null node when there is no such child, so callers test isNull() before reading on.
XmlNode firstChild(const XmlNode& element, const QString& name)
{
    const std::vector<XmlNode> children = element.elementsForName(name);
    return children.empty() ? XmlNode() : children.front();
}

// A missing child reads as a null string, so an optional field never stops an item from being
// read.
QString firstChildText(const XmlNode& element, const QString& name)
{
    const XmlNode child = firstChild(element, name);
    return child.isNull() ? QString() : child.stringValue();
}

// Only the exact lower-case text counts: "True", "1" and a missing attribute are all false.
bool isTrue(const XmlNode& element, const QString& attribute)
{
    return element.attributeForName(attribute) == QLatin1String("true");
}

// The index is the caller's running position, not a value from the reply. Fields after the kind
// check are filled for templates only; for other kinds they keep their initial values.
std::shared_ptr<LORMaterialData> materialFromItem(const XmlNode& item, qint64 kind, qint64 index)
{
    auto data = std::make_shared<LORMaterialData>();
    data->setIndex(index);
    data->setMaterialName(firstChildText(item, QStringLiteral("name")));
    data->setIsActualData(isTrue(item, QStringLiteral("isactualdata")));
    data->setCategoryID(item.attributeForName(QStringLiteral("categoryid")));
    data->setIsNewly(isTrue(item, QStringLiteral("newly")));
    data->setThumbnailURL(firstChildText(item, QStringLiteral("thumbnail")));
    // The address is this element's text and the update time its attribute. Without the element
    // neither setter runs.
    const XmlNode dataNode = firstChild(item, QStringLiteral("data"));
    if (!dataNode.isNull()) {
        data->setDataURL(dataNode.stringValue());
        data->setUpdateTime(dataNode.attributeForName(QStringLiteral("uptime")));
    }
    data->setToolTip(firstChildText(item, QStringLiteral("tips")));
    data->setChecksum(firstChildText(item, QStringLiteral("datachecksum")));
    data->setBookItemCode(firstChildText(item, QStringLiteral("itemcode")));
    if (kind != kTemplateKind)
        return data;
    data->setTitleURL(firstChildText(item, QStringLiteral("title")));
    // Searching inside info keeps the book's name apart from the item's own "name" read above.
    const XmlNode info = firstChild(item, QStringLiteral("info"));
    if (!info.isNull()) {
        data->setBookProduct(firstChildText(info, QStringLiteral("product")));
        data->setBookName(firstChildText(info, QStringLiteral("name")));
        // Text that is no number converts to 0, so a missing or malformed page count becomes 0,
        // while " 24 " becomes 24.
        data->setBookPageNum(firstChildText(info, QStringLiteral("page")).trimmed().toLongLong());
        data->setBookPrice(firstChildText(info, QStringLiteral("price")));
        data->setBookMessage(firstChildText(info, QStringLiteral("message")));
    }
    const XmlNode details = firstChild(item, QStringLiteral("details"));
    if (!details.isNull()) {
        QVariantMap pages;
        // A repeated "no" keeps the last thumbnail. The map sorts its keys as text, so "10" comes
        // before "2".
        for (const XmlNode& page : details.elementsForName(QStringLiteral("pagethumbnail")))
            pages.insert(page.attributeForName(QStringLiteral("no")), page.stringValue());
        data->setPageThumbURLDic(pages);
    }
    return data;
}

} // namespace

// One pass over the root's children sorts them by element name into three tables, so the element
// types may be mixed in any order; unknown names are skipped.
std::shared_ptr<LORCategoryList> LORMaterialReplies::categoryListFromReply(const QByteArray& reply, qint64 kind)
{
    const std::unique_ptr<XmlDocument> document = XmlDocument::fromData(reply);
    const XmlNode root = successRoot(document.get());
    if (root.isNull())
        return nullptr;
    LORCategoryList::CategoryDic categories;
    QVariantMap orders;
    // Stays empty for other kinds even when the reply contains booksize elements.
    QVariantMap bookSizes;
    for (const XmlNode& child : root.childElements()) {
        const QString name = child.name();
        const QString id = child.attributeForName(QStringLiteral("id"));
        if (name == QLatin1String("category")) {
            auto category = std::make_shared<LORCategoryData>();
            category->setCategoryName(child.stringValue());
            category->setCategoryID(id);
            category->setParentID(child.attributeForName(QStringLiteral("parentid")));
            categories.insert(id, category);
        } else if (name == QLatin1String("order")) {
            orders.insert(id, child.stringValue());
        } else if (name == QLatin1String("booksize") && kind == kTemplateKind) {
            bookSizes.insert(id, child.stringValue());
        }
    }
    auto list = std::make_shared<LORCategoryList>();
    list->setCategoryDataDic(categories);
    list->setOrderDic(orders);
    list->setBookSizeDic(bookSizes);
    return list;
}

std::optional<std::vector<std::shared_ptr<LORMaterialData>>>
LORMaterialReplies::materialItemsFromReply(const QByteArray& reply, qint64 kind)
{
    const std::unique_ptr<XmlDocument> document = XmlDocument::fromData(reply);
    const XmlNode root = successRoot(document.get());
    if (root.isNull())
        return std::nullopt;
    std::vector<std::shared_ptr<LORMaterialData>> items;
    // The size is read before the item is appended, so the first item gets index 0 and the third
    // index 2.
    for (const XmlNode& item : root.elementsForName(QStringLiteral("item")))
        items.push_back(materialFromItem(item, kind, qint64(items.size())));
    return items;
}

// An item without a name still adds an empty entry, so a position in this list matches the index
// that materialItemsFromReply gives the same item.
std::optional<QStringList> LORMaterialReplies::materialNamesFromReply(const QByteArray& reply)
{
    const std::unique_ptr<XmlDocument> document = XmlDocument::fromData(reply);
    const XmlNode root = successRoot(document.get());
    if (root.isNull())
        return std::nullopt;
    QStringList names;
    for (const XmlNode& item : root.elementsForName(QStringLiteral("item")))
        names.append(firstChildText(item, QStringLiteral("name")));
    return names;
}

// Fills only what the list reply carries; the message, detail and template fields of each group
// keep their initial values.
std::optional<std::vector<std::shared_ptr<LORTemplateGroupData>>>
LORMaterialReplies::templateGroupsFromReply(const QByteArray& reply)
{
    const std::unique_ptr<XmlDocument> document = XmlDocument::fromData(reply);
    const XmlNode root = successRoot(document.get());
    if (root.isNull())
        return std::nullopt;
    std::vector<std::shared_ptr<LORTemplateGroupData>> groups;
    for (const XmlNode& item : root.elementsForName(QStringLiteral("item"))) {
        auto group = std::make_shared<LORTemplateGroupData>();
        group->setGroupName(firstChildText(item, QStringLiteral("group_name")));
        group->setGroupID(firstChildText(item, QStringLiteral("group_id")));
        group->setThumbnailURL(firstChildText(item, QStringLiteral("thumbnail")));
        group->setToolTip(firstChildText(item, QStringLiteral("tips")));
        group->setChecksum(firstChildText(item, QStringLiteral("checksum")));
        group->setIsNewly(isTrue(item, QStringLiteral("newly")));
        groups.push_back(std::move(group));
    }
    return groups;
}

} // namespace lumora
