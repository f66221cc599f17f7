/*
 * These tests write values under string keys with KeyedArchiver, take the result as one byte array
 * and read it back with KeyedUnarchiver. They fix two separate kinds of failure: bytes that do not
 * parse make the reader invalid, while a read of the wrong type or range on a parsed archive gives
 * a zero value and sets the error flag. A missing key is neither. The later tests feed cut, random
 * and hand-built bytes to the parser, so they depend on the byte layout and must change together
 * with it.
 */
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QDateTime>
#include <QPointF>
#include <QRandomGenerator>
#include <QStringList>
#include <QtEndian>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// The integer is 2^53 + 1, which a double cannot hold: stored through one it would come back as
// 9007199254740992. The date carries milliseconds and the data starts with a zero byte, so a
// format that drops either shows up in the comparison.
QVariantMap plistTree()
{
    QVariantMap inner{{"flag", true}, {"n", qlonglong(-42)}, {"empty", QVariantList()}};
    return QVariantMap{
        {"string", QString("Fotobuch \u00e4\u65e5")},
        {"integer", qlonglong(9007199254740993LL)},
        {"real", 33.3333},
        {"false", false},
        {"date", QDateTime::fromString("2026-12-16T10:20:30.250Z", Qt::ISODate)},
        {"data", QByteArray("\x00\x01\xff", 3)},
        {"array", QVariantList{QString("a"), 1.5, QVariant(inner)}},
        {"dict", inner},
    };
}

KeyedArchiver colour(int r, int g, int b)
{
    KeyedArchiver a;
    a.encodeInt64(r, "red");
    a.encodeInt64(g, "green");
    a.encodeInt64(b, "blue");
    return a;
}

// Holds at least one entry for each typed encode method, so the truncation and garbage tests that
// reuse it cover those entry forms too.
QByteArray sampleArchive()
{
    KeyedArchiver a;
    a.encodeBool(true, "_selected");
    a.encodeInt32(-7, "i32");
    a.encodeInt64(std::numeric_limits<qint64>::min(), "i64");
    a.encodeFloat(33.3333f, "_RotationDegree");
    a.encodeDouble(0.1, "d");
    a.encodeString(QString("{{1, 2}, {3, 4}}"), "_Rect");
    // The length is passed because the bytes begin with a zero, where a plain C string would end.
    a.encodeBytes(QByteArray("\x00zz\xff", 4), "bytes");
    // EXPECT is used here because the ASSERT macros return without a value and cannot stand in a
    // function that returns one.
    EXPECT_TRUE(a.encodeVariant(plistTree(), "tree"));
    // The callback fills the nested archive, which is then stored under the key; the colour inside
    // it makes a second level of nesting.
    a.encodeObjectWith("_imageEffect", [](KeyedArchiver& e) {
        e.encodeFloat(2.5f, "_dropShadowSize");
        e.encodeObject(colour(1, 2, 3), "color");
    });
    // The empty archive in the middle checks that an object without entries keeps its place, so
    // the third colour is still found at index 2.
    a.encodeObjectArray({colour(10, 20, 30), KeyedArchiver(), colour(40, 50, 60)}, "_objectArray");
    return a.encodedData();
}

} // namespace

TEST(KeyedArchive, EveryTypeRoundTrips)
{
    const KeyedUnarchiver u(sampleArchive());
    ASSERT_TRUE(u.isValid()) << u.errorString().toStdString();
    EXPECT_TRUE(u.decodeBool("_selected"));
    EXPECT_EQ(u.decodeInt32("i32"), -7);
    EXPECT_EQ(u.decodeInt64("i64"), std::numeric_limits<qint64>::min());
    // Compared exactly, not nearly: a float must return as the very same float.
    EXPECT_EQ(u.decodeFloat("_RotationDegree"), 33.3333f);
    EXPECT_EQ(u.decodeDouble("d"), 0.1);
    EXPECT_EQ(u.decodeString("_Rect"), QString("{{1, 2}, {3, 4}}"));
    EXPECT_EQ(u.decodeBytes("bytes"), QByteArray("\x00zz\xff", 4));
    EXPECT_EQ(u.decodeVariant("tree"), QVariant(plistTree()));

    const KeyedUnarchiver* effect = u.decodeObject("_imageEffect");
    // A null pointer stands for an absent object, so the test stops here rather than read through
    // it.
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->decodeFloat("_dropShadowSize"), 2.5f);
    ASSERT_NE(effect->decodeObject("color"), nullptr);
    EXPECT_EQ(effect->decodeObject("color")->decodeInt64("blue"), 3);

    const auto objects = u.decodeObjectArray("_objectArray");
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]->decodeInt64("green"), 20);
    EXPECT_FALSE(objects[1]->containsValueForKey("red"));
    EXPECT_EQ(objects[2]->decodeInt64("red"), 40);

    EXPECT_TRUE(u.containsValueForKey("tree"));
    EXPECT_FALSE(u.containsValueForKey("nothing"));
    EXPECT_FALSE(u.hasError());
}

