// Ordering as a new user does it, over two starts of the program: the sample account saved in
// the preferences at the first start, the order placed at the second start on the same user
// folder, against the sample service on the shipped settings' addresses.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/preferences/LORConfigurationController.h"
#include "app/preferences/LORConfigurationUserInfoView.h"
#include "app/realshell/RealShellFixture.h"
#include "order/road/LOROrderAPI.h"
#include "services/KROSecretStore.h"
#include "PrintServiceOrders.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace lumora::testing {

namespace {

class OrderAfterRestart : public RealShell {
protected:
    OrderAfterRestart()
    {
        // The store the program uses on a desktop without a secret service: files in the user folder.
        KROSecretStore::setSharedFolder(QString(), KROSecretStore::Backend::File);
    }
    ~OrderAfterRestart() override { KROSecretStore::setSharedFolder(QString()); }

    static bool ownerOnly(const QString& path)
    {
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        return QFileInfo::exists(path) && !(QFileInfo(path).permissions() & others);
    }
};

TEST_F(OrderAfterRestart, TheAccountSavedAtTheFirstStartOrdersAtTheSecond)
{
    ASSERT_NO_FATAL_FAILURE(saveSampleAccount());

    ASSERT_NO_FATAL_FAILURE(restart());
    const KROSecretStore& store = KROSecretStore::sharedInstance();
    EXPECT_TRUE(ownerOnly(store.folder()));
    EXPECT_TRUE(ownerOnly(store.keyFilePath()));
    EXPECT_TRUE(ownerOnly(store.secretsFilePath()));

    QStringList opened;
    int completed = 0;
    openWhenUploaded(&opened, &completed);
    // The log-in goes through with the saved account: the preferences are not asked again.
    bool askedAgain = false;
    whenModal<LORConfigurationController>([&](LORConfigurationController* preferences) {
        askedAgain = true;
        preferences->pushCancelButton();
    });
    bool chosen = false;
    const QStringList alerts = orderCollectingAlerts(&chosen);
    ASSERT_TRUE(chosen);
    EXPECT_FALSE(askedAgain);
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(" | ").toStdString();
    EXPECT_EQ(completed, 1) << messages.join(" | ").toStdString();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].startsWith(printService().url(QStringLiteral("/mypage?sid="))));
    const QDir uploads(printService().service().orders().uploadFolder());
    EXPECT_EQ(uploads.entryList({QStringLiteral("*-print.pdf")}, QDir::Files).size(), 1);
    EXPECT_EQ(uploads.entryList({QStringLiteral("*-confirmation.pdf")}, QDir::Files).size(), 1);
}

} // namespace
} // namespace lumora::testing
