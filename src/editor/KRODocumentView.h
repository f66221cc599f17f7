#pragma once

#include "editor/KROEditorRules.h"
#include "platform/NotificationCenter.h"
#include "platform/gfx/Geometry.h"

#include <QImage>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

class QMenu;
class QMimeData;

namespace lumora {

class ImageEffectWindowController;
class KROBoxObject;
class KROBoxOperation;
class KRODocumentScrollView;
class KRODropBox;
class KROPageLayer;
class KROImplaceTextView;
class KROObject;
class KROPageObject;
class KROTextObject;
class SubRulerView;
namespace gfx {
class Context;
class Image;
}

// The view in which one page of the book is edited: the page drawn through the page's own
// drawing at the current zoom, guide lines and the origin cross over it, the two rulers of its
// scroll view, one tool tip per object, and the selection report for the property bar. All
// geometry comes from the page's view mapping (view units, y down). Main thread only.
//
// Input: the Qt events become view points (view units) with the modifier masks of
// KROEditorRules and go to the handlers below, which the in-box overlay also calls for events it
// receives; the decisions themselves are KROEditorRules'.
class KRODocumentView : public QWidget {
    Q_OBJECT
public:
    explicit KRODocumentView(QWidget* parent = nullptr);
    ~KRODocumentView() override;

    // --- page binding (the page is the album's; the view only points at it) ---
    // Asks for the old page's cache file, applies the window settings, ends text editing with
    // cancel and announces the page ("SetPageObject").
    void setPageObject(KROPageObject* page);
    KROPageObject* getPageObject() const { return _pageObject; }
    // The page clears itself; report and redraw.
    void clearPage();
    // Every image box showing that picture file drops its cached data and redraws its thumbnail;
    // true when any did.
    bool reloadThumbnailFromFilePath(const QString& path);
    // The object is one of the page's.
    bool pageHoldsObject(const KROObject* object) const;
    // The scroll view holding this view (its document view), when there is one.
    KRODocumentScrollView* documentScrollView() const;

    // --- geometry and zoom ---
    // Sizes the view for the page in the area: the larger of the area and the page's view size.
    void calcViewSize(bool isCalc, const gfx::Rect& rect);
    // The scale one zoom step gives: +0.2 (lupe mode 1) or -0.2 (mode 2), reversed by `reverse`,
    // clamped to 0.15 ... 4.0; any other mode keeps the scale.
    static double steppedScaleRatio(double scale, bool reverse, int lupeMode);
    // Posts "ChangeScaleDocumentWindow" with the stepped scale and the layer point under the
    // view point as {"centerPoint"}.
    void changeScaleRatio(bool reverse, QPointF localPoint, int lupeMode);
    void setScaleRatio(double scale);
    double getScaleRatio() const;
    void scrollPoint(QPointF point);

    // --- rulers and guide lines ---
    void setShowRulerSwitch(bool show, int unit);
    void setShowGuideLineSwitch(bool show);
    void setAdsorbToGuideLine(bool on);
    bool isShowingRuler() const { return _showRulerSwitch; }
    bool isShowingGuideLine() const { return _showGuideLineSwitch; }
    bool isAdsorbToGuideLine() const { return _adsorbToGuideLine; }
    void setRulerDraggMode(int mode) { _rulerDraggMode = mode; }
    int rulerDraggMode() const { return _rulerDraggMode; }
    qint64 draggingGuidIdx() const { return _draggingGuidIdx; }
    SubRulerView* horizontalRulerView() const { return _subHorizontalRulerView; }
    SubRulerView* verticalRulerView() const { return _subVerticalRulerView; }
    void rulerViewSetNeedDisplay();
    void updateHorizontalRuler();
    void updateVerticalRuler();
    // Starts dragging the guide line under the view point; false when there is none or guides
    // are hidden.
    bool GuideLineStartOperation(QPointF viewPoint);
    // Ends a guide-line drag at the view point: the guide is added, moved, or removed when it was
    // dropped back over its ruler.
    bool GuideLineEndOperation(QPointF viewPoint);
    // Applies the "DocumentWindowSetting" defaults (rulers, unit, guides, snapping).
    void applyDocumentWindowSetting();
    // The set-up once the view is in its window: empty report, settings applied.
    void awakeFromNib();

