// The page editing view's redraw: a 30 x 30 cm page holding 30 objects (ten 24-megapixel photos
// with effects, an illustration, texts, shapes and lines) in the view under the offscreen
// platform at fit zoom. After one photo is moved by an arrow-key step, the dirty area (the old
// and the new place of the photo with its shadow) and the whole view are drawn again, with the
// screen caches warm. The contenders run alongside are the same redraw with the screen caches of
// the pictures switched off, and with the view's kept page drawing switched off (every frame draws
// the page afresh); the floor is the frame of the same view showing the page without its objects.
// The cold first frame (every picture decoded and composed) is reported beside the decoding of
// the ten photos at the scale the screen keeps them.
// Page turns (PageViewTurn): a book page of three 24-megapixel photos turned to in the same view,
// the window's part of the turn timed (the new page bound and its first frame drawn as the paint
// event draws it). To a page never shown, its photos are decoded on worker threads and the frame
// shows stand-ins: the contender is the same turn drawn the old way, decoding on the window's
// thread; "sharp_ms" is the time until every photo of the page has arrived. To a page shown
// before, the frame copies what the view kept. The photos are read in the colour space of the
// shipped profile, as a user folder after a start holds it.
// Pin the run to one core: taskset -c N build/bench/lumora_bench --benchmark_filter=PageView
// (LUMORA_BENCH_SHOTS=<folder> keeps the last frame of each redraw case as a PNG there).
#include "editor/DocumentBaseViewController.h"
#include "editor/KRODocumentScrollView.h"
#include "editor/KRODocumentView.h"
#include "effects/ImageEffect.h"
#include "foundation/color/ColorRGB.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "objects/KROLineObject.h"
#include "objects/KROShapeObject.h"
#include "objects/KROTextObject.h"
#include "objects/LORIllustObject.h"
#include "objects/ScreenPictureCache.h"
#include "model/cache/KROPageCache.h"
#include "model/cache/KROPageCacheWriter.h"
#include "objects/KROImplaceTextView.h"
#include "objects/ScreenPreviews.h"
#include "platform/StandardFolders.h"
#include "platform/gfx/ColorSpace.h"
#include "platform/imageio/ImageSource.h"

#include "BenchPhotos.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QRect>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace lumora;

