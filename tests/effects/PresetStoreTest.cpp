/*
 * Checks the saved presets of the five effect kinds: a store loads a property list file, shows one
 * kind at a time, and writes the file again after each change. Tests call load, then setSaveList,
 * and then work by row number on the shown list. Results are read both from the store and from the
 * file, so a change that reaches only one of them is noticed. The later tests cover start-up,
 * where a shared preset file is copied to a new user or its tone presets are merged into an
 * existing file.
 */
#include "platform/BuildPaths.h"
#include "effects/ImageEffect.h"
#include "effects/ImageEffectPresets.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/PropertyList.h"
#include "platform/Strings.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::TempDir;

namespace {

// Builds the preset with the same function the store's values come from, so the full set of tone
// keys is present. That function adds no name, so the name is inserted here.
QVariantMap tonePreset(const QString& name, double hue)
{
    ImageEffect e;
    e.toneColorTone = hue;
    QVariantMap d = ImageEffectPresets::currentImageEffectDic(e, ImageEffect::Tone);
    d.insert("name", name);
    return d;
}

// An entry that is not a map, or has no name, gives an empty string, so the result keeps one item
// per row.
QStringList names(const QVariant& list)
{
    QStringList out;
    for (const QVariant& p : list.toList())
        out << p.toMap().value("name").toString();
    return out;
}

// Records alerts instead of showing them.
struct PresetFixture : ::testing::Test {
    // Must stay declared before path, whose initializer uses it; members are built in the order of
    // their declaration.
    TempDir dir;
    QString path = dir.file("prefs/com.zudidodi.LumoraEditor.imageEffect.plist");
    QStringList alerts;
    // The handler captures this but is set through a static function, so it would outlive the
    // fixture. TearDown therefore has to clear it, or a later alert would call into a destroyed
    // object.
    void SetUp() override
    {
        ImageEffectPresets::setAlertHandler([this](const QString&, const QString& m) { alerts << m; });
    }
    void TearDown() override { ImageEffectPresets::setAlertHandler({}); }
    // A missing or unreadable file gives an empty map, so tests that care about the difference
    // check for a key or compare the bytes.
    QVariantMap fileContents() const
    {
        const auto v = PropertyList::read(path);
        return v ? v->toMap() : QVariantMap();
    }
};

} // namespace

TEST_F(PresetFixture, UntitledNamesAndFileWithOnlyTheShownKind)
{
    ImageEffectPresets store(path);
    // No file exists yet. That is a normal start with empty lists, not a load failure.
    EXPECT_TRUE(store.load());
    store.setSaveList(ImageEffect::DropShadow);
    ImageEffect e;
    const QString t = localizedString("STR_EFFECT_SAVE_NAME_UNTITLED");
    ASSERT_FALSE(t.isEmpty());
    // addPreset returns the row of the new preset, which goes to the end of the list.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(store.addPreset(e), i);
    EXPECT_EQ(store.saveListNameArray(), (QStringList{t, t + "1", t + "2"}));
    const QVariantMap file = fileContents();
    // Kinds that were not used get no key in the file, not even an empty list.
    EXPECT_EQ(file.keys(), QStringList{"EffectNameDropShadow"});
    const QVariantList list = file.value("EffectNameDropShadow").toList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].toMap().keys().size(), 6); // name + five values
    EXPECT_TRUE(alerts.isEmpty());

    // The bare name comes first, then the lowest free number starting from 1: with T and T2 taken
    // the result is T1. Names are compared with case, so a preset called t does not block T.
    struct Case {
        QStringList taken;
        const char* expected;
    } cases[] = {
        {{}, "T"}, {{"T"}, "T1"}, {{"T", "T1"}, "T2"}, {{"T", "T2"}, "T1"}, {{"T1"}, "T"}, {{"t"}, "T"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageEffectPresets::untitledName("T", c.taken), c.expected) << c.taken.join(',').toStdString();
}

