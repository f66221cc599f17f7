#pragma once

#include "platform/gfx/Geometry.h"

#include <QCursor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace lumora {

class KROBoxObject;
class KROBoxOpeImageView;
class KRODocumentView;

// The in-box picture overlay: a 75 x 75 control that the page view lays over the centre of the
// image box under the pointer. Its move area (top 53 rows) moves the picture inside the box, its
// slider strip zooms it; each such drag ends as one undoable edit ("ChangeObjectInsideInfo" at
// release). It also makes and publishes every cursor of the page view ("BOXOBJCURSOR" with
// {"cursor"}). Modes: 0 idle, 1 over the move area, 2 over the slider, 3 moving the picture,
// 4 dragging the slider, 5 pass-through while the page view drags the object. Main thread only.
class KROBoxOperation : public QWidget {
public:
    static constexpr double kSide = 75;

    explicit KROBoxOperation(QWidget* parent = nullptr);
    ~KROBoxOperation() override;

    // --- the box served ---
    // Serves this box: its picture offset and zoom become the start values.
    void setOperationObject(KROBoxObject* box);
    KROBoxObject* boxObject() const { return _boxObject; }
    // Forgets the box (it left the page).
    void forgetBoxObject(const KROBoxObject* box);
    gfx::Point startImagePoint() const { return _startImageOffsetInBox; }
    double startImageZooming() const { return _startImageZoomingInBox; }

    // --- mode and state ---
    int getOperationMode() const { return _operationMode; }
    // Changes no image and no cursor.
    void setOperationMode(int mode) { _operationMode = mode; }
    gfx::Point getOperationPoint() const { return _operationPoint; }
    void moveViewCursor(double fraction);
    // The knob's frame in the overlay.
    QRectF knobFrame() const;
    long draggingTrackerPosition() const { return _draggingTrackerPosition; }
    // A position above 0 switches to mode 5 (republishing the cursor) unless already there.
    void setDraggingTrackerPosition(long position);
    bool isModified() const { return _modified; }
    // Meant to be shown (1) or hidden by the page view (0).
    int mouseStatus() const { return _mouseStatus; }
    // Gives the box back its start zoom and offset, arrow cursor, mode 0; nothing for undo.
    void cancelImageInBox();
    // The page view hides or shows the overlay: also sets the meant-to-be-shown state and clears
    // the modified flag.
    void setHidden(bool hidden);

    // --- the overlay's own handling (view points are in the page view's coordinates) ---
    void mouseMovedAt(QPointF viewPoint);
    void mouseDownAt(QPointF viewPoint, unsigned long flags);
    void mouseUpAt(QPointF viewPoint);
    // Which part shows its highlighted image: 0 none, 1 the move area, 2 the slider.
    int highlightedPart() const { return _highlightedPart; }

    // --- cursors ---
    void changeDefMouseCursor();
    void changeOpenHandCursor();
    void changeCloseHandCursor();
    void changeCrosshairCursor();
    void changeIBeamCursor();
    void changeBoxMoveMouseCursor();
    void changeExpandCursor(double angle);
    void changeRotateCursor(double angle);
    void changeTrimmingCursor(double angle);
    void changeRefBoxHCursor();
    void changeRefBoxVCursor();
    void changeDrawBackgroundCursor();
    void changeLupeCursor(int kind);
    // A cursor made from a picture of the application or from a platform cursor.
    struct Cursor {
        QString name; // the picture's name, or "arrow", "openHand", "closedHand", "crosshair", "IBeam"
        double angle = 0;
        QCursor cursor;
    };
    // Publishes the cursor ("BOXOBJCURSOR").
    void changeMouseCursor(const Cursor& cursor);
    // Republishes the overlay's current cursor, when it has one and sits in a view.
    void changeMouseCursor();
    const std::optional<Cursor>& currentCursor() const { return _cursor; }
    // The cursor published last (what the page view shows).
    const Cursor& lastPublishedCursor() const { return _published; }

    // The picture turned counter-clockwise by the angle about its centre, same size, cut off where
    // it leaves the square.
    static QImage getRotateImage(const QImage& image, double angle);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    KRODocumentView* documentView() const;
    void operationSelect(int mode);
    void clearBoxOperation();
    Cursor imageCursor(const QString& name, double angle) const;
    static Cursor platformCursor(const QString& name, Qt::CursorShape shape);
    bool boxIsServed() const;

    int _operationMode = 0;
    int _mouseStatus = 0;
    bool _modified = false;
    std::optional<Cursor> _cursor;
    std::optional<Cursor> _orgCursor;
    Cursor _published;
    gfx::Point _operationPoint;
    KROBoxObject* _boxObject = nullptr;
    gfx::Point _startImageOffsetInBox;
    double _startImageZoomingInBox = 1;
    long _draggingTrackerPosition = -1;
    int _highlightedPart = 0;
    double _knobX = 31.5;
    bool _pressForwarded = false;
    KROBoxOpeImageView* _imageViewMove = nullptr;
    KROBoxOpeImageView* _imageViewSliderBg = nullptr;
    KROBoxOpeImageView* _imageViewCursor = nullptr;
    Cursor _refBoxHCursor;
};

} // namespace lumora
