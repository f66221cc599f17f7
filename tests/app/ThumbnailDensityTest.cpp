// The thumbnail grids on screens of either density: the suite runs these cases at device pixel
// ratio 1 and, as app_tests_ratio2, at ratio 2 (QT_SCALE_FACTOR=2).
#include "foundation/thumbnails/BaseThumbnailView.h"
#include "foundation/thumbnails/LORPageThumbnailItem.h"
#include "materials/data/LORGroupManager.h"
#include "materials/data/LORMaterialData.h"
#include "materials/data/LORMaterialList.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/data/LORMaterialPaths.h"
#include "materials/data/LORTemplateGroupData.h"
#include "materials/grid/LORTabMenuThumbnailView.h"
#include "materials/template/LORNewTempalteThumbItem.h"
#include "materials/template/LORTemplateThumbnailItem.h"
#include "materials/template/LORTemplateThumbnailView.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtils.h"
#include "model/page/KROPageObject.h"
#include "platform/MainThread.h"
#include "platform/gfx/Image.h"
#include "product/steps/NewTemplateThumbnailView.h"
#include "project/dialogs/KROOpenSaveThumbnailView.h"
#include "tabmenu/LORPageThumbnailView.h"
#include "tabmenu/boxlayout/BoxLayoutTestSupport.h"
#include "tabmenu/boxlayout/LORBoxThumbnailItem.h"
#include "tabmenu/boxlayout/LORBoxThumbnailView.h"

#include "support/ClosingProgressRun.h"
#include "support/SpinUntil.h"
#include "support/TestShots.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

using lumora::testing::spinUntil;

int grey(QRgb pixel) { return qGray(pixel); }

bool isRed(const QColor& c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; }

// The mean squared difference of neighbouring pixels across a row: a sharp edge counts fully, an
// edge blurred over two pixels half.
double edgeEnergy(const QImage& image)
{
    double sum = 0;
    qint64 pairs = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x + 1 < image.width(); ++x, ++pairs) {
            const double d = grey(image.pixel(x, y)) - grey(image.pixel(x + 1, y));
            sum += d * d;
        }
    return pairs ? sum / double(pairs) : 0;
}

