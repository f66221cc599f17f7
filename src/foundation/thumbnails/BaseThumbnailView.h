#pragma once

#include "foundation/thumbnails/BaseThumbnailItem.h"
#include "foundation/thumbnails/ThumbnailDragPayload.h"
#include "foundation/thumbnails/ThumbnailLayout.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStaticText>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

class QAbstractScrollArea;
class QMenu;
class QMimeData;
class QPainter;

namespace lumora {

class FolderWatcher;
class ObserveEventReceiver;

// The scrolling grid of file thumbnails that every picture, page and material list extends. It
// lives inside a QScrollArea (its parent widget is the scroll area's viewport) and lays its items
// out in equal cells, left to right and top to bottom, or in one row when the area is low and
// wide. Painting touches only the cells that meet the exposed rectangle; cells are found by
// arithmetic, and no image is read while painting.
//
// The item arrays belong to the main thread. A worker that changes them (folder listing) or sets
// small thumbnails holds imageArrayMutex() for each short change; painting only try-locks that
// mutex and repaints a moment later when it is busy, so it never blocks behind a listing. The
// main thread may take it again while it holds it (drawing code that reads the arrays).
//
// Folder listings run on one detached thread per request, which also makes the small thumbnails;
// the grid's listing lock (held by a listing for its whole run) puts requests one after another,
// and a newer request cancels the running one, so the last one wins. No worker holds either lock
// while it waits for the main thread. Callers that stop the work wait by running their own event
// loop in 0.01 s steps, so the workers' main-thread work can complete meanwhile. A subclass whose
// overrides the workers call stops the threads in its own destructor (stopThumbnailThreads).
class BaseThumbnailView : public QWidget {
    Q_OBJECT
public:
    using ItemPtr = std::shared_ptr<BaseThumbnailItem>;
    using ItemArray = QList<ItemPtr>;

    static inline const QString kSelectThumbnail = QStringLiteral("SelectThumbnail");
    static inline const QString kChangeScrollDirection = QStringLiteral("ChangeScrollDirection");
    static inline const QString kUpdateThumbnailFolderNotification =
        QStringLiteral("updateThumbnailFolderNotification");
    static inline const QString kUpdatingControlsAfterMakingThumbnail =
        QStringLiteral("UpdatingControlsAfterMakingThumbnail");
    static inline const QString kBaseThumbnailDragging = QStringLiteral("BaseThumbnailDragging");
    static inline const QString kPageThumbnailDragging = QStringLiteral("PageThumbnailDragging");
    // Flag of a folder event for a change of the watched folder itself (moved or removed).
    static constexpr quint32 kObserveEventRootChanged = 0x20;

    explicit BaseThumbnailView(QWidget* parent = nullptr);
    ~BaseThumbnailView() override;

    // Item list.
    ItemArray& thumbnailArray() { return _thumbnailArray; }
    const ItemArray& viewArray() const { return _viewArray; }
    ItemArray& viewArrayRef() { return _viewArray; }
    void makeThumbnailViewArray();
    // Empties the selection; the array itself is not stored (the listing fills thumbnailArray).
    // With an array it asks for a redraw, without one it forgets the last drawn rectangle.
    void setThumbnailArray(const ItemArray* array);
    void addThumbnailArray(const ItemArray* array);
    void removeThumbnailAllObject();
    void removeThumbnailObject(const ItemPtr& item);
    qint64 thumbnailCount() const { return _viewArray.size(); }
    ItemPtr findBaseThumbnailItem(const QString& path) const;
    std::recursive_mutex& imageArrayMutex() { return mutex_imageArray; }

    qint64 type() const { return _type; }
    void setType(qint64 type);
    QSizeF thumbnailSize() const { return _thumbnailSize; }
    void setThumbnailSize(const QSizeF& size) { _thumbnailSize = size; }
    double thumbnailSizeRate() const { return _thumbnailSizeRate; }
    void setThumbnailSizeRate(double rate) { _thumbnailSizeRate = rate; }
    bool isWide() const { return _isWide; }
    qint64 widthOfThumbnail() const { return measures().cellWidth(); }
    qint64 heightOfThumbnail() const { return measures().cellHeight(); }
    qint64 columns() const { return _xDisp; }
    // The cell of shown item `index` in the grid's coordinates.
    QRectF cellOf(qint64 index) const;
    bool isInfoView() const { return _isInfoView; }
    void setIsInfoView(bool on) { _isInfoView = on; }
    bool isClear() const { return _isClear; }
    bool isAscending() const { return _isAscending; }
    ThumbnailLayout::Measures measures() const;

