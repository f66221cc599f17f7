// The preferences window: panes and their buttons, the window's size, saving the General pane
// (with the box-layout notice) and the Log-in pane, the password kept in the secret store.
#include "services/KROConfigurationData.h"
#include "services/KROSecretStore.h"
#include "app/preferences/LORConfigurationController.h"
#include "app/preferences/LORConfigurationRulerInfoView.h"
#include "app/preferences/LORConfigurationUserInfoView.h"

#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace lumora;

namespace {

using C = KROConfigurationData;

// Points the configuration and the secret store at a known state. The windows under test use the
// same shared instances, so a test can prepare values through store and read afterwards what a
// window saved.
class Preferences : public ::testing::Test {
protected:
    void SetUp() override
    {
        clear();
        // The file backend in a temporary folder keeps the tests away from the user's own password
        // service.
        KROSecretStore::setSharedFolder(secrets.path() + "/store", KROSecretStore::Backend::File);
        // With office type A the login pane shows its fields; OtherOfficesShowAnEmptyLoginPane
        // sets B to hide them.
        store.setConfigurationData(QVariant("A"), C::kOffice, 3);
    }
    void TearDown() override
    {
        clear();
        // The shared store must leave the temporary folder before that folder is deleted with the
        // fixture.
        KROSecretStore::setSharedFolder(QString());
    }
    // Removes the categories numbered 0 to 9. It runs before and after each test, so neither
    // earlier values nor a failed test can leak into the next one.
    static void clear()
    {
        for (int c = 0; c < 10; ++c)
            UserDefaults::standard().remove(C::categoryString(c));
        UserDefaults::standard().synchronize();
    }
    QTemporaryDir secrets;
    C& store = C::sharedInstance();
};

TEST_F(Preferences, KeysAreTheStoredNames)
{
    // A key is found by category and number together: 3 means Relocation, UserID or type,
    // depending on the category. These names are what stored preferences are read by, so changing
    // one would lose the saved values.
    EXPECT_EQ(C::keyString(9, C::kDocumentWindowSetting), "DocumentWindowVisibleRuler");
    EXPECT_EQ(C::keyString(8, C::kDocumentWindowSetting), "DocumentWindowVisibleGuide");
    EXPECT_EQ(C::keyString(3, C::kBox), "Relocation");
    EXPECT_EQ(C::keyString(3, C::kUserInfo), "UserID");
    EXPECT_EQ(C::keyString(4, C::kUserInfo), "Password");
    EXPECT_EQ(C::keyString(3, C::kOffice), "type");
}

TEST_F(Preferences, OpensOnTheAskedPane)
{
    struct Case {
        QString tab;
        bool general, login;
    } cases[] = {
        {"rulerInfoToolbatItem", true, false},
        {"userInfoToolbarItem", false, true},
    };
    for (const Case& c : cases) {
        LORConfigurationController window;
        // The pane is asked for before loadWindow(), which then opens on it.
        window.setDefaultTabWithIdentifier(c.tab);
        window.loadWindow();
        EXPECT_EQ(window.selectedTabIdentifier(), c.tab);
        EXPECT_EQ(window.generalButton()->isChecked(), c.general);
        EXPECT_EQ(window.loginButton()->isChecked(), c.login);
        // -1 means that the window has not been ended yet; OK gives 1 and cancel gives 0.
        EXPECT_EQ(window.returnCode(), -1);
    }
    LORConfigurationController window;
    window.loadWindow();
    EXPECT_EQ(window.selectedTabIdentifier(), "rulerInfoToolbatItem") << "General by default";
}

TEST_F(Preferences, PaneSizesKeepTheTopEdge)
{
    LORConfigurationController window;
    window.loadWindow();
    window.show();
    window.move(100, 150);
    QApplication::processEvents();
    // Read back after the events instead of assuming 150, because move() places the window's frame
    // while geometry() leaves the frame out.
    const int top = window.geometry().top();
    // The window is as wide as the pane and 121 pixels higher, so a pane 200 high gives a window
    // of 321.
    EXPECT_EQ(window.size(), QSize(window.generalPane()->subView()->width(), window.generalPane()->subView()->height() + 121));
    window.pushLoginButton();
    QApplication::processEvents();
    EXPECT_EQ(window.size(), QSize(window.loginPane()->subView()->width(), window.loginPane()->subView()->height() + 121));
    // The panes must differ in height; otherwise the window would not be resized and an unchanged
    // top edge would prove nothing.
    EXPECT_NE(window.generalPane()->subView()->height(), window.loginPane()->subView()->height());
    EXPECT_EQ(window.geometry().top(), top);
    EXPECT_TRUE(window.loginButton()->isChecked());
    EXPECT_FALSE(window.generalButton()->isChecked());
    window.pushGeneralButton();
    QApplication::processEvents();
    EXPECT_EQ(window.geometry().top(), top);
    window.hide();
}

TEST_F(Preferences, GeneralPaneLoadsAndSavesWithTheBoxNotice)
{
    // The four pairs cover each change of the box setting, because the notice depends on whether
    // it changed and not only on its new value.
    struct Case {
        bool relocationBefore, relocationAfter;
    } cases[] = {{false, true}, {true, true}, {false, false}, {true, false}};
    for (const Case& c : cases) {
        // The stored values are the opposite of what the pane is set to further down, so both the
        // loading and the saving show up.
        store.setConfigurationBoolData(true, C::kDocumentWindowSetting, 9);
        store.setConfigurationBoolData(false, C::kDocumentWindowSetting, 8);
        store.setConfigurationBoolData(c.relocationBefore, C::kBox, 3);
        LORConfigurationController window;
        window.loadWindow();
        LORConfigurationRulerInfoView* pane = window.generalPane();
        EXPECT_TRUE(pane->rulerCheckBox()->isChecked());
        EXPECT_FALSE(pane->guideLineCheckBox()->isChecked());
        EXPECT_EQ(pane->relocationCheckBox()->isChecked(), c.relocationBefore);

        pane->rulerCheckBox()->setChecked(false);
        pane->guideLineCheckBox()->setChecked(true);
        pane->relocationCheckBox()->setChecked(c.relocationAfter);
        QStringList names;
        QVariantMap info;
        QVariant object;
        NotificationCenter& center = NotificationCenter::defaultCenter();
        // The observers write to names, info and object by reference. The handles are declared
        // after these and so destroyed first, at the end of each pass.
        std::vector<ObserverHandle> handles;
        for (const char* name : {"changeValueFromOption", "ToggleRuler", "ToggleGuideLine", "ToggleAbsorbGuide"})
            handles.emplace_back(center, center.addObserver(QLatin1String(name), [&](const Notification& n) {
                names << n.name;
                if (n.name == "changeValueFromOption") {
                    info = n.userInfo;
                    object = n.object;
                }
            }));
        window.pushOkButton();
        EXPECT_EQ(window.returnCode(), 1);
        // The order counts: the notice with the changed values goes out before the three toggles.
        EXPECT_EQ(names, (QStringList{"changeValueFromOption", "ToggleRuler", "ToggleGuideLine", "ToggleAbsorbGuide"}));
        // The notice carries the pane's inner view as a QObject pointer inside the variant, so it
        // has to be read back as that type.
        EXPECT_EQ(object.value<QObject*>(), pane->subView());
        // kBox_Relocation is true just when the setting changed: false to true and true to false
        // give true, while true to true gives false. The other entries are true in all four cases.
        const QVariantMap expected = {
            {"kCategory_Box", QVariantMap{{"kBox_Relocation", c.relocationBefore != c.relocationAfter},
                                          {"kBox_InterlockWithImages", true},
                                          {"kBox_InterlockWithAspect", true},
                                          {"kBox_IncludeSquare", true},
                                          {"kBox_FixBox", true}}},
            {"kCategory_DocWndSetting",
             QVariantMap{{"kDocWndSetting_AutoFittingOfImageSize", true}, {"kDocWndSetting_NumberOfOpenedWindow", true}}},
            {"kCategory_AlbumSetting", QVariantMap{{"kAlbum_SaveMode", true}}},
        };
        EXPECT_EQ(info, expected) << c.relocationBefore << " -> " << c.relocationAfter;
        // The store must hold the new values in each case, including those where the notice
        // reports no box change.
        EXPECT_FALSE(store.configurationBoolData(C::kDocumentWindowSetting, 9));
        EXPECT_TRUE(store.configurationBoolData(C::kDocumentWindowSetting, 8));
        EXPECT_EQ(store.configurationBoolData(C::kBox, 3), c.relocationAfter);
    }
}

TEST_F(Preferences, LoginSaveCleansTheIdAndKeepsThePasswordOutOfThePreferences)
{
    store.setConfigurationData(QVariant("old id"), C::kUserInfo, 3);
    // A value already stands under the password key in the preferences. The pane must not show it,
    // and saving must take it out.
    store.setConfigurationData(QVariant("bGVnYWN5IGNpcGhlcg=="), C::kUserInfo, 4);
    LORConfigurationController window;
    window.setDefaultTabWithIdentifier("userInfoToolbarItem");
    window.loadWindow();
    LORConfigurationUserInfoView* pane = window.loginPane();
    // The window is not shown in this test, so isVisible() would be false. isVisibleTo() asks
    // whether the view would appear once its parent does.
    EXPECT_TRUE(pane->subView()->isVisibleTo(pane));
    EXPECT_EQ(pane->userIdField()->text(), "old id");
    EXPECT_TRUE(pane->passwordField()->text().isEmpty()) << "nothing in the secret store yet";
    EXPECT_EQ(pane->passwordField()->echoMode(), QLineEdit::Password);

    // Blanks are taken out everywhere, not only at the ends: " ab c d " becomes "abcd", in the
    // field as well as in the store.
    pane->userIdField()->setText(" ab c d ");
    // The accented letter and the blank check that the password, unlike the id, comes back
    // unchanged.
    const QString password = QStringLiteral("s3cr\u00e9t pass");
    pane->passwordField()->setText(password);
    window.pushOkButton();
    EXPECT_EQ(pane->userIdField()->text(), "abcd");
    EXPECT_EQ(store.configurationData(C::kUserInfo, 3).toString(), "abcd");
    EXPECT_FALSE(store.configurationData(C::kUserInfo, 4).isValid()) << "no password in the preferences";
    // Reads the preferences file from disk, since the values in memory would not show what was
    // really written.
    const QByteArray prefs = [] {
        QFile f(UserDefaults::standard().path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The file is searched for the UTF-8 bytes of the password, and then for the old value that
    // the save had to remove.
    EXPECT_FALSE(prefs.contains(password.toUtf8()));
    EXPECT_FALSE(prefs.contains("bGVnYWN5IGNpcGhlcg=="));

    // Read back through a new window.
    LORConfigurationController again;
    // This window has nothing from the first one, so the password can only come from the secret
    // store and the id from the preferences.
    again.loadWindow();
    EXPECT_EQ(again.loginPane()->passwordField()->text(), password);
    EXPECT_EQ(again.loginPane()->userIdField()->text(), "abcd");
}

TEST_F(Preferences, APasswordTheStoreCannotKeepIsReportedInTheWindowAndNothingIsSaved)
{
    // A store whose key others may read: it refuses to use it, and so cannot keep a password.
    ASSERT_TRUE(KROSecretStore::sharedInstance().storePassword(QLatin1String(KROSecretStore::kOrderAccount), "old"));
    // In Qt's permission bits 0x6644 is read and write for the owner and read for group and
    // others, the Unix mode 0644. The password stored just above makes sure that the key file
    // exists by now.
    ASSERT_TRUE(QFile::setPermissions(KROSecretStore::sharedInstance().keyFilePath(), QFileDevice::Permissions(0x6644)));
    store.setConfigurationData(QVariant("old id"), C::kUserInfo, 3);
    store.setConfigurationBoolData(false, C::kBox, 3);
    LORConfigurationController window;
    // Starts on the General pane, so that the switch to the Log-in pane after the failed save can
    // be seen.
    window.setDefaultTabWithIdentifier("rulerInfoToolbatItem");
    window.loadWindow();
    window.show();
    // A change on the other pane shows whether a failed password also holds back settings that
    // have nothing to do with it.
    window.generalPane()->relocationCheckBox()->setChecked(true);
    LORConfigurationUserInfoView* pane = window.loginPane();
    EXPECT_TRUE(pane->passwordErrorLabel()->isHidden());
    pane->userIdField()->setText("new id");
    pane->passwordField()->setText("sample-order");
    window.pushOkButton();

    EXPECT_TRUE(window.isVisible()) << "the window stays open";
    // Still -1, so the window has not been ended with any result.
    EXPECT_EQ(window.returnCode(), -1);
    EXPECT_EQ(window.selectedTabIdentifier(), "userInfoToolbarItem");
    EXPECT_TRUE(pane->passwordErrorLabel()->isVisibleTo(&window));
    EXPECT_EQ(pane->passwordErrorLabel()->text(), localizedString("STR_OPTION_LOGIN_PASSWORD_NOT_SAVED"));
    // Two empty texts would also compare equal, so the message must have some content too.
    EXPECT_FALSE(pane->passwordErrorLabel()->text().isEmpty());
    // Neither the id nor the box setting has changed, so the password has to be stored before
    // anything else is written.
    EXPECT_EQ(store.configurationData(C::kUserInfo, 3).toString(), "old id");
    EXPECT_FALSE(store.configurationBoolData(C::kBox, 3)) << "nothing of the window is saved";

    // Once the store can keep it again, the same OK saves all and closes.
    ASSERT_TRUE(QFile::setPermissions(KROSecretStore::sharedInstance().keyFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The fields still hold what was typed, so pressing OK again is enough. "new id" is stored as
    // "newid", with the blank removed as usual.
    window.pushOkButton();
    EXPECT_EQ(window.returnCode(), 1);
    EXPECT_TRUE(pane->passwordErrorLabel()->isHidden());
    EXPECT_EQ(store.configurationData(C::kUserInfo, 3).toString(), "newid");
    EXPECT_EQ(KROSecretStore::sharedInstance().readPassword(QLatin1String(KROSecretStore::kOrderAccount)).value_or(""),
              "sample-order");
}

TEST_F(Preferences, OtherOfficesShowAnEmptyLoginPane)
{
    // Any type other than the fixture's A would need its own check; here B leaves the login view
    // hidden.
    store.setConfigurationData(QVariant("B"), C::kOffice, 3);
    store.setConfigurationData(QVariant("keep"), C::kUserInfo, 3);
    LORConfigurationController window;
    window.loadWindow();
    EXPECT_FALSE(window.loginPane()->subView()->isVisibleTo(window.loginPane()));
    // OK still runs the login pane's save with the fields hidden, so they must have been filled on
    // loading; otherwise the id would be overwritten.
    window.pushOkButton();
    EXPECT_EQ(store.configurationData(C::kUserInfo, 3).toString(), "keep") << "the hidden fields are stored unchanged";
}

TEST_F(Preferences, CancelAndCloseStoreNothingAndEndWithZero)
{
    store.setConfigurationBoolData(false, C::kBox, 3);
    // Way 0 is the Cancel button, 1 the close box and 2 Escape. All three must end with the same
    // result.
    for (int way = 0; way < 3; ++way) {
        LORConfigurationController window;
        window.loadWindow();
        window.generalPane()->relocationCheckBox()->setChecked(true);
        // -5 is neither the 0 expected nor the -1 of a window still open, so a result that was
        // never set would be noticed.
        int result = -5;
        // Queued before exec(), which blocks until the window ends; the lambda then runs inside
        // the window's own event loop.
        QTimer::singleShot(0, &window, [&] {
            if (way == 0)
                window.pushCancelButton();
            else if (way == 1)
                window.close(); // the close box
            else
                window.reject(); // Escape
        });
        result = window.exec();
        EXPECT_EQ(result, 0) << way;
        EXPECT_EQ(window.returnCode(), 0) << way;
        // The ticked box existed only in the window, so the stored value must still be false.
        EXPECT_FALSE(store.configurationBoolData(C::kBox, 3)) << way;
    }
}

TEST_F(Preferences, ForgotLinkOpensTheServicePage)
{
    // The link is the service address with a fixed query, and the version is added unchanged as
    // the last value.
    EXPECT_EQ(LORConfigurationUserInfoView::forgotPasswordUrl("https://s.example/if.php", "1.2.3.4"),
              "https://s.example/if.php?CMD=LINK&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&PARAM=4106&VER=1.2.3.4");
    LORConfigurationUserInfoView pane;
    QList<QUrl> opened;
    // Replaces the system's link opener with one that records the address and reports success, so
    // no browser starts.
    pane.setUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    pane.clickForgotLink();
    // Fatal, because front() below needs a non-empty list.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front().scheme(), "https");
    EXPECT_TRUE(opened.front().query().contains("PARAM=4106"));
}

// --- the secret store's fallback file ---

TEST(SecretStore, FileFallbackIsPrivateEncryptedAndPerUser)
{
    QTemporaryDir dir;
    KROSecretStore store(dir.path() + "/s", KROSecretStore::Backend::File);
    // An account that was never stored gives an empty optional, which is different from an empty
    // password.
    EXPECT_FALSE(store.readPassword("order-account"));
    ASSERT_TRUE(store.storePassword("order-account", "hunter2 long"));
    EXPECT_EQ(store.readPassword("order-account").value_or(""), "hunter2 long");
    EXPECT_EQ(store.lastBackend(), KROSecretStore::Backend::File);
    // The key file needs the same protection as the secrets, since together they are enough to
    // read the passwords.
    for (const QString& path : {store.secretsFilePath(), store.keyFilePath()}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        // The mask drops the file type bits and keeps the nine permission bits; 0600 is read and
        // write for the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path.toStdString();
    }
    QFile secrets(store.secretsFilePath());
    ASSERT_TRUE(secrets.open(QIODevice::ReadOnly));
    // Looks for a part of the password in the raw bytes, so the text must not stand in the file
    // even in pieces of that length.
    EXPECT_FALSE(secrets.readAll().contains("hunter2"));

    // Another user's key (another folder) cannot read it; a changed file is refused, not misread.
    QTemporaryDir other;
    KROSecretStore stranger(other.path(), KROSecretStore::Backend::File);
    // Storing anything makes the second store create a key of its own, different from the first
    // store's.
    ASSERT_TRUE(stranger.storePassword("x", "y"));
    // QFile::copy does not overwrite, so the stranger's own file has to go first.
    QFile::remove(stranger.secretsFilePath());
    ASSERT_TRUE(QFile::copy(store.secretsFilePath(), stranger.secretsFilePath()));
    // The copy gets owner-only rights, so that the refusal below comes from the wrong key and not
    // from the file's permissions.
    QFile::setPermissions(stranger.secretsFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_FALSE(stranger.readPassword("order-account"));

    // A secrets file others may read is not trusted.
    QFile::setPermissions(store.secretsFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    // The key still fits here; the read right for others alone makes the store refuse, and it
    // returns nothing.
    EXPECT_FALSE(store.readPassword("order-account"));
    // With the rights restored the entry can be removed, and reading it afterwards gives an empty
    // optional again.
    QFile::setPermissions(store.secretsFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(store.removePassword("order-account"));
    EXPECT_FALSE(store.readPassword("order-account"));
}

// Checks the automatic choice of backend: without a session bus no desktop password service can be
// reached, so the store has to fall back to its file and still keep the password.
TEST(SecretStore, NoSessionBusMeansTheFile)
{
    QTemporaryDir dir;
    // The address is kept because the environment belongs to the whole test process. It is put
    // back at the end only if there was one, so a machine without a bus does not end up with an
    // empty variable.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    KROSecretStore store(dir.path(), KROSecretStore::Backend::Automatic);
    ASSERT_TRUE(store.storePassword("order-account", "pw"));
    // lastBackend() tells which backend did the work, as the Automatic setting alone does not show
    // it.
    EXPECT_EQ(store.lastBackend(), KROSecretStore::Backend::File);
    EXPECT_EQ(store.readPassword("order-account").value_or(""), "pw");
    if (!bus.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
}

} // namespace
