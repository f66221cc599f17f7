/*
 * Runs a small modal dialog that asks for one value and lets OK close it only when the text passes
 * the chosen checks. doModal builds the widgets through loadWindow, centres the dialog and blocks
 * in exec; onOKButton sends the text through passesChecks and either ends the run or shows the
 * alert. The value getters read the text field, so the caller can fetch the result after doModal
 * returns. Check options, range and input source have to be set before doModal.
 */
#include "app/windows/GeneralEnterWindow.h"

#include "foundation/extensions/StringExtensions.h"
#include "platform/Strings.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace lumora {

namespace {

// Looks at each character alone, not at the form of the number: an empty text passes, and so does
// "1-2". "1.5" passes only with allowPoint.
bool onlyCharacters(const QString& text, bool allowPoint)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            return false;
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-'))
            continue;
        if (allowPoint && c == QLatin1Char('.'))
            continue;
        return false;
    }
    return true;
}

} // namespace

GeneralEnterWindow::GeneralEnterWindow(int type, QWidget* parent) : QDialog(parent), _panelType(type)
{
    static const char* const kLayouts[] = {"GeneralEnterWindow", "GeneralEnterWindow_TypeB", "GeneralEnterWindow_TypeC"};
    // Types 1 to 3 map to entries 0 to 2; the test also keeps other types from reading outside the
    // array.
    if (isValidType())
        setObjectName(QLatin1String(kLayouts[type - 1]));
    setModal(true);
    alertHandler_ = [this] {
        QMessageBox box(QMessageBox::Warning, localizedString(QStringLiteral("STR_POS_GENERAL_ALERT")),
                        localizedString(QStringLiteral("STR_POS_GENERAL_ALERT")), QMessageBox::NoButton, this);
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.exec();
    };
}

void GeneralEnterWindow::loadWindow(const QString& title, const QString& labelName, const QString& defaultValue)
{
    _title = title;
    _label = labelName;
    _defvalue = defaultValue;
    // loaded_ keeps a repeated call from adding a second layout and more widgets; such a call
    // changes only the kept strings.
    if (!isValidType() || loaded_)
        return;
    loaded_ = true;
    setWindowTitle(_title);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    if (_panelType != 2) {
        _valueNameLabel = new QLabel(_label, this);
        _valueNameLabel->setObjectName(QStringLiteral("valueNameLabel"));
        row->addWidget(_valueNameLabel);
    }
    _valueText = new QLineEdit(_defvalue, this);
    _valueText->setObjectName(QStringLiteral("valueText"));
    _valueText->setMinimumWidth(160);
    // The ASCII keyboard the callers ask for: a plain Latin field without prediction.
    if (!_inputSourceRef.isEmpty())
        _valueText->setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
    row->addWidget(_valueText, 1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _cancelButton = new QPushButton(localizedString(QStringLiteral("STR_POS_CANCEL_BTN")), this);
    _okButton = new QPushButton(localizedString(QStringLiteral("STR_POS_OK_BTN")), this);
    // As the default button, OK also answers Enter in the text field, so that way passes through
    // the checks as well.
    _okButton->setDefault(true);
    buttons->addWidget(_cancelButton);
    buttons->addWidget(_okButton);
    layout->addLayout(buttons);
    connect(_okButton, &QPushButton::clicked, this, &GeneralEnterWindow::onOKButton);
    connect(_cancelButton, &QPushButton::clicked, this, &GeneralEnterWindow::onCancelButton);
}

int GeneralEnterWindow::doModal(const QString& title, const QString& labelName, const QString& defaultValue)
{
    loadWindow(title, labelName, defaultValue);
    if (!isValidType())
        return 0;
    adjustSize();
    // With an available area of 1920 by 1080 at the origin, a dialog of 300 by 100 is moved to
    // (810, 490).
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Only done(1) from an accepted OK gives 1; Escape and closing reject the dialog, which gives
    // 0.
    const int code = exec();
    hide();
    return code == 1 ? 1 : 0;
}

// The checks run in the order range, integer, decimal, custom, and the first failure skips the
// rest. A custom bit without a function set passes.
bool GeneralEnterWindow::passesChecks(const QString& text, bool* showAlert) const
{
    if (showAlert)
        *showAlert = false;
    bool pass = true;
    // Two zero limits mean that no range is set. Otherwise both ends are included: with 1 to 10,
    // "abc" counts as 0 and fails, but with -5 to 5 it passes here and needs a character check to
    // stop it.
    if ((_checkOption & kCheckRange) && (_min != 0 || _max != 0)) {
        // A text that is no number reads as 0, as the field's numeric value does.
        bool ok = false;
        double value = text.trimmed().toDouble(&ok);
        if (!ok)
            value = 0;
        pass = value >= _min && value <= _max;
    }
    if (pass && (_checkOption & kCheckInteger))
        pass = onlyCharacters(text, false);
    if (pass && (_checkOption & kCheckDecimal))
        pass = onlyCharacters(text, true);
    if (pass && (_checkOption & kCheckCustom) && _customCheckMethod)
        pass = _customCheckMethod(text);
    if (!pass && showAlert)
        *showAlert = !(_checkOption & kCheckCustom);
    return pass;
}

// A rejected text leaves the dialog open with the entry unchanged, so the user can correct it.
void GeneralEnterWindow::onOKButton()
{
    bool alert = false;
    if (passesChecks(stringValue(), &alert)) {
        done(1);
        return;
    }
    if (alert && alertHandler_)
        alertHandler_();
}

void GeneralEnterWindow::onCancelButton() { done(0); }

// Before the widgets exist this is the default value. Closing only hides the dialog, so the field
// can still be read afterwards.
QString GeneralEnterWindow::stringValue() const { return _valueText ? _valueText->text() : _defvalue; }
int GeneralEnterWindow::intValue() const { return StringExtensions::intValue(stringValue()); }
// Text that can't be read as a number gives 0, matching the range check. The decimal mark is a
// point whatever the system locale.
float GeneralEnterWindow::floatValue() const { return stringValue().trimmed().toFloat(); }
double GeneralEnterWindow::doubleValue() const { return stringValue().trimmed().toDouble(); }

} // namespace lumora