TEST_F(PresetFixture, ValuesAndTypesPerKind)
{
    ImageEffect e;
    // The width is written as a whole number, so 6.9 is saved as 6. The table below also fixes the
    // stored type of each value, since a number of the right size but another type would change
    // the file.
    e.keyLineWidth = 6.9;
    e.setKeyLineColor(10, 20, 30);
    e.channelmixer().channelmixerMonochrome = true;
    e.channelmixer().channelmixerGrayG = 59;
    struct Case {
        int kind;
        const char* key;
        QMetaType::Type type;
        double value;
    } cases[] = {
        {ImageEffect::DropShadow, "dropShadowAngles", QMetaType::Float, -45},
        {ImageEffect::KeyLine, "keyLineWidth", QMetaType::Int, 6},
        {ImageEffect::KeyLine, "keylineColorG", QMetaType::UShort, 20},
        {ImageEffect::Tone, "toneColorGamma", QMetaType::Float, 1},
        {ImageEffect::Tone, "toneColorUnify", QMetaType::Bool, 0},
        {ImageEffect::Tone, "channelmixerGrayG", QMetaType::Float, 59},
        {ImageEffect::Tone, "channelmixerMonochrome", QMetaType::Bool, 1},
        {ImageEffect::Overlay, "overlayColorR", QMetaType::UShort, 0},
        {ImageEffect::Overlay, "overlayGradationRate", QMetaType::Float, 100},
        {ImageEffect::Invisible, "invisibleFadeinRate", QMetaType::Float, 100},
        {ImageEffect::Invisible, "invisibleIsGradation", QMetaType::Bool, 0},
    };
    for (const Case& c : cases) {
        const QVariantMap d = ImageEffectPresets::currentImageEffectDic(e, c.kind);
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(d.contains(c.key));
        EXPECT_EQ(d.value(c.key).typeId(), c.type);
        EXPECT_EQ(d.value(c.key).toDouble(), c.value);
        EXPECT_FALSE(d.contains("name"));
    }
    const QVariantMap tone = ImageEffectPresets::currentImageEffectDic(e, ImageEffect::Tone);
    EXPECT_EQ(tone.value("toneName").toString(), "ToneNameColor");
    // 22 entries: the tone name, seven tone values, the unify flag, twelve mixer weights and the
    // monochrome flag.
    EXPECT_EQ(tone.size(), 1 + 7 + 1 + 12 + 1);
    EXPECT_EQ(ImageEffectPresets::currentImageEffectDic(e, ImageEffect::Overlay).size(), 8);
    // A kind outside 0..4 gives an empty dictionary.
    EXPECT_TRUE(ImageEffectPresets::currentImageEffectDic(e, 5).isEmpty());
}

TEST_F(PresetFixture, ApplySwitchesTheKindOnWithTheStoredValues)
{
    {
        // The writer lives in its own block, so the values applied below can come only from the
        // file.
        ImageEffectPresets writer(path);
        writer.load();
        writer.setSaveList(ImageEffect::Invisible);
        ImageEffect e;
        e.invisibleApplyRate = 20;
        e.invisibleIsGradation = true;
        e.invisibleAngles = 90;
        e.invisibleGradationRate = 40;
        e.invisibleFadeinRate = 10;
        writer.addPreset(e);
    }
    ImageEffectPresets store(path);
    ASSERT_TRUE(store.load());
    store.setSaveList(ImageEffect::Invisible);
    ImageEffect target;
    EXPECT_EQ(target.isEnableInvisible, 0);
    // One preset was saved, so row 0 is the only valid one; rows on either side of it are refused.
    EXPECT_FALSE(store.applyPreset(1, target));
    EXPECT_FALSE(store.applyPreset(-1, target));
    ASSERT_TRUE(store.applyPreset(0, target));
    EXPECT_EQ(target.isEnableInvisible, 1);
    EXPECT_EQ(target.invisibleApplyRate, 20);
    EXPECT_TRUE(target.invisibleIsGradation);
    EXPECT_EQ(target.invisibleAngles, 90);
    EXPECT_EQ(target.invisibleGradationRate, 40);
    EXPECT_EQ(target.invisibleFadeinRate, 10);
    // Applying a preset switches on its own kind and leaves the others as they were.
    EXPECT_EQ(target.isEnableDropShadow, 0);
}

