// Keyed archives of typed values: the input is the recipe of an archive (keys, types, values,
// nested objects) that is written and must read back equal, then bytes of the archive are
// changed as the rest of the input says and every typed decode runs over the damaged copy.
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QDateTime>

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

using lumora::KeyedArchiver;
using lumora::KeyedUnarchiver;
using Type = KeyedArchiver::Type;

// Checks the archive writer against the reader by a round trip, then runs the reader over damaged
// bytes. fill encodes random entries and notes in an Expected tree what each must read back as;
// check compares that tree with the decoded archive, and a mismatch ends in failed, whose abort
// makes the fuzzer report the input. One provider feeds both the recipe and the later byte edits,
// so fill has to run first. After the edits no value is compared: walk only borrows the tree's
// keys to reach entries.
[[noreturn]] void failed(const char* what, const QString& key)
{
    std::fprintf(stderr, "%s (key \"%s\")\n", what, qPrintable(key));
    std::abort();
}

// Text as stored: UTF-8, so unpaired surrogates do not survive.
QString asStored(const QString& s) { return KeyedUnarchiver::storedText(s.toUtf8()); }

// Draws up to six UTF-16 units. The literal has six as well, because the last character is a
// surrogate pair, and its halves are drawn singly, so unpaired ones are common and comparisons
// must go through asStored.
QString randomText(FuzzedDataProvider& p)
{
    QString s;
    const int n = p.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < n; ++i)
        s += p.ConsumeBool() ? QChar(u"ak_\u00e4\U0001F600"[p.ConsumeIntegralInRange(0, 5)])
                             : QChar(p.ConsumeIntegral<char16_t>());
    return s;
}

// Half the draws come from a short list that includes the empty key, so the same key often turns
// up twice in one archive and overwriting gets tested.
QString randomKey(FuzzedDataProvider& p)
{
    static const char* const kKeys[] = {"a", "k", "_Rect", "tree", "o", ""};
    if (p.ConsumeBool())
        return QString::fromLatin1(kKeys[p.ConsumeIntegralInRange<size_t>(0, std::size(kKeys) - 1)]);
    return randomText(p);
}

struct Expected;

// One stored entry as the reader must give it back.
struct Entry {
    Type type = Type::Bool;
    // Holds Bool, Int32 and Int64 values alike; type tells which.
    qint64 integer = 0;
    float f32 = 0;
    double f64 = 0;
    QString string;
    QByteArray bytes;
    QVariant variant;
    // One element for Object, none to three for ObjectArray, empty for other types. The shared
    // pointers allow Expected to be incomplete here and let copies of an Entry share the subtree.
    std::vector<std::shared_ptr<Expected>> objects;
};

struct Expected {
    std::map<QString, Entry> entries; // by key as stored
};

// Lists and maps are drawn only down to depth 4; at depth 5 the range ends at 6, leaving scalars,
// which ends the recursion.
QVariant randomVariant(FuzzedDataProvider& p, int depth)
{
    switch (p.ConsumeIntegralInRange(0, depth > 4 ? 6 : 8)) {
    case 0: return p.ConsumeBool();
    case 1: return qlonglong(p.ConsumeIntegral<qint64>());
    case 2: return std::bit_cast<double>(p.ConsumeIntegral<quint64>());
    // Built from raw bits, so NaNs, infinities and negative zero occur too.
    case 3: return randomText(p);
    case 4: return QByteArray::fromStdString(p.ConsumeRandomLengthString(16));
    case 5: return QDateTime::fromMSecsSinceEpoch(p.ConsumeIntegralInRange<qint64>(-1LL << 50, 1LL << 50), Qt::UTC);
    // Values above the signed 64-bit maximum are wanted here: the archiver must refuse them, as
    // storable predicts.
    case 6: return QVariant(qulonglong(p.ConsumeIntegral<quint64>()));
    case 7: {
        QVariantList list;
        for (int n = p.ConsumeIntegralInRange(0, 3); n > 0; --n)
            list.append(randomVariant(p, depth + 1));
        return list;
    }
    default: {
        QVariantMap map;
        for (int n = p.ConsumeIntegralInRange(0, 3); n > 0; --n)
            map.insert(randomText(p), randomVariant(p, depth + 1));
        return map;
    }
    }
}

bool sameReal(double a, double b) { return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b); }

