// Draws the pictures of the product-selection window: its own buttons, headers and tabs into
// "<data>/images", and the button and panel pictures of the sample step files into
// "<data>/root/step/images"; and the product pictures of the book properties and the product
// change ("<data>/ProductImage", and the sample service's copies in "<data>/service/files/images"
// with the progress windows' tip picture).
// Usage: draw-product-images <data folder>   (the project's data/; see the README)
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

// Base of each path that save and saveJpeg build, so main must set it before the first draw
// function runs.
QString g_folder;

// The default fill leaves the parts a drawing does not reach see-through, such as the corners
// outside a button's rounded face.
QImage canvas(int w, int h, QColor fill = Qt::transparent)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the fill is needed even when it is transparent.
    image.fill(fill);
    return image;
}

// The file format follows from the suffix of `name`, so the suffix is part of the choice. Missing
// folders are made first, and a file already there under that name is overwritten.
bool save(const QString& sub, const QString& name, const QImage& image)
{
    const QString folder = g_folder + QLatin1Char('/') + sub;
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Sizes are in pixels, not points, so the layout does not change with the screen resolution Qt
// assumes.
QFont font(int pixels, bool bold = true)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// The largest font up to `pixels` at which `text`, wrapped at words, fits `box`: a text that
// does not fit is neither clipped nor drawn over its neighbours.
QFont fitted(const QString& text, const QSizeF& box, int pixels, bool bold = true)
{
    // Sizes are tried downwards one pixel at a time and 8 is the floor, returned unmeasured: a
    // start of 11 tries 11, 10 and 9, then gives 8. A start of 8 or less skips the loop.
    for (int size = pixels; size > 8; --size) {
        const QFont f = font(size, bold);
        // The box's width sets where lines break, but a single word wider than the box still
        // yields a wider rectangle, so both width and height have to be compared. Callers should
        // draw with word wrap at the same width, or the measurement no longer holds.
        const QRectF used = QFontMetricsF(f).boundingRect(QRectF(QPointF(), box),
                                                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        if (used.width() <= box.width() && used.height() <= box.height())
            return f;
    }
    return font(8, bold);
}

// One state of a button: a rounded face in `base`, lighter when hovered, darker when pressed,
// grey when disabled, with the label centred.
void drawFace(QPainter& p, const QRectF& r, QColor base, int state, const QString& label, int textPixels)
{
    // The state numbers are the row numbers of splitButton, so the two must change together. State
    // 0 keeps `base` as it is; the disabled grey ignores it.
    QColor face = base;
    if (state == 1)
        face = base.darker(125);
    else if (state == 2)
        face = base.lighter(118);
    else if (state == 3)
        face = QColor(200, 200, 204);
    // Both stops and the border come from `face`, so a state's change of colour reaches the whole
    // button.
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, face.lighter(112));
    gradient.setColorAt(1, face);
    p.setPen(QPen(face.darker(130), 1.2));
    p.setBrush(gradient);
    // The 1.2 px pen is centred on the outline, so the inset of 1 keeps the border inside `r`;
    // without it the border would spill into the neighbouring state of a strip. The corner radius
    // grows with the height, 11 px for a 50 px button.
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), r.height() * 0.22, r.height() * 0.22);
    p.setPen(state == 3 ? QColor(240, 240, 240) : Qt::white);
    // The side margin is a quarter of the height, clear of the rounded corners. A 320 x 90 button
    // leaves 275 x 86 for the label, and that is the box the font is fitted to.
    const QRectF inside = r.adjusted(r.height() * 0.25, 2, -r.height() * 0.25, -2);
    p.setFont(fitted(label, inside.size(), textPixels));
    p.drawText(inside, Qt::AlignCenter | Qt::TextWordWrap, label);
}