    // --- drawing ---
    // The view's drawing of a rectangle (view units) as an image of that rectangle's size.
    QImage renderRect(const QRect& dirtyRect);
    // The same at `deviceScale` device pixels per unit (a high-density screen): an image of that
    // many more pixels, its device pixel ratio set to the scale.
    QImage renderRect(const QRect& dirtyRect, double deviceScale);
    // Whether frames copy the page from its kept drawing (on unless turned off, as a test does to
    // compare with a drawing made afresh; turning it off keeps the kept drawing as it is).
    void setKeepsPageDrawing(bool keep) { _keepsPageDrawing = keep; }
    const KROPageLayer& pageLayer() const { return *_pageLayer; }
    void drawGuideLine(gfx::Context& context, const gfx::Rect& dirtyRect);
    void drawRulerGuideLine(gfx::Context& context);

    // --- position texts, tool tips, cursors ---
    // A typed position text; an alert and false when it is not one.
    bool checkValue(const QString& text);
    void makeTooltip();
    // The tool-tip rectangles (view units) and the attribute dictionary of object `index`.
    const std::vector<QRectF>& tooltipRects() const { return _tooltipRects; }
    QVariantMap getTooltipDictionary(qint64 index) const;
    QString getTooltipString(qint64 index) const;
    void resetCursorRects();

    // --- reports ---
    // Posts "DOCWNDSELECTOBJECT" with the selection report.
    void sendSelectedObjectInfo();
    // Posts "DOCWNDSELECTOBJECT" with the report of the shape being drawn.
    void sendTempShapeObjectInfo();

    // True when `view` or any of its descendants has the keyboard focus.
    static bool isFirstResponder(const QWidget* view);

    // --- overlay and drop highlight ---
    KROBoxOperation* boxOperation() const { return _boxOperation; }
    KRODropBox* dropBox() const { return _dropBox; }

    // --- input handlers (view points; flags are KROEditorRules masks) ---
    void mouseMovedAt(QPointF point, unsigned long flags);
    // clickCount as the platform counts presses; leftButton false for other buttons.
    void mouseDownAt(QPointF point, unsigned long flags, int clickCount, bool leftButton);
    void mouseDraggedAt(QPointF point, unsigned long flags);
    void mouseUpAt(QPointF point, unsigned long flags);
    void rightMouseDownAt(QPointF point);
    // True when the wheel event was used (the platform scrolls otherwise).
    bool scrollWheelBy(double deltaY);
    void flagsChanged(unsigned long flags);
    // True when the key was consumed.
    bool keyDownWith(int qtKey, const QString& text, Qt::KeyboardModifiers modifiers, bool autoRepeat);
    bool keyUpWith(int qtKey, bool autoRepeat);

    // --- shared operations of the handlers ---
    // One arrow-key nudge of the selection for the held directions; false without a selection or
    // when the Command state differs from the run's.
    bool handleArrowKeyEvent(int directionMask, unsigned long flags);
    // The object-count alert (0 too many objects, 1 too many image boxes) after the current event
    // and the delay.
    void showObjectMaxAlertAfterDelay(int kind, int delayMilliseconds);
    void showObjectMaxAlert(int kind);
    void openImageEffectWindow(qint64 tabIndex, bool tabCheckOnState = false);
    bool downloadMaterial(const QVariant& item);
    void cancelBoard();

