#pragma once

#include <QPixmap>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QWidget;

namespace lumora {

class ColorRGB;
class ColorSelectButton;
class MouseOverButton;

// Small helpers the panes share: reading the numbers they show, their formats, their colours
// and their button images.
namespace LORMenuSupport {

// The leading decimal number of a text, in single precision (blanks skipped, optional sign);
// "." and "," are both decimal points, so "12,5" reads 12.5 in every locale. 0 when the text
// begins with no number.
double valueOfText(const QString& text);
// The text with "." and "," turned into the locale's decimal separator, as the unit parser reads.
QString normalisedInput(const QString& text);
// A value in the format of a text key ("STR_MENU_E_FORMAT_ANGLE", ...): one "%.Nf".
QString formatValue(const QString& key, double value);

// Colours travel in notifications and dictionaries as {"red", "green", "blue"}.
QVariant colorValue(const ColorRGB& color);
// From that map or from a ColorRGB object; black for anything else.
std::unique_ptr<ColorRGB> colorFromValue(const QVariant& value);

// Runs the modal colour window over `over`'s window from `start`. Every colour tried while it
// is open goes to `onTry`; the chosen colour comes back after OK, nothing after cancel.
std::unique_ptr<ColorRGB> runColorWindow(QWidget* over, const ColorRGB& start,
                                         const std::function<void(const ColorRGB&)>& onTry);

// The colour choice of the line and shape panes from one of their two swatches (`create`,
// `edit`), which always hold the same colour: each colour tried shows on both and goes out as
// "EXTENSIONMENUSELECTTEMPSHAPECOLOR"; when the window closes the old colour is put back
// ("EXTENSIONMENUSELECTRESETSHAPECOLOR"), then a chosen one is sent ("EXTENSIONMENUSELECTSHAPECOLOR").
void runShapeColorChoice(QWidget* pane, ColorSelectButton* create, ColorSelectButton* edit, ColorSelectButton* swatch);

// The bar's button picture of that name: the shared data folder's "images/<name>.png" when it
// exists, else one drawn here ("_ovr", "_hov" lighter, "_pus" pressed, "_dis" greyed).
QPixmap imageNamed(const QString& name);
// Image, normal and mouse-over image from a base name ("_ovr"), alternate "_pus", disabled
// "_dis"; `overSuffix` "_hov" for the zoom buttons.
void setButtonImages(MouseOverButton* button, const QString& baseName, const QString& overSuffix = QStringLiteral("_ovr"));
// All of image, normal, mouse-over and alternate image from one name.
void setButtonImageAll(MouseOverButton* button, const QString& name);
// The three shape buttons (0 rectangle, 1 ellipse, 2 line) of a pane whose own shape is drawn
// pressed; a click on another posts its "EXTENSIONMENU..." notification with the button.
void setShapeButtonImages(MouseOverButton* const buttons[3], int ownShape);
void clickShapeButton(MouseOverButton* button, int shape);

// The window background for a disabled field, the text background otherwise.
void setTextBackground(QWidget* field, bool textBackground);

} // namespace LORMenuSupport

} // namespace lumora
