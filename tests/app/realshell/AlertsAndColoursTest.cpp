// Small things a user meets in the real window: an alert's whole title in its title bar, the
// colour window's component fields.
#include "app/realshell/RealShellFixture.h"

#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "app/preferences/LORConfigurationController.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/color/ColorSelectButton.h"
#include "foundation/color/ColorSelectMatrix.h"
#include "foundation/color/LORColorSelectWindowController.h"
#include "foundation/controls/KROTextFieldEx.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>

namespace lumora::testing {
namespace {

using SmallThings = RealShell;

// The first order in a fresh folder, before any account was entered: the order road's alert
// is as wide as its long title, so the title bar shows it whole.
TEST_F(SmallThings, TheFirstOrdersAlertIsWideEnoughForItsTitle)
{
    whenModal<LORConfigurationController>([](LORConfigurationController* preferences) { preferences->pushCancelButton(); });
    QString title;
    int width = 0;
    int titleWidth = 0;
    whenModal([](QWidget* w) { return qobject_cast<QMessageBox*>(w) && w->objectName() == QLatin1String("OrderAlert"); },
              [&](QWidget* w) {
                  auto* box = qobject_cast<QMessageBox*>(w);
                  title = box->windowTitle();
                  width = box->width();
                  QFont bold = box->font();
                  bold.setBold(true);
                  titleWidth = QFontMetrics(bold).horizontalAdvance(title);
                  box->buttons().front()->click();
              });
    ASSERT_TRUE(choose(4, 9)) << "Order";
    ASSERT_TRUE(waitFor([&] { return !title.isEmpty(); }, 60000)) << messages.join(" | ").toStdString();
    EXPECT_EQ(title, "The order could not be completed");
    // Beside the title the bar holds the window's icon and buttons.
    EXPECT_GT(width, titleWidth + 100) << width << " for a title of " << titleWidth;
}

// The colour window's component fields show the chosen colour's red, green and blue and follow
// every pick; they are read-only (the window always makes them so), the colour being chosen
// from the fixed colours, the palette and the bar.
TEST_F(SmallThings, TheColourWindowsFieldsShowTheChosenColour)
{
    const QList<ColorSelectButton*> swatches = window()->findChildren<ColorSelectButton*>();
    ASSERT_FALSE(swatches.isEmpty());
    ColorSelectButton* swatch = swatches.front();
    ColorRGB start;
    start.setSelectColorRed(10);
    start.setSelectColorGreen(20);
    start.setSelectColorBlue(30);
    swatch->setSelectColorRGB(start);
    QStringList shown;
    QStringList picked;
    bool readOnly = false;
    whenModal<LORColorSelectWindowController>([&](LORColorSelectWindowController* colours) {
        for (int i = 0; i < 3; ++i) {
            shown << colours->selectedColorField(i)->text();
            readOnly = (i == 0 || readOnly) && colours->selectedColorField(i)->isReadOnly();
        }
        // The white of the fixed colours' last column.
        colours->safeColorMatrix()->selectCell(0, 19);
        Q_EMIT colours->safeColorMatrix()->action();
        for (int i = 0; i < 3; ++i)
            picked << colours->selectedColorField(i)->text();
        colours->okInColorSelectWin();
    });
    EXPECT_EQ(LORColorSelectWindowController::showColorSelectWindow(swatch), 1);
    EXPECT_EQ(shown, (QStringList{"10", "20", "30"}));
    EXPECT_EQ(picked, (QStringList{"255", "255", "255"}));
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(swatch->selectColorRGB()->selectColorRed(), 255);
}

} // namespace
} // namespace lumora::testing
