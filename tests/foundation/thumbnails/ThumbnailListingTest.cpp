/*
 * Drives a thumbnail grid on real folders and widgets: listing in the background, sorting, folder
 * watching, dragging and replacing a file. Small subclasses record what the grid does through its
 * virtual methods. The listing needs the main thread as well as its own, so the listing tests
 * start it, run the event loop until the grid is idle and then read the recorded values without a
 * lock. The drag tests feed what the grid has encoded back into its own reader.
 */
#include "foundation/thumbnails/BaseThumbnailView.h"
#include "foundation/thumbnails/ObserveEventReceiver.h"
#include "platform/KeyedArchiver.h"
#include "platform/NotificationCenter.h"
#include "platform/gfx/Image.h"
#include "platform/imageio/ImageDestination.h"

#include "support/TempDir.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QStandardPaths>
#include <QTest>

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::TempDir;

namespace {

// The fill matters, because QImage leaves new pixels uninitialised. The result is the encoded file
// content, so a test can write the same picture under several names.
QByteArray smallJpeg(int w = 64, int h = 48)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(40, 120, 200));
    const auto picture = gfx::Image::fromQImage(image);
    return imageio::ImageDestination::encodeJPEG(*picture, {});
}

// Lets the event loop run until `done` (a guard against hangs, not a time limit on the work).
template <typename F>
bool spinUntil(F done)
{
    // At most 3000 waits of 10 ms, about 30 seconds. QTest::qWait processes events, which lets
    // work queued for the main thread run.
    for (int i = 0; i < 3000 && !done(); ++i)
        QTest::qWait(10);
    // Asked once more, so that a condition met during the last wait still counts as success.
    return done();
}

// Gives false if the grid is still busy when spinUntil() gives up; callers assert on it before
// they read results.
bool waitIdle(BaseThumbnailView& grid)
{
    const bool idle = spinUntil([&] { return !grid.isMakingThumbnail(); });
    // Delivers events that were still queued when the grid became idle.
    QCoreApplication::processEvents();
    return idle;
}

// Sorting makes the comparison independent of the grid's own order, while duplicates stay in the
// list. A link shows up under its target's path, because that is what the item's filePath() holds.
QStringList relativePaths(const BaseThumbnailView& grid, const QString& root)
{
    QStringList result;
    for (const auto& item : grid.viewArray())
        result.append(QDir(root).relativeFilePath(item->filePath()));
    result.sort();
    return result;
}

// The observer captures this, so a counter must not be copied or moved while it is registered.
// count is declared before handle and is therefore ready when the observer is added.
struct PostCounter {
    int count = 0;
    ObserverHandle handle;
    PostCounter(const QString& name, const void* sender = nullptr)
        : handle(NotificationCenter::defaultCenter(),
                 NotificationCenter::defaultCenter().addObserver(name, [this](const Notification&) { ++count; },
                                                                 sender))
    {
    }
};

class ListingGrid : public BaseThumbnailView {
public:
    using BaseThumbnailView::BaseThumbnailView;
    // The threads must end here, while this class is still whole: the listing calls the overridden
    // createThumbnailItem(), which uses the mutex, lists and callback below. By the time the base
    // destructor runs, these are gone.
    ~ListingGrid() override { stopThumbnailThreads(); }

    std::mutex m;
    // Written on the listing thread under m; the tests read it after waitIdle(), when the listing
    // has ended.
    QList<qint64> indexes;
    QStringList created;
    std::function<void(const QString&)> onCreate; // listing thread
    // Layouts seen: (cells, cells that already had a picture).
    QList<std::pair<qint64, qint64>> layouts;

