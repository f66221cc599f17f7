// The wizard's order records.
#include "order/wizard/OrderInfoManager.h"
#include "order/wizard/OrderOptionalItem.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace lumora::testing {
namespace {

TEST(OrderRecords, NewRecordsStartEmpty)
{
    const OrderBookData book;
    EXPECT_EQ(book.bookNum(), 1);
    EXPECT_EQ(book.purposeNum(), 0);
    EXPECT_FALSE(book.galleryFlg());
    EXPECT_FALSE(book.storesFlg());
    for (const QString& text : {book.projectPath(), book.projectName(), book.typeName(), book.coverName(),
                                book.finishName(), book.unitPrice(), book.totalPrice(), book.productCode(),
                                book.bookTypeKey(), book.sizeKey(), book.pageKey(), book.coverFinishCode()})
        EXPECT_TRUE(text.isEmpty());
    OrderInfoManager order;
    EXPECT_EQ(order.bookDatasCount(), 0);
    EXPECT_TRUE(order.optionData().isEmpty());
    EXPECT_TRUE(order.addressData().isEmpty());
    EXPECT_TRUE(order.addressOtherData().isEmpty());
    EXPECT_TRUE(order.creditData().isEmpty());
    const QVariantMap payment{{QStringLiteral("PAYMENT"), 3}};
    order.setCreditDate(payment);
    EXPECT_EQ(order.creditData(), payment);
}

TEST(OrderRecords, BooksKeepTheirOrderAndIndexesOutsideAreRefused)
{
    OrderInfoManager order;
    for (const char* name : {"a", "b", "c"}) {
        auto book = std::make_unique<OrderBookData>();
        book->setProjectName(QLatin1String(name));
        order.addBookData(std::move(book));
    }
    order.removeBookData(1);
    order.removeBookData(7);
    order.removeBookData(-1);
    ASSERT_EQ(order.bookDatasCount(), 2);
    EXPECT_EQ(order.bookDataFromIndex(0)->projectName(), QStringLiteral("a"));
    EXPECT_EQ(order.bookDataFromIndex(1)->projectName(), QStringLiteral("c"));
    EXPECT_EQ(order.bookDataFromIndex(2), nullptr);
}

TEST(OrderRecords, OptionalItemCountIsThePopUpsTag)
{
    QComboBox pop;
    for (int n = 0; n <= 5; ++n)
        pop.addItem(QString::number(n), n);
    OrderOptionalItem item;
    EXPECT_EQ(item.numberOfOrderItem(), 0);
    item.setNumPop(&pop);
    pop.setCurrentIndex(3);
    EXPECT_EQ(item.numberOfOrderItem(), 3);
}

} // namespace
} // namespace lumora::testing
