#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace lumora {

// Writes typed keyed values in our own versioned binary format (read by KeyedUnarchiver).
// Layout, all numbers little-endian:
//   archive := magic "LMKA", uint16 format version, body
//   body    := uint32 count, count x (string key, uint8 type, payload)
//   string  := uint32 byte length, UTF-8 bytes
// Payloads: bool 1 byte; int32 4; int64 8; float32 4; double 8; string and bytes length-prefixed;
// variant a tagged tree; object a nested body; object array uint32 count + bodies.
// Encoding a key twice keeps the last value; keys are compared as stored (UTF-8, where an
// unpaired surrogate has no form of its own). Keys keep their insertion order.
class KeyedArchiver {
public:
    enum class Type : quint8 {
        Bool = 1, Int32 = 2, Int64 = 3, Float32 = 4, Double = 5,
        String = 6, Bytes = 7, Variant = 8, Object = 9, ObjectArray = 10,
    };
    // Tags of the nodes of a variant tree: map := uint32 count, count x (string key, node);
    // list := uint32 count, count x node; date := int64 milliseconds since the epoch (UTC).
    enum class VariantTag : quint8 {
        Bool = 1, Integer = 2, Real = 3, String = 4, Data = 5, Date = 6, List = 7, Map = 8,
    };
    static constexpr int kMaxDepth = 128; // nested objects and variant trees together
    static constexpr char kMagic[4] = {'L', 'M', 'K', 'A'};
    static constexpr quint16 kFormatVersion = 1;

    void encodeBool(bool value, const QString& key);
    void encodeInt32(qint32 value, const QString& key);
    void encodeInt64(qint64 value, const QString& key);
    // Single precision on purpose: a double passed here is stored rounded to float32.
    void encodeFloat(float value, const QString& key);
    void encodeDouble(double value, const QString& key);
    void encodeString(const QString& value, const QString& key);
    void encodeBytes(const QByteArray& value, const QString& key);
    // Property-list trees: QVariantMap (string keys), QVariantList/QStringList, QString, bool,
    // integers (stored as 64-bit), float/double (stored as double), QDateTime, QByteArray.
    // Any other type anywhere in the tree is refused: false, nothing written.
    bool encodeVariant(const QVariant& value, const QString& key);
    // A nested object: it wrote its own keyed values into `object`.
    void encodeObject(const KeyedArchiver& object, const QString& key);
    void encodeObjectArray(const std::vector<KeyedArchiver>& objects, const QString& key);

    // Convenience: `write(nested)` fills the nested archive stored under key.
    template <typename Writer>
    void encodeObjectWith(const QString& key, Writer&& write)
    {
        KeyedArchiver nested;
        write(nested);
        encodeObject(nested, key);
    }

    bool isEmpty() const { return entries_.empty(); }
    // The complete archive: magic, format version, body.
    QByteArray encodedData() const;

private:
    struct Entry {
        QByteArray key; // UTF-8, as stored
        Type type;
        QByteArray payload;
    };
    void put(const QString& key, Type type, QByteArray payload);
    QByteArray body() const;

    std::vector<Entry> entries_;
};

} // namespace lumora
