/*
 * Edits the three input coefficients of one mixer row at a time, applying changes to the effect's
 * mixer while the dialog is open. prepareChannelmixerPanel takes a snapshot of the mixer and loads
 * a row into the members, sliders and text fields. Edits then flow back through the fields:
 * commitEditing parses them, setTempChannelmixer writes the row and mixerChanged is emitted. OK
 * drops the snapshot, while Cancel pastes it back. The handlers for sliders, fields, row choice
 * and monochrome act only while bound_ is set, so preparation must come first.
 */
#include "effects/ChannelMixerPanel.h"

#include "effects/Channelmixer.h"
#include "effects/ImageEffect.h"
#include "foundation/controls/KROTextFieldEx.h"
#include "platform/Strings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace lumora {

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

// Indexed by input, 0 red, 1 green, 2 blue, in step with slider() and textField(). These name the
// shown values, not the mixer fields of a particular row.
const char* kValueKeys[3] = {"channelmixerR", "channelmixerG", "channelmixerB"};

// The mixer fields of one row, in input order red, green, blue.
QStringList rowKeys(const QString& row)
{
    if (row == QLatin1String("red"))
        return {S("channelmixerRedR"), S("channelmixerRedG"), S("channelmixerRedB")};
    if (row == QLatin1String("green"))
        return {S("channelmixerGreenR"), S("channelmixerGreenG"), S("channelmixerGreenB")};
    if (row == QLatin1String("blue"))
        return {S("channelmixerBlueR"), S("channelmixerBlueG"), S("channelmixerBlueB")};
    if (row == QLatin1String("gray"))
        return {S("channelmixerGrayR"), S("channelmixerGrayG"), S("channelmixerGrayB")};
    // An unknown row yields no keys; callers then skip the coefficients but still transfer the
    // monochrome flag.
    return {};
}

// Six significant digits in the C locale, the same locale commitEditing parses with, so the
// decimal separator is a point whatever the system language. 12.34567 is shown as 12.3457, and the
// next commit stores that rounded number.
QString numberText(double v) { return QLocale::c().toString(v, 'g', 6); }

} // namespace

