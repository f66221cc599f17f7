// Start-up: the test-mode switch, the purge after a version change, the user data folder
// completed from the shared one, the effect-preset merge, the normalised document-window
// settings, the stored history and the desktop's files.
#include "app/delegate/KROApplication.h"
#include "app/delegate/KROAppllicationDelegate.h"

#include "app/mainwindow/LORMainWindowController.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "services/KROSecretStore.h"
#include "model/album/KROAlbumObject.h"
#include "model/cache/KROPageCache.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumora;
using D = KROAppllicationDelegate;
using lumora::testing::TempDir;

namespace {

// Makes the missing parent folders but not the path itself, so a plain file can also be planted
// where a folder belongs. Existing contents are replaced. The assertion on the open is why this
// returns void: a failed open records a fatal failure and leaves the helper, while the calling
// test runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every test starts from an empty user data folder and preferences.
class Startup : public ::testing::Test {
protected:
    // Cleaning beforehand too keeps the leftovers of an interrupted run from deciding a test.
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }
    static void clean()
    {
        // Removes whatever KROUtilsPaths names as the user root, with everything in it. The effect
        // preset file and the preferences are cleared by separate calls, so a test that adds state
        // elsewhere has to extend this method.
        QDir(KROUtilsPaths::appUserRootFolderPath()).removeRecursively();
        QFile::remove(KROUtilsPaths::imageEffectPlistPath());
        UserDefaults::standard().removeAll();
        UserDefaults::standard().synchronize();
    }
    static QString user(const char* relative) { return KROUtilsPaths::appUserRootFolderPath() + QLatin1Char('/') + QLatin1String(relative); }
};

// The switch counts when it stands directly after the program name in exactly this spelling.
// takeTestModeArgument then takes it out of argv and lowers argc, so later argument handling sees
// the remaining words in their old order; otherwise both stay as they were.
TEST(StartupArguments, TestModeOnlyAsTheFirstArgument)
{
    struct Case {
        std::vector<std::string> in;
        bool testMode;
        std::vector<std::string> out;
    } cases[] = {
        {{"lumora-editor", "testmode", "x", "y"}, true, {"lumora-editor", "x", "y"}},
        {{"lumora-editor", "x", "testmode"}, false, {"lumora-editor", "x", "testmode"}},
        {{"lumora-editor", "testmode"}, true, {"lumora-editor"}},
        {{"lumora-editor", "TESTMODE"}, false, {"lumora-editor", "TESTMODE"}},
        {{"lumora-editor"}, false, {"lumora-editor"}},
    };
    for (Case& c : cases) {
        // The pointers refer to the characters inside c.in, which is why the cases are looped over
        // by non-const reference and the strings must outlive argv.
        std::vector<char*> argv;
        for (std::string& a : c.in)
            argv.push_back(a.data());
        // Mirrors the argv of main, which ends in a null pointer. Removing the switch has to move
        // that null as well: with four words, argc drops to 3 and argv[3] must be null.
        argv.push_back(nullptr);
        int argc = int(c.in.size());
        EXPECT_EQ(KROApplication::takeTestModeArgument(argc, argv.data()), c.testMode) << c.in.size();
        // Fatal, because the loop below uses argc to index c.out and a larger count would read
        // past its end.
        ASSERT_EQ(argc, int(c.out.size()));
        for (int i = 0; i < argc; ++i)
            EXPECT_EQ(std::string(argv[i]), c.out[i]);
        EXPECT_EQ(argv[argc], nullptr);
    }
}

