// Thumbnail grid with 10,000 items: one full layout, and one repaint of the visible part after
// scrolling by a row. The baseline draws the same screenful of pictures straight into an image,
// so the grid's cost reads as a ratio to it.
#include "foundation/thumbnails/BaseThumbnailView.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace lumora;

namespace {

constexpr int kItems = 10000;

// Widgets need an application object: the benchmark main makes it; kept for running a case alone.
void ensureApplication()
{
    if (QApplication::instance())
        return;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "lumora_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}

QImage sharedPicture()
{
    QImage image(160, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkCyan);
    return image;
}

void fill(BaseThumbnailView& grid)
{
    const QImage picture = sharedPicture();
    for (int i = 0; i < kItems; ++i) {
        auto item = std::make_shared<BaseThumbnailItem>();
        item->setImageFilePath(QStringLiteral("/pictures/IMG_%1.jpg").arg(i));
        item->setSmallThumbCGImage(picture);
        grid.thumbnailArray().append(item);
    }
    grid.makeThumbnailViewArray();
    grid.updateThumbnailView(true, true, true);
}

class CountingGrid : public BaseThumbnailView {
public:
    qint64 drawn = 0;

protected:
    void drawThumbnailNeedsFlush(QPainter& p, BaseThumbnailItem& item) override
    {
        ++drawn;
        BaseThumbnailView::drawThumbnailNeedsFlush(p, item);
    }
};

void BM_ThumbnailGridLayout(benchmark::State& state)
{
    ensureApplication();
    QWidget superview;
    superview.resize(600, 460);
    auto* grid = new BaseThumbnailView(&superview);
    fill(*grid);
    for (auto _ : state)
        grid->setRelatedDispArg(true);
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ThumbnailGridLayout)->Unit(benchmark::kMicrosecond);

void BM_ThumbnailGridScrolledRepaint(benchmark::State& state)
{
    ensureApplication();
    QScrollArea area;
    area.resize(600, 460);
    auto* grid = new CountingGrid;
    area.setWidget(grid);
    area.show();
    fill(*grid);
    QCoreApplication::processEvents();
    QImage target(area.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = area.verticalScrollBar();
    int row = 0;
    grid->drawn = 0;
    for (auto _ : state) {
        row = (row + 1) % 1000;
        bar->setValue(row * int(grid->heightOfThumbnail()));
        const QRect visible = grid->visibleRect().toAlignedRect();
        grid->render(&target, QPoint(), QRegion(visible));
    }
    state.counters["cells_per_repaint"] = benchmark::Counter(double(grid->drawn) / double(state.iterations()));
}
BENCHMARK(BM_ThumbnailGridScrolledRepaint)->Unit(benchmark::kMicrosecond);

// Baseline: the same screenful of pictures (5 x 4 cells) scaled straight into an image.
void BM_ThumbnailGridBaselineScreenful(benchmark::State& state)
{
    ensureApplication();
    const QImage picture = sharedPicture();
    QImage target(600, 460, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&target);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.fillRect(target.rect(), Qt::white);
        for (int i = 0; i < 20; ++i)
            p.drawImage(QRectF((i % 5) * 110 + 5, (i / 5) * 146 + 26, 100, 75), picture);
    }
}
BENCHMARK(BM_ThumbnailGridBaselineScreenful)->Unit(benchmark::kMicrosecond);

} // namespace
