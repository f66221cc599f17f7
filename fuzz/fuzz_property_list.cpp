// Property lists two ways: the input parsed as a file (whatever parses must write and read back
// unchanged), and the input taken as the recipe of a value tree that is written and read back.
// What the writer accepts must read back equal, with characters XML cannot hold as U+FFFD.
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QPoint>
#include <QStringList>

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Ends the run for every broken check in this file. The abort is what makes the fuzzer record the
// input as a finding; a mere return would pass unnoticed.
[[noreturn]] void failed(const char* what, const QByteArray& xml)
{
    std::fprintf(stderr, "%s\n%s\n", what, xml.constData());
    std::abort();
}

// These are the characters XML 1.0 allows, so surrogates, 0xFFFE and 0xFFFF fall out. stored()
// passes single UTF-16 units and handles surrogate pairs itself, so the last range is not reached
// from there.
bool isXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// The text as a reader must get it back.
QString stored(const QString& s, bool* replaced)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A proper pair is copied whole and the index moves past both halves. Judged one by one,
        // each half would count as a surrogate and be replaced, so 0xD800 0xDC00 stays while a
        // lone 0xD800 becomes U+FFFD.
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            out += s[i];
            out += s[++i];
        } else if (s[i].isSurrogate() || !isXmlCharacter(s[i].unicode())) {
            // The flag is only ever set, not cleared, so one flag can gather the result over many
            // strings. A U+FFFD already in the text is a valid character and does not set it.
            out += QChar(QChar::ReplacementCharacter);
            *replaced = true;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Units are drawn singly, so lone and reversed surrogates turn up as well as pairs. Once the input
// is used up the length comes out as 0 and the text is empty.
QString randomText(FuzzedDataProvider& p)
{
    static constexpr char16_t kAwkward[] = {0x0, 0x1, 0x9, 0xA, 0xD, 0x1F, 0x20, 0x26, 0x3C, 0x3E, 0x5D,
                                            0x7F, 0x85, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xFDD0, 0xFFFD,
                                            0xFFFE, 0xFFFF, 0xFEFF, 0x00E4, 0x65E5};
    QString s;
    const int n = p.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < n; ++i) {
        if (p.ConsumeBool())
            s += QChar(kAwkward[p.ConsumeIntegralInRange<size_t>(0, std::size(kAwkward) - 1)]);
        else
            s += QChar(p.ConsumeIntegral<char16_t>());
    }
    return s;
}

// What scan() finds in a tree, to be held against what the writer did. The flags are independent,
// but `refused` decides first: a refused value has no output whose replacements could be checked.
struct Expect {
    bool refused = false;  // holds something the writer must refuse
    bool replaced = false; // holds text the writer must change
};