// purgeForModuleVersion takes the stored version first and the running one second, and returns
// whether it purged. Any numeric difference triggers the purge, upwards or downwards.
TEST_F(Startup, VersionChangePurgesDefinitionsSettingsAndTemplateList)
{
    // Call this again only after a purge: the language file is left read-only, so an ordinary user
    // could not open it for writing a second time.
    const auto plant = [] {
        writeFile(KROUtilsPaths::languageXmlFilePath(), "<language/>");
        writeFile(KROUtilsPaths::systemSettingKROFilePath(), "[UNDO]\n");
        writeFile(KROUtilsPaths::templateMaterialListPath() + QStringLiteral("/list.plist"), "x");
        writeFile(user("MaterialList/Box/keep.plist"), "keep");
        // A read-only file inside is deleted as well.
        QFile::setPermissions(KROUtilsPaths::languageXmlFilePath(), QFileDevice::ReadOwner);
    };
    // The XML root must be gone as a folder, not merely lose the planted file.
    const auto gone = [] {
        return !QFileInfo::exists(KROUtilsPaths::xmlRootFolderPath()) &&
               !QFileInfo::exists(KROUtilsPaths::systemSettingKROFilePath()) &&
               !QFileInfo::exists(KROUtilsPaths::templateMaterialListPath());
    };

    plant();
    EXPECT_TRUE(D::purgeForModuleVersion(QString(), QStringLiteral("1.7.0.0"))) << "no stored version";
    EXPECT_TRUE(gone());
    // Material lists the user made lie outside the purged paths and must survive a version change.
    EXPECT_TRUE(QFileInfo::exists(user("MaterialList/Box/keep.plist")));
    // The purge itself records the running version; without that, the next start would see a
    // difference again and purge once more.
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("module_version")), QStringLiteral("1.7.0.0"));

    plant();
    // These files stay in place through both calls that must not purge, and are then what the call
    // with 1.6.9 has to delete.
    EXPECT_FALSE(D::purgeForModuleVersion(QStringLiteral("1.7.0.0"), QStringLiteral("1.7.0.0")));
    EXPECT_FALSE(D::purgeForModuleVersion(QStringLiteral("1.7"), QStringLiteral("1.7.0.0"))) << "numbers, not texts";
    EXPECT_TRUE(QFileInfo::exists(KROUtilsPaths::languageXmlFilePath()));

    EXPECT_TRUE(D::purgeForModuleVersion(QStringLiteral("1.6.9"), QStringLiteral("1.7.0.0")));
    EXPECT_TRUE(gone());
    plant();
    EXPECT_TRUE(D::purgeForModuleVersion(QStringLiteral("1.7.0.1"), QStringLiteral("1.7.0.0"))) << "a newer one differs too";
    EXPECT_TRUE(gone());
}

TEST_F(Startup, UserDataFolderIsCompletedFromTheSharedFolder)
{
    D delegate;
    QStringList alerts;
    // The list is shared by the three checks in this test. It supplies the failure text for the
    // first one, and its size of 1 at the end shows that the second check raised no alert either.
    delegate.setAlertHandler([&](const QString&, const QString& message, const QString&) { alerts << message; });
    ASSERT_TRUE(delegate.checkUserDataFolder()) << alerts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(KROUtilsPaths::languageXmlFilePath()));
    EXPECT_TRUE(QFileInfo::exists(KROUtilsPaths::officeXmlFilePath()));
    EXPECT_TRUE(QFileInfo::exists(KROUtilsPaths::xmlRootFolderPath() + QStringLiteral("/books/hc_a4.xml")));
    EXPECT_TRUE(QFileInfo(KROUtilsPaths::productImageRootFolderPath()).isDir());
    EXPECT_TRUE(QFileInfo(KROUtilsPaths::pageCashFolderPath()).isDir());
    // With no settings file present, the shared original is copied byte for byte.
    EXPECT_EQ(TempDir::read(KROUtilsPaths::systemSettingKROFilePath()),
              TempDir::read(KROUtilsPaths::systemSettingKROOriginalFilePath()));
    // Folders 0755, files 0644.
    const QFileDevice::Permissions folder = QFileInfo(KROUtilsPaths::xmlRootFolderPath()).permissions();
    // Tells 0755 from its neighbours: others may enter the folder, while neither the group nor
    // others may write in it.
    EXPECT_TRUE(folder.testFlag(QFileDevice::ExeOther) && !folder.testFlag(QFileDevice::WriteGroup) &&
                !folder.testFlag(QFileDevice::WriteOther));
    const QFileDevice::Permissions file = QFileInfo(KROUtilsPaths::officeXmlFilePath()).permissions();
    // For a file the execute bit must be missing even for the owner, so applying the folder mode
    // to everything would fail here.
    EXPECT_TRUE(file.testFlag(QFileDevice::ReadOther) && !file.testFlag(QFileDevice::ExeOwner) &&
                !file.testFlag(QFileDevice::WriteOther));

    // A root without office.xml is replaced whole; a present but empty settings file stays.
    QFile::remove(KROUtilsPaths::officeXmlFilePath());
    // The stray file distinguishes a replaced folder from one that merely had office.xml put back:
    // it disappears only if the old root is dropped first.
    writeFile(KROUtilsPaths::xmlRootFolderPath() + QStringLiteral("/stray.xml"), "x");
    writeFile(KROUtilsPaths::systemSettingKROFilePath(), "");
    ASSERT_TRUE(delegate.checkUserDataFolder());
    EXPECT_TRUE(QFileInfo::exists(KROUtilsPaths::officeXmlFilePath()));
    EXPECT_FALSE(QFileInfo::exists(KROUtilsPaths::xmlRootFolderPath() + QStringLiteral("/stray.xml")));
    EXPECT_EQ(QFileInfo(KROUtilsPaths::systemSettingKROFilePath()).size(), 0);

    // A page cache that is a file cannot be used: the alert names it and the check fails.
    QDir(KROUtilsPaths::pageCashFolderPath()).removeRecursively();
    // The folder had to be removed first, since a directory cannot be opened for writing as a
    // file.
    writeFile(KROUtilsPaths::pageCashFolderPath(), "not a folder");
    EXPECT_FALSE(delegate.checkUserDataFolder());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().contains(KROUtilsPaths::pageCashFolderPath())) << alerts.first().toStdString();
}

