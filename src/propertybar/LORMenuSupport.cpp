/*
 * Reads and formats the numbers shown in a pane, runs the modal colour choice, and gives buttons
 * their pictures. Text entered in either decimal style becomes a float, and values go back out
 * through a localised format. A colour choice travels as notifications: the window's tries arrive
 * through a temporary observer and are posted again in the pane's name. Every button setter
 * fetches its pictures through imageNamed, which loads a file or falls back to drawImage and
 * drawGlyph. The picture cache in imageNamed is the only state kept here between calls.
 */
#include "propertybar/LORMenuSupport.h"

#include "foundation/color/ColorRGB.h"
#include "foundation/color/ColorSelectButton.h"
#include "foundation/color/LORColorSelectWindowController.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/extensions/ImageExtensions.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"

#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStyle>
#include <QWidget>

namespace lumora::LORMenuSupport {

// Scans by hand, independent of the locale, and stops at the first character that cannot continue
// the number: " -3,5 mm" gives -3.5, "1.2.3" gives 1.2 and "1e5" gives 1. Only ASCII digits count.
double valueOfText(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    QString number;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+'))
        number += text.at(i++);
    bool point = false, digits = false;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c >= u'0' && c <= u'9') {
            number += c;
            digits = true;
        } else if ((c == u'.' || c == u',') && !point) {
            number += u'.';
            point = true;
        } else {
            break;
        }
    }
    // A lone sign or point, as in "-" or ".", has no digits and counts as zero.
    if (!digits)
        return 0;
    // The trip through float drops the digits beyond single precision, so "0.1" comes back as
    // about 0.100000001. Compare results with a tolerance or against other floats.
    return double(float(number.toDouble()));
}

// The full-width stop and comma (U+FF0E, U+FF0C) are converted too, which valueOfText does not
// accept. Every such character is replaced one for one, so the length stays the same and a comma
// is never taken as a group separator.
QString normalisedInput(const QString& text)
{
    const QString separator = QLocale().decimalPoint();
    QString out = text;
    for (QChar& c : out)
        if (c == u'.' || c == u',' || c == QChar(0xFF0E) || c == QChar(0xFF0C))
            c = separator.isEmpty() ? QChar(u'.') : separator.at(0);
    return out;
}

// With "%.1f%%" as the table text, 12.34 gives "12.3%" where the locale uses a point and "12,3%"
// where it uses a comma.
QString formatValue(const QString& key, double value)
{
    // The table text's one "%.Nf" (six decimals without a precision) and its "%%"; the number
    // with the locale's separator, and no negative zero. Nothing else of C formatting runs.
    const QString format = localizedString(key);
    const QString separator = QLocale().decimalPoint();
    QString out;
    bool filled = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A percent sign at the very end has nothing after it to read and is copied as it is.
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        if (format.at(i + 1) == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        int decimals = 6;
        if (format.at(j) == u'.') {
            // A point without digits means no decimals, as in C. The bound on decimals ends the
            // loop after at most two significant digits, so the precision stays at 99 or below;
            // further digits leave j short of the "f" and the text is then copied literally.
            decimals = 0;
            for (++j; j < format.size() && format.at(j).isDigit() && decimals < 10; ++j)
                decimals = decimals * 10 + format.at(j).digitValue();
        }
        if (j < format.size() && format.at(j) == u'f' && !filled) {
            QString number = QString::number(value, 'f', decimals);
            if (number.toDouble() == 0.0)
                number = QString::number(0.0, 'f', decimals);
            out += number.replace(u'.', separator);
            filled = true;
            // Moves to the "f"; the loop's own increment then steps past it.
            i = j;
            continue;
        }
        // An unknown conversion, or a second "%f", loses nothing: the percent sign is copied here
        // and the characters after it follow in the next rounds.
        out += c;
    }
    return out;
}

QVariant colorValue(const ColorRGB& color) { return color.archiveValues(); }

// The caller owns the result in every case. An object is copied, so the colour stays valid after
// the notification that carried it is gone.
std::unique_ptr<ColorRGB> colorFromValue(const QVariant& value)
{
    if (auto* object = value.value<ColorRGB*>())
        return object->copy();
    if (value.canConvert<QVariantMap>())
        return ColorRGB::fromArchiveValues(value.toMap());
    return ColorRGB::blackColorRGB();
}

