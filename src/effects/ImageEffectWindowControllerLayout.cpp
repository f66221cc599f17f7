/*
 * Builds the controls of the effect dialog and wires their signals to the actions. Each page is a
 * grid with the columns label, slider, field, stepper and unit, filled row by row; rows, flags and
 * labels are also recorded in lists that the rest of the class uses to find controls and to set
 * texts later. An edit by slider or stepper goes into the working record first, then back to the
 * row's controls, and then to actionControl. Column widths are evened out in a later step, once
 * the texts are set.
 */
#include "effects/ImageEffectWindowController.h"

#include "effects/ImageEffectEffectCheckBox.h"
#include "effects/ImageEffectWindowControllerSupport.h"
#include "foundation/color/ColorSelectButton.h"
#include "foundation/controls/KROSlider.h"
#include "foundation/controls/KROTextFieldEx.h"
#include "foundation/controls/Stepper.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace lumora {

using effectpanel::S;
using effectpanel::stateOf;

// Widens the window from 600 to 770 pixels and puts the list at x 600, 160 wide, level with the
// tab pages, which leaves a margin of 10. A null list changes nothing.
void ImageEffectWindowController::setPresetListView(QWidget* list)
{
    constexpr int kListWidth = 170;
    if (!list)
        return;
    setFixedSize(600 + kListWidth, height());
    // setParent hides the widget and moves it to the corner of its new parent, so geometry and
    // show have to follow it.
    list->setParent(this);
    list->setGeometry(600, tabView_->y(), kListWidth - 10, tabView_->height());
    list->show();
}

