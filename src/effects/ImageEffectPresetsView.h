#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;

namespace lumora {

class ImageEffect;
class ImageEffectPresets;
class ImageEffectPresetsTableModel;
class ListTableView;

// The preset list beside the effect panel's tabs with its save button: shows the presets of the
// shown kind, applies the one selected, adds, renames in place, deletes after a confirmation and
// reorders by dragging. Every change rewrites the preset file.
class ImageEffectPresetsView : public QWidget {
    Q_OBJECT
public:
    // An empty path means the user's preset file.
    explicit ImageEffectPresetsView(const QString& path = QString(), QWidget* parent = nullptr);
    ~ImageEffectPresetsView() override;

    // The working record presets are taken from and applied to (not owned).
    void setEffect(ImageEffect* effect) { effect_ = effect; }
    // Ends the editing of the panel's bound controls before a preset is saved; false stops.
    void setCommitEditing(std::function<bool()> commit) { commitEditing_ = std::move(commit); }

    // Reads the file (once per panel) and shows the kind's presets.
    bool loadPresets(int kind);
    // A tab switch: a name being typed is committed into the list it was typed in first.
    void setShownKind(int kind);
    int shownKind() const;

    void clickSaveButton();
    void deleteButton(int row);
    // Applies the row's preset to the working record and announces it.
    bool applyRow(int row);
    void clearSelectionAndReload();

    ImageEffectPresets& store() { return *store_; }
    ImageEffectPresetsTableModel* model() const { return model_; }
    ListTableView* listTableView() const { return listTableView_; }
    QPushButton* saveButton() const { return saveButton_; }
    bool isEditSaveListNow() const { return isEditSaveListNow_; }
    // The name editor while a name is being typed, else null.
    QWidget* openEditor() const { return openEditor_; }

Q_SIGNALS:
    // A preset of `kind` was applied: the panel updates swatches, the tone tab and previews.
    void presetApplied(int kind);

private:
    void rebuildDeleteButtons();
    void commitOpenEditor();

    std::unique_ptr<ImageEffectPresets> store_;
    ImageEffectPresetsTableModel* model_ = nullptr;
    ListTableView* listTableView_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    ImageEffect* effect_ = nullptr;
    std::function<bool()> commitEditing_;
    QPointer<QWidget> openEditor_;
    bool isEditSaveListNow_ = false;
    bool applying_ = false;
};

} // namespace lumora
