// Ordering a book straight after File > New, before it was ever saved, as a new user would: the
// product chosen in the product selection, the order placed on the sample service.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/delegate/KROProductSelectionConnection.h"
#include "app/preferences/LORConfigurationController.h"
#include "app/preferences/LORConfigurationUserInfoView.h"
#include "app/realshell/RealShellFixture.h"
#include "foundation/controls/MouseOverButton.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "order/road/LOROrderAPI.h"
#include "order/road/OrderUploadCompletedWindowController.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "product/newSelectProductWindow.h"
#include "product/steps/NewSelectStepBookFinishController.h"
#include "product/steps/NewSelectStepBookPageController.h"
#include "product/steps/NewSelectStepBookSizeController.h"
#include "product/steps/NewSelectStepBookTypeController.h"
#include "product/steps/NewSelectStepTopController.h"
#include "services/KROSecretStore.h"
#include "PrintServiceOrders.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace lumora::testing {

namespace {

// The file's bytes without the samples of its pictures and masks, which may hold any bytes.
QByteArray withoutImageSamples(QByteArray bytes)
{
    // Each hit leaves the dictionary in place and cuts the data behind it, so "at" still points to
    // the same dictionary after the removal and the search can go on one byte further to the next
    // picture or mask.
    for (qsizetype at = bytes.indexOf("/Subtype /Image"); at >= 0; at = bytes.indexOf("/Subtype /Image", at + 1)) {
        // The search starts at the dictionary, so it meets the opening keyword before the closing
        // "endstream", which also contains the word "stream".
        const qsizetype begin = bytes.indexOf("stream\r", at);
        const qsizetype end = bytes.indexOf("endstream", begin);
        // Without both keywords there is nothing to cut: the loop ends and the rest of the bytes
        // stays in, so a placeholder there would still be found.
        if (begin < 0 || end < 0)
            break;
        // The cut runs from the opening keyword up to "endstream", which itself stays.
        bytes.remove(begin, end - begin);
    }
    return bytes;
}

// Runs the orders with the secret store kept in files, so the saved account does not depend on a
// secret service of the desktop. Both tests save the account first, then make a new book through
// the product selection and order it unsaved.
class OrderNewBook : public RealShell {
protected:
    // The constructor runs before SetUp and the destructor after TearDown, so the file backend
    // stands for the whole life of the shell that the fixture starts.
    OrderNewBook() { KROSecretStore::setSharedFolder(QString(), KROSecretStore::Backend::File); }
    ~OrderNewBook() override { KROSecretStore::setSharedFolder(QString()); }

