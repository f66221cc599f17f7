#pragma once

#include "objects/KROPageServices.h"
#include "platform/gfx/ColorSpace.h"
#include "platform/gfx/Geometry.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace lumora {

namespace gfx {
class Context;
class Image;
}
class ColorRGB;
class ImageEffect;
class KROAlbumObject;
class KROBoxObject;
class KROGroupObject;
class KROObject;
class KROOrganizerData;
class KROTextObject;
class KROUndoManager;
class KeyedArchiver;
class KeyedUnarchiver;
class LORIllustObject;

// One page of the book. Its geometry comes from a page description of the album (a document of
// the chosen page-set merged with its data file): the page size in pixels at the page's
// resolution, the finish area, the print-PDF page, fill areas with one colour each, box areas,
// flip and proof areas, guide stops and snap margins. Page units are micrometres, x to the right
// and y downwards from the page's top-left corner; pixels become page units as
// float(float(p / dpi) * 25.4) * 1000, each step in single precision, so stored values depend on
// that rounding. The view shows a page-unit value v at v * scale * paper ratio + offset, the paper
// ratio being the display's dots per micrometre.
//
// The page owns its drawing objects and groups and has its own undo manager, which also carries
// the edited and proof-book flags. Every edit records its exact inverse there, and the inverse
// records the edit again, which is the redo; what one user action does is one undo step. The
// page's colour space is the book's profile, or sRGB when the book has none that can be used
// (isBookColorSpaceFallback tells which). The class is spread over source files by role:
// KROPageObject.cpp (creation, geometry, accessors), ...View.cpp (view mapping and scale),
// ...Thumbnail.cpp, ...EditFlags.cpp, ...Objects.cpp (counters), ...List.cpp (order, limits,
// adding, removing, replacing), ...Attributes.cpp (attributes, fill colours), ...PictureInfo.cpp
// (pictures handed between boxes), ...Range.cpp (moving range), ...Transform.cpp (moving, sizing,
// arrow keys, magnification), ...Stacking.cpp, ...Rotation.cpp (rotation, mirroring),
// ...Selection.cpp, ...Groups.cpp, ...Board.cpp, ...Guides.cpp (guide lines and snapping),
// ...Text.cpp (text entry), ...Drawing.cpp (the one drawing routine and its entry points),
// ...Marks.cpp (white-base marks, board), ...Icons.cpp (trackers, icons, sample text),
// ...Export.cpp (page JPEG, text bitmaps), ...Checks.cpp, ...HitTest.cpp, ...Status.cpp (lock,
// fixed and removal states), ...Drag.cpp (mouse drags), ...BlankBoxes.cpp, ...Create.cpp
// (objects for dropped pictures, pages being built and the shape tool).
class KROPageObject : public KROPageServices {
public:
    // --- creation ---
    // An empty page; its undo manager has the levels of the system settings.
    KROPageObject();
    // A page of the album at position pageNum built from a page description; with setThumbnail
    // its thumbnail is drawn at once.
    KROPageObject(qint64 pageNum, const QVariantMap& pageInfo, KROAlbumObject* owner, bool setThumbnail = true);
    ~KROPageObject() override;
    KROPageObject(const KROPageObject&) = delete;
    KROPageObject& operator=(const KROPageObject&) = delete;

    // Geometry from a page description; an empty description changes nothing.
    void setPageInfo(const QVariantMap& pageInfo);

    // --- view mapping ---
    gfx::Point getViewPointFromLayerPoint(gfx::Point point) const;
    gfx::Size getViewSizeFromLayerSize(gfx::Size size) const;
    gfx::Rect getViewRectFromLayerRect(const gfx::Rect& rect) const;
    gfx::Point getLayerPointFromViewPoint(gfx::Point point) const;
    gfx::Size getLayerSizeFromViewSize(gfx::Size size) const;
    gfx::Rect getLayerRectFromViewRect(const gfx::Rect& rect) const;
    // Prepares the mapping for the view rectangle (with calcViewRatio the page size and the
    // display resolution are measured again) and answers the page rectangle in view units.
    gfx::Rect calcScaleRatio(bool calcViewRatio, const gfx::Rect& viewRect);
    // Below 0: fit to the view, scale kept; otherwise that scale clamped to [0.15f, 4].
    void setScaleRatio(double scale);
    double getScaleRatio() const { return _scaleRatio; }
    bool isFitRatio() const { return _isFitView; }
    void setFitRatio(bool fit) { _isFitView = fit; }
    gfx::Rect getLayerRect() const { return _basePaperRect; }
    gfx::Point getViewPaperOffset() const { return _offset; }
    double paperRatio() const { return _paperRatio; }

    // --- thumbnail ---
    // The page's pixel size fitted into 200 x 200, each side cut to a whole number.
    void setThumbnailSize();
    // Draws the thumbnail again when its size is not zero.
    void setThumbnailData();
    // Takes a copy of a stored thumbnail (a page loaded with its thumbnail).
    void setThumbnailData(const gfx::Image& image);
    // Draws the thumbnail and tells the page strip ("UpdateThumbnailNotification"); every edit
    // ends with it.
    void thumbnailRedraw();
    std::shared_ptr<const gfx::Image> thumbnailData() const { return _thumbnailData; }
    gfx::Size getThumbnailSize() const { return _thumbnailSize; }

    // --- identity and layout ---
    KROAlbumObject* owner() const { return _owner; }
    qint64 getPageNum() const override { return _pageNum; }
    void setPageNum(qint64 pageNum) { _pageNum = pageNum; }
    qint64 getOldPageNum() const { return _oldPageNum; }
    void setOldPageNum(qint64 pageNum) { _oldPageNum = pageNum; }
    QString getFileId() const { return _fileId; }
    void setFileId(const QString& fileId) { _fileId = fileId; }
    QString getPageFileId() const { return _pageFileId; }
    void setPageFileId(const QString& id) { _pageFileId = id; }
    QString getPageName() const { return _pageName; }
    void setPageName(const QString& name) { _pageName = name; }
    QString getIOFileName() const { return _ioFileName; }
    void setIOFileName(const QString& name) { _ioFileName = name; }
    QString getPdfTitle() const { return _pdfTitle; }
    void setPdfTitle(const QString& title) { _pdfTitle = title; }
    QString getLastLinkageTime() const { return _lastLinkageTime; }
    void setLastLinkageTime(const QString& time) { _lastLinkageTime = time; }
    QString dataFileName() const { return _dataFileName; }
    // The layout's ready-made page-data file inside the definition root; empty when the page
    // has none or its name would leave that folder.
    QString pageDataFilePath() const;
    QVariantList prevStmpDicArray() const { return _prevStmpDicArray; }
    void setPrevStmpDicArray(const QVariantList& stamps) { _prevStmpDicArray = stamps; }