QVariant randomValue(FuzzedDataProvider& p, int depth)
{
    // Kinds 10 and up are containers. Beyond depth 6 only 0 to 9 can be drawn, so the values at
    // depth 7 are leaves and the recursion is bounded.
    const int kind = p.ConsumeIntegralInRange(0, depth > 6 ? 9 : 14);
    switch (kind) {
    case 0: return randomText(p);
    case 1: return QVariant(qlonglong(p.ConsumeIntegral<qint64>()));
    case 2: return QVariant(qulonglong(p.ConsumeIntegral<quint64>()));
    // Taking the bits as they are reaches NaN, the infinities, negative zero and denormals, which
    // converting an integer to a double would not.
    case 3: return QVariant(std::bit_cast<double>(p.ConsumeIntegral<quint64>()));
    case 4: return QVariant(std::bit_cast<float>(p.ConsumeIntegral<quint32>()));
    case 5: return QVariant(p.ConsumeBool());
    case 6: return QVariant(p.ConsumeIntegral<int>());
    case 7: {
        const QByteArray b = QByteArray::fromStdString(p.ConsumeRandomLengthString(32));
        return b;
    }
    case 8: {
        // Anywhere in the range a date can take, in UTC or at an offset.
        const qint64 ms = p.ConsumeBool() ? p.ConsumeIntegralInRange<qint64>(-62135596800000LL, 253402300799999LL)
                                          : p.ConsumeIntegral<qint64>();
        // Changing the offset keeps the instant and moves only the local clock, so near the ends
        // the local year may leave 1 to 9999 while the UTC year does not. scan() goes by UTC.
        const int offset = p.ConsumeIntegralInRange(-14 * 3600, 14 * 3600);
        QDateTime d = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        if (p.ConsumeBool())
            d = d.toOffsetFromUtc(offset);
        return d;
    }
    // Three values the writer must refuse, and unsigned numbers from just below LLONG_MAX upwards,
    // where the type expected back changes from signed to unsigned.
    case 9: {
        switch (p.ConsumeIntegralInRange(0, 3)) {
        case 0: return QVariant();
        case 1: return QVariant(QDateTime());
        case 2: return QVariant::fromValue(QPoint(1, 2));
        default: return QVariant(qulonglong(p.ConsumeIntegralInRange<quint64>(quint64(LLONG_MAX) - 2, ~0ull)));
        }
    }
    case 10:
    case 11: {
        QVariantList list;
        const int n = p.ConsumeIntegralInRange(0, 4);
        for (int i = 0; i < n; ++i)
            list.append(randomValue(p, depth + 1));
        return list;
    }
    case 12: {
        QStringList list;
        const int n = p.ConsumeIntegralInRange(0, 3);
        for (int i = 0; i < n; ++i)
            list.append(randomText(p));
        return list;
    }
    default: {
        QVariantMap map;
        const int n = p.ConsumeIntegralInRange(0, 4);
        for (int i = 0; i < n; ++i) {
            // Drawn in a statement of its own: the order in which call arguments are evaluated is
            // unspecified, and the same input must always build the same tree.
            const QString key = randomText(p);
            map.insert(key, randomValue(p, depth + 1));
        }
        if (kind == 13) {
            QVariantHash hash;
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                hash.insert(it.key(), it.value());
            return hash;
        }
        return map;
    }
    }
}

// What the writer must do with the finished tree.
void scan(const QVariant& v, Expect& e)
{
    switch (v.typeId()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        const QVariantMap map = v.typeId() == QMetaType::QVariantMap ? v.toMap() : [&] {
            QVariantMap m;
            const QVariantHash h = v.toHash();
            for (auto it = h.cbegin(); it != h.cend(); ++it)
                m.insert(it.key(), it.value());
            return m;
        }();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // Only the flag matters here; the converted key is dropped. Keys count like string
            // values, since the writer has to change them in the same way.
            stored(it.key(), &e.replaced);
            scan(it.value(), e);
        }
        return;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        for (const QVariant& item : v.toList())
            scan(item, e);
        return;
    case QMetaType::QString: stored(v.toString(), &e.replaced); return;
    case QMetaType::QDateTime: {
        // The limit applies to the UTC date. For example, 0001-01-01 00:30 at +01:00 is 23:30 of
        // the day before in UTC, which lies before year 1 and must be refused.
        const QDateTime utc = v.toDateTime().toUTC();
        if (!utc.isValid() || utc.date().year() < 1 || utc.date().year() > 9999)
            e.refused = true;
        return;
    }
    default:
        if (!v.isValid() || v.typeId() == QMetaType::QPoint)
            e.refused = true;
    }
}