    // --- interaction state ---
    QPointF draggStartPoint() const { return _draggStartPoint; }
    QPointF selectionPoint() const { return _selectionPoint; }
    bool isSelectObjectDrag() const { return _isSelectObjectDrag; }
    QPointF lastMousePosition() const { return _lastMousePosition; }
    gfx::Point arrowKeyMoveDiff() const { return _arrowKeyMoveDiff; }
    bool arrowKeyMoveWithCtrl() const { return _arrowKeyMoveWithCtrl; }
    // The rubber band's current rectangle (view units).
    gfx::Rect dragSelectionRect() const { return _oldDragRect; }

    // --- modal runs, replaceable (tests, scripted runs) ---
    // Shows the object-count alert: message, informative text, button title.
    using AlertRunner = std::function<void(const QString&, const QString&, const QString&)>;
    static void setAlertRunner(AlertRunner runner);
    // Asks a question: title, message, default button, alternate button; true for the default.
    using QuestionRunner = std::function<bool(const QString&, const QString&, const QString&, const QString&)>;
    static void setQuestionRunner(QuestionRunner runner);
    bool askQuestion(const QString& title, const QString& message, const QString& yes, const QString& no);
    // Runs the effect window modally and answers its end code.
    using EffectWindowRunner = std::function<int(ImageEffectWindowController&)>;
    static void setEffectWindowRunner(EffectWindowRunner runner);

    // --- in-place text editing ---
    // Lays the object's editor over it; false while another edit runs or when it makes none.
    bool startEditingTextObject(KROObject* textObject);
    bool textEditing() const { return _editingTextView != nullptr; }
    KROImplaceTextView* editingTextView() const { return _editingTextView; }
    KROTextObject* editedTextObject() const { return _editedTextObject; }

    // --- deletion and the caution text ---
    void removeActiveObject();
    void decideShowCautionMessage(QPointF point);
    // The caution text shown last, empty when the window is hidden.
    const QString& cautionText() const { return _cautionText; }

    // --- edit menu ---
    void undo();
    void redo();
    void copy();
    void cut();
    // Tag 4 is the application menu's Paste: at the album's copy offset; others at the pointer.
    void paste(int senderTag);
    void pasteImageEffectOnly();
    void deleteAction();
    void selectAll();
    // Whether the action is enabled now; the undo and redo titles come with it.
    bool validateMenuItem(KROEditorRules::EditAction action, QString* title = nullptr) const;

    // --- command notifications ---
    // Colours kept while the colour window previews a colour; they go back at its reset.
    bool hasSavedColors() const { return _savedColors.has_value(); }
    // Shows an alert: title, message, button (through the alert runner when one is set).
    void showAlert(const QString& title, const QString& message, const QString& button);

    // --- context menus (built afresh per request, each item enabled explicitly; items carry
    //     their title key as object name) ---
    // The menu for a right press at the point (the selection changes first); null without a book.
    std::unique_ptr<QMenu> menuForEvent(QPointF point, unsigned long flags);
    // {"GuideLineIsH", "GuideLineIndex"}.
    std::unique_ptr<QMenu> getGuideLineContextMenu(const QVariantMap& represented);
    // {"TargetPoint", "TargetObject" (the object as a pointer value)}.
    std::unique_ptr<QMenu> getObjectContextMenu(const QVariantMap& represented);
    std::unique_ptr<QMenu> getWhiteBaseContextMenu(const QVariantMap& represented);
    // Shows a context menu modally at a view point (replaceable for tests and scripted runs).
    using MenuRunner = std::function<void(QMenu&, QPointF)>;
    static void setMenuRunner(MenuRunner runner);
    static MenuRunner& menuRunner();

