// The shipped products' price tables: the order form's total and the wizard's price agree at
// every copy count around each tier, and no shipped product is priced at nothing.
#include "order/form/InputOrderView.h"
#include "order/wizard/OrderSetp1BookController.h"
#include "project/bookindex/CKROXmlBookIndex.h"

#include <QFile>

#include <gtest/gtest.h>

#include <set>

namespace lumora::testing {
namespace {

TEST(ShippedPriceTables, FormAndWizardAgreeAndPriceEveryShippedProduct)
{
    QFile file(QString::fromUtf8(LUMORA_SOURCE_DATA_DIR) + QStringLiteral("/root/bookindex.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<QVariantMap> index =
        CKROXmlBookIndex::readBookIndexDictionary(file.readAll(), [](const QString& raw) { return raw; });
    ASSERT_TRUE(index);
    const QVariantList products = index->value(QStringLiteral("Product")).toList();
    ASSERT_FALSE(products.isEmpty());
    for (const QVariant& entry : products) {
        const QVariantMap product = entry.toMap();
        SCOPED_TRACE(product.value(QStringLiteral("ProductCode")).toString().toStdString());
        const QVariantList tiers = product.value(QStringLiteral("ProductPriceArray")).toList();
        ASSERT_GE(tiers.size(), 2) << "a single tier prices the book at nothing";
        // Below, at and above every tier's smallest count, and the largest count of each window.
        std::set<qint64> counts = {1, 200, 9999};
        for (const QVariant& tier : tiers) {
            const qint64 min = tier.toMap().value(QStringLiteral("Min")).toLongLong();
            for (const qint64 n : {min - 1, min, min + 1})
                if (n >= 1)
                    counts.insert(n);
        }
        for (const qint64 copies : counts) {
            const std::optional<qint64> form = InputOrderView::totalPrice(tiers, copies, 0);
            const qint64 wizard = OrderSetp1BookController::unitPriceForCopies(tiers, copies) * copies;
            ASSERT_TRUE(form) << copies;
            EXPECT_EQ(*form, wizard) << copies;
            EXPECT_GT(wizard, 0) << copies;
        }
        // A count below the first tier: both windows take the last tier's price.
        QVariantList later = tiers;
        QVariantMap first = later.first().toMap();
        first.insert(QStringLiteral("Min"), QStringLiteral("5"));
        later.first() = first;
        const qint64 last = later.last().toMap().value(QStringLiteral("Price")).toLongLong();
        EXPECT_EQ(InputOrderView::totalPrice(later, 2, 0).value_or(-1), 2 * last);
        EXPECT_EQ(OrderSetp1BookController::unitPriceForCopies(later, 2), last);
    }
}

} // namespace
} // namespace lumora::testing
