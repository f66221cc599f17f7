// The shipped sample book through the real project files: open it, move a picture, save under a
// new name, close, open again and find the picture where it was moved; then export the print
// PDF of the book and let qpdf check it.
#include "app/delegate/KROAppllicationDelegate.h"
#include "platform/gfx/Image.h"
#include "foundation/AppServices.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "objects/KROObject.h"
#include "objects/KROBoxObject.h"
#include "platform/NotificationCenter.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "support/AlertCloser.h"
#include "support/BookDefinitions.h"
#include "support/MarkerPicture.h"
#include "platform/BuildPaths.h"
#include "platform/UserDefaults.h"
#include "support/FakeAppServices.h"
#include "support/SpawnedTool.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>

using namespace lumora;
using D = KROAppllicationDelegate;
using lumora::testing::TempDir;

namespace {

// Tests that save in place copy this book first, and the move test saves under a new name, so the
// sample in the application folder stays as it was.
QString sampleBookPath() { return KROUtilsPaths::appRootFolderPath() + QStringLiteral("/samples/sample-book.kvd"); }

// Looks page by page, and within a page in the order of its object array, for the first object of
// type 1. The page index is written only on a hit; with no such object the result is null and the
// index keeps the caller's value. The tests search again after reopening, because a pointer found
// earlier belongs to the closed book.
KROObject* firstPictureBox(KROAlbumObject& album, qint64* pageIndex)
{
    for (size_t p = 0; p < album.pageObjects().size(); ++p)
        for (KROObject* object : album.pageObjects()[p]->getObjectArray())
            if (object->objectType() == 1) {
                *pageIndex = qint64(p);
                return object;
            }
    return nullptr;
}

// Runs the real delegate with its questions, file panels and quit request answered by the fixture.
// The texts it would have shown gather in one list, which the assertions print to explain a failed
// load or save.
class SampleBook : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().removeAll();
        lumora::testing::installBookDefinitions();
        AppServices::setInstance(&delegate);
        delegate.setQuestionHandler([this](const QString&, const QString& message, const QStringList&) {
            messages << message;
            return 0;
        });
        // Each panel takes the next path from the list, so a test fills it before the call that
        // asks. With one path listed, the first panel gets it and a second gets an empty string.
        delegate.setPanelRunner([this](const D::PanelRequest&) { return typed.isEmpty() ? QString() : typed.takeFirst(); });
        // A quit request must not end the test process.
        delegate.shellHooks().quitApplication = [] {};
    }
    void TearDown() override
    {
        delegate.closeAlbumObj();
        // The delegate is a member and dies with the fixture, so the shared fake has to take its
        // place before that.
        AppServices::setInstance(&lumora::testing::FakeAppServices::shared());
        UserDefaults::standard().removeAll();
        UserDefaults::standard().synchronize();
    }

    D delegate;
    TempDir dir;
    QStringList typed;
    QStringList messages;
    // Declared last so that it is destroyed first: its callback appends to the message list, which
    // must still exist.
    lumora::testing::AlertCloser alertCloser{[this](const QMessageBox& box) { messages << box.informativeText(); }};
};

TEST_F(SampleBook, MovedPictureSurvivesSaveCloseAndReopen)
{
    ASSERT_TRUE(QFileInfo::exists(sampleBookPath())) << sampleBookPath().toStdString();
    ASSERT_TRUE(delegate.loadAlbumObject(sampleBookPath())) << messages.join(" | ").toStdString();
    KROAlbumObject* album = delegate.albumObject();
    ASSERT_TRUE(album);
    // Opening alone must not mark the book as edited.
    EXPECT_FALSE(album->isEdited());
    qint64 pageIndex = -1;
    KROObject* box = firstPictureBox(*album, &pageIndex);
    ASSERT_TRUE(box) << "the sample book holds pictures";
    const gfx::Rect before = box->getRect();
    KROPageObject* page = album->pageObjects()[size_t(pageIndex)].get();
    page->moveObjectWithDiffMoveImageRegistUndo({box}, {1500, 2500}, false, true);
    album->setEditedFlag();
    // Kept by value, since the box is not used again once the book is closed.
    const gfx::Rect moved = box->getRect();
    // Without a real move the comparison after reopening would prove nothing.
    ASSERT_NE(moved.minX(), before.minX());

    const QString copy = dir.file("moved.kvd");
    // The answer to the file panel that asks for the new name.
    typed = {copy};
    ASSERT_TRUE(delegate.saveAsAlbumObject(false)) << messages.join(" | ").toStdString();
    ASSERT_TRUE(QFileInfo::exists(copy));
    // Closes the open book only; the saved file stays on disk and is loaded again below.
    ASSERT_TRUE(delegate.deleteAlbumObject());
    ASSERT_EQ(delegate.albumObject(), nullptr);

    ASSERT_TRUE(delegate.loadAlbumObject(copy));
    qint64 againIndex = -1;
    KROObject* again = firstPictureBox(*delegate.albumObject(), &againIndex);
    ASSERT_TRUE(again);
    EXPECT_EQ(againIndex, pageIndex);
    EXPECT_NEAR(again->getRect().minX(), moved.minX(), 1e-3);
    EXPECT_NEAR(again->getRect().minY(), moved.minY(), 1e-3);
    // The book opened last stands first in the history.
    EXPECT_EQ(delegate.openBookHistory().value(0), copy);
}

