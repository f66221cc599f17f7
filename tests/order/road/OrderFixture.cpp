/*
 * Puts the process-wide state of the order client under a test's control and gives it back
 * afterwards. SetUp saves the tuning and the system settings before it installs hooks that write
 * into the fixture; TearDown has to remove those hooks, since they must not outlive it. A derived
 * SetUp calls this one before setUrls, or the test's addresses would be saved as the settings to
 * restore.
 */
#include "order/road/OrderFixture.h"

#include "services/KROConfigurationData.h"
#include "services/KROSecretStore.h"

namespace lumora::testing {

void OrderTest::SetUp()
{
    savedTuning_ = LOROrderAPI::tuning();
    savedSettings_ = FakeAppServices::shared().systemSettings;
    LOROrderAPI::Tuning tuning = savedTuning_;
    tuning.formTimeoutMs = 3000;
    tuning.uploadStallTimeoutMs = 3000;
    tuning.pause = [this](int ms) { pauses.push_back(ms); };
    LOROrderAPI::setTuning(tuning);
    // The alert is recorded first, and the answer is looked up at each call, so a test can change
    // it halfway.
    LOROrderAPI::setAlertPresenter([this](const LOROrderAPI::Alert& alert) {
        alerts.push_back(alert);
        return answer ? answer(alert) : 0;
    });
    LOROrderServices::setInstance(&shell);
    KROSecretStore::setSharedFolder(secrets.path(), KROSecretStore::Backend::File);
    FakeAppServices::shared().systemValues.insert(QStringLiteral("version-major"), QStringLiteral("2"));
    FakeAppServices::shared().systemValues.insert(QStringLiteral("version-minor"), QStringLiteral("1"));
    FakeAppServices::shared().systemValues.insert(QStringLiteral("version-revision"), QStringLiteral("0"));
    FakeAppServices::shared().systemValues.insert(QStringLiteral("version-build"), QStringLiteral("7"));
    // Comes after the secret store has moved to the test's folder, because empty arguments delete
    // what is stored.
    storeAccount(QString(), QString());
}

void OrderTest::TearDown()
{
    LOROrderAPI::setTuning(savedTuning_);
    LOROrderAPI::setAlertPresenter({});
    LOROrderServices::setInstance(nullptr);
    FakeAppServices::shared().systemSettings = savedSettings_;
    FakeAppServices::shared().systemValues.clear();
}

void OrderTest::setUrls(const QVariantMap& urls)
{
    FakeAppServices::shared().systemSettings.insert(QStringLiteral("URL"), urls);
}

// Id and password are handled separately: an empty one is removed, whatever the other is.
void OrderTest::storeAccount(const QString& userId, const QString& password)
{
    KROConfigurationData& data = KROConfigurationData::sharedInstance();
    if (userId.isEmpty())
        data.deleteConfigurationData(KROConfigurationData::kUserInfo, 3);
    else
        data.setConfigurationData(QVariant(userId), KROConfigurationData::kUserInfo, 3);
    if (password.isEmpty())
        KROSecretStore::sharedInstance().removePassword(QLatin1String(KROSecretStore::kOrderAccount));
    else
        KROSecretStore::sharedInstance().storePassword(QLatin1String(KROSecretStore::kOrderAccount), password);
}

} // namespace lumora::testing
