// The page's own menus in the real application: a page's boxes saved as a box layout through the
// box-output window and its name dialog, and the tool bar's picture optimisation.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/realshell/RealShellFixture.h"
#include "app/toolbar/LORToolButtonsView.h"
#include "app/toolbar/ToolButtonsViewController.h"
#include "app/windows/GeneralEnterWindow.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "objects/KROBoxTemplate.h"
#include "output/box/BoxOutputWindowController.h"

#include "support/MarkerPicture.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

using namespace lumora;
using namespace lumora::testing;

namespace {

// Drives windows that open on top of each other. The answer to a window is registered with
// whenModal before the action that opens it, and the answer to an inner window from within the
// answer to the outer one.
class PageMenus : public RealShell {
protected:
    // Types the name into the next name dialog and presses its OK, as a user would.
    void answerNameDialog(const QString& name, bool* shown)
    {
        // The name is captured by value because the answer runs after this call has returned; the
        // flag is written through its pointer, so the caller must keep it alive until then.
        whenModal<GeneralEnterWindow>([name, shown](GeneralEnterWindow* window) {
            *shown = true;
            // Replaces whatever the dialog proposes as a whole, without key events.
            window->valueText()->setText(name);
            window->okButton()->click();
        });
    }

    // The image boxes of the page.
    static qsizetype imageBoxes(const KROPageObject& page)
    {
        // Held in a local so that both iterators belong to the same vector. The cast gives null
        // for other objects, which counts as no match.
        const std::vector<KROObject*> objects = page.getObjectArray();
        return std::count_if(objects.begin(), objects.end(), [](KROObject* o) { return dynamic_cast<KROBoxObject*>(o); });
    }
};

} // namespace

TEST_F(PageMenus, SaveAsBoxLayoutWritesTheNamedFileWithThePagesBoxes)
{
    showPage(1);
    // The layout file is later expected to hold at least two boxes, so the page must have them to
    // begin with.
    ASSERT_GE(imageBoxes(*page()), 2);
    QString folder;
    QVariantMap shownLayout;
    bool nameAsked = false;
    bool closed = false;
    whenModal<BoxOutputWindowController>([&](BoxOutputWindowController* dialog) {
        // Folder and layout are read while the window is open, to be compared with the file after
        // it has closed.
        folder = dialog->selectCategoryPath();
        shownLayout = dialog->boxInfoDict();
        ASSERT_TRUE(dialog->okEnabled());
        // Registered before OK is pressed, as pressing OK brings up the name dialog.
        answerNameDialog(QStringLiteral("two pictures"), &nameAsked);
        // Pressed once this answer has returned, so the name dialog is answered in turn.
        QTimer::singleShot(0, dialog, [&, dialog] {
            dialog->okInBoxOutputWin();
            // Stays false if the window is still shown after OK, and the wait below then fails
            // with the messages collected so far.
            closed = !dialog->isVisible();
        });
    });
    ASSERT_TRUE(choose(1, 17));
    ASSERT_TRUE(waitFor([&] { return closed; })) << messages.join(" | ").toStdString();
    EXPECT_TRUE(nameAsked);
    ASSERT_FALSE(folder.isEmpty());
    const QString file = QDir(folder).filePath(QStringLiteral("two pictures.txt"));
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString() << " " << messages.join(" | ").toStdString();
    const std::optional<QVariantMap> written = KROBoxTemplate::readBoxTemplateFile(file);
    ASSERT_TRUE(written.has_value());
    // Reading the file back must give exactly the layout the window showed, with no key lost or
    // changed in type by the text format.
    EXPECT_EQ(*written, shownLayout);
    qsizetype boxes = 0;
    // Counts the entries whose keys begin with "num" and passes over the others.
    for (auto it = written->begin(); it != written->end(); ++it)
        boxes += it.key().startsWith(QStringLiteral("num")) ? 1 : 0;
    EXPECT_GE(boxes, 2) << QStringList(written->keys()).join(",").toStdString();
}

