#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace lumora {

class LORCategoryList;
class LORMaterialData;
class LORTemplateGroupData;

// Readers of the service interface's material replies: UTF-8 XML whose root (any name) carries
// "value"; "0" is success, anything else or an unreadable document counts as no reply. Only direct
// children of the root are read, and of each item's children the first occurrence. Untrusted
// input: nothing here fails other than by answering nothing.
struct LORMaterialReplies {
    // GETCATEGORY: "category" (id, parentid, text the name), "order" (id, text) and, for the
    // template kind, "booksize" (id, text); a later identifier replaces an earlier one.
    static std::shared_ptr<LORCategoryList> categoryListFromReply(const QByteArray& reply, qint64 kind);
    // GETITEM: the "item" elements in reply order, each with its position as index.
    static std::optional<std::vector<std::shared_ptr<LORMaterialData>>> materialItemsFromReply(
        const QByteArray& reply, qint64 kind);
    // The material names of a GETITEM reply in reply order (the order favourites are shown in);
    // nothing for no success reply.
    static std::optional<QStringList> materialNamesFromReply(const QByteArray& reply);
    // GETTEMPLATEGROUP_LIST: the groups in reply order.
    static std::optional<std::vector<std::shared_ptr<LORTemplateGroupData>>> templateGroupsFromReply(
        const QByteArray& reply);
};

} // namespace lumora