ChannelMixerPanel::ChannelMixerPanel(QWidget* parent) : QDialog(parent)
{
    channelmixerChannelLabel_ = new QLabel(this);
    channelmixerChannelPopUp_ = new QComboBox(this);
    channelmixerMonochromeCheck_ = new QCheckBox(this);
    channelmixerOkButton_ = new QPushButton(this);
    channelmixerCancelButton_ = new QPushButton(this);
    // Addresses of the member pointers, so that the loop below can fill the members themselves.
    QLabel** labels[3] = {&channelmixerRLabel_, &channelmixerGLabel_, &channelmixerBLabel_};
    QSlider** sliders[3] = {&channelmixerRSlider_, &channelmixerGSlider_, &channelmixerBSlider_};
    KROTextFieldEx** fields[3] = {&channelmixerRText_, &channelmixerGText_, &channelmixerBText_};

    auto* grid = new QGridLayout;
    for (int i = 0; i < 3; ++i) {
        *labels[i] = new QLabel(this);
        *sliders[i] = new QSlider(Qt::Horizontal, this);
        (*sliders[i])->setMinimumWidth(200);
        *fields[i] = new KROTextFieldEx(this);
        (*fields[i])->setFixedWidth(56);
        (*fields[i])->setAlignment(Qt::AlignRight);
        grid->addWidget(*labels[i], i, 0);
        grid->addWidget(*sliders[i], i, 1);
        grid->addWidget(*fields[i], i, 2);
        // The index is captured by value because the loop variable is gone when the slider moves.
        connect(*sliders[i], &QSlider::valueChanged, this, [this, i] { takeSliderValue(i); });
        // Fires on Return or loss of focus, not on each keystroke, so a half-typed number is not
        // parsed here.
        connect(*fields[i], &QLineEdit::editingFinished, this, [this] {
            if (bound_ && commitEditing())
                channelmixerChangeValue();
        });
    }
    auto* top = new QHBoxLayout;
    top->addWidget(channelmixerChannelLabel_);
    top->addWidget(channelmixerChannelPopUp_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(channelmixerMonochromeCheck_);
    buttons->addStretch(1);
    buttons->addWidget(channelmixerCancelButton_);
    buttons->addWidget(channelmixerOkButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // activated is emitted for a user's choice only, so refilling the list or setting its index in
    // code does not start a row change.
    connect(channelmixerChannelPopUp_, &QComboBox::activated, this, [this] { channelmixerChangeChannel(); });
    connect(channelmixerMonochromeCheck_, &QCheckBox::clicked, this, [this](bool on) {
        if (!bound_)
            return;
        channelmixerMono_ = on; // what the check box's binding does before its action
        ChannelmixerChangeMonochrome();
    });
    connect(channelmixerOkButton_, &QPushButton::clicked, this, [this] { channelmixerOK(); });
    connect(channelmixerCancelButton_, &QPushButton::clicked, this, [this] { channelmixerCancel(); });
    channelmixerOkButton_->setDefault(true);
    // Needs the widgets created above, since it sets their texts, ranges and initial states.
    initChannelmixer();
}

ChannelMixerPanel::~ChannelMixerPanel() = default;

// An index outside 0 to 2 gives null.
QSlider* ChannelMixerPanel::slider(int i) const
{
    QSlider* s[3] = {channelmixerRSlider_, channelmixerGSlider_, channelmixerBSlider_};
    return i >= 0 && i < 3 ? s[i] : nullptr;
}

KROTextFieldEx* ChannelMixerPanel::textField(int i) const
{
    KROTextFieldEx* f[3] = {channelmixerRText_, channelmixerGText_, channelmixerBText_};
    return i >= 0 && i < 3 ? f[i] : nullptr;
}

// Registers the limits for one input. validateValue clamps to them and initChannelmixer takes the
// slider ranges from them, so both follow the same -200 to 200.
void ChannelMixerPanel::setChannelmixerDef(const QString& key, double def)
{
    channelmixerValueDic_.insert(key, QVariantMap{{S("min"), QVariant(float(-200))},
                                                  {S("max"), QVariant(float(200))},
                                                  {S("default"), QVariant(float(def))}});
}

void ChannelMixerPanel::initChannelmixer()
{
    for (const char* key : kValueKeys)
        setChannelmixerDef(S(key), 0);
    setWindowTitle(localizedString(S("STR_MIXSER_TITLE")));
    channelmixerChannelLabel_->setText(localizedString(S("STR_MIXSER_LBL")));
    fillColourRows();
    channelmixerRLabel_->setText(localizedString(S("STR_MIXSER_RED")));
    channelmixerGLabel_->setText(localizedString(S("STR_MIXSER_GREEN")));
    channelmixerBLabel_->setText(localizedString(S("STR_MIXSER_BLUE")));
    channelmixerOkButton_->setText(localizedString(S("STR_MIXSER_OK_BTN")));
    channelmixerCancelButton_->setText(localizedString(S("STR_MIXSER_OK_CANCEL_BTN")));
    channelmixerMonochromeCheck_->setText(localizedString(S("STR_MIXSER_GRAY_CHK")));
    channelmixerChannelPopUp_->setCurrentIndex(0);
    for (int i = 0; i < 3; ++i) {
        const QVariantMap entry = channelmixerValueDic_.value(S(kValueKeys[i])).toMap();
        // Changing a range can move the slider's value and emit valueChanged; the blocker keeps
        // that from being taken as an edit.
        const QSignalBlocker block(slider(i));
        slider(i)->setRange(entry.value(S("min")).toInt(), entry.value(S("max")).toInt());
    }
    // Index 0 is the red row, shown at the first opening unless the mixer is monochrome.
    lastChannelIndex_ = 0;
    channelmixerMonochromeCheck_->setChecked(false);
}

// Row names travel as item data, so the translated captions never serve as keys. Refilling leaves
// red selected; callers that want another row set the index afterwards.
void ChannelMixerPanel::fillColourRows()
{
    const QSignalBlocker block(channelmixerChannelPopUp_);
    channelmixerChannelPopUp_->clear();
    channelmixerChannelPopUp_->addItem(localizedString(S("STR_MIXSER_CMB_RED")), S("red"));
    channelmixerChannelPopUp_->addItem(localizedString(S("STR_MIXSER_CMB_GREEN")), S("green"));
    channelmixerChannelPopUp_->addItem(localizedString(S("STR_MIXSER_CMB_BLUE")), S("blue"));
}

void ChannelMixerPanel::fillGrayRow()
{
    const QSignalBlocker block(channelmixerChannelPopUp_);
    channelmixerChannelPopUp_->clear();
    channelmixerChannelPopUp_->addItem(localizedString(S("STR_MIXSER_CMB_GRAY")), S("gray"));
    channelmixerChannelPopUp_->setCurrentIndex(0);
}

QString ChannelMixerPanel::selectedRow() const { return channelmixerChannelPopUp_->currentData().toString(); }

// Corrects the value in place instead of rejecting it, so the result is true in every case.
// Anything that isn't a number becomes 0, 250 becomes 200 and -300 becomes -200. A null pointer or
// unregistered key is left untouched.
bool ChannelMixerPanel::validateValue(QVariant* value, const QString& key) const
{
    if (!value || !channelmixerValueDic_.contains(key))
        return true;
    const QVariantMap entry = channelmixerValueDic_.value(key).toMap();
    bool isNumber = false;
    const double v = value->isValid() ? value->toDouble(&isNumber) : 0;
    if (!isNumber || v == 0)
        *value = QVariant(0);
    else if (v < entry.value(S("min")).toDouble())
        *value = entry.value(S("min"));
    else if (v > entry.value(S("max")).toDouble())
        *value = entry.value(S("max"));
    return true;
}

// Clamps, stores and then redraws all three inputs, not just this one. Text typed into another
// field but not yet committed is therefore replaced by its stored value.
void ChannelMixerPanel::setChannelmixerR(const QVariant& v)
{
    QVariant x = v;
    validateValue(&x, S("channelmixerR"));
    channelmixerR_ = x.toDouble();
    showValues();
}

void ChannelMixerPanel::setChannelmixerG(const QVariant& v)
{
    QVariant x = v;
    validateValue(&x, S("channelmixerG"));
    channelmixerG_ = x.toDouble();
    showValues();
}

void ChannelMixerPanel::setChannelmixerB(const QVariant& v)
{
    QVariant x = v;
    validateValue(&x, S("channelmixerB"));
    channelmixerB_ = x.toDouble();
    showValues();
}

void ChannelMixerPanel::setChannelmixerMono(bool mono)
{
    channelmixerMono_ = mono;
    // setChecked does not emit clicked, so the monochrome handler is not run from here.
    channelmixerMonochromeCheck_->setChecked(mono);
}

void ChannelMixerPanel::showValues()
{
    const double values[3] = {channelmixerR_, channelmixerG_, channelmixerB_};
    for (int i = 0; i < 3; ++i) {
        // Without the blocker, setting the slider would call takeSliderValue, which would write
        // the rounded position back over the exact value.
        const QSignalBlocker block(slider(i));
        // Sliders hold whole numbers only: 12.6 puts the slider at 13 while the field still reads
        // 12.6.
        slider(i)->setValue(int(std::lround(values[i])));
        textField(i)->setText(numberText(values[i]));
    }
}

void ChannelMixerPanel::takeSliderValue(int i)
{
    if (!bound_)
        return;
    const QVariant v(double(slider(i)->value()));
    if (i == 0)
        setChannelmixerR(v);
    else if (i == 1)
        setChannelmixerG(v);
    else
        setChannelmixerB(v);
    // showValues has already put the new number into the text field, which is where the commit
    // behind this call reads it from.
    channelmixerChangeValue();
}

// Parses all three fields before storing any, because each setter rewrites every field and would
// wipe out text not yet read. It also means that one bad field leaves all three values unchanged.
// An empty field counts as 0.
bool ChannelMixerPanel::commitEditing()
{
    double typed[3];
    for (int i = 0; i < 3; ++i) {
        const QString text = textField(i)->text().trimmed();
        bool ok = true;
        typed[i] = text.isEmpty() ? 0 : QLocale::c().toDouble(text, &ok);
        if (!ok)
            return false;
    }
    setChannelmixerR(typed[0]);
    setChannelmixerG(typed[1]);
    setChannelmixerB(typed[2]);
    return true;
}

// Loads a row from the mixer into the members and shows it without committing the fields first, so
// pending edits must be stored beforehand.
void ChannelMixerPanel::setBindChannelmixer(const QString& row)
{
    if (!effect_)
        return;
    const Channelmixer& m = effect_->channelmixer();
    const QStringList keys = rowKeys(row);
    if (!keys.isEmpty()) {
        channelmixerR_ = m.value(keys[0]);
        channelmixerG_ = m.value(keys[1]);
        channelmixerB_ = m.value(keys[2]);
    }
    channelmixerMono_ = m.channelmixerMonochrome;
    showValues();
}

// Writes the fields into the given row, which need not be the one selected in the list. On false
// the mixer has not been touched.
bool ChannelMixerPanel::setTempChannelmixer(const QString& row)
{
    if (!effect_ || !commitEditing())
        return false;
    Channelmixer& m = effect_->channelmixer();
    const QStringList keys = rowKeys(row);
    if (!keys.isEmpty()) {
        m.setValue(keys[0], channelmixerR_);
        m.setValue(keys[1], channelmixerG_);
        m.setValue(keys[2], channelmixerB_);
    }
    m.channelmixerMonochrome = channelmixerMono_;
    return true;
}

bool ChannelMixerPanel::prepareChannelmixerPanel()
{
    // The optional callback can refuse the opening, in which case nothing here has changed yet.
    if (!effect_ || (commitEffectEditing_ && !commitEffectEditing_()))
        return false;
    bound_ = true;
    if (effect_->channelmixer().channelmixerMonochrome) {
        channelmixerMonochromeCheck_->setChecked(true);
        fillGrayRow();
        channelmixerChannelPopUp_->setEnabled(false);
    } else {
        channelmixerMonochromeCheck_->setChecked(false);
        fillColourRows();
        // Returns to the row used last, as remembered by OK or by switching to monochrome.
        channelmixerChannelPopUp_->setCurrentIndex(int(lastChannelIndex_));
        channelmixerChannelPopUp_->setEnabled(true);
    }
    lastChannel_ = selectedRow();
    // Cancel restores from this copy, so it has to be taken before any edit reaches the mixer.
    tempChannelmixer_ = effect_->channelmixer().copy();
    setBindChannelmixer(lastChannel_);
    return true;
}

// Returns 1 after OK and 0 after Cancel, and also 0 when preparation fails and the dialog is not
// shown.
int ChannelMixerPanel::channelmixerPanel()
{
    if (!prepareChannelmixerPanel())
        return 0;
    return exec();
}

void ChannelMixerPanel::channelmixerChangeChannel()
{
    if (!bound_)
        return;
    // The row left behind keeps its coefficients in the mixer.
    setTempChannelmixer(lastChannel_);
    // Going from red to green, the fields are first stored under the red keys, and only then does
    // green become the current row and fill them.
    lastChannel_ = selectedRow();
    setBindChannelmixer(lastChannel_);
}

void ChannelMixerPanel::channelmixerChangeValue()
{
    if (!setTempChannelmixer(selectedRow()))
        return;
    Q_EMIT mixerChanged();
}

void ChannelMixerPanel::ChannelmixerChangeMonochrome()
{
    if (channelmixerMono_) {
        // Must be read before fillGrayRow replaces the list, as the gray list has only index 0.
        lastChannelIndex_ = channelmixerChannelPopUp_->currentIndex();
        fillGrayRow();
        channelmixerChannelPopUp_->setEnabled(false);
    } else {
        fillColourRows();
        channelmixerChannelPopUp_->setCurrentIndex(int(lastChannelIndex_));
        channelmixerChannelPopUp_->setEnabled(true);
    }
    // The list has already changed, but the fields still hold the old row, which lastChannel_
    // names. Ticking the box on green stores the green coefficients, then loads the gray ones. The
    // new flag must also reach the mixer here, since setBindChannelmixer reads it back from there.
    setTempChannelmixer(lastChannel_);
    lastChannel_ = selectedRow();
    setBindChannelmixer(lastChannel_);
    Q_EMIT mixerChanged();
}

void ChannelMixerPanel::channelmixerOK()
{
    // The snapshot exists only between preparation and OK or Cancel, so a repeated OK does
    // nothing.
    if (!tempChannelmixer_)
        return;
    // The shown row is stored first; a field holding no number keeps the sub-panel open.
    if (!setTempChannelmixer(selectedRow()))
        return;
    // Cleared only after the row is stored, so a refused OK leaves the controls working.
    bound_ = false;
    Q_EMIT mixerChanged();
    tempChannelmixer_.reset();
    Q_EMIT mixerAccepted();
    lastChannelIndex_ = channelmixerChannelPopUp_->currentIndex();
    QDialog::done(1);
    hide();
    Q_EMIT mixerChanged();
}

void ChannelMixerPanel::channelmixerCancel()
{
    // Unbinding first makes the control handlers ignore anything that arrives while the dialog
    // closes.
    bound_ = false;
    // Pasting into the effect's own mixer undoes the edits already applied live, and mixerRestored
    // is emitted once the old values are in place.
    if (tempChannelmixer_ && effect_)
        effect_->channelmixer().paste(*tempChannelmixer_);
    tempChannelmixer_.reset();
    QDialog::done(0);
    hide();
    Q_EMIT mixerRestored();
}

} // namespace lumora
