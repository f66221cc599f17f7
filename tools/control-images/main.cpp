// Draws the pictures that controls load by name from the shared data folder's "images" folder.
// Usage: draw-control-images <folder>   (the project's data/images; see the README)
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <functional>
#include <utility>

namespace {

QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The magnifier slider's knob: a white disc with a soft grey rim, lit from above. Drawn at twice
// the 12-point size it is shown at.
QImage sliderPoint()
{
    QImage image = canvas(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40)); // contact shadow
    p.drawEllipse(QRectF(2, 3, 20, 20));
    QLinearGradient face(0, 2, 0, 22);
    face.setColorAt(0, QColor(255, 255, 255));
    face.setColorAt(1, QColor(222, 222, 226));
    p.setBrush(face);
    p.setPen(QPen(QColor(120, 120, 128), 1.2));
    p.drawEllipse(QRectF(2.6, 2.1, 18.8, 18.8));
    return image;
}

// The slider's track: a sunken rounded groove, stretched horizontally by the slider.
QImage sliderBackground()
{
    QImage image = canvas(128, 7);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient groove(0, 1, 0, 6);
    groove.setColorAt(0, QColor(118, 118, 124));
    groove.setColorAt(1, QColor(168, 168, 174));
    p.setBrush(groove);
    p.setPen(QPen(QColor(96, 96, 102), 0.8));
    p.drawRoundedRect(QRectF(0.5, 1.4, 127, 4.2), 2.1, 2.1);
    return image;
}

// The magnifier window's background: a light rounded panel with a notch at the top middle that
// points at the button it belongs to (the window turns it over when it opens above the button).
QImage magnifierBackground()
{
    QImage image = canvas(160, 48);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.addRoundedRect(QRectF(0.5, 8.5, 159, 39), 7, 7);
    QPainterPath notch;
    notch.moveTo(70, 9.5);
    notch.lineTo(80, 0.5);
    notch.lineTo(90, 9.5);
    notch.closeSubpath();
    const QPainterPath shape = body.united(notch);
    QLinearGradient fill(0, 0, 0, 48);
    fill.setColorAt(0, QColor(238, 238, 240));
    fill.setColorAt(1, QColor(214, 214, 218));
    p.setBrush(fill);
    p.setPen(QPen(QColor(138, 138, 146), 1));
    p.drawPath(shape);
    // A highlight line just inside the top edge.
    p.setPen(QPen(QColor(255, 255, 255, 160), 1));
    p.drawLine(QPointF(8, 10.5), QPointF(68, 10.5));
    p.drawLine(QPointF(92, 10.5), QPointF(152, 10.5));
    return image;
}

// The palette's marker: a cross with an open centre, so the colour under it stays visible. The
// active form is white on a dark outline, the resting form dark on a light outline.
QImage crossCursor(bool active)
{
    QImage image = canvas(15, 15);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = active ? QColor(255, 255, 255) : QColor(40, 40, 40);
    const QColor halo = active ? QColor(0, 0, 0, 200) : QColor(255, 255, 255, 200);
    const QLineF arms[] = {{1.5, 7.5, 5, 7.5}, {10, 7.5, 13.5, 7.5}, {7.5, 1.5, 7.5, 5}, {7.5, 10, 7.5, 13.5}};
    for (const auto& [colour, width] : {std::pair{halo, 3.2}, std::pair{ink, 1.4}}) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        for (const QLineF& arm : arms)
            p.drawLine(arm);
    }
    return image;
}

// The lightness bar's marker: a triangle pointing left at the selected row; filled dark when
// active, hollow when resting.
QImage arrowCursor(bool active)
{
    QImage image = canvas(20, 20);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF arrow;
    arrow << QPointF(1.5, 10) << QPointF(18.5, 1.5) << QPointF(18.5, 18.5);
    p.setPen(QPen(QColor(30, 30, 30), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(active ? QColor(30, 30, 30) : QColor(250, 250, 250));
    p.drawPolygon(arrow);
    return image;
}

// The preset list's delete button: a grey disc with a white cross, 13 points.
QImage closeButton()
{
    QImage image = canvas(13, 13);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(128, 128, 134));
    p.drawEllipse(QRectF(0.5, 0.5, 12, 12));
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4.2, 4.2), QPointF(8.8, 8.8));
    p.drawLine(QPointF(8.8, 4.2), QPointF(4.2, 8.8));
    return image;
}