TEST_F(PresetFixture, RenameDeleteAndMove)
{
    ImageEffectPresets store(path);
    store.load();
    store.setSaveList(ImageEffect::Tone);
    ImageEffect e;
    for (int i = 0; i < 4; ++i)
        store.addPreset(e);
    const QStringList four = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(store.renamePreset(i, four[i]));
    // The raw bytes are kept so that the refused renames below can be shown to leave the file
    // exactly as it was.
    const QByteArray before = TempDir::read(path);

    // A name in use, the row's own included, changes nothing and leaves the file untouched.
    EXPECT_FALSE(store.renamePreset(0, "B"));
    EXPECT_FALSE(store.renamePreset(0, "A"));
    EXPECT_FALSE(store.renamePreset(7, "Z"));
    EXPECT_EQ(TempDir::read(path), before);
    EXPECT_EQ(names(fileContents().value("EffectNameTone")), four);

    // The drop position is a gap counted before the rows are taken out, from 0 to the row count.
    // Moved rows keep their order: taking rows 0 and 2 from A B C D leaves B D, and gap 4 less the
    // two rows removed above it is 2, which gives B D A C.
    struct Move {
        QList<int> rows;
        int drop;
        QStringList expected;
    } moves[] = {
        {{0}, 3, {"B", "C", "A", "D"}}, // above row 3 lands at row 2
        {{3}, 0, {"D", "A", "B", "C"}},
        {{0}, 4, {"B", "C", "D", "A"}}, // first to the end
        {{0}, 0, {"A", "B", "C", "D"}}, // dropped above itself: stays
        {{1}, 2, {"A", "B", "C", "D"}}, // dropped just below itself: stays
        {{0, 2}, 4, {"B", "D", "A", "C"}},
        {{1, 3}, 0, {"B", "D", "A", "C"}},
    };
    for (const Move& m : moves) {
        ImageEffectPresets s(path);
        s.load();
        s.setSaveList(ImageEffect::Tone);
        // The file still has the order left by the previous case. Renaming straight to A, B, C, D
        // could hit a name still used by another row, which renamePreset refuses, so the rows get
        // temporary names first.
        for (int i = 0; i < 4; ++i)
            s.renamePreset(i, QString("tmp%1").arg(i));
        for (int i = 0; i < 4; ++i)
            s.renamePreset(i, four[i]);
        ASSERT_TRUE(s.movePresets(m.rows, m.drop));
        EXPECT_EQ(s.saveListNameArray(), m.expected) << m.drop;
        EXPECT_EQ(names(fileContents().value("EffectNameTone")), m.expected) << m.drop;
        EXPECT_EQ(names(s.saveListArray()), m.expected);
    }
    // With four rows, 4 is valid as a drop position, meaning the end, but not as a row. An empty
    // selection is refused too.
    EXPECT_FALSE(store.movePresets({4}, 0));
    EXPECT_FALSE(store.movePresets({0}, 5));
    EXPECT_FALSE(store.movePresets({}, 0));

    // The moves were made by other store objects, so this one must read the file again before it
    // changes anything.
    store.load();
    // Rows close up after each deletion, so deleting row 0 four times empties the list.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(store.deletePreset(0));
    EXPECT_FALSE(store.deletePreset(0));
    const QVariantMap file = fileContents();
    // An emptied list stays in the file under its key. This has to be checked separately, because
    // toList() on a missing key would be empty as well.
    ASSERT_TRUE(file.contains("EffectNameTone"));
    EXPECT_TRUE(file.value("EffectNameTone").toList().isEmpty());
}

TEST_F(PresetFixture, NameTypedOnAnotherTabGoesIntoItsOwnList)
{
    ImageEffectPresets store(path);
    store.load();
    ImageEffect e;
    store.setSaveList(ImageEffect::KeyLine);
    store.addPreset(e);
    store.setSaveList(ImageEffect::Overlay);
    store.addPreset(e);
    // The overlay list is the one shown, but the new name has to go to the kind passed in. Using
    // the shown kind would rename the overlay preset, which also sits at row 0.
    EXPECT_TRUE(store.renamePresetOfKind(ImageEffect::KeyLine, 0, "Thin line"));
    EXPECT_EQ(names(fileContents().value("EffectNameKeyLine")), QStringList{"Thin line"});
    EXPECT_EQ(names(fileContents().value("EffectNameOverlay")),
              QStringList{localizedString("STR_EFFECT_SAVE_NAME_UNTITLED")});
    EXPECT_EQ(store.saveListNameArray(), QStringList{localizedString("STR_EFFECT_SAVE_NAME_UNTITLED")});
}

TEST_F(PresetFixture, RewrittenAtomicallyAndReadBackEqual)
{
    ImageEffectPresets store(path);
    store.load();
    ImageEffect e;
    e.dropShadowAngles = 33.3; // not exact in single precision
    e.keyLineWidth = 3;
    for (int kind = 0; kind < 5; ++kind) {
        store.setSaveList(kind);
        store.addPreset(e);
    }
    const QVariantMap first = fileContents();
    EXPECT_EQ(first.size(), 5);
    ImageEffectPresets again(path);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.allSaveListDic(), first);
    // Selecting one kind must not limit what is saved: the file has to keep all five lists, and a
    // second write must not shift the float values.
    again.setSaveList(ImageEffect::KeyLine);
    ASSERT_TRUE(again.saveSaveList());
    EXPECT_EQ(fileContents(), first);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    EXPECT_FLOAT_EQ(first.value("EffectNameDropShadow").toList()[0].toMap().value("dropShadowAngles").toFloat(), 33.3f);
}

