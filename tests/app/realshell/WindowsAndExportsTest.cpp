// The application's windows and page exports in the real application: preferences, about, book
// properties, page-data export that opens again, and JPEG export of every page.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/infobar/AppInfoView.h"
#include "app/infobar/AppInfoViewController.h"
#include "app/infobar/NewsWindowController.h"
#include "app/preferences/LORConfigurationController.h"
#include "foundation/controls/TextFieldEx.h"
#include "app/realshell/RealShellFixture.h"
#include "app/windows/KROAboutPanelController.h"
#include "editor/KRODocumentView.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "objects/KROObject.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "project/dialogs/KROOpenSaveWindowController.h"
#include "project/dialogs/KROProjectPropertyPanelController.h"

#include "support/MarkerPicture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>

#include <algorithm>

using namespace lumora;
using namespace lumora::testing;

namespace {

// Opens the application's windows from its menus and exports pages to disk, then checks what a
// user would get: a visible window, page data that loads again, a readable JPEG for each page. A
// modal window has to be answered while the menu call is still running, so each test registers its
// answer with whenModal, or fills panelAnswers, before it triggers the menu. Results that arrive
// later, such as written files or the news, are polled with waitFor. Two fixtures set their flags
// in the constructor, which GoogleTest runs before SetUp.
class Windows : public RealShell {};

// Test mode is on for the JPEG export, whose menu item, menu 4 tag 0, must be visible before it is
// chosen.
class TestModeExports : public RealShell {
protected:
    TestModeExports() { startsInTestMode_ = true; }
};

// The run's own folder as the one the file dialog remembers, so it proposes names there.
void rememberFolder(const QString& folder)
{
    QDir().mkpath(folder);
    // Has to be stored before the dialog is opened, since it is the dialog's own key for its last
    // folder.
    UserDefaults::standard().setObject(KROOpenSaveWindowController::kDefaultOpenSaveDirPath, folder);
}

} // namespace

TEST_F(Windows, PreferencesAboutAndBookPropertiesOpen)
{
    bool preferences = false;
    // The flag is set inside the answer, before Cancel closes the window, and is checked right
    // after choose() returns.
    whenModal<LORConfigurationController>([&](LORConfigurationController* window) {
        preferences = window->isVisible();
        window->pushCancelButton();
    });
    ASSERT_TRUE(choose(0, 1));
    EXPECT_TRUE(preferences);

    ASSERT_TRUE(choose(0, 0));
    // The About panel is not answered through whenModal; it is found among the top-level windows
    // by its localized title and hidden afterwards, so that it does not stay up during the next
    // step.
    EXPECT_TRUE(waitFor([] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == localizedString(QStringLiteral("STR_ABOUT_TITLE_MAC")))
                return true;
        return false;
    }));
    KROAboutPanelController::sharedInstance().hidePanel();

    bool property = false;
    whenModal<KROProjectPropertyPanelController>([&](KROProjectPropertyPanelController* panel) {
        property = panel->isVisible();
        panel->cancelButtonClicked();
    });
    ASSERT_TRUE(choose(1, 7));
    EXPECT_TRUE(property);
}

TEST_F(Windows, CtrlCommaOpensThePreferences)
{
    bool preferences = false;
    whenModal<LORConfigurationController>([&](LORConfigurationController* window) {
        preferences = true;
        window->pushCancelButton();
    });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // The flag is waited for here, as the key may return before the window has come up.
    EXPECT_TRUE(waitFor([&] { return preferences; }, 120000));
}

TEST_F(Windows, ExportedPageDataOpensAgainInAnotherPage)
{
    showPage(1);
    KROPageObject* source = page();
    ASSERT_NE(source, nullptr);
    const qsizetype objects = qsizetype(source->getObjectArray().size());
    // An empty page would make the comparison of counts at the end meaningless.
    ASSERT_GT(objects, 0);
    const QString file = scratch(QStringLiteral("page.kvp"));
    panelAnswers = {file};
    ASSERT_TRUE(choose(1, 13));
    // Waits for content, not just for the name: the size is 0 both for a missing file and for one
    // just created.
    ASSERT_TRUE(waitFor([&] { return QFileInfo(file).size() > 0; })) << messages.join(" | ").toStdString();

    // Another inner page of the same layout, holding other objects (the cover's layout differs).
    showPage(3);
    ASSERT_NE(page(), source);
    // The target must start with another number of objects, or the wait below would be satisfied
    // before the import had done anything.
    ASSERT_NE(qsizetype(page()->getObjectArray().size()), objects);
    panelAnswers = {file};
    ASSERT_TRUE(choose(1, 14));
    ASSERT_TRUE(waitFor([&] { return qsizetype(page()->getObjectArray().size()) == objects; }))
        << page()->getObjectArray().size() << " " << messages.join(" | ").toStdString();
}