    // --- geometry (pixels at the page's resolution unless said) ---
    double getPageWidth() const { return _whiteBaseSize.width; }
    double getPageHeight() const { return _whiteBaseSize.height; }
    // Sets the page's pixel size.
    void setPagePoint(gfx::Size size) { _whiteBaseSize = size; }
    double getDpi() const { return _dpi; }
    gfx::Rect getFinishAreaRect() const { return _finishAreaRect; }
    void setFinishAreaRect(const gfx::Rect& rect) { _finishAreaRect = rect; }
    gfx::Size getPdfPageSize() const { return _pdfPageSize; }
    gfx::Point getPdfPageOffset() const { return _pdfPageOffset; }
    QStringList getFillAreaArray() const { return _fillAreaArray; }
    QVariantList getBoxAreaArray() const { return _boxAreaArray; }
    QVariantList getWbLineArray() const { return _wbLineArray; }
    QVariantList getWbQuadArray() const { return _wbQuadArray; }
    QVariantList getPdfLineArray() const { return _pdfLineArray; }
    QVariantList getPdfQuadArray() const { return _pdfQuadArray; }
    QVariantList getFlipInfoArray() const { return _flipInfoArray; }
    QVariantList getProofAreaArray() const { return _proofAreaArray; }
    // Guide stops in page units (single precision).
    const std::vector<double>& getHGuideLineStopArray() const { return _hGuideLineStopArray; }
    const std::vector<double>& getVGuideLineStopArray() const { return _vGuideLineStopArray; }
    double leftAdsorb() const { return _leftAdsorb; }
    double rightAdsorb() const { return _rightAdsorb; }
    double topAdsorb() const { return _topAdsorb; }
    double bottomAdsorb() const { return _bottomAdsorb; }
    // How much of a moved object stays on the page, page units.
    double limitMarginMovement() const { return _limitMarginMovement; }
    // Ruler unit and origin (page units).
    qint32 getUnitType() const { return _unit; }
    void setUnitType(qint32 unit) { _unit = unit; }
    gfx::Point originPoint() const { return _originPoint; }
    // The origin of the page description.
    gfx::Point initialOriginPoint() const { return _descriptionOriginPoint; }
    void setOriginPoint(gfx::Point point) { _originPoint = point; }
    // +(100, 100): the step between repeated pastes and created objects, in pixels.
    static gfx::Point shiftPoint(gfx::Point point) { return {point.x + 100, point.y + 100}; }

    // --- fill-area colours ---
    // One colour per fill area, in fill-area order.
    const std::vector<std::unique_ptr<ColorRGB>>& getBackColorArray() const { return _backColorArray; }
    // Copies the given colours onto the fill areas; white where the list is shorter, the rest
    // ignored.
    void setBackColorArray(const std::vector<std::unique_ptr<ColorRGB>>& colors);

    // --- colour space ---
    const gfx::ColorSpacePtr& bookColorSpace() const { return _bookColorSpace; }
    bool isBookColorSpaceFallback() const { return _isBookColorSpaceFallback; }
    // The current book's colour space, or sRGB with fellBack set when the book's profile is
    // missing, unreadable or not an RGB profile. `colorsSpace` receives the space the colours
    // the user gives are taken in: the book's profile, grey or CMYK too, or sRGB without one.
    static gfx::ColorSpacePtr newBookColorSpace(bool* fellBack, gfx::ColorSpacePtr* colorsSpace = nullptr);

    // --- edit flags and undo ---
    KROUndoManager* undoManager() const { return _undoMan.get(); }
    void setEditFlag() override;
    void cancelEditedFlag();
    bool isEdited() const;
    void setProofBookEditFlag();
    void setProofBookEditFlag(bool edited);
    void cancelProofBookEditFlag();
    bool isProofBookEditFlag() const;
    void resetUndoStack();

    // --- objects ---
    std::vector<KROObject*> getObjectArray() const override;
    std::vector<KROObject*> getSelectedObjectArray() const;
    KROObject* getLastSelectObject() const;
    qint64 textObjectCount() const;
    qint64 boxObjectCount() const;
    qint64 illustObjectCount() const;
    qint64 totalObjectCount() const;
    void objectTextEdited(KROObject*) {}
    // Every image box is fixed.
    bool isAllFixedBox() const;
    // Fixes every image box that is not, without undo.
    void setAllFixedBox();
    // Every object and group drops its cached pictures.
    void releaseWithoutMinimumInfo();
    // Empties the page: guide lines removed, the ruler origin back to the page description's,
    // selection cleared, then the objects removed and every fill area white as one undoable
    // replacement (undo brings objects and colours back, not guides or origin).
    void clearPage();

    // --- object list: order, limits and lookup ---
    // The list is the stacking order, index 0 at the bottom. Every text lies above every other
    // object: an object added without a position goes just below the lowest text, a text on top.
    // A page holds at most kMaxObjectCount objects and kMaxBoxObjectCount image boxes; the
    // adding operations refuse (add nothing, register nothing) what would pass them, and callers
    // that add on a user's request ask objectOverStatus first to tell the user why.
    static constexpr qint64 kMaxObjectCount = 255;
    static constexpr qint64 kMaxBoxObjectCount = 100;
    // The answer of the index lookups for an object or point that has none.
    static constexpr qint64 kNotFound = std::numeric_limits<qint64>::max();
    // Adding `objects` objects, `kindObjects` of them image boxes (kind 1) or illustrations
    // (kind 0): 0 fits, 1 more than 255 objects, 2 more than 100 of the kind.
    int objectOverStatus(qint64 objects, qint64 kindObjects, long kind = 1) const;
    qint64 objectCount() const { return totalObjectCount(); }
    qint64 objectCount(long type) const;
    static qint64 textObjectCount(const std::vector<KROObject*>& objects);
    qint64 getObjectIndex(const KROObject* object) const;
    // Each object's attribute for the key, in order.
    static QVariantList objectAttributes(const std::vector<KROObject*>& objects, const QString& key);
    // The objects by their list index; objects not on the page come last, given order kept.
    std::vector<KROObject*> sortObjectByZOrder(const std::vector<KROObject*>& objects, bool isAscending) const;
    // The fill area under a view point, the one listed last where they overlap; kNotFound.
    qint64 pointOnFillArea(gfx::Point viewPoint) const;

    // --- object list: adding, removing and replacing, each with undo ---
    // The object takes its moving range and its place by the order rule. False when the page
    // would pass its limits.
    bool addObject(std::shared_ptr<KROObject> object);
    // Each object as addObject, as one removal for undo; all or nothing.
    bool addObjects(const std::vector<std::shared_ptr<KROObject>>& objects);
    // By the order rule only: no limit check, no geometry change, no thumbnail, no undo (pages
    // being built from data).
    void addObjectNotUpdate(std::shared_ptr<KROObject> object);
    // Inserts the j-th object at the j-th index (in the list the earlier insertions made) with the
    // j-th rectangle, selects them, registers the groups, then brings each unit into its moving
    // range. False, with nothing changed, when the page would pass its limits.
    bool insertObject(const std::vector<std::shared_ptr<KROObject>>& objects, const std::vector<gfx::Rect>& rects,
                      const std::vector<qint64>& indexes,
                      const std::vector<std::shared_ptr<KROGroupObject>>& groups = {});
    // Takes the objects off the page, dissolving their groups; undo puts each back at its index.
    void removeObjectAbsolutely(const std::vector<KROObject*>& objects);
    // The user's delete: locked objects stay; a fixed image box with a picture only loses the
    // picture; the rest leave the page, dissolving their groups. Records for the restore: a map
    // with "REMOVE_TYPE" 1 and "OBJECT_INDEX", or the box's former picture information with
    // "REMOVE_TYPE" 2.
    void removeObject(const std::vector<KROObject*>& objects) override;
    void restoreRemoveOperation(const std::vector<std::shared_ptr<KROObject>>& objects,
                                const std::vector<QVariantMap>& records);
    // Replaces the whole content: the i-th object at the i-th index with the i-th rectangle (its
    // own without rectangles), within its moving range. With colours the fill colours change,
    // and the board becomes `board` (none when absent). The groups of the objects taken away are
    // dissolved, so none points at an object that left the page.
    void replaceObjectsAtPositionAtZOder(const std::vector<std::shared_ptr<KROObject>>& objects,
                                         const std::optional<std::vector<gfx::Rect>>& rects,
                                         const std::vector<qint64>& indexes);
    void replaceObjectsAtPositionAtZOderBackColor(const std::vector<std::shared_ptr<KROObject>>& objects,
                                                  const std::optional<std::vector<gfx::Rect>>& rects,
                                                  const std::vector<qint64>& indexes,
                                                  const std::vector<std::unique_ptr<ColorRGB>>* colors);
    void replaceObjectsAtPositionAtZOderBackColorBoard(const std::vector<std::shared_ptr<KROObject>>& objects,
                                                       const std::optional<std::vector<gfx::Rect>>& rects,
                                                       const std::vector<qint64>& indexes,
                                                       const std::vector<std::unique_ptr<ColorRGB>>* colors,
                                                       const std::optional<QString>& board);
    // Replaces the content from a saved state (the undo of a book change): objects, guides,
    // board, colours, origin and file id. The given scale, fit flag and groups are not applied
    // (the groups go on to the inverse); groups of the objects taken away are dissolved.
    void pastePageObjects(const std::vector<std::shared_ptr<KROObject>>& objects, const std::vector<double>& guideLineV,
                          const std::vector<double>& guideLineH, const QString& boardPath,
                          const std::vector<std::unique_ptr<ColorRGB>>& backColors, gfx::Point originPoint,
                          double scaleRatio, bool fitRatio, const QString& fileId,
                          const std::vector<std::shared_ptr<KROGroupObject>>& groups);