    // Hooks for subclasses.
    virtual void apply() {}
    virtual void makeToolTip() {}
    virtual void deleteSelectedFile() {}

    // ---- Folder listing ----
    // Lists `path` into items on a new thread (one level, or the whole tree with setIsRecursive);
    // `isParent` is the top-level flag (a top-level listing replaces the shown items). Starts
    // watching the folder first when setIsObserveParentFolder is on.
    void makeBackgroundImageArray(const QString& path, bool isParent);
    // Creates and appends the item of one listed file: 0 to go on, 1 to end the listing. Runs on
    // the listing thread; overrides append through appendThumbnailItem.
    virtual qint64 createThumbnailItem(const QString& path, qint64 index);
    // Files the listing turns into items (by default pictures, by name).
    virtual bool isValidFile(const QString& path) const;
    void setIsRecursive(bool recursive) { _isRecursive = recursive; }
    bool isRecursive() const { return _isRecursive; }
    void setIsObserveParentFolder(bool observe) { _isObserveParentFolder = observe; }
    QString thumbnailParentPath() const { return _thumbnailParentPath; }

    // ---- Small thumbnails ----
    // Makes the missing small thumbnails of the shown items on the calling thread.
    void makeSmallThumbnails();
    // The same on a new thread (after any running listing).
    void makeSmallThumbnailsWrap();
    void stopMakingThumbnail();
    void stopThumbnailThreads();
    bool isMakingThumbnail() const;
    void notifyUpdatingControlsAfterMakingThumbnail();
    qint64 getKeepThumbnailImageCount();
    bool releaseThumbanilImageAtIndex(qint64 index);
    // The device pixel ratio the small thumbnails are made at: that of the grid's screen, taken
    // again when the grid is painted on a screen of another ratio. Any thread.
    qreal thumbnailRatio() const { return thumbnailRatio_.load(); }
    // Runs the calling thread's event loop for about `seconds` (a plain sleep on threads without one).
    static void runCurrentRunLoop(double seconds);

    // ---- Sorting ----
    // Public sort index: 0 name, 1 size, 2 date, 3 index.
    qint64 sortedBy() const;
    void setSortedBy(qint64 index);
    qint64 sortCode() const { return _sortedBy; }
    void setIsAscending(bool ascending) { _isAscending = ascending; }
    // Runs doSort on the main thread and waits; the other two flags are not used.
    void doSortIsNeedThumbnailMakeIsNeedThumbnailDraw(bool scrollToTop, bool isNeedThumbnailMake,
                                                       bool isNeedThumbnailDraw);
    void doSort(bool scrollToTop);
    void sortUsingDescriptorsThumbnailArray();
    static int compareLikeTheFinder(const QString& receiver, const QString& other);

    // ---- Folder watching ----
    void startObserveFolder(const QStringList& paths);
    void stopObserveFolder();
    bool isObservingFolder() const { return _observeStream != nullptr; }
    void catchObserveEventCallBack(qint64 numEvents, const QStringList& pathArray, const QList<quint32>& eventFlags,
                                   const QList<quint64>& eventIds);
    // The box-layout output dialog registers itself here (nullptrs to unregister).
    static void setModalObserveEventReceiver(QWidget* window, ObserveEventReceiver* receiver);

    // ---- Dragging ----
    virtual QString draggingType() const { return kBaseThumbnailDragging; }
    // Builds the drag image and data and starts a drag session of the selected items.
    virtual void prepareDragImage(const QPoint& pos);
    virtual QImage draggImage() const;
    // The data for a drag of the selection: file paths for a grid of type 0, else the items.
    std::unique_ptr<QMimeData> newDragPasteboardData() const;
    // The drag data written last (what the drag pasteboard holds), nullptr before any drag.
    const QMimeData* dragPasteboard() const { return dragPasteboard_.get(); }
    Qt::DropActions sourceOperationMaskForDraggingContext(bool withinApplication) const;
    void draggingSessionWillBegin();
    void draggingSessionEnded(Qt::DropAction operation);
    void setIsDrag(bool drag) { _isDrag = drag; }
    bool isDragging() const { return _isDragging; }
    static bool dataType(const QString& type, const QMimeData* pasteboard);
    // The payload of that type, decoded and checked; items are made by newDecodedThumbnailItem.
    std::optional<ThumbnailDragPayload::Decoded> readObjectForType(const QString& type, const QMimeData* pasteboard,
                                                                   QString* error = nullptr) const;
    // The empty item a received item archive is decoded into (subclasses return their own class).
    virtual std::unique_ptr<BaseThumbnailItem> newDecodedThumbnailItem() const;

