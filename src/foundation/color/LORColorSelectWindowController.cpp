/*
 * Runs the modal colour chooser: the user picks from the fixed cells or from the palette and
 * lightness bar, and the result goes to the swatch that opened it. The constructor builds the
 * widgets, then awakeFromNib loads the colour space, texts and starting colour, so that colour has
 * to be set in between. Both kinds of pick write the record colorRGB_, rebuild selectedColor_ from
 * it in the working space, repaint the chosen colour and post the notification. The component
 * fields follow the record through its change signals.
 */
#include "foundation/color/LORColorSelectWindowController.h"

#include "foundation/color/ColorBarView.h"
#include "foundation/color/ColorPaletteView.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/color/ColorSelectButton.h"
#include "foundation/color/ColorSelectMatrix.h"
#include "foundation/controls/KROTextFieldEx.h"
#include "foundation/utils/KROUtilsColor.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace lumora {

namespace {

QColor displayColor(const gfx::Color& color)
{
    // A grey or CMYK colour is shown through sRGB: its components are no red, green and blue.
    const std::optional<gfx::Color> shown =
        color.isValid() && color.componentCount() != 3 ? color.convertedTo(gfx::ColorSpace::sRGB()) : color;
    // An invalid or unconvertible colour shows as black; alpha is fixed at 1 below, so the chosen
    // colour is drawn opaque.
    if (!shown || !shown->isValid() || shown->componentCount() < 3)
        return QColor(Qt::black);
    return QColor::fromRgbF(float(shown->component(0)), float(shown->component(1)), float(shown->component(2)),
                            1.0f);
}

QColor deviceColor(const ColorRGB& c)
{
    // Components run from 0 to 255 and go in unconverted, without regard to the working space: 51
    // becomes 51 / 255 = 0.2.
    return QColor::fromRgbF(float(c.selectColorRed() / 255.0), float(c.selectColorGreen() / 255.0),
                            float(c.selectColorBlue() / 255.0), 1.0f);
}

} // namespace

