#pragma once

#include "order/road/OrderFixture.h"
#include "order/road/LOROrderServices.h"
#include "platform/NotificationCenter.h"
#include "support/SamplePrintService.h"

#include <QStringList>
#include <algorithm>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

namespace lumora {
class KROAlbumObject;
class OrderWindowController;
}

namespace lumora::testing {

// The order albums as the shell keeps them: album 0 the open book, further ones loaded on
// "orderAdd" (answered with "orderAddComplet") and dropped on "orderDelete".
class WizardOrderServices : public FakeOrderServices {
public:
    std::vector<std::unique_ptr<KROAlbumObject>> albums;
    const KROAlbumObject* orderAlubum(qint64 n) const override
    {
        return n >= 0 && n < qint64(albums.size()) ? albums[size_t(n)].get() : nullptr;
    }
    // As the shell counts: the open book's place is counted even when no book is open.
    qint64 orderAlubumCnt() const override { return std::max<qint64>(1, qint64(albums.size())); }
    // The book attributes of that album; other names and texts as the named system values give them.
    std::optional<QString> getStrFromOrderParamElement(const QString& param, qint64 index) const override;
};

// The wizard against the sample print service: a definition folder with a small two-page book
// definition, the order-form and XML-format definitions and the sRGB profile; an open book
// built from it; the settings' purposes and stores; registration and settlement answered by
// the test; links recorded instead of opened.
class OrderWizardTest : public OrderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A book of the test book definition with `copiesTiers` as its price tiers.
    std::unique_ptr<KROAlbumObject> makeAlbum(const QString& projectPath);
    // Appends an order album as the shell does on "orderAdd".
    void answerAddsWith(std::function<std::unique_ptr<KROAlbumObject>()> make);
    void fillOrderer(OrderWindowController& window, bool otherAddress);
    void fillOtherAddress(OrderWindowController& window);
    // Runs events until `done` answers true (or a generous limit passes).
    static bool waitUntil(const std::function<bool()>& done);

    SamplePrintService service;
    WizardOrderServices albums;
    QStringList opened;
    int registrations = 0;
    int registrationResult = 0;
    std::vector<int> settlementResults; // answered in turn, 0 when used up
    int settlements = 0;
    QVariantMap lastSettlementPayment;
    std::vector<int> updateResults; // "UPD_SETTLING" answered in turn, 0 when used up
    std::vector<QVariantMap> updatedPayments;
    QVariantList deliveryDates;

private:
    std::vector<ObserverHandle> observers_;
};

} // namespace lumora::testing
