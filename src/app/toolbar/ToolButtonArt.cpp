/*
 * Draws the tool bar pictures at run time with QPainter into fresh ARGB images, so a caller gets a
 * finished picture and no state is kept between calls. The state string picks the colours:
 * buttonImage and infoButtonImage take their line colour from artInkFor, while orderButtonImage
 * works out its own gradient. Pictograms are stroked outlines placed by offsets from the centre of
 * the area they are given, with artArrow adding arrow heads. Pen, brush and font stay set on the
 * painter from one step to the next, so the order of face, pictogram and label matters.
 */
#include "app/toolbar/ToolButtonArt.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace lumora {

namespace {

// The states are compared as exact strings; the empty state and an unknown one both fall through
// to the dark grey at the end.
QColor artInkFor(const QString& state)
{
    if (state == QLatin1String("_dis"))
        return QColor(0xb4, 0xb8, 0xbe);
    if (state == QLatin1String("_pus"))
        return QColor(0xff, 0xff, 0xff);
    if (state == QLatin1String("_ovr"))
        return QColor(0x1d, 0x5f, 0xb8);
    return QColor(0x3a, 0x40, 0x48);
}

// Draws the shaft, then two barbs that start at the tip, using the painter's current pen. From
// (0,0) to (10,0) the barbs end at (5,4) and (5,-4).
void artArrow(QPainter& p, QPointF from, QPointF to)
{
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    // Equal end points have no direction, and dividing by a zero length would give unusable barb
    // coordinates.
    if (len <= 0)
        return;
    // u points along the arrow with length 1 and n is u turned by a right angle; each barb goes 5
    // back along u and 4 to one side along n.
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    p.drawLine(to, to - u * 5 + n * 4);
    p.drawLine(to, to - u * 5 - n * 4);
}

// Strokes one pictogram with the pen and brush the caller has set. Apart from the letter, which is
// centred in r, shapes have fixed pixel offsets from the centre and don't scale with r. An unknown
// part name draws nothing, leaving a button with only its label.
void artPictogram(QPainter& p, const QString& part, const QRectF& r)
{
    const QPointF c = r.center();
    if (part == QLatin1String("undo") || part == QLatin1String("redo")) {
        // The two pictures are mirror images: each x offset changes its sign while the y offsets
        // stay. The curve starts at c.x() + 9 for undo and at c.x() - 9 for redo.
        const bool undo = part == QLatin1String("undo");
        QPainterPath path;
        path.moveTo(c.x() + (undo ? 9 : -9), c.y() + 7);
        path.cubicTo(c.x() + (undo ? 11 : -11), c.y() - 6, c.x() + (undo ? -2 : 2), c.y() - 8, c.x() + (undo ? -9 : 9), c.y() - 3);
        p.drawPath(path);
        artArrow(p, QPointF(c.x() + (undo ? -5 : 5), c.y() - 6), QPointF(c.x() + (undo ? -10 : 10), c.y() - 2));
    } else if (part == QLatin1String("select")) {
        QPolygonF arrow({QPointF(c.x() - 6, c.y() - 10), QPointF(c.x() - 6, c.y() + 8), QPointF(c.x() - 1, c.y() + 3),
                         QPointF(c.x() + 3, c.y() + 10), QPointF(c.x() + 6, c.y() + 8), QPointF(c.x() + 2, c.y() + 1),
                         QPointF(c.x() + 8, c.y() + 1)});
        p.drawPolygon(arrow);
    } else if (part == QLatin1String("roteleft") || part == QLatin1String("roteright")) {
        const bool left = part == QLatin1String("roteleft");
        // drawArc counts in sixteenths of a degree, with positive spans running counterclockwise.
        // The left arc starts at 60 degrees and spans 270; the right one starts at -60 + 180 = 120
        // degrees and spans -270, which is its mirror image.
        p.drawArc(QRectF(c.x() - 9, c.y() - 9, 18, 18), left ? 60 * 16 : -60 * 16 + 180 * 16, left ? 270 * 16 : -270 * 16);
        artArrow(p, QPointF(c.x() + (left ? 8 : -8), c.y() - 8), QPointF(c.x() + (left ? 2 : -2), c.y() - 10));
    } else if (part == QLatin1String("effect")) {
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            // Ten corners lie 36 degrees apart, alternating between radius 11 and 4.5, which makes
            // five points. Starting at -90 degrees puts the first point at the top, because y
            // grows downwards.
            const double a = -M_PI / 2 + i * M_PI / 5;
            const double rad = (i % 2) ? 4.5 : 11;
            star << QPointF(c.x() + rad * std::cos(a), c.y() + rad * std::sin(a));
        }
        p.drawPolygon(star);
    } else if (part == QLatin1String("font")) {
        // The large bold font stays set on the painter after this branch, so buttonImage sets size
        // and weight again before it draws the label.
        QFont f = p.font();
        f.setPixelSize(24);
        f.setBold(true);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("T"));
    } else if (part == QLatin1String("figure")) {
        p.drawRect(QRectF(c.x() - 10, c.y() - 8, 13, 13));
        p.drawEllipse(QRectF(c.x() - 2, c.y() - 3, 13, 13));
    } else if (part == QLatin1String("paint")) {
        QPainterPath bucket;
        bucket.addRoundedRect(QRectF(c.x() - 9, c.y() - 6, 14, 14), 2, 2);
        p.drawPath(bucket);
        p.drawEllipse(QRectF(c.x() + 6, c.y() + 2, 5, 7));
    } else if (part == QLatin1String("optimize")) {
        p.drawRect(QRectF(c.x() - 11, c.y() - 8, 22, 16));
        QPolygonF hill({QPointF(c.x() - 9, c.y() + 6), QPointF(c.x() - 3, c.y() - 2), QPointF(c.x() + 2, c.y() + 3),
                        QPointF(c.x() + 5, c.y()), QPointF(c.x() + 9, c.y() + 6)});
        p.drawPolyline(hill);
        p.drawEllipse(QRectF(c.x() + 3, c.y() - 6, 4, 4));
    } else if (part == QLatin1String("delete")) {
        p.drawRect(QRectF(c.x() - 7, c.y() - 5, 14, 15));
        p.drawLine(QPointF(c.x() - 10, c.y() - 7), QPointF(c.x() + 10, c.y() - 7));
        p.drawLine(QPointF(c.x() - 3, c.y() - 10), QPointF(c.x() + 3, c.y() - 10));
        p.drawLine(QPointF(c.x() - 2, c.y() - 2), QPointF(c.x() - 2, c.y() + 7));
        p.drawLine(QPointF(c.x() + 2, c.y() - 2), QPointF(c.x() + 2, c.y() + 7));
    } else if (part == QLatin1String("preview")) {
        QPainterPath eye;
        eye.moveTo(c.x() - 12, c.y());
        eye.quadTo(c.x(), c.y() - 11, c.x() + 12, c.y());
        eye.quadTo(c.x(), c.y() + 11, c.x() - 12, c.y());
        p.drawPath(eye);
        p.drawEllipse(c, 3.5, 3.5);
    } else if (part == QLatin1String("hand")) {
        p.drawRoundedRect(QRectF(c.x() - 7, c.y() - 2, 14, 12), 4, 4);
        // The four fingers stand at x offsets -5.5, -1.8, 1.9 and 5.6. The outer two end at y
        // offset -8 and the inner two at -10.
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(c.x() - 5.5 + i * 3.7, c.y() - 2), QPointF(c.x() - 5.5 + i * 3.7, c.y() - 10 + (i == 0 || i == 3 ? 2 : 0)));
    } else if (part == QLatin1String("plus") || part == QLatin1String("minus")) {
        // The lens is centred at offset (-2.5, -2.5), which is why the strokes of the sign are
        // centred there and not on c. Both signs share the horizontal stroke; plus adds the
        // vertical one.
        p.drawEllipse(QRectF(c.x() - 10, c.y() - 10, 15, 15));
        p.drawLine(QPointF(c.x() + 3, c.y() + 3), QPointF(c.x() + 10, c.y() + 10));
        p.drawLine(QPointF(c.x() - 6, c.y() - 2.5), QPointF(c.x() + 1, c.y() - 2.5));
        if (part == QLatin1String("plus"))
            p.drawLine(QPointF(c.x() - 2.5, c.y() - 6), QPointF(c.x() - 2.5, c.y() + 1));
    }
}

} // namespace

