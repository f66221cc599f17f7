/*
 * Handles the mouse over a box's picture as a small state machine held in _operationMode. Modes 1
 * and 2 light up the move area and the slider, a press turns them into 3 and 4, and a release
 * turns them back. Mode 0 is idle, and 5 leaves the drag to the page view. The Qt event handlers
 * convert positions to the parent's coordinates and forward to the page view or to the overlay's
 * own mouseDownAt and mouseUpAt. Cursors are not set here but announced through the notification
 * center.
 */
#include "editor/KROBoxOperation.h"

#include "editor/KROBoxOpeImageView.h"
#include "editor/KRODocumentView.h"
#include "editor/KROEditorRules.h"
#include "foundation/extensions/ImageExtensions.h"
#include "objects/KROBoxObject.h"
#include "platform/NotificationCenter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace lumora {

namespace {

// The move area takes the top 53 rows and the slider the rest. The knob covers y 58 to 70, five
// below the border between them.
constexpr double kMoveAreaHeight = 53;
constexpr double kKnobSize = 12;
constexpr double kKnobY = 58;

QImage overlayImage(const char* name) { return ImageExtensions::imageNamed(QLatin1String(name)); }

} // namespace

KROBoxOperation::KROBoxOperation(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt reports moves only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    _imageViewMove = new KROBoxOpeImageView(this);
    _imageViewMove->setGeometry(0, 0, int(kSide), int(kMoveAreaHeight));
    _imageViewSliderBg = new KROBoxOpeImageView(this);
    _imageViewSliderBg->setGeometry(0, int(kMoveAreaHeight), int(kSide), int(kSide - kMoveAreaHeight));
    // Created last, so it is stacked above the slider's background.
    _imageViewCursor = new KROBoxOpeImageView(this);
    moveViewCursor(0);
    _imageViewMove->setImage(overlayImage("imgMove"));
    _imageViewSliderBg->setImage(overlayImage("imgSliderBg"));
    _imageViewCursor->setImage(overlayImage("imgCursor"));
    _refBoxHCursor = imageCursor(QStringLiteral("expand_cursor"), 90);
}

KROBoxOperation::~KROBoxOperation() = default;

// Null when there is no parent or the parent is some other widget; callers must check.
KRODocumentView* KROBoxOperation::documentView() const { return dynamic_cast<KRODocumentView*>(parentWidget()); }

// The overlay can still hold a box that its page no longer has, so methods ask this before they
// use the pointer. Without a page view, only the null check remains.
bool KROBoxOperation::boxIsServed() const
{
    const KRODocumentView* view = documentView();
    return _boxObject && (!view || view->pageHoldsObject(_boxObject));
}

// --- the box served ---

void KROBoxOperation::setOperationObject(KROBoxObject* box)
{
    _boxObject = box;
    // Notes the values cancelImageInBox goes back to. Setting the same box again moves that point
    // to its present values.
    if (box) {
        _startImageOffsetInBox = box->imageOffsetInBox();
        _startImageZoomingInBox = box->imageZoomingInBox();
    }
}

// Compares addresses only and never reads the box.
void KROBoxOperation::forgetBoxObject(const KROBoxObject* box)
{
    if (box && box == _boxObject)
        _boxObject = nullptr;
}

// --- mode and state ---

void KROBoxOperation::moveViewCursor(double fraction)
{
    _imageViewCursor->setGeometry(QRectF(KROEditorRules::knobX(fraction), kKnobY, kKnobSize, kKnobSize).toRect());
    // The widget's frame is rounded to whole pixels; this keeps the exact position for knobFrame.
    _knobX = KROEditorRules::knobX(fraction);
}

QRectF KROBoxOperation::knobFrame() const { return {_knobX, kKnobY, kKnobSize, kKnobSize}; }

void KROBoxOperation::setDraggingTrackerPosition(long position)
{
    // Only a positive position switches to pass-through, and the cursor is announced just on
    // entering it. Zero and negative values are merely stored.
    if (position > 0 && _operationMode != 5) {
        _operationMode = 5;
        changeMouseCursor();
    }
    _draggingTrackerPosition = position;
}

void KROBoxOperation::cancelImageInBox()
{
    if (!boxIsServed())
        return;
    _boxObject->setImageZoomingInBox(_startImageZoomingInBox);
    _boxObject->setImageOffsetInBox(_startImageOffsetInBox);
    changeDefMouseCursor();
    _draggingTrackerPosition = -1;
    _operationMode = 0;
}