    // --- object attributes and fill colours ---
    // Sets the attribute on every unlocked object that has it; undo puts each former value back.
    void setAttributeWithAttributeForKey(const std::vector<KROObject*>& objects, const QVariant& value,
                                         const QString& key);
    void setAttributeWithAttributeForKeyRegisterUndo(const std::vector<KROObject*>& objects, const QVariant& value,
                                                     const QString& key, bool withUndo);
    // The i-th object takes the i-th value.
    void setAttributeWithAttributeArrayForKey(const std::vector<KROObject*>& objects, const QVariantList& values,
                                              const QString& key);
    void setAttributeWithAttributeArrayForKeyRegisterUndo(const std::vector<KROObject*>& objects,
                                                          const QVariantList& values, const QString& key,
                                                          bool withUndo);
    void setFillRectColor(const ColorRGB& color, qint64 index);

    // --- picture information of image boxes (picture drops and moves between boxes) ---
    void changeObjectInsideInfoInfoDict(KROBoxObject* box, const QVariantMap& info);
    // With fit the picture is fitted to the box; a box on the page becomes the selection.
    void changeObjectInsideInfoInfoDictFit(KROBoxObject* box, const QVariantMap& info, bool fit);
    // The picture of a free-standing box moves into `box`, scaled by the boxes' diagonals; the
    // free box leaves the page.
    void changeObjectInsideInfoFromFloating(KROBoxObject* box, KROBoxObject* floating, const QVariantMap& info);
    void restoreChangeObjectInsideInfoFromFloating(KROBoxObject* box, const std::shared_ptr<KROObject>& floating,
                                                   const QVariantMap& formerInfo);
    // The picture of a fixed box moves into another box; the source goes to the index named by
    // the source information's "OBJECT_INDEX" and is left empty.
    void changeObjectInsideInfoFromFixed(KROBoxObject* source, KROBoxObject* target, const QVariantMap& sourceInfo,
                                         const QVariantMap& targetInfo);
    void restoreChangeObjectInsideInfoFromFixed(KROBoxObject* source, KROBoxObject* target,
                                                const QVariantMap& formerSourceInfo,
                                                const QVariantMap& formerTargetInfo);
    // Exchanges the pictures of two fixed boxes.
    void changeObjectInsideInfoReplace(KROBoxObject* first, KROBoxObject* second, const QVariantMap& firstInfo,
                                       const QVariantMap& secondInfo);
    void restoreChangeObjectInsideInfoReplace(KROBoxObject* first, KROBoxObject* second,
                                              const QVariantMap& firstInfo, const QVariantMap& secondInfo);
    void changeObjectTemplateImageFlagFlag(KROBoxObject* box, bool flag);
    void changeObjectTemplateImageFlagToObjectFromFlagToFlag(KROBoxObject* first, KROBoxObject* second,
                                                             bool firstFlag, bool secondFlag);
    // A picture has been dragged since the drag began.
    bool draggedObject() const { return _isDraggedObj; }

    // --- moving range ---
    // Where an object must lie so that min(5 mm, its extent) of its turned bounding box stays on
    // the page in each direction, also over a page corner.
    gfx::Rect movingObjectRange(const KROObject* object) const;
    gfx::Rect movingObjectRangeAngle(const gfx::Rect& rect, double angle) const;
    // The corrected bounding rectangle of a line.
    gfx::Rect movingLineObjectRange(gfx::Point start, gfx::Point end) const;
    // The corrections for an object reaching over a page corner.
    gfx::Rect movingObjectRangeOffset(const gfx::Rect& rect, double angle, double marginX, double marginY) const;
    gfx::Rect movingLineObjectRangeOffset(gfx::Point start, gfx::Point end, double marginX, double marginY) const;

    // --- moving and sizing, with undo ---
    // Each movable object takes the i-th rectangle (with the i-th attributes when given, an empty
    // map meaning none), then its moving range. Always registers.
    void moveObjectToPositionWithOption(const std::vector<KROObject*>& objects, const std::vector<gfx::Rect>& rects,
                                        const std::vector<QVariantMap>& attributes = {});
    // A value typed into the property bar; kind ("AppMenuParamKind") 0 x, 1 x of a line's end,
    // 2 y, 3 y of a line's end, 4 width, 5 height. Positions and sizes are those seen on the page
    // (the turned top-left corner stays for a size). Always registers.
    void moveObjectToPositionToPosition2ToSizeParamKindMultiObject(const std::vector<KROObject*>& objects,
                                                                   gfx::Point point, gfx::Point point2,
                                                                   gfx::Size size, long kind, bool multiObject);
    // One arrow-key step (page units); moveImage moves the pictures inside their boxes instead.
    // Held keys send each step without registering and end with endMoveObject.
    void moveObjectWithDiffMoveImageRegistUndo(const std::vector<KROObject*>& objects, gfx::Point diff,
                                               bool moveImage, bool registUndo);
    // Ends a series of arrow-key steps as one undo step of the summed offset.
    void endMoveObject(const std::vector<KROObject*>& objects, gfx::Point totalDiff, bool moveImage);

    // --- stacking order, with undo ---
    // Each object in order moves from its current index by its step. Always registers.
    void moveObjectZOrder(const std::vector<KROObject*>& objects, const std::vector<qint64>& steps);
    // Within its class (texts, the rest); a selection keeps its own stacking order.
    void moveObjectToFront(const std::vector<KROObject*>& objects);
    void moveObjectToBack(const std::vector<KROObject*>& objects);
    void moveObjectToFrontEnd(const std::vector<KROObject*>& objects);
    void moveObjectToBackEnd(const std::vector<KROObject*>& objects);

    // --- rotation and mirroring, with undo ---
    // The rotate buttons and menu: a mirrored object turns the other way; a fixed image box turns
    // its picture through its picture information.
    void rotateObjectConsideringReverse(const std::vector<KROObject*>& objects, double angle);
    // Puts back angles (or a fixed box's picture information, as a map).
    void rotateObjectPropertyArray(const std::vector<KROObject*>& objects, const QVariantList& values);
    // The angles typed into the property bar.
    void rotateObjectDirect(const std::vector<KROObject*>& objects, const std::vector<double>& angles);
    void horzReverceObject(const std::vector<KROObject*>& objects);
    void vertReverceObject(const std::vector<KROObject*>& objects);