TEST(KeyedArchive, MissingKeysGiveZeroValuesWithoutError)
{
    // An archive without entries is still valid input, unlike a byte array of length zero, which
    // the truncation test expects to fail.
    const KeyedUnarchiver u(KeyedArchiver().encodedData());
    ASSERT_TRUE(u.isValid());
    EXPECT_FALSE(u.decodeBool("x"));
    EXPECT_EQ(u.decodeInt32("x"), 0);
    EXPECT_EQ(u.decodeInt64("x"), 0);
    EXPECT_EQ(u.decodeFloat("x"), 0.0f);
    EXPECT_EQ(u.decodeDouble("x"), 0.0);
    // Null, not just empty, so a caller can tell a missing string from a stored empty one.
    EXPECT_TRUE(u.decodeString("x").isNull());
    EXPECT_TRUE(u.decodeBytes("x").isNull());
    EXPECT_FALSE(u.decodeVariant("x").isValid());
    EXPECT_EQ(u.decodeObject("x"), nullptr);
    EXPECT_TRUE(u.decodeObjectArray("x").empty());
    EXPECT_FALSE(u.hasError());
}

TEST(KeyedArchive, DoubleArchivedAsFloatReadsBackWidened)
{
    KeyedArchiver a;
    const double angle = 33.3333;
    a.encodeFloat(float(angle), "_RotationDegree");
    a.encodeDouble(angle, "exact");
    const KeyedUnarchiver u(a.encodedData());
    // 33.3333 has no exact float form. The nearest float, widened again, is 33.33330154418945, so
    // reading as double does not bring back the digits lost when writing.
    EXPECT_EQ(u.decodeDouble("_RotationDegree"), 33.33330154418945);
    EXPECT_EQ(u.decodeDouble("exact"), 33.3333);
    EXPECT_EQ(u.decodeFloat("exact"), 33.3333f); // a double read as float is narrowed
    EXPECT_FALSE(u.hasError());
}

