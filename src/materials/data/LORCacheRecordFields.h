/*
 * Converts a cache record to and from its archive and dictionary forms by walking the record's
 * field table, so no form names a field itself. A row with a text pointer is handled as a string,
 * any other row as a map. Encoding and decoding must be given the same table, because the keys
 * come from it.
 */
#pragma once

#include "materials/data/LORCacheRecordField.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QString>
#include <QVariantMap>

#include <memory>

namespace lumora {

// The archive and dictionary forms of a cache record, from its table of fields.

template <class Record, std::size_t N>
void encodeCacheRecord(const Record& record, KeyedArchiver& coder, const LORCacheRecordFields<Record, N>& fields)
{
    for (const auto& field : fields) {
        // A row must set one of its two pointers: with text null, map is used without a test of
        // its own.
        if (field.text)
            coder.encodeString(record.*field.text, QLatin1String(field.archiveKey));
        else
            coder.encodeVariant(record.*field.map, QLatin1String(field.archiveKey));
    }
}

template <class Record, std::size_t N>
std::shared_ptr<Record> decodeCacheRecord(const KeyedUnarchiver& coder, const LORCacheRecordFields<Record, N>& fields)
{
    auto record = std::make_shared<Record>();
    for (const auto& field : fields) {
        if (field.text)
            (*record).*field.text = coder.decodeString(QLatin1String(field.archiveKey));
        else
            (*record).*field.map = coder.decodeVariant(QLatin1String(field.archiveKey)).toMap();
    }
    return record;
}

// A key stands in the dictionary only when its field is set.
template <class Record, std::size_t N>
QVariantMap cacheRecordDictionary(const Record& record, const LORCacheRecordFields<Record, N>& fields)
{
    QVariantMap dic;
    for (const auto& field : fields) {
        // Both branches test their pointer, since an empty text field also falls through to the
        // second; its map pointer is null, so nothing is added.
        if (field.text && !(record.*field.text).isEmpty())
            dic.insert(QLatin1String(field.dictionaryKey), record.*field.text);
        else if (field.map && !(record.*field.map).isEmpty())
            dic.insert(QLatin1String(field.dictionaryKey), record.*field.map);
    }
    return dic;
}

// Null for no dictionary (an invalid or non-map value).
template <class Record, std::size_t N>
std::shared_ptr<Record> cacheRecordFromDictionary(const QVariant& dictionary, const LORCacheRecordFields<Record, N>& fields)
{
    // Only the type decides: an empty map passes and gives a record with empty fields.
    if (dictionary.typeId() != QMetaType::QVariantMap)
        return nullptr;
    const QVariantMap dic = dictionary.toMap();
    auto record = std::make_shared<Record>();
    for (const auto& field : fields) {
        // A missing key yields an invalid QVariant, which converts to an empty string or map, so
        // the keys cacheRecordDictionary left out come back as empty fields.
        const QVariant value = dic.value(QLatin1String(field.dictionaryKey));
        if (field.text)
            (*record).*field.text = value.toString();
        else
            (*record).*field.map = value.toMap();
    }
    return record;
}

} // namespace lumora