// The page's lock icon over a locked, selected object: a dark padlock with a light rim so it
// reads on pictures and on white.
QImage lockedIcon()
{
    QImage image = canvas(16, 18);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 220), 4.2));
    p.drawArc(QRectF(4, 1.8, 8, 9), 0, 180 * 16);
    p.setPen(QPen(QColor(50, 50, 56), 2));
    p.drawArc(QRectF(4, 1.8, 8, 9), 0, 180 * 16);
    p.setPen(QPen(QColor(255, 255, 255, 220), 1.2));
    p.setBrush(QColor(50, 50, 56));
    p.drawRoundedRect(QRectF(1.6, 7.6, 12.8, 9.6), 1.6, 1.6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 230, 234));
    p.drawEllipse(QRectF(6.8, 10.2, 2.4, 2.4));
    p.drawRect(QRectF(7.4, 11.6, 1.2, 3));
    return image;
}

// The caution icon at a picture shown far below or above its print size: an amber warning
// triangle with an exclamation mark.
QImage cautionIcon()
{
    QImage image = canvas(20, 18);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF triangle;
    triangle << QPointF(10, 1.2) << QPointF(18.8, 16.8) << QPointF(1.2, 16.8);
    p.setPen(QPen(QColor(120, 70, 0), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 196, 0));
    p.drawPolygon(triangle);
    p.setPen(QPen(QColor(40, 30, 0), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 6.4), QPointF(10, 11.2));
    p.drawPoint(QPointF(10, 14.2));
    return image;
}

// The test mode's mark on an object the print data leaves out: a red disc with a white cross.
QImage eliminateIcon()
{
    QImage image = canvas(18, 18);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255), 1.2));
    p.setBrush(QColor(214, 40, 40));
    p.drawEllipse(QRectF(1, 1, 16, 16));
    p.setPen(QPen(QColor(255, 255, 255), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 6), QPointF(12, 12));
    p.drawLine(QPointF(12, 6), QPointF(6, 12));
    return image;
}

// The start guide's buttons in three parts (left cap, right cap, stretched centre), 40 high:
// a light rounded face, darker when pressed, blue-tinted under the pointer.
QImage subwinButtonPart(int part, int state)
{
    const int w = part == 2 ? 8 : 10, h = 40;
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient face(0, 0, 0, h);
    const QColor top = state == 1 ? QColor(196, 198, 204) : state == 2 ? QColor(236, 244, 255) : QColor(252, 252, 252);
    const QColor bottom = state == 1 ? QColor(170, 172, 180) : state == 2 ? QColor(200, 220, 246) : QColor(226, 226, 230);
    face.setColorAt(0, top);
    face.setColorAt(1, bottom);
    p.setBrush(face);
    p.setPen(QPen(state == 2 ? QColor(70, 120, 200) : QColor(140, 140, 148), 1));
    // Each part draws its slice of one rounded rectangle 40 wide.
    const qreal offset = part == 0 ? 0 : part == 1 ? -30 : -16;
    p.drawRoundedRect(QRectF(0.5 + offset, 0.5, 39, h - 1), 6, 6);
    return image;
}

} // namespace


// --- the in-box picture overlay and the page view's cursors ---

// The overlay's move area: a translucent dark panel with a four-way arrow; the highlighted form
// is lighter and carries a white rim.
QImage overlayMoveArea(bool on)
{
    QImage image = canvas(150, 106);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(on ? QPen(QColor(255, 255, 255, 230), 3) : Qt::NoPen);
    p.setBrush(on ? QColor(40, 110, 200, 190) : QColor(30, 30, 34, 150));
    p.drawRoundedRect(QRectF(1.5, 1.5, 147, 103), 14, 14);
    p.setPen(QPen(QColor(255, 255, 255), 7, Qt::SolidLine, Qt::RoundCap));
    const QPointF c(75, 53);
    p.drawLine(QPointF(c.x() - 34, c.y()), QPointF(c.x() + 34, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - 34), QPointF(c.x(), c.y() + 34));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int k = 0; k < 4; ++k) {
        p.save();
        p.translate(c);
        p.rotate(90 * k);
        p.drawPolygon(QPolygonF({QPointF(44, 0), QPointF(30, -12), QPointF(30, 12)}));
        p.restore();
    }
    return image;
}