TEST(KeyedArchive, NumbersConvertBetweenEntryTypes)
{
    KeyedArchiver a;
    a.encodeInt64(123, "small64");
    // 2^40 is 1099511627776: far above the int32 maximum of 2147483647, yet exact as a double.
    a.encodeInt64(qint64(1) << 40, "big64");
    a.encodeInt32(-5, "i32");
    a.encodeBool(true, "yes");
    a.encodeDouble(-2.75, "real");
    // 1e300 lies beyond both float, which ends near 3.4e38, and int64, which ends near 9.2e18.
    a.encodeDouble(1e300, "huge");
    a.encodeString("7", "text");
    const QByteArray bytes = a.encodedData();

    {
        const KeyedUnarchiver u(bytes);
        EXPECT_EQ(u.decodeInt32("small64"), 123);
        EXPECT_EQ(u.decodeInt64("i32"), -5);
        EXPECT_EQ(u.decodeInt32("yes"), 1);
        // Any number but zero reads as true, negative ones included.
        EXPECT_TRUE(u.decodeBool("i32"));
        EXPECT_EQ(u.decodeInt32("real"), -2); // truncated toward zero
        EXPECT_EQ(u.decodeDouble("big64"), 1099511627776.0);
        EXPECT_FALSE(u.hasError());
    }
    struct Case {
        const char* name;
        std::function<bool(const KeyedUnarchiver&)> isZero;
    };
    // Each read must give the zero value of its type and set the error flag. The text is "7", so a
    // zero result also shows that strings are not parsed as numbers.
    const Case failing[] = {
        {"int64 beyond int32", [](const KeyedUnarchiver& u) { return u.decodeInt32("big64") == 0; }},
        {"double beyond float", [](const KeyedUnarchiver& u) { return u.decodeFloat("huge") == 0.0f; }},
        {"double beyond int64", [](const KeyedUnarchiver& u) { return u.decodeInt64("huge") == 0; }},
        {"string as number", [](const KeyedUnarchiver& u) { return u.decodeInt32("text") == 0; }},
        {"number as string", [](const KeyedUnarchiver& u) { return u.decodeString("i32").isEmpty(); }},
        {"number as object", [](const KeyedUnarchiver& u) { return u.decodeObject("i32") == nullptr; }},
    };
    for (const Case& c : failing) {
        // A new reader for each case, so an error left by an earlier one cannot make a later one
        // pass.
        const KeyedUnarchiver u(bytes);
        EXPECT_TRUE(c.isZero(u)) << c.name;
        EXPECT_TRUE(u.hasError()) << c.name;
        // A failed read leaves the archive itself valid; other keys can still be read.
        EXPECT_TRUE(u.isValid()) << c.name;
    }
}

TEST(KeyedArchive, DecodeErrorInNestedObjectMarksTheArchive)
{
    KeyedArchiver a;
    a.encodeObjectWith("child", [](KeyedArchiver& c) { c.encodeString("x", "s"); });
    const KeyedUnarchiver u(a.encodedData());
    ASSERT_NE(u.decodeObject("child"), nullptr);
    // The wrong read goes through the child, but the flag is asked of the root: a caller can check
    // once at the top after reading a whole tree.
    EXPECT_EQ(u.decodeObject("child")->decodeInt64("s"), 0);
    EXPECT_TRUE(u.hasError());
}

TEST(KeyedArchive, UnsupportedVariantIsRefusedAndNothingWritten)
{
    KeyedArchiver a;
    // One unsupported leaf refuses the whole map, the good entry beside it included; the isEmpty
    // check below shows that not even the key was written.
    EXPECT_FALSE(a.encodeVariant(QVariantMap{{"ok", QVariant(1)}, {"bad", QVariant::fromValue(QPointF(1, 2))}}, "v"));
    EXPECT_FALSE(a.encodeVariant(QVariant(), "w"));
    EXPECT_TRUE(a.isEmpty());
    EXPECT_TRUE(a.encodeVariant(QStringList{"a", "b"}, "paths"));
    const KeyedUnarchiver u(a.encodedData());
    EXPECT_EQ(u.decodeVariant("paths").toStringList(), (QStringList{"a", "b"}));
}

TEST(KeyedArchive, EncodingAKeyAgainKeepsTheLastValue)
{
    KeyedArchiver a;
    a.encodeInt32(1, "k");
    // The second value has another type as well, so the entry is replaced as a whole.
    a.encodeString("two", "k");
    const KeyedUnarchiver u(a.encodedData());
    ASSERT_TRUE(u.isValid());
    EXPECT_EQ(u.decodeString("k"), QString("two"));
}