    // --- magnification ---
    double magnificationBox(const KROObject* box) const override;
    double magnificationIllust(const KROObject* illust) const { return magnificationBox(illust); }
    // The magnification typed into the property bar, in percent of the picture's size at the
    // page's resolution. A box never grows past the page's diagonal. Always registers.
    void changeBoxObjectMagnification(const std::vector<KROObject*>& objects, const std::vector<double>& percents);

    // --- layout-box geometry ---
    // The quarter turn for an angle: 90 in (45, 135], 180 in (135, 255], 270 in (255, 315].
    static double setOffsetRotation(double angle);
    // 0 square, 1 upright at the angle, 2 lying.
    static int formFromObject(const gfx::Rect& rect, double degree);
    // Image boxes outside groups overlapping the rectangle by more than half a pixel both ways.
    std::vector<KROBoxObject*> getBoxObjectInRect(const gfx::Rect& rect) const;

    // --- selection ---
    // Selects the object at the index, alone or in addition (again: out of the selection); a
    // grouped object selects through its group. True when the selection changed.
    bool selectObject(qint64 index, bool multiple);
    // True when the object at the index was selected.
    bool resetSelectedObject(qint64 index);
    // Empties the selection and every group's; true when anything was selected.
    bool resetSelectedObjects();
    bool objectSelecting() const { return !_selectedObjectArray.empty(); }
    // The object, selected, becomes the last of the selection order (the page view's press on a
    // group's handle and its rubber band reorder the selection this way; no undo).
    void bringToSelectionEnd(KROObject* object);
    // The group's selected members move to the end of the selection order, `last` (one of
    // them) at the very end.
    void bringGroupToSelectionEnd(const KROGroupObject* group, KROObject* last);

    // --- groups ---
    // Every group, inner ones too, in creation order; members stay in the object list.
    const std::vector<std::shared_ptr<KROGroupObject>>& groupObjects() const { return _groupObjects; }
    // The outermost group holding the object; null for none.
    KROGroupObject* groupObject(const KROObject* object) const;
    KROGroupObject* upperGroupObject(KROGroupObject* group) const;
    // Objects outside groups and the outermost groups of the others, each once.
    std::vector<KROObject*> groupObjectArray(const std::vector<KROObject*>& objects) const;
    std::vector<KROObject*> selectedGroupObjectArray() const { return groupObjectArray(_selectedObjectArray); }
    // Lists the group and selects it; undo ungroups.
    void addGroupWithGroupObject(const std::shared_ptr<KROGroupObject>& group);
    // Lists the group; no selection, no undo (pages being built).
    void addGroupObject(const std::shared_ptr<KROGroupObject>& group);
    // Ungroups one level, selecting the members; undo groups again. Unlisted groups: nothing.
    void removeGroup(KROGroupObject* group);
    void removeGroupAtIndex(qint64 index);
    // A click on a grouped object: the group, or members inside it. True when the selection
    // changed.
    bool selectGroupObject(KROObject* object, bool multiple, bool rightMouseDown);

    // --- board ---
    // The page's background picture through the picture cache; none when absent or unreadable.
    void setBoard(const std::optional<QString>& path);
    QString getBoardPath() const { return _boardFilePath; }
    std::shared_ptr<const gfx::Image> getBoardImage() const { return _boardImage; }

    // --- guide lines and snapping ---
    qint64 guideLineVCount() const { return qint64(_guideLineV.size()); }
    qint64 guideLineHCount() const { return qint64(_guideLineH.size()); }
    double guideLineVAt(qint64 index) const;
    double guideLineHAt(qint64 index) const;
    // Positions are kept in single precision.
    void addGuideLineV(double position);
    void addGuideLineH(double position);
    void removeAllGuideLine();
    // Replace a whole list (page content replaced as a whole); kept in single precision.
    void setGuideLineV(const std::vector<double>& positions);
    void setGuideLineH(const std::vector<double>& positions);
    void setAdsorbToGuideLine(bool on) { _adsorbToGuideLine = on; }
    bool isAdsorbToGuideLine() const { return _adsorbToGuideLine; }
    double getAdsorbValue(double value, bool toH, bool toPageEdge, bool useLimit, double limitVal,
                          bool underOrOver) const override;
    double getAdsorbValue(double value, bool toH, bool toPageEdge) const
    {
        return getAdsorbValue(value, toH, toPageEdge, false, 0, false);
    }

    // =============================================================================================
    // Pointer work of the page editing view: hit tests, selection, status setters, mouse drags,
    // grouping, guide lines and snapping, object creation and blank boxes. Points called view
    // points are in view units; indexes are object-list indexes unless said, kNotFound for none.

    // --- hit tests (topmost first: the list is searched from its last index down) ---
    // The topmost object whose body is under the point; null for none.
    KROObject* objectHitTest(gfx::Point viewPoint) const;
    qint64 pointOnObject(gfx::Point viewPoint) const;
    // Every object whose body is under the point, topmost first.
    std::vector<qint64> pointOnObjects(gfx::Point viewPoint) const;
    // The index in getBlankObjectArray of the last blank box whose rectangle holds the point.
    qint64 pointOnBlankObject(gfx::Point viewPoint) const;
    // The topmost selected object outside groups with any tracker under the point.
    qint64 pointOnNotGroupObjectTopSelected(gfx::Point viewPoint) const;
    // Of the grouped selected objects, the hit member found for the one nearest the selection's
    // start.
    qint64 pointOnContainGroupObjectTopSelected(gfx::Point viewPoint) const;
    // The index in groupObjects of the selected group of the topmost hit member.
    qint64 pointOnGroupObjectTopSelected(gfx::Point viewPoint) const;
    // Index in the selection of the last selected object with a handle under the point.
    qint64 pointOnDragPointIncludeSelected(gfx::Point viewPoint) const;
    // Index in the selection of the last-selected member of the last selected object's group
    // that has a handle under the point.
    qint64 pointOnGroupDragPointIncludeSelected(gfx::Point viewPoint) const;
    qint64 pointOnObjectMyElse(gfx::Point viewPoint, const KROObject* myObject) const;
    qint64 pointOnObjectTopSelected(gfx::Point viewPoint) const;
    qint64 pointOnDragPointInclude(gfx::Point viewPoint) const;

    // --- selection queries and click-through ---
    // A click on a selected locked object selects the topmost unlocked object whose unturned
    // rectangle holds the point instead (with its group); true when it did.
    bool selectLockObject(qint64 index, gfx::Point viewPoint);
    bool objectSelectingWithUnlock() const;
    bool objectSelectingWithType(long type) const;
    std::vector<KROObject*> selectingObjectWithType(long type) const;
    // Selected unlocked image boxes outside groups that hold a picture.
    std::vector<KROBoxObject*> selectingUnlockAndHasImageBoxObject() const;
    // Selected image boxes holding a picture that is not a template picture.
    std::vector<KROBoxObject*> selectingHasImageBoxObject() const;

    // --- lock, fixed and automatic-removal states, with undo (the i-th value for the i-th object) ---
    // Objects outside groups.
    void setObjectEliminateStatus(const std::vector<KROObject*>& objects, const std::vector<bool>& values);
    // Objects outside groups; an empty image box keeps its state.
    void setObjectLockedStatus(const std::vector<KROObject*>& objects, const std::vector<bool>& values);
    // Unlocked image boxes outside groups.
    void setBoxObjectFixedStatus(const std::vector<KROObject*>& objects, const std::vector<bool>& values);