    qint64 createThumbnailItem(const QString& path, qint64 index) override
    {
        {
            std::lock_guard lock(m);
            indexes.append(index);
            created.append(path);
        }
        // Called after the lock is released, since the callback may block for a long time, as in
        // SecondListingCancelsFirstAndWins.
        if (onCreate)
            onCreate(path);
        return BaseThumbnailView::createThumbnailItem(path, index);
    }
    // Builds no tooltip. It notes how many cells exist and how many have a picture, so a test can
    // tell whether the cells came before the thumbnails.
    void makeToolTip() override
    {
        qint64 withPicture = 0;
        for (const auto& item : viewArray())
            withPicture += item->smallThumbCGImage().isNull() ? 0 : 1;
        // An empty grid is skipped, so layouts.first() is the first layout that has cells.
        if (!viewArray().isEmpty())
            layouts.append({viewArray().size(), withPicture});
    }
};

// The grid is created as a child of superview, which deletes it with the fixture; the raw pointer
// is not an owner.
struct GridFixture {
    QWidget superview;
    ListingGrid* grid;
    GridFixture()
    {
        superview.resize(560, 600);
        grid = new ListingGrid(&superview);
    }
};

} // namespace

// One level, recursive, dot-files, links (to a picture, to a hidden picture, to nothing, and to the
// enclosing folder, which must not make the walk endless).
TEST(ThumbnailListing, ListsTreeWithLinksAndHiddenFiles)
{
    TempDir dir;
    const QByteArray jpeg = smallJpeg();
    dir.write("a.jpg", jpeg);
    dir.write(".hidden.jpg", jpeg);
    dir.write("note.txt", "text");
    dir.write("sub/b.jpg", jpeg);
    dir.write("sub/c.png", "not really a png, listed by name");
    dir.write("sub/.d.jpg", jpeg);
    dir.write("sub/deeper/e.jpg", jpeg);
    ASSERT_TRUE(QFile::link(dir.file("sub/b.jpg"), dir.file("link.jpg")));
    ASSERT_TRUE(QFile::link(dir.file(".hidden.jpg"), dir.file("shown.jpg")));
    ASSERT_TRUE(QFile::link(dir.file("missing.jpg"), dir.file("broken.jpg")));
    ASSERT_TRUE(QFile::link(dir.path(), dir.file("sub/loop")));

    // link.jpg appears as sub/b.jpg, since it is resolved to its target. shown.jpg is dropped
    // because its target is hidden, broken.jpg because it has none. The recursive case has
    // sub/b.jpg twice, once through the link and once from the folder itself; sub/loop adds
    // nothing.
    struct Case {
        bool recursive;
        QStringList expected;
    } cases[] = {
        {false, {"a.jpg", "sub/b.jpg"}},
        {true, {"a.jpg", "sub/b.jpg", "sub/b.jpg", "sub/c.png", "sub/deeper/e.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recursive ? "recursive" : "one level");
        // A new grid per case keeps indexes recorded by the previous listing out of the
        // comparison.
        GridFixture f;
        f.grid->setIsRecursive(c.recursive);
        f.grid->makeBackgroundImageArray(dir.path(), true);
        ASSERT_TRUE(waitIdle(*f.grid));
        EXPECT_EQ(relativePaths(*f.grid, dir.path()), c.expected);
        // One counter for the whole tree, in creation order.
        QList<qint64> expectedIndexes;
        // Five expected files give 0, 1, 2, 3, 4: a subfolder goes on with the count and does not
        // restart at 0.
        for (qint64 i = 0; i < c.expected.size(); ++i)
            expectedIndexes.append(i);
        EXPECT_EQ(f.grid->indexes, expectedIndexes);
        EXPECT_EQ(f.grid->thumbnailParentPath(), dir.path());
    }
}

TEST(ThumbnailListing, UnreadableFolderGivesEmptyGrid)
{
    GridFixture f;
    // The listing must still end and report idle when there is no folder to read.
    f.grid->makeBackgroundImageArray(QStringLiteral("/no/such/folder"), true);
    ASSERT_TRUE(waitIdle(*f.grid));
    EXPECT_TRUE(f.grid->viewArray().isEmpty());
}

// The first listing is held inside its first item until the second is requested: it must stop at
// its next entry and leave nothing behind.
TEST(ThumbnailListing, SecondListingCancelsFirstAndWins)
{
    TempDir first, second;
    for (int i = 0; i < 50; ++i)
        first.write(QStringLiteral("first%1.jpg").arg(i), "x");
    second.write("s1.jpg", "x");
    second.write("s2.jpg", "x");

    GridFixture f;
    std::mutex m;
    std::condition_variable cv;
    bool firstStarted = false, secondRequested = false;
    // Runs on the listing thread. Paths outside the first folder return at once; a path inside it
    // reports the start and then waits.
    f.grid->onCreate = [&](const QString& path) {
        if (!path.startsWith(first.path()))
            return;
        std::unique_lock lock(m);
        firstStarted = true;
        cv.notify_all();
        // wait_for releases the lock while it waits, so the main thread can set the flag. The
        // limit of 20 seconds keeps a failing test from blocking the listing thread for good.
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return secondRequested; });
    };
    f.grid->makeBackgroundImageArray(first.path(), true);
    // The listing needs the main thread before its first entry: keep the event loop running.
    ASSERT_TRUE(spinUntil([&] {
        std::lock_guard lock(m);
        return firstStarted;
    }));
    // Requested before secondRequested is set, so the first listing is already cancelled when its
    // callback returns. In the other order it could go on to further files and fromFirst would
    // exceed 1.
    f.grid->makeBackgroundImageArray(second.path(), true);
    {
        std::lock_guard lock(m);
        secondRequested = true;
    }
    cv.notify_all();
    ASSERT_TRUE(waitIdle(*f.grid));

    EXPECT_EQ(relativePaths(*f.grid, second.path()), (QStringList{"s1.jpg", "s2.jpg"}));
    EXPECT_EQ(f.grid->thumbnailArray().size(), 2);
    EXPECT_EQ(f.grid->thumbnailParentPath(), second.path());
    const qsizetype fromFirst =
        std::count_if(f.grid->created.begin(), f.grid->created.end(),
                      [&](const QString& p) { return p.startsWith(first.path()); });
    // The one item is the file held in the callback; none of the other 49 was created.
    EXPECT_EQ(fromFirst, 1);
}

