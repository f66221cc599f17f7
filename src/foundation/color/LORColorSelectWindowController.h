#pragma once

#include "platform/gfx/Color.h"
#include "platform/gfx/ColorSpace.h"

#include <QDialog>
#include <QVariantList>

#include <memory>

class QLabel;
class QPushButton;

namespace lumora {

class ColorBarView;
class ColorPaletteView;
class ColorRGB;
class ColorSelectButton;
class ColorSelectMatrix;
class KROTextFieldEx;

// The modal colour chooser. A run ends with 1 (OK) or 0 (Cancel or the close box). Every pick
// posts "ColorSelectNotification" with {"SelectedColor": the chosen ColorRGB} so that callers can
// preview the colour while the window is up.
class LORColorSelectWindowController : public QDialog {
    Q_OBJECT
public:
    static constexpr int kResultOK = 1;
    static constexpr int kResultCancel = 0;

    // The window layout is built here; the set-up that needs the inputs runs in awakeFromNib.
    explicit LORColorSelectWindowController(const QString& windowNibName = QStringLiteral("LORColorSelectWindow"),
                                            QWidget* parent = nullptr);
    ~LORColorSelectWindowController() override;

    // The starting colour; given before the window loads.
    void setCurrentColor(const ColorRGB& color);

    ColorRGB& colorRGB() const { return *colorRGB_; }
    void setColorRGB(std::shared_ptr<ColorRGB> color);
    const gfx::Color& selectedColor() const { return selectedColor_; }
    void setSelectedColor(const gfx::Color& color) { selectedColor_ = color; }

    // Runs once, when the window is first shown or asked for.
    void awakeFromNib();
    bool isLoaded() const { return loaded_; }

    void okInColorSelectWin();
    void cancelInColorSelectWin();
    bool windowShouldClose();

    void safeColorIsChanged();
    void setSafeColor();
    void selectSafeColor();
    void selectedColorTextEditable(bool editable);
    void postSelectedColorNotification();

    // The swatch's colour goes in; after OK the chosen colour comes back to it. Returns the code.
    static qint64 showColorSelectWindow(ColorSelectButton* swatch);

    const gfx::ColorSpacePtr& workingColorSpace() const { return workingColorSpace_; }
    const QVariantList& allSaveListArray() const { return allSaveListArray_; }
    const QVariantList& saveListNameArray() const { return saveListNameArray_; }

    ColorSelectMatrix* safeColorMatrix() const { return safeColorMatrix_; }
    ColorPaletteView* paletteView() const { return paletteView_; }
    ColorBarView* colorBarView() const { return colorBarView_; }
    QPushButton* selectedColorButton() const { return selectedColorButton_; }
    KROTextFieldEx* selectedColorField(int component) const;
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void connectColorFields();
    void showChosenColor();
    void takeColorFromBar();

    QWidget* safeColorItem_ = nullptr;
    QLabel* colorRLabel_ = nullptr;
    QLabel* colorGLabel_ = nullptr;
    QLabel* colorBLabel_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    ColorSelectMatrix* safeColorMatrix_ = nullptr;
    QLabel* selectedColorTF_ = nullptr;
    QPushButton* selectedColorButton_ = nullptr;
    KROTextFieldEx* selectedColorR_ = nullptr;
    KROTextFieldEx* selectedColorG_ = nullptr;
    KROTextFieldEx* selectedColorB_ = nullptr;
    ColorPaletteView* paletteView_ = nullptr;
    ColorBarView* colorBarView_ = nullptr;
    gfx::Color selectedColor_;
    std::shared_ptr<ColorRGB> colorRGB_;
    QVariantList saveListNameArray_;
    QVariantList allSaveListArray_;
    gfx::ColorSpacePtr workingColorSpace_;
    std::vector<QMetaObject::Connection> colorConnections_;
    bool loaded_ = false;
};

} // namespace lumora