// The slider strip below the move area, with minus and plus marks at its ends.
QImage overlaySliderStrip(bool on)
{
    QImage image = canvas(150, 44);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(on ? QPen(QColor(255, 255, 255, 230), 3) : Qt::NoPen);
    p.setBrush(on ? QColor(40, 110, 200, 190) : QColor(30, 30, 34, 150));
    p.drawRoundedRect(QRectF(1.5, 1.5, 147, 41), 12, 12);
    p.setBrush(QColor(255, 255, 255, 200));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(28, 20, 94, 5), 2.5, 2.5);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 22.5), QPointF(20, 22.5));
    p.drawLine(QPointF(130, 22.5), QPointF(140, 22.5));
    p.drawLine(QPointF(135, 17.5), QPointF(135, 27.5));
    return image;
}

QImage overlayKnob(bool on)
{
    QImage image = canvas(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 70), 2));
    p.setBrush(on ? QColor(255, 210, 60) : QColor(245, 245, 245));
    p.drawEllipse(QRectF(2, 2, 20, 20));
    return image;
}

// A 32 x 32 cursor canvas drawn with a white outline under black strokes, so it shows on any page.
template <typename Draw>
QImage cursorImage(Draw draw)
{
    QImage image = canvas(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int pass = 0; pass < 2; ++pass) {
        const QColor ink = pass == 0 ? QColor(255, 255, 255) : QColor(0, 0, 0);
        draw(p, ink, pass == 0 ? 4.5 : 2.0);
    }
    return image;
}

// A double arrow across the cursor: unturned it points left and right.
QImage expandCursor()
{
    return cursorImage([](QPainter& p, const QColor& ink, double width) {
        p.setPen(QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(6, 16), QPointF(26, 16));
        p.drawPolyline(QPolygonF({QPointF(11, 11), QPointF(6, 16), QPointF(11, 21)}));
        p.drawPolyline(QPolygonF({QPointF(21, 11), QPointF(26, 16), QPointF(21, 21)}));
    });
}

// A curved arrow around the centre.
QImage rotateCursor()
{
    return cursorImage([](QPainter& p, const QColor& ink, double width) {
        p.setPen(QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(7, 7, 18, 18), 30 * 16, 240 * 16);
        p.drawPolyline(QPolygonF({QPointF(19, 5), QPointF(24, 9), QPointF(19, 13)}));
    });
}