TEST(ThumbnailListing, ThumbnailsArriveAfterTheCells)
{
    TempDir dir;
    // Larger than the limit of 160 checked below, so the test shows that the pictures are scaled
    // down.
    const QByteArray jpeg = smallJpeg(320, 240);
    for (int i = 0; i < 8; ++i)
        dir.write(QStringLiteral("p%1.jpg").arg(i), jpeg);
    GridFixture f;
    PostCounter done(BaseThumbnailView::kUpdatingControlsAfterMakingThumbnail);
    f.grid->makeBackgroundImageArray(dir.path(), true);
    ASSERT_TRUE(waitIdle(*f.grid));
    // The notification may arrive after the grid reports idle, so it is awaited separately.
    ASSERT_TRUE(spinUntil([&] { return done.count > 0; }));

    ASSERT_FALSE(f.grid->layouts.isEmpty());
    EXPECT_EQ(f.grid->layouts.first(), (std::pair<qint64, qint64>{8, 0})) << "cells laid out before any picture";
    for (const auto& item : f.grid->viewArray()) {
        EXPECT_FALSE(item->smallThumbCGImage().isNull()) << item->filePath().toStdString();
        EXPECT_LE(std::max(item->smallThumbCGImage().width(), item->smallThumbCGImage().height()), 160);
    }
    EXPECT_EQ(done.count, 1);
    EXPECT_EQ(f.grid->getKeepThumbnailImageCount(), 8);
    // One call with index 0 takes the count of kept pictures from 8 to 0, not to 7.
    EXPECT_TRUE(f.grid->releaseThumbanilImageAtIndex(0));
    EXPECT_EQ(f.grid->getKeepThumbnailImageCount(), 0);
}

