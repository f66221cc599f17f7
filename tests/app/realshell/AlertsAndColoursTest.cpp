// Small things a user meets in the real window: an alert's whole title in its title bar, the
// colour window's component fields.
#include "app/realshell/RealShellFixture.h"

#include "app/delegate/KROAppllicationDelegate.h"
#include "app/preferences/LORConfigurationController.h"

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

} // namespace
} // namespace lumora::testing