// A picture of four-pixel checks with a red top-left corner.
QImage checksPicture(QSize size)
{
    QImage checks(size, QImage::Format_RGB32);
    for (int y = 0; y < checks.height(); ++y)
        for (int x = 0; x < checks.width(); ++x)
            checks.setPixel(x, y, (x / 4 + y / 4) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    for (int y = 0; y < size.height() / 6; ++y)
        for (int x = 0; x < size.width() / 6; ++x)
            checks.setPixel(x, y, qRgb(255, 0, 0));
    return checks;
}

// A grid on screen and where it shows the marker: the picture it draws from and, where the grid
// shows a picture of ours, that picture at a high resolution.
struct Shown {
    std::unique_ptr<QWidget> keep;
    QWidget* grid = nullptr;
    QRectF picture;
    QImage drawnFrom;
    QImage source;
    bool boxMarker = false; // a layout preview: the box at the top left, white ground elsewhere
};

struct Folder {
    QTemporaryDir dir;
    QString checks;
    Folder()
    {
        checks = dir.filePath(QStringLiteral("checks.png"));
        checksPicture({480, 360}).save(checks);
    }
};

std::unique_ptr<QScrollArea> scrolled(QWidget* grid, QSize size)
{
    auto scroll = std::make_unique<QScrollArea>();
    scroll->setWidget(grid);
    scroll->resize(size);
    scroll->show();
    return scroll;
}

// Waits for a template grid's one item to be made, puts the cache back as it was (`restore`),
// and takes what the drawn cell shows.
template <typename Grid>
void takeTheOneTemplateItem(Grid* grid, const Folder& folder, const std::function<void()>& restore, Shown& shown)
{
    EXPECT_TRUE(spinUntil([&] {
        const auto items = grid->templateItems();
        return items.size() == 1 && items[0]->isMakeThumbnail() && !grid->isMakingThumbnail();
    }));
    restore();
    if (grid->templateItems().size() != 1)
        return;
    grid->repaint();
    const auto item = grid->templateItems().front();
    shown.picture = item->thumbnailDisps().thumbRect;
    shown.drawnFrom = item->smallThumbCGImage();
    shown.source = QImage(folder.checks);
}

Shown openSaveGrid(const Folder& folder)
{
    Shown shown;
    auto* grid = new KROOpenSaveThumbnailView;
    grid->setType(0);
    shown.keep = scrolled(grid, {500, 400});
    shown.grid = grid;
    grid->makeBackgroundImageArray(folder.dir.path(), true);
    EXPECT_TRUE(spinUntil([&] {
        return grid->viewArray().size() == 1 && !grid->isMakingThumbnail() &&
               !grid->viewArray().first()->smallThumbCGImage().isNull();
    }));
    if (grid->viewArray().size() != 1)
        return shown;
    grid->repaint();
    const auto item = grid->viewArray().first();
    shown.picture = item->thumbnailDisps().thumbRect.translated(0, -double(KROOpenSaveThumbnailView::kInfoLineHeight));
    shown.drawnFrom = item->smallThumbCGImage();
    shown.source = QImage(folder.checks);
    return shown;
}

Shown templateGrid(const Folder& folder)
{
    Shown shown;
    const QString name = QStringLiteral("t.lortemplate");
    const QVariantMap before = LORMaterialManager::cacheMaterialInfo();
    EXPECT_TRUE(LORMaterialManager::writeCacheMaterialInfo(
        {{LORMaterialPaths::cacheEntryKey(LORMaterialKind::kTemplate, name),
          QVariantMap{{QStringLiteral("thumbnailPath"), folder.checks},
                      {QStringLiteral("dataPath"), folder.dir.filePath(name)}}}}));
    auto material = std::make_shared<LORMaterialData>();
    material->setMaterialName(name);
    material->setIndex(0);
    auto list = std::make_shared<LORMaterialList>();
    list->setMaterialDataDic({{name, material}});
    auto* grid = new LORTemplateThumbnailView(QSize(430, 600));
    shown.keep = scrolled(grid, {430, 600});
    shown.grid = grid;
    grid->resize(430, 600);
    grid->setMaterialList(list);
    grid->relist();
    // The listing read the record: the suite's other tests find the cache as it was.
    takeTheOneTemplateItem(grid, folder, [&] { LORMaterialManager::writeCacheMaterialInfo(before); }, shown);
    return shown;
}

Shown newBookTemplateGrid(const Folder& folder)
{
    Shown shown;
    const QVariantMap before = LORGroupManager::cacheTemplateGroupInfo();
    EXPECT_TRUE(LORGroupManager::writeCacheTemplateGroupInfo(
        {{QStringLiteral("g1"), QVariantMap{{QStringLiteral("thumbnailPath"), folder.checks}}}}));
    auto group = std::make_shared<LORTemplateGroupData>();
    group->setGroupID(QStringLiteral("g1"));
    group->setGroupName(QStringLiteral("Group"));
    auto* grid = new NewTemplateThumbnailView(QSize(1210, 590));
    shown.keep = scrolled(grid, {1210, 590});
    shown.grid = grid;
    grid->setGroupListArray({group});
    grid->relist();
    takeTheOneTemplateItem(grid, folder, [&] { LORGroupManager::writeCacheTemplateGroupInfo(before); }, shown);
    return shown;
}

// A page of 1000 x 800 pixels in vertical stripes of five pixels, its top-left corner red.
std::unique_ptr<KROPageObject> stripedPage()
{
    QVariantList areas;
    std::vector<std::unique_ptr<ColorRGB>> colours;
    for (int x = 0; x < 1000; x += 10) {
        areas.append(QStringLiteral("{{%1, 0}, {5, 800}}").arg(x));
        colours.push_back(ColorRGB::blackColorRGB());
    }
    areas.append(QStringLiteral("{{0, 0}, {160, 130}}"));
    colours.push_back(ColorRGB::colorRGBWithRed(255, 0, 0));
    const QVariantMap info{
        {"WhiteBase", QVariantMap{{"Size", "{1000, 800}"}, {"DPI", "254"}, {"OriginCoord", "{0, 0}"}}},
        {"FillArea", areas},
        {"DataFile_ID", "inner"},
        {"Document_Name", "Page"}};
    auto page = std::make_unique<KROPageObject>(0, info, nullptr, false);
    page->setBackColorArray(colours);
    page->setThumbnailData();
    return page;
}

struct PageHolder : QScrollArea {
    std::unique_ptr<KROPageObject> page = stripedPage();
};

// The page list's item of the page: its stored thumbnail, no drawing for the screen yet.
std::shared_ptr<LORPageThumbnailItem> pageItem(KROPageObject& page)
{
    auto item = std::make_shared<LORPageThumbnailItem>();
    EXPECT_TRUE(page.thumbnailData());
    if (page.thumbnailData())
        item->setThumbnailImage(page.thumbnailData()->toQImage().copy());
    item->setSourcePage(&page);
    item->setWidth(300);
    item->setHeight(240);
    return item;
}

// The page list at three times its usual cell size, where the stored 200-pixel page is enlarged
// even on a plain screen: shown, with the one item of the holder's page.
std::shared_ptr<LORPageThumbnailItem> showPageList(PageHolder& holder, LORPageThumbnailView* grid)
{
    KROPageObject* page = holder.page.get();
    grid->setThumbnailSize(QSizeF(300, 300));
    grid->setPageLookup([page](const void* wanted) { return wanted == page ? page : nullptr; });
    holder.setWidget(grid);
    holder.resize(600, 400);
    holder.show();
    grid->createAllPageImageMaking(nullptr);
    std::shared_ptr<LORPageThumbnailItem> item = pageItem(*page);
    grid->thumbnailArray().append(item);
    grid->makeThumbnailViewArray();
    grid->setRelatedDispArg(true);
    return item;
}

Shown pageList(const Folder&)
{
    Shown shown;
    auto holder = std::make_unique<PageHolder>();
    KROPageObject* page = holder->page.get();
    auto* grid = new LORPageThumbnailView;
    shown.grid = grid;
    const std::shared_ptr<LORPageThumbnailItem> item = showPageList(*holder, grid);
    // Painted in view, the page is drawn for the screen after the paint.
    const bool dense = grid->devicePixelRatioF() > 1;
    EXPECT_TRUE(spinUntil([&] {
        grid->repaint();
        return !dense || (!grid->isDrawingPages() && !item->devicePageImage().isNull());
    }));
    grid->repaint();
    shown.picture = item->thumbnailDisps().thumbRect;
    shown.drawnFrom = grid->devicePixelRatioF() > 1 ? item->devicePageImage() : item->thumbnailImage();
    const QSize big = (shown.picture.size() * 4).toSize();
    if (const auto drawn = page->thumbnailImageInRect(gfx::Rect(0, 0, big.width(), big.height())))
        shown.source = drawn->toQImage().copy();
    shown.keep = std::move(holder);
    return shown;
}

struct BoxHolder : QScrollArea {
    QString root = KROUtils::boxRootFolderPath();
    ~BoxHolder() override { QDir(root).removeRecursively(); }
};

Shown boxLayoutGrid(const Folder&)
{
    Shown shown;
    auto holder = std::make_unique<BoxHolder>();
    QDir(holder->root).removeRecursively();
    lumora::testing::writeLayout(holder->root + "/a.txt", "1", {{5, 5, 40, 40}});
    auto* grid = new LORBoxThumbnailView;
    holder->setWidget(grid);
    holder->resize(600, 400);
    holder->show();
    shown.grid = grid;
    grid->setUserDataFlag(true);
    grid->setPageProvider([](qint64) -> std::optional<BoxLayoutPage> {
        return lumora::testing::layoutPage(lumora::testing::boxAreas("1", 0, 0, 1000, 800), {1000, 800});
    });
    grid->setActivePageNum(0);
    grid->makeBackgroundImageArray(holder->root, true);
    EXPECT_TRUE(spinUntil([&] { return !grid->isMakingThumbnail() && grid->activePageThumbnailArray().size() == 1; }));
    if (grid->activePageThumbnailArray().size() != 1)
        return shown;
    grid->repaint();
    const auto item = grid->activePageThumbnailArray().front();
    shown.picture = grid->previewRect(item->thumbnailDisps().backRect, *item).adjusted(1, 1, -1, -1);
    shown.drawnFrom = item->layoutBox()->layoutBoxImage();
    shown.boxMarker = true;
    shown.keep = std::move(holder);
    return shown;
}

} // namespace