TEST_F(Startup, TheSecretStoreStaysOwnerOnlyAtEveryStart)
{
    // The File backend gives the test a key file and a secrets file whose permissions can be
    // inspected.
    KROSecretStore::setSharedFolder(QString(), KROSecretStore::Backend::File);
    KROSecretStore& store = KROSecretStore::sharedInstance();
    // Precondition for the rest: the start-up check widens permissions below the user folder, so
    // the test has a point only while the store lies inside it.
    ASSERT_TRUE(store.folder().startsWith(KROUtilsPaths::appUserRootFolderPath() + QLatin1Char('/')));
    D delegate;
    ASSERT_TRUE(delegate.checkUserDataFolder());
    // Stored after the first check, so the key and secrets files already exist when the later
    // starts go over the folder's permissions.
    ASSERT_TRUE(store.storePassword(QLatin1String(KROSecretStore::kOrderAccount), QStringLiteral("sample-order")));
    const auto mode = [](const QString& path) { return QFileInfo(path).permissions(); };
    // Qt reports the rights of the current user next to those of the owner, so both sets appear
    // when the process owns the path. Comparing the whole value amounts to 0700 and also rules out
    // any group or other bit.
    const QFileDevice::Permissions ownerFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                 QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    // The same for 0600: reading and writing for the owner, no execute bit and nothing for group
    // or others.
    const QFileDevice::Permissions ownerFile =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    // The first round shows that an ordinary start leaves the modes narrow, the second that a
    // start narrows them again after they were widened.
    for (const char* start : {"second start", "a start after an earlier one opened it up"}) {
        SCOPED_TRACE(start);
        if (QLatin1String(start).startsWith(QLatin1String("a start"))) {
            // Qt's hexadecimal digits stand for owner, user, group and other in that order, so
            // 0x7755 is 0755 and 0x6644 below is 0644.
            QFile::setPermissions(store.folder(), QFileDevice::Permissions(0x7755));
            QFile::setPermissions(store.keyFilePath(), QFileDevice::Permissions(0x6644));
            QFile::setPermissions(store.secretsFilePath(), QFileDevice::Permissions(0x6644));
        }
        ASSERT_TRUE(delegate.checkUserDataFolder());
        EXPECT_EQ(mode(store.folder()), ownerFolder);
        EXPECT_EQ(mode(store.keyFilePath()), ownerFile);
        EXPECT_EQ(mode(store.secretsFilePath()), ownerFile);
        // The password must still be readable after the modes were set, which shows that the start
        // keeps the key and the secrets usable. A missing entry becomes a null text and fails the
        // comparison instead of throwing.
        EXPECT_EQ(store.readPassword(QLatin1String(KROSecretStore::kOrderAccount)).value_or(QString()), "sample-order");
    }
    // The rest of the folder is still opened to reading as before.
    EXPECT_TRUE(QFileInfo(KROUtilsPaths::officeXmlFilePath()).permissions().testFlag(QFileDevice::ReadOther));
    // The store is a shared instance, so the File backend chosen above is not left named for later
    // tests.
    KROSecretStore::setSharedFolder(QString());
}