QImage ToolButtonArt::buttonImage(const QString& imagePart, const QString& label, const QString& state)
{
    QImage image(kButtonSize, kButtonSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before shapes that leave parts of
    // it uncovered are drawn.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF cell(2, 2, kButtonSize - 4, kButtonSize - 4);
    // Only the pressed and pointer-over states get a face behind the pictogram; normal and
    // disabled differ by ink alone and let the bar show through.
    if (state == QLatin1String("_pus")) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2f, 0x6f, 0xc8));
        p.drawRoundedRect(cell, 6, 6);
    } else if (state == QLatin1String("_ovr")) {
        p.setPen(QPen(QColor(0x9c, 0xbc, 0xe6), 1));
        p.setBrush(QColor(0xe8, 0xf0, 0xfb));
        p.drawRoundedRect(cell, 6, 6);
    }
    const QColor ink = artInkFor(state);
    p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without this reset the closed shapes of the pictogram would be filled with the face colour's
    // brush instead of being outlined.
    p.setBrush(Qt::NoBrush);
    // The area spans y 2 to 38, so the pictogram's centre is (27, 20), above the label that starts
    // at y 37.
    artPictogram(p, imagePart, QRectF(0, 2, kButtonSize, 36));
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(false);
    p.setFont(f);
    p.setPen(ink);
    // A label wider than 50 pixels is cut and ends in an ellipsis, so long translations stay
    // inside the button.
    p.drawText(QRectF(0, 37, kButtonSize, 14), Qt::AlignCenter, p.fontMetrics().elidedText(label, Qt::ElideRight, kButtonSize - 4));
    return image;
}