    // --- mouse drags of the selection ---
    // Mouse down. A drag begins when the pointer is on a selected, unlocked object's handle or
    // body that can act; dragging the picture of a filled fixed box pulls it out and leaves a
    // blank box in its place. A pull-out that would pass the page's limits starts no drag and
    // reports 1 (objects) or 2 (image boxes) through objOverStatus, else 0.
    void startDraggObject(gfx::Point viewPoint, int* objOverStatus = nullptr);
    // One mouse-drag step: resize, rotate or move by the tracker found at mouse down; Shift keeps
    // a move to one axis; moves snap to guides and page edges.
    void draggObject(gfx::Point viewPoint, unsigned long modifierFlags);
    // Mouse up: one undo step when the pointer moved; a drag that never moved leaves the page as
    // it was and registers nothing.
    void endDraggObject();
    // Escape or a refused drop: everything as it was at mouse down, nothing registered.
    void cancelDraggObject();
    bool draggingObject() const { return _isStartDragged; }

    // --- grouping ---
    // Groups the units of the objects; locked objects stay out and fixed boxes become free (undo
    // fixes them again). False, changing nothing, when no unit could join.
    bool addGroupWithObjectArray(const std::vector<KROObject*>& objects);
    // The selected objects with every drawing object of their groups, in selection order with a
    // group's members before the object that brought them.
    std::vector<KROObject*> selectedObjectAndGroupArray() const;
    std::vector<KROObject*> selectedObjectArrayWithoutGroup() const;
    // The highest list index among the group's drawing objects; -1 for none, kNotFound for null.
    qint64 topObjectIndex(const KROGroupObject* group) const;

    // --- guide lines ---
    void addGuideLineVArray(const QVariantList& vPositions, const QVariantList& hPositions);
    void modGuideLineV(qint64 index, double position);
    void modGuideLineH(qint64 index, double position);
    void removeGuideLineV(qint64 index);
    void removeGuideLineH(qint64 index);
    const std::vector<float>& getGuideLineV() const { return _guideLineV; }
    const std::vector<float>& getGuideLineH() const { return _guideLineH; }
    // {"posVArray", "posHArray"}: the positions as number lists in stored order.
    QVariantMap getGuideLineInfoDict() const;
    void setHandringGuideLine(bool handring, bool isH, double position);
    // Each pointer may be null.
    void getHandringGuideLine(bool* handring, bool* isH, double* position) const;
    // The guide in a 5-pixel square around the point: the last vertical one listed, else the
    // last horizontal one. The out-values stay untouched on a miss.
    bool guideLineHitTest(gfx::Point viewPoint, bool* isH, qint64* index) const;
    // Where a created or released guide lands: the first guide stop within the snap distance,
    // else the first edge or centre of a selected unit within it, else where it is.
    double adjustGuideLineStop(double position, bool isH) const;
    // A moved rectangle snapped to the guides (when snapping is on) and, on the axes no guide
    // took, to the page edges; its size never changes.
    gfx::Rect getAdsorbRect(const gfx::Rect& rect, bool toPageEdge) const;
    // The picture offset of the box after snapping the picture's edges to the box's edges.
    gfx::Point getImageOffsetForAdsorb(const KROBoxObject* box) const;

    // --- creating objects for pictures (status: 0 done, 1 more than 255 objects, 2 more than 100 of the kind) ---
    // Image boxes (illustrations) for the picture files, the first with its top-left corner at
    // the drop point (Drop) or centred on it (Notice), each next 100 pixels further right and
    // down; added as one undo step and selected. A refused request adds nothing. The organizer
    // flag is kept for the callers; pictures come as paths either way.
    void DropBoxImageForThumbnail(const QStringList& paths, gfx::Point dropPoint, bool isOrg, int* objOverStatus);
    void NoticeBoxImageForThumbnail(const QStringList& paths, gfx::Point centerPoint, bool isOrg,
                                    int* objOverStatus);
    void DropIllustImageForThumbnail(const QStringList& paths, gfx::Point dropPoint, int* objOverStatus);
    void NoticeIllustImageForThumbnail(const QStringList& paths, gfx::Point centerPoint, int* objOverStatus);

    // --- objects of a page being built (no limit check, no undo, not selected; owned by the page) ---
    KROBoxObject* createBackImageForThumbnail(const QString& path, const QString& originalPath, gfx::Size imageSize,
                                              bool isEncoding, bool isLink);
    LORIllustObject* createBackIllustForThumbnail(const QString& path, const QString& originalPath,
                                                  gfx::Size imageSize, bool isEncoding, bool isLink);
    // "AppMenuObjType" 3 rectangle, 4 ellipse, 2 line; null for any other kind.
    KROObject* createBackShapeObject(gfx::Point viewPoint, const QVariantMap& attributes);
    KROTextObject* createBackTextObjectAt(const gfx::Rect& viewRect, const QVariantMap& attributes,
                                          const QString& text);

    // --- the shape being drawn ---
    void createShapeObject(gfx::Point viewPoint, const QVariantMap& attributes);
    void draggShapeObject(gfx::Point viewPoint, unsigned long modifierFlags);
    void shapeDrawingDraw(gfx::Context& context, const gfx::Rect& dirtyRect);
    // Adds the shape (undoable) and selects it alone; on a full page it is dropped.
    void setShapeObject();
    void clearShapeObject();
    KROObject* tempShapeObject() const { return _tempShapeObject.get(); }

    // --- blank boxes of a pull-out drag ---
    std::vector<KROBoxObject*> getBlankObjectArray() const;
    const std::vector<qint64>& getBlankObjectDeleteIndexArray() const { return _blankObjectDeleteIndexArray; }
    // Takes the blank boxes off the list, recording where each was.
    void deleteBlankBox();
    // The one dragged box goes back into its blank's place with its former fixed state.
    void undoOneBoxFromBlankBox();
    // Every dragged formerly fixed box goes back to its place, fixed.
    void undoBoxFromBlankBox();
    // =============================================================================================

    // --- text entry ---
    void createTextObjectAt(gfx::Point viewPoint, const QVariantMap& attributes) override;
    KROObject* tempTextObject() const override { return _tempTextObject.get(); }
    // Places the temporary text on top and selects it alone; on a full page it is dropped.
    void setTextObject() override;
    void clearTextObject() override;
    // Sets a text object's text and automatic-removal mark, with undo.
    void setTextToTextObject(KROObject* textObject, const QString& text, bool isAutoEliminate) override;
    // In-place editing of an existing text ended with a non-empty text.
    void endTextObjectEditing(KROObject* textObject, const QString& beforeText) override;