void KROBoxOperation::setHidden(bool hidden)
{
    QWidget::setVisible(!hidden);
    // Records whether the overlay is meant to be shown, apart from the widget's real visibility.
    // mouseDownAt hides the widget for a drag without changing this, and mouseUpAt reads it to
    // decide whether to bring it back.
    _mouseStatus = hidden ? 0 : 1;
    _modified = false;
}

// --- the overlay's own handling ---

void KROBoxOperation::mouseMovedAt(QPointF viewPoint)
{
    // The point comes in the parent's coordinates: with the overlay at (100, 50), (120, 80)
    // becomes (20, 30).
    const gfx::Point local{viewPoint.x() - x(), viewPoint.y() - y()};
    _operationMode = KROEditorRules::overlayHoverMode(_operationMode, local);
    operationSelect(_operationMode);
}

void KROBoxOperation::mouseDownAt(QPointF viewPoint, unsigned long flags)
{
    KRODocumentView* view = documentView();
    // A press with Control counts as a right click and leaves the mode alone.
    if (flags & KROEditorRules::kControl) {
        if (view)
            view->rightMouseDownAt(viewPoint);
        return;
    }
    if (_cursor && _cursor->name == QLatin1String("arrow"))
        return;
    // A guide line under the point takes the press before the overlay's own parts.
    if (view && view->GuideLineStartOperation(viewPoint)) {
        clearBoxOperation();
        return;
    }
    switch (_operationMode) {
    case 1:
    case 2:
        // Hovering becomes dragging: 1 goes to 3 for the move area, 2 to 4 for the slider.
        _operationMode = _operationMode == 1 ? 3 : 4;
        _operationPoint = {viewPoint.x(), viewPoint.y()};
        if (boxIsServed() && _boxObject->hasImage())
            _boxObject->mouseDownEventsSupport();
        break;
    case 0:
        _operationMode = 5;
        _operationPoint = {viewPoint.x(), viewPoint.y()};
        // operationSelect announces _cursor in mode 5, so taking over the published one keeps the
        // pointer's look as the drag begins.
        _cursor = _published;
        // Hidden as the platform hides it: still meant to be shown once the page view's drag ends.
        QWidget::setVisible(false);
        break;
    default: break;
    }
    operationSelect(_operationMode);
}

void KROBoxOperation::mouseUpAt(QPointF viewPoint)
{
    KRODocumentView* view = documentView();
    // A release that ends a guide line drag is used up here and leaves the overlay's mode as it
    // was.
    if (view && view->GuideLineEndOperation(viewPoint))
        return;
    if (_operationMode == 3 || _operationMode == 4) {
        const int from = _operationMode;
        // Still meant to be shown: back to the matching hover mode, 3 to 1 and 4 to 2. If it was
        // hidden during the drag, everything returns to idle.
        if (_mouseStatus == 1) {
            _operationMode = from == 3 ? 1 : 2;
        } else {
            _operationMode = 0;
            clearBoxOperation();
        }
        _modified = true;
        if (boxIsServed()) {
            // What the box returns for the finished drag goes out as the notification's object.
            const QVariantMap info = _boxObject->mouseUpEventsSupport();
            NotificationCenter::defaultCenter().post(QStringLiteral("ChangeObjectInsideInfo"), info, {}, this);
        }
    } else if (_operationMode == 5) {
        _operationMode = 0;
        // Undoes the temporary hiding of mouseDownAt, unless setHidden has hidden the overlay in
        // the meantime.
        if (_mouseStatus == 1)
            QWidget::setVisible(true);
        else
            clearBoxOperation();
    }
    operationSelect(_operationMode);
    if (view) {
        view->makeTooltip();
        view->update();
    }
}

void KROBoxOperation::mousePressEvent(QMouseEvent* event)
{
    // Event positions are relative to the overlay, while the page view and the methods ending in
    // "At" expect the parent's coordinates.
    const QPointF viewPoint = mapToParent(event->position());
    KRODocumentView* view = documentView();
    if (event->button() == Qt::RightButton) {
        if (view)
            view->rightMouseDownAt(viewPoint);
        return;
    }
    mouseDownAt(viewPoint, KROEditorRules::modifierFlags(event->modifiers()));
    // A press in pass-through belongs to the page view: it starts the object's drag.
    _pressForwarded = _operationMode == 5 && view;
    if (_pressForwarded)
        view->mouseDownAt(viewPoint, KROEditorRules::modifierFlags(event->modifiers()), 1, true);
}

