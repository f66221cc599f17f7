#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lumora {

// The value-entry dialog: one value in a text field, checked by the bits of the check option
// before OK may close it. Type 1 and 3 show a label, type 2 only the title. The run ends with 1
// after an accepted OK and 0 after Cancel or closing.
class GeneralEnterWindow : public QDialog {
    Q_OBJECT
public:
    enum CheckBit : qint64 { kCheckRange = 1, kCheckInteger = 2, kCheckDecimal = 4, kCheckCustom = 8 };
    using CustomCheck = std::function<bool(const QString& text)>;

    explicit GeneralEnterWindow(int type, QWidget* parent = nullptr);

    int panelType() const { return _panelType; }
    // Types other than 1, 2 and 3 build nothing: the run ends at once with 0.
    bool isValidType() const { return _panelType >= 1 && _panelType <= 3; }
    void setCheckOption(qint64 option) { _checkOption = option; }
    void setRangeMinMax(double min, double max)
    {
        _min = min;
        _max = max;
    }
    void setCustomCheckMethod(CustomCheck check) { _customCheckMethod = std::move(check); }
    // The keyboard layout name to select while the value field has the focus (kept; Linux input
    // methods follow the field's input hints instead).
    void setInputSourceRef(const QString& source) { _inputSourceRef = source; }

    // Keeps the texts, runs the dialog modally and returns its code.
    int doModal(const QString& title, const QString& labelName, const QString& defaultValue);
    // Builds the dialog's contents from the kept texts (doModal does this first).
    void loadWindow(const QString& title, const QString& labelName, const QString& defaultValue);

    // Whether the text passes the checks of the check option. `showAlert` tells whether a failed
    // check shows the general alert (never with the caller's check bit set).
    bool passesChecks(const QString& text, bool* showAlert = nullptr) const;

    QString stringValue() const;
    int intValue() const;
    float floatValue() const;
    double doubleValue() const;

    QLabel* valueNameLabel() const { return _valueNameLabel; }
    QLineEdit* valueText() const { return _valueText; }
    QPushButton* okButton() const { return _okButton; }
    QPushButton* cancelButton() const { return _cancelButton; }
    // Shows the general alert; tests replace it.
    void setAlertHandler(std::function<void()> handler) { alertHandler_ = std::move(handler); }

public Q_SLOTS:
    void onOKButton();
    void onCancelButton();

private:
    QString _inputSourceRef;
    int _panelType;
    double _max = 0;
    double _min = 0;
    qint64 _checkOption = 0;
    CustomCheck _customCheckMethod;
    QString _title;
    QLabel* _valueNameLabel = nullptr;
    QString _label;
    QLineEdit* _valueText = nullptr;
    QString _defvalue;
    QPushButton* _okButton = nullptr;
    QPushButton* _cancelButton = nullptr;
    bool loaded_ = false;
    std::function<void()> alertHandler_;
};

} // namespace lumora
