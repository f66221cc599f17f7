// The product change through the real delegate and main window: Tools > Change Product opens
// the product-change window on the sample book, the book becomes a book of another size with
// every picture still upright in its box; a cancelled window, a definition that fails its
// checksum and a cancelled page choice leave the saved book page for page as it was; a change to
// fewer pages shows the page-delete sheet.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "foundation/AppServices.h"
#include "foundation/controls/MouseOverButton.h"
#include "project/workers/ConvertBookPIController.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "product/change/ChangeBookSelectWindowController.h"
#include "support/BookDefinitions.h"
#include "support/FakeAppServices.h"
#include "support/MarkerPicture.h"
#include "support/TempDir.h"
#include "support/TestShots.h"
#include "tabmenu/PageDeleteThumbnailView.h"
#include "tabmenu/PageDeleteWindowController.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace lumora;
using D = KROAppllicationDelegate;
using lumora::testing::TempDir;

namespace {

// What a saved book holds, page for page: the page document, and per object its kind, frame and
// picture file name.
QStringList pageByPage(const KROAlbumObject& album)
{
    // One string per page, in page order, so two states of a book can be compared as lists and a
    // difference points to its page.
    QStringList pages;
    for (const auto& page : album.pageObjects()) {
        QString line = page->getPageFileId();
        for (KROObject* object : page->getObjectArray()) {
            const gfx::Rect r = object->getRect();
            // The marker box of SetUp reads "30000,40000 90000x60000" after its type. Rounding to
            // whole units keeps tiny differences of floating point, as from saving and loading,
            // out of the comparison.
            line += QString(" | %1 %2,%3 %4x%5").arg(object->objectType()).arg(qRound(r.minX())).arg(qRound(r.minY()))
                        .arg(qRound(r.size.width)).arg(qRound(r.size.height));
            // Save As gives the pictures new file names; their content must stay.
            if (auto* box = dynamic_cast<KROBoxObject*>(object); box && !box->imagePath().isEmpty()) {
                // The first 16 hex digits of the SHA-256 stand for the picture's content. A file
                // that cannot be opened gives "missing", so a lost picture shows up as a
                // difference and is not passed over.
                QFile picture(box->imagePath());
                line += QStringLiteral(" picture ")
                        + (picture.open(QIODevice::ReadOnly)
                               ? QString::fromLatin1(QCryptographicHash::hash(picture.readAll(), QCryptographicHash::Sha256).toHex().left(16))
                               : QStringLiteral("missing"));
            }
        }
        pages << line;
    }
    return pages;
}

// The marker's reading inside the box on the rendered page.
lumora::testing::MarkerReading markerInBox(KROPageObject& page, const KROBoxObject& box, const QString& shot)
{
    // The page is drawn at its own pixels: one pixel is 25400 / dpi page units.
    const int width = int(page.getPageWidth());
    const int height = int(page.getPageHeight());
    const std::unique_ptr<gfx::Image> bitmap =
        page.renderExportBitmap(false, gfx::Size(width, height), gfx::Rect(0, 0, width, height), nullptr, 0, false);
    if (!bitmap)
        return {};
    const QImage image = bitmap->toQImage().convertToFormat(QImage::Format_RGB32);
    // Only the saved shot is made smaller; the marker is read from the full-size image.
    image.scaledToWidth(800, Qt::SmoothTransformation).save(lumora::testing::shotPath(shot));
    // Turns page units into pixels: there are 25400 units to the inch, so at 300 dpi, for example,
    // a left edge of 30000 lies at 30000 * 300 / 25400 = 354 pixels.
    const double scale = page.getDpi() / 25400.0;
    const gfx::Rect r = box.getRect();
    const QRect inBox(int(r.minX() * scale), int(r.minY() * scale), int(r.size.width * scale), int(r.size.height * scale));
    // Two pixels are left off on each side, so that blended edges and the cut-off fractions above
    // bring nothing from outside the box into the reading.
    return lumora::testing::readMarker(image, inBox.adjusted(2, 2, -2, -2));
}

// The product change runs through modal windows that hold up the test's own code. A test therefore
// sets onWindow and onSheet beforehand, starts the change, and the driver timer hands each window
// to its step as it comes up. before is the saved book that the unchanged cases are compared with.
class ProductChangeEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().removeAll();
        lumora::testing::installBookDefinitions();
        AppServices::setInstance(&delegate);
        delegate.setQuestionHandler([this](const QString&, const QString& message, const QStringList&) {
            questions << message;
            // Answers are used up from the front; with none left, 0 is given, which lets the
            // conversion go on.
            return answers.isEmpty() ? 0 : answers.takeFirst();
        });
        delegate.setAlertHandler([this](const QString&, const QString& message, const QString&) { alerts << message; });
        // Stands in for the file panel: each request takes the next path from typed, and an empty
        // string once there are none.
        delegate.setPanelRunner([this](const D::PanelRequest&) { return typed.isEmpty() ? QString() : typed.takeFirst(); });
        delegate.shellHooks().quitApplication = [] {};
        // Whatever modal window comes up is handed to the step the test set.
        QObject::connect(&driver, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (!widget->isVisible())
                    continue;
                if (auto* window = qobject_cast<ChangeBookSelectWindowController*>(widget); window && onWindow) {
                    // The step is taken out and the member cleared before it runs, so a window
                    // still visible on a later tick is not driven a second time. Clearing by hand
                    // is needed because a moved-from std::function is not sure to be empty.
                    auto step = std::move(onWindow);
                    onWindow = nullptr;
                    step(*window);
                } else if (auto* sheet = qobject_cast<PageDeleteWindowController*>(widget); sheet && onSheet) {
                    auto step = std::move(onSheet);
                    onSheet = nullptr;
                    step(*sheet);
                } else if (auto* progress = qobject_cast<ConvertBookPIController*>(widget)) {
                    // The conversion's window waits for OK once every page is done.
                    if (progress->valuePI() >= progress->piMaxValue())
                        progress->onOKButton();
                } else if (auto* box = qobject_cast<QMessageBox*>(widget)) {
                    // Any other message box is noted and closed, since an unanswered one would
                    // keep the test waiting for ever.
                    alerts << box->informativeText();
                    box->done(0);
                }
            }
        });
        driver.start(30);

        // The tests work on a copy, because SetUp itself already saves changes into the book.
        book = dir.file("book.kvd");
        ASSERT_TRUE(QFile::copy(KROUtilsPaths::appRootFolderPath() + "/samples/sample-book.kvd", book));
        ASSERT_TRUE(delegate.loadAlbumObject(book)) << alerts.join(" | ").toStdString() << questions.join(" | ").toStdString();
        // A marker picture in a box of the first inner page, saved with the book.
        const QString photo = dir.file("photos/marker.png");
        // QImage::save() does not create folders, so the folder has to be there first.
        QDir().mkpath(dir.file("photos"));
        ASSERT_TRUE(lumora::testing::markerPicture({300, 200}).save(photo));
        KROPageObject* page = delegate.albumObject()->pageObjects()[1].get();
        std::shared_ptr<KROBoxObject> marker(KROBoxObject::initWithImage(photo, false));
        // In page units, that is 90 by 60 mm. The box has the 3:2 shape of the 300 by 200 picture,
        // so the whole marker fits it without cropping.
        marker->setRect({30000, 40000, 90000, 60000});
        page->addObjectNotUpdate(marker);
        delegate.albumObject()->setEditedFlag();
        ASSERT_TRUE(delegate.saveAlbumObject(false)) << alerts.join(" | ").toStdString();
        // The menu test needs a main window, so one is built if loading the book has not already
        // done so.
        if (!delegate.mainWindowCtrl())
            delegate.buildMainWindow();
        delegate.mainWindowCtrl()->show();
        QApplication::processEvents();
        // Taken after the marker was added and saved, so it describes the book as it is on disk,
        // marker included.
        before = pageByPage(*delegate.albumObject());
    }
    void TearDown() override
    {
        // Stopped first, so that the driver does not answer windows while the book is being
        // closed.
        driver.stop();
        delegate.closeAlbumObj();
        AppServices::setInstance(&lumora::testing::FakeAppServices::shared());
        UserDefaults::standard().removeAll();
        UserDefaults::standard().synchronize();
    }

    // Tools > Change Product of the real menu bar.
    void changeProductFromTheMenu()
    {
        const QString title = localizedString("STR_MENU_M_BOOK_CONVERT");
        QAction* item = nullptr;
        for (QAction* top : delegate.mainWindowCtrl()->menuBar()->actions())
            if (top->menu())
                for (QAction* entry : top->menu()->actions())
                    if (entry->text() == title)
                        item = entry;
        ASSERT_TRUE(item) << "Tools > Change Product";
        // The entry's state is brought up to date by hand, as no menu is really opened. It must be
        // enabled, because trigger() does nothing on a disabled action.
        delegate.validateMenuItem(item);
        ASSERT_TRUE(item->isEnabled());
        // Comes back after the windows of the change are done with, so the caller can look at the
        // book straight away.
        item->trigger();
        QApplication::processEvents();
    }
    // Chooses an entry as a user would. setCurrentIndex() alone does not emit activated(), which
    // Qt keeps for choices by the user, so it is emitted here. The text is looked up at the moment
    // of the call and must be on offer then; the callers go from book type to size, finish and
    // page count.
    static void pick(QComboBox* box, const QString& text)
    {
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    // The book saved anew under another name and read back, page for page.
    QStringList savedPageByPage(const QString& name)
    {
        // Replaces whatever paths were still waiting, so the Save As panel gets exactly this one.
        // The open book is then dropped and the file loaded again, so the result tells what was
        // written and not what was in memory. An empty list comes back if no book could be loaded.
        typed = {dir.file(name)};
        EXPECT_TRUE(delegate.saveAsAlbumObject(false)) << alerts.join(" | ").toStdString();
        EXPECT_TRUE(delegate.deleteAlbumObject());
        EXPECT_TRUE(delegate.loadAlbumObject(dir.file(name)));
        return delegate.albumObject() ? pageByPage(*delegate.albumObject()) : QStringList();
    }

    D delegate;
    TempDir dir;
    QString book;
    QStringList before;
    QStringList typed, questions, alerts;
    QList<int> answers;
    QTimer driver;
    std::function<void(ChangeBookSelectWindowController&)> onWindow;
    std::function<void(PageDeleteWindowController&)> onSheet;
};