// The missing base image is what makes checkUserDataFolder copy the shipped borders into a folder
// that already exists.
TEST_F(Startup, AUserFolderWithoutTheSloppyBorderBaseGetsTheShippedBorders)
{
    D delegate;
    ASSERT_TRUE(delegate.checkUserDataFolder());
    const QString base = KROUtilsPaths::sloppyBorderBaseImagePath();
    // A first start copies every shipped border, open to reading like the rest of the folder.
    const QDir shipped(KROUtilsPaths::sloppyBorderOriginalRootFolderPath());
    for (const QString& name : shipped.entryList(QDir::Files)) {
        const QString copy = KROUtilsPaths::sloppyBorderRootFolderPath() + QLatin1Char('/') + name;
        EXPECT_EQ(TempDir::read(copy), TempDir::read(shipped.filePath(name))) << name.toStdString();
        EXPECT_TRUE(QFileInfo(copy).permissions().testFlag(QFileDevice::ReadOther)) << name.toStdString();
    }
    // Guards the loop above, which would pass without comparing anything if the shipped folder
    // were empty.
    EXPECT_FALSE(shipped.entryList(QDir::Files).isEmpty());
    // A folder made before the borders were shipped: the base and the shipped borders come back,
    // the user's own border stays.
    QDir(KROUtilsPaths::sloppyBorderRootFolderPath()).removeRecursively();
    // Recreates the border folder with nothing but a user's file in it, so the folder exists while
    // the base image does not.
    writeFile(KROUtilsPaths::sloppyBorderRootFolderPath() + QStringLiteral("/mine.png"), "own");
    ASSERT_TRUE(delegate.checkUserDataFolder());
    EXPECT_TRUE(QFileInfo::exists(base));
    EXPECT_TRUE(QFileInfo::exists(KROUtilsPaths::sloppyBorderRootFolderPath() + QStringLiteral("/brush.png")));
    // Unlike the XML root, which is replaced whole, this folder is filled up in place; replacing
    // it would lose the user's borders.
    EXPECT_EQ(TempDir::read(KROUtilsPaths::sloppyBorderRootFolderPath() + QStringLiteral("/mine.png")), QByteArray("own"));
}

// Runs the merge through applicationWillFinishLaunching, which compares the stored module version
// with the running one. The user's file and the old version therefore have to be in place before
// the call.
TEST_F(Startup, EffectPresetsAreMergedAfterAnUpdateFromAnOldVersion)
{
    const QVariantMap user{{QStringLiteral("EffectNameTone"),
                            QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("Mine")}}}}};
    ASSERT_TRUE(PropertyList::write(KROUtilsPaths::imageEffectPlistPath(), user));
    const auto sharedFile = PropertyList::read(KROUtilsPaths::imageEffectPlistOriginalPath());
    ASSERT_TRUE(sharedFile);
    const QVariantList sharedTone = sharedFile->toMap().value(QStringLiteral("EffectNameTone")).toList();
    // With no shared presets the order check below would compare two empty lists and prove
    // nothing.
    ASSERT_FALSE(sharedTone.isEmpty());

    // An older stored version makes this launch count as an update.
    UserDefaults::standard().setObject(QStringLiteral("module_version"), QStringLiteral("1.6.5"));
    D delegate;
    delegate.setAlertHandler([](const QString&, const QString&, const QString&) {});
    ASSERT_TRUE(delegate.applicationWillFinishLaunching());
    const auto merged = PropertyList::read(KROUtilsPaths::imageEffectPlistPath());
    ASSERT_TRUE(merged);
    const QVariantList tone = merged->toMap().value(QStringLiteral("EffectNameTone")).toList();
    // The shared presets come first in their own order and the user's follow. With n shared
    // entries the result has n + 1, and "Mine" sits at index n.
    ASSERT_EQ(tone.size(), sharedTone.size() + 1);
    EXPECT_EQ(tone.mid(0, sharedTone.size()), sharedTone);
    EXPECT_EQ(tone.last().toMap().value(QStringLiteral("name")), QStringLiteral("Mine"));
    // The launch stores the running version, and the second launch below depends on that to see no
    // update.
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("module_version")), QStringLiteral(LUMORA_VERSION));

    // From the current version nothing is merged again.
    ASSERT_TRUE(PropertyList::write(KROUtilsPaths::imageEffectPlistPath(), user));
    D again;
    ASSERT_TRUE(again.applicationWillFinishLaunching());
    EXPECT_EQ(PropertyList::read(KROUtilsPaths::imageEffectPlistPath())->toMap(), user);
}