void ImageEffectWindowController::setChannelmixerSummary(QWidget* summary)
{
    auto* mix = summary ? qobject_cast<QGridLayout*>(mixerBox_->layout()) : nullptr;
    if (!mix)
        return;
    // Runs before the summary becomes a child of the box, since a summary that is itself a QLabel
    // would otherwise be hidden as well.
    for (QLabel* label : mixerBox_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        label->hide();
    // The button leaves row 0 first; it then sits in row 1 beside the summary, which takes columns
    // 0 to 2.
    mix->removeWidget(mixerButton_);
    summary->setParent(mixerBox_);
    mix->addWidget(summary, 1, 0, 1, 3);
    mix->addWidget(mixerButton_, 1, 3, Qt::AlignBottom);
}

// --- window layout ----------------------------------------------------------------------------

void ImageEffectWindowController::buildWindow()
{
    setFixedSize(600, 520);
    for (int kind = 0; kind < 5; ++kind) {
        auto* button = new QPushButton(this);
        // The buttons stand 115 apart: the first starts at 12, the last at 472 and ends at 582,
        // inside the window's 600.
        button->setGeometry(12 + kind * 115, 10, 110, 26);
        button->setCheckable(true);
        button->setProperty("tag", kind);
        connect(button, &QPushButton::clicked, this, [this, button] { clickTabButton(button); });
        tabButtons_[size_t(kind)] = button;

        auto* box = new ImageEffectEffectCheckBox(this);
        box->setGeometry(16 + kind * 115, 40, 100, 20);
        box->setProperty("tag", kind);
        // clicked comes from the user and not from setCheckState, so setting the box in code does
        // not write back. The state is stored here, before actionControl, because
        // setTabCheckOnState only changes the tab when one of these boxes is the sender.
        connect(box, &QCheckBox::clicked, this, [this, box, kind] {
            if (effect_)
                stateOf(*effect_, kind) = box->checkState() == Qt::Checked ? 1 : 0;
            actionControl(box);
        });
        checkBoxes_[size_t(kind)] = box;
    }

    tabView_ = new QTabWidget(this);
    tabView_->setGeometry(10, 66, 580, 390);
    tabView_->tabBar()->hide();
    // Page order must stay the kind order, as currentKind returns the tab index.
    for (int kind = 0; kind < 5; ++kind)
        tabView_->addTab(buildPage(kind), QString());

    resetButton_ = new QPushButton(this);
    resetButton_->setGeometry(12, 474, 100, 28);
    saveButton_ = new QPushButton(this);
    saveButton_->setGeometry(118, 474, 100, 28);
    cancelButton_ = new QPushButton(this);
    cancelButton_->setGeometry(390, 474, 95, 28);
    okButton_ = new QPushButton(this);
    okButton_->setGeometry(492, 474, 95, 28);
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, [this] { clickOkButton(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { clickCancelButton(); });
    connect(resetButton_, &QPushButton::clicked, this, [this] { clickResetButton(); });
    // The hook is looked up at the click, so setHooks still works after the window is built.
    connect(saveButton_, &QPushButton::clicked, this, [this] {
        if (hooks_.clickSaveButton)
            hooks_.clickSaveButton(*this);
    });
}

void ImageEffectWindowController::addValueRow(QWidget* page, QGridLayout* grid, int kind, const QString& labelKey,
                                              const QString& key, const QString& unitKey, Shown shown,
                                              bool withStepper)
{
    // An empty QGridLayout already counts one row, so the first value row lands in row 1, also on
    // pages that put a colour swatch in row 0.
    const int line = grid->rowCount();
    auto* label = new QLabel(page);
    labels_.emplace_back(label, labelKey);
    grid->addWidget(label, line, 0);

    ValueRow row;
    row.key = key;
    row.kind = kind;
    row.sliderShown = shown;
    // Only gamma shows two scales: log10 on the slider and the plain value, with one decimal, in
    // the field.
    row.fieldShown = shown == Shown::Gamma ? Shown::Plain : shown;
    row.decimals = shown == Shown::Gamma ? 1 : 0;
    row.slider = new KROSlider(page);
    row.slider->setOrientation(Qt::Horizontal);
    row.slider->setMinimumWidth(220);
    // Keys and clicks step in the field's units; the gamma slider runs on log10 of the value.
    const Shown sliderShown = row.sliderShown, fieldShown = row.fieldShown;
    // Plain and angle rows use one scale for both controls and step by 1. For gamma the step is
    // 0.1 in the field, so from 1.0 to 1.1 the slider goes from 0 to about 0.041, and the two
    // functions convert between the scales.
    if (sliderShown == fieldShown)
        row.slider->setDisplayStep(1.0);
    else
        row.slider->setDisplayStep(
            0.1, [=](double t) { return toShown(fieldShown, fromShown(sliderShown, t)); },
            [=](double v) { return toShown(sliderShown, fromShown(fieldShown, v)); });
    grid->addWidget(row.slider, line, 1);
    row.field = new KROTextFieldEx(page);
    row.field->setFixedWidth(64);
    grid->addWidget(row.field, line, 2);
    if (withStepper) {
        row.stepper = new Stepper(page);
        // The stepper stops at its limits and does not jump from the maximum to the minimum.
        row.stepper->setValueWraps(false);
        if (shown == Shown::Gamma)
            row.stepper->setIncrement(0.1);
        grid->addWidget(row.stepper, line, 3);
    }
    if (!unitKey.isEmpty()) {
        auto* unit = new QLabel(page);
        labels_.emplace_back(unit, unitKey);
        grid->addWidget(unit, line, 4);
    }
    rows_.push_back(row);

    // rows_ may move its elements when later rows are added, so the handlers keep the control's
    // pointer and look the row up with rowOf each time; a reference to the row would go stale.
    KROSlider* slider = row.slider;
    KROTextFieldEx* field = row.field;
    Stepper* stepper = row.stepper;
    connect(slider, &KROSlider::moved, this, [this, slider] {
        if (const ValueRow* r = rowOf(slider)) {
            storeValue(*r, sliderRecordValue(*r));
            showRow(*r, true);
            actionControl(slider);
        }
    });
    // textEdited is not emitted by setText, so filling the field from code does not count as
    // typing. editingFinished follows on Enter or when the focus leaves.
    connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });
    connect(field, &QLineEdit::editingFinished, this, [this, field] { effectChangeValue(field); });
    if (stepper)
        connect(stepper, &Stepper::stepped, this, [this, stepper] {
            if (const ValueRow* r = rowOf(stepper)) {
                // The stepper counts in the field's units, so a gamma step converts with
                // fieldShown and not with the slider's log scale.
                storeValue(*r, fromShown(r->fieldShown, stepper->doubleValue()));
                showRow(*r, true);
                actionControl(stepper);
            }
        });
}

void ImageEffectWindowController::addFlagRow(QWidget* page, QGridLayout* grid, int kind, const QString& titleKey,
                                             const QString& key)
{
    auto* box = new QCheckBox(page);
    // initRanges later turns this key into the box's text.
    box->setProperty("titleKey", titleKey);
    grid->addWidget(box, grid->rowCount(), 0, 1, 3);
    flags_.push_back({key, kind, box});
    connect(box, &QCheckBox::clicked, this, [this, box, key] {
        if (effect_)
            effect_->setValue(key, box->isChecked() ? 1 : 0);
        actionControl(box);
    });
}