// Keys are stored as UTF-8, where unpaired surrogates have no form of their own: keys that meet
// there are one key, the last value kept, and the archive still reads.
TEST(KeyedArchive, KeysThatMeetOnceStoredAreOneKey)
{
    const QString high(QChar(0xD800)), low(QChar(0xDC00));
    // Worked out with Qt's own conversion, so the test does not depend on which substitute stands
    // in for a lone surrogate.
    const QString stored = QString::fromUtf8(high.toUtf8());
    ASSERT_EQ(stored, QString::fromUtf8(low.toUtf8()));
    KeyedArchiver a;
    a.encodeInt32(1, high);
    a.encodeInt32(2, low);
    a.encodeObjectWith("o", [&](KeyedArchiver& o) {
        o.encodeString("first", "x" + high);
        o.encodeString("second", "x" + low);
    });
    ASSERT_TRUE(a.encodeVariant(QVariantMap{{high, 1}, {low, 2}, {"plain", 3}}, "tree"));
    const KeyedUnarchiver u(a.encodedData());
    ASSERT_TRUE(u.isValid()) << u.errorString().toStdString();
    EXPECT_EQ(u.decodeInt32(stored), 2);
    ASSERT_NE(u.decodeObject("o"), nullptr);
    EXPECT_EQ(u.decodeObject("o")->decodeString("x" + stored), "second");
    const QVariantMap tree = u.decodeVariant("tree").toMap();
    // Three entries went in; the two surrogate keys fall together and "plain" stays, which leaves
    // two.
    EXPECT_EQ(tree.size(), 2);
    EXPECT_EQ(tree.value("plain").toLongLong(), 3);
    EXPECT_TRUE(tree.contains(stored));
}

// A variant tree the writer takes must be one the reader takes.
TEST(KeyedArchive, VariantNestingLimitIsTheSameForWriterAndReader)
{
    for (int levels = KeyedArchiver::kMaxDepth - 3; levels <= KeyedArchiver::kMaxDepth + 1; ++levels) {
        QVariant tree = QVariant(qlonglong(1));
        // The innermost number counts as a level, so three levels are the number inside two lists.
        for (int i = 1; i < levels; ++i)
            tree = QVariantList{tree};
        KeyedArchiver a;
        const bool written = a.encodeVariant(tree, "v");
        const KeyedUnarchiver u(a.encodedData());
        EXPECT_TRUE(u.isValid()) << levels;
        // A refused tree leaves an empty but valid archive, so the key must be there exactly when
        // the writer said yes.
        EXPECT_EQ(u.containsValueForKey("v"), written) << levels;
    }
}

TEST(KeyedArchive, EveryTruncationFailsCleanly)
{
    const QByteArray full = sampleArchive();
    for (qsizetype n = 0; n < full.size(); ++n) {
        const KeyedUnarchiver u(full.left(n));
        ASSERT_FALSE(u.isValid()) << "cut at " << n;
        EXPECT_TRUE(u.hasError());
        EXPECT_FALSE(u.errorString().isEmpty());
        // Even with just the last byte gone, lookups find nothing: a failed parse does not hand
        // out the entries it had already read.
        EXPECT_FALSE(u.containsValueForKey("_selected"));
        EXPECT_EQ(u.decodeObject("_imageEffect"), nullptr);
    }
    EXPECT_FALSE(KeyedUnarchiver(full + QByteArray(1, '\0')).isValid()); // trailing byte
}

TEST(KeyedArchive, GarbageAndForgedHeadersFailCleanly)
{
    // A fixed seed gives the same inputs on each run, so a failure can be repeated.
    QRandomGenerator rng(20261216);
    const QByteArray full = sampleArchive();
    for (int round = 0; round < 2000; ++round) {
        QByteArray junk(qsizetype(rng.bounded(200)), '\0');
        for (char& c : junk)
            c = char(rng.bounded(256));
        // Six bytes are the four of the magic and two of the version. Odd rounds get them; even
        // rounds test the header check itself.
        if (round % 2) // behind a valid header, so the body parser sees the junk
            junk.prepend(full.left(6));
        KeyedUnarchiver u(junk);
        (void)u.decodeVariant("tree");
        // Flipping bytes of a valid archive reaches deeper paths.
        QByteArray mutated = full;
        // Positions may coincide and a new byte may equal the old one, so the result can still be
        // valid. Nothing is asserted; the point is that parsing and decoding return.
        for (int i = 0; i < 3; ++i)
            mutated[qsizetype(rng.bounded(quint32(mutated.size())))] = char(rng.bounded(256));
        KeyedUnarchiver m(mutated);
        (void)m.decodeObjectArray("_objectArray");
    }

    auto header = [] {
        QByteArray h(KeyedArchiver::kMagic, 4);
        const quint16 v = qToLittleEndian(KeyedArchiver::kFormatVersion);
        h.append(reinterpret_cast<const char*>(&v), 2);
        return h;
    };
    // Claims 4294967295 entries with no bytes behind them.
    const QByteArray hugeCount = header() + QByteArray("\xff\xff\xff\xff", 4);
    EXPECT_FALSE(KeyedUnarchiver(hugeCount).isValid());
    // One entry whose key length is 2147483647, again with nothing following.
    const QByteArray hugeKeyLength = header() + QByteArray("\x01\x00\x00\x00\xff\xff\xff\x7f", 8);
    EXPECT_FALSE(KeyedUnarchiver(hugeKeyLength).isValid());
    QByteArray newer = sampleArchive();
    // Offset 4 is the low byte of the little-endian version, right after the magic.
    newer[4] = char(KeyedArchiver::kFormatVersion + 1);
    const KeyedUnarchiver future(newer);
    EXPECT_FALSE(future.isValid());
    EXPECT_TRUE(future.errorString().contains("version"));
}