    // --- drawing ---
    // One routine draws the page for every purpose; the mode set just before decides the layers
    // and the form the objects take. All modes off is the page editing view.
    void drawSelect(bool thumbnail, bool preview, bool previewThumbnail, bool previewSmallThumbnail,
                    bool exportDraw, bool pdf);
    void setDrawFinishArea(bool draw) { _isDrawFinishArea = draw; }
    // Draws the page into the target rectangle (view units, y down) of the context; with isFit
    // the page is fitted into it. With a thread-state flag, posts "IncrementPI" after each object
    // ("ProgressIndicatorValue": share / objects drawn, once the whole share for an empty page),
    // waits while the flag is 1 and answers false at once when it is 2. False when the page has no
    // size or an object failed to draw (the rest is still drawn).
    bool drawPageView(gfx::Context& context, const gfx::Rect& rect, bool draggingObj, bool isFit,
                      const std::atomic<int32_t>* threadStateFlag = nullptr, double maxPIValue = 0);
    // The paper fitted into `rect` with `margin` view units around it: its ratio to the page
    // pixels and its origin, as the fitted drawing places it.
    void fitPaper(const gfx::Rect& rect, double margin, double* ratio, gfx::Point* origin) const;
    // The page editing view: screen mode, no fit.
    void drawInRect(gfx::Context& context, const gfx::Rect& rect, bool draggingObj);
    void presetDrawingRect(const gfx::Rect& rect) { _presetRect = rect; }
    // --- the editing view's kept drawing ---
    // What the editing view's drawing of the page reads: the page's own state and, per object in
    // drawing order, its drawing state and the view rectangle its pixels can reach. While they
    // hold, what the view drew of the page stands; where an object's changed, it is drawn again.
    struct ViewObjectState {
        const KROObject* object = nullptr;
        // Nothing: the object cannot vouch for its drawing and is drawn every time.
        std::optional<uint64_t> state;
        gfx::Rect reach;
    };
    struct ViewState {
        uint64_t page = 0;
        QStringList fillAreas;
        QVariantList whiteBaseLines, whiteBaseQuads;
        std::vector<ViewObjectState> objects;
    };
    ViewState viewDrawingState(bool draggingObj) const;
    // The editing view's drawing without what lies over the objects (trackers, lock and caution
    // icons, the sample-picture texts), and that alone: the two make drawInRect.
    void drawContentInRect(gfx::Context& context, const gfx::Rect& rect, bool draggingObj);
    void drawOverlayInRect(gfx::Context& context, const gfx::Rect& rect);
    // Exactly the finish area, fitted into the rectangle's size.
    std::unique_ptr<gfx::Image> previewImageInRect(const gfx::Rect& rect, bool isFullSize);
    // The page drawn at the rectangle's size in the book's colour space.
    std::unique_ptr<gfx::Image> thumbnailImageInRect(const gfx::Rect& rect);
    // The preview's page strip: the finish area (the whole page without one) at the rectangle's size.
    std::unique_ptr<gfx::Image> previewSmallThumbnailImageInRect(const gfx::Rect& rect);
    // The sample-picture text over an automatically removed picture (view units of the context).
    void drawSampleImageString(gfx::Context& context, KROObject* object);
    // A length of pixels at the page's resolution in view units.
    double getPageResolution(double pixels) const;
    // The caution and elimination icon rectangles of an object, view units; zero for none.
    gfx::Rect calcCautionIconRectBox(KROObject* object) const;
    gfx::Rect calcCautionIconRectIllust(KROObject* object) const { return calcCautionIconRectBox(object); }
    gfx::Rect calcEliminateIconRect(KROObject* object) const;

    // --- page JPEG and text bitmaps (KROPageObjectExport.cpp) ---
    // The page JPEG: for the print PDF (forPdf, not isCheck) at the page's own size, otherwise
    // made smaller by the export sizes of the system settings ("PDF" for the confirmation PDF,
    // "JPEG_<language>" for exports); never enlarged. Nothing is written when the drawing fails
    // or is stopped.
    bool exportJpeg(const QString& path, bool forPdf = false, bool isCheck = false,
                    const std::atomic<int32_t>* threadStateFlag = nullptr, double maxPIValue = 0);
    // The finish area alone, shifted to the image's origin.
    bool exportJpegFinishArea(const QString& path, bool forPdf, const std::atomic<int32_t>* threadStateFlag = nullptr,
                              double maxPIValue = 0);
    // Sized by "THUMB_JPEG".
    bool exportThumbJpeg(const QString& path, const std::atomic<int32_t>* threadStateFlag = nullptr,
                         double maxPIValue = 0);
    // Renders the source rectangle (pixels, from the origin) at the requested size and writes it.
    bool exportJpegForPdfWithSize(const QString& path, bool forPdf, gfx::Size size, const gfx::Rect& rect,
                                  const std::atomic<int32_t>* threadStateFlag, double maxPIValue, bool isFinishArea);
    // The same render as a bitmap (what exportJpegForPdfWithSize encodes); null when the drawing
    // failed or was stopped.
    // Whether the white paper of a fitted drawing into `drawRect` covers a bitmap of that many
    // pixels whole (the export bitmap then needs no clearing first).
    bool paperCoversExport(const gfx::Rect& drawRect, int width, int height) const;
    std::unique_ptr<gfx::Image> renderExportBitmap(bool forPdf, gfx::Size size, const gfx::Rect& rect,
                                                   const std::atomic<int32_t>* threadStateFlag, double maxPIValue,
                                                   bool isFinishArea);
    // One raw 1-bit 800-dpi bitmap per text, "<prefix>TextNN.bmp", with its information appended
    // to fileInfo in text order. False when a bitmap could not be written (those before it stay).
    bool exportTextBitmaps(const QString& prefix, QVariantList* fileInfo);

    // --- checks ---
    // The page has an object or a fill colour other than white.
    bool isUserChanged() const;
    // Every image box that holds a picture finds its file; otherwise the first missing path.
    bool existAllImageFilePath(QString* missingPath) const;

    // ===== object clipboard, arrangement, decorations and layout boxes =====
    // (KROPageObjectClipboard.cpp, ...Align.cpp, ...Decoration.cpp, ...Board.cpp, ...LayoutBox.cpp)

    // --- object clipboard ---
    // The clipboard of the selection: copies of the objects outside groups ("copyArray", with
    // "rectArray" their frames in pixels at this page's resolution and "zorderArray" their list
    // indexes), copies of the groups ("copyGroupArray") with the members of those copies
    // ("containCopyArray", "containRectOldArray", "containZorderOldArray"), and for a single image
    // box outside groups its effect ("copyImageEffect"), "sloppyDic" and "stencilDic". Objects
    // travel as ClipboardObject values, rectangles as QRectF, effects as ClipboardEffect values.
    // skipLocked (Cut) leaves locked objects out.
    using ClipboardObject = std::shared_ptr<KROObject>;
    using ClipboardEffect = std::shared_ptr<const ImageEffect>;
    QVariantMap getSelectedSortObjectDict(bool skipLocked) const;
    // Inserts fresh copies of the clipboard as one undo step. Frames keep their pixel sizes at this
    // page's resolution. With menuFlag every frame moves by the point; otherwise the copies'
    // turned bounding box starts at the point. Status 0 done, 1 more than 255 objects, 2 more
    // than 100 image boxes (nothing pasted).
    void pasteObjects(const QVariantMap& clipboard, gfx::Point mousePoint, const gfx::Rect& visibleRect,
                      bool menuFlag, int* objOverStatus);
    // Every selected object takes the clipboard's effect, sloppy border and stencil.
    void pasteCopyInfoDic(const QVariantMap& clipboard);
    // The smallest rectangle holding every rectangle turned by the angle of the object at its
    // position; zero for none.
    static gfx::Rect getArrayRect(const std::vector<KROObject*>& objects, const std::vector<gfx::Rect>& rects);
    // The union of the units' bounding rectangles, flat ones ignored (the first when all are).
    static gfx::Rect makeBesiegeObjectsRect(const std::vector<KROObject*>& units);
    // A unit's frame turned by its angle; a line's frame as it is.
    static gfx::Rect boundingRectOfUnit(const KROObject* unit);

    // --- arrangement of the selected units, each one undo step ---
    // 1 left edges, 2 horizontal centres, 3 right edges, 4 top edges, 5 vertical centres, 6 bottoms.
    void pullObjects(long mode);
    // To the size of the last selected unit: 1 width, 2 height, 3 both.
    void fitSelectedObjects(long mode);
    // 1 a row left to right, 2 a column top to bottom, `distance` page units apart; the last
    // selected unit keeps its centre.
    void alignSelectedObjects(long mode, double distance);
    // Equal gaps between the first and last: 1 horizontal, 2 vertical.
    void equalizeSelectedObjects(long mode);
    // -1, 0, 1 by centres: modes 1, 3 horizontal, 2, 4 vertical; 3 and 4 on turned frames.
    static int compareObjectRect(const KROObject* a, const KROObject* b, long mode);
    // The same frames; modes 1 and 3 horizontal then vertical, others vertical then horizontal.
    static int compareequalizeObjectRect(const KROObject* a, const KROObject* b, long mode);

