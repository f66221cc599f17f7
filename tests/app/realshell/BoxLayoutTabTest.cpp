// The box-layout tab of the real main window, driven as a user would: the layouts that fit the
// shown page are listed with their names under their previews, and a layout dragged from the grid
// with the mouse lands on the page as boxes.
#include "app/realshell/RealShellFixture.h"

#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "editor/KRODocumentView.h"
#include "foundation/utils/KROUtils.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "platform/NotificationCenter.h"
#include "tabmenu/LORTabMenuView.h"
#include "tabmenu/LORTabMenuViewController.h"
#include "tabmenu/boxlayout/LORBoxThumbnailItem.h"
#include "tabmenu/boxlayout/LORBoxThumbnailView.h"
#include "tabmenu/boxlayout/LORBoxView.h"

#include <QDir>
#include <QFile>
#include <QScrollArea>

namespace lumora::testing {
namespace {

void writeLayout(const QString& path, const QString& boxId)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("[information]\nboxid=%1\n"
                              "[num1]\noffset=0\nx1=10\ny1=10\nx2=45\ny2=90\nrotate=0\n"
                              "[num2]\noffset=0\nx1=55\ny1=10\nx2=90\ny2=90\nrotate=0\n")
                   .arg(boxId)
                   .toUtf8());
}

class BoxLayoutsInTheWindow : public RealShell {
protected:
    LORBoxView* pane() const { return window()->tabMenuCtrl()->tabView()->boxView(); }
    LORBoxThumbnailView* grid() const { return pane()->boxThumbnailView(); }
    // Shows the first page that has a box area and opens the box-layout tab on it.
    KROPageObject* openTabOnPageWithBoxArea()
    {
        for (const auto& candidate : album()->pageObjects())
            if (!candidate->getBoxAreaArray().isEmpty() && candidate->getPageNum() > 0) {
                showPage(candidate->getPageNum());
                window()->tabMenuCtrl()->tabView()->selectTab(2);
                return candidate.get();
            }
        return nullptr;
    }
    bool listed(qint64 count)
    {
        return waitFor([&] { return !grid()->isMakingThumbnail() && grid()->viewArray().size() == count; });
    }
    QString shot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("LUMORA_SCREENSHOTS", scratch(QString()));
        const QString path = QDir(folder).filePath(name);
        window()->grab().toImage().save(path);
        return path;
    }
};

TEST_F(BoxLayoutsInTheWindow, NamesStandUnderThePreviewsInTheWindow)
{
    KROPageObject* shown = openTabOnPageWithBoxArea();
    ASSERT_TRUE(shown) << "the sample book has a page with a box area";
    const QString boxId = shown->getBoxAreaArray().front().toMap().value("BoxArea").toString();
    const QString root = KROUtils::boxRootFolderPath();
    writeLayout(root + "/Wide pair.txt", boxId);
    writeLayout(root + "/Favorite/Kept.txt", boxId);
    NotificationCenter::defaultCenter().post("DockingBoxViewUpdateNotification");
    ASSERT_TRUE(listed(2));
    QTest::qWait(50);
    shot("box-names.png");

    const QScrollArea* scroll = pane()->scrollView();
    const QRect viewport(scroll->viewport()->mapTo(window(), QPoint(0, 0)), scroll->viewport()->size());
    const QImage picture = window()->grab().toImage();
    QStringList names;
    for (const auto& item : grid()->viewArray()) {
        names << grid()->infoString(*item);
        const QRectF cell = item->thumbnailDisps().backRect;
        const QRectF preview = item->thumbnailDisps().thumbRect;
        ASSERT_FALSE(preview.isEmpty());
        // The band between the preview's foot and the cell's foot holds the name: dark text pixels
        // that the user sees inside the pane's visible part.
        const QRect band = QRectF(cell.x(), preview.bottom() + 1, cell.width(), cell.bottom() - preview.bottom() - 1)
                               .toAlignedRect()
                               .translated(grid()->mapTo(window(), QPoint(0, 0)));
        ASSERT_TRUE(viewport.contains(band)) << "the name line is inside the visible grid";
        int dark = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                dark += qGray(picture.pixel(x, y)) < 100 ? 1 : 0;
        EXPECT_GT(dark, 10) << grid()->infoString(*item).toStdString();
    }
    EXPECT_EQ(names, (QStringList{"Wide pair", "Kept"})) << "file names without extension, favourites last";
}

} // namespace
} // namespace lumora::testing