LORColorSelectWindowController::LORColorSelectWindowController(const QString& windowNibName, QWidget* parent)
    : QDialog(parent), colorRGB_(std::make_shared<ColorRGB>())
{
    setObjectName(windowNibName);
    setFixedSize(620, 340);

    safeColorItem_ = new QWidget(this);
    // The matrix measures 301 by 121, so at offset 2, 2 it fits this 305 by 125 holder.
    safeColorItem_->setGeometry(10, 10, 305, 125);
    safeColorMatrix_ = new ColorSelectMatrix(safeColorItem_);
    safeColorMatrix_->move(2, 2);

    paletteView_ = new ColorPaletteView(this);
    paletteView_->move(12, 150);
    colorBarView_ = new ColorBarView(this);
    colorBarView_->setGeometry(385, 143, 40, 175);
    // The two views are linked both ways before any colour is set, as a palette drag reaches this
    // window through the bar's signal.
    paletteView_->setColorBarView(colorBarView_);
    colorBarView_->setPaletteView(paletteView_);

    selectedColorTF_ = new QLabel(this);
    selectedColorTF_->setGeometry(330, 12, 200, 18);
    selectedColorButton_ = new QPushButton(this);
    selectedColorButton_->setGeometry(330, 34, 80, 40);
    selectedColorButton_->setAutoFillBackground(true);

    const int fieldY[3] = {82, 104, 126};
    QLabel** labels[3] = {&colorRLabel_, &colorGLabel_, &colorBLabel_};
    KROTextFieldEx** fields[3] = {&selectedColorR_, &selectedColorG_, &selectedColorB_};
    for (int i = 0; i < 3; ++i) {
        *labels[i] = new QLabel(this);
        (*labels[i])->setGeometry(330, fieldY[i], 60, 20);
        *fields[i] = new KROTextFieldEx(this);
        (*fields[i])->setGeometry(395, fieldY[i], 50, 20);
    }

    cancelButton_ = new QPushButton(this);
    cancelButton_->setGeometry(440, 300, 80, 28);
    okButton_ = new QPushButton(this);
    okButton_->setGeometry(528, 300, 80, 28);
    okButton_->setDefault(true);

    connect(okButton_, &QPushButton::clicked, this, [this] { okInColorSelectWin(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelInColorSelectWin(); });
    connect(safeColorMatrix_, &ColorSelectMatrix::action, this, [this] { safeColorIsChanged(); });
    connect(colorBarView_, &ColorBarView::selectedColorChanged, this, [this] { takeColorFromBar(); });
}

LORColorSelectWindowController::~LORColorSelectWindowController()
{
    // The record is shared and can outlive the window, so its signals are cut before the fields
    // they write to are destroyed.
    for (const QMetaObject::Connection& c : colorConnections_)
        disconnect(c);
}

KROTextFieldEx* LORColorSelectWindowController::selectedColorField(int component) const
{
    switch (component) {
    case 0: return selectedColorR_;
    case 1: return selectedColorG_;
    case 2: return selectedColorB_;
    default: return nullptr;
    }
}

void LORColorSelectWindowController::setCurrentColor(const ColorRGB& color)
{
    // Copies the components instead of keeping a reference, so later picks leave the caller's
    // colour alone.
    colorRGB_->setSelectColorRed(color.selectColorRed());
    colorRGB_->setSelectColorGreen(color.selectColorGreen());
    colorRGB_->setSelectColorBlue(color.selectColorBlue());
}

void LORColorSelectWindowController::setColorRGB(std::shared_ptr<ColorRGB> color)
{
    if (!color)
        return;
    colorRGB_ = std::move(color);
    // Before loading there is nothing to move, as awakeFromNib makes the connections; after it,
    // the fields have to switch to the new record here.
    if (loaded_)
        connectColorFields();
}

// The component fields show the record, as a binding would.
void LORColorSelectWindowController::connectColorFields()
{
    // Without this, a replaced record that someone else still holds would keep writing its values
    // into the fields.
    for (const QMetaObject::Connection& c : colorConnections_)
        disconnect(c);
    colorConnections_.clear();
    // The raw pointer is enough because the lambda runs only from this record's own signals and
    // from the direct call below.
    ColorRGB* rgb = colorRGB_.get();
    auto show = [this, rgb] {
        selectedColorR_->setText(QString::number(rgb->selectColorRed()));
        selectedColorG_->setText(QString::number(rgb->selectColorGreen()));
        selectedColorB_->setText(QString::number(rgb->selectColorBlue()));
    };
    colorConnections_.push_back(connect(rgb, &ColorRGB::selectColorRedChanged, this, show));
    colorConnections_.push_back(connect(rgb, &ColorRGB::selectColorGreenChanged, this, show));
    colorConnections_.push_back(connect(rgb, &ColorRGB::selectColorBlueChanged, this, show));
    // No signal has fired for the values already in the record, so the first display is done by
    // hand.
    show();
}

// The order counts: the cells and the chosen colour need the working space, and selectSafeColor
// compares the two, so it comes after both. Later calls return at once, which lets
// showColorSelectWindow and showEvent both call it.
void LORColorSelectWindowController::awakeFromNib()
{
    if (loaded_)
        return;
    loaded_ = true;

    workingColorSpace_ = KROUtilsColor::copyCurrentBookColorSpace(nullptr);
    if (!workingColorSpace_)
        workingColorSpace_ = KROUtilsColor::newSRGBColorSpace();

    selectedColorButton_->setEnabled(false);
    setWindowTitle(localizedString(QStringLiteral("STR_COLOR_TITLE")));
    selectedColorTF_->setText(localizedString(QStringLiteral("STR_COLOR_SELECT_COLOR")));
    okButton_->setText(localizedString(QStringLiteral("STR_COLOR_OK_BTN")));
    cancelButton_->setText(localizedString(QStringLiteral("STR_COLOR_CANCEL_BTN")));
    colorRLabel_->setText(localizedString(QStringLiteral("STR_COLOR_RED")));
    colorGLabel_->setText(localizedString(QStringLiteral("STR_COLOR_GREEN")));
    colorBLabel_->setText(localizedString(QStringLiteral("STR_COLOR_BLUE")));
    setSafeColor();
    connectColorFields();

    // A failed conversion leaves an invalid colour, which showChosenColor draws as black.
    selectedColor_ = KROUtilsColor::colorWithColorSpaceRawColor(workingColorSpace_, *colorRGB_).value_or(gfx::Color());
    selectedColorTextEditable(false);
    selectSafeColor();
    selectedColorButton_->setFlat(true);
    showChosenColor();
    allSaveListArray_ = KROUtilsPaths::colorInfo();

    // The palette and the bar start at the chosen colour.
    paletteView_->setColorPaletteColor(deviceColor(*colorRGB_));
    colorBarView_->setColorBarColor(deviceColor(*colorRGB_));
}

void LORColorSelectWindowController::showChosenColor()
{
    QPalette pal = selectedColorButton_->palette();
    pal.setColor(QPalette::Button, displayColor(selectedColor_));
    pal.setColor(QPalette::Window, displayColor(selectedColor_));
    selectedColorButton_->setPalette(pal);
    selectedColorButton_->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background-color: %1; }").arg(displayColor(selectedColor_).name()));
    selectedColorButton_->update();
}