    // --- decorations and effects, with undo (locked objects skipped except by effects and marks) ---
    using DecorationColors = std::vector<std::shared_ptr<const ColorRGB>>;
    using DecorationEffects = std::vector<ClipboardEffect>;
    // The i-th object takes the i-th entry of each list; an empty path removes that decoration.
    void setDecorateAndEffect(const std::vector<KROObject*>& objects, const QStringList& sloppyPaths,
                              const QStringList& sloppyOriginalPaths, const DecorationColors& sloppyColors,
                              const QStringList& stencilPaths, const QStringList& stencilOriginalPaths,
                              const DecorationEffects& effects);
    void setSloppyBorder(const std::vector<KROObject*>& objects, const QStringList& paths,
                         const DecorationColors& colors);
    void cancelSloppyBorder(const std::vector<KROObject*>& objects);
    void changeSloppyTemplateImageFlag(const std::vector<KROObject*>& objects, const std::vector<bool>& flags);
    void setStencil(const std::vector<KROObject*>& objects, const QStringList& paths);
    void cancelStencil(const std::vector<KROObject*>& objects);
    void changeStencilTemplateImageFlag(const std::vector<KROObject*>& objects, const std::vector<bool>& flags);
    void setImageEffectWithEffects(const std::vector<KROObject*>& objects, const DecorationEffects& effects);
    void setImageEffectWithEffectDictWithType(const std::vector<KROObject*>& objects, const QVariantMap& dict,
                                              qint64 effectType);
    void setImageEffectWithEffect(KROObject* object, const ImageEffect& effect);
    // Every unlocked object takes the picture information at its position.
    void imageResetOfBoxObject(const std::vector<KROObject*>& objects, const std::vector<QVariantMap>& infos);

    // --- board tiling ---
    // setBoard without undo or thumbnail (pages being built from data).
    void setBoardFirst(const std::optional<QString>& path);
    // The board picture tiled at its pixel size over the page's pixel size from the bottom-left
    // corner, then scaled by `scale`; nothing without a board.
    std::unique_ptr<gfx::Image> newDrawBoadImage(double scale) const;
    // `tile` repeated over width x height from the bottom-left corner.
    static std::unique_ptr<gfx::Image> tiledBoard(const gfx::Image& tile, int width, int height);
    // The board tiled at a quarter of the page's pixel size, as the page draws it; made at its
    // first use (opening a book makes none), from any thread.
    std::shared_ptr<const gfx::Image> getDrawBoardImage() const;

    // --- layout boxes ---
    // Places a box-layout template (sections of its file) into the box mount area under the point
    // (page units): selected filled boxes and, with isAuto, the boxes already there take slots of
    // their form, empty fixed boxes there leave, new empty fixed boxes fill the rest. One undo
    // step; status 0, or 1 / 2 when the object limits stopped it (the slots placed so far stay).
    // False when the page has no box area of the layout's id at that point: nothing changes.
    bool setLayoutBox(const QVariantMap& boxTemplate, gfx::Point insertPoint, bool isHReverse, bool isVReverse,
                      bool isAuto, int* objOverStatus);
    // The inverse of a placement: records with "status" 0 removed, 1 moved, 2 created.
    void restoreSetLayoutBox(const std::vector<std::shared_ptr<KROObject>>& objects,
                             const std::vector<QVariantMap>& infoArray);
    // Removes every unlocked, fixed image box without a picture.
    void removeEmptyFixedBox();

    // --- page cache, book change, picture files and book checks ---
    // (KROPageObjectArchive.cpp, ...Conversion.cpp, ...PictureFiles.cpp, ...Checks.cpp, ...Flip.cpp)
    // The page's cache archive; the geometry from the book definition is not part of it.
    void encodeWithCoder(KeyedArchiver& coder) const;
    // A page filled from a cache archive; null, with the reason, when the archive cannot be read.
    static std::unique_ptr<KROPageObject> initWithCoder(const KeyedUnarchiver& coder, QString* error = nullptr);
    // Takes the content of a page read from the cache into this page built from the book definition.
    void setCashInfo(const KROPageObject& cached);
    // The source page's content fitted into this page's finish area: scaled uniformly, centred on
    // the other axis. No undo.
    void convPageObject(const KROPageObject& source);
    // The same as one undoable paste; with doLink the pictures then move into loadDir's layout.
    void convPageObjectForUndo(const KROPageObject& source, const QString& loadDir, bool doLink);
    // The scale and offset that fit the source finish area into this page's (page units).
    void conversionFit(const KROPageObject& source, double* factor, gfx::Point* offset) const;
    // Copies the pictures into the linked-project folder's layout; with link the objects and the
    // organizer use the copies. False when a copy failed; each failure is listed.
    bool moveToPackageFormatForAllImageFile(const QString& folder, bool link, QStringList* failures = nullptr);
    void moveToCacheDirectoryForAllImageFile();
    void organizerDataMoveCache();
    // {"Object": one entry per object, "Organizer": {"OriginalPath", "CachePath"} per entry}.
    QVariantMap allImageFilePath() const;
    void setAllImageFilePath(const QVariantMap& paths);
    QStringList usingImagePath() const;
    QStringList usingTextFont() const;
    // Reloads HEIC and HEIF pictures; true when any was.
    bool reloadImageIfHeic();
    void setOrganizerData(const std::vector<std::shared_ptr<KROOrganizerData>>& entries) { _organizerData = entries; }
    const std::vector<std::shared_ptr<KROOrganizerData>>& organizerData() const { return _organizerData; }
    // The first entry with that cache path; kNotFound / null when none.
    qint64 indexOfOrganizerData(const QString& cachePath) const;
    KROOrganizerData* orgnaizerDataFromFilePath(const QString& cachePath) const;
    // An image box or illustration with a readable picture outside the magnification limits.
    bool isCautionObject() const;
    // Marks the page for the proof when a picture changed after the last linkage.
    void checkUpdatingthumbnails();
    // {"vertical", "horizontal", "square"} counts of the selected pictures (or the organizer's).
    QVariantMap numberOfImageCnt() const;
    // A flip area by its shown name, in pixels; the zero rectangle when none.
    gfx::Rect getFlipAreaRectFromName(const QString& name) const;
    std::vector<KROObject*> getObjectArrayInFlipRect(const gfx::Rect& pixelRect) const;
    // Mirrors the objects on the flip area's centre line (1 across x, 2 across y), with undo.
    void flipObjects(long direction, const std::vector<KROObject*>& objects, const gfx::Rect& flipArea);

private:
    // --- decoration internals ---
    struct DecorationSnapshot;
    static DecorationSnapshot takeDecorationSnapshot(KROObject* object, std::shared_ptr<KROObject> keep);
    void registerDecorationSnapshots(const std::vector<DecorationSnapshot>& snapshots);
    void applyDecorationTo(KROObject* object, const QString& sloppyPath, const QString& sloppyOriginalPath,
                           const ColorRGB* sloppyColor, const QString& stencilPath, const QString& stencilOriginalPath,
                           bool sloppy, bool stencil);
    void setBoardRegistering(const std::optional<QString>& path, bool registering);
    // setDecorateAndEffect; the undo of an edit reaches the locked objects the edit reached.
    void applyDecorateAndEffect(const std::vector<KROObject*>& objects, const QStringList& sloppyPaths,
                                const QStringList& sloppyOriginalPaths, const DecorationColors& sloppyColors,
                                const QStringList& stencilPaths, const QStringList& stencilOriginalPaths,
                                const DecorationEffects& effects, bool includeLocked);
    // ===== end of clipboard, arrangement, decorations and layout boxes =====