// The grid has to stay the first item of the outer layout, because alignColumnsAcrossTabs looks
// for it there. The page has no parent until addTab takes it over.
QWidget* ImageEffectWindowController::buildPage(int kind)
{
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    // These are text keys, not texts; a row given {} instead gets no unit label.
    const QString percent = S("STR_EFFECT_UNIT_PERCENT_LBL");
    const QString degree = S("STR_EFFECT_UNIT_DEGREE_LBL");
    switch (kind) {
    case ImageEffect::DropShadow:
        addValueRow(page, grid, kind, S("STR_EFFECT_DS_SIZE"), S("dropShadowSize"), {}, Shown::Plain, true);
        addValueRow(page, grid, kind, S("STR_EFFECT_DS_DISTANCE"), S("dropShadowRange"), {}, Shown::Plain, true);
        addValueRow(page, grid, kind, S("STR_EFFECT_DS_TRANSPARENT"), S("dropShadowAlpha"), percent, Shown::Plain, true);
        addValueRow(page, grid, kind, S("STR_EFFECT_DS_DIFFUSE"), S("dropShadowSpread"), {}, Shown::Plain, true);
        addValueRow(page, grid, kind, S("STR_EFFECT_DS_ANGLE"), S("dropShadowAngles"), degree, Shown::Angle, true);
        break;
    case ImageEffect::KeyLine: {
        auto* label = new QLabel(page);
        labels_.emplace_back(label, S("STR_EFFECT_KL_COLOR"));
        keylineSwatch_ = new ColorSelectButton(page);
        keylineSwatch_->setFixedSize(48, 26);
        grid->addWidget(label, 0, 0);
        grid->addWidget(keylineSwatch_, 0, 1, Qt::AlignLeft);
        connect(keylineSwatch_, &QAbstractButton::clicked, this, [this] { showColorSelectWindow(keylineSwatch_); });
        addValueRow(page, grid, kind, S("STR_EFFECT_KL_LINE_WIDTH"), S("keyLineWidth"),
                    S("STR_EFFECT_KL_LINE_WIDTH_PX_LBL"), Shown::Plain, true);
        keyLineWidthCombo_ = new QComboBox(page);
        keyLineWidthCombo_->setEditable(true);
        keyLineWidthCombo_->setFixedWidth(80);
        grid->addWidget(keyLineWidthCombo_, grid->rowCount(), 2, 1, 2);
        // activated is sent for a user's choice only, so filling the box in initKeyline stores
        // nothing.
        connect(keyLineWidthCombo_, &QComboBox::activated, this, [this] {
            bool ok = false;
            // The C locale reads a point as the decimal mark whatever the system language: 12.5 is
            // taken, while abc leaves ok false and the width as it was.
            const double v = QLocale::c().toDouble(keyLineWidthCombo_->currentText().trimmed(), &ok);
            if (ok)
                if (const ValueRow* r = rowOf(textField(S("keyLineWidth")))) {
                    storeValue(*r, v);
                    showRow(*r, true);
                }
            clearPresetSelection();
            setTabCheckOnState(nullptr);
            postImageEffect();
        });
        break;
    }
    case ImageEffect::Tone:
        addValueRow(page, grid, kind, S("STR_EFFECT_CL_EXPOSURE"), S("toneColorExposure"), {}, Shown::Plain, true);
        addValueRow(page, grid, kind, S("STR_EFFECT_CL_GAMMA"), S("toneColorGamma"), {}, Shown::Gamma, true);
        addValueRow(page, grid, kind, S("STR_EFFECT_CL_CHROMA"), S("toneColorColor"), {}, Shown::Plain, true);
        addValueRow(page, grid, kind, S("STR_EFFECT_CL_BRIGHTNESS"), S("toneColorBright"), {}, Shown::Plain, true);
        addValueRow(page, grid, kind, S("STR_EFFECT_CL_CONTRAST"), S("toneColorContrust"), {}, Shown::Plain, true);
        addValueRow(page, grid, kind, S("STR_EFFECT_CL_HUE"), S("toneColorTone"), {}, Shown::Plain, true);
        addValueRow(page, grid, kind, S("STR_EFFECT_CL_SHAPNESS"), S("toneColorSharpe"), {}, Shown::Plain, true);
        addFlagRow(page, grid, kind, S("STR_EFFECT_CL_UNION_"), S("toneColorUnify"));
        {
            // The channel-mixer summary; the sub-panel behind its button comes through the hooks.
            mixerBox_ = new QGroupBox(page);
            auto* mix = new QGridLayout(mixerBox_);
            int col = 0;
            for (const char* key : {"STR_EFFECT_CL_MIXER_RED_LBL", "STR_EFFECT_CL_MIXER_GREEN_LBL",
                                    "STR_EFFECT_CL_MIXER_BLUE_LBL"}) {
                auto* l = new QLabel(mixerBox_);
                labels_.emplace_back(l, S(key));
                mix->addWidget(l, 0, col++);
            }
            mixerButton_ = new QPushButton(mixerBox_);
            // col is 3 after the three labels; setChannelmixerSummary uses the same column when it
            // moves the button down a row.
            mix->addWidget(mixerButton_, 0, col);
            connect(mixerButton_, &QPushButton::clicked, this, [this] {
                // A text that cannot become a value keeps the sub-panel closed.
                if (!commitEditing())
                    return;
                if (hooks_.channelmixerPanel)
                    hooks_.channelmixerPanel(*this);
            });
            grid->addWidget(mixerBox_, grid->rowCount(), 0, 1, 5);
            auto* credit = new QLabel(page);
            labels_.emplace_back(credit, S("STR_EFFECT_CL_POWERED_BY_LBL"));
            grid->addWidget(credit, grid->rowCount(), 0, 1, 5);
        }
        break;
    case ImageEffect::Overlay: {
        auto* label = new QLabel(page);
        labels_.emplace_back(label, S("STR_EFFECT_OL_COLOR"));
        overlaySwatch_ = new ColorSelectButton(page);
        overlaySwatch_->setFixedSize(48, 26);
        grid->addWidget(label, 0, 0);
        grid->addWidget(overlaySwatch_, 0, 1, Qt::AlignLeft);
        connect(overlaySwatch_, &QAbstractButton::clicked, this, [this] { showColorSelectWindow(overlaySwatch_); });
        addValueRow(page, grid, kind, S("STR_EFFECT_OL_APPLIED_RATIO"), S("overlayApplyRate"), percent, Shown::Plain, true);
        addFlagRow(page, grid, kind, S("STR_EFFECT_OL_GRADATION_CHK"), S("overlayIsGradation"));
        addValueRow(page, grid, kind, S("STR_EFFECT_OL_ANGLE"), S("overlayAngles"), degree, Shown::Angle, true);
        addValueRow(page, grid, kind, S("STR_EFFECT_OL_GRADATION"), S("overlayGradationRate"), percent, Shown::Plain, true);
        addValueRow(page, grid, kind, S("STR_EFFECT_OL_FADE_IN"), S("overlayFadeinRate"), {}, Shown::Plain, false);
        break;
    }
    default:
        addValueRow(page, grid, kind, S("STR_EFFECT_TR_TRANSPARENT"), S("invisibleApplyRate"), percent, Shown::Plain, true);
        addFlagRow(page, grid, kind, S("STR_EFFECT_TR_GRADATION_CHK"), S("invisibleIsGradation"));
        addValueRow(page, grid, kind, S("STR_EFFECT_TR_ANGLE"), S("invisibleAngles"), degree, Shown::Angle, true);
        addValueRow(page, grid, kind, S("STR_EFFECT_TR_GRADATION"), S("invisibleGradationRate"), percent, Shown::Plain, true);
        addValueRow(page, grid, kind, S("STR_EFFECT_TR_FADE_IN"), S("invisibleFadeinRate"), {}, Shown::Plain, false);
        break;
    }
    // Takes up the spare height, so the rows stay together at the top.
    outer->addStretch(1);
    return page;
}