namespace {

constexpr int kSide = 4134; // 30 cm at 350 dpi
constexpr int kPhotos = 10;
// A window of a laptop screen: the page at fit zoom is about 800 pixels square.
const QSize kArea(1200, 820);

QString viewBenchFolder()
{
    static const QString folder = [] {
        const QString f = QDir::tempPath() + QStringLiteral("/lumora-view-bench");
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

// Ten distinct 6000 x 4000 JPEGs, written once per machine.
QString photoPath(int i)
{
    const QString p = viewBenchFolder() + QStringLiteral("/photo%1-grain.jpg").arg(i);
    bench::writePhotoJpeg(p, 6000, 4000, unsigned(300 + i));
    return p;
}

QString illustrationPath()
{
    const QString p = viewBenchFolder() + QStringLiteral("/illust.png");
    if (!QFile::exists(p)) {
        QImage image(800, 800, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        for (int y = 0; y < 800; ++y)
            for (int x = 0; x < 800; ++x)
                if ((x - 400) * (x - 400) + (y - 400) * (y - 400) < 380 * 380)
                    image.setPixel(x, y, qRgba(240, 120, 30, 255));
        image.save(p, "PNG");
    }
    return p;
}

QVariantMap viewPageDescription()
{
    return {{"WhiteBase", QVariantMap{{"Size", QStringLiteral("{%1, %1}").arg(kSide)},
                                      {"DPI", QStringLiteral("350")},
                                      {"OriginCoord", "{0, 0}"}}},
            {"FillArea", QVariantList{}},
            {"DataFile_ID", "bench"},
            {"Document_Name", "Page"}};
}

ImageEffect photoEffect(int i)
{
    ImageEffect effect;
    effect.isEnableTone = 1;
    effect.toneColorBright = 10;
    effect.toneColorContrust = 10;
    effect.isEnableDropShadow = 1;
    effect.dropShadowSize = 100;
    effect.dropShadowRange = 20;
    effect.dropShadowAlpha = 60;
    effect.dropShadowSpread = 15;
    effect.dropShadowAngles = -45;
    if (i % 3 == 0) {
        effect.isEnableKeyLine = 1;
        effect.keyLineWidth = 20;
        effect.setKeyLineColor(255, 255, 255);
    }
    if (i % 4 == 1) {
        effect.isEnableOverlay = 1;
        effect.setOverlayColor(255, 200, 120);
        effect.overlayApplyRate = 30;
    }
    return effect;
}

// Photos in a 4 x 3 grid (the last two cells hold the illustration and a shape), texts under
// them, shapes and lines in the gaps. Object 0 is the photo that moves.
std::unique_ptr<KROPageObject> makeViewPage(bool withObjects)
{
    auto page = std::make_unique<KROPageObject>(0, viewPageDescription(), nullptr, false);
    if (!withObjects)
        return page;
    const double cell = 72000, gap = 2500, side = 300000;
    for (int i = 0; i < kPhotos; ++i) {
        std::shared_ptr<KROBoxObject> box(KROBoxObject::initWithImage(photoPath(i), false).release());
        box->setRect({gap + (i % 4) * (cell + gap), gap + (i / 4) * (cell + gap), cell, cell * 2 / 3});
        box->fitImageToBox();
        box->setImageEffect(photoEffect(i));
        page->addObjectNotUpdate(box);
    }
    std::shared_ptr<LORIllustObject> illust(LORIllustObject::initWithImage(illustrationPath(), false).release());
    illust->setRect({gap + 2 * (cell + gap), gap + 2 * (cell + gap), cell / 2, cell / 2});
    page->addObjectNotUpdate(illust);
    for (int i = 0; i < 8; ++i) {
        auto s = std::make_shared<KROShapeObject>();
        const gfx::Rect r{gap + (i % 4) * (cell + gap), 230000.0 + (i / 4) * 22000, cell * 0.6, 18000};
        s->createShape(i % 2 ? kObjectTypeEllipse : kObjectTypeRectangle, r.origin);
        s->setRect(r);
        s->setAttributes({{"AppMenuColorRGB", ColorRGB(40 + 20 * i, 120, 200 - 15 * i).archiveValues()}});
        if (i % 2 == 0) {
            ImageEffect e;
            e.isEnableDropShadow = 1;
            e.dropShadowSize = 100;
            e.dropShadowRange = 15;
            e.dropShadowAlpha = 50;
            e.dropShadowSpread = 10;
            e.dropShadowAngles = -45;
            s->setImageEffect(e);
        }
        page->addObjectNotUpdate(s);
    }
    for (int i = 0; i < 3; ++i) {
        auto l = std::make_shared<KROLineObject>();
        l->setStartPointEndPoint({10000, 280000.0 + 5000 * i}, {side - 10000, 275000.0 + 7000 * i});
        l->setAttributes({{"AppMenuLineWidth", 3}, {"AppMenuColorRGB", ColorRGB(30, 30, 30).archiveValues()}});
        page->addObjectNotUpdate(l);
    }
    const QString texts[] = {QStringLiteral("Summer by the sea"), QStringLiteral("The old harbour"),
                             QStringLiteral("Morning light"),    QStringLiteral("Lumora 2026"),
                             QStringLiteral("Grandma's garden"), QStringLiteral("A long walk home"),
                             QStringLiteral("Autumn"),           QStringLiteral("The end")};
    for (int i = 0; i < 8; ++i) {
        auto text = std::make_shared<KROTextObject>();
        text->setText(texts[i]);
        text->setAttributes({{"AppMenuFontSize", 18.0 + 2 * i}, {"AppMenuColorRGB", ColorRGB(30, 30, 30).archiveValues()}});
        text->setRect({{gap + (i % 4) * (cell + gap), 205000.0 + (i / 4) * 11000}, {cell, 10000}});
        page->addObjectNotUpdate(text);
    }
    page->resetSelectedObjects();
    for (KROObject* o : page->getObjectArray())
        o->setSelected(false);
    return page;
}

// The page shown in its view at fit zoom, the way the editor window holds it.
struct ShownPage {
    std::unique_ptr<KROPageObject> page;
    std::unique_ptr<KRODocumentScrollView> scroll = std::make_unique<KRODocumentScrollView>();
    KRODocumentView* view = nullptr;
    explicit ShownPage(bool withObjects = true) : page(makeViewPage(withObjects))
    {
        scroll->resize(kArea);
        view = new KRODocumentView;
        auto* controller = new DocumentBaseViewController(scroll.get(), view);
        controller->setPageObject(page.get());
    }
    KROObject* moved() const { return page->getObjectArray().front(); }
    // The moved photo's view rectangle with room for its shadow and key line.
    QRect placeOfMoved() const
    {
        const gfx::Rect r = page->getViewRectFromLayerRect(moved()->getRect());
        return QRectF(r.minX(), r.minY(), r.width(), r.height()).toAlignedRect().adjusted(-30, -30, 30, 30);
    }
    // One arrow-key step of the photo, back and forth; answers the area to draw again.
    QRect step(int n)
    {
        const QRect before = placeOfMoved();
        const double d = (n % 2 ? -1 : 1) * 1000.0;
        page->moveObjectWithDiffMoveImageRegistUndo({moved()}, {d, d}, false, false);
        return before.united(placeOfMoved()).intersected(view->rect());
    }
};

void setPictureCaching(bool on)
{
    static const size_t standard = ScreenPictureCache::shared().byteLimit();
    ScreenPictureCache::shared().clear();
    ScreenPictureCache::shared().setByteLimit(on ? standard : 0);
}

// Everything decoded and composed: a new page's first whole-view frame.
void BM_PageViewColdFirstFrame(benchmark::State& state)
{
    setPictureCaching(true);
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = std::make_unique<ShownPage>();
        state.ResumeTiming();
        QImage frame = shown->view->renderRect(shown->view->rect());
        benchmark::DoNotOptimize(frame);
        state.PauseTiming();
        state.counters["view_px"] = shown->view->width() * shown->view->height();
        shown.reset();
        ScreenPictureCache::shared().clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PageViewColdFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void moveRedraw(benchmark::State& state, bool caching, bool wholeView, double deviceScale = 1, bool keepPage = true)
{
    setPictureCaching(caching);
    ShownPage shown;
    shown.view->setKeepsPageDrawing(keepPage);
    // Warm: the first frame and one move made every cache.
    benchmark::DoNotOptimize(shown.view->renderRect(shown.view->rect(), deviceScale));
    benchmark::DoNotOptimize(shown.view->renderRect(shown.step(1), deviceScale));
    int n = 0;
    double pixels = 0;
    QRect drawn;
    for (auto _ : state) {
        const QRect dirty = shown.step(n++);
        drawn = wholeView ? shown.view->rect() : dirty;
        pixels += double(drawn.width()) * drawn.height();
        // Let go before the next frame, as the paint event does (and the floor): a frame still
        // held makes the view draw the next one into a new bitmap.
        QImage frame = shown.view->renderRect(drawn, deviceScale);
        benchmark::DoNotOptimize(frame);
    }
    // The last frame, for a look by eye.
    const QImage frame = shown.view->renderRect(drawn, deviceScale);
    if (const char* folder = std::getenv("LUMORA_BENCH_SHOTS"))
        frame.save(QStringLiteral("%1/%2%3.png")
                       .arg(QString::fromLocal8Bit(folder),
                            QLatin1String(caching ? "cached" : "uncached") + QLatin1String(wholeView ? "-whole-view" : "-dirty-area"),
                            deviceScale == 1 ? QString() : QStringLiteral("-scale%1").arg(deviceScale)));
    state.counters["area_px"] = pixels / double(state.iterations());
    state.counters["cached_MB"] = double(ScreenPictureCache::shared().bytesInUse()) / 1e6;
    setPictureCaching(true);
}

void BM_PageViewMoveDirtyArea(benchmark::State& state) { moveRedraw(state, true, false); }
void BM_PageViewMoveDirtyArea_Uncached(benchmark::State& state) { moveRedraw(state, false, false); }
void BM_PageViewMoveWholeView(benchmark::State& state) { moveRedraw(state, true, true); }
void BM_PageViewMoveWholeView_Uncached(benchmark::State& state) { moveRedraw(state, false, true); }
BENCHMARK(BM_PageViewMoveDirtyArea)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_PageViewMoveDirtyArea_Uncached)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_PageViewMoveWholeView)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_PageViewMoveWholeView_Uncached)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
// The contender of the kept page drawing: every frame draws the page and its objects afresh.
void BM_PageViewMoveWholeView_PageAfresh(benchmark::State& state) { moveRedraw(state, true, true, 1, false); }
void BM_PageViewMoveWholeView_Scale2_PageAfresh(benchmark::State& state) { moveRedraw(state, true, true, 2, false); }
BENCHMARK(BM_PageViewMoveWholeView_PageAfresh)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_PageViewMoveWholeView_Scale2_PageAfresh)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
// A screen of double density (QT_SCALE_FACTOR=2, a 4K screen): the same view on four times the pixels.
void BM_PageViewMoveWholeView_Scale2(benchmark::State& state) { moveRedraw(state, true, true, 2); }
void BM_PageViewMoveWholeView_Scale2_Uncached(benchmark::State& state) { moveRedraw(state, false, true, 2); }
BENCHMARK(BM_PageViewMoveWholeView_Scale2)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_PageViewMoveWholeView_Scale2_Uncached)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The cold frame's floor: the ten photos decoded at the DCT scale of the pictures the screen keeps
// (the preview pixel size, 640 without settings).
void BM_PageViewColdFloor_Decode10Photos(benchmark::State& state)
{
    for (int i = 0; i < kPhotos; ++i)
        photoPath(i);
    for (auto _ : state) {
        for (int i = 0; i < kPhotos; ++i) {
            imageio::ImageSource::ThumbnailOptions options;
            options.maxPixelSize = 640;
            options.fromImageAlways = true;
            const std::unique_ptr<imageio::ImageSource> source = imageio::ImageSource::createWithFile(photoPath(i));
            auto decoded = source ? source->createThumbnail(options) : nullptr;
            if (!decoded)
                state.SkipWithError("photo not decoded");
            benchmark::DoNotOptimize(decoded);
        }
    }
}
BENCHMARK(BM_PageViewColdFloor_Decode10Photos)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// --- page turns ---