// A picture of one-pixel checks with a red top-left corner, 200 pixels square: the device size of
// the grid's 100 x 100 thumbnail rectangle at ratio 2. At that ratio the thumbnail is made with
// twice the pixels and the drawn cell shows the checks on the device pixels, upright (a thumbnail
// of the logical size enlarged would blur them to grey); at ratio 1 it is made as it always was.
TEST(ThumbnailDensity, TheCellShowsThePictureOnTheScreensPixels)
{
    QTemporaryDir folder;
    QImage checks(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < checks.height(); ++y)
        for (int x = 0; x < checks.width(); ++x)
            checks.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            checks.setPixel(x, y, qRgb(255, 0, 0));
    ASSERT_TRUE(checks.save(folder.filePath(QStringLiteral("checks.png"))));

    QScrollArea scroll;
    auto* grid = new BaseThumbnailView;
    scroll.setWidget(grid);
    scroll.resize(400, 300);
    scroll.show();
    grid->makeBackgroundImageArray(folder.path(), true);
    ASSERT_TRUE(spinUntil([&] {
        return grid->viewArray().size() == 1 && !grid->isMakingThumbnail() &&
               !grid->viewArray().first()->smallThumbCGImage().isNull();
    }));
    const qreal ratio = grid->devicePixelRatioF();
    ASSERT_EQ(grid->thumbnailRatio(), ratio);
    const auto item = grid->viewArray().first();
    const QImage thumbnail = item->smallThumbCGImage();
    EXPECT_EQ(thumbnail.devicePixelRatio(), ratio);
    EXPECT_EQ(thumbnail.width(), std::min(200, int(160 * ratio))) << "160 logical pixels, never more than the picture";

    const QImage shot = grid->grab().toImage();
    shot.save(lumora::testing::shotPath(QStringLiteral("thumbnails/density-%1.png").arg(ratio)));
    ASSERT_EQ(shot.size(), (QSizeF(grid->size()) * ratio).toSize());
    const QRectF thumb = item->thumbnailDisps().thumbRect.translated(0, -18);
    ASSERT_EQ(thumb.size(), QSizeF(100, 100));
    const QRect device((thumb.topLeft() * ratio).toPoint(), (thumb.size() * ratio).toSize());
    const auto isRed = [&](int x, int y) {
        const QColor c = shot.pixelColor(x, y);
        return c.red() > 200 && c.green() < 80 && c.blue() < 80;
    };
    EXPECT_TRUE(isRed(device.left() + 3, device.top() + 3)) << "upright: the red corner at the top left";
    EXPECT_FALSE(isRed(device.right() - 3, device.top() + 3));
    EXPECT_FALSE(isRed(device.left() + 3, device.bottom() - 3));
    // Neighbouring device pixels across the checked part.
    int alternating = 0, pairs = 0;
    for (int y = device.center().y() - 20; y < device.center().y() + 20; ++y)
        for (int x = device.center().x() - 20; x < device.center().x() + 20; ++x, ++pairs)
            alternating += std::abs(grey(shot.pixel(x, y)) - grey(shot.pixel(x + 1, y))) > 150 ? 1 : 0;
    if (ratio >= 2)
        EXPECT_GT(alternating, pairs * 9 / 10) << "the checks on the device pixels";
    else
        EXPECT_LT(alternating, pairs / 10) << "at ratio 1 the halved picture is grey, as before";
}