TEST_F(ProductChangeEndToEnd, TheSampleBookBecomesASquareSoftCoverWithEveryPictureInItsBox)
{
    bool shown = false;
    onWindow = [&](ChangeBookSelectWindowController& window) {
        shown = true;
        // The window has to open on the product the book has now, before anything is picked.
        EXPECT_EQ(window.bookTypeButton()->currentText(), "Hard cover");
        EXPECT_EQ(window.bookSizeButton()->currentText(), "A4 portrait");
        window.grab().save(lumora::testing::shotPath("product-change-window.png"));
        pick(window.bookTypeButton(), "Soft cover");
        pick(window.bookSizeButton(), "Square 21 cm");
        pick(window.finishingButton(), "Matte");
        pick(window.pageNumberButton(), "12 pages");
        window.grab().save(lumora::testing::shotPath("product-change-window-soft-cover.png"));
        window.okButton()->click();
    };
    changeProductFromTheMenu();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(questions.contains(localizedString("STR_CONV_WORNING_3")));
    // Fetched only after the change, since a conversion gives the delegate another album object.
    KROAlbumObject* album = delegate.albumObject();
    ASSERT_TRUE(album);
    EXPECT_EQ(UserDefaults::standard().dictionary("BookAttributes").value("SizeKey").toString(), "SQ21");
    EXPECT_EQ(UserDefaults::standard().string("BookSpecFilePath"), "/books/sc_sq21.xml");
    // Twelve inner pages and the cover at index 0 make 13.
    ASSERT_EQ(album->pageObjects().size(), 13u);
    EXPECT_EQ(album->pageObjects()[1]->getPageWidth(), album->pageObjects()[1]->getPageHeight()) << "square pages";
    // The converted book is not saved by the change itself, so it counts as edited.
    EXPECT_TRUE(album->isEdited());

    // The marker kept its page and shows upright inside its box, as every picture stays in its box.
    KROPageObject& page = *album->pageObjects()[1];
    int boxes = 0;
    for (const auto& p : album->pageObjects()) {
        // Each page's own size: the cover is a spread.
        const gfx::Rect pageRect(0, 0, p->getPageWidth() / p->getDpi() * 25400.0, p->getPageHeight() / p->getDpi() * 25400.0);
        for (KROObject* object : p->getObjectArray())
            if (auto* box = dynamic_cast<KROBoxObject*>(object)) {
                ++boxes;
                const gfx::Rect r = box->getRect();
                // One unit of play on each side, a thousandth of a millimetre, for rounding in the
                // conversion.
                EXPECT_GE(r.minX(), -1);
                EXPECT_GE(r.minY(), -1);
                EXPECT_LE(r.minX() + r.size.width, pageRect.size.width + 1);
                EXPECT_LE(r.minY() + r.size.height, pageRect.size.height + 1);
                EXPECT_TRUE(QFileInfo::exists(box->imagePath())) << box->imagePath().toStdString();
            }
    }
    // The earlier list names a picture only for boxes that have an image path, while boxes counts
    // every box. The two agree only if no box was lost or added and none is without a picture.
    int beforeBoxes = 0;
    for (const QString& line : before)
        beforeBoxes += line.count(QStringLiteral(" picture "));
    EXPECT_EQ(boxes, beforeBoxes);
    // The marker's box was the last object added to the page; the page keeps its object order.
    const KROBoxObject* marker = nullptr;
    // Goes on to the end on purpose: the last box found is the marker.
    for (KROObject* object : page.getObjectArray())
        if (auto* box = dynamic_cast<KROBoxObject*>(object))
            marker = box;
    ASSERT_TRUE(marker) << pageByPage(*album).join("\n").toStdString();
    const lumora::testing::MarkerReading reading = markerInBox(page, *marker, "product-change-page-1.png");
    EXPECT_TRUE(reading.upright) << reading.describe().toStdString();
    delegate.mainWindowCtrl()->setPageObject(&page);
    QApplication::processEvents();
    delegate.mainWindowCtrl()->grab().save(lumora::testing::shotPath("product-change-main-window.png"));
}

