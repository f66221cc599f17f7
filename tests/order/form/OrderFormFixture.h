#pragma once

#include "order/road/OrderFixture.h"
#include "support/SamplePrintService.h"

#include <QDate>
#include <QUrl>

#include <memory>

class QWidget;

namespace lumora::testing {

// Every order-form test: the sample print service as the service interface, the order server
// and the store service, the settings' "ORDER" lists, a fixed today, and the addresses the
// form hands to the browser caught here.
class OrderFormTest : public OrderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The book attributes' product with these price tiers ({Min, Price}; Price < 0 for none).
    void setPriceTiers(const std::vector<std::pair<int, long long>>& tiers);
    // Runs the event loop until `done` holds or a generous bound passes.
    bool waitFor(const std::function<bool()>& done);
    // The child named `name`, failing the test when there is none.
    template <typename T>
    T* child(QWidget* root, const char* name);

    SamplePrintService service;
    std::vector<QUrl> opened;
    std::unique_ptr<QObject> urlCatcher;
};

} // namespace lumora::testing

#include <QWidget>

template <typename T>
T* lumora::testing::OrderFormTest::child(QWidget* root, const char* name)
{
    T* found = root->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}