// Crop corners: two interlocking right angles.
QImage trimmingCursor()
{
    return cursorImage([](QPainter& p, const QColor& ink, double width) {
        p.setPen(QPen(ink, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawPolyline(QPolygonF({QPointF(10, 4), QPointF(10, 22), QPointF(28, 22)}));
        p.drawPolyline(QPolygonF({QPointF(4, 10), QPointF(22, 10), QPointF(22, 28)}));
    });
}

QImage moveCursor()
{
    return cursorImage([](QPainter& p, const QColor& ink, double width) {
        p.setPen(QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(16, 4), QPointF(16, 28));
        p.drawLine(QPointF(4, 16), QPointF(28, 16));
        for (int k = 0; k < 4; ++k) {
            p.save();
            p.translate(16, 16);
            p.rotate(90 * k);
            p.drawPolyline(QPolygonF({QPointF(8, -4), QPointF(12, 0), QPointF(8, 4)}));
            p.restore();
        }
    });
}

// An open (spread fingers) or closed hand, simplified to a palm with finger bars.
QImage handCursor(bool open)
{
    return cursorImage([open](QPainter& p, const QColor& ink, double width) {
        p.setPen(QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(9, 15, 15, 12), 4, 4);
        const double top = open ? 5 : 11;
        for (int f = 0; f < 4; ++f)
            p.drawLine(QPointF(11 + f * 3.7, 15), QPointF(11 + f * 3.7, top + (f == 0 || f == 3 ? 2 : 0)));
        if (open)
            p.drawLine(QPointF(9, 20), QPointF(5, 15));
    });
}

// A magnifier with an optional plus or minus (0 plain, 1 plus, 2 minus).
QImage lupeCursor(int mark)
{
    return cursorImage([mark](QPainter& p, const QColor& ink, double width) {
        p.setPen(QPen(ink, width, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(5, 5, 16, 16));
        p.drawLine(QPointF(19, 19), QPointF(27, 27));
        if (mark != 0)
            p.drawLine(QPointF(9, 13), QPointF(17, 13));
        if (mark == 1)
            p.drawLine(QPointF(13, 9), QPointF(13, 17));
    });
}

QImage zoomCursor()
{
    return cursorImage([](QPainter& p, const QColor& ink, double width) {
        p.setPen(QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(5, 16), QPointF(27, 16));
        p.drawPolyline(QPolygonF({QPointF(9, 12), QPointF(5, 16), QPointF(9, 20)}));
        p.drawPolyline(QPolygonF({QPointF(23, 12), QPointF(27, 16), QPointF(23, 20)}));
        p.drawLine(QPointF(16, 10), QPointF(16, 22));
    });
}

// A paint bucket tipping its colour.
QImage paintCursor()
{
    return cursorImage([](QPainter& p, const QColor& ink, double width) {
        p.setPen(QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(QPolygonF({QPointF(6, 14), QPointF(15, 5), QPointF(25, 15), QPointF(16, 24)}));
        p.drawLine(QPointF(25, 15), QPointF(27, 24));
    });
}

// The drop highlight: a soft blue disc with an arrow pointing down into a tray.
QImage dropHighlight()
{
    QImage image = canvas(150, 150);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(75, 75, 74);
    glow.setColorAt(0, QColor(80, 160, 255, 170));
    glow.setColorAt(1, QColor(80, 160, 255, 40));
    p.setBrush(glow);
    p.setPen(QPen(QColor(255, 255, 255, 220), 4));
    p.drawEllipse(QRectF(4, 4, 142, 142));
    p.setPen(QPen(QColor(255, 255, 255, 230), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(75, 22), QPointF(75, 58));
    p.drawPolyline(QPolygonF({QPointF(60, 45), QPointF(75, 60), QPointF(90, 45)}));
    p.drawPolyline(QPolygonF({QPointF(44, 102), QPointF(44, 118), QPointF(106, 118), QPointF(106, 102)}));
    return image;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    const std::pair<const char*, std::function<QImage()>> pictures[] = {
        {"enlarge_slider_point", sliderPoint},
        {"enlarge_slider_bg", sliderBackground},
        {"view_box_magnifier_bg", magnifierBackground},
        {"cursor_cross_on", [] { return crossCursor(true); }},
        {"cursor_cross_off", [] { return crossCursor(false); }},
        {"curosr_arrow_on", [] { return arrowCursor(true); }},
        {"curosr_arrow_off", [] { return arrowCursor(false); }},
        {"close_on", closeButton},
        {"Locked", lockedIcon},
        {"caution_icon", cautionIcon},
        {"eliminate_icon", eliminateIcon},
        {"subwin_btn_left", [] { return subwinButtonPart(0, 0); }},
        {"subwin_btn_right", [] { return subwinButtonPart(1, 0); }},
        {"subwin_btn", [] { return subwinButtonPart(2, 0); }},
        {"subwin_btn_left_pus", [] { return subwinButtonPart(0, 1); }},
        {"subwin_btn_right_pus", [] { return subwinButtonPart(1, 1); }},
        {"subwin_btn_pus", [] { return subwinButtonPart(2, 1); }},
        {"subwin_btn_left_ovr", [] { return subwinButtonPart(0, 2); }},
        {"subwin_btn_right_ovr", [] { return subwinButtonPart(1, 2); }},
        {"subwin_btn_ovr", [] { return subwinButtonPart(2, 2); }},
        {"imgMove", [] { return overlayMoveArea(false); }},
        {"imgMove_on", [] { return overlayMoveArea(true); }},
        {"imgSliderBg", [] { return overlaySliderStrip(false); }},
        {"imgSliderBg_on", [] { return overlaySliderStrip(true); }},
        {"imgCursor", [] { return overlayKnob(false); }},
        {"imgCursor_on", [] { return overlayKnob(true); }},
        {"imgHand_cursor01", [] { return handCursor(true); }},
        {"imgHand_cursor02", [] { return handCursor(false); }},
        {"imgZoom_cursor", zoomCursor},
        {"imgObjectMove", moveCursor},
        {"expand_cursor", expandCursor},
        {"rotate_cursor", rotateCursor},
        {"Trimming", trimmingCursor},
        {"paint", paintCursor},
        {"imgLupe_cursor", [] { return lupeCursor(0); }},
        {"tool_btn_plus", [] { return lupeCursor(1); }},
        {"tool_btn_minus", [] { return lupeCursor(2); }},
        {"imgDrop", dropHighlight},
    };
    int failed = 0;
    for (const auto& [name, draw] : pictures) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
        if (!draw().save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
