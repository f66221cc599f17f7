#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

namespace lumora {

// An alert with a bold title, a guidance text, OK and Cancel and an optional check box, filled by
// the caller or from the preset warnings about a folder that already exists beside the file. OK
// ends the run with 1, Cancel with 0.
class KROAlertWindow : public QDialog {
    Q_OBJECT
public:
    explicit KROAlertWindow(QWidget* parent = nullptr);

    void setWindowTitleString(const QString& text) { _windowTitleString = text; }
    void setOKButtonTitle(const QString& text) { _okButtonTitleString = text; }
    void setCancelButtonTitle(const QString& text) { _cancelButtonTitleString = text; }
    void setGuidanceString(const QString& text) { _guidanceString = text; }
    // A null title hides the check box.
    void setCheckboxTitle(const QString& text) { _checkboxTitleString = text; }
    QString windowTitleString() const { return _windowTitleString; }
    QString okButtonTitle() const { return _okButtonTitleString; }
    QString cancelButtonTitle() const { return _cancelButtonTitleString; }
    QString guidanceString() const { return _guidanceString; }
    QString checkboxTitle() const { return _checkboxTitleString; }

    // Presets 0-5; an index outside the table sets only the check box.
    void setPresetControllWithCheckBox(int index, bool withCheckBox);
    // Presets 0-3, the guidance naming the folder that holds `filePath`.
    void setPresetControllWithFilePath(int index, const QString& filePath, bool withCheckBox);

    // Builds the contents once from the texts.
    void loadWindow();
    // After loadWindow.
    void setCheckboxButton(bool checked);
    bool checkboxButton() const;
    // Loads, centres and runs the alert.
    int runModal();

    QLabel* titleLabel() const { return _titleLabel; }
    QLabel* guidanceLabel() const { return _guidanceLabel; }
    QPushButton* okButton() const { return _okButton; }
    QPushButton* cancelButton() const { return _cancelButton; }
    QCheckBox* checkbox() const { return _checkboxButton; }

public Q_SLOTS:
    virtual void onOKButton();
    virtual void onCancelButton();

private:
    void setPresetTexts(const char* guidanceKey, bool withCheckBox, const QString& folder);
    void setCheckBoxPreset(bool withCheckBox);

    QString _windowTitleString;
    QString _okButtonTitleString;
    QString _cancelButtonTitleString;
    QString _guidanceString;
    QString _checkboxTitleString;
    QLabel* _titleLabel = nullptr;
    QPushButton* _okButton = nullptr;
    QPushButton* _cancelButton = nullptr;
    QLabel* _guidanceLabel = nullptr;
    QCheckBox* _checkboxButton = nullptr;
    bool loaded_ = false;
};

} // namespace lumora