// Plain == would call two NaNs different and 0.0 and -0.0 equal; here NaN matches NaN whatever its
// bits, and the sign of zero must survive.
bool sameReal(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

// `read` is what the reader must give for `written`.
bool readsBackAs(const QVariant& written, const QVariant& read)
{
    bool ignored = false;
    switch (written.typeId()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        if (read.typeId() != QMetaType::QVariantMap)
            return false;
        QVariantMap byStoredKey; // keys that meet once stored: the later one in the file wins
        // A hash is walked through a sorted map too, so which of two colliding keys comes later is
        // settled. With keys U+0001 and U+0002 both stored as U+FFFD, one entry is expected,
        // holding the value of U+0002.
        const QVariantMap map = written.typeId() == QMetaType::QVariantMap ? written.toMap() : [&] {
            QVariantMap m;
            const QVariantHash h = written.toHash();
            for (auto it = h.cbegin(); it != h.cend(); ++it)
                m.insert(it.key(), it.value());
            return m;
        }();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            byStoredKey.insert(stored(it.key(), &ignored), it.value());
        const QVariantMap got = read.toMap();
        // With equal sizes, finding each expected key below also proves that the reader added
        // none.
        if (got.size() != byStoredKey.size())
            return false;
        for (auto it = byStoredKey.cbegin(); it != byStoredKey.cend(); ++it)
            if (!got.contains(it.key()) || !readsBackAs(it.value(), got.value(it.key())))
                return false;
        return true;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = written.toList();
        // A string list has no type of its own once read: it must come back as a general list
        // whose items are strings.
        if (read.typeId() != QMetaType::QVariantList || read.toList().size() != list.size())
            return false;
        for (qsizetype i = 0; i < list.size(); ++i)
            if (!readsBackAs(list[i], read.toList()[i]))
                return false;
        return true;
    }
    case QMetaType::QString:
        return read.typeId() == QMetaType::QString && read.toString() == stored(written.toString(), &ignored);
    case QMetaType::Bool: return read.typeId() == QMetaType::Bool && read.toBool() == written.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong: return read.typeId() == QMetaType::LongLong && read.toLongLong() == written.toLongLong();
    // Up to 9223372036854775807 the number fits the signed type and must come back as that; from
    // 9223372036854775808 on it must stay unsigned.
    case QMetaType::ULongLong:
        if (written.toULongLong() <= quint64(LLONG_MAX))
            return read.typeId() == QMetaType::LongLong && read.toULongLong() == written.toULongLong();
        return read.typeId() == QMetaType::ULongLong && read.toULongLong() == written.toULongLong();
    // Each float has an exact double, so a float written must match without any tolerance.
    case QMetaType::Float:
    case QMetaType::Double: return read.typeId() == QMetaType::Double && sameReal(read.toDouble(), written.toDouble());
    case QMetaType::QDateTime:
        // QDateTime compares instants, so a date written at an offset may come back in UTC and
        // still match.
        return read.typeId() == QMetaType::QDateTime && read.toDateTime() == written.toDateTime();
    case QMetaType::QByteArray:
        return read.typeId() == QMetaType::QByteArray && read.toByteArray() == written.toByteArray();
    default: return false;
    }
}

} // namespace

// Runs two independent tests on the same bytes. The first reads them as a file, the second uses
// them to build a value, predicts with scan() what the writer must do, and then compares the
// outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto parsed = lumora::PropertyList::fromData(bytes); parsed && parsed->isValid()) {
        QString error;
        QStringList warnings;
        const auto again = lumora::PropertyList::toData(*parsed, &error, &warnings);
        // Text that came out of a file can hold only storable characters, so even a warning is a
        // failure here.
        if (!again || !warnings.isEmpty())
            failed("a value read could not be written again", bytes);
        const auto reread = lumora::PropertyList::fromData(*again, &error);
        if (!reread || !readsBackAs(*parsed, *reread))
            failed("a value read did not read back the same after writing", *again);
    }

    FuzzedDataProvider provider(data, size);
    const QVariant value = randomValue(provider, 0);
    Expect expect;
    scan(value, expect);
    QString error;
    QStringList warnings;
    const auto xml = lumora::PropertyList::toData(value, &error, &warnings);
    if (!xml) {
        // A refusal is right only if scan() found a reason for it; then there is no output to
        // check and the run ends.
        if (!expect.refused)
            failed(qPrintable(QStringLiteral("refused a storable value: ") + error), bytes);
        return 0;
    }
    if (expect.refused)
        failed("wrote a value it must refuse", *xml);
    // Equality is the failing case both ways: no warning although text was replaced, or a warning
    // although none was.
    if (warnings.isEmpty() == expect.replaced)
        failed("replacements not reported as they happened", *xml);
    const auto back = lumora::PropertyList::fromData(*xml, &error);
    if (!back)
        failed(qPrintable(QStringLiteral("wrote what it cannot read: ") + error), *xml);
    // The comparison allows for replaced characters and widened types, so any difference left is a
    // real one.
    if (!readsBackAs(value, *back))
        failed("read back a different value", *xml);
    return 0;
}