QImage ToolButtonArt::orderButtonImage(const QSize& size, const QString& state)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    QColor top(0xff, 0xb3, 0x3b), bottom(0xf0, 0x8a, 0x00);
    // Pressing turns the gradient upside down. The border further down is derived from the changed
    // bottom colour, so it follows the state too.
    if (state == QLatin1String("_pus"))
        std::swap(top, bottom);
    else if (state == QLatin1String("_ovr"))
        top = top.lighter(112), bottom = bottom.lighter(112);
    else if (state == QLatin1String("_dis"))
        top = QColor(0xdd, 0xdd, 0xdd), bottom = QColor(0xc8, 0xc8, 0xc8);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(bottom.darker(120), 1));
    p.setBrush(g);
    // A pen one pixel wide is centred on its path, so the half-pixel inset makes the border cover
    // the outermost pixels without being clipped.
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 6, 6);
    return image;
}

QImage ToolButtonArt::backgroundImage(const QSize& size)
{
    // A painter can't work on a null image, so an empty size is raised to at least one pixel each
    // way. No clearing is needed here, since the opaque gradient covers the whole picture.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), 0);
    g.setColorAt(0, QColor(0xf4, 0xf5, 0xf7));
    g.setColorAt(1, QColor(0xe6, 0xe8, 0xec));
    p.fillRect(image.rect(), g);
    p.setPen(QColor(0xc4, 0xc8, 0xce));
    p.drawLine(0, 0, 0, size.height());
    return image;
}

QImage ToolButtonArt::infoButtonImage(const QString& kind, const QSize& size, const QString& state)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, size.width() - 1, size.height() - 1);
    p.setPen(QPen(QColor(0xb0, 0xb4, 0xba), 1));
    // The disabled state uses the same face as the normal one; only its paler ink tells them
    // apart.
    p.setBrush(state == QLatin1String("_pus") ? QColor(0xc9, 0xd8, 0xee) : state == QLatin1String("_ovr") ? QColor(0xe8, 0xf0, 0xfb) : QColor(0xfa, 0xfa, 0xfb));
    p.drawRoundedRect(r, 3, 3);
    // The white ink of the pressed state would hardly show on this pale blue face, so pressed
    // falls back to the normal dark ink.
    p.setPen(QPen(artInkFor(state == QLatin1String("_pus") ? QString() : state), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = r.center();
    if (kind == QLatin1String("prev"))
        p.drawPolyline(QPolygonF({QPointF(c.x() + 2, c.y() - 5), QPointF(c.x() - 3, c.y()), QPointF(c.x() + 2, c.y() + 5)}));
    else if (kind == QLatin1String("next"))
        p.drawPolyline(QPolygonF({QPointF(c.x() - 2, c.y() - 5), QPointF(c.x() + 3, c.y()), QPointF(c.x() - 2, c.y() + 5)}));
    else {
        // A kind other than "prev" or "next" ends here: a frame with two arrows pointing to its
        // top left and bottom right corners.
        p.drawRect(QRectF(c.x() - 6, c.y() - 5, 12, 10));
        artArrow(p, QPointF(c.x() - 2, c.y() - 1), QPointF(c.x() - 5, c.y() - 4));
        artArrow(p, QPointF(c.x() + 2, c.y() + 1), QPointF(c.x() + 5, c.y() + 4));
    }
    return image;
}

} // namespace lumora