void KROBoxOperation::mouseMoveEvent(QMouseEvent* event)
{
    KRODocumentView* view = documentView();
    if (!view)
        return;
    const QPointF viewPoint = mapToParent(event->position());
    const unsigned long flags = KROEditorRules::modifierFlags(event->modifiers());
    // Drags go to the page view even in modes 3 and 4; the overlay does not follow them itself.
    if (event->buttons() & Qt::LeftButton)
        view->mouseDraggedAt(viewPoint, flags);
    else
        view->mouseMovedAt(viewPoint, flags);
}

void KROBoxOperation::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF viewPoint = mapToParent(event->position());
    KRODocumentView* view = documentView();
    // The release goes where its press went. Clearing the flag first keeps it from applying to a
    // later release.
    if (_pressForwarded && view) {
        _pressForwarded = false;
        view->mouseUpAt(viewPoint, KROEditorRules::modifierFlags(event->modifiers()));
        return;
    }
    mouseUpAt(viewPoint);
}

void KROBoxOperation::operationSelect(int mode)
{
    switch (mode) {
    case 0:
        _imageViewMove->setImage(overlayImage("imgMove"));
        _imageViewSliderBg->setImage(overlayImage("imgSliderBg"));
        _imageViewCursor->setImage(overlayImage("imgCursor"));
        _highlightedPart = 0;
        moveViewCursor(0);
        break;
    case 1:
        _imageViewMove->setImage(overlayImage("imgMove_on"));
        _imageViewSliderBg->setImage(overlayImage("imgSliderBg"));
        _imageViewCursor->setImage(overlayImage("imgCursor"));
        _highlightedPart = 1;
        break;
    case 2:
        _imageViewMove->setImage(overlayImage("imgMove"));
        _imageViewSliderBg->setImage(overlayImage("imgSliderBg_on"));
        _imageViewCursor->setImage(overlayImage("imgCursor_on"));
        _highlightedPart = 2;
        moveViewCursor(0);
        break;
    // Pass-through changes no picture and returns before the lookup below, which would replace the
    // cursor.
    case 5: changeMouseCursor(); return;
    default: break;
    }
    static const char* const names[] = {"imgObjectMove", "imgHand_cursor01", "imgZoom_cursor", "imgHand_cursor02"};
    // The table is indexed by the mode. Mode 4 lies outside it, so the cursor stays as it was,
    // "imgZoom_cursor" after mode 2. Modes 3 and 4 also keep the pictures of the hover mode they
    // came from.
    if (mode >= 0 && mode <= 3) {
        _cursor = imageCursor(QLatin1String(names[mode]), 0);
        changeMouseCursor(*_cursor);
    }
}

void KROBoxOperation::clearBoxOperation()
{
    // When no original cursor is held, _cursor becomes empty too and nothing is announced.
    _cursor = _orgCursor;
    if (_cursor)
        changeMouseCursor(*_cursor);
    _imageViewMove->setImage(overlayImage("imgMove"));
    _imageViewSliderBg->setImage(overlayImage("imgSliderBg"));
    _imageViewCursor->setImage(overlayImage("imgCursor"));
    _highlightedPart = 0;
    moveViewCursor(0);
}

// --- cursors ---

KROBoxOperation::Cursor KROBoxOperation::imageCursor(const QString& name, double angle) const
{
    Cursor cursor;
    cursor.name = name;
    cursor.angle = angle;
    QImage image = ImageExtensions::imageNamed(name);
    if (image.isNull()) {
        // Falls back to the arrow shape but keeps the requested name, so the test for "arrow" in
        // mouseDownAt does not match it.
        cursor.cursor = QCursor(Qt::ArrowCursor);
        return cursor;
    }
    if (angle != 0)
        image = getRotateImage(image, angle);
    // The hot spot is the middle of the picture: (16, 16) for one of 32 by 32.
    cursor.cursor = QCursor(QPixmap::fromImage(image), image.width() / 2, image.height() / 2);
    return cursor;
}

KROBoxOperation::Cursor KROBoxOperation::platformCursor(const QString& name, Qt::CursorShape shape)
{
    return {name, 0, QCursor(shape)};
}

void KROBoxOperation::changeMouseCursor(const Cursor& cursor)
{
    // The notification carries only the QCursor; this copy also keeps the name and angle, and
    // mouseDownAt picks it up when a pass-through drag starts.
    _published = cursor;
    NotificationCenter::defaultCenter().post(QStringLiteral("BOXOBJCURSOR"), QVariant(),
                                             {{QStringLiteral("cursor"), QVariant::fromValue(cursor.cursor)}}, this);
}