TEST(ThumbnailListing, StopThumbnailThreadsWaitsForEveryRequest)
{
    TempDir dir;
    for (int i = 0; i < 200; ++i)
        dir.write(QStringLiteral("f%1.jpg").arg(i), "x");
    GridFixture f;
    // The requests follow one another with no event loop between them, so stopThumbnailThreads()
    // may meet listings that still wait for the main thread.
    for (int i = 0; i < 3; ++i)
        f.grid->makeBackgroundImageArray(dir.path(), true);
    f.grid->stopThumbnailThreads();
    // Checked at once, without spinUntil(): the call itself has to do the waiting.
    EXPECT_FALSE(f.grid->isMakingThumbnail());
}

// ---- Sorting -----------------------------------------------------------------------------------

namespace {

// Lets a test choose the value that the sort by index compares.
class IndexedItem : public BaseThumbnailItem {
public:
    qint64 index = 0;
    qint64 thumbIndex() const override { return index; }
};

} // namespace

TEST(ThumbnailSorting, SortCodesAndPublicIndex)
{
    TempDir dir;
    // name -> size; the page-list index runs against the name order.
    const QList<std::tuple<QString, int, qint64>> files = {
        {"img10.jpg", 1, 0}, {"IMG1.jpg", 2, 2}, {"img2.jpg", 3, 1}};
    QWidget superview;
    superview.resize(560, 600);
    auto* grid = new BaseThumbnailView(&superview);
    // Sizes 1, 2, 3 belong to img10, IMG1, img2, and indexes 0, 1, 2 to img10, img2, IMG1. Name,
    // size and index therefore give three different ascending orders, and a wrong key cannot pass.
    for (const auto& [name, size, index] : files) {
        auto item = std::make_shared<IndexedItem>();
        item->index = index;
        item->setImageFilePath(dir.write(name, QByteArray(size, 'x')));
        grid->thumbnailArray().append(item);
    }
    grid->makeThumbnailViewArray();
    const auto names = [&] {
        QStringList result;
        for (const auto& item : grid->viewArray())
            result.append(item->fileName());
        return result;
    };

    // The cases share one grid, so each sets both key and direction and does not rely on what the
    // one before left. The key 7 reads back as 0.
    struct Case {
        const char* what;
        qint64 setIndex;
        bool ascending;
        qint64 expectedIndex;
        QStringList expected;
    } cases[] = {
        {"name, numbers by value, case folded", 0, true, 0, {"IMG1.jpg", "img2.jpg", "img10.jpg"}},
        {"name descending", 0, false, 0, {"img10.jpg", "img2.jpg", "IMG1.jpg"}},
        {"size", 1, true, 1, {"img10.jpg", "IMG1.jpg", "img2.jpg"}},
        {"index", 3, true, 3, {"img10.jpg", "img2.jpg", "IMG1.jpg"}},
        {"out of range is name", 7, true, 0, {"IMG1.jpg", "img2.jpg", "img10.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid->setSortedBy(c.setIndex);
        grid->setIsAscending(c.ascending);
        EXPECT_EQ(grid->sortedBy(), c.expectedIndex);
        grid->doSortIsNeedThumbnailMakeIsNeedThumbnailDraw(true, true, true);
        EXPECT_EQ(names(), c.expected);
    }
    // The last case leaves the grid on name ascending, for which the code is 0.
    EXPECT_EQ(grid->sortCode(), 0);

    // The selected item stays selected at its new place.
    grid->setSortedBy(0);
    grid->setIsAscending(true);
    grid->doSort(true);
    // By name img2 is at 1; by size, with its 3 bytes, it is at 2. doSort() has to move the
    // selection with the item and not keep the number 1.
    grid->setSelIndexArrayPtr({1}); // img2
    grid->setSortedBy(1);
    grid->doSort(true);
    ASSERT_EQ(grid->selIndexes(), QList<qint64>{2});
    EXPECT_EQ(grid->viewArray()[2]->fileName(), QStringLiteral("img2.jpg"));

    // Switching to type 1 changes the sort key as well: 1 was set above, 3 is read back.
    grid->setType(1);
    EXPECT_EQ(grid->sortedBy(), 3);
    // Names that differ in case alone compare as equal. Digits compare as a number, so a2 comes
    // before a10, although plain text order would put a10 first.
    EXPECT_EQ(BaseThumbnailView::compareLikeTheFinder("Photo.jpg", "photo.JPG"), 0);
    EXPECT_EQ(BaseThumbnailView::compareLikeTheFinder("a2", "a10"), -1);
}

// ---- Folder watching ---------------------------------------------------------------------------

namespace {

// Adds the paths to those of earlier calls, so an empty list proves that nothing has been
// forwarded so far.
struct RecordingReceiver : ObserveEventReceiver {
    QStringList paths;
    void catchObserveEventCallBack(qint64, const QStringList& pathArray, const QList<quint32>&,
                                   const QList<quint64>&) override
    {
        paths += pathArray;
    }
};

} // namespace

TEST(ThumbnailFolderWatching, EventsPostTheUpdateOnce)
{
    TempDir dir;
    dir.write("a.jpg", "x");
    dir.write("other/b.jpg", "x");
    const QString listed = dir.path();
    const QString other = dir.file("other");
    const quint32 root = BaseThumbnailView::kObserveEventRootChanged;

    // A trailing slash still matches the listed folder, and three matching events give one post. A
    // flagged event is skipped without ending the scan, so a plain one after it still counts. The
    // other folder lies inside the listed one, and a change there matters when the grid is
    // recursive.
    struct Case {
        const char* what;
        bool recursive;
        QStringList paths;
        QList<quint32> flags;
        int posts;
    } cases[] = {
        {"plain events for the listed folder", false, {listed, listed + "/", listed}, {0, 0, 0}, 1},
        {"flagged event", false, {listed}, {root}, 0},
        {"flagged then plain", false, {listed, listed}, {root, 0}, 1},
        {"another folder", false, {other}, {0}, 0},
        {"another folder, recursive grid", true, {other}, {0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridFixture f;
        f.grid->setIsRecursive(c.recursive);
        f.grid->makeBackgroundImageArray(listed, true);
        ASSERT_TRUE(waitIdle(*f.grid));
        // Created after the listing and bound to this grid, so it counts what the call below
        // causes.
        PostCounter posts(BaseThumbnailView::kUpdateThumbnailFolderNotification, f.grid);
        QList<quint64> ids;
        for (qsizetype i = 0; i < c.paths.size(); ++i)
            ids.append(quint64(i + 1));
        // Called directly in place of a file system event. The posts are compared right after it,
        // so the notification has to be sent before the call returns.
        f.grid->catchObserveEventCallBack(c.paths.size(), c.paths, c.flags, ids);
        EXPECT_EQ(posts.count, c.posts);
    }
}

TEST(ThumbnailFolderWatching, FolderChangePostsNotification)
{
    TempDir dir;
    dir.write("a.jpg", "x");
    GridFixture f;
    // Set before the listing starts, so that the folder is being watched by the time the grid is
    // idle.
    f.grid->setIsObserveParentFolder(true);
    f.grid->makeBackgroundImageArray(dir.path(), true);
    ASSERT_TRUE(waitIdle(*f.grid));
    ASSERT_TRUE(f.grid->isObservingFolder());
    PostCounter posts(BaseThumbnailView::kUpdateThumbnailFolderNotification, f.grid);
    dir.write("new.jpg", "y");
    ASSERT_TRUE(spinUntil([&] { return posts.count > 0; }));
    // Writing one file can raise several system events. The pause gives a second post time to show
    // up, so that a count of 1 is not just an early look.
    QTest::qWait(200);
    EXPECT_EQ(posts.count, 1);

    f.grid->stopObserveFolder();
    dir.write("later.jpg", "z");
    // The absence of a post cannot be awaited, so the test allows a fixed time for one to appear.
    QTest::qWait(200);
    EXPECT_EQ(posts.count, 1);
}

TEST(ThumbnailFolderWatching, ForwardsToModalBoxLayoutDialog)
{
    GridFixture f;
    RecordingReceiver receiver;
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    // The registration is static and refers to two locals. It has an effect while the dialog is
    // the active modal widget, which is why the first call below forwards nothing.
    BaseThumbnailView::setModalObserveEventReceiver(&dialog, &receiver);
    const QStringList paths{"/x/boxes", "/x/other"};
    f.grid->catchObserveEventCallBack(2, paths, {0, 0}, {1, 2});
    EXPECT_TRUE(receiver.paths.isEmpty()) << "not modal yet";
    dialog.show();
    ASSERT_TRUE(spinUntil([&] { return QApplication::activeModalWidget() == &dialog; }));
    // Both paths are forwarded although the second event carries a flag: the receiver gets the
    // whole list.
    f.grid->catchObserveEventCallBack(2, paths, {0, 0x20}, {1, 2});
    EXPECT_EQ(receiver.paths, paths);
    dialog.hide();
    // Cleared before the test ends, since the static registration would otherwise outlive the
    // dialog and the receiver.
    BaseThumbnailView::setModalObserveEventReceiver(nullptr, nullptr);
}

// ---- Dragging ----------------------------------------------------------------------------------

namespace {

// Records a drag instead of running one, because a real drag would wait for the user to drop.
class DragGrid : public BaseThumbnailView {
public:
    using BaseThumbnailView::BaseThumbnailView;
    int sessions = 0;
    QByteArray sessionData;
    QImage sessionImage;
    void startDragSession(std::unique_ptr<QMimeData> data, const QImage& image, const QPoint&) override
    {
        ++sessions; // the session stays open until the test ends it
        // The bytes are kept separately because data is destroyed when this method returns.
        sessionData = data->data(ThumbnailDragPayload::mimeType(draggingType()));
        sessionImage = image;
    }
};

// The paths are mere payload and the 40 x 30 pictures are set by hand, so no listing is needed.
// The view is built before the selection is set, since the selected indexes refer to it.
struct DragFixture {
    QWidget superview;
    DragGrid* grid;
    explicit DragFixture(qint64 type)
    {
        superview.resize(560, 600);
        grid = new DragGrid(&superview);
        grid->setType(type);
        QImage picture(40, 30, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::red);
        for (int i = 0; i < 5; ++i) {
            auto item = std::make_shared<BaseThumbnailItem>();
            item->setImageFilePath(QStringLiteral("/pictures/p%1.jpg").arg(i));
            item->setSmallThumbCGImage(picture);
            grid->thumbnailArray().append(item);
        }
        grid->makeThumbnailViewArray();
        grid->updateThumbnailView(true, true, true);
        grid->setSelIndexArrayPtr({3, 0, 4}); // current item first
        grid->setSelectState();
    }
};

} // namespace

TEST(ThumbnailDragging, PathsRoundTripAndOneSessionAtATime)
{
    DragFixture f(0);
    f.grid->prepareDragImage(QPoint(10, 10));
    ASSERT_EQ(f.grid->sessions, 1);
    EXPECT_EQ(f.grid->sessionImage.size(), QSize(40, 30));

    // A new object that holds nothing but the recorded bytes, which shows that the payload is
    // complete in itself.
    QMimeData received;
    received.setData(ThumbnailDragPayload::mimeType(BaseThumbnailView::kBaseThumbnailDragging), f.grid->sessionData);
    ASSERT_TRUE(BaseThumbnailView::dataType(BaseThumbnailView::kBaseThumbnailDragging, &received));
    const auto payload = f.grid->readObjectForType(BaseThumbnailView::kBaseThumbnailDragging, &received);
    ASSERT_TRUE(payload);
    EXPECT_TRUE(payload->isPaths);
    EXPECT_EQ(payload->paths, (QStringList{"/pictures/p3.jpg", "/pictures/p0.jpg", "/pictures/p4.jpg"}));

    // Again while the session runs: the pasteboard is written, no second session starts.
    f.grid->setSelIndexArrayPtr({1});
    f.grid->prepareDragImage(QPoint(10, 10));
    EXPECT_EQ(f.grid->sessions, 1);
    const auto again = f.grid->readObjectForType(BaseThumbnailView::kBaseThumbnailDragging, f.grid->dragPasteboard());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->paths, QStringList{"/pictures/p1.jpg"});

    // The recorded session does not end on its own, so its end is reported by hand; this clears
    // the dragging state.
    f.grid->draggingSessionEnded(Qt::CopyAction);
    EXPECT_FALSE(f.grid->isDragging());
    EXPECT_EQ(f.grid->sourceOperationMaskForDraggingContext(false), Qt::DropActions(Qt::IgnoreAction));
}

TEST(ThumbnailDragging, ItemsRoundTripForOtherTypes)
{
    DragFixture f(2);
    // Set before the drag starts, because the rotation affects both the drag image and the
    // archived item. Type 2 sends items where type 0 sends paths, which is how the 90 gets across.
    f.grid->viewArray()[3]->setRotate(90);
    f.grid->prepareDragImage(QPoint(10, 10));
    ASSERT_EQ(f.grid->sessions, 1);
    EXPECT_EQ(f.grid->sessionImage.size(), QSize(30, 40)) << "quarter turn swaps the drag image";
    const auto payload = f.grid->readObjectForType(BaseThumbnailView::kBaseThumbnailDragging, f.grid->dragPasteboard());
    ASSERT_TRUE(payload);
    ASSERT_FALSE(payload->isPaths);
    ASSERT_EQ(payload->items.size(), 3u);
    EXPECT_EQ(payload->items[0]->filePath(), QStringLiteral("/pictures/p3.jpg"));
    EXPECT_EQ(payload->items[0]->rotate(), 90);
    EXPECT_EQ(payload->items[2]->filePath(), QStringLiteral("/pictures/p4.jpg"));
}

TEST(ThumbnailDragging, MalformedOrForeignPayloadsAreRefused)
{
    const QString type = BaseThumbnailView::kBaseThumbnailDragging;
    const QByteArray good = ThumbnailDragPayload::encodePaths(type, {"/a.jpg", "/b.jpg", "/c.jpg"});
    // Builds an archive with the entries source, dragType, kind and root. The cases that use it
    // change one entry and keep the other three valid, so a refusal can be put down to that entry.
    const auto archive = [&](const QByteArray& token, const QString& dragType, qint32 kind, const QVariant& root) {
        KeyedArchiver a;
        a.encodeBytes(token, QStringLiteral("source"));
        a.encodeString(dragType, QStringLiteral("dragType"));
        a.encodeInt32(kind, QStringLiteral("kind"));
        a.encodeVariant(root, QStringLiteral("root"));
        return a.encodedData();
    };
    const QByteArray token = ThumbnailDragPayload::sourceToken();
    // Source, type and kind are in order here; the bad field sits one level down, in an item of
    // the root array. The reader therefore has to check the items as well as the outer entries.
    KeyedArchiver damagedItem;
    damagedItem.encodeBytes(token, QStringLiteral("source"));
    damagedItem.encodeString(type, QStringLiteral("dragType"));
    damagedItem.encodeInt32(1, QStringLiteral("kind"));
    KeyedArchiver badItem;
    badItem.encodeInt32(5, QStringLiteral("_filePath")); // a number where a text belongs
    damagedItem.encodeObjectArray({std::move(badItem)}, QStringLiteral("root"));

    // The garbage bytes are given with their length, 10, because the sixth is zero and would
    // otherwise end the string after five.
    struct Case {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"empty", {}},
        {"truncated", good.left(good.size() - 3)},
        {"garbage", QByteArray("LMKA\x01\x00\xff\xff\xff\xff", 10)},
        {"from another program", archive(QByteArray(16, 'x'), type, 0, QStringList{"/a.jpg"})},
        {"without source mark", archive({}, type, 0, QStringList{"/a.jpg"})},
        {"another drag type", archive(token, "PageThumbnailDragging", 0, QStringList{"/a.jpg"})},
        {"number among paths", archive(token, type, 0, QVariantList{"/a.jpg", 7})},
        {"empty path", archive(token, type, 0, QStringList{""})},
        {"map as root", archive(token, type, 0, QVariantMap{{"k", "v"}})},
        {"unknown kind", archive(token, type, 9, QStringList{"/a.jpg"})},
        {"damaged item", damagedItem.encodedData()},
    };
    DragFixture f(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QMimeData mime;
        mime.setData(ThumbnailDragPayload::mimeType(type), c.data);
        // Declared inside the loop, so that text left by an earlier refusal cannot pass for a
        // message about this case.
        QString error;
        EXPECT_FALSE(f.grid->readObjectForType(type, &mime, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    QMimeData mime;
    mime.setData(ThumbnailDragPayload::mimeType(type), good);
    // The counterpart: the same grid accepts the undamaged payload, so the refusals above come
    // from the damage. It is refused again when asked for under a type the mime data does not
    // carry.
    EXPECT_TRUE(f.grid->readObjectForType(type, &mime));
    EXPECT_FALSE(f.grid->readObjectForType(QStringLiteral("PageThumbnailDragging"), &mime));
}

// ---- File replacement --------------------------------------------------------------------------

namespace {

// Counts the alert in place of showing it, so the test needs nobody to close a dialog.
class ReplaceGrid : public BaseThumbnailView {
public:
    int alerts = 0;
    void showReplaceFailedAlert() override { ++alerts; }
};

} // namespace

TEST(ThumbnailFileReplacement, ReplacesThroughTheTrash)
{
    // The trash of the test's own home (XDG_DATA_HOME), so the file stays on one file system.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/replace-test");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/picture.jpg");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    const QFile::Permissions kept = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    // QFile::permissions() also reports the current user's rights as User bits. They are masked
    // out below, because kept names just Owner and Group bits.
    const QFile::Permissions userBits = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    QFile::setPermissions(path, kept);
    ReplaceGrid grid;
    // Code 1001 leaves the file as it is and raises no alert, since declining is not a failure.
    EXPECT_FALSE(grid.alertDidEnd(1001, path, "new")) << "declined";
    EXPECT_EQ(TempDir::read(path), QByteArray("old"));
    EXPECT_EQ(grid.alerts, 0);

    ASSERT_TRUE(grid.alertDidEnd(1000, path, "new"));
    EXPECT_EQ(TempDir::read(path), QByteArray("new"));
    // The new file takes over the permissions of the old one, group read included.
    EXPECT_EQ(QFile::permissions(path) & ~userBits, kept);
    const QString trashed = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                            QStringLiteral("/Trash/files/picture.jpg");
    EXPECT_EQ(TempDir::read(trashed), QByteArray("old"));

    // Code 1000 confirms, but there is no file to replace; the failure shows as false and one
    // alert.
    EXPECT_FALSE(grid.alertDidEnd(1000, folder + QStringLiteral("/missing.jpg"), "new"));
    EXPECT_EQ(grid.alerts, 1);
}