constexpr int kTurnPhotos = 3;

// A book page: three photos side by side with the effects of the page above, in the colour space
// of the shipped profile. Pages `first` and on take photos first, first + 1, first + 2 of the ten.
std::unique_ptr<KROPageObject> makeTurnPage(int first)
{
    static const gfx::ColorSpacePtr shipped =
        gfx::ColorSpace::fromICCFile(StandardFolders::sharedDataFolder() + QStringLiteral("/root/profile/sRGB.icc"));
    auto page = std::make_unique<KROPageObject>(0, viewPageDescription(), nullptr, false);
    const double gap = 6000, width = (300000 - 4 * gap) / 3;
    for (int i = 0; i < kTurnPhotos; ++i) {
        std::shared_ptr<KROBoxObject> box(KROBoxObject::initWithImage(photoPath((first + i) % kPhotos), false).release());
        if (shipped)
            box->changeColorSpace(shipped);
        box->setRect({gap + i * (width + gap), 90000, width, width * 2 / 3});
        box->fitImageToBox();
        box->setImageEffect(photoEffect(i));
        page->addObjectNotUpdate(box);
    }
    page->resetSelectedObjects();
    return page;
}

// The view with a page of its own shown, and pages to turn to.
struct TurnedView {
    // Outlives the view, which lets go of its page when it goes.
    std::unique_ptr<KROPageObject> shown = makeTurnPage(0);
    std::unique_ptr<KRODocumentScrollView> scroll = std::make_unique<KRODocumentScrollView>();
    KRODocumentView* view = nullptr;
    DocumentBaseViewController* controller = nullptr;
    TurnedView()
    {
        scroll->resize(kArea);
        view = new KRODocumentView;
        controller = new DocumentBaseViewController(scroll.get(), view);
        turnTo(*shown, false);
        waitForPictures();
    }
    // The window's part of a turn: the page bound and its first frame drawn.
    void turnTo(KROPageObject& page, bool asThePaintEventDraws)
    {
        controller->setPageObject(&page);
        std::optional<ScreenPreviews::Deferring> deferring;
        if (asThePaintEventDraws)
            deferring.emplace();
        QImage frame = view->renderRect(view->rect());
        benchmark::DoNotOptimize(frame);
    }
    static void waitForPictures()
    {
        while (!ScreenPreviews::shared().idle())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }
};