// Must run after the texts are set, because a label's width comes from its text. Column 1 is left
// out: with the other four equal on each tab, the slider column gets the same remaining width.
// Label columns of 80, 130 and 95 would all become 130.
void ImageEffectWindowController::alignColumnsAcrossTabs()
{
    std::vector<QGridLayout*> grids;
    for (int i = 0; i < tabView_->count(); ++i) {
        QLayout* outer = tabView_->widget(i)->layout();
        if (auto* grid = outer && outer->count() > 0 ? qobject_cast<QGridLayout*>(outer->itemAt(0)->layout()) : nullptr)
            grids.push_back(grid);
    }
    for (const int column : {0, 2, 3, 4}) {
        int widest = 0;
        for (QGridLayout* grid : grids)
            for (int i = 0; i < grid->count(); ++i) {
                int row = 0, col = 0, rowSpan = 0, colSpan = 0;
                grid->getItemPosition(i, &row, &col, &rowSpan, &colSpan);
                QLayoutItem* item = grid->itemAt(i);
                // Items over several columns (check boxes, the mixer box) set no column's width.
                if (col == column && colSpan == 1 && item->widget())
                    widest = std::max(widest, item->sizeHint().width());
            }
        // A tab without unit labels still reserves that column, or its sliders would end further
        // right than on the other tabs.
        for (QGridLayout* grid : grids)
            grid->setColumnMinimumWidth(column, widest);
    }
}

} // namespace lumora