// Blocks until the window closes, which is why the observer may hold onTry by reference. The
// caller owns the returned colour.
std::unique_ptr<ColorRGB> runColorWindow(QWidget* over, const ColorRGB& start,
                                         const std::function<void(const ColorRGB&)>& onTry)
{
    LORColorSelectWindowController window(QStringLiteral("LORColorSelectWindow"), over ? over->window() : nullptr);
    window.setCurrentColor(start);
    window.awakeFromNib();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Passing the window as the observed object ties the observer to this window. It is added
    // after the set-up calls, so onTry hears nothing posted during them.
    ObserverHandle tries(center, center.addObserver(QStringLiteral("ColorSelectNotification"),
                                                    [&onTry](const Notification& n) {
                                                        if (auto* color = n.userInfo.value(QStringLiteral("SelectedColor"))
                                                                              .value<ColorRGB*>())
                                                            onTry(*color);
                                                    },
                                                    &window));
    const int result = window.exec();
    tries.reset();
    window.hide();
    if (result != LORColorSelectWindowController::kResultOK)
        return nullptr;
    // The window is a local object, so its colour has to be copied before it is destroyed.
    return window.colorRGB().copy();
}

namespace {

constexpr int kImageSize = 24;

// Coordinates are logical units in a square of kImageSize, 24 by 24. The pen and brush are set
// afresh because drawImage may have left a background brush and no pen.
void drawGlyph(QPainter& p, const QString& base, const QColor& ink)
{
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Draws one line per span, at 7, 12 and 17 across the other axis. Each pair gives the start
    // and end along the line, so {5, 14} is a short line beginning at 5.
    const auto bars = [&](std::initializer_list<std::pair<double, double>> spans, bool vertical) {
        double at = 7;
        for (const auto& [from, to] : spans) {
            if (vertical)
                p.drawLine(QPointF(at, from), QPointF(at, to));
            else
                p.drawLine(QPointF(from, at), QPointF(to, at));
            at += 5;
        }
    };
    const auto letter = [&](const QString& text, bool bold, bool italic, bool underline) {
        QFont font = p.font();
        font.setPixelSize(15);
        font.setBold(bold);
        font.setItalic(italic);
        font.setUnderline(underline);
        p.setFont(font);
        p.drawText(QRectF(0, 0, kImageSize, kImageSize), Qt::AlignCenter, text);
    };
    if (base == u"lines_btn_toggle" || base == u"lines_btn_left" || base == u"ex_btn_txtleft")
        bars({{5, 19}, {5, 14}, {5, 17}}, false);
    else if (base == u"lines_btn_center" || base == u"ex_btn_txtcenter")
        bars({{5, 19}, {8, 16}, {6, 18}}, false);
    else if (base == u"lines_btn_right" || base == u"ex_btn_txtright")
        bars({{5, 19}, {10, 19}, {7, 19}}, false);
    else if (base == u"lines_btn_head" || base == u"ex_btn_txthead")
        bars({{5, 19}, {5, 14}, {5, 17}}, true);
    else if (base == u"lines_btn_middle" || base == u"ex_btn_txtmiddle")
        bars({{5, 19}, {8, 16}, {6, 18}}, true);
    else if (base == u"lines_btn_foot" || base == u"ex_btn_txtfoot")
        bars({{5, 19}, {10, 19}, {7, 19}}, true);
    else if (base == u"Obj_Align01" || base == u"Obj_Equalize01_def") {
        // Three boxes at x 3, 10 and 17. The Align picture keeps them all at y 8, the Equalize one
        // steps them down through 6, 8 and 10; the next branch is the same with the axes
        // exchanged.
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(3 + i * 7, base == u"Obj_Align01" ? 8 : 6 + i * 2, 4, 8));
    } else if (base == u"Obj_Align02" || base == u"Obj_Equalize02_def") {
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(base == u"Obj_Align02" ? 8 : 6 + i * 2, 3 + i * 7, 8, 4));
    } else if (base == u"ex_btn_more") {
        QPainterPath chevrons;
        for (double x : {6.0, 12.0}) {
            chevrons.moveTo(x, 7);
            chevrons.lineTo(x + 5, 12);
            chevrons.lineTo(x, 17);
        }
        p.drawPath(chevrons);
    } else if (base == u"linked_btn") {
        p.drawRoundedRect(QRectF(3, 9, 10, 6), 3, 3);
        p.drawRoundedRect(QRectF(11, 9, 10, 6), 3, 3);
    } else if (base == u"ex_btn_square") {
        p.drawRect(QRectF(5, 6, 14, 12));
    } else if (base == u"ex_btn_circle") {
        p.drawEllipse(QRectF(5, 5, 14, 14));
    } else if (base == u"ex_btn_line") {
        p.drawLine(QPointF(5, 18), QPointF(19, 6));
    } else if (base == u"ex_btn_effect") {
        p.drawEllipse(QRectF(4, 4, 16, 16));
        p.drawLine(QPointF(12, 4), QPointF(12, 20));
    } else if (base == u"ex_btn_txtbold") {
        letter(QStringLiteral("B"), true, false, false);
    } else if (base == u"ex_btn_txtitalic") {
        letter(QStringLiteral("I"), false, true, false);
    } else if (base == u"ex_btn_txtunder") {
        letter(QStringLiteral("U"), false, false, true);
    } else if (base == u"ex_btn_txthoriz") {
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawLine(QPointF(16, 8), QPointF(20, 12));
        p.drawLine(QPointF(16, 16), QPointF(20, 12));
    } else if (base == u"ex_btn_txtvert") {
        p.drawLine(QPointF(12, 4), QPointF(12, 20));
        p.drawLine(QPointF(8, 16), QPointF(12, 20));
        p.drawLine(QPointF(16, 16), QPointF(12, 20));
    } else if (base == u"Btn_kaku_17" || base == u"Btn_kaku_18") {
        p.drawEllipse(QRectF(4, 4, 12, 12));
        p.drawLine(QPointF(15, 15), QPointF(20, 20));
        p.drawLine(QPointF(7, 10), QPointF(13, 10));
        // Both names share the circle, handle and horizontal bar; the upright stroke here turns
        // the minus into a plus.
        if (base == u"Btn_kaku_17")
            p.drawLine(QPointF(10, 7), QPointF(10, 13));
    } else if (base == u"Btn_kaku_19") {
        p.drawRect(QRectF(4, 5, 16, 14));
        p.drawRect(QRectF(8, 9, 8, 6));
    } else {
        // A name without a glyph still gets a plain square, so its button is not blank.
        p.drawRect(QRectF(6, 6, 12, 12));
    }
}