// The page strip shows the stored thumbnails until a page is edited: they must be the pages.
TEST_F(SampleBook, StoredThumbnailsMatchThePagesDrawnAfresh)
{
    ASSERT_TRUE(delegate.loadAlbumObject(sampleBookPath())) << messages.join(" | ").toStdString();
    KROAlbumObject* album = delegate.albumObject();
    ASSERT_TRUE(album);
    for (size_t p = 0; p < album->pageObjects().size(); ++p) {
        SCOPED_TRACE(p);
        KROPageObject* page = album->pageObjects()[p].get();
        const std::shared_ptr<const gfx::Image> stored = page->thumbnailData();
        ASSERT_TRUE(stored);
        const QImage storedPixels = stored->toQImage().convertToFormat(QImage::Format_ARGB32);
        // Drawn at the stored picture's own size, so that both can be compared pixel by pixel
        // without scaling.
        const std::unique_ptr<gfx::Image> fresh =
            page->thumbnailImageInRect(gfx::Rect(0, 0, stored->width(), stored->height()));
        ASSERT_TRUE(fresh);
        const QImage freshPixels = fresh->toQImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(freshPixels.size(), storedPixels.size());
        // Compared in blocks of 4 x 4 pixels: a small tolerance for the stored picture's
        // compression and resampling; a picture out of place or a missing frame is far more.
        const int block = 4;
        qint64 off = 0;
        qint64 blocks = 0;
        // Only whole blocks count. With a height of 90 the last block starts at row 84, and rows
        // 88 and 89 are not compared.
        for (int by = 0; by + block <= freshPixels.height(); by += block)
            for (int bx = 0; bx + block <= freshPixels.width(); bx += block) {
                // First index: 0 for the stored picture, 1 for the fresh one; second index: red,
                // green, blue. Summing before subtracting lets noise within a block cancel out.
                int sum[2][3] = {};
                for (int y = by; y < by + block; ++y)
                    for (int x = bx; x < bx + block; ++x) {
                        const QColor a = storedPixels.pixelColor(x, y);
                        const QColor b = freshPixels.pixelColor(x, y);
                        sum[0][0] += a.red(), sum[0][1] += a.green(), sum[0][2] += a.blue();
                        sum[1][0] += b.red(), sum[1][1] += b.green(), sum[1][2] += b.blue();
                    }
                int worst = 0;
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(sum[0][c] - sum[1][c]) / (block * block));
                // The worst channel decides, by its mean difference in whole numbers: sums 271
                // apart give 271 / 16 = 16 and pass, 272 apart give 17 and count as off.
                off += worst > 16;
                ++blocks;
            }
        // One block in a hundred may differ, rounded down: 12 of 1250, and none at all when there
        // are fewer than 100.
        EXPECT_LE(off, blocks / 100) << off << " of " << blocks << " blocks differ";
    }
}

TEST_F(SampleBook, PrintPdfPassesQpdf)
{
    if (QStandardPaths::findExecutable("qpdf").isEmpty())
        GTEST_SKIP() << "qpdf is not installed";
    ASSERT_TRUE(delegate.loadAlbumObject(sampleBookPath()));
    // The set-up cleared all settings, so these two are set here before the export.
    UserDefaults::standard().setObject("XMLFormatFilePath", "order/xmlformat.xml");
    UserDefaults::standard().setObject("OrderFormFilePath", "order/orderform.xml");
    const QString pdf = dir.file("sample.pdf");
    typed = {pdf};
    delegate.outputPdfTest(false);
    ASSERT_TRUE(QFileInfo::exists(pdf)) << messages.join(" | ").toStdString();
    // The delegate's workers are running by now: qpdf is spawned, never forked from this process.
    const lumora::testing::SpawnedToolResult check = lumora::testing::runSpawnedTool("qpdf", {"--check", pdf});
    // qpdf exits with 3 for mere warnings, so those fail the test too.
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
}

