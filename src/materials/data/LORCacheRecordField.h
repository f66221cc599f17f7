#pragma once

#include <array>
#include <cstddef>

class QString;
template <class Key, class T>
class QMap;
class QVariant;

namespace lumora {

// One field of a local-cache record (material or template group): its key in the record's
// dictionary form, its key in the keyed archive, and the member that holds it, a text or a
// dictionary. The records list their fields once; their archive and dictionary forms follow that
// table (LORCacheRecordFields.h), in its order, so a field added to a record reaches every form.
template <class Record>
struct LORCacheRecordField {
    const char* dictionaryKey;
    const char* archiveKey;
    QString Record::*text = nullptr;
    QMap<QString, QVariant> Record::*map = nullptr;
};

template <class Record, std::size_t N>
using LORCacheRecordFields = std::array<LORCacheRecordField<Record>, N>;

} // namespace lumora