bool allSharp(const KROPageObject& page)
{
    for (KROObject* object : page.getObjectArray())
        if (auto* box = dynamic_cast<KROBoxObject*>(object); box && !box->drawPreviewCIImage())
            return false;
    return true;
}

// A turn to a page whose photos were never decoded.
void turnToNewPage(benchmark::State& state, bool deferred)
{
    setPictureCaching(true);
    // The pages turned through, kept as a book keeps them (they go after the view).
    std::vector<std::unique_ptr<KROPageObject>> left;
    TurnedView turned;
    int n = 1;
    double sharpMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<KROPageObject> next = makeTurnPage(3 * n++);
        QElapsedTimer sinceTurn;
        sinceTurn.start();
        state.ResumeTiming();
        turned.turnTo(*next, deferred);
        state.PauseTiming();
        // The photos sharpen as they arrive, each arrival drawn as the view would draw it.
        // The window idles between arrivals, as it does between events.
        while (!allSharp(*next)) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const ScreenPreviews::Deferring deferring;
            QImage frame = turned.view->renderRect(turned.view->rect());
            benchmark::DoNotOptimize(frame);
        }
        sharpMs += double(sinceTurn.nsecsElapsed()) / 1e6;
        TurnedView::waitForPictures();
        left.push_back(std::move(turned.shown));
        turned.shown = std::move(next);
        state.ResumeTiming();
    }
    state.counters["sharp_ms"] = sharpMs / double(state.iterations());
    // Every page turned through stays in memory; their previews stay within the limit.
    state.counters["previews_MB"] = double(ScreenPreviews::shared().bytesInUse()) / 1e6;
    if (const char* folder = std::getenv("LUMORA_BENCH_SHOTS"))
        turned.view->renderRect(turned.view->rect())
            .save(QStringLiteral("%1/turn-%2.png")
                      .arg(QString::fromLocal8Bit(folder), QLatin1String(deferred ? "deferred" : "synchronous")));
}