// The arguments are not interchangeable: only the written side is converted to its stored form. An
// unsigned 5, for example, must come back as a signed 5.
bool sameVariant(const QVariant& written, const QVariant& read)
{
    switch (written.typeId()) {
    case QMetaType::Bool: return read.typeId() == QMetaType::Bool && read.toBool() == written.toBool();
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return read.typeId() == QMetaType::LongLong && read.toLongLong() == written.toLongLong();
    case QMetaType::Double:
        return read.typeId() == QMetaType::Double && sameReal(read.toDouble(), written.toDouble());
    case QMetaType::QString:
        return read.typeId() == QMetaType::QString && read.toString() == asStored(written.toString());
    case QMetaType::QByteArray: return read.toByteArray() == written.toByteArray();
    case QMetaType::QDateTime: return read.toDateTime() == written.toDateTime();
    case QMetaType::QVariantList: {
        const QVariantList a = written.toList(), b = read.toList();
        // The type test matters for empty lists, since toList also gives an empty list for a value
        // of another kind.
        if (read.typeId() != QMetaType::QVariantList || a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (!sameVariant(a[i], b[i]))
                return false;
        return true;
    }
    case QMetaType::QVariantMap: {
        // Keys that differ only in unpaired surrogates can become equal once stored. Merging them
        // in map order keeps the last value, and the size is compared with the merged map.
        QVariantMap byStoredKey;
        const QVariantMap a = written.toMap();
        for (auto it = a.cbegin(); it != a.cend(); ++it)
            byStoredKey.insert(asStored(it.key()), it.value());
        const QVariantMap b = read.toMap();
        if (read.typeId() != QMetaType::QVariantMap || b.size() != byStoredKey.size())
            return false;
        for (auto it = byStoredKey.cbegin(); it != byStoredKey.cend(); ++it)
            if (!b.contains(it.key()) || !sameVariant(it.value(), b.value(it.key())))
                return false;
        return true;
    }
    default: return false;
    }
}

// Predicts whether encodeVariant accepts a value. One unsigned number above 9223372036854775807,
// however deeply nested, makes the whole variant unstorable.
bool storable(const QVariant& v)
{
    if (v.typeId() == QMetaType::ULongLong)
        return v.toULongLong() <= quint64(std::numeric_limits<qint64>::max());
    if (v.typeId() == QMetaType::QVariantList) {
        for (const QVariant& item : v.toList())
            if (!storable(item))
                return false;
    }
    if (v.typeId() == QMetaType::QVariantMap) {
        // Only the last of the keys that meet once stored is written.
        QVariantMap byStoredKey;
        const QVariantMap map = v.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            byStoredKey.insert(asStored(it.key()), it.value());
        for (const QVariant& item : byStoredKey)
            if (!storable(item))
                return false;
    }
    return true;
}

// Writes each entry to the archive and to expected in step. Past depth 2 there are at most 3
// entries and the type range stops at 8, which ends the recursion only as long as Object and
// ObjectArray are the types numbered 9 and 10.
void fill(FuzzedDataProvider& p, KeyedArchiver& archive, Expected& expected, int depth)
{
    for (int n = p.ConsumeIntegralInRange(0, depth > 2 ? 3 : 8); n > 0; --n) {
        const QString key = randomKey(p);
        Entry e;
        e.type = Type(p.ConsumeIntegralInRange(1, depth > 2 ? 8 : 10));
        switch (e.type) {
        case Type::Bool:
            e.integer = p.ConsumeBool();
            archive.encodeBool(e.integer, key);
            break;
        case Type::Int32:
            e.integer = p.ConsumeIntegral<qint32>();
            archive.encodeInt32(qint32(e.integer), key);
            break;
        case Type::Int64:
            e.integer = p.ConsumeIntegral<qint64>();
            archive.encodeInt64(e.integer, key);
            break;
        case Type::Float32:
            e.f32 = std::bit_cast<float>(p.ConsumeIntegral<quint32>());
            archive.encodeFloat(e.f32, key);
            break;
        case Type::Double:
            e.f64 = std::bit_cast<double>(p.ConsumeIntegral<quint64>());
            archive.encodeDouble(e.f64, key);
            break;
        case Type::String:
            e.string = randomText(p);
            archive.encodeString(e.string, key);
            break;
        case Type::Bytes:
            e.bytes = QByteArray::fromStdString(p.ConsumeRandomLengthString(16));
            archive.encodeBytes(e.bytes, key);
            break;
        case Type::Variant:
            e.variant = randomVariant(p, 0);
            // Checked both ways: refusing a storable variant is as much a failure as taking an
            // unstorable one.
            if (archive.encodeVariant(e.variant, key) != storable(e.variant))
                failed("a variant refused or taken against the rules", key);
            // Skips the assignment below the switch, so a value written earlier under this key
            // stays expected: a refused variant must leave it untouched.
            if (!storable(e.variant))
                continue;
            break;
        case Type::Object: {
            KeyedArchiver nested;
            auto inner = std::make_shared<Expected>();
            fill(p, nested, *inner, depth + 1);
            archive.encodeObject(nested, key);
            e.objects.push_back(inner);
            break;
        }
        case Type::ObjectArray: {
            std::vector<KeyedArchiver> nested(p.ConsumeIntegralInRange(0, 3));
            // This n hides the outer loop's counter, which keeps its value.
            for (KeyedArchiver& n : nested) {
                auto inner = std::make_shared<Expected>();
                fill(p, n, *inner, depth + 1);
                e.objects.push_back(inner);
            }
            archive.encodeObjectArray(nested, key);
            break;
        }
        }
        expected.entries[asStored(key)] = e; // encoding a key again keeps the last value
    }
}

// Decodes each entry only as the type last written under its key. The caller relies on this when
// it treats any recorded error as a failure.
void check(const KeyedUnarchiver& u, const Expected& expected)
{
    for (const auto& [key, e] : expected.entries) {
        if (!u.containsValueForKey(key))
            failed("a key written is missing", key);
        // Stays true for the object cases, which report their own failures.
        bool same = true;
        switch (e.type) {
        case Type::Bool: same = u.decodeBool(key) == bool(e.integer); break;
        case Type::Int32: same = u.decodeInt32(key) == e.integer; break;
        case Type::Int64: same = u.decodeInt64(key) == e.integer; break;
        case Type::Float32: same = std::bit_cast<quint32>(u.decodeFloat(key)) == std::bit_cast<quint32>(e.f32); break;
        case Type::Double: same = sameReal(u.decodeDouble(key), e.f64); break;
        case Type::String: same = u.decodeString(key) == asStored(e.string); break;
        case Type::Bytes: same = u.decodeBytes(key) == e.bytes; break;
        case Type::Variant: same = sameVariant(e.variant, u.decodeVariant(key)); break;
        case Type::Object: {
            const KeyedUnarchiver* child = u.decodeObject(key);
            if (!child)
                failed("a nested object is missing", key);
            check(*child, *e.objects.front());
            break;
        }
        case Type::ObjectArray: {
            const auto children = u.decodeObjectArray(key);
            // Must precede the loop, which indexes both arrays by the same i.
            if (children.size() != e.objects.size())
                failed("an object array has another size", key);
            for (size_t i = 0; i < children.size(); ++i)
                check(*children[i], *e.objects[i]);
            break;
        }
        }
        if (!same)
            failed("a value read back differs", key);
    }
}

// Every typed decode of every key the recipe named, whatever the entries hold.
void walk(const KeyedUnarchiver& u, const Expected& expected, int depth)
{
    if (depth > 8)
        return;
    for (const auto& [key, e] : expected.entries) {
        (void)u.decodeBool(key);
        (void)u.decodeInt32(key);
        (void)u.decodeInt64(key);
        (void)u.decodeFloat(key);
        (void)u.decodeDouble(key);
        (void)u.decodeString(key);
        (void)u.decodeBytes(key);
        (void)u.decodeVariant(key);
        // Damage can turn a plain value into an object, for which the recipe has no keys; the
        // current level's keys are tried instead. That fallback never runs out, so the depth limit
        // has to stop the descent. Items of an array all use the first one's keys.
        const Expected& inner = e.objects.empty() ? expected : *e.objects.front();
        if (const KeyedUnarchiver* child = u.decodeObject(key))
            walk(*child, inner, depth + 1);
        for (const KeyedUnarchiver* item : u.decodeObjectArray(key))
            walk(*item, inner, depth + 1);
    }
    (void)u.hasError();
    (void)u.errorString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider p(data, size);
    KeyedArchiver archive;
    Expected expected;
    fill(p, archive, expected, 0);
    QByteArray bytes = archive.encodedData();
    {
        const KeyedUnarchiver u(bytes);
        if (!u.isValid())
            failed(qPrintable(QStringLiteral("wrote an archive it cannot read: ") + u.errorString()), QString());
        check(u, expected);
        // Asked only after check, so that errors from its decodes count too.
        if (u.hasError())
            failed(qPrintable(QStringLiteral("same-type decodes recorded an error: ") + u.errorString()), QString());
    }
    // Each pass draws at least one byte, so the loop ends. In a 300-byte archive an overwrite
    // takes two bytes for the position, one for the action and one for the value; with just three
    // left, the value falls back to 0. The empty test keeps the position's upper bound from
    // becoming -1.
    while (p.remaining_bytes() >= 3 && !bytes.isEmpty()) {
        const auto at = p.ConsumeIntegralInRange<qsizetype>(0, bytes.size() - 1);
        switch (p.ConsumeIntegralInRange(0, 2)) {
        case 0: bytes[at] = char(p.ConsumeIntegral<quint8>()); break;
        case 1: bytes.insert(at, char(p.ConsumeIntegral<quint8>())); break;
        // A removal reaching past the end just cuts the tail off, and may empty the archive.
        default: bytes.remove(at, p.ConsumeIntegralInRange(1, 8)); break;
        }
    }
    // Runs whether or not the damaged archive is still valid.
    walk(KeyedUnarchiver(bytes), expected, 0);
    return 0;
}