TEST(StartupSettings, DocumentWindowSettingsAreNormalised)
{
    // Stands in for the settings file, keyed as section/key. The values differ from those most
    // cases store, so a result shows whether the stored value or the default was used.
    const QMap<QString, QString> settings{
        {"DOCUMENT_TAB_EN/DOC_TAB", "1"},          {"GUIDE_LINE_OPTION/COLOR_R", "0"},
        {"GUIDE_LINE_OPTION/COLOR_G", "0"},        {"GUIDE_LINE_OPTION/COLOR_B", "255"},
        {"DOC_WND_LIMIT/LIMIT_NUM", "6"},          {"DOCUMENT_DROP/IMAGE_RESIZING", "1"},
        {"EXTENSION_MENU/INTER_LOCK", "0"},        {"CAUTION_LIMIT_RATIO/MAX_LIMIT", "500"},
        {"CAUTION_LIMIT_RATIO/MIN_LIMIT", "50"},   {"CAUTION_LIMIT_RATIO/OPTIMAL_RATIO", "50.7"},
        {"CAUTION_LIMIT_RATIO/OPTIMISATION_TIME", "1800"}, {"SHOW/TRIM_AREA", "0"},
    };
    // A key that is not listed yields a null text, the way a setting without an entry looks to the
    // normaliser.
    const auto defaults = [&](const QString& section, const QString& key) {
        return settings.value(section + QLatin1Char('/') + key);
    };
    // A usable stored value is kept, and a missing one takes its default. The window count keeps
    // 99, while 0 and 100 fall back to 6. A ruler unit of 7 becomes -1, whereas a missing one
    // takes the unit passed in, 3. Ratios lose their fraction, whether stored (42.9 gives 42) or
    // default (50.7 gives 50).
    struct Case {
        const char* key;
        QVariant stored; // invalid: not stored
        QVariant expected;
    } cases[] = {
        {"NumberOfOpenedWindow", 0, 6},
        {"NumberOfOpenedWindow", 100, 6},
        {"NumberOfOpenedWindow", 99, 99},
        {"NumberOfOpenedWindow", QVariant(), 6},
        {"DocumentWindowRulerUnit", 7, -1},
        {"DocumentWindowRulerUnit", 2, 2},
        {"DocumentWindowRulerUnit", QVariant(), 3},
        {"DocumentWindowVisibleRuler", false, false},
        {"DocumentWindowVisibleRuler", QVariant(), true},
        {"DocumentWindowTab", QVariant(), true},
        {"DocumentWindowTab", false, false},
        {"GuideLineColorB", 300, 255},
        {"GuideLineColorR", 12, 12},
        {"GuideLineColorG", -1, 0},
        {"AutoFittingOfImageSize", QVariant(), true},
        {"DocumentWindowInterLock", QVariant(), false},
        {"MAX_LIMIT", -5, 500.0},
        {"MAX_LIMIT", 300, 300.0},
        {"OPTIMAL_RATIO", 42.9, 42.0},
        {"OPTIMAL_RATIO", QVariant(), 50.0},
        {"OPTIMISATION_TIME", 5, 1800.0},
        {"ShowAreaOfTrimming", QVariant(), false},
        {"DocumentWindowMarkEliminateTxt", QVariant(), true},
        {"DocumentWindowMarkEliminateImg", false, false},
    };
    for (const Case& c : cases) {
        QVariantMap stored;
        // An invalid variant leaves the key out altogether, which the normaliser treats
        // differently from a bad value: see the ruler unit, 3 against -1.
        if (c.stored.isValid())
            stored.insert(QLatin1String(c.key), c.stored);
        // Whatever is stored, the result also holds the keys that were missing, which is why a
        // case can look up a key it never put in.
        const QVariantMap out = D::normalisedDocumentWindowSetting(stored, defaults, 3, QStringLiteral("en"));
        EXPECT_EQ(out.value(QLatin1String(c.key)), c.expected) << c.key << " stored " << c.stored.toString().toStdString();
    }
    // "MIN_LIMIT" must stay below the "MAX_LIMIT" just kept.
    const struct {
        // The lower limit is checked after the upper one and must be strictly smaller. With 300
        // above, 299 stays, while 300 and -1 both give way to the default of 50.
        double max, min, expectedMin;
    } limits[] = {{300, 300, 50}, {300, 299, 299}, {300, -1, 50}};
    for (const auto& l : limits) {
        const QVariantMap out = D::normalisedDocumentWindowSetting(
            {{QStringLiteral("MAX_LIMIT"), l.max}, {QStringLiteral("MIN_LIMIT"), l.min}}, defaults, 1, QStringLiteral("en"));
        EXPECT_EQ(out.value(QStringLiteral("MIN_LIMIT")).toDouble(), l.expectedMin) << l.min;
    }
    // The office's unit names give the ruler units.
    EXPECT_EQ(D::rulerUnitOfOfficeUnit(QStringLiteral("mm")), 1);
    EXPECT_EQ(D::rulerUnitOfOfficeUnit(QStringLiteral("percent")), 4);
    // An unknown unit name gives -1, the same value an invalid stored ruler unit is turned into.
    EXPECT_EQ(D::rulerUnitOfOfficeUnit(QStringLiteral("furlong")), -1);
}

