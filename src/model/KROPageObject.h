#pragma once

#include "objects/KROPageServices.h"
#include "platform/gfx/ColorSpace.h"
#include "platform/gfx/Geometry.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace lumora {

namespace gfx {
class Context;
class Image;
}
class ColorRGB;
class KROAlbumObject;
class KROGroupObject;
class KROObject;
class KROUndoManager;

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
// the edited and proof-book flags. The page's colour space is the book's profile, or sRGB when the
// book has none that can be used (isBookColorSpaceFallback tells which). The class is spread over
// source files by role: KROPageObject.cpp (creation, geometry, accessors), ...View.cpp (view
// mapping and scale), ...Thumbnail.cpp, ...EditFlags.cpp, ...Objects.cpp (object list and
// counters), ...Guides.cpp (guide lines and snapping), ...Text.cpp (text entry),
// ...Transform.cpp (moving, sizing, magnification), ...Drawing.cpp, ...Checks.cpp.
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
    // missing, unreadable or not an RGB profile.
    static gfx::ColorSpacePtr newBookColorSpace(bool* fellBack);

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
    void removeObject(const std::vector<KROObject*>& objects) override;
    void objectTextEdited(KROObject*) {}
    // Every image box is fixed.
    bool isAllFixedBox() const;
    // Fixes every image box that is not, without undo.
    void setAllFixedBox();
    // Every object and group drops its cached pictures.
    void releaseWithoutMinimumInfo();

    // --- guide lines and snapping ---
    qint64 guideLineVCount() const { return qint64(_guideLineV.size()); }
    qint64 guideLineHCount() const { return qint64(_guideLineH.size()); }
    double guideLineVAt(qint64 index) const;
    double guideLineHAt(qint64 index) const;
    // Positions are kept in single precision.
    void addGuideLineV(double position);
    void addGuideLineH(double position);
    void removeAllGuideLine();
    void setAdsorbToGuideLine(bool on) { _adsorbToGuideLine = on; }
    bool isAdsorbToGuideLine() const { return _adsorbToGuideLine; }
    double getAdsorbValue(double value, bool toH, bool toPageEdge, bool useLimit, double limitVal,
                          bool underOrOver) const override;
    double getAdsorbValue(double value, bool toH, bool toPageEdge) const
    {
        return getAdsorbValue(value, toH, toPageEdge, false, 0, false);
    }

    // --- text entry ---
    void createTextObjectAt(gfx::Point viewPoint, const QVariantMap& attributes) override;
    KROObject* tempTextObject() const override { return _tempTextObject.get(); }
    void setTextObject() override;
    void clearTextObject() override;
    // Sets a text object's text and automatic-removal mark, with undo.
    void setTextToTextObject(KROObject* textObject, const QString& text, bool isAutoEliminate) override;
    // In-place editing of an existing text ended with a non-empty text.
    void endTextObjectEditing(KROObject* textObject, const QString& beforeText) override;

    // --- moving, sizing and magnification ---
    double magnificationBox(const KROObject* box) const override;

    // --- drawing ---
    // The drawing mode of the next drawing; all off is the page editing view.
    void drawSelect(bool thumbnail, bool preview, bool previewThumbnail, bool previewSmallThumbnail,
                    bool exportDraw, bool pdf);
    void setDrawFinishArea(bool draw) { _isDrawFinishArea = draw; }
    // Draws the page into the target rectangle (view units, y down) of the context; with isFit
    // the page is fitted into it. False when the page has no size.
    bool drawPageView(gfx::Context& context, const gfx::Rect& rect, bool draggingObj, bool isFit);
    // The page drawn at the rectangle's size in the book's colour space.
    std::unique_ptr<gfx::Image> thumbnailImageInRect(const gfx::Rect& rect);

    // --- checks ---
    // The page has an object or a fill colour other than white.
    bool isUserChanged() const;
    // Every image box that holds a picture finds its file; otherwise the first missing path.
    bool existAllImageFilePath(QString* missingPath) const;

private:
    void initCommon();
    double pixelsToPageUnits(double pixels) const;
    // The page's own reference to one of its objects, so that an undo step keeps it alive;
    // empty for an object that is not on the page.
    std::shared_ptr<KROObject> sharedObject(const KROObject* object) const;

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
    bool _isBookColorSpaceFallback = false;
    std::vector<std::shared_ptr<KROGroupObject>> _groupObjects;
    QString _lastLinkageTime;
    std::shared_ptr<const gfx::Image> _boardImage;
    std::shared_ptr<const gfx::Image> _drawBoardImage;
    QString _boardFilePath;
    QVariantList _prevStmpDicArray;

    // --- guide lines ---
    bool _adsorbToGuideLine = false;

    // --- text entry ---
    std::unique_ptr<KROObject> _tempTextObject;
};

} // namespace lumora