TEST_F(PageMenus, AnInvalidLayoutNameKeepsTheNameDialogOpenAndWritesNothing)
{
    showPage(1);
    QString folder;
    bool refused = false;
    whenModal<BoxOutputWindowController>([&](BoxOutputWindowController* dialog) {
        folder = dialog->selectCategoryPath();
        whenModal<GeneralEnterWindow>([&](GeneralEnterWindow* window) {
            // A slash would separate folders in a path, so it cannot be part of the file's name.
            window->valueText()->setText(QStringLiteral("a/b"));
            window->okButton()->click();
            // Read between OK and Cancel: a dialog still visible after OK has refused the name.
            // Cancel then closes it, since the refusal leaves it open.
            refused = window->isVisible();
            window->cancelButton()->click();
        });
        QTimer::singleShot(0, dialog, [dialog] {
            // The layout window is cancelled after its OK, because without an accepted name it
            // would stay open.
            dialog->okInBoxOutputWin();
            dialog->cancelInBoxOutputWin();
        });
    });
    ASSERT_TRUE(choose(1, 17));
    ASSERT_TRUE(waitFor([&] { return refused; }));
    EXPECT_TRUE(refused) << "a name with a slash is refused";
    // This relies on the category folder holding no text file before the test.
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files).isEmpty());
    EXPECT_FALSE(messages.isEmpty());
}

TEST_F(PageMenus, OptimisationGivesABoxAnUprightSmallerCopyAndKeepsTheUsersFile)
{
    showPage(3);
    KROPageObject& target = *page();
    // A large turned marker photo (EXIF orientation 6) shown small on the page.
    const QString photo = writeOrientedMarker(scratch(QStringLiteral("photo.jpg")), 6, {2400, 1600});
    ASSERT_FALSE(photo.isEmpty());
    // The bytes are taken before the picture is placed, for the comparison at the end.
    const QByteArray original = [&] {
        QFile f(photo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The objects present before the drop; the new box is found as the one missing from this list.
    const std::vector<KROObject*> before = target.getObjectArray();
    const gfx::Rect layer = target.getLayerRect();
    int status = -1;
    // The drop takes a point in view coordinates, so the middle of the layer is converted first.
    target.DropBoxImageForThumbnail({photo}, target.getViewPointFromLayerPoint({layer.midX(), layer.midY()}), false, &status);
    KROBoxObject* box = nullptr;
    // A new object that is no image box gives null and stops the test at the ASSERT.
    for (KROObject* object : target.getObjectArray())
        if (std::find(before.begin(), before.end(), object) == before.end())
            box = dynamic_cast<KROBoxObject*>(object);
    ASSERT_NE(box, nullptr);
    // The box is 0.15 by 0.1 of the layer's width, a ratio of 3 to 2 like the 2400 by 1600 photo,
    // and small enough on the page for a reduced copy to do.
    box->setRect({layer.minX() + layer.width() * 0.1, layer.minY() + layer.height() * 0.1, layer.width() * 0.15,
                  layer.width() * 0.1});
    box->fitImageToBox();
    // Read once the box has its final size; the wait below takes a path different from this one as
    // the sign that the run has reached the box.
    const QString shown = box->imagePath();
    // Chosen on the page, as a user would before reaching for the tool bar.
    const gfx::Rect at = target.getViewRectFromLayerRect(box->getRect());
    click(QPointF(at.midX(), at.midY()));

    MouseOverButton* optimise = ToolButtonsViewController::sharedInstance().view()->button(9);
    ASSERT_NE(optimise, nullptr);
    ASSERT_TRUE(optimise->isEnabled()) << "a page with pictures can be optimised";
    // The question before the run and the closing message are message boxes answered with OK.
    optimise->click();
    ASSERT_TRUE(waitFor([&] { return box->imagePath() != shown; })) << messages.join(" | ").toStdString();

    const QString reduced = box->imagePath();
    EXPECT_TRUE(reduced.startsWith(KROUtilsPaths::appUserRootFolderPath() + QStringLiteral("/cache/")))
        << reduced.toStdString();
    QImageReader reader(reduced);
    // Applies an orientation tag while reading, so the test holds whether the copy has turned
    // pixels or still carries the tag. It has to be set before the read.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    ASSERT_FALSE(picture.isNull()) << reduced.toStdString();
    EXPECT_LT(picture.width(), 2400);
    EXPECT_GT(picture.width(), picture.height()) << "landscape as it is shown";
    // Width and height alone would not notice a picture turned by 180 degrees; the marker's
    // corners do.
    const MarkerReading reading = readMarker(picture);
    EXPECT_TRUE(reading.upright) << reading.describe().toStdString();
    // The user's own file is left as it was.
    QFile f(photo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original);
}