TEST(StartupSettings, StoredHistoryKeepsOnlyTexts)
{
    // Non-text entries are dropped, not converted: 42 and true do not turn up as texts, and the
    // two paths keep their order.
    const QVariantList stored{QStringLiteral("/a.kvd"), 42, QStringLiteral("/b.kvd"), QVariantMap(), true};
    EXPECT_EQ(D::historyFromStoredValue(stored), (QStringList{"/a.kvd", "/b.kvd"}));
    // A lone text is no history. QVariant's own conversion to a string list would turn it into a
    // list of one entry, so the stored type has to be checked first.
    EXPECT_TRUE(D::historyFromStoredValue(QStringLiteral("/not/a/list")).isEmpty());
}

TEST(StartupSettings, ServiceAddressesMoveOnlyToLoopback)
{
    const QVariantMap original{{QStringLiteral("URL"),
                                QVariantMap{{QStringLiteral("LINK"), QStringLiteral("http://127.0.0.1:18080/if.php")},
                                            {QStringLiteral("ORDER"), QStringLiteral("http://127.0.0.1:18080/order?x=1")}}}};
    QVariantMap settings = original;
    // Scheme, host and port are replaced in each address below URL, while path and query stay. The
    // closing slash of the new base must not be doubled: /if.php keeps a single one.
    ASSERT_TRUE(D::redirectServiceAddresses(&settings, QStringLiteral("http://127.0.0.1:40123/")));
    const QVariantMap url = settings.value(QStringLiteral("URL")).toMap();
    EXPECT_EQ(url.value(QStringLiteral("LINK")), QStringLiteral("http://127.0.0.1:40123/if.php"));
    EXPECT_EQ(url.value(QStringLiteral("ORDER")), QStringLiteral("http://127.0.0.1:40123/order?x=1"));
    // Refused in turn: a foreign host, https even on loopback, loopback without an explicit port,
    // a private network address, and text that is no address.
    for (const char* refused : {"http://example.com:8080/", "https://127.0.0.1:8443/", "http://127.0.0.1/",
                                "http://10.0.0.1:80/", "not a url"}) {
        QVariantMap kept = original;
        EXPECT_FALSE(D::redirectServiceAddresses(&kept, QLatin1String(refused))) << refused;
        // A refusal leaves the map untouched, so the caller can go on with the original addresses.
        EXPECT_EQ(kept, original);
    }
}

