/*
 * Builds a keyed archive in memory. Each encode method turns its value into a finished
 * little-endian payload and hands it to put(), which holds one entry for each distinct key.
 * Nothing is joined until body() writes the entries behind their count, and encodedData() sets the
 * magic and version in front of that. Nested archivers go in as bare bodies, copied at the moment
 * of the call, so they must be filled before they are handed over.
 */
#include "platform/KeyedArchiver.h"

#include <QDateTime>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumora {

namespace {

template <typename T>
void appendLE(QByteArray& out, T value)
{
    // Fixes the byte order whatever the host uses. The width comes from T, so callers name it
    // explicitly: 1 as quint32 becomes 01 00 00 00.
    const T le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

void appendBlob(QByteArray& out, const QByteArray& bytes)
{
    // The length counts UTF-8 or raw bytes, not characters: "é" is written as length 2, then C3
    // A9.
    appendLE<quint32>(out, quint32(bytes.size()));
    out.append(bytes);
}

void appendString(QByteArray& out, const QString& text) { appendBlob(out, text.toUtf8()); }

using Tag = KeyedArchiver::VariantTag;

void appendTag(QByteArray& out, Tag tag) { out.append(char(tag)); }

// Writes one node and, for lists and maps, its children one level deeper. On false, `out` may
// already hold part of a node, so the caller has to discard the buffer.
bool appendVariant(QByteArray& out, const QVariant& value, int depth)
{
    // Depth 128 still passes and 129 is refused, the same test the reader makes.
    if (depth > KeyedArchiver::kMaxDepth)
        return false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        appendTag(out, Tag::Bool);
        out.append(char(value.toBool() ? 1 : 0));
        return true;
    // These all fit qint64 and share one tag. The original width is not kept, so an int comes back
    // as a qlonglong.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        appendTag(out, Tag::Integer);
        appendLE<qint64>(out, value.toLongLong());
        return true;
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const qulonglong u = value.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return false; // would not read back as the same number
        appendTag(out, Tag::Integer);
        appendLE<qint64>(out, qint64(u));
        return true;
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        appendTag(out, Tag::Real);
        const double d = value.toDouble();
        quint64 bits;
        // Copying the bits keeps negative zero and NaN as they are, and the integer then gets the
        // usual byte order.
        std::memcpy(&bits, &d, sizeof bits);
        appendLE<quint64>(out, bits);
        return true;
    }
    case QMetaType::QString:
        appendTag(out, Tag::String);
        appendString(out, value.toString());
        return true;
    case QMetaType::QByteArray:
        appendTag(out, Tag::Data);
        appendBlob(out, value.toByteArray());
        return true;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return false;
        appendTag(out, Tag::Date);
        // Only the instant is kept, not the time zone: 01:00 at UTC+1 on 1 January 1970 is stored
        // as 0 and reads back as 00:00 UTC.
        appendLE<qint64>(out, dt.toMSecsSinceEpoch());
        return true;
    }
    // There is a single list tag, so a QStringList reads back as a QVariantList of strings.
    case QMetaType::QStringList: {
        const QStringList list = value.toStringList();
        appendTag(out, Tag::List);
        appendLE<quint32>(out, quint32(list.size()));
        for (const QString& s : list) {
            appendTag(out, Tag::String);
            appendString(out, s);
        }
        return true;
    }
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        appendTag(out, Tag::List);
        appendLE<quint32>(out, quint32(list.size()));
        for (const QVariant& item : list) {
            if (!appendVariant(out, item, depth + 1))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        // Keys that are one once in UTF-8 (unpaired surrogates) are one key: the last value wins,
        // as the reader refuses a map with a key twice.
        const QVariantMap map = value.toMap();
        // Collected before anything is written because the count in front must be the merged
        // number: two keys with the same bytes count as 1.
        std::vector<std::pair<QByteArray, QVariant>> entries;
        entries.reserve(size_t(map.size()));
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            QByteArray key = it.key().toUtf8();
            auto same = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; });
            if (same != entries.end())
                same->second = it.value();
            else
                entries.emplace_back(std::move(key), it.value());
        }
        appendTag(out, Tag::Map);
        appendLE<quint32>(out, quint32(entries.size()));
        for (const auto& [key, item] : entries) {
            appendBlob(out, key);
            if (!appendVariant(out, item, depth + 1))
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// The payload must be complete, with any length prefix it needs, because body() copies it
// unchanged.
void KeyedArchiver::put(const QString& key, Type type, QByteArray payload)
{
    // Compared as stored: keys that differ only in unpaired surrogates are one key in UTF-8.
    QByteArray utf8 = key.toUtf8();
    for (Entry& e : entries_) {
        if (e.key == utf8) {
            // The new value takes over the old slot, type included: encoding a, b, a writes a
            // (with its second value), then b.
            e.type = type;
            e.payload = std::move(payload);
            return;
        }
    }
    entries_.push_back(Entry{std::move(utf8), type, std::move(payload)});
}

void KeyedArchiver::encodeBool(bool value, const QString& key)
{
    put(key, Type::Bool, QByteArray(1, value ? 1 : 0));
}

void KeyedArchiver::encodeInt32(qint32 value, const QString& key)
{
    QByteArray p;
    appendLE<qint32>(p, value);
    put(key, Type::Int32, p);
}

void KeyedArchiver::encodeInt64(qint64 value, const QString& key)
{
    QByteArray p;
    appendLE<qint64>(p, value);
    put(key, Type::Int64, p);
}

void KeyedArchiver::encodeFloat(float value, const QString& key)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray p;
    appendLE<quint32>(p, bits);
    put(key, Type::Float32, p);
}