    // ---- File replacement ----
    // End of the replace-file question: for the first button (1000) the file at `path` goes to
    // the trash and a new file with `data` and its permissions takes its place. False when
    // nothing was replaced (then the warning is shown unless the question was declined).
    bool alertDidEnd(int returnCode, const QString& path, const QByteArray& data);

    // Layout and update.
    void updateThumbnailView(bool scrollToTop, bool isNeedThumbnailMake, bool isNeedThumbnailDraw);
    void makeThumbnailThreadAndDraw(bool flag);
    // The layout; may run on a worker (frame changes and the tooltip hook hop to the main thread).
    void setRelatedDispArg(bool recompute);
    void setFrameSizeWrap();
    void setThumbnailDisps(bool recompute);
    QRectF calcThumbnailRect(const QRectF& cell, const BaseThumbnailItem& item) const;
    qint64 thumbIndexAtPoint(const QPointF& point) const;

    // Drawing hooks (main thread; Qt draws in paint events, so these schedule repaints).
    // Safe from any thread: repaints the item's cell.
    void drawThumbnail(const ItemPtr& item);
    void drawThumbnailAndInfoString(const ItemPtr& item);
    virtual QString infoString(const BaseThumbnailItem& item) const;
    QRectF prevViewRect() const { return _prevViewRect; }
    qint64 dropCursorThumbIndex() const { return _dropCursorThumbIndex; }
    void setDropCursorThumbIndex(qint64 index);

    // Selection store.
    QList<qint64>& selIndexes() { return _selIndexes; }
    virtual void setSelIndexArrayPtr(const QList<qint64>& indexes);
    void setSelectState();
    void rebuildSelIndexes();
    qint64 currentIndex() const { return _selIndexes.isEmpty() ? -1 : _selIndexes.first(); }
    void setCurrentIndex(qint64 index);
    qint64 selectCount() const { return _selIndexes.size(); }
    qint64 rightClickCount() const { return _tmpSelIndexes ? _tmpSelIndexes->size() : 0; }
    void removeSelIndexes() { _selIndexes.clear(); }
    bool allowMutiSelect() const { return _allowMutiSelect; }
    void setAllowMutiSelect(bool allow) { _allowMutiSelect = allow; }
    std::optional<QList<qint64>> selectIndexesArray() const;
    const std::optional<QList<qint64>>& tmpSelIndexes() const { return _tmpSelIndexes; }
    QStringList selectedFiles() const;
    ItemArray selectedThumbnail() const;
    bool isSelectedThumbnail() const;
    void selectAll();
    void selectReverse();
    qint64 baseIndex() const { return _baseIndex; }
    void setBaseIndex(qint64 index) { _baseIndex = index; }

    // Hit selection.
    bool selectThumbnailEventIsDrag(QPointF* point, Qt::KeyboardModifiers modifiers, bool isDrag);
    bool selectThumbnailIsDragShiftDownCommandDown(QPointF* point, bool isDrag, bool shiftDown, bool commandDown);

    // Rubber band and mouse state.
    QRectF dragSelectionRect() const;
    void selectMouseRange(const QPointF& mousePoint);
    bool isDrag() const { return _isDrag; }

    // Keys: true when the grid handled the key.
    virtual bool performKeyEquivalent(QKeyEvent* event);

    // Context menu marking. A subclass showing a menu calls selectThumbnailInContextMenu, then
    // addObseverMenuNotification with the menu, then runs the menu.
    void selectThumbnailInContextMenu(QPointF* point);
    void addObseverMenuNotification(QMenu* menu);
    void handleBeginTrack();
    void handleWillSendAction();
    void handleDidSendAction();
    void handleEndTrack();
    void menuClose();
    bool rightClickNow() const { return _rightClickNow; }
    bool openedContextMenu() const { return _openedContextMenu; }