// The other grids draw their pictures on the screen's own pixels as the shared one does: made for
// the screen's device pixel ratio, the marker upright, and with the edges of a picture made for the
// screen (a picture made for a plain screen and enlarged has half of them or less). At ratio 1
// they are made as they always were.
TEST(ThumbnailDensity, EveryGridShowsItsPicturesOnTheScreensPixels)
{
    struct Grid {
        const char* name;
        Shown (*show)(const Folder&);
    };
    const Grid grids[] = {
        {"open and save dialogs", openSaveGrid},
        {"template selection", templateGrid},
        {"new-book templates", newBookTemplateGrid},
        {"page list", pageList},
        {"box layouts", boxLayoutGrid},
    };
    Folder folder;
    for (const Grid& g : grids) {
        SCOPED_TRACE(g.name);
        const Shown shown = g.show(folder);
        ASSERT_TRUE(shown.grid);
        ASSERT_FALSE(shown.picture.isEmpty());
        const qreal ratio = shown.grid->devicePixelRatioF();
        EXPECT_EQ(shown.drawnFrom.devicePixelRatio(), ratio) << "made for the screen";
        const QImage shot = shown.grid->grab().toImage();
        shot.save(lumora::testing::shotPath(QStringLiteral("thumbnails/density-%1-%2.png").arg(QString::fromLatin1(g.name).replace(QLatin1Char(' '), QLatin1Char('-'))).arg(ratio)));
        const QRect device((shown.picture.topLeft() * ratio).toPoint(), (shown.picture.size() * ratio).toSize());
        ASSERT_TRUE(shot.rect().contains(device));
        const auto at = [&](double fx, double fy) {
            return shot.pixelColor(device.left() + int(fx * device.width()), device.top() + int(fy * device.height()));
        };
        if (shown.boxMarker) {
            EXPECT_NE(at(0.2, 0.2), QColor(Qt::white)) << "upright: the box at the top left";
            EXPECT_EQ(at(0.8, 0.8), QColor(Qt::white));
        } else {
            EXPECT_TRUE(isRed(at(0.04, 0.04))) << "upright: the red corner at the top left";
            EXPECT_FALSE(isRed(at(0.96, 0.04)));
            EXPECT_FALSE(isRed(at(0.04, 0.96)));
        }
        if (ratio < 2 || shown.source.isNull())
            continue;
        // The middle of the picture against the same picture made at the grid's own size for
        // this screen and for a plain one, each enlarged to the drawing.
        const QRect middle = device.adjusted(device.width() / 4, device.height() / 4, -device.width() / 4,
                                             -device.height() / 4);
        const QSize made = shown.drawnFrom.deviceIndependentSize().toSize();
        const auto madeAt = [&](QSize size) {
            return shown.source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .scaled(device.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .copy(middle.translated(-device.topLeft()));
        };
        const double drawn = edgeEnergy(shot.copy(middle));
        const double dense = edgeEnergy(madeAt((QSizeF(made) * ratio).toSize()));
        const double plain = edgeEnergy(madeAt(made));
        EXPECT_GT(dense, plain * 2) << "the picture has detail a plain screen cannot show";
        EXPECT_GT(drawn, (dense + plain) / 2) << "drawn " << drawn << ", made for the screen " << dense
                                              << ", for a plain one " << plain;
    }
}

// The pictures the grids share, drawn (without their files) for the screen's ratio.
TEST(ThumbnailDensity, SharedPicturesAreDrawnForTheScreen)
{
    const qreal ratio = QApplication::primaryScreen()->devicePixelRatio();
    struct Picture {
        const char* name;
        QImage image;
        QSize logical;
    };
    const Picture pictures[] = {
        {"loading", LORTabMenuThumbnailView::loadingPicture(ratio), {120, 90}},
        {"error", LORTabMenuThumbnailView::errorPicture(ratio), {120, 90}},
        {"used count", LORTabMenuThumbnailView::usedCountImage(3, ratio), {18, 18}},
        {"template error", NewTemplateThumbnailView::errorTemplateImage(ratio), {160, 120}},
    };
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.image.devicePixelRatio(), ratio);
        EXPECT_EQ(p.image.size(), (QSizeF(p.logical) * ratio).toSize());
    }
}