void LORColorSelectWindowController::showEvent(QShowEvent* event)
{
    // Loads a window that was shown directly, before the base class handles the event; one already
    // loaded passes straight through.
    awakeFromNib();
    QDialog::showEvent(event);
}

void LORColorSelectWindowController::okInColorSelectWin() { done(kResultOK); }
void LORColorSelectWindowController::cancelInColorSelectWin() { done(kResultCancel); }

bool LORColorSelectWindowController::windowShouldClose()
{
    done(kResultCancel);
    return true;
}

void LORColorSelectWindowController::closeEvent(QCloseEvent* event)
{
    windowShouldClose();
    event->accept();
}

// QDialog calls reject for the Escape key, so Escape ends the run like the Cancel button.
void LORColorSelectWindowController::reject() { cancelInColorSelectWin(); }

void LORColorSelectWindowController::setSafeColor()
{
    const auto& fixed = ColorSelectMatrix::fixedColors();
    for (int column = 0; column < ColorSelectMatrix::kColumns; ++column)
        for (int row = 0; row < ColorSelectMatrix::kRows; ++row) {
            // The entry for column 0, row 3, 0x00B1E4, splits into 0, 177 and 228, which become 0,
            // 0.694 and 0.894.
            const quint32 rgb = fixed[size_t(column * ColorSelectMatrix::kRows + row)];
            const float r = float((rgb >> 16) & 0xFF) / 255.0f, g = float((rgb >> 8) & 0xFF) / 255.0f,
                        b = float(rgb & 0xFF) / 255.0f;
            const gfx::Color srgb = KROUtilsColor::colorInSRGBColorSpaceWithRed(r, g, b, 1.0);
            safeColorMatrix_->setCellBackground(
                row, column, KROUtilsColor::colorWithColorSpaceColor(workingColorSpace_, srgb).value_or(gfx::Color()));
        }
}

void LORColorSelectWindowController::selectSafeColor()
{
    const std::unique_ptr<ColorRGB> chosen = KROUtilsColor::colorRGBFromColor(selectedColor_);
    bool found = false;
    for (int column = 0; column < ColorSelectMatrix::kColumns; ++column)
        for (int row = 0; row < ColorSelectMatrix::kRows; ++row) {
            const gfx::Color cell = safeColorMatrix_->cellBackground(row, column);
            if (!cell.isValid() || !chosen)
                continue;
            if (KROUtilsColor::colorRGBFromColor(cell)->isEqualToColorRGB(*chosen)) {
                // The search goes on after a match, so of several equal cells the last in column
                // order stays selected.
                safeColorMatrix_->selectCell(row, column);
                found = true;
            }
        }
    // Covers a colour outside the fixed set; an old outline would otherwise stay on a cell that no
    // longer matches.
    if (!found)
        safeColorMatrix_->deselectAllCells();
}

