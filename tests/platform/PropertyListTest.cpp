/*
 * The tests send variant trees through PropertyList, as XML in memory or as a file, and then
 * through UserDefaults, which keeps settings in such a file. PropertyList must give back what it
 * wrote or refuse it, apart from characters XML cannot hold, which are replaced with a warning.
 * UserDefaults builds on that: values are held in memory, registered defaults lie beneath them,
 * and synchronize writes the file if something differs from it. Several tests open a second
 * UserDefaults on the same path to see what really reached the disk.
 */
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QFile>
#include <QPoint>

#include <climits>
#include <functional>
#include <thread>
#include <cmath>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::TempDir;

namespace {

// The string holds characters that XML must escape, the integer is 2^53 + 1 and would lose its
// last digit in a double, and the data begins with a zero byte, hence its explicit length of 10.
QVariantMap everyType()
{
    QVariantMap inner{{"flag", true}, {"off", false}, {"n", qlonglong(-42)}};
    QVariantList list{QString("a"), 1.5, QVariant(inner), QVariantList{qlonglong(1), qlonglong(2)}};
    return QVariantMap{
        {"string", QString("Fotobuch \u00e4\u65e5 <&>")},
        {"integer", qlonglong(9007199254740993LL)},
        {"real", 33.3333},
        {"true", true},
        {"false", false},
        {"date", QDateTime::fromString("2026-12-16T10:20:30Z", Qt::ISODate)},
        {"data", QByteArray("\x00\x01\xff binary", 10)},
        {"array", list},
        {"dict", inner},
        {"empty", QVariantMap()},
    };
}

} // namespace

TEST(PropertyList, EveryTypeRoundTripsNested)
{
    const QVariantMap root = everyType();
    auto data = PropertyList::toData(root);
    ASSERT_TRUE(data);
    auto back = PropertyList::fromData(*data);
    ASSERT_TRUE(back);
    const QVariantMap map = back->toMap();
    EXPECT_EQ(map.value("string").toString(), root.value("string").toString());
    EXPECT_EQ(map.value("integer").toLongLong(), 9007199254740993LL);
    EXPECT_DOUBLE_EQ(map.value("real").toDouble(), 33.3333);
    // The type is checked too, because a flag that came back as the number 1 would also convert to
    // true.
    EXPECT_EQ(map.value("true").typeId(), QMetaType::Bool);
    EXPECT_TRUE(map.value("true").toBool());
    EXPECT_FALSE(map.value("false").toBool());
    EXPECT_EQ(map.value("date").toDateTime(), root.value("date").toDateTime());
    EXPECT_EQ(map.value("data").toByteArray(), root.value("data").toByteArray());
    const QVariantList list = map.value("array").toList();
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[2].toMap().value("n").toLongLong(), -42);
    EXPECT_EQ(list[3].toList().size(), 2);
    EXPECT_TRUE(map.value("empty").toMap().isEmpty());
    // A missing value would pass the line above as an empty map; the type shows that the empty
    // dictionary was really stored.
    EXPECT_EQ(map.value("empty").typeId(), QMetaType::QVariantMap);
}

TEST(PropertyList, MalformedInputGivesErrorNotCrash)
{
    const QByteArray good = *PropertyList::toData(everyType());
    const char* cases[] = {
        "",
        "not xml",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><string>no key</string></dict></plist>",
        "<plist><integer>12x</integer></plist>",
        "<plist><real>abc</real></plist>",
        "<plist><data>!!!</data></plist>",
        "<plist><date>yesterday</date></plist>",
        "<plist><unknown/></plist>",
        "<plist><string>a</string><string>b</string></plist>",
        "<plist><array><string>unterminated</array></plist>",
    };
    // A refusal must come with a text, so callers have something to report.
    for (const char* c : cases) {
        QString error;
        EXPECT_FALSE(PropertyList::fromData(QByteArray(c), &error)) << c;
        EXPECT_FALSE(error.isEmpty()) << c;
    }
    // Takes prefixes of 1, 8, 15 and so on bytes, which end inside tags, text and between
    // elements.
    for (int cut = 1; cut < good.size(); cut += 7)
        EXPECT_FALSE(PropertyList::fromData(good.left(cut))) << cut;
    QByteArray deep;
    // Opens 5000 arrays and closes none. What matters is that the call comes back with a refusal
    // instead of running out of stack.
    for (int i = 0; i < 5000; ++i)
        deep += "<array>";
    EXPECT_FALSE(PropertyList::fromData("<plist>" + deep));
}