TEST_F(TestModeExports, AllPagesBecomeOneJpegEachWithTheMarkerUpright)
{
    const QString folder = scratch(QStringLiteral("jpegs"));
    rememberFolder(folder);
    QString chosen;
    whenModal<KROOpenSaveWindowController>([&](KROOpenSaveWindowController* dialog) {
        dialog->clickOkButton();
        // Read after OK, when the choice is made. It stays empty if the dialog did not come up,
        // which is asserted later.
        chosen = dialog->selectPath();
    });
    // A marker picture on the cover, whole inside its box.
    KROPageObject& cover = *album()->pageObjects()[0];
    const QString marker = scratch(QStringLiteral("marker.png"));
    ASSERT_TRUE(markerPicture({300, 200}).save(marker, "PNG"));
    // The objects from before the drop, kept so that the new box can be recognised as the one
    // pointer not among them.
    const std::vector<KROObject*> before = cover.getObjectArray();
    const gfx::Rect layer = cover.getLayerRect();
    int status = -1;
    // The drop takes a point of the view, so the point is worked out on the layer and converted:
    // the middle across, and a fifth of the height in from maxY. On a layer from 0 to 500 that is
    // y = 400.
    cover.DropBoxImageForThumbnail({marker}, cover.getViewPointFromLayerPoint({layer.midX(), layer.maxY() - layer.height() * 0.2}),
                                   false, &status);
    KROObject* markerBox = nullptr;
    for (KROObject* object : cover.getObjectArray())
        if (std::find(before.begin(), before.end(), object) == before.end())
            markerBox = object;
    ASSERT_NE(markerBox, nullptr);
    ASSERT_TRUE(menuItem(4, 0)->isVisible());
    ASSERT_TRUE(choose(4, 0));
    ASSERT_FALSE(chosen.isEmpty()) << messages.join(" | ").toStdString();
    const qsizetype pages = qsizetype(album()->pageObjects().size());
    QStringList written;
    // The folder is listed again on each poll until it holds as many JPEGs as the book has pages.
    ASSERT_TRUE(waitFor([&] {
        written = QDir(chosen).entryList({QStringLiteral("*.jpg")}, QDir::Files);
        return written.size() == pages;
    })) << written.join(",").toStdString() << " in " << chosen.toStdString();
    for (const auto& bookPage : album()->pageObjects()) {
        const QImage image(QDir(chosen).filePath(bookPage->getIOFileName() + QStringLiteral(".jpg")));
        ASSERT_FALSE(image.isNull()) << bookPage->getIOFileName().toStdString();
    }
    // The cover's marker is upright where its box stands.
    const QImage coverJpeg(QDir(chosen).filePath(cover.getIOFileName() + QStringLiteral(".jpg")));
    // Pixels of the JPEG per unit of the layer: 1000 pixels for a width of 500 give 2.
    const double scale = coverJpeg.width() / layer.width();
    const gfx::Rect r = markerBox->getRect();
    // The box is taken relative to the layer's origin, scaled, and widened by 4 pixels on each
    // side, hence the 8 in the sizes. At scale 2, a box starting 50 in and 100 wide gives a left
    // edge of 96 and a width of 208.
    const QRect within(int((r.minX() - layer.minX()) * scale) - 4, int((r.minY() - layer.minY()) * scale) - 4,
                       int(r.width() * scale) + 8, int(r.height() * scale) + 8);
    const MarkerReading reading = readMarker(coverJpeg, within);
    EXPECT_TRUE(reading.upright) << reading.describe().toStdString();
}

namespace {

// The news comes up by itself while the book opens, so its answer is registered in the constructor
// and not in the test body. The title is copied before the window is closed.
class NewsOnOpening : public RealShell {
protected:
    NewsOnOpening()
    {
        showsNewsOnOpening_ = true;
        whenModal<NewsWindowController>([this](NewsWindowController* news) {
            newsTitle = news->titleLabel()->text();
            news->checkBox()->setChecked(true);
            news->clickCloseButton();
        });
    }
    // Empty until the news window has been answered; the test waits on that.
    QString newsTitle;
};

} // namespace

TEST_F(NewsOnOpening, TheServicesNewsComesUpOnceTheBookIsShownAndTheShipDateFollows)
{
    // The news is asked off the main thread: it comes up once it has arrived.
    ASSERT_TRUE(waitFor([this] { return !newsTitle.isEmpty(); }));
    EXPECT_EQ(newsTitle, QStringLiteral("News from the sample print service"));
    // The box ticked: not after the next opening.
    EXPECT_TRUE(NewsWindowController::isNonDisplayNews());
    EXPECT_TRUE(delegate().isShipDateTimerRunning());
    EXPECT_TRUE(waitFor([] { return !AppInfoViewController::sharedInstance().view()->shipDateLabel()->text().isEmpty(); }, 120000));
}