void BM_PageViewTurn_NewPage(benchmark::State& state) { turnToNewPage(state, true); }
// The contender: the same turn with the photos decoded on the window's thread, as before.
void BM_PageViewTurn_NewPage_DecodedOnTheWindowsThread(benchmark::State& state) { turnToNewPage(state, false); }
BENCHMARK(BM_PageViewTurn_NewPage)->Unit(benchmark::kMillisecond)->Iterations(12)->UseRealTime();
BENCHMARK(BM_PageViewTurn_NewPage_DecodedOnTheWindowsThread)->Unit(benchmark::kMillisecond)->Iterations(12)->UseRealTime();

// Back and forth between two pages shown before.
void BM_PageViewTurn_VisitedPage(benchmark::State& state)
{
    setPictureCaching(true);
    TurnedView turned;
    std::array<std::unique_ptr<KROPageObject>, 2> pages{makeTurnPage(3), makeTurnPage(6)};
    for (auto& page : pages) {
        turned.turnTo(*page, true);
        TurnedView::waitForPictures();
    }
    int n = 0;
    for (auto _ : state)
        turned.turnTo(*pages[size_t(n++ % 2)], true);
    state.counters["previews_MB"] = double(ScreenPreviews::shared().bytesInUse()) / 1e6;
    turned.controller->setPageObject(turned.shown.get());
}
BENCHMARK(BM_PageViewTurn_VisitedPage)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// The floor: the same view showing the page without its objects.
void BM_PageViewEmptyPageFloor(benchmark::State& state)
{
    ShownPage shown(false);
    for (auto _ : state) {
        QImage frame = shown.view->renderRect(shown.view->rect());
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_PageViewEmptyPageFloor)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();

void BM_PageViewEmptyPageFloor_Scale2(benchmark::State& state)
{
    ShownPage shown(false);
    for (auto _ : state) {
        QImage frame = shown.view->renderRect(shown.view->rect(), 2);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_PageViewEmptyPageFloor_Scale2)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();

// Typing into a text of the page in its in-place editor: one key (a letter, then Backspace, so
// the text stays the same length) with the editor drawn again, alone and in the frame that also
// takes the page's recovery archive (what the shown page's cache write does on the main thread;
// the file itself is written on a worker). Both alternate in one run; the frame budget is 16 ms.
// The slowest frame of each is reported as max_ms.
void typingFrames(benchmark::State& state, bool withRecoveryArchive)
{
    setPictureCaching(true);
    ShownPage shown;
    shown.scroll->show();
    benchmark::DoNotOptimize(shown.view->renderRect(shown.view->rect()));
    KROObject* text = nullptr;
    for (KROObject* o : shown.page->getObjectArray())
        text = o->objectType() == kObjectTypeText ? o : text;
    if (!text || !shown.view->startEditingTextObject(text)) {
        state.SkipWithError("no text to edit");
        return;
    }
    QWidget* editor = shown.view->editingTextView();
    const QString cacheFile = viewBenchFolder() + QStringLiteral("/apc-typing");
    int n = 0;
    double slowest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool letter = n++ % 2 == 0;
        QKeyEvent press(QEvent::KeyPress, letter ? Qt::Key_A : Qt::Key_Backspace, Qt::NoModifier,
                        letter ? QStringLiteral("a") : QString());
        QKeyEvent release(QEvent::KeyRelease, letter ? Qt::Key_A : Qt::Key_Backspace, Qt::NoModifier,
                          letter ? QStringLiteral("a") : QString());
        QCoreApplication::sendEvent(editor, &press);
        QCoreApplication::sendEvent(editor, &release);
        if (withRecoveryArchive)
            writePageCacheAsync(cacheFile, *shown.page);
        editor->repaint();
        QCoreApplication::processEvents();
        slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        KROPageCache::waitForPendingWrites();
        state.ResumeTiming();
    }
    state.counters["max_ms"] = slowest;
    shown.view->stopEditing(true);
}

void BM_TypingKeyFrame(benchmark::State& state) { typingFrames(state, false); }
void BM_TypingKeyFrameWithRecoveryArchive(benchmark::State& state) { typingFrames(state, true); }
BENCHMARK(BM_TypingKeyFrame)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();
BENCHMARK(BM_TypingKeyFrameWithRecoveryArchive)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();
BENCHMARK(BM_TypingKeyFrame)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();
BENCHMARK(BM_TypingKeyFrameWithRecoveryArchive)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

} // namespace