    // --- drag and drop ---
    // The grid kind of a drag's source: the thumbnail grid's type, -1 for any other source.
    static int dragSourceKind(const QObject* source);
    // Whether a drag is accepted (copy) at all: with file names only when every one is a picture.
    bool acceptsDrag(const QMimeData& data) const;
    // The highlight while dragging pictures (kinds 0 and 12): over the first unlocked image box
    // under the point that already holds a picture, unless Shift is held or several thumbnails
    // are dragged.
    void updateDropHighlight(QPointF point, unsigned long flags, int kind, qint64 draggedCount);
    // Performs the drop; false when nothing usable was dropped.
    bool performDrop(const QMimeData& data, int kind, QPointF point, unsigned long flags);

public Q_SLOTS:
    // Ends in-place editing: commits, discards or restores by the object's state (the editor
    // asks for it through this slot).
    void stopEditing(bool cancel);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // The shown page's cache file is written a little after its edits settle, so a crash loses
    // at most the last few seconds of work on it.
    void cacheShownPageWhenSettled();

    bool draggingForm() const;
    // The view's drawing of the rectangle into a context of the rectangle's size.
    // With `pageCopied` the frame already holds the page from the kept drawing; what lies over it
    // is drawn.
    void drawFrame(gfx::Context& context, const QRect& dirtyRect, double deviceScale, bool pageCopied);
    // The part of the view its scroll view shows (view units), the whole view without one.
    QRect shownArea() const;
    // A progress window's worker may edit the page while it runs: its frames show the shown area
    // as it was drawn at the run's start, and the page is read again once the run has ended.
    void holdFrameForWorkerRun();
    void releaseHeldFrame();
    bool paintsHeldFrame() const;
    // --- input internals ---
    QRectF visibleRect() const;
    bool isKeyWindow() const;
    void setTrackerCursor(KROObject* target, long tracker, unsigned long flags, bool eitherKey);
    void placeOverlayOver(KROBoxObject* box, QPointF point, bool allowed);
    void selectPress(QPointF point, unsigned long flags, int clickCount);
    void guidePressFeedback(bool follow);
    void objectDrag(QPointF point, unsigned long flags);
    void rubberBand(QPointF point, unsigned long flags);
    void pictureMove(QPointF point, unsigned long flags);
    void pictureZoom(QPointF point);
    void selectRelease(QPointF point, unsigned long flags);
    void dropDecision(QPointF point);
    void escapeKey();
    void backToSelect();
    void autoscroll(QPointF point);
    void hideCoordinateWindow();
    KROObject* cursorTargetOf(KROObject* object, QPointF point) const;
    void installCursor(const QCursor& cursor);
    void handleChangeObjectInsideInfo(const Notification& notification);
    // --- command notifications ---
    void registerCommandObservers();
    void observe(const char* name, std::function<void(const Notification&)> handler);
    void applyAttribute(const QVariant& value, const QString& key, bool stopsEditing, bool needsSelection,
                        bool reports);
    void handleTempColor(const QVariant& color);
    void handleResetColor();
    void handleFinalColor(const QVariant& color);
    // Whether the property bar's values reach the selection now; while a text is edited the bar
    // is only told again what is selected.
    bool selectionTakesBarValues();
    void handleChangeObjectRect(const QVariantMap& values);
    void handleChangeObjectAngle(const QVariantMap& values);
    void handleChangeObjectMagni(const QVariantMap& values);
    void handleAlignObjects(long type);
    void handleApplyImage(const QVariantMap& userInfo);
    void handleApplyStencil(const QVariantMap& userInfo);
    void handleApplyBoard(const QVariantMap& userInfo);
    void handleImageEffect(const Notification& notification);
    void handleReplaceJpegData();
    void zoomPaneStep(int lupeMode);
    void handleApplyIllust(const QVariantMap& userInfo);
    void handleApplyDesignBoard(const QVariantMap& userInfo);
    // The broken-link warning before an export; false when the user cancels.
    bool confirmMissingPictures();
    void handleExportJpegData();
    void handleExportPageData();
    void handleReplacePageData();
    void handleOptimize();
    // A design board's page data replaces the page after the confirmation; false when declined.
    bool replaceByDesignBoard(const QString& path);
    // A material item's file, fetched when missing; empty when it cannot be had.
    QString materialFile(const QVariant& item, const QString& key);
    // --- context-menu actions ---
    void handleMenuLocation(const QVariantMap& guide);
    void handleMenuDeleteGuideLine(const QVariantMap& guide);
    void cancelEffectKinds(const std::vector<int>& kinds);
    // --- drop internals ---
    bool dropPictures(const QStringList& paths, int kind, QPointF point, unsigned long flags, qint64 itemCount);
    bool dropIllustrations(const QStringList& paths, QPointF point, unsigned long flags, qint64 itemCount);
    bool dropStencil(const QString& path, QPointF point);
    // Places the first layout of a box-layout drag at the point; false when the drag carries no
    // usable layout (or its file could not be fetched).
    bool dropBoxLayout(const QMimeData& data, QPointF point);
    KROObject* firstUnlockedUnder(QPointF point, long type) const;