TEST(PropertyList, UnsupportedValueIsRefused)
{
    QString error;
    EXPECT_FALSE(PropertyList::toData(QVariantMap{{"bad", QVariant::fromValue(QPoint(1, 2))}}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(PropertyList, FailedWriteLeavesOldFileWhole)
{
    TempDir dir;
    const QString path = dir.file("settings.plist");
    ASSERT_TRUE(PropertyList::write(path, QVariantMap{{"a", 1}}));
    const QByteArray before = TempDir::read(path);
    // An unstorable value fails before anything is written.
    EXPECT_FALSE(PropertyList::write(path, QVariantMap{{"bad", QVariant::fromValue(QPoint())}}));
    EXPECT_EQ(TempDir::read(path), before);
    // A folder that cannot be written fails the commit; the old file stays.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    const bool wrote = PropertyList::write(path, QVariantMap{{"a", 2}});
    // Write permission is given back right after the attempt, so the folder's contents can be
    // removed again.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Root is not bound by the permission bits, so for it the write may succeed; the old content
    // is compared only when the write failed.
    if (getuid() != 0) {
        EXPECT_FALSE(wrote);
    }
    if (!wrote) {
        EXPECT_EQ(TempDir::read(path), before);
    }
    EXPECT_FALSE(PropertyList::read(dir.file("missing.plist")));
}

TEST(UserDefaults, DefaultsStoreAndSynchronize)
{
    TempDir dir;
    const QString path = dir.file("prefs/app.plist");
    UserDefaults defaults(path);
    defaults.registerDefaults({{"UNIT", 1}, {"Box", QVariantMap{{"FixBox", true}}}});
    EXPECT_EQ(defaults.integer("UNIT"), 1);
    // A set value hides the registered one of the same name, while "Box" still comes from the
    // registered defaults.
    defaults.setObject("UNIT", 3);
    EXPECT_EQ(defaults.integer("UNIT"), 3);
    EXPECT_TRUE(defaults.dictionary("Box").value("FixBox").toBool());
    EXPECT_FALSE(defaults.boolValue("missing"));
    ASSERT_TRUE(defaults.synchronize());

    UserDefaults again(path);
    EXPECT_EQ(again.integer("UNIT"), 3);
    EXPECT_FALSE(again.object("Box").isValid()) << "registered defaults are never written";
    // This object has no registered defaults, so once the key is removed nothing is left to fall
    // back on. The removal shows at once, without a synchronize.
    again.remove("UNIT");
    EXPECT_FALSE(again.object("UNIT").isValid());
}

// A synchronize writes the file only when a value differs, in type too, from what it holds; a
// write replaces the file, so its inode tells.
TEST(UserDefaults, SynchronizeWritesOnlyChangedValues)
{
    using Change = std::function<void(UserDefaults&)>;
    // Each case starts from the same saved file and makes one change. A flag set to the number 1
    // must be written although 1 equals true, since the types differ; a refused value leaves the
    // old text in place, so nothing changes.
    const struct {
        const char* name;
        Change change;
        bool written;
    } cases[] = {
        {"nothing", [](UserDefaults&) {}, false},
        {"the same text", [](UserDefaults& d) { d.setObject("text", QString("a")); }, false},
        {"the same dictionary",
         [](UserDefaults& d) { d.setObject("map", QVariantMap{{"k", QVariantList{qlonglong(1), QString("x")}}}); },
         false},
        {"an absent key removed", [](UserDefaults& d) { d.remove("absent"); }, false},
        {"a refused value", [](UserDefaults& d) { d.setObject("text", QDateTime()); }, false},
        {"a changed text", [](UserDefaults& d) { d.setObject("text", QString("b")); }, true},
        {"a changed dictionary",
         [](UserDefaults& d) { d.setObject("map", QVariantMap{{"k", QVariantList{qlonglong(2), QString("x")}}}); },
         true},
        {"an equal number for a flag", [](UserDefaults& d) { d.setObject("flag", qlonglong(1)); }, true},
        {"a key removed", [](UserDefaults& d) { d.remove("text"); }, true},
    };
    // Gives 0 if the file cannot be examined, so a file that vanished counts as changed.
    auto inode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    for (const auto& c : cases) {
        TempDir dir;
        const QString path = dir.file("app.plist");
        {
            UserDefaults first(path);
            first.setObject("text", QString("a"));
            // The 1 here is an int while the unchanged case sets a 64-bit one. They count as the
            // same because integers are held in the form the file gives back.
            first.setObject("map", QVariantMap{{"k", QVariantList{1, QString("x")}}});
            first.setObject("flag", true);
            ASSERT_TRUE(first.synchronize()) << c.name;
        }
        const ino_t before = inode(path);
        UserDefaults defaults(path);
        c.change(defaults);
        EXPECT_TRUE(defaults.synchronize()) << c.name;
        EXPECT_EQ(inode(path) != before, c.written) << c.name;
        // Whatever was skipped, the file reads back as what the settings hold.
        UserDefaults again(path);
        for (const char* key : {"text", "map", "flag", "absent"}) {
            EXPECT_EQ(again.object(key), defaults.object(key)) << c.name << " " << key;
            // Types are compared apart from the values, as a flag and the number 1 may pass for
            // equal.
            EXPECT_EQ(again.object(key).typeId(), defaults.object(key).typeId()) << c.name << " " << key;
        }
    }

    // A file removed behind its back is written again, changed or not.
    TempDir dir;
    const QString path = dir.file("app.plist");
    UserDefaults defaults(path);
    defaults.setObject("text", QString("a"));
    ASSERT_TRUE(defaults.synchronize());
    // The settings in memory still match what was last written, so comparing values alone would
    // find nothing to do; the missing file has to be noticed as well.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(UserDefaults(path).string("text"), "a");
}

TEST(UserDefaults, CorruptFileReadsAsEmpty)
{
    TempDir dir;
    const QString path = dir.write("bad.plist", "<plist><dict><key>x");
    UserDefaults defaults(path);
    // The text breaks off after the key "x"; no part of a damaged file is taken over.
    EXPECT_FALSE(defaults.object("x").isValid());
    defaults.setObject("y", QString("z"));
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(UserDefaults(path).string("y"), "z");
}

namespace {

// Appends raw code units without pairing them, so it can also build strings with lone or swapped
// surrogates.
QString utf16(std::initializer_list<char16_t> units)
{
    QString s;
    for (char16_t u : units)
        s.append(QChar(u));
    return s;
}

} // namespace

TEST(PropertyList, WhatIsWrittenReadsBackEqual)
{
    struct Case {
        const char* name;
        QVariant value;
    };
    const QDateTime withMs = QDateTime::fromMSecsSinceEpoch(1781604030123LL, Qt::UTC);
    // XML readers turn a bare carriage return, or one before a line feed, into a line feed, so
    // these must be written in escaped form to survive. 9223372036854775808 is 2^63, one more than
    // the signed maximum. The pairs are U+1F600 and U+10FFFF, which must stay whole, and U+FDD0 is
    // a noncharacter that XML still allows.
    const Case cases[] = {
        {"carriage returns", QString("a\rb\r\nc\r")},
        {"only white space", QString(" \t\n  ")},
        {"surrogate pair", QString("x") + utf16({0xD83D, 0xDE00})},
        {"plane 16 and noncharacters", utf16({0xDBFF, 0xDFFF, 0xFDD0, 0x7F, 0x85})},
        {"unsigned 64-bit maximum", QVariant(qulonglong(~0ull))},
        {"just past the signed range", QVariant(qulonglong(9223372036854775808ull))},
        {"signed 64-bit minimum", QVariant(qlonglong(LLONG_MIN))},
        {"unsigned long maximum", QVariant::fromValue(static_cast<unsigned long>(~0ul))},
        {"date with milliseconds", withMs},
        {"date in another zone", withMs.toOffsetFromUtc(5 * 3600 + 1800)},
        {"negative zero", -0.0},
    };
    for (const Case& c : cases) {
        QString error;
        QStringList warnings;
        const auto data = PropertyList::toData(QVariantMap{{"v", c.value}}, &error, &warnings);
        ASSERT_TRUE(data) << c.name << ": " << error.toStdString();
        // No warning may appear, since a warning means that text was changed on the way out.
        EXPECT_TRUE(warnings.isEmpty()) << c.name;
        const auto back = PropertyList::fromData(*data, &error);
        ASSERT_TRUE(back) << c.name << ": " << error.toStdString() << "\n" << data->constData();
        const QVariant v = back->toMap().value("v");
        switch (c.value.typeId()) {
        case QMetaType::QString: EXPECT_EQ(v.toString(), c.value.toString()) << c.name; break;
        // Date comparison goes by the instant, so a date given at +05:30 may come back in another
        // zone and still be equal.
        case QMetaType::QDateTime: EXPECT_EQ(v.toDateTime(), c.value.toDateTime()) << c.name; break;
        case QMetaType::Double:
            // Negative zero equals zero, so the sign needs a check of its own.
            EXPECT_EQ(std::signbit(v.toDouble()), std::signbit(c.value.toDouble())) << c.name;
            EXPECT_EQ(v.toDouble(), c.value.toDouble()) << c.name;
            break;
        case QMetaType::LongLong: EXPECT_EQ(v.toLongLong(), c.value.toLongLong()) << c.name; break;
        default:
            EXPECT_EQ(v.toULongLong(), c.value.toULongLong()) << c.name;
            // A value of 2^64 - 1 read as the signed number -1 would convert back to the same
            // unsigned number; only the text, "-1", would give it away.
            EXPECT_EQ(v.toString(), c.value.toString()) << c.name << " (no sign wrap)";
        }
    }
}

TEST(PropertyList, ReaderTakesUnsignedBeyondTheSignedRangeOnly)
{
    const auto read = [](const char* text) {
        return PropertyList::fromData(QByteArray("<plist><integer>") + text + "</integer></plist>");
    };
    const auto max = read("18446744073709551615");
    ASSERT_TRUE(max);
    // 2^64 - 1 does not fit the signed type, so the reader switches to the unsigned one; -12 below
    // shows that smaller values stay signed and that spaces around them are ignored.
    EXPECT_EQ(max->typeId(), QMetaType::ULongLong);
    EXPECT_EQ(max->toULongLong(), ~0ull);
    // Values the signed type holds keep reading as before.
    const auto small = read(" -12 ");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->typeId(), QMetaType::LongLong);
    EXPECT_EQ(small->toLongLong(), -12);
    // The first is one above the unsigned maximum and the second one below the signed minimum; the
    // rest are an exponent, a hexadecimal form and no digits.
    for (const char* bad : {"18446744073709551616", "-9223372036854775809", "1e3", "0x10", ""})
        EXPECT_FALSE(read(bad)) << bad;
}

// A date is read only when it can be written again: in the years 1 to 9999 once in UTC.
TEST(PropertyList, DatesReadAreDatesItCanWriteAgain)
{
    struct Case {
        const char* text;
        bool read;
    };
    // The year is judged after conversion to UTC. 18:59:59 at -05:00 is 23:59:59, still in 9999,
    // while 23:59:59 at -05:00 is 04:59:59 on the first day of year 10000. At the lower end, 01:00
    // at +01:00 is the first moment of year 1, and 00:00 at +01:00 falls an hour before it.
    const Case cases[] = {
        {"9999-12-31T18:59:59-05:00", true},
        {"0001-01-01T01:00:00+01:00", true},
        {"2026-12-16T10:20:30.5+05:30", true},
        {"9999-12-31T23:59:59-05:00", false},
        {"0001-01-01T00:00:00+01:00", false},
    };
    for (const Case& c : cases) {
        const auto value = PropertyList::fromData(QByteArray("<plist><date>") + c.text + "</date></plist>");
        EXPECT_EQ(bool(value), c.read) << c.text;
        if (!value)
            continue;
        // The date is the root itself here, so a property list need not be a dictionary.
        const auto data = PropertyList::toData(*value);
        ASSERT_TRUE(data) << c.text;
        const auto again = PropertyList::fromData(*data);
        ASSERT_TRUE(again) << c.text;
        EXPECT_EQ(again->toDateTime(), QDateTime::fromString(c.text, Qt::ISODate)) << c.text;
    }
}

TEST(PropertyList, CharactersXmlCannotHoldAreReplaced)
{
    struct Case {
        QString written;
        QString read;
    };
    const QChar r(0xFFFD);
    // Replacement goes by code unit: two swapped surrogates give two U+FFFD. A zero character is
    // replaced without ending the string, and the tab stays, being a control character that XML
    // allows.
    const Case cases[] = {
        {QString("x") + QChar(0xD800), QString("x") + r},
        {QString(QChar(0xDC00)) + "y", QString(r) + "y"},
        {utf16({0xDE00, 0xD83D}), QString(r) + r},
        {QString("n") + QChar(0) + "e", QString("n") + r + "e"},
        {QString("\x01\x1f") + "\t", QString(r) + r + "\t"},
        {utf16({0xFFFE, 0xFFFF}), QString(r) + r},
    };
    for (const Case& c : cases) {
        // In values and in keys alike.
        const QVariantMap root{{"v", c.written}, {c.written, QString("key")}};
        QStringList warnings;
        const auto data = PropertyList::toData(root, nullptr, &warnings);
        ASSERT_TRUE(data);
        // Each changed text is named: the value and the key.
        ASSERT_EQ(warnings.size(), 2) << warnings.join('\n').toStdString();
        // The warning for the value names it by its path, which ends in "/v:"; the other of the
        // two is for the key.
        EXPECT_TRUE(warnings.filter("/v:").size() == 1) << warnings.join('\n').toStdString();
        const auto back = PropertyList::fromData(*data);
        ASSERT_TRUE(back) << data->constData();
        EXPECT_EQ(back->toMap().value("v").toString(), c.read);
        // The entry is found under the replaced key, not the one it was written with.
        EXPECT_EQ(back->toMap().value(c.read).toString(), "key");
    }
}

TEST(PropertyList, ValuesItCannotReadBackAreRefused)
{
    struct Case {
        const char* name;
        QVariant value;
    };
    // In the list the bad value sits one level down beside a good one, and the whole document is
    // refused all the same.
    const Case cases[] = {
        {"invalid date", QDateTime()},
        {"year past 9999", QDateTime(QDate(12000, 1, 1), QTime(0, 0), Qt::UTC)},
        {"year before 0", QDateTime(QDate(-5, 1, 1), QTime(0, 0), Qt::UTC)},
        {"invalid value in a list", QVariantList{1, QVariant()}},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(PropertyList::toData(QVariantMap{{"v", c.value}}, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

TEST(UserDefaults, OneBadValueLosesNoOtherSetting)
{
    struct Case {
        const char* name;
        QVariant value;
        QVariant readBack; // invalid: refused, never stored
    };
    // The three outcomes of a difficult value: stored with a replacement, stored exactly, and
    // refused. In each of them "keep" and "count" must survive.
    const Case cases[] = {
        {"lone surrogate", QString("x") + QChar(0xD800), QString("x") + QChar(0xFFFD)},
        {"unsigned 64-bit maximum", QVariant(qulonglong(~0ull)), QVariant(qulonglong(~0ull))},
        {"invalid date", QDateTime(), QVariant()},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const QString path = dir.file("prefs.plist");
        {
            UserDefaults defaults(path);
            defaults.setObject("keep", QString("value"));
            defaults.setObject("count", 7);
            ASSERT_TRUE(defaults.synchronize()) << c.name;
            defaults.setObject("bad", c.value);
            // PropertyList refuses a whole document for one invalid date, so the value has to be
            // turned away before it gets there; otherwise this write would fail and take the good
            // settings with it.
            EXPECT_TRUE(defaults.synchronize()) << c.name;
        }
        UserDefaults again(path);
        EXPECT_EQ(again.string("keep"), "value") << c.name;
        EXPECT_EQ(again.integer("count"), 7) << c.name;
        // For the refused date both sides are invalid variants, as for a key that was never set.
        EXPECT_EQ(again.object("bad"), c.readBack) << c.name;
    }
}

TEST(UserDefaults, UnreadableFileIsSetAsideNotOverwritten)
{
    // Four ways to be unusable: cut off, well formed but with an array as root, empty, and holding
    // an integer beyond the unsigned 64-bit maximum.
    const QByteArray contents[] = {
        "<plist><dict><key>x",
        "<plist><array><string>not a dictionary</string></array></plist>",
        "",
        "<plist><dict><key>big</key><integer>99999999999999999999</integer></dict></plist>",
    };
    for (const QByteArray& content : contents) {
        TempDir dir;
        const QString path = dir.write("app.plist", content);
        UserDefaults defaults(path);
        EXPECT_FALSE(defaults.object("x").isValid());
        defaults.setObject("y", QString("z"));
        ASSERT_TRUE(defaults.synchronize()) << content.constData();
        EXPECT_EQ(UserDefaults(path).string("y"), "z");
        const QStringList aside = QDir(dir.path()).entryList({"app.plist.unreadable-*"}, QDir::Files);
        // Exactly one copy is set aside, and the check below compares it byte for byte with the
        // original content.
        ASSERT_EQ(aside.size(), 1) << content.constData();
        EXPECT_EQ(TempDir::read(dir.file(aside.first())), content);
    }
}

// A write killed half-way leaves its temporary beside the file; the next write clears such
// leftovers of that file alone, and never one whose write is still under way.
TEST(PropertyList, WriteRemovesItsOwnStaleTemporariesOnly)
{
    TempDir dir;
    const QString path = dir.file("app.plist");
    // A leftover is known by the file's own name, ".lumora-tmp-" and eight letters or digits. The
    // names kept below each miss that in one way: too short, something after it, another file's
    // name, or another pattern.
    const QStringList stale{"app.plist.lumora-tmp-Ab3dE6g8", "app.plist.lumora-tmp-00000000"};
    const QStringList kept{"app.plist.lumora-tmp-short", "app.plist.lumora-tmp-Ab3dE6g8.bak",
                           "other.plist.lumora-tmp-Ab3dE6g8", "xapp.plist.lumora-tmp-Ab3dE6g8",
                           "app.plist.unreadable-20260101-000000", "app.plist.Ab3dE6"};
    for (const QString& name : stale + kept)
        dir.write(name, "partial");
    dir.write("sub/app.plist.lumora-tmp-Ab3dE6g8", "partial");
    // Matches the pattern by name, as the link below does, but neither is a plain file, so both
    // must stay.
    QDir(dir.path()).mkdir("app.plist.lumora-tmp-Folder00");
    const QString elsewhere = dir.write("sub/target", "not ours");
    ASSERT_TRUE(QFile::link(elsewhere, dir.file("app.plist.lumora-tmp-SymLink0")));
    // One that a write under way still holds.
    const QString live = dir.write("app.plist.lumora-tmp-LiveOne0", "partial");
    const int liveFd = ::open(QFile::encodeName(live).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(liveFd, 0);
    // The lock belongs to this open descriptor, so a writer that opens the file anew meets it even
    // within the same process and takes the write as still running.
    ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);

    ASSERT_TRUE(PropertyList::write(path, QVariantMap{{"a", 1}}));
    for (const QString& name : stale)
        EXPECT_FALSE(QFileInfo::exists(dir.file(name))) << name.toStdString();
    for (const QString& name : kept + QStringList{"sub/app.plist.lumora-tmp-Ab3dE6g8", "app.plist.lumora-tmp-LiveOne0"})
        EXPECT_EQ(TempDir::read(dir.file(name)), "partial") << name.toStdString();
    // Neither the link nor the file it points to may be touched.
    EXPECT_EQ(TempDir::read(elsewhere), "not ours");
    EXPECT_TRUE(QFileInfo(dir.file("app.plist.lumora-tmp-Folder00")).isDir());
    EXPECT_TRUE(QFileInfo(dir.file("app.plist.lumora-tmp-SymLink0")).isSymLink());

    // Once its holder is gone it is stale too; a write leaves nothing of its own behind.
    ::close(liveFd);
    QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // The file just released is the one expected to go. Any other difference between the two
    // listings would be a file wrongly removed or a temporary left by the write itself.
    before.removeOne("app.plist.lumora-tmp-LiveOne0");
    ASSERT_TRUE(PropertyList::write(path, QVariantMap{{"a", 2}}));
    const QStringList after = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_EQ(after, before);
}

// A batch on one thread gathers its synchronizes into one write as it ends; another thread's
// synchronize still writes at once, the batch's values with it.
TEST(UserDefaults, ABatchWritesOnceAtItsEndAndOtherThreadsAtOnce)
{
    TempDir dir;
    const QString path = dir.file("batched.plist");
    UserDefaults defaults(path);
    // Opens the file anew on each call, so it sees what is on disk and not what defaults holds in
    // memory.
    const auto onDisk = [&](const char* key) { return UserDefaults(path).string(key); };
    {
        const UserDefaults::SyncBatch outer(defaults);
        defaults.setObject("a", QString("1"));
        // Inside a batch the call reports success although the write is still to come.
        EXPECT_TRUE(defaults.synchronize());
        {
            const UserDefaults::SyncBatch inner(defaults);
            defaults.setObject("b", QString("2"));
            EXPECT_TRUE(defaults.synchronize());
        }
        EXPECT_FALSE(QFile::exists(path)) << "nothing written before the outermost batch ends";
        // The batch holds back its own thread only. This write carries "a" and "b", which were set
        // by the batch's thread.
        std::thread([&] { EXPECT_TRUE(defaults.synchronize()); }).join();
        EXPECT_EQ(onDisk("b"), "2") << "another thread's synchronize writes at once";
        defaults.setObject("c", QString("3"));
        EXPECT_TRUE(defaults.synchronize());
        // The other thread's write did not end the batch, so "c" waits for the outer one to close.
        EXPECT_TRUE(onDisk("c").isEmpty());
    }
    EXPECT_EQ(onDisk("a"), "1");
    EXPECT_EQ(onDisk("c"), "3");
    defaults.setObject("d", QString("4"));
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(onDisk("d"), "4") << "after the batch every synchronize writes again";
}

// A setting of ints, floats and text lists is held as the file gives it back, so the same setting made again
// at the next start changes nothing and is not written.
TEST(UserDefaults, NumbersAreHeldAsTheFileGivesThemBackAndAnUnchangedOneIsNotWrittenAgain)
{
    TempDir dir;
    const QString path = dir.file("numbers.plist");
    // Each type here differs from what a file read gives: int and short become 64-bit integers,
    // float becomes double, the string list a plain list, and the unsigned 7 a signed number since
    // it fits.
    const QVariantMap setting{{"count", int(3)},
                              {"dpi", float(96.7f)},
                              {"sizes", QVariantList{short(2), 1.5f}},
                              {"names", QStringList{"a", "b"}},
                              {"big", quint64(7)}};
    const auto inode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    {
        UserDefaults first(path);
        first.setObject("info", setting);
        ASSERT_TRUE(first.synchronize());
        // Asked of the object that was just set, not of one read from the file: the conversion
        // happens when the value is stored.
        const QVariantMap held = first.object("info").toMap();
        EXPECT_EQ(held.value("count").typeId(), QMetaType::LongLong);
        EXPECT_EQ(held.value("dpi").typeId(), QMetaType::Double);
        // The widened float, not 96.7, which as a double is a different number.
        EXPECT_EQ(held.value("dpi").toDouble(), double(96.7f));
        EXPECT_EQ(held.value("sizes").toList().value(1).typeId(), QMetaType::Double);
        EXPECT_EQ(held.value("names").typeId(), QMetaType::QVariantList);
        EXPECT_EQ(held.value("big").typeId(), QMetaType::LongLong);
    }
    const ino_t written = inode();
    // The helper gives 0 for a missing file, so without this check two failures would look like an
    // unchanged file.
    ASSERT_NE(written, ino_t(0));
    UserDefaults next(path);
    // Passes the original int and float types again, as a program would at its next start; they
    // must be converted before the comparison, or each start would count as a change.
    next.setObject("info", setting);
    EXPECT_TRUE(next.synchronize());
    EXPECT_EQ(inode(), written) << "an unchanged setting is written again";
}
