// Draws the shipped sloppy borders into <data>/SloppyBorders: the base picture "BASE.png" that
// gives every sloppy border its frame shape, and the border patterns drawn over it. All have the
// same pixel size, as drawing requires. The frame takes the box's margin (6.5 % of the width on
// each side, 8.3 % of the height above and below), which at 460 x 360 is 30 pixels all round.
//   draw-sloppy-borders <data folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 360;
constexpr double kMargin = 30;

// A ragged line around the picture, `inset` pixels in from the edge, wavering by `rag`.
QPolygonF raggedRing(double inset, double rag, double seed)
{
    const auto wave = [&](double t) {
        return rag * (0.55 * std::sin(t / 6.1 + seed) + 0.3 * std::sin(t / 2.3 + 2 * seed) + 0.15 * std::sin(t / 1.1));
    };
    QPolygonF ring;
    for (double x = inset; x <= kWidth - inset; x += 3)
        ring << QPointF(x, inset + wave(x));
    for (double y = inset; y <= kHeight - inset; y += 3)
        ring << QPointF(kWidth - inset - wave(y + 500), y);
    for (double x = kWidth - inset; x >= inset; x -= 3)
        ring << QPointF(x, kHeight - inset - wave(x + 1000));
    for (double y = kHeight - inset; y >= inset; y -= 3)
        ring << QPointF(inset + wave(y + 1500), y);
    return ring;
}

// Opaque over the frame (the margin and a ragged edge into the picture), clear inside.
QImage base()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRect(0, 0, kWidth, kHeight);
    QPainterPath inner;
    inner.addPolygon(raggedRing(kMargin + 4, 5, 0.7));
    inner.closeSubpath();
    p.fillPath(frame.subtracted(inner), Qt::black);
    return image;
}

// A grey pattern: white where the frame colour shows, black beyond its ragged outer edge, with
// lighter and darker strokes along the frame like a dry brush.
QImage pattern(double seed, int strokes, const std::function<int(int)>& strokeGrey)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outer;
    outer.addPolygon(raggedRing(7, 6, seed));
    outer.closeSubpath();
    p.fillPath(outer, Qt::white);
    for (int i = 0; i < strokes; ++i) {
        const int grey = strokeGrey(i);
        p.setPen(QPen(QColor(grey, grey, grey), 1.2 + (i % 3) * 0.6));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(raggedRing(10 + i * (kMargin - 8) / strokes, 3, seed + i * 0.9));
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw-sloppy-borders <data folder>\n");
        return 2;
    }
    const QDir folder(QDir(QString::fromLocal8Bit(argv[1])).absoluteFilePath(QStringLiteral("SloppyBorders")));
    QDir().mkpath(folder.path());
    bool ok = base().save(folder.filePath(QStringLiteral("BASE.png")), "PNG");
    ok = pattern(0.3, 6, [](int i) { return 200 + (i * 37) % 50; }).save(folder.filePath(QStringLiteral("brush.png")), "PNG") && ok;
    ok = pattern(1.9, 10, [](int i) { return i % 2 ? 120 : 235; }).save(folder.filePath(QStringLiteral("chalk.png")), "PNG") && ok;
    if (!ok) {
        std::fprintf(stderr, "the sloppy borders could not be written\n");
        return 1;
    }
    return 0;
}
