// Feeds arbitrary bytes to the readers of material records as the grids' drags carry them
// (keyed archives) and as the cache and favourites property lists store them.
#include "materials/data/LORMaterialCacheData.h"
#include "materials/data/LORMaterialData.h"
#include "materials/data/LORTemplateGroupCacheData.h"
#include "materials/data/LORTemplateGroupData.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/PropertyList.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const lumora::KeyedUnarchiver coder(bytes);
    (void)lumora::LORMaterialData::initWithCoder(coder);
    (void)lumora::LORMaterialCacheData::initWithCoder(coder);
    (void)lumora::LORTemplateGroupData::initWithCoder(coder);
    (void)lumora::LORTemplateGroupCacheData::initWithCoder(coder);
    if (const std::optional<QVariant> list = lumora::PropertyList::fromData(bytes)) {
        for (const QVariant& entry : list->toMap()) {
            (void)lumora::LORMaterialCacheData::materialCacheDataFromDic(entry);
            (void)lumora::LORTemplateGroupCacheData::templateGroupCacheDataFromDic(entry);
        }
    }
    return 0;
}