    void initCommon();
    double pixelsToPageUnits(double pixels) const;
    // The page's own reference to one of its objects, so that an undo step keeps it alive;
    // empty for an object that is not on the page.
    std::shared_ptr<KROObject> sharedObject(const KROObject* object) const;
    std::vector<std::shared_ptr<KROObject>> sharedObjects(const std::vector<KROObject*>& objects) const;
    std::shared_ptr<KROGroupObject> sharedGroup(const KROGroupObject* group) const;
    // Records the inverse of an edit on the page's undo manager.
    void registerUndo(std::function<void()> action);

    // --- object list internals ---
    // Where the order rule puts an object added without a position.
    qint64 orderedInsertIndex(const KROObject* object) const;
    // The adding contract: one more object (an image box when isBox) on top of `objects` and
    // `boxes` already counted.
    static bool canAddOneMore(qint64 objects, qint64 boxes, bool isBox);
    // Dissolves every group holding the object, outermost first, each with its own undo.
    void dissolveGroupsOf(const KROObject* object);
    void replaceContent(const std::vector<std::shared_ptr<KROObject>>& objects,
                        const std::optional<std::vector<gfx::Rect>>& rects, const std::vector<qint64>& indexes,
                        const std::vector<std::unique_ptr<ColorRGB>>* colors, const std::optional<QString>& board,
                        bool withBoard);
    // Takes the object at the index off the list, dropping its cached pictures.
    std::shared_ptr<KROObject> takeObjectAt(qint64 index);
    void insertObjectAt(std::shared_ptr<KROObject> object, qint64 index);

    // --- picture information internals ---
    // Takes the floating box of a picture move off the page and records the move's undo.
    void takeFloatingAway(KROBoxObject* box, const std::shared_ptr<KROObject>& floating, QVariantMap formerInfo);

    // --- drawing internals ---
    bool isScreenMode() const;
    void drawBoardLayer(gfx::Context& context, const gfx::Rect& pageRect) const;
    void drawWhiteBaseMarks(gfx::Context& context, gfx::Point origin, double pixelRatio) const;
    void drawTrackersAndIcons(gfx::Context& context, gfx::Point origin, double displayRatio);
    bool drawPageLayers(gfx::Context& context, const gfx::Rect& rect, bool draggingObj, bool isFit,
                        const std::atomic<int32_t>* threadStateFlag, double maxPIValue, bool content, bool overlay);

    // --- selection internals ---
    void moveToSelectionEnd(KROObject* object);
    void removeFromSelection(KROObject* object);

    // --- drag, creation and blank-box internals ---
    // What a drag changed: the objects with their rectangles and attributes, the blank boxes
    // with where they stand in the list, and the groups with their angles.
    struct DragRecord;
    // The drag's undo and redo; each registers the other.
    void moveObjectRemoveObject(const DragRecord& record);
    void moveObjectInsertObject(const DragRecord& record);
    // Sets the dragged objects back to their start rectangles and the groups to their angles.
    void cancelMoveObject(const DragRecord& record);
    DragRecord currentDragRecord() const;
    void clearDragLists();
    // Pull-outs of the drag starting with `tracker`: fixed boxes holding a picture.
    static bool isPulledOutBox(const KROObject* object, long tracker);
    void setUpNewTextFont(KROTextObject& text, const QVariantMap& attributes) const;
    void createPictureObjects(const QStringList& paths, gfx::Point viewPoint, bool centred, bool illust,
                              int* objOverStatus);

    // --- shared fields ---
    KROAlbumObject* _owner = nullptr;
    QString _fileId;
    std::vector<std::shared_ptr<KROObject>> _objectArray;
    gfx::Rect _presetRect;
    double _paperRatio = 1.0;
    bool _isFitView = true;
    double _scaleRatio = 1.0;
    gfx::Rect _basePaperRect;
    gfx::Point _offset;
    std::shared_ptr<const gfx::Image> _thumbnailData;
    gfx::Size _thumbnailSize;
    qint32 _unit = 0;
    gfx::Point _originPoint;
    gfx::Point _descriptionOriginPoint;
    std::vector<float> _guideLineH;
    std::vector<float> _guideLineV;
    std::vector<std::unique_ptr<ColorRGB>> _backColorArray;
    QString _dataFileName;
    QString _pageFileId;
    QString _pageName;
    QString _pageFilePath;
    gfx::Size _whiteBaseSize;
    gfx::Size _pdfPageSize;
    gfx::Point _pdfPageOffset;
    gfx::Rect _finishAreaRect;
    double _dpi = 0;
    std::vector<double> _hGuideLineStopArray;
    std::vector<double> _vGuideLineStopArray;
    double _leftAdsorb = 0;
    double _rightAdsorb = 0;
    double _topAdsorb = 0;
    double _bottomAdsorb = 0;
    QVariantList _wbLineArray;
    QVariantList _wbQuadArray;
    QVariantList _pdfLineArray;
    QVariantList _pdfQuadArray;
    QStringList _fillAreaArray;
    QVariantList _boxAreaArray;
    QVariantList _flipInfoArray;
    QVariantList _proofAreaArray;
    gfx::Rect _viewPaperRect;
    std::vector<KROObject*> _selectedObjectArray;
    bool _isThumbnail = false;
    bool _isExport = false;
    bool _isPreviewThumbnail = false;
    bool _isPreviewSmallThumbnail = false;
    bool _isPreview = false;
    bool _isPdf = true;
    bool _isDrawFinishArea = false;
    qint64 _pageNum = 0;
    qint64 _oldPageNum = 0;
    std::unique_ptr<KROUndoManager> _undoMan;
    QString _ioFileName;
    QString _pdfTitle;
    double _limitMarginMovement = 5000;
    gfx::ColorSpacePtr _bookColorSpace;
    gfx::ColorSpacePtr _colorsColorSpace; // fill colours are taken in it (the book's own profile)
    bool _isBookColorSpaceFallback = false;
    std::vector<std::shared_ptr<KROGroupObject>> _groupObjects;
    QString _lastLinkageTime;
    std::shared_ptr<const gfx::Image> _boardImage;
    // The reduced board, made on demand from _boardImage; reset wherever the board changes.
    mutable std::mutex _drawBoardMutex;
    mutable std::shared_ptr<const gfx::Image> _drawBoardImage;
    QString _boardFilePath;
    QVariantList _prevStmpDicArray;

    // --- guide lines ---
    bool _adsorbToGuideLine = false;

    // --- moving and dragging ---
    bool _isKeyMove = false;
    bool _isDraggedObj = false;
    // The drag of the selection (mouse down to mouse up); the start lists pair with
    // _draggObjects, which is selectedObjectAndGroupArray at mouse down.
    std::vector<std::shared_ptr<KROObject>> _draggObjects;
    gfx::Point _draggStartpoint;
    std::vector<gfx::Rect> _draggStartObjectRectOnPage;
    std::vector<QVariantMap> _draggStartObjectOptions;
    std::vector<std::shared_ptr<KROBoxObject>> _selectedBlankObjectArray;
    std::vector<gfx::Rect> _draggStartBlankObjectRectOnPage;
    std::vector<QVariantMap> _draggStartBlankObjectOptions;
    std::vector<qint64> _blankObjectDeleteIndexArray;
    long _resizeClipping = -1;
    bool _isStartDragged = false;
    int _draggDirection = 0;

    // --- guide line being dragged ---
    bool _isHandringGuideLine = false;
    bool _handringGuideLineIsH = false;
    double _handringGuideLine = 0;

    // --- shape tool ---
    std::unique_ptr<KROObject> _tempShapeObject;

    // --- text entry ---
    std::unique_ptr<KROObject> _tempTextObject;

    // --- organizer pictures ---
    std::vector<std::shared_ptr<KROOrganizerData>> _organizerData;
};

} // namespace lumora