TEST_F(PresetFixture, CorruptFileGivesEmptyListsAnAlertAndIsKeptUntilAChange)
{
    // In turn: plain text, XML that stops midway, a well-formed list whose root is an array
    // instead of a dictionary, and a single zero byte.
    const QList<QByteArray> bad = {
        "not a plist", "<?xml version=\"1.0\"?><plist><dict><key>EffectNameTone</key><array><dict>",
        "<?xml version=\"1.0\"?><plist><array/></plist>", QByteArray(1, '\0'),
    };
    for (const QByteArray& bytes : bad) {
        alerts.clear();
        dir.write("prefs/com.zudidodi.LumoraEditor.imageEffect.plist", bytes);
        ImageEffectPresets store(path);
        EXPECT_FALSE(store.load());
        EXPECT_TRUE(store.loadFailed());
        EXPECT_EQ(alerts.size(), 1);
        EXPECT_TRUE(store.allSaveListDic().isEmpty());
        for (int kind = 0; kind < 5; ++kind) {
            store.setSaveList(kind);
            EXPECT_TRUE(store.saveListArray().isEmpty());
        }
        ImageEffect e;
        EXPECT_FALSE(store.applyPreset(0, e));
        EXPECT_FALSE(store.renamePreset(0, "x"));
        // The refused calls above must not write, so the damaged file is still there byte for
        // byte.
        EXPECT_EQ(TempDir::read(path), bytes);
        // The first real change replaces the damaged file and clears the failed state. The new
        // file holds just the kind shown last, the one the preset was added to.
        store.addPreset(e);
        EXPECT_FALSE(store.loadFailed());
        EXPECT_EQ(fileContents().size(), 1);
    }
    // Entries of the wrong type inside a well-formed file are skipped, not fatal.
    QVariantMap odd{{"EffectNameTone", QVariantList{QString("x"), tonePreset("Good", 1), 5}},
                    {"EffectNameKeyLine", QString("not a list")}};
    ASSERT_TRUE(PropertyList::write(path, odd));
    ImageEffectPresets store(path);
    alerts.clear();
    EXPECT_TRUE(store.load());
    store.setSaveList(ImageEffect::Tone);
    // Skipped entries take up no row: Good was second in the file but is row 0 in the store.
    EXPECT_EQ(store.saveListNameArray(), QStringList{"Good"});
    store.setSaveList(ImageEffect::KeyLine);
    EXPECT_TRUE(store.saveListArray().isEmpty());
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(PresetFixture, FailedWriteIsReportedAndTheListKeepsTheChange)
{
    // The preference folder is a file: nothing can be written below it.
    dir.write("prefs", "blocker");
    ImageEffectPresets store(path);
    EXPECT_TRUE(store.load());
    store.setSaveList(ImageEffect::DropShadow);
    ImageEffect e;
    // The row is returned even though the write fails, because the preset is already in the list
    // in memory. The failure is reported through the alert instead.
    EXPECT_EQ(store.addPreset(e), 0);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains(path)) << alerts[0].toStdString();
    EXPECT_EQ(store.saveListNameArray().size(), 1);
    // Saving again tries the write again, so it fails and raises a second alert.
    EXPECT_FALSE(store.saveSaveList());
    EXPECT_EQ(alerts.size(), 2);
}