TEST(KeyedArchive, DeepNestingIsRefusedNotOverflowed)
{
    // Objects nested a little beyond the limit: the writer cannot stop it, the reader must.
    KeyedArchiver inner;
    inner.encodeInt32(1, "leaf");
    // Each round wraps the archive so far in a new one, which ends two levels of objects past
    // kMaxDepth.
    for (int i = 0; i < KeyedArchiver::kMaxDepth + 2; ++i) {
        KeyedArchiver outer;
        outer.encodeObject(inner, "o");
        inner = outer;
    }
    EXPECT_FALSE(KeyedUnarchiver(inner.encodedData()).isValid());

    // A forged variant tree of ten thousand nested one-element lists.
    QByteArray forged(KeyedArchiver::kMagic, 4);
    forged.append("\x01\x00", 2);
    forged.append("\x01\x00\x00\x00", 4);     // one entry
    forged.append("\x01\x00\x00\x00k", 5);    // key "k"
    forged.append(char(KeyedArchiver::Type::Variant));
    // Each level takes five bytes, a tag and a little-endian count of one, so 50000 bytes describe
    // the whole nest.
    for (int i = 0; i < 10000; ++i)
        forged.append("\x07\x01\x00\x00\x00", 5);
    // Closes the innermost list with a complete value, so that the input does not end early and
    // depth is what the reader reports.
    forged.append("\x02\x00\x00\x00\x00\x00\x00\x00\x00", 9);
    const KeyedUnarchiver u(forged);
    EXPECT_FALSE(u.isValid());
    EXPECT_TRUE(u.errorString().contains("deep"));
}

// A leading U+FEFF is part of the text: keys "\uFEFFx" and "x" are two keys, and values keep it.
TEST(KeyedArchive, LeadingByteOrderMarkCharactersSurvive)
{
    const QString bom = QString(QChar(0xFEFF));
    KeyedArchiver a;
    a.encodeString(bom + QStringLiteral("value"), QStringLiteral("x"));
    // Key and value are crossed with the line above: if the mark were dropped from keys, this
    // write would replace the first and "x" would read "plain".
    a.encodeString(QStringLiteral("plain"), bom + QStringLiteral("x"));
    a.encodeString(bom, QStringLiteral("only"));
    ASSERT_TRUE(a.encodeVariant(QVariantMap{{bom + QStringLiteral("k"), bom + QStringLiteral("v")},
                                            {QStringLiteral("k"), QStringLiteral("w")}},
                                QStringLiteral("tree")));
    const KeyedUnarchiver u(a.encodedData());
    ASSERT_TRUE(u.isValid()) << u.errorString().toStdString();
    EXPECT_EQ(u.decodeString(QStringLiteral("x")), bom + QStringLiteral("value"));
    EXPECT_EQ(u.decodeString(bom + QStringLiteral("x")), QStringLiteral("plain"));
    EXPECT_EQ(u.decodeString(QStringLiteral("only")), bom);
    const QVariantMap tree = u.decodeVariant(QStringLiteral("tree")).toMap();
    EXPECT_EQ(tree.value(bom + QStringLiteral("k")).toString(), bom + QStringLiteral("v"));
    EXPECT_EQ(tree.value(QStringLiteral("k")).toString(), QStringLiteral("w"));
    EXPECT_FALSE(u.hasError());
}