    // True when the view or any view inside it has its window's keyboard focus.
    static bool isFirstResponder(const QWidget* view);

    // Text attributes; both truncate at the tail.
    struct TextAttributes {
        QFont font;
        Qt::Alignment alignment = Qt::AlignLeft;
        QColor foreground = Qt::black;
    };

    // The enclosing scroll area, if any.
    QAbstractScrollArea* enclosingScrollView() const;
    // The visible part of the grid, in grid coordinates.
    QRectF visibleRect() const;

protected:
    // Appends a listed item (listing thread) under the array lock.
    void appendThumbnailItem(const ItemPtr& item);
    // A new item for the listing (listing thread); null, after the memory alert on the main
    // thread, when there is no room for it.
    template <class Item>
    std::shared_ptr<Item> newListedItem()
    {
        try {
            return std::make_shared<Item>();
        } catch (const std::bad_alloc&) {
            alertMemoryFromListing();
            return nullptr;
        }
    }
    void alertMemoryFromListing();
    // Called on the listing thread before a listing starts and after it (and its thumbnail pass)
    // ended, without the array lock.
    virtual void listingWillStart() {}
    virtual void listingDidEnd() {}
    // The listing of a folder (the listing thread); false when it was ended. Subclasses that list
    // something else replace it.
    virtual bool threadSub_BackgroundImageArray(const QString& path, bool isParent, quint64 request, qint64& counter,
                                                QStringList& visited);
    // The thumbnail pass run after a completed listing on the listing thread.
    virtual void thumbnailPassAfterListing(const std::function<bool()>& cancelled)
    {
        makeSmallThumbnailsUntil(cancelled);
    }
    bool listingCancelled(quint64 request) const { return request != listingRequest_.load(); }
    // The grid is now painted at another device pixel ratio (thumbnailRatio()): the thumbnails
    // made for the old one are made again. Main thread.
    virtual void thumbnailRatioChanged();
    // Called by every paint: a grid painted at another ratio than its thumbnails' has them made
    // again (once the paint is over; meanwhile the old ones are drawn scaled).
    void followScreenRatio();
    // Runs a thumbnail pass of the subclass's own on a new thread after any running listing,
    // ended like the listing's pass by a newer request.
    void runThumbnailPassWrap(std::function<void(const std::function<bool()>& cancelled)> pass);
    void makeSmallThumbnailsUntil(const std::function<bool()>& cancelled);
    // Hands the drag to the window system (QDrag); returns when the session ended.
    virtual void startDragSession(std::unique_ptr<QMimeData> data, const QImage& image, const QPoint& pos);
    // The modal warnings; subclasses and tests may take them over.
    virtual void showMemoryAlert();
    virtual void showReplaceFailedAlert();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

    // Drawing, inside a paint event.
    virtual void drawByDrawRect(QPainter& p, const QRectF& rect);
    void drawAllBackRect(QPainter& p, const QRectF& rect);
    void drawThumbnailAllBackRect(QPainter& p, qint64 index);
    void drawThumbnailBackRect(QPainter& p, const QRectF& cell, bool fromSelect, bool isSelect, bool isActive);
    virtual void drawThumbnailNeedsFlush(QPainter& p, BaseThumbnailItem& item);
    virtual void drawInfoString(QPainter& p, BaseThumbnailItem& item);
    void drawDropCursor(QPainter& p, qint64 index);
    void drawSelectionRect(QPainter& p);
    // Draws a name line's text elided to the rectangle's width, at its top, aligned left, centred
    // or right as `alignment` says. Shaping text is most of a cell's drawing, so each text is
    // elided and laid out once and kept until the font or the width changes.
    void drawNameLine(QPainter& p, const QRectF& rect, Qt::Alignment alignment, const QString& text,
                      const QFont& font) const;
    // The pixel size of a drawing rectangle on this grid's screen.
    QSize deviceSizeOf(const QRectF& rect) const;
    // A picture shared by many cells (loading, error) scaled for a drawing rectangle, kept per
    // size for the same reason as an item's display image.
    QImage displayPicture(const QImage& picture, const QRectF& rect) const;
    // The height of the letters of `font` (the alphabet's bounding box), measured once per font.
    double letterHeight(const QFont& font) const;