TEST_F(Startup, RecoveryQuestionAfterARunThatDidNotEndProperly)
{
    // Plants both halves of what a lost run leaves behind: the book's description in the
    // preferences and a page file in the cache.
    const auto plantCache = [] {
        UserDefaults::standard().setObject(QStringLiteral("BookAttributes"), QVariantMap{{"BookTypeKey", "HC"}});
        UserDefaults::standard().setObject(QStringLiteral("BookSpecFilePath"), QStringLiteral("/book.xml"));
        writeFile(KROPageCache::pageCashName(0), "page");
    };
    // Yes with a working rebuild keeps the cache and skips the product selection. Yes with a
    // failed rebuild ends like a no: the cache is deleted and the selection appears.
    struct Case {
        int answer;         // 0 yes, 1 no
        bool rebuilt;       // what the rebuild reports
        bool startingState; // the product selection comes up and the cache is gone
    } cases[] = {{0, true, false}, {0, false, true}, {1, true, true}};
    for (const Case& c : cases) {
        D delegate;
        delegate.setAlertHandler([](const QString&, const QString&, const QString&) {});
        ASSERT_TRUE(delegate.checkUserDataFolder());
        plantCache();
        int questions = 0;
        // The handler returns the index of the chosen button, so yes is the first button and no
        // the second.
        delegate.setQuestionHandler([&](const QString&, const QString&, const QStringList& buttons) {
            ++questions;
            EXPECT_EQ(buttons.size(), 2);
            return c.answer;
        });
        bool rebuildAsked = false;
        delegate.shellHooks().rebuildFromPageCache = [&] {
            rebuildAsked = true;
            return c.rebuilt;
        };
        bool selection = false;
        delegate.shellHooks().showProductSelection = [&] { selection = true; };
        delegate.applicationDidFinishLaunching();
        EXPECT_EQ(questions, 1);
        // After a no, the rebuild must not even be tried.
        EXPECT_EQ(rebuildAsked, c.answer == 0);
        EXPECT_EQ(selection, c.startingState);
        EXPECT_EQ(KROPageCache::existCashData(), !c.startingState);
        ASSERT_TRUE(delegate.mainWindowCtrl());
        EXPECT_FALSE(delegate.mainWindowCtrl()->isVisible());
        // The case with a successful rebuild keeps its cache, which would otherwise reach the next
        // round and the launch without a question below.
        KROPageCache::deletePageCash();
    }
    // Without a cache there is no question.
    D quiet;
    int questions = 0;
    // The comma expression counts the call and then answers 0, so an unexpected question would
    // show up in the count.
    quiet.setQuestionHandler([&](const QString&, const QString&, const QStringList&) { return ++questions, 0; });
    quiet.shellHooks().showProductSelection = [] {};
    quiet.applicationDidFinishLaunching();
    EXPECT_EQ(questions, 0);
    EXPECT_TRUE(quiet.isInitialized());
}

TEST_F(Startup, DesktopFilesByExtension)
{
    D delegate;
    delegate.setAlertHandler([](const QString&, const QString&, const QString&) {});
    QStringList loaded;
    // Reports failure on purpose: openFile still returns true below, so its result says that the
    // file was accepted, not that the book loaded.
    delegate.shellHooks().loadBook = [&](const QString& path) {
        loaded << path;
        return false;
    };
    delegate.shellHooks().isModalRunning = [] { return false; };
    delegate.shellHooks().chooseLanguageAndOffice = [] { return true; };
    delegate.shellHooks().showProductSelection = [] {};
    ASSERT_TRUE(delegate.checkUserDataFolder());
    // Accepted before the launch has finished and therefore just remembered. The upper-case
    // extension shows that case does not matter.
    EXPECT_TRUE(delegate.openFile(QStringLiteral("/books/Trip.KVD")));
    EXPECT_FALSE(delegate.openFile(QStringLiteral("/books/Trip.pdf")));
    EXPECT_FALSE(delegate.isInitialized()) << "a file named at start waits for the end of the launch";
    EXPECT_TRUE(loaded.isEmpty());
    // Finishing the launch opens the remembered file. The refused pdf was not kept, so a single
    // path arrives.
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(delegate.isInitialized());
    EXPECT_EQ(loaded, QStringList{"/books/Trip.KVD"});
    // From here on the delegate is initialised, and accepted files reach loadBook during the call
    // itself.
    EXPECT_TRUE(delegate.openFile(QStringLiteral("/books/page.kvp")));
    EXPECT_TRUE(delegate.openFile(QStringLiteral("/books/t.lortemplate")));
    EXPECT_FALSE(delegate.openFile(QStringLiteral("/books/Trip.pdf")));
    // A name without a dot has no extension, even if the name itself reads kvd.
    EXPECT_FALSE(delegate.openFile(QStringLiteral("/books/kvd")));
    EXPECT_EQ(loaded, (QStringList{"/books/Trip.KVD", "/books/page.kvp", "/books/t.lortemplate"}));

    // Hooks can be exchanged in mid-test because openFile asks them at the time of the call.
    delegate.shellHooks().isModalRunning = [] { return true; };
    EXPECT_FALSE(delegate.openFile(QStringLiteral("/books/Trip.kvd"))) << "refused under a modal window";
    // The product selection is the one modal state that gives way: openFile closes it and accepts
    // the file.
    delegate.shellHooks().isProductSelectionOpen = [] { return true; };
    bool closed = false;
    delegate.shellHooks().closeProductSelection = [&] { closed = true; };
    EXPECT_TRUE(delegate.openFile(QStringLiteral("/books/Trip.kvd"))) << "unless the product selection is open";
    EXPECT_TRUE(closed);
}