TEST_F(ProductChangeEndToEnd, TheTemplateRoutesFinishChangeConvertsWithoutShowingTheWindow)
{
    bool shown = false;
    onWindow = [&](ChangeBookSelectWindowController&) { shown = true; };
    KROAlbumObject* old = delegate.albumObject();
    // The choice is given as a number and no window asks for it; 1 leads to the finish "MT"
    // checked below.
    delegate.convertBookTypeOfFinishing(1);
    EXPECT_FALSE(shown);
    ASSERT_TRUE(delegate.albumObject());
    // Only the address is compared, as the old album may no longer exist at this point.
    EXPECT_NE(delegate.albumObject(), old);
    const QVariantMap attributes = UserDefaults::standard().dictionary("BookAttributes");
    EXPECT_EQ(attributes.value("FinishKey").toString(), "MT");
    EXPECT_EQ(attributes.value("PageKey").toString(), "P8");
    // The finish does not touch the layout, so even the converted book must match the saved one
    // page for page, picture contents included.
    EXPECT_EQ(pageByPage(*delegate.albumObject()), before) << "only the finish changed";
}

TEST_F(ProductChangeEndToEnd, CancelAndAFailedDefinitionLeaveTheSavedBookAsItWas)
{
    KROAlbumObject* old = delegate.albumObject();
    onWindow = [](ChangeBookSelectWindowController& window) { window.cancelButton()->click(); };
    changeProductFromTheMenu();
    EXPECT_EQ(delegate.albumObject(), old);
    // SetUp saved the book, so an edited flag here could only come from the cancelled change.
    EXPECT_FALSE(old->isEdited());

    // The new product's definition fails its checksum.
    QFile definition(KROUtilsPaths::xmlRootFolderPath() + "/books/sc_sq21.xml");
    ASSERT_TRUE(definition.open(QIODevice::ReadWrite));
    QByteArray bytes = definition.readAll();
    // One letter is swapped for another: the XML stays well formed and only the checksum no longer
    // fits. The length stays the same too, so writing from the start covers the old content
    // exactly, with nothing left over at the end.
    bytes.replace("Soft cover</name>", "Soft kover</name>");
    definition.seek(0);
    definition.write(bytes);
    // Closed before the change begins, so that the new bytes are in the file when the definition
    // is read.
    definition.close();
    onWindow = [](ChangeBookSelectWindowController& window) {
        pick(window.bookTypeButton(), "Soft cover");
        pick(window.bookSizeButton(), "Square 21 cm");
        pick(window.finishingButton(), "Matte");
        pick(window.pageNumberButton(), "12 pages");
        window.okButton()->click();
    };
    changeProductFromTheMenu();
    EXPECT_EQ(delegate.albumObject(), old);
    // The settings have to stay with the old product as well, not just the album object.
    EXPECT_EQ(UserDefaults::standard().string("BookSpecFilePath"), "/books/hc_a4.xml");

    // Joined into one text each, so that a difference is printed line by line, one line to a page.
    EXPECT_EQ(savedPageByPage("after.kvd").join("\n").toStdString(), before.join("\n").toStdString());
}