void KeyedArchiver::encodeDouble(double value, const QString& key)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray p;
    appendLE<quint64>(p, bits);
    put(key, Type::Double, p);
}

void KeyedArchiver::encodeString(const QString& value, const QString& key)
{
    QByteArray p;
    appendString(p, value);
    put(key, Type::String, p);
}

void KeyedArchiver::encodeBytes(const QByteArray& value, const QString& key)
{
    QByteArray p;
    appendBlob(p, value);
    put(key, Type::Bytes, p);
}

bool KeyedArchiver::encodeVariant(const QVariant& value, const QString& key)
{
    // The tree's root lies one level below the archive's body, as the reader counts.
    QByteArray p;
    if (!appendVariant(p, value, 2))
        return false;
    // Reached only when the whole tree was accepted, so a refused tree leaves an earlier value
    // under this key untouched.
    put(key, Type::Variant, p);
    return true;
}

void KeyedArchiver::encodeObject(const KeyedArchiver& object, const QString& key)
{
    put(key, Type::Object, object.body());
}

void KeyedArchiver::encodeObjectArray(const std::vector<KeyedArchiver>& objects, const QString& key)
{
    QByteArray p;
    // Nothing separates the bodies. Each one ends where its own entry count is used up, so they
    // can only be read in order.
    appendLE<quint32>(p, quint32(objects.size()));
    for (const KeyedArchiver& o : objects)
        p.append(o.body());
    put(key, Type::ObjectArray, p);
}

// One true bool under "a" gives 11 bytes: count 1 (4 bytes), key length 1 (4), the letter, the
// type and the value.
QByteArray KeyedArchiver::body() const
{
    QByteArray out;
    appendLE<quint32>(out, quint32(entries_.size()));
    for (const Entry& e : entries_) {
        appendBlob(out, e.key);
        // No payload length follows the type, so a reader must know every type to find the next
        // entry.
        out.append(char(e.type));
        out.append(e.payload);
    }
    return out;
}

QByteArray KeyedArchiver::encodedData() const
{
    // The size is passed because kMagic has no terminating zero.
    QByteArray out(kMagic, sizeof kMagic);
    appendLE<quint16>(out, kFormatVersion);
    out.append(body());
    return out;
}

} // namespace lumora