    void mouseDown(const QPointF& point, Qt::MouseButton button, int clickCount);
    void mouseDragged(const QPointF& point, Qt::KeyboardModifiers modifiers);
    void mouseUp(const QPointF& point, Qt::KeyboardModifiers modifiers);

    void postSelectThumbnail();
    void scrollCurrentIntoView();
    bool moveSelection(bool back, bool byRow, bool option, bool shift);
    bool scrollKey(int key);
    void watchSuperview();
    qint64 hitIndex(const QPointF& point) const;
    // Background state of cell i: (isSelect, isActive).
    std::pair<bool, bool> backgroundState(qint64 index) const;
    bool contextMenuIsForSelection() const;

    // Fields (the names the subclasses know).
    ItemArray _thumbnailArray;
    double _addWidth = 10;
    double _addHeight = 28;
    qint64 _infoViewAddBottomHeight = 18;
    qint64 _baseIndex = -1;
    bool _isNeedScrollClear = false;
    std::atomic<bool> _isClear{true}; // set by listing threads too
    std::atomic<bool> _disableStartMakingThumbnail{false};
    bool _needStartThumbnailReading = false;
    QSizeF _thumbnailSize{100, 100};
    QList<qint64> _selIndexes;
    qint64 _xDisp = 0;
    bool _isInfoView = true;
    ItemArray _viewArray;
    bool _isDown = false;
    bool _isDrag = false;
    bool _isNotDrag = false;
    bool _isDragging = false;
    QPointF _seletionPoint;
    QPointF _dragCurrentPoint;
    QRectF _prevViewRect;
    bool _mouseUpOperation = false;
    bool _allowMutiSelect = true;
    QString _thumbnailParentPath;
    qint64 _sortedBy = 0;
    bool _isAscending = true;
    std::optional<QList<qint64>> _tmpSelIndexes;
    bool _rightClickNow = false;
    bool _isWide = false;
    qint64 _type = 0;
    std::atomic<bool> _isRecursive{false};
    TextAttributes _fontAttribs;                               // for subclasses
    TextAttributes _fontAttribsCenter{QFont(), Qt::AlignHCenter}; // the name line
    double _thumnailFontSize = 11;
    double _thumbnailSizeRate = 1.0;
    bool _doMenuAction = false;
    bool _openedContextMenu = false;
    std::atomic<bool> _isParent_thread{false};
    // Recursive: painting holds it across the subclasses' drawing, which may look at the arrays
    // again (a plain mutex would hang the main thread on itself).
    std::recursive_mutex mutex_imageArray;
    QSizeF frameSizeTmp;
    qint64 _dropCursorThumbIndex = -1;
    bool _isObserveParentFolder = false;

private:
    void threadMain_BackgroundImageArray(const QString& path, bool isParent, quint64 request);
    void threadStarted();
    void threadEnded();
    void waitUntil(const std::function<bool()>& done);
    void queueObserveEvent(const QString& folder, quint32 flags);
    void deliverObserveEvents();

    std::atomic<bool> _makingBackgroundImageArrayThread{false};
    std::atomic<bool> _makingSmallThumbnailThread{false};
    std::atomic<bool> _cancelSmallThumbnail{false};
    std::atomic<quint64> listingRequest_{0};
    std::atomic<int> runningThreads_{0};
    std::mutex mutex_listing; // held by a listing (or thumbnail) thread for its whole run
    std::unique_ptr<FolderWatcher> _observeStream;
    std::mutex observeMutex_;
    QStringList pendingEventPaths_;
    QList<quint32> pendingEventFlags_;
    quint64 nextEventId_ = 1;
    bool eventDeliveryQueued_ = false;
    std::unique_ptr<QMimeData> dragPasteboard_;
    QPointer<QWidget> watchedSuperview_;
    QList<QMetaObject::Connection> menuConnections_;
    bool relayoutQueued_ = false;
    std::atomic<double> thumbnailRatio_{1.0};
    bool ratioChangeQueued_ = false;
    bool repaintQueued_ = false;
    mutable QFont elidedFont_;
    mutable double elidedWidth_ = -1;
    mutable QHash<QString, QStaticText> elidedNames_;
    mutable QHash<QString, QImage> displayPictures_;
    mutable QFont letterFont_;
    mutable double letterHeight_ = -1;
};

} // namespace lumora