// A progress window's worker may be editing the pages while it runs: the page list draws no page
// for the screen meanwhile (a cell the run's edit made anew shows the stored thumbnail) and draws
// it once the run has ended.
TEST(ThumbnailDensity, ThePageListDrawsNoPageWhileAWorkerRuns)
{
    PageHolder holder;
    auto* grid = new LORPageThumbnailView;
    showPageList(holder, grid);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    if (grid->devicePixelRatioF() < 2)
        GTEST_SKIP() << "a plain screen shows the stored thumbnail and draws no page";
    std::shared_ptr<LORPageThumbnailItem> item;
    bool drawnDuring = true, waitedDuring = false;
    lumora::testing::ClosingProgressRun run;
    run.setObj(
        [&](PIController&, const QVariant&) {
            // The cell made anew, as the page's edit on the worker has it, and painted.
            runOnMainThreadAndWait([&] {
                item = pageItem(*holder.page);
                grid->thumbnailArray()[0] = item;
                grid->makeThumbnailViewArray();
                grid->repaint();
            });
            // Queued behind the pass that paint asked for.
            runOnMainThreadAndWait([&] {
                drawnDuring = !item->devicePageImage().isNull();
                waitedDuring = grid->isDrawingPages();
            });
            return QVariant();
        },
        QVariant());
    ASSERT_EQ(run.runModal(), 0);
    EXPECT_FALSE(drawnDuring);
    EXPECT_TRUE(waitedDuring);
    EXPECT_TRUE(spinUntil([&] { return !item->devicePageImage().isNull(); })) << "drawn once the run has ended";
    EXPECT_EQ(item->devicePageImage().devicePixelRatio(), grid->devicePixelRatioF());
}