// The recovery question comes before the files named at start, and nothing touches the page
// cache before it is answered. Yes keeps the recovered book, marked edited so that closing asks;
// no deletes the cache and opens the files.
TEST_F(Startup, RecoveryComesBeforeTheFilesNamedAtStart)
{
    for (const int answer : {0, 1}) {
        SCOPED_TRACE(answer == 0 ? "recovered" : "declined");
        D delegate;
        delegate.setAlertHandler([](const QString&, const QString&, const QString&) {});
        ASSERT_TRUE(delegate.checkUserDataFolder());
        UserDefaults::standard().setObject(QStringLiteral("BookAttributes"),
                                           QVariantMap{{"BookTypeKey", "HC"}, {"SizeKey", "A4"}, {"PageKey", "P8"},
                                                       {"FinishKey", "GL"}, {"ColorSpaceKey", "sRGB"}});
        UserDefaults::standard().setObject(QStringLiteral("BookSpecFilePath"), QStringLiteral("/book.xml"));
        writeFile(KROPageCache::pageCashName(0), "page of the lost run");
        QStringList loaded;
        delegate.shellHooks().loadBook = [&](const QString& path) {
            loaded << path;
            return false;
        };
        delegate.shellHooks().isModalRunning = [] { return false; };
        delegate.shellHooks().showProductSelection = [] {};
        // Starts as false, so the check after the launch also fails if the question is never
        // asked.
        bool cacheWhenAsked = false;
        delegate.setQuestionHandler([&](const QString&, const QString&, const QStringList&) {
            // The literal has 20 characters and sizeof counts its closing zero as well, hence the
            // minus 1. A deleted file reports size 0, so deletion and truncation are both noticed.
            cacheWhenAsked = QFile(KROPageCache::pageCashName(0)).size() == qint64(sizeof("page of the lost run") - 1);
            EXPECT_TRUE(loaded.isEmpty()) << "nothing opened before the answer";
            return answer;
        });
        // Supplies the album from a shipped book description, because the planted page is plain
        // text that holds no book.
        delegate.documentHooks().recoverBook = [] {
            return KROAlbumObject::albumWithSpecXml(KROUtilsPaths::xmlOriginalRootFolderPath() +
                                                    QStringLiteral("/books/hc_a4.xml"));
        };
        // Connects the shell hook to the delegate's own method, so this test runs the real
        // recovery path where the earlier one returned a fixed answer.
        delegate.shellHooks().rebuildFromPageCache = [&] { return delegate.createAlbumObjectWithCashData(); };
        // Named before the launch ends, so the file waits and competes with the recovery question,
        // which has to win.
        EXPECT_TRUE(delegate.openFile(QStringLiteral("/books/sample-book.kvd")));
        delegate.applicationDidFinishLaunching();
        EXPECT_TRUE(cacheWhenAsked) << "the page cache is as the lost run left it when the question comes";
        if (answer == 0) {
            // After a yes the waiting file is not opened, since it would take the place of the
            // recovered book.
            EXPECT_TRUE(loaded.isEmpty());
            ASSERT_TRUE(delegate.albumObject());
            ASSERT_FALSE(delegate.albumObject()->pageObjects().empty());
            EXPECT_TRUE(delegate.editedFlag()) << "every close asks before the recovered book goes";
            EXPECT_TRUE(KROPageCache::existCashData());
        } else {
            // After a no the waiting file is opened once, and the lost run's cache is gone.
            EXPECT_EQ(loaded, QStringList{"/books/sample-book.kvd"});
            EXPECT_FALSE(KROPageCache::existCashData());
        }
        // Closes the recovered album before its page cache is deleted, so the declined round
        // starts with neither.
        delegate.closeAlbumObj();
        KROPageCache::deletePageCash();
    }
}

} // namespace