// Splits the name into glyph and state: "ex_btn_line_pus" draws "ex_btn_line" in white on the blue
// pressed ground. An ending such as "_def" is no state and stays part of the glyph name.
QPixmap drawImage(const QString& name)
{
    QString base = name;
    QString state;
    for (const char* suffix : {"_ovr", "_hov", "_pus", "_dis"}) {
        if (name.endsWith(QLatin1String(suffix))) {
            // All four suffixes are four characters long; one of another length would need this
            // count changed.
            base = name.left(name.size() - 4);
            state = QLatin1String(suffix);
            break;
        }
    }
    // The rectangle, ellipse and line buttons are drawn pressed by the pane of their own shape.
    QImage image(kImageSize * 2, kImageSize * 2, QImage::Format_ARGB32_Premultiplied);
    // The 48-pixel image must get its ratio before the painter opens, so that drawing uses 24
    // logical units and stays sharp on high-density screens.
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ink(60, 60, 66);
    if (state == u"_ovr" || state == u"_hov") {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(214, 224, 240));
        p.drawRoundedRect(QRectF(1, 1, kImageSize - 2, kImageSize - 2), 4, 4);
    } else if (state == u"_pus") {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(64, 110, 190));
        p.drawRoundedRect(QRectF(1, 1, kImageSize - 2, kImageSize - 2), 4, 4);
        ink = Qt::white;
    } else if (state == u"_dis") {
        ink = QColor(180, 180, 184);
    }
    drawGlyph(p, base, ink);
    // Painting has to end before the image is converted.
    p.end();
    return QPixmap::fromImage(image);
}

} // namespace