TEST_F(ProductChangeEndToEnd, FewerPagesShowTheDeleteSheetAndItsCancelKeepsTheBook)
{
    // First to twelve pages of the same size, then back to eight: four pages must go.
    onWindow = [](ChangeBookSelectWindowController& window) {
        pick(window.pageNumberButton(), "12 pages");
        window.okButton()->click();
    };
    changeProductFromTheMenu();
    ASSERT_EQ(delegate.albumObject()->pageObjects().size(), 13u);
    // Saved first, so the second change starts from a book without open edits.
    ASSERT_TRUE(delegate.saveAlbumObject(false)) << alerts.join(" | ").toStdString();
    const QStringList twelve = pageByPage(*delegate.albumObject());
    // The album after the first change; the one SetUp loaded has been replaced by then.
    KROAlbumObject* old = delegate.albumObject();

    bool sheetShown = false;
    onWindow = [](ChangeBookSelectWindowController& window) {
        pick(window.pageNumberButton(), "8 pages");
        window.okButton()->click();
    };
    onSheet = [&](PageDeleteWindowController& sheet) {
        sheetShown = true;
        // Going from twelve pages to eight means that four must be chosen, and with none chosen
        // yet OK stays off.
        EXPECT_FALSE(sheet.okButton()->isEnabled());
        sheet.grab().save(lumora::testing::shotPath("page-delete-sheet.png"));
        // Closing the sheet counts as cancelling it, and must end the whole change.
        sheet.close();
    };
    changeProductFromTheMenu();
    EXPECT_TRUE(sheetShown);
    // The same object with the same pages: nothing was converted or removed before the sheet was
    // answered.
    EXPECT_EQ(delegate.albumObject(), old);
    EXPECT_EQ(pageByPage(*old), twelve);

    // Now choose the four pages and convert.
    onWindow = [](ChangeBookSelectWindowController& window) {
        pick(window.pageNumberButton(), "8 pages");
        window.okButton()->click();
    };
    onSheet = [](PageDeleteWindowController& sheet) {
        // The check boxes are numbered like the pages, with the cover at 0, so 9 to 12 are the
        // last four inner pages. The fourth choice is what makes OK available.
        for (int page : {9, 10, 11, 12})
            sheet.thumbnailView()->checkBoxArray().at(size_t(page))->click();
        sheet.grab().save(lumora::testing::shotPath("page-delete-sheet-chosen.png"));
        EXPECT_TRUE(sheet.okButton()->isEnabled());
        sheet.okButton()->click();
    };
    changeProductFromTheMenu();
    ASSERT_TRUE(delegate.albumObject());
    // The 13 pages less the four chosen: the cover and eight inner pages.
    EXPECT_EQ(delegate.albumObject()->pageObjects().size(), 9u);
    EXPECT_EQ(pageByPage(*delegate.albumObject()).mid(0, 9), twelve.mid(0, 9)) << "the first pages kept, in place";
}

} // namespace