TEST_F(PresetFixture, StartUpCopyAndToneMerge)
{
    const QString shared = dir.file("shared/com.zudidodi.LumoraEditor.imageEffect.plist");
    QDir().mkpath(dir.file("shared"));
    const QVariantMap sharedDic{
        {"EffectNameTone", QVariantList{tonePreset("Sepia", 30), tonePreset("Cool", -20)}},
        {"EffectNameDropShadow", QVariantList{QVariantMap{{"name", "Shared shadow"}}}}};
    ASSERT_TRUE(PropertyList::write(shared, sharedDic));

    struct Case {
        const char* version;
        bool userFile;      // user has a file before start-up
        QStringList tones;  // user's tone presets
        QStringList expected;
        bool dropShadowKept; // the user's drop-shadow list untouched
    } cases[] = {
        {"1.6.99.98", true, {}, {"Sepia", "Cool"}, true},
        {"1.6.99.98", true, {"Mine", "Sepia", "Other"}, {"Sepia", "Cool", "Mine", "Other"}, true},
        {"1.5", true, {"Mine"}, {"Sepia", "Cool", "Mine"}, true},
        {"1.6", true, {"Mine"}, {"Sepia", "Cool", "Mine"}, true},
        {"1.6.99.99", true, {"Mine"}, {"Mine"}, true},
        {"1.7", true, {"Mine"}, {"Mine"}, true},
        {"2.0.0.0", true, {"Mine"}, {"Mine"}, true},
        {"", true, {"Mine"}, {"Mine"}, true},
        {"", false, {}, {"Sepia", "Cool"}, false},   // first launch: the shared file is copied
        {"1.0", false, {}, {"Sepia", "Cool"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.userFile ? " with file" : " no file"));
        // Clears the result of the previous case, which would otherwise count as an existing user
        // file.
        QFile::remove(path);
        QDir().mkpath(dir.file("prefs"));
        if (c.userFile) {
            // User presets get hue 99, so a Sepia taken from the shared file can be told apart by
            // its 30.
            QVariantList tones;
            for (const QString& n : c.tones)
                tones << tonePreset(n, 99);
            ASSERT_TRUE(PropertyList::write(
                path, QVariantMap{{"EffectNameTone", tones},
                                  {"EffectNameDropShadow", QVariantList{QVariantMap{{"name", "Mine shadow"}}}}}));
        }
        EXPECT_TRUE(ImageEffectPresets::checkImageEffectPlist(c.version, path, shared));
        const QVariantMap file = fileContents();
        EXPECT_EQ(names(file.value("EffectNameTone")), c.expected);
        // The merge covers tone presets alone; the shared drop-shadow list arrives only when the
        // whole file is copied.
        EXPECT_EQ(names(file.value("EffectNameDropShadow")),
                  c.dropShadowKept ? QStringList{"Mine shadow"} : QStringList{"Shared shadow"});
        // A shared preset replaces a user's one of the same name.
        for (const QVariant& p : file.value("EffectNameTone").toList())
            if (p.toMap().value("name") == "Sepia") {
                EXPECT_EQ(p.toMap().value("toneColorTone").toDouble(), 30);
            }
    }

    // No user file but an update: the copy, then the merge; no shared file: nothing happens.
    QFile::remove(path);
    EXPECT_TRUE(ImageEffectPresets::checkImageEffectPlist("1.0", path, dir.file("missing.plist")));
    EXPECT_FALSE(QFileInfo::exists(path));

    // An unreadable user file is never replaced by the merge.
    dir.write("prefs/com.zudidodi.LumoraEditor.imageEffect.plist", "garbage");
    // Version 1.0 would normally ask for the merge. The call still returns true, so its result
    // does not tell whether anything was merged.
    EXPECT_TRUE(ImageEffectPresets::checkImageEffectPlist("1.0", path, shared));
    EXPECT_EQ(TempDir::read(path), "garbage");
}

TEST(PresetSample, SharedFileShipsTonePresets)
{
    const auto v = PropertyList::read(QString(LUMORA_SOURCE_DATA_DIR) +
                                      "/Preferences/com.zudidodi.LumoraEditor.imageEffect.plist");
    ASSERT_TRUE(v.has_value());
    const QVariantList tones = v->toMap().value("EffectNameTone").toList();
    // Must stop the test here if the list is short, because tones[1] is read next.
    ASSERT_GE(tones.size(), 2);
    ImageEffect e;
    e.setEffectFromDict(tones[1].toMap(), ImageEffect::Tone);
    EXPECT_TRUE(e.channelmixer().channelmixerMonochrome);
    EXPECT_EQ(e.isEnableTone, 1);
}

TEST(PresetSample, FirstLaunchCopiesTheSharedFileIntoThePreferences)
{
    // This runs on the path that KROUtilsPaths gives, not in a TempDir, so the file there is
    // removed before and after the test.
    const QString user = KROUtilsPaths::imageEffectPlistPath();
    QFile::remove(user);
    ASSERT_TRUE(ImageEffectPresets::checkImageEffectPlist(QString()));
    // Comparing the bytes shows that the file is copied as it stands, not parsed and written anew.
    EXPECT_EQ(TempDir::read(user), TempDir::read(KROUtilsPaths::imageEffectPlistOriginalPath()));
    ImageEffectPresets store;
    EXPECT_EQ(store.path(), user);
    EXPECT_TRUE(store.load());
    store.setSaveList(ImageEffect::Tone);
    EXPECT_EQ(store.saveListNameArray().size(), 2);
    QFile::remove(user);
}