// With red on the swatches, trying green and accepting blue posts temp green, reset red, select
// blue. A cancel stops after the reset. All three swatches must exist.
void runShapeColorChoice(QWidget* pane, ColorSelectButton* create, ColorSelectButton* edit, ColorSelectButton* swatch)
{
    const auto showOnBoth = [create, edit](const ColorRGB& color) {
        create->setSelectColorRGB(color);
        edit->setSelectColorRGB(color);
    };
    // Taken before the window opens, because each try overwrites both swatches.
    const std::unique_ptr<ColorRGB> old = swatch->selectColorRGB();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    std::unique_ptr<ColorRGB> chosen = runColorWindow(pane, *old, [&](const ColorRGB& tried) {
        showOnBoth(tried);
        center.post(QStringLiteral("EXTENSIONMENUSELECTTEMPSHAPECOLOR"), colorValue(tried), {}, pane);
    });
    // The old colour is restored even after OK, so receivers get the final colour while in their
    // original state and not on top of the last try.
    showOnBoth(*old);
    center.post(QStringLiteral("EXTENSIONMENUSELECTRESETSHAPECOLOR"), colorValue(*old), {}, pane);
    if (chosen) {
        showOnBoth(*chosen);
        center.post(QStringLiteral("EXTENSIONMENUSELECTSHAPECOLOR"), colorValue(*chosen), {}, pane);
    }
}

// Each name is resolved once per run, and a drawn fallback is cached like a file, so an image file
// added later is not noticed. The cache has no lock; call this from the GUI thread, as QPixmap
// requires.
QPixmap imageNamed(const QString& name)
{
    static QHash<QString, QPixmap> cache;
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    const QImage file = ImageExtensions::imageNamed(name);
    return *cache.insert(name, file.isNull() ? drawImage(name) : QPixmap::fromImage(file));
}

void setButtonImages(MouseOverButton* button, const QString& baseName, const QString& overSuffix)
{
    if (!button)
        return;
    button->setImage(imageNamed(baseName));
    button->setNormalImage(imageNamed(baseName));
    button->setMouseOverImage(imageNamed(baseName + overSuffix));
    button->setAlternateImage(imageNamed(baseName + QStringLiteral("_pus")));
    button->setDisabledImage(imageNamed(baseName + QStringLiteral("_dis")));
    button->update();
}

// The disabled image is left as it was, unlike in setButtonImages.
void setButtonImageAll(MouseOverButton* button, const QString& name)
{
    if (!button)
        return;
    const QPixmap image = imageNamed(name);
    button->setImage(image);
    button->setNormalImage(image);
    button->setMouseOverImage(image);
    button->setAlternateImage(image);
    button->update();
}

namespace {
// Both tables are indexed by the shape number, so their order must stay in step.
const char* const kShapeImages[3] = {"ex_btn_square", "ex_btn_circle", "ex_btn_line"};
const char* const kShapeNotifications[3] = {"EXTENSIONMENURECTANGLE", "EXTENSIONMENUELLIPSE", "EXTENSIONMENULINE"};
} // namespace

// The own shape gets its pressed picture for every mouse state, so hovering does not change it.
// The array needs three entries, though a null one is skipped.
void setShapeButtonImages(MouseOverButton* const buttons[3], int ownShape)
{
    for (int shape = 0; shape < 3; ++shape) {
        const QString base = QLatin1String(kShapeImages[shape]);
        if (shape == ownShape)
            setButtonImageAll(buttons[shape], base + QStringLiteral("_pus"));
        else
            setButtonImages(buttons[shape], base);
    }
}

// Numbers outside 0 to 2 are ignored. The button travels as a QObject pointer, the type a receiver
// must ask the variant for. A null button still posts.
void clickShapeButton(MouseOverButton* button, int shape)
{
    if (shape < 0 || shape > 2)
        return;
    NotificationCenter::defaultCenter().post(QLatin1String(kShapeNotifications[shape]),
                                             QVariant::fromValue(static_cast<QObject*>(button)), {}, button);
    // Puts the unpressed picture back once the post has returned.
    if (button)
        button->setImage(imageNamed(QLatin1String(kShapeImages[shape])));
}

// Only the Base role changes, the one text fields paint their background with. Both colours come
// from the style's standard palette and not the field's own, so switching back and forth always
// finds the original text background.
void setTextBackground(QWidget* field, bool textBackground)
{
    if (!field)
        return;
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, textBackground ? field->style()->standardPalette().color(QPalette::Base)
                                                    : field->style()->standardPalette().color(QPalette::Window));
    field->setPalette(palette);
}

} // namespace lumora::LORMenuSupport