void KROBoxOperation::changeMouseCursor()
{
    // Announces nothing while no cursor is held or the overlay has no parent.
    if (_cursor && parentWidget())
        changeMouseCursor(*_cursor);
}

void KROBoxOperation::changeDefMouseCursor() { changeMouseCursor(platformCursor(QStringLiteral("arrow"), Qt::ArrowCursor)); }
void KROBoxOperation::changeOpenHandCursor()
{
    changeMouseCursor(platformCursor(QStringLiteral("openHand"), Qt::OpenHandCursor));
}
void KROBoxOperation::changeCloseHandCursor()
{
    changeMouseCursor(platformCursor(QStringLiteral("closedHand"), Qt::ClosedHandCursor));
}
void KROBoxOperation::changeCrosshairCursor()
{
    changeMouseCursor(platformCursor(QStringLiteral("crosshair"), Qt::CrossCursor));
}
void KROBoxOperation::changeIBeamCursor() { changeMouseCursor(platformCursor(QStringLiteral("IBeam"), Qt::IBeamCursor)); }
void KROBoxOperation::changeBoxMoveMouseCursor() { changeMouseCursor(imageCursor(QStringLiteral("imgObjectMove"), 0)); }
void KROBoxOperation::changeExpandCursor(double angle)
{
    changeMouseCursor(imageCursor(QStringLiteral("expand_cursor"), angle));
}
void KROBoxOperation::changeRotateCursor(double angle)
{
    // The picture is taken as drawn for 90 degrees: an angle of 90 gives 0 and no turn, an angle
    // of 0 turns it by -90.
    changeMouseCursor(imageCursor(QStringLiteral("rotate_cursor"), angle - 90));
}
void KROBoxOperation::changeTrimmingCursor(double angle)
{
    changeMouseCursor(imageCursor(QStringLiteral("Trimming"), angle));
}
void KROBoxOperation::changeRefBoxHCursor()
{
    changeMouseCursor(_refBoxHCursor);
    clearBoxOperation();
}
void KROBoxOperation::changeRefBoxVCursor()
{
    changeMouseCursor(imageCursor(QStringLiteral("expand_cursor"), 0));
    clearBoxOperation();
}
void KROBoxOperation::changeDrawBackgroundCursor() { changeMouseCursor(imageCursor(QStringLiteral("paint"), 0)); }

void KROBoxOperation::changeLupeCursor(int kind)
{
    const QString name = kind == 1   ? QStringLiteral("tool_btn_plus")
                         : kind == 2 ? QStringLiteral("tool_btn_minus")
                                     : QStringLiteral("imgLupe_cursor");
    Cursor cursor = imageCursor(name, 0);
    // All three share the magnifier's hot spot.
    const QImage lupe = ImageExtensions::imageNamed(QStringLiteral("imgLupe_cursor"));
    const QImage image = ImageExtensions::imageNamed(name);
    // Replaces the cursor from imageCursor, whose hot spot is the middle of its own picture. When
    // the picture is missing, the arrow from imageCursor stays.
    if (!image.isNull())
        cursor.cursor = QCursor(QPixmap::fromImage(image), lupe.width() / 2, lupe.height() / 2);
    changeMouseCursor(cursor);
}

// Positive angles turn counter-clockwise as seen. The result keeps the source's size, so parts
// turned beyond its edges are cut off.
QImage KROBoxOperation::getRotateImage(const QImage& image, double angle)
{
    const int w = image.width(), h = image.height();
    QImage turned(w, h, QImage::Format_ARGB32_Premultiplied);
    turned.fill(Qt::transparent);
    // No painter can work on a null image, so this returns before one is opened.
    if (image.isNull())
        return turned;
    // The corner's offset from the centre after the turn, in single precision, puts the centre
    // back where it was.
    const float phi = float((-angle + 45) * 2 * M_PI / 360);
    // Half the diagonal, the distance from corner to centre. For 32 by 32 it is about 22.6; at
    // angle 90, phi is -45 degrees, the origin moves to (0, 32), and the turn brings the centre
    // back to (16, 16).
    const double r = std::hypot(double(w), double(h)) * 0.5;
    const double c = double(std::cos(phi)), s = double(std::sin(phi));
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The page's y axis points down: a turn counter-clockwise as seen is a negative angle here.
    painter.translate(w / 2.0 - c * r, h / 2.0 - s * r);
    // Must follow the translation, so that the picture turns about its moved corner.
    painter.rotate(-angle);
    painter.drawImage(QPointF(0, 0), image);
    return turned;
}

} // namespace lumora