void LORColorSelectWindowController::safeColorIsChanged()
{
    if (!safeColorMatrix_->hasSelectedCell())
        return;
    selectedColor_ = safeColorMatrix_->cellBackground(safeColorMatrix_->selectedRow(), safeColorMatrix_->selectedColumn());
    const std::unique_ptr<ColorRGB> picked = KROUtilsColor::colorRGBFromColor(selectedColor_);
    colorRGB_->setSelectColorRed(picked->selectColorRed());
    colorRGB_->setSelectColorGreen(picked->selectColorGreen());
    colorRGB_->setSelectColorBlue(picked->selectColorBlue());
    selectedColorTextEditable(false);
    selectedColorButton_->setFlat(true);
    // The chosen colour is rebuilt from the record so that both stand for the same components; if
    // that fails, the cell's own colour stays.
    selectedColor_ = KROUtilsColor::colorWithColorSpaceRawColor(workingColorSpace_, *colorRGB_).value_or(selectedColor_);
    showChosenColor();
    safeColorMatrix_->update();
    // The palette and the bar follow the pick without reporting it back.
    paletteView_->setColorPaletteColor(deviceColor(*colorRGB_));
    {
        // A selectedColorChanged from the bar here would run takeColorFromBar and post a second
        // notification for one click.
        const QSignalBlocker quiet(colorBarView_);
        colorBarView_->setColorBarColor(deviceColor(*colorRGB_));
    }
    postSelectedColorNotification();
}

// A colour read from the lightness bar (after a palette or bar drag) becomes the chosen colour.
void LORColorSelectWindowController::takeColorFromBar()
{
    const ColorRGB& bar = colorBarView_->selectedColorRGB();
    colorRGB_->setSelectColorRed(bar.selectColorRed());
    colorRGB_->setSelectColorGreen(bar.selectColorGreen());
    colorRGB_->setSelectColorBlue(bar.selectColorBlue());
    selectedColor_ = KROUtilsColor::colorWithColorSpaceRawColor(workingColorSpace_, *colorRGB_).value_or(selectedColor_);
    showChosenColor();
    // Moves the outline to a cell of the same colour or clears it; selectCell emits no action, so
    // this cannot loop back into safeColorIsChanged.
    selectSafeColor();
    postSelectedColorNotification();
}

void LORColorSelectWindowController::selectedColorTextEditable(bool editable)
{
    for (KROTextFieldEx* field : {selectedColorR_, selectedColorG_, selectedColorB_}) {
        // Read-only alone would still let the fields take the focus by click or Tab; the
        // window-coloured base makes them look like plain text.
        field->setReadOnly(!editable);
        field->setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
        QPalette pal = field->palette();
        pal.setColor(QPalette::Base, editable ? QColor(Qt::white) : palette().color(QPalette::Window));
        field->setPalette(pal);
    }
}

void LORColorSelectWindowController::postSelectedColorNotification()
{
    // Observers get a bare pointer to the live record, not a copy: it changes with the next pick,
    // so a value meant to last has to be copied.
    NotificationCenter::defaultCenter().post(
        QStringLiteral("ColorSelectNotification"), QVariant::fromValue(static_cast<QObject*>(this)),
        {{QStringLiteral("SelectedColor"), QVariant::fromValue(colorRGB_.get())}}, this);
}

qint64 LORColorSelectWindowController::showColorSelectWindow(ColorSelectButton* swatch)
{
    // The swatch's window is the parent, so the chooser opens over the panel that asked for it
    // and stays with it (a window without parent would be centred on the screen).
    auto controller = std::make_unique<LORColorSelectWindowController>(QStringLiteral("LORColorSelectWindow"),
                                                                       swatch ? swatch->window() : nullptr);
    // The starting colour has to be in before awakeFromNib, which derives the fields, the outline
    // and the views from it. Without a swatch the new record's own default is used.
    if (swatch)
        controller->setCurrentColor(*swatch->selectColorRGB());
    controller->awakeFromNib();
    const qint64 result = controller->exec();
    // After Cancel the swatch is not written here, as the picks went to the controller's own
    // record.
    if (result == kResultOK && swatch)
        swatch->setSelectColorRGB(controller->colorRGB());
    controller->hide();
    return result;
}

} // namespace lumora