// Four states stacked from the top: normal, pressed, mouse-over, disabled.
QImage splitButton(int w, int h, QColor base, const QString& label, int textPixels)
{
    // `h` is the height of one state, not of the picture: 320 x 90 gives an image of 320 x 360,
    // with state 2 starting at y = 180.
    QImage image = canvas(w, h * 4);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int state = 0; state < 4; ++state)
        drawFace(p, QRectF(0, state * h, w, h), base, state, label, textPixels);
    return image;
}

// Draws state 0 only, so the picture has exactly the size given. The label starts at 14 px and
// shrinks when it does not fit, which matters for narrow buttons such as the 65 px one.
QImage plainButton(int w, int h, QColor base, const QString& label)
{
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawFace(p, QRectF(0, 0, w, h), base, 0, label, 14);
    return image;
}

// One line at a fixed 24 px, neither fitted nor wrapped, so a new text has to be short enough for
// the 640 px width.
QImage message(const QString& text)
{
    QImage image = canvas(640, 40);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(38, 149, 210));
    p.setFont(font(24));
    p.drawText(QRectF(0, 0, 640, 40), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

// The step progress: `count` segments, the `current` one (from 1) highlighted.
QImage progress(int width, int count, int current, const QStringList& labels)
{
    QImage image = canvas(width, 37);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The width stays fractional so that the segments fill the picture without a rounding
    // remainder: 506 px over 6 steps is 84.33 px each. The inset of 1 px on both sides then leaves
    // 2 px between neighbours.
    const double w = double(width) / count;
    for (int i = 0; i < count; ++i) {
        const QRectF r(i * w + 1, 4, w - 2, 29);
        // `i` counts from 0 and `current` from 1, so a `current` of 0 or above `count` highlights
        // nothing.
        const bool on = i + 1 == current;
        p.setPen(Qt::NoPen);
        p.setBrush(on ? QColor(38, 149, 210) : QColor(222, 226, 232));
        p.drawRoundedRect(r, 6, 6);
        p.setPen(on ? Qt::white : QColor(110, 116, 124));
        p.setFont(font(12, on));
        // value() gives an empty string past the end of the list, so too few labels leave blank
        // segments instead of failing.
        p.drawText(r, Qt::AlignCenter, labels.value(i));
    }
    return image;
}

// A picture panel: a tinted card with a drawn book of the given proportions and a caption.
QImage panel(int w, int h, QColor tint, double bookAspect, const QString& title, const QString& caption,
             bool opaque = true)
{
    QImage image = canvas(w, h, opaque ? QColor(Qt::white) : QColor(Qt::transparent));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, w, h);
    bg.setColorAt(0, tint.lighter(170));
    bg.setColorAt(1, tint.lighter(135));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 10, 10);
    // The book's height follows the panel's height and its width follows from `bookAspect`, width
    // over height. For 760 x 460 at 0.72 the book is 331.2 high and about 238.5 wide.
    const double bookH = h * 0.72;
    const double bookW = bookH * bookAspect;
    const QRectF book(h * 0.14, (h - bookH) / 2, bookW, bookH);
    // The order matters: the shadow goes under the cover, and the darker spine strip is painted
    // over the cover's left edge.
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawRect(book.translated(4, 4));
    p.setBrush(tint);
    p.drawRect(book);
    p.setBrush(tint.darker(130));
    p.drawRect(QRectF(book.left(), book.top(), bookW * 0.08, bookH));
    // The title and the caption below it, each at the largest size that fits beside the book,
    // the two together centred in the height.
    const double left = book.right() + h * 0.12;
    // The text gets what the book leaves: in the 760 x 460 example it starts at about 358 and is
    // about 365 wide and 349.6 high. A wider book or a narrower panel shrinks this, and with it
    // the fonts.
    const QRectF area(left, h * 0.12, w - left - h * 0.08, h * 0.76);
    const double gap = caption.isEmpty() ? 0 : h * 0.04;
    // With a caption the title may use at most 55% of the height, so that room remains below it;
    // alone it may use the full height. The starting size is h / 7 in whole pixels, 65 for a
    // height of 460.
    const QFont titleFont = fitted(title, QSizeF(area.width(), caption.isEmpty() ? area.height() : area.height() * 0.55),
                                   qMax(14, h / 7));
    // Measured again at the same width, so the lines break as they did in the fitting; the height
    // really used decides how much is left for the caption.
    const QRectF titleUsed = QFontMetricsF(titleFont).boundingRect(
        QRectF(QPointF(), area.size()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title);
    const QFont captionFont =
        fitted(caption, QSizeF(area.width(), area.height() - titleUsed.height() - gap), qMax(11, h / 12), false);
    const QRectF captionUsed = caption.isEmpty() ? QRectF()
                                                 : QFontMetricsF(captionFont).boundingRect(
                                                       QRectF(QPointF(), area.size()),
                                                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, caption);
    // Half of the unused height goes above the title. Without a caption both the gap and the
    // caption's height are 0, so the title alone is centred.
    const double top = area.top() + (area.height() - titleUsed.height() - gap - captionUsed.height()) / 2;
    p.setPen(QColor(40, 44, 52));
    p.setFont(titleFont);
    p.drawText(QRectF(area.left(), top, area.width(), titleUsed.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               title);
    if (!caption.isEmpty()) {
        p.setFont(captionFont);
        p.drawText(QRectF(area.left(), top + titleUsed.height() + gap, area.width(), captionUsed.height()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, caption);
    }
    return image;
}

// A shape tab: four states of 228 x 50 with a small outline of the shape.
QImage shapeTab(const QString& label, double aspect)
{
    const int w = 228, h = 50;
    QImage image = canvas(w, h * 4);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int state = 0; state < 4; ++state) {
        const QRectF r(0, state * h, w, h);
        // The face and the ink are chosen by the same state number and must keep their contrast:
        // state 1 is white on blue, while states 0 and 2 share the dark ink.
        const QColor face = state == 1 ? QColor(38, 149, 210) : state == 2 ? QColor(214, 232, 246)
                            : state == 3 ? QColor(230, 230, 232) : QColor(246, 246, 248);
        const QColor ink = state == 1 ? Qt::white : state == 3 ? QColor(170, 170, 174) : QColor(60, 64, 72);
        p.setPen(QPen(QColor(160, 160, 166), 1));
        p.setBrush(face);
        QPainterPath path;
        // The shape reaches 8 px below its row, as much as the corner radius, so the lower
        // rounding falls outside the row and the tab ends with straight sides. The first row's
        // shape runs from 1 to 58 in a row of 50.
        path.addRoundedRect(r.adjusted(1, 1, -1, 8), 8, 8);
        p.drawPath(path);
        // The outline starts at x = 22 and the label at x = 70, so an aspect above about 1.84
        // would run into the text. The landscape tab's 1.4 gives 36.4 px and ends at 58.4.
        const double sh = 26, sw = sh * aspect;
        p.setPen(QPen(ink, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(r.left() + 22, r.top() + (h - sh) / 2, sw, sh));
        p.setFont(font(16));
        p.drawText(r.adjusted(70, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, label);
    }
    return image;
}

void drawBundle()
{
    const QString b = QStringLiteral("images");
    save(b, "btn_New.png", splitButton(320, 90, QColor(38, 149, 210), QStringLiteral("New book"), 26));
    save(b, "btn_Tpl.png", splitButton(320, 90, QColor(229, 120, 52), QStringLiteral("From a template"), 26));
    save(b, "btn_Read.png", splitButton(320, 90, QColor(96, 110, 128), QStringLiteral("Open a book"), 26));
    save(b, "header_goBackOneStep.png", plainButton(130, 32, QColor(120, 128, 140), QStringLiteral("\u25C0 Back")));
    save(b, "header_priceList.png", plainButton(130, 32, QColor(120, 128, 140), QStringLiteral("Prices")));
    save(b, "header_startOver.png", plainButton(130, 32, QColor(120, 128, 140), QStringLiteral("Start over")));
    save(b, "header_getHelp.png", plainButton(130, 32, QColor(120, 128, 140), QStringLiteral("Help")));
    // The first string becomes the file name exactly as written, so editing it changes which file
    // is produced. Both strings are read as Latin-1, so they should stay plain ASCII.
    const std::pair<const char*, const char*> messages[] = {
        {"selectBookType", "Choose the type of your book"},
        {"selectBookSize", "Choose the size of your book"},
        {"selectBookTypeAndShape", "Choose the shape and size of your book"},
        {"selectBookFinish", "Choose the finish of the pages"},
        {"selectBookPageNum", "Choose the number of pages"},
        {"selecteTemplate", "Choose a template"},
        {"selectBookShape", "Choose the shape of the template"}};
    for (const auto& [name, text] : messages)
        save(b, QString::fromLatin1(name) + ".png", message(QString::fromLatin1(text)));
    // The number of labels, the loop's end and the count passed to progress must agree; a further
    // step needs all three changed.
    const QStringList newSteps{"Type", "Size", "Finish", "Pages"};
    for (int i = 1; i <= 4; ++i)
        save(b, QStringLiteral("new_step%1.png").arg(i), progress(333, 4, i, newSteps));
    const QStringList tplSteps{"Template", "Shape", "Type", "Size", "Finish", "Pages"};
    for (int i = 1; i <= 6; ++i)
        save(b, QStringLiteral("tpl_step%1.png").arg(i), progress(506, 6, i, tplSteps));
    save(b, "btn_details.png", plainButton(65, 34, QColor(96, 110, 128), QStringLiteral("Details")));
    save(b, "btn_Start.png", splitButton(340, 60, QColor(46, 160, 90), QStringLiteral("Create the book"), 22));
    save(b, "btn_next.png", splitButton(228, 50, QColor(38, 149, 210), QStringLiteral("Next"), 20));
    QImage blue = canvas(1290, 700);
    {
        // The inner block ends the painter before the picture is saved.
        QPainter p(&blue);
        QLinearGradient g(0, 0, 0, 700);
        g.setColorAt(0, QColor(232, 243, 251));
        g.setColorAt(1, QColor(206, 228, 245));
        p.fillRect(blue.rect(), g);
    }
    save(b, "bg_Blue.png", blue);
    save(b, "tab_S.png", shapeTab(QStringLiteral("Square"), 1.0));
    save(b, "tab_T.png", shapeTab(QStringLiteral("Portrait"), 0.72));
    save(b, "tab_Y.png", shapeTab(QStringLiteral("Landscape"), 1.4));
}

void drawStepPictures()
{
    const QString st = QStringLiteral("root/step/images");
    // `code` goes into three file names, for example booktype_HC.png, booktype_bg_HC.png and
    // booktype_detail_HC.png, while `name` and `caption` are only drawn.
    struct Type {
        const char* code;
        const char* name;
        const char* caption;
        QColor tint;
        double aspect;
    } types[] = {{"HC", "Hard cover", "A4 portrait, 8 or 12 pages, gloss or matte pages", QColor(196, 70, 60), 0.72},
                 {"SC", "Soft cover", "Square 21 cm, 12 matte pages", QColor(60, 130, 190), 1.0}};
    for (const Type& t : types) {
        const QString code = QString::fromLatin1(t.code);
        save(st, "booktype_" + code + ".png",
             splitButton(290, 50, t.tint, QStringLiteral("Choose ") + QString::fromLatin1(t.name), 18));
        // The empty caption lets the title use the panel's whole text height.
        save(st, "booktype_bg_" + code + ".png", panel(560, 150, t.tint, t.aspect, QString::fromLatin1(t.name), QString()));
        save(st, "booktype_detail_" + code + ".png",
             panel(760, 460, t.tint, t.aspect, QString::fromLatin1(t.name), QString::fromLatin1(t.caption)));
    }
    save(st, "size_A4.png", splitButton(200, 50, QColor(196, 70, 60), QStringLiteral("A4 portrait"), 18));
    save(st, "size_SQ21.png", splitButton(200, 50, QColor(60, 130, 190), QStringLiteral("Square 21 cm"), 18));
    save(st, "sizebg_HC.png", panel(1010, 300, QColor(196, 70, 60), 0.72, QStringLiteral("A4 portrait"),
                                    QStringLiteral("21.0 x 29.7 cm, hard cover")));
    save(st, "sizebg_SC.png", panel(1010, 300, QColor(60, 130, 190), 1.0, QStringLiteral("Square 21 cm"),
                                    QStringLiteral("21 x 21 cm, soft cover")));
    save(st, "finish_GL.png", splitButton(260, 50, QColor(150, 110, 200), QStringLiteral("Gloss"), 20));
    save(st, "finish_MT.png", splitButton(260, 50, QColor(110, 120, 130), QStringLiteral("Matte"), 20));
    save(st, "finishbg.png", panel(900, 260, QColor(150, 110, 200), 0.72, QStringLiteral("Page finish"),
                                   QStringLiteral("Gloss pages shine; matte pages do not reflect.")));
    // The same string makes the file name and the label: "8" gives page_P8.png and "8 pages".
    for (const char* pages : {"8", "12"})
        save(st, QStringLiteral("page_P%1.png").arg(pages),
             splitButton(340, 44, QColor(46, 160, 90), QStringLiteral("%1 pages").arg(pages), 18));
    // The file names are written out, not put together from codes, so a new product needs its own
    // row here as well as in drawServicePictures.
    const struct {
        const char* file;
        const char* title;
        QColor tint;
        double aspect;
    } products[] = {{"product_HC_A4_GL.png", "Hard cover A4, gloss", QColor(196, 70, 60), 0.72},
                    {"product_HC_A4_MT.png", "Hard cover A4, matte", QColor(176, 80, 72), 0.72},
                    {"product_SC_SQ21_MT.png", "Soft cover square 21 cm, matte", QColor(60, 130, 190), 1.0}};
    for (const auto& pr : products)
        save(st, QString::fromLatin1(pr.file), panel(720, 580, pr.tint, pr.aspect, QString::fromLatin1(pr.title),
                                                     QStringLiteral("Your photos, printed and bound.")));
}

} // namespace

// A product picture: the book drawn in its cover's colour with its name, at the size the book
// properties and the product change draw it (the larger of the two).
QImage productPicture(const QString& title, const QString& detail, QColor cover, bool gloss)
{
    const int side = 300;
    QImage image = canvas(side, side, QColor(246, 244, 240));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The book is centred across the 300 px square, with 70 px on both sides. Its shadow ends at y
    // = 248, just above the detail text that starts at 252.
    const QRectF book(70, 40, 160, 200);
    p.fillRect(book.translated(8, 8), QColor(0, 0, 0, 40));
    QLinearGradient face(book.topLeft(), book.topRight());
    // The first 8% of the width, 12.8 px, runs from dark to the cover colour and reads as the
    // spine. Only a gloss cover brightens towards the right edge.
    face.setColorAt(0, cover.darker(130));
    face.setColorAt(0.08, cover);
    face.setColorAt(1, gloss ? cover.lighter(135) : cover);
    p.fillRect(book, face);
    if (gloss) {
        // The sheen is a diagonal band: fully clear up to 0.3, strongest at 0.45, clear again from
        // 0.6. The outer stops are white with zero alpha, so the rest of the cover keeps its
        // colour.
        QLinearGradient shine(book.topLeft(), book.bottomRight());
        shine.setColorAt(0.3, QColor(255, 255, 255, 0));
        shine.setColorAt(0.45, QColor(255, 255, 255, 90));
        shine.setColorAt(0.6, QColor(255, 255, 255, 0));
        p.fillRect(book, shine);
    }
    // A mark in one corner only makes a turned or mirrored picture easy to spot. It comes after
    // the sheen so that it stays pure red.
    p.fillRect(QRectF(book.left(), book.top(), 26, 26), Qt::red);
    p.setPen(Qt::white);
    // The title is fitted to 136 x 60 but drawn centred in a rectangle 80 high, which leaves 10 px
    // spare above and below.
    p.setFont(fitted(title, QSizeF(book.width() - 24, 60), 22));
    p.drawText(book.adjusted(12, 60, -12, -60), Qt::AlignCenter | Qt::TextWordWrap, title);
    p.setPen(QColor(60, 60, 60));
    p.setFont(fitted(detail, QSizeF(side - 20, 40), 18, false));
    p.drawText(QRectF(10, 252, side - 20, 40), Qt::AlignCenter | Qt::TextWordWrap, detail);
    return image;
}

// The tip picture of the progress windows, at the strip's own size.
QImage tipPicture()
{
    QImage image = canvas(550, 320, QColor(250, 246, 232));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, 24, 24), Qt::red);
    p.setPen(QColor(200, 120, 40));
    p.setFont(font(30));
    p.drawText(QRectF(40, 30, 470, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tip"));
    const QString text = QStringLiteral("Drag a picture from the Pictures tab onto a box to place it. "
                                        "Double-click the box to move the picture inside it.");
    p.setPen(QColor(60, 60, 60));
    // Fitted to the same 470 x 190 box it is drawn in; a longer tip gets a smaller font, not more
    // room.
    p.setFont(fitted(text, QSizeF(470, 190), 24, false));
    p.drawText(QRectF(40, 95, 470, 190), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    return image;
}

bool saveJpeg(const QString& sub, const QString& name, const QImage& image)
{
    const QString folder = g_folder + QLatin1Char('/') + sub;
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    // JPEG stores no transparency, so the picture is turned into plain RGB first; it should have
    // an opaque background, as productPicture's has. The format is named here and does not depend
    // on the suffix.
    if (!image.convertToFormat(QImage::Format_RGB32).save(path, "JPG", 90)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

void drawServicePictures()
{
    struct Product {
        const char* name; // booktype_size_finish, as the windows ask for it
        const char* title;
        const char* detail;
        QColor cover;
        bool gloss;
    };
    // `gloss` is not derived from the name, so it has to be kept in step with the GL or MT ending
    // by hand. The two hard covers share a colour and differ only in sheen and detail text.
    const Product products[] = {
        {"default", "Photo book", "Lumora photo book", QColor(130, 130, 140), false},
        {"HC_A4_GL", "Hard cover", "Hard cover A4, gloss", QColor(40, 90, 160), true},
        {"HC_A4_MT", "Hard cover", "Hard cover A4, matte", QColor(40, 90, 160), false},
        {"SC_SQ21_MT", "Soft cover", "Soft cover 21 cm square, matte", QColor(70, 150, 110), false},
    };
    for (const Product& product : products) {
        const QImage image = productPicture(QString::fromUtf8(product.title), QString::fromUtf8(product.detail),
                                            product.cover, product.gloss);
        const QString name = QString::fromLatin1(product.name) + QStringLiteral(".jpg");
        saveJpeg(QStringLiteral("ProductImage"), name, image);
        // The default picture goes to ProductImage only. The wrappers compare the characters;
        // comparing the bare pointers would compare addresses.
        if (QLatin1String(product.name) != QLatin1String("default"))
            saveJpeg(QStringLiteral("service/files/images"), name, image);
    }
    save(QStringLiteral("service/files/images"), QStringLiteral("tips.png"), tipPicture());
}

int main(int argc, char** argv)
{
    // Qt picks its platform when the application object is made, so this has to come first. It
    // lets the tool run without a display and replaces a value already set in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Needed before any text is measured or drawn, as Qt's fonts depend on it. It also takes the
    // options Qt knows out of argc, so the check below counts what is left.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw-product-images <data folder>\n");
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    // The three write to different folders and share only g_folder, so their order is free once it
    // is set.
    drawBundle();
    drawStepPictures();
    drawServicePictures();
    return 0;
}