    KROPageObject* _pageObject = nullptr;
    bool _showRulerSwitch = false;
    bool _didInitRulerFlag = false;
    SubRulerView* _subHorizontalRulerView = nullptr;
    SubRulerView* _subVerticalRulerView = nullptr;
    bool _showGuideLineSwitch = false;
    bool _adsorbToGuideLine = false;
    int _rulerDraggMode = 0;
    qint64 _draggingGuidIdx = -1;
    QStringList _tooltipArray;
    std::vector<QRectF> _tooltipRects;
    std::vector<ObserverHandle> _observers;
    // The recovery cache of the shown page: what was written (`_cachedChange`), what was seen
    // last and when, and since when an edit waits to be written (-1: none waits).
    QTimer* _pageCacheTimer = nullptr;
    // The pictures of the pages beside a newly shown one are decoded once it has been painted.
    void decodeNeighbourPagesAhead();
    // The page cache's picture of a newly shown page, cut to each picture not yet decoded, stands
    // in for it until its preview arrives.
    void offerPageCachePictures();
    bool _decodeAheadAfterPaint = false;
    int _previewListener = 0;
    const KROPageObject* _cachedPage = nullptr;
    quint64 _cachedChange = 0;
    quint64 _seenChange = 0;
    qint64 _seenChangeAt = 0;
    qint64 _unwrittenSince = -1;
    // Changes of the text in the in-place editor, which makes no undo step until it ends.
    quint64 _typedChanges = 0;
    quint64 pageCacheChange() const;
    // The bitmap the last frame was drawn into.
    std::shared_ptr<gfx::Image> _frame;
    std::unique_ptr<KROPageLayer> _pageLayer;
    bool _keepsPageDrawing = true;
    // The shown area's frame at a worker run's start, overlays included, and where it lies.
    QImage _heldFrame;
    QRect _heldArea;
    bool _tooltipsStale = false;

    // --- input state ---
    KROBoxOperation* _boxOperation = nullptr;
    KRODropBox* _dropBox = nullptr;
    QPointF _draggStartPoint;
    QPointF _selectionPoint;
    bool _isSelectObjectDrag = false;
    gfx::Rect _oldDragRect;
    QPointF _lastMousePosition;
    gfx::Point _arrowKeyMoveDiff;
    bool _arrowKeyMoveWithCtrl = false;
    // The arrow keys held now (Qt key codes), from the key events themselves.
    QSet<int> _heldArrowKeys;
    // A press forwarded by the overlay or made on the view: the release goes to the same place.
    int _clickCount = 0;
    qint64 _lastDoubleClickTime = 0;

    // --- text editing ---
    KROImplaceTextView* _editingTextView = nullptr;
    KROTextObject* _editedTextObject = nullptr;
    std::shared_ptr<KROObject> _editedTextKeep;
    QString _editingBeforeText;
    QRectF _editingFrame;
    QString _cautionText;
    std::optional<QVariantList> _savedColors;
};

} // namespace lumora