// The book keeps its own copy of a picture from the moment it is placed: the source photo can go
// before the save, and the saved book still shows the picture when it opens again.
TEST_F(SampleBook, APictureWhosePhotoWasDeletedBeforeTheSaveStaysInTheBook)
{
    const QString book = dir.file("book.kvd");
    // The save below writes to the path the book was opened from, hence a copy.
    ASSERT_TRUE(QFile::copy(sampleBookPath(), book));
    ASSERT_TRUE(delegate.loadAlbumObject(book)) << messages.join(" | ").toStdString();
    const QString photo = dir.file("photos/holiday.png");
    QDir().mkpath(dir.file("photos"));
    ASSERT_TRUE(lumora::testing::markerPicture({120, 80}).save(photo));
    KROPageObject* page = delegate.albumObject()->pageObjects()[1].get();
    std::shared_ptr<KROBoxObject> box(KROBoxObject::initWithImage(photo, false));
    // The same 3:2 shape as the 120 x 80 photo. The left edge at 20000 is also how the box is
    // found after reopening.
    box->setRect({20000, 20000, 60000, 40000});
    page->addObjectNotUpdate(box);
    EXPECT_NE(box->imagePath(), photo) << "the book uses its own copy";
    delegate.albumObject()->setEditedFlag();
    // Gone before the save, so neither the save nor the reopening can fall back on it.
    ASSERT_TRUE(QFile::remove(photo));

    ASSERT_TRUE(delegate.saveAlbumObject(false)) << messages.join(" | ").toStdString();
    ASSERT_TRUE(delegate.deleteAlbumObject());
    ASSERT_TRUE(delegate.loadAlbumObject(book));
    KROBoxObject* reopened = nullptr;
    for (KROObject* object : delegate.albumObject()->pageObjects()[1]->getObjectArray())
        if (auto* candidate = dynamic_cast<KROBoxObject*>(object);
            candidate && std::abs(candidate->getRect().minX() - 20000) < 1)
            reopened = candidate;
    ASSERT_TRUE(reopened);
    const QImage shown(reopened->imagePath());
    ASSERT_FALSE(shown.isNull()) << reopened->imagePath().toStdString();
    // A readable, upright marker shows that this is the photo's content and not just some loadable
    // image.
    EXPECT_TRUE(lumora::testing::readMarker(shown).upright) << lumora::testing::readMarker(shown).describe().toStdString();
}

// Each edit made in its own event is one step of the shown page: three moves, three undos from
// the tool button through the real main window, each going one move back, then redo forward.
TEST_F(SampleBook, EachEditIsOneUndoStepOfTheShownPage)
{
    const QString book = dir.file("book.kvd");
    ASSERT_TRUE(QFile::copy(sampleBookPath(), book));
    ASSERT_TRUE(delegate.loadAlbumObject(book)) << messages.join(" | ").toStdString();
    // Built only if loading the book has not already done so.
    if (!delegate.mainWindowCtrl())
        delegate.buildMainWindow();
    qint64 pageIndex = -1;
    KROObject* box = firstPictureBox(*delegate.albumObject(), &pageIndex);
    ASSERT_TRUE(box);
    KROPageObject* page = delegate.albumObject()->pageObjects()[size_t(pageIndex)].get();
    // Undo acts on the shown page, so the page with the box must be the one shown.
    delegate.mainWindowCtrl()->setPageObject(page);
    QApplication::processEvents();
    // Holds the start and the place after each move, four entries in all, read from the box rather
    // than calculated.
    std::vector<double> positions{box->getRect().minX()};
    for (int i = 0; i < 3; ++i) {
        page->moveObjectWithDiffMoveImageRegistUndo({box}, {1000, 0}, false, true);
        positions.push_back(box->getRect().minX());
        QApplication::processEvents(); // the end of the event that made the edit
    }
    // The first undo (i = 3) must return to entry 2 and the third (i = 1) to entry 0, the start.
    // The message counts them as 1 to 3.
    for (int i = 3; i > 0; --i) {
        NotificationCenter::defaultCenter().post(QStringLiteral("TOOLUNDO"));
        QApplication::processEvents();
        EXPECT_NEAR(box->getRect().minX(), positions[size_t(i - 1)], 1e-3) << "undo " << 4 - i;
    }
    NotificationCenter::defaultCenter().post(QStringLiteral("TOOLREDO"));
    QApplication::processEvents();
    // All three moves were undone, so one redo leads to the place after the first move.
    EXPECT_NEAR(box->getRect().minX(), positions[1], 1e-3);
}

} // namespace