    // File > New, then the first product of each step and 12 pages.
    void newBookThroughTheProductChoice()
    {
        // Kept to tell the new book from the one already open: the wait at the end needs a
        // different album, not just an album.
        KROAlbumObject* before = album();
        shortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
        KROProductSelectionConnection* selection = KROProductSelectionConnection::of(&delegate());
        // A failed ASSERT leaves this helper but not the test that called it, which is why the
        // callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitFor([&] { return selection->isOpen() && selection->window()->isVisible(); }))
            << messages.join(" | ").toStdString();
        newSelectProductWindow* steps = selection->window();
        // New from a book opens at the book type; from the start step it is one click away.
        if (steps->currentTab() == newSelectProductWindow::kTop)
            steps->topStep()->newCreateButton()->click();
        ASSERT_EQ(steps->currentTab(), newSelectProductWindow::kBookType);
        // A step with one choice only is passed over.
        if (steps->currentTab() == newSelectProductWindow::kBookType)
            steps->bookTypeStep()->buttons()[0]->click();
        // The current step is asked for again after each click, since the click before may have
        // moved on by one step or by more.
        if (steps->currentTab() == newSelectProductWindow::kBookSize)
            steps->bookSizeStep()->sizeList(0)->buttons()[0]->click();
        if (steps->currentTab() == newSelectProductWindow::kBookFinish)
            steps->bookFinishStep()->buttons()[0]->click();
        ASSERT_EQ(steps->currentTab(), newSelectProductWindow::kBookPage);
        // Stays null when no button carries the tag 1, and the ASSERT below stops the run before
        // the click.
        MouseOverButton* twelve = nullptr;
        for (MouseOverButton* button : steps->bookPageStep()->buttons())
            if (button->property("tag").toInt() == 1)
                twelve = button;
        ASSERT_NE(twelve, nullptr);
        twelve->click();
        steps->bookPageStep()->createBookButton()->click();
        // The selection must be closed as well as the new album and its page present; otherwise
        // the next step could meet the selection window still open.
        ASSERT_TRUE(waitFor([&] { return album() && album() != before && page() && !selection->isOpen(); }))
            << messages.join(" | ").toStdString();
        // Twelve inner pages and the cover make 13 page objects.
        ASSERT_EQ(album()->pageObjects().size(), 13u) << "the cover and twelve pages";
    }
};

TEST_F(OrderNewBook, ABookNeverSavedIsOrderedWithEveryMetadataValueInItsOwnPlace)
{
    ASSERT_NO_FATAL_FAILURE(saveSampleAccount());
    ASSERT_NO_FATAL_FAILURE(newBookThroughTheProductChoice());
    QStringList pageIds;
    // Taken in page order before the order is placed, because the project element is later
    // compared with these values joined by commas. With 13 empty identifiers the expected text is
    // 12 commas in a row.
    for (const auto& bookPage : album()->pageObjects())
        pageIds << bookPage->getFileId();
    // A book never saved has no file identifiers yet: the project element holds empty texts.
    const QString bookId = album()->getFileId();

    QStringList opened;
    int completed = 0;
    // Set up before the order starts, since the upload ends while the order call below is running.
    // The two locals are filled through their addresses and must outlive it.
    openWhenUploaded(&opened, &completed);
    bool chosen = false;
    const QStringList alerts = orderCollectingAlerts(&chosen);
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(" | ").toStdString();
    ASSERT_EQ(completed, 1) << messages.join(" | ").toStdString();
    EXPECT_EQ(opened.size(), 1);

    const QDir uploads(printService().service().orders().uploadFolder());
    const QStringList print = uploads.entryList({QStringLiteral("*-print.pdf")}, QDir::Files);
    ASSERT_EQ(print.size(), 1);
    EXPECT_EQ(uploads.entryList({QStringLiteral("*-confirmation.pdf")}, QDir::Files).size(), 1);
    QFile file(uploads.filePath(print[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A "%s" left in the file would be a format placeholder that never got its value. Picture
    // samples are cut out first because these two bytes can occur there by chance.
    EXPECT_FALSE(withoutImageSamples(bytes).contains("%s"));

    // The XMP packet is searched as plain text between its standard begin and end markers; the
    // second search starts at the first marker so that the two belong together.
    const qsizetype begin = bytes.indexOf("<?xpacket begin");
    const qsizetype end = bytes.indexOf("<?xpacket end", begin);
    ASSERT_TRUE(begin >= 0 && end > begin);
    const QString metadata = QString::fromUtf8(bytes.mid(begin, end - begin));
    // The account has no name and the book no project name: those stand empty, the rest in place.
    EXPECT_TRUE(metadata.contains(QStringLiteral("<user id=\"sample@lumora.example\" name=\"\"/>"))) << metadata.toStdString();
    // The expected element is built from the stored product, so the test follows whichever first
    // choices the steps offered. The page key alone is also checked against a fixed value, P12.
    const QVariantMap product = UserDefaults::standard().dictionary(QStringLiteral("BookAttributes"));
    const QString book = QStringLiteral("<book type=\"%1\" size=\"%2\" pages=\"%3\" finish=\"%4\"/>")
                             .arg(product.value(QStringLiteral("BookTypeKey")).toString(),
                                  product.value(QStringLiteral("SizeKey")).toString(),
                                  product.value(QStringLiteral("PageKey")).toString(),
                                  product.value(QStringLiteral("FinishKey")).toString());
    EXPECT_EQ(product.value(QStringLiteral("PageKey")).toString(), QStringLiteral("P12"));
    EXPECT_TRUE(metadata.contains(book)) << book.toStdString() << "\n" << metadata.toStdString();
    EXPECT_TRUE(metadata.contains(QStringLiteral("<project data=\"%1\" page=\"%2\"/>").arg(bookId, pageIds.join(QLatin1Char(',')))))
        << metadata.toStdString();
}

TEST_F(OrderNewBook, AnOrderWhosePdfsCannotBeWrittenSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(saveSampleAccount());
    ASSERT_NO_FATAL_FAILURE(newBookThroughTheProductChoice());
    // The product's colour profile is gone: the print PDF cannot be made.
    QVariantMap product = UserDefaults::standard().dictionary(QStringLiteral("BookAttributes"));
    // Taken out after the product choice, so that the book itself is made with a complete product
    // and the lack shows when the order is placed.
    product.remove(QStringLiteral("ColorSpaceFile"));
    UserDefaults::standard().setObject(QStringLiteral("BookAttributes"), product);

    int completed = 0;
    // Counts the completion window, which must not come here. It is closed all the same, so that
    // an unexpected one ends as a failed count and not as a window left open.
    whenModal<OrderUploadCompletedWindowController>([&](OrderUploadCompletedWindowController* done) {
        ++completed;
        done->closeButton()->click();
    });
    // Emptied so that the message found below comes from this order and not from making the book.
    messages.clear();
    ASSERT_TRUE(choose(4, 9)); // Order
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(messages.contains(localizedString(QStringLiteral("STR_ORDER_PDF_FAILED")))) << messages.join(" | ").toStdString();
    // The pattern covers the print and the confirmation file alike: when one cannot be made,
    // neither reaches the service.
    const QDir uploads(printService().service().orders().uploadFolder());
    EXPECT_TRUE(uploads.entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
}

} // namespace
} // namespace lumora::testing
