#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QFile>
#include <QPoint>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::TempDir;

namespace {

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
    for (const char* c : cases) {
        QString error;
        EXPECT_FALSE(PropertyList::fromData(QByteArray(c), &error)) << c;
        EXPECT_FALSE(error.isEmpty()) << c;
    }
    for (int cut = 1; cut < good.size(); cut += 7)
        EXPECT_FALSE(PropertyList::fromData(good.left(cut))) << cut;
    QByteArray deep;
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
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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
    defaults.setObject("UNIT", 3);
    EXPECT_EQ(defaults.integer("UNIT"), 3);
    EXPECT_TRUE(defaults.dictionary("Box").value("FixBox").toBool());
    EXPECT_FALSE(defaults.boolValue("missing"));
    ASSERT_TRUE(defaults.synchronize());

    UserDefaults again(path);
    EXPECT_EQ(again.integer("UNIT"), 3);
    EXPECT_FALSE(again.object("Box").isValid()) << "registered defaults are never written";
    again.remove("UNIT");
    EXPECT_FALSE(again.object("UNIT").isValid());
}

TEST(UserDefaults, CorruptFileReadsAsEmpty)
{
    TempDir dir;
    const QString path = dir.write("bad.plist", "<plist><dict><key>x");
    UserDefaults defaults(path);
    EXPECT_FALSE(defaults.object("x").isValid());
    defaults.setObject("y", QString("z"));
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(UserDefaults(path).string("y"), "z");
}
