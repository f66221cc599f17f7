// Feeds arbitrary bytes to the readers of the material replies: category lists, material lists,
// their name order and the template-group lists.
#include "materials/data/LORMaterialReplies.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (qint64 kind : {1, 5})
        (void)lumora::LORMaterialReplies::categoryListFromReply(bytes, kind);
    for (qint64 kind : {0, 5})
        (void)lumora::LORMaterialReplies::materialItemsFromReply(bytes, kind);
    (void)lumora::LORMaterialReplies::materialNamesFromReply(bytes);
    (void)lumora::LORMaterialReplies::templateGroupsFromReply(bytes);
    return 0;
}
