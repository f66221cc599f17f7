/*
 * Drives the colour picker without a user: the fixed-colour matrix, the palette, the lightness
 * bar, the window that joins them and the swatch button that takes its result. A pick in the
 * matrix, palette or bar becomes the window's colour, which the tests follow into the number
 * fields, the swatch and the posted ColorSelectNotification. Palette and bar are linked, so a drag
 * in one makes the other inactive. Where a test calls awakeFromNib() itself, a starting colour is
 * set before it, because that call selects the matching cell. Some tests change user defaults or
 * the colour list file and remove them at the end.
 */
#include "foundation/color/ColorBarView.h"
#include "foundation/color/ColorPaletteView.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/color/ColorSelectButton.h"
#include "foundation/color/ColorSelectMatrix.h"
#include "foundation/controls/KROTextFieldEx.h"
#include "foundation/utils/KROUtilsColor.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "foundation/color/LORColorSelectWindowController.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "foundation/IccTestProfiles.h"

#include "support/TestShots.h"

#include <QDir>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

using namespace lumora;

namespace {

// Splits 0xRRGGBB into its bytes: 0xE21009 gives red 226, green 16 and blue 9.
std::unique_ptr<ColorRGB> hex(quint32 rgb)
{
    return ColorRGB::colorRGBWithRed((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The colour the palette or bar draws for hue, lightness, saturation, as an 8-bit pixel.
std::array<int, 3> hlsPixel(int hue, double lightness, double saturation)
{
    double r = 0, g = 0, b = 0;
    KROUtilsColor::HLStoRGB(hue, lightness, saturation, &r, &g, &b);
    const QColor c = QColor::fromRgbF(float(r), float(g), float(b));
    return {c.red(), c.green(), c.blue()};
}

std::array<int, 3> components(const ColorRGB& c)
{
    return {int(c.selectColorRed()), int(c.selectColorGreen()), int(c.selectColorBlue())};
}

// Records the colour carried by each ColorSelectNotification it receives. The callback holds this,
// so a log must not be copied or moved after construction. handle is declared after colors and is
// therefore destroyed before the vector the callback writes to.
struct NotificationLog {
    NotificationLog()
    {
        handle = ObserverHandle(NotificationCenter::defaultCenter(),
                                NotificationCenter::defaultCenter().addObserver(
                                    QStringLiteral("ColorSelectNotification"), [this](const Notification& n) {
                                        auto* c = qobject_cast<ColorRGB*>(
                                            n.userInfo.value(QStringLiteral("SelectedColor")).value<QObject*>());
                                        // The components are copied at once, so the log does not
                                        // depend on the posted object living on. A triple of -1
                                        // marks a payload that is missing or not a ColorRGB.
                                        colors.push_back(c ? components(*c) : std::array<int, 3>{-1, -1, -1});
                                    }));
    }
    std::vector<std::array<int, 3>> colors;
    ObserverHandle handle;
};

} // namespace

TEST(ColorSelectMatrix, HoldsOneHundredSixtyDistinctColoursColumnByColumn)
{
    const auto& fixed = ColorSelectMatrix::fixedColors();
    EXPECT_EQ(std::set<quint32>(fixed.begin(), fixed.end()).size(), 160u);
    struct Case { int column, row; quint32 rgb; };
    // Colours are stored a column at a time, 8 rows each: column 6, row 4 is entry 6 * 8 + 4 = 52,
    // and the last cell is 19 * 8 + 7 = 159.
    for (const Case c : {Case{0, 0, 0xDDF4FE}, Case{0, 7, 0x155163}, Case{6, 4, 0xE21009}, Case{12, 3, 0x69845C},
                         Case{19, 0, 0xFFFFFF}, Case{19, 7, 0x000000}})
        EXPECT_EQ(fixed[size_t(c.column * 8 + c.row)], c.rgb) << c.column << "," << c.row;
}

TEST(LORColorSelectWindowController, StartingColourSelectsItsFixedCellOnlyWhenItIsOne)
{
    // 0xDDF4FF differs from the first cell by one in blue and must select nothing, so the match is
    // exact. Row and column are -1 when no cell is selected.
    struct Case { quint32 start; int row, column; };
    for (const Case c : {Case{0xDDF4FE, 0, 0}, Case{0xE21009, 4, 6}, Case{0xFFFFFF, 0, 19}, Case{0x000000, 7, 19},
                         Case{0x123456, -1, -1}, Case{0xDDF4FF, -1, -1}}) {
        LORColorSelectWindowController window;
        window.setCurrentColor(*hex(c.start));
        window.awakeFromNib();
        EXPECT_TRUE(window.workingColorSpace()->isSRGB());
        EXPECT_EQ(window.safeColorMatrix()->selectedRow(), c.row) << std::hex << c.start;
        EXPECT_EQ(window.safeColorMatrix()->selectedColumn(), c.column) << std::hex << c.start;
        EXPECT_EQ(window.selectedColorField(2)->text(), QString::number(c.start & 0xFF));
        EXPECT_TRUE(window.selectedColorField(0)->isReadOnly());
        EXPECT_FALSE(window.selectedColorButton()->isEnabled());
    }
}

TEST(LORColorSelectWindowController, SelectedCellIsOutlinedInGreen)
{
    LORColorSelectWindowController window;
    window.setCurrentColor(*hex(0xE21009));
    window.awakeFromNib();
    const QImage shot = window.safeColorMatrix()->grab().toImage();
    const QRect cell = window.safeColorMatrix()->cellFrame(4, 6);
    // The pixel lies on the left border at mid-height. The cell itself has red 226 and green 16,
    // so its fill alone could meet neither limit below.
    const QColor edge = shot.pixelColor(cell.left(), cell.center().y());
    EXPECT_GT(edge.green(), 150);
    EXPECT_LT(edge.red(), 120);
    EXPECT_EQ(shot.pixelColor(cell.center()), QColor(0xE2, 0x10, 0x09));
}

TEST(LORColorSelectWindowController, EveryFixedColourPickPostsTheChosenColour)
{
    LORColorSelectWindowController window;
    window.awakeFromNib();
    NotificationLog log;
    struct Pick { int row, column; quint32 rgb; };
    // The same cell twice posts twice.
    const std::vector<Pick> picks = {{0, 0, 0xDDF4FE}, {3, 9, 0x009448}, {3, 9, 0x009448}, {7, 19, 0x000000}};
    for (const Pick& p : picks) {
        QTest::mouseClick(window.safeColorMatrix(), Qt::LeftButton, {},
                          window.safeColorMatrix()->cellFrame(p.row, p.column).center());
        EXPECT_EQ(components(window.colorRGB()), components(*hex(p.rgb)));
        EXPECT_EQ(window.selectedColorField(0)->text(), QString::number(p.rgb >> 16));
        EXPECT_EQ(window.safeColorMatrix()->selectedRow(), p.row);
        const QColor swatch = window.selectedColorButton()->grab().toImage().pixelColor(40, 20);
        EXPECT_EQ(swatch, QColor(QRgb(p.rgb))) << std::hex << p.rgb;
    }
    // An assertion and not an expectation, because the loop below indexes log.colors up to
    // picks.size().
    ASSERT_EQ(log.colors.size(), picks.size());
    for (size_t i = 0; i < picks.size(); ++i)
        EXPECT_EQ(log.colors[i], components(*hex(picks[i].rgb)));
}

TEST(ColorPaletteView, DragsReadTheDrawnPixelAndStopAtTheEdges)
{
    ColorPaletteView palette;
    ColorBarView bar;
    palette.setColorBarView(&bar);
    bar.setPaletteView(&palette);
    // Bar rows start at 7, so row 87 means lightness (87 - 7) / 160 = 0.5, and widget y is the
    // height minus the row.
    bar.mouseDraggedAt(QPointF(1, bar.height() - 87)); // lightness 0.5: the bar shows the palette colour
    ASSERT_EQ(bar.selectedHeight(), 87);
    // A marker is (x, 161 - y), with x held to 0 to 359; points above or below the image snap to
    // row 160 or 0. Widget y 81 gives row 80, while y 0.5 keeps its fraction as 160.5.
    struct Case { QPointF widget; QPointF marker; };
    // Widget y grows down; the palette's rows grow up (row 0 at the bottom).
    for (const Case c : {Case{{200, 0.5}, {200, 160.5}}, Case{{-10, -10}, {0, 160}}, Case{{400, 300}, {359, 0}},
                         Case{{360, 161}, {359, 0}}, Case{{0, 160.5}, {0, 0.5}}, Case{{30.5, 81}, {30.5, 80}}}) {
        palette.mouseDraggedAt(c.widget);
        EXPECT_EQ(palette.mousePoint(), c.marker) << c.widget.x() << "," << c.widget.y();
        EXPECT_TRUE(palette.isActive());
        // The whole part of x is the hue, and that of the row gives the saturation: row 80 is 80 /
        // 160 = 0.5. The pixel lookup below flips the row, since image rows count from the top.
        const auto drawn = hlsPixel(int(c.marker.x()), 0.5, int(c.marker.y()) / 160.0);
        const QColor shown = palette.image().pixelColor(int(c.marker.x()), 160 - int(c.marker.y()));
        EXPECT_EQ((std::array<int, 3>{shown.red(), shown.green(), shown.blue()}), drawn);
        // The bar took the colour as its source and re-read its row: at lightness 0.5 that is the
        // colour itself, within the rounding of one HLS round trip.
        const auto barColor = components(bar.selectedColorRGB());
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(barColor[size_t(i)], drawn[size_t(i)], 2);
        EXPECT_FALSE(bar.isActive());
        EXPECT_EQ(bar.selectedHeight(), 87);
    }
}

TEST(ColorPaletteView, MarkerFollowsAGivenColour)
{
    ColorPaletteView palette;
    struct Case { QColor color; QPointF marker; };
    // Pure green, red and blue have hues 120, 0 and 240 and saturation 1, which puts the marker on
    // row 160.
    for (const Case c : {Case{QColor(0, 255, 0), {120, 160}}, Case{QColor(255, 0, 0), {0, 160}},
                         Case{QColor(0, 0, 255), {240, 160}}}) {
        palette.mouseDraggedAt(QPointF(5, 5));
        palette.setColorPaletteColor(c.color);
        EXPECT_EQ(palette.mousePoint(), c.marker);
        EXPECT_FALSE(palette.isActive());
    }
    // The selected colour again: nothing moves.
    palette.mouseDraggedAt(QPointF(5, 5));
    // Blue was the last colour given in the loop and is not taken as new after the drag, so the
    // marker stays at row 161 - 5 = 156.
    palette.setColorPaletteColor(QColor(0, 0, 255));
    EXPECT_EQ(palette.mousePoint(), QPointF(5, 156));
    EXPECT_TRUE(palette.isActive());
}

TEST(ColorBarView, DragsSelectRowsSevenToOneHundredSixtySeven)
{
    ColorBarView bar;
    bar.resize(40, 175);
    ColorPaletteView palette;
    bar.setPaletteView(&palette);
    // This fixes the hue for all cases: the palette was not given the bar, so its drags below do
    // not replace the bar's source colour.
    bar.setColorBarColorFromPalette(QColor(255, 0, 0)); // hue 0, saturation 1
    struct Case { double widgetY; qint64 row; std::array<int, 3> color; };
    const int h = bar.height();
    // The row is height minus y, held to 7 to 167, and lightness is (row - 7) / 160, so row 47
    // gives 0.25. With y = -5 the raw row is 180 and becomes 167, white; y = height - 3 gives 3
    // and becomes 7, black.
    for (const Case c : {Case{-5, 167, {255, 255, 255}}, Case{double(h + 20), 7, {0, 0, 0}},
                         Case{double(h - 87), 87, hlsPixel(0, 0.5, 1)}, Case{double(h - 47), 47, hlsPixel(0, 0.25, 1)},
                         Case{double(h - 3), 7, {0, 0, 0}}, Case{double(h - 170), 167, {255, 255, 255}}}) {
        // Makes the palette active again, or the last check of the loop could pass without the bar
        // doing anything.
        palette.mouseDraggedAt(QPointF(5, 5));
        bar.mouseDraggedAt(QPointF(1, c.widgetY));
        EXPECT_EQ(bar.selectedHeight(), c.row) << c.widgetY;
        EXPECT_EQ(components(bar.selectedColorRGB()), c.color) << c.widgetY;
        EXPECT_TRUE(bar.isActive());
        EXPECT_FALSE(palette.isActive());
    }
}

TEST(LORColorSelectWindowController, PaletteAndBarPicksBecomeTheChosenColourAndArePosted)
{
    LORColorSelectWindowController window;
    window.awakeFromNib();
    NotificationLog log;
    ColorBarView* bar = window.colorBarView();
    bar->mouseDraggedAt(QPointF(1, bar->height() - 167));
    EXPECT_EQ(components(window.colorRGB()), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(window.safeColorMatrix()->selectedColumn(), 19); // white is a fixed colour
    // Back to lightness 0.5 first: at row 167 the lightness is 1, and a palette pick would come
    // out white at any hue.
    bar->mouseDraggedAt(QPointF(1, bar->height() - 87));
    window.paletteView()->mouseDraggedAt(QPointF(240, 0)); // hue 240, saturation 1
    const std::array<int, 3> blue = components(window.colorRGB());
    EXPECT_GT(blue[2], 250);
    EXPECT_LT(blue[0], 3);
    EXPECT_FALSE(window.safeColorMatrix()->hasSelectedCell());
    EXPECT_EQ(window.selectedColorField(2)->text(), QString::number(blue[2]));
    // Two bar drags and one palette drag give three posts; the bar update that a palette drag
    // causes must not add another.
    ASSERT_EQ(log.colors.size(), 3u);
    EXPECT_EQ(log.colors.back(), blue);
}

TEST(ColorSelectButton, TakesTheChosenColourOnlyAfterOk)
{
    struct Case { const char* how; qint64 code; bool taken; };
    for (const Case c : {Case{"ok", 1, true}, Case{"cancel", 0, false}, Case{"close", 0, false}, Case{"escape", 0, false}}) {
        ColorSelectButton swatch;
        swatch.setSelectRGBColor({10, 20, 30});
        // Queued before the call that opens the modal window, because that call blocks until the
        // window closes; the timer fires inside its event loop. The captured references stay valid
        // for the same reason.
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<LORColorSelectWindowController*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(components(window->colorRGB()), (std::array<int, 3>{10, 20, 30}));
            // The red cell is picked before the window is left in any way, so the three refusals
            // have a changed colour to discard.
            QTest::mouseClick(window->safeColorMatrix(), Qt::LeftButton, {},
                              window->safeColorMatrix()->cellFrame(4, 6).center());
            const QString how = QString::fromLatin1(c.how);
            if (how == QLatin1String("ok"))
                window->okButton()->click();
            else if (how == QLatin1String("cancel"))
                window->cancelButton()->click();
            else if (how == QLatin1String("close"))
                window->close();
            else
                QTest::keyClick(window, Qt::Key_Escape);
        });
        EXPECT_EQ(LORColorSelectWindowController::showColorSelectWindow(&swatch), c.code) << c.how;
        EXPECT_EQ(components(*swatch.selectColorRGB()),
                  c.taken ? (std::array<int, 3>{0xE2, 0x10, 0x09}) : (std::array<int, 3>{10, 20, 30}))
            << c.how;
    }
}

TEST(ColorSelectButton, NewBookMakesItBlackAgain)
{
    ColorSelectButton swatch;
    swatch.setSelectRGBColor({200, 100, 50});
    NotificationCenter::defaultCenter().post(QStringLiteral("CreateNewAlbum"));
    EXPECT_EQ(components(*swatch.selectColorRGB()), (std::array<int, 3>{0, 0, 0}));
    EXPECT_TRUE(swatch.workingColorSpace()->isSRGB()); // no book colour space: stays sRGB
}

TEST(LORColorSelectWindowController, ReadsTheColourListFromColorInfo)
{
    const QString path = KROUtilsPaths::colorInfoPlistPath();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("com.zudidodi.LumoraEditor.colorInfo.plist"));
    // The missing-file case runs first and needs a clean start; the later cases write their own
    // content to the same path.
    QFile::remove(path);
    const QVariantList saved = {QVariantMap{{QStringLiteral("name"), QStringLiteral("Sky")},
                                            {QStringLiteral("red"), 10}, {QStringLiteral("green"), 20}},
                                QStringLiteral("plain entry")};
    struct Case { const char* what; std::optional<QVariant> file; QVariantList expected; };
    for (const Case& c : {Case{"missing", std::nullopt, {}}, Case{"list", QVariant(saved), saved},
                          Case{"wrong kind", QVariant(QVariantMap{{QStringLiteral("a"), 1}}), {}}}) {
        if (c.file) {
            ASSERT_TRUE(PropertyList::write(path, *c.file));
        }
        LORColorSelectWindowController window;
        // The list is read by awakeFromNib(), not by the constructor, and a file whose root is not
        // a list counts as empty.
        EXPECT_TRUE(window.allSaveListArray().isEmpty());
        window.awakeFromNib();
        EXPECT_EQ(window.allSaveListArray(), c.expected) << c.what;
    }
    QFile::remove(path);
}

TEST(LORColorSelectWindowController, Screenshot)
{
    LORColorSelectWindowController window;
    window.setCurrentColor(*hex(0x009448));
    window.show();
    const QImage shot = window.grab().toImage();
    EXPECT_TRUE(shot.save(lumora::testing::shotPath(QStringLiteral("colorwindow.png"))));
    window.hide();
}

TEST(LORColorSelectWindowController, InTheBookSpaceCellsHoldConvertedColours)
{
    const QString icc = KROUtilsPaths::xmlRootFolderPath() + QStringLiteral("/icc/wide.icc");
    QDir().mkpath(QFileInfo(icc).absolutePath());
    {
        // The inner block closes the file, and so writes it out, before anything reads the
        // profile.
        QFile f(icc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lumora::testing::wideGamutProfileBytes());
    }
    // The setting has to be in place before CreateNewAlbum is posted, since that is when the
    // swatch picks up its colour space. The path is relative to the root folder used above.
    UserDefaults::standard().setObject(QStringLiteral("BookAttributes"),
                                       QVariantMap{{QStringLiteral("ColorSpaceFile"), QStringLiteral("icc/wide.icc")},
                                                   {QStringLiteral("ColorSpaceKey"), QStringLiteral("AdobeRGB")}});
    ColorSelectButton swatch;
    NotificationCenter::defaultCenter().post(QStringLiteral("CreateNewAlbum"));
    EXPECT_FALSE(swatch.workingColorSpace()->isSRGB());

    // 0x009448 converted into the wide space no longer has those components.
    gfx::Color converted;
    {
        LORColorSelectWindowController window;
        window.setCurrentColor(*hex(0x009448));
        window.awakeFromNib();
        ASSERT_FALSE(window.workingColorSpace()->isSRGB());
        EXPECT_FALSE(window.safeColorMatrix()->hasSelectedCell());
        converted = window.safeColorMatrix()->cellBackground(3, 9);
    }
    const std::unique_ptr<ColorRGB> inBook = KROUtilsColor::colorRGBFromColor(converted);
    EXPECT_NE(components(*inBook), components(*hex(0x009448)));
    LORColorSelectWindowController window;
    // The converted cell colour, read back as components, must find its own cell at row 3, column
    // 9 in a new window; the plain 0x009448 above did not.
    window.setCurrentColor(*inBook);
    window.awakeFromNib();
    EXPECT_EQ(window.safeColorMatrix()->selectedRow(), 3);
    EXPECT_EQ(window.safeColorMatrix()->selectedColumn(), 9);
    // Left in place, the setting would put later tests that use it in the wide space as well.
    UserDefaults::standard().remove(QStringLiteral("BookAttributes"));
}
