#include "effects/ImageEffectWindowController.h"

#include "effects/AngleTransformer.h"
#include "effects/GammaTransformer.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/color/ColorSelectButton.h"
#include "foundation/controls/KROSlider.h"
#include "foundation/controls/KROTextFieldEx.h"
#include "foundation/utils/KROUtilsColor.h"
#include "foundation/color/LORColorSelectWindowController.h"
#include "foundation/controls/Stepper.h"
#include "platform/Strings.h"

#include <QCheckBox>
#include <QCloseEvent>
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

namespace lumora {

// A kind's check box: a mixed box becomes on at the first click and has two states from then on.
class ImageEffectEffectCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override
    {
        setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
};

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }
QString tr_(const char* key) { return localizedString(QString::fromLatin1(key)); }

const QStringList& kindKeys(int kind)
{
    static const std::array<QStringList, 5> keys = {
        QStringList{S("dropShadowSize"), S("dropShadowRange"), S("dropShadowAlpha"), S("dropShadowSpread"),
                    S("dropShadowAngles")},
        QStringList{S("keylineColorR"), S("keylineColorG"), S("keylineColorB"), S("keyLineWidth")},
        QStringList{S("toneColorExposure"), S("toneColorGamma"), S("toneColorTone"), S("toneColorColor"),
                    S("toneColorBright"), S("toneColorContrust"), S("toneColorSharpe"), S("toneColorUnify")},
        QStringList{S("overlayColorR"), S("overlayColorG"), S("overlayColorB"), S("overlayApplyRate"),
                    S("overlayIsGradation"), S("overlayAngles"), S("overlayGradationRate"), S("overlayFadeinRate")},
        QStringList{S("invisibleApplyRate"), S("invisibleIsGradation"), S("invisibleAngles"),
                    S("invisibleGradationRate"), S("invisibleFadeinRate")},
    };
    return keys[size_t(kind)];
}

int64_t& stateOf(ImageEffect& e, int kind)
{
    switch (kind) {
    case ImageEffect::DropShadow: return e.isEnableDropShadow;
    case ImageEffect::KeyLine: return e.isEnableKeyLine;
    case ImageEffect::Tone: return e.isEnableTone;
    case ImageEffect::Overlay: return e.isEnableOverlay;
    default: return e.isEnableInvisible;
    }
}

bool canSetOf(const ImageEffect& e, int kind)
{
    switch (kind) {
    case ImageEffect::DropShadow: return e.canSetDropShadow;
    case ImageEffect::KeyLine: return e.canSetKeyLine;
    case ImageEffect::Tone: return e.canSetTone;
    case ImageEffect::Overlay: return e.canSetOverlay;
    default: return e.canSetInvisible;
    }
}

// Exact equality of a kind's values (a NaN differs from everything).
bool sameValues(const ImageEffect& a, const ImageEffect& b, int kind)
{
    for (const QString& key : kindKeys(kind))
        if (!(a.value(key) == b.value(key)))
            return false;
    if (kind == ImageEffect::Tone) {
        for (const QString& key : Channelmixer::coefficientKeys())
            if (!(a.channelmixer().value(key) == b.channelmixer().value(key)))
                return false;
        if (a.channelmixer().channelmixerMonochrome != b.channelmixer().channelmixerMonochrome)
            return false;
    }
    return true;
}

void copyKind(ImageEffect& to, const ImageEffect& from, int kind)
{
    for (const QString& key : kindKeys(kind))
        to.setValue(key, from.value(key));
    if (kind == ImageEffect::Tone)
        to.setChannelmixer(from.channelmixer().copyWithZone());
}

std::unique_ptr<ImageEffect>& saveEffectStorage()
{
    static std::unique_ptr<ImageEffect> saved;
    if (!saved)
        saved = std::make_unique<ImageEffect>(); // every kind at its defaults
    return saved;
}

ImageEffectWindowController::Hooks& defaultHooks()
{
    static ImageEffectWindowController::Hooks hooks;
    return hooks;
}

QString formatValue(double v) { return QLocale::c().toString(v, 'g', 6); }

} // namespace

void ImageEffectWindowController::setDefaultHooks(Hooks hooks) { defaultHooks() = std::move(hooks); }

ImageEffectWindowController::ImageEffectWindowController(const QString& windowNibName, QWidget* parent)
    : QDialog(parent), hooks_(defaultHooks())
{
    setObjectName(windowNibName);
    saveEffectStorage();
    buildWindow();
}

ImageEffectWindowController::~ImageEffectWindowController() = default;

void ImageEffectWindowController::setPresetListView(QWidget* list)
{
    constexpr int kListWidth = 170;
    if (!list)
        return;
    setFixedSize(600 + kListWidth, height());
    list->setParent(this);
    list->setGeometry(600, tabView_->y(), kListWidth - 10, tabView_->height());
    list->show();
}

void ImageEffectWindowController::setChannelmixerSummary(QWidget* summary)
{
    auto* mix = summary ? qobject_cast<QGridLayout*>(mixerBox_->layout()) : nullptr;
    if (!mix)
        return;
    for (QLabel* label : mixerBox_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        label->hide();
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
        button->setGeometry(12 + kind * 115, 10, 110, 26);
        button->setCheckable(true);
        button->setProperty("tag", kind);
        connect(button, &QPushButton::clicked, this, [this, button] { clickTabButton(button); });
        tabButtons_[size_t(kind)] = button;

        auto* box = new ImageEffectEffectCheckBox(this);
        box->setGeometry(16 + kind * 115, 40, 100, 20);
        box->setProperty("tag", kind);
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
    connect(saveButton_, &QPushButton::clicked, this, [this] {
        if (hooks_.clickSaveButton)
            hooks_.clickSaveButton(*this);
    });
}

void ImageEffectWindowController::addValueRow(QWidget* page, QGridLayout* grid, int kind, const QString& labelKey,
                                              const QString& key, const QString& unitKey, Shown shown,
                                              bool withStepper)
{
    const int line = grid->rowCount();
    auto* label = new QLabel(page);
    labels_.emplace_back(label, labelKey);
    grid->addWidget(label, line, 0);

    ValueRow row;
    row.key = key;
    row.kind = kind;
    row.sliderShown = shown;
    row.fieldShown = shown == Shown::Gamma ? Shown::Plain : shown;
    row.slider = new KROSlider(page);
    row.slider->setOrientation(Qt::Horizontal);
    row.slider->setMinimumWidth(220);
    grid->addWidget(row.slider, line, 1);
    row.field = new KROTextFieldEx(page);
    row.field->setFixedWidth(64);
    grid->addWidget(row.field, line, 2);
    if (withStepper) {
        row.stepper = new Stepper(page);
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

    KROSlider* slider = row.slider;
    KROTextFieldEx* field = row.field;
    Stepper* stepper = row.stepper;
    connect(slider, &KROSlider::moved, this, [this, slider] {
        if (const ValueRow* r = rowOf(slider)) {
            storeValue(*r, fromShown(r->sliderShown, slider->floatValue()));
            showRow(*r, true);
            actionControl(slider);
        }
    });
    connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });
    connect(field, &QLineEdit::editingFinished, this, [this, field] { effectChangeValue(field); });
    if (stepper)
        connect(stepper, &Stepper::stepped, this, [this, stepper] {
            if (const ValueRow* r = rowOf(stepper)) {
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
    box->setProperty("titleKey", titleKey);
    grid->addWidget(box, grid->rowCount(), 0, 1, 3);
    flags_.push_back({key, kind, box});
    connect(box, &QCheckBox::clicked, this, [this, box, key] {
        if (effect_)
            effect_->setValue(key, box->isChecked() ? 1 : 0);
        actionControl(box);
    });
}

QWidget* ImageEffectWindowController::buildPage(int kind)
{
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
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
        connect(keyLineWidthCombo_, &QComboBox::activated, this, [this] {
            bool ok = false;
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
            mix->addWidget(mixerButton_, 0, col);
            connect(mixerButton_, &QPushButton::clicked, this, [this] {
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
    outer->addStretch(1);
    return page;
}

// --- inputs -----------------------------------------------------------------------------------

void ImageEffectWindowController::setSloppySettingColor(const QString& path, std::shared_ptr<const ColorRGB> color)
{
    sloppyPath_ = path;
    sloppyColor_ = std::move(color);
}

void ImageEffectWindowController::setEffectArray(ImageEffectEntryList entries)
{
    effectArray_ = std::move(entries);
    if (effectArray_.size() == 1)
        usedSaveImageEffect();
}

// --- window set-up ----------------------------------------------------------------------------

void ImageEffectWindowController::showEvent(QShowEvent* event)
{
    loadWindow();
    QDialog::showEvent(event);
}

void ImageEffectWindowController::loadWindow()
{
    if (loaded_)
        return;
    loaded_ = true;
    if (!effect_)
        effect_ = std::make_shared<ImageEffect>();

    setWindowTitle(tr_("STR_EFFECT_TITLE"));
    for (int kind = 0; kind < 5; ++kind) {
        tabButtons_[size_t(kind)]->setText(kindLabel(kind));
        highlightTabButton(tabButtons_[size_t(kind)], false);
    }
    hideTabs();
    for (int kind = 0; kind < 5; ++kind) {
        const qint64 state = commonState(kind);
        if (state != -1)
            checkBoxes_[size_t(kind)]->setCheckState(state == 1 ? Qt::Checked : Qt::Unchecked);
    }
    if (selectTabIndex_ >= 0 && selectTabIndex_ < 5) {
        tabView_->setCurrentIndex(int(selectTabIndex_));
        for (int kind = 0; kind < 5; ++kind)
            if (checkBoxes_[size_t(kind)]->property("tag").toInt() == selectTabIndex_)
                highlightTabButton(tabButtons_[size_t(kind)], true);
    }
    for (int kind = 0; kind < 5; ++kind)
        tabView_->setTabText(kind, kindLabel(kind));
    okButton_->setText(tr_("STR_EFFECT_OK_BTN"));
    cancelButton_->setText(tr_("STR_EFFECT_CANCEL_BTN"));
    resetButton_->setText(tr_("STR_EFFECT_DS_RESET_BTN"));
    saveButton_->setText(tr_("STR_EFFECT_DS_SAVE_BTN"));
    initDropShadow();
    initKeyline();
    initTone();
    initOverlay();
    initInvisible();
    updateControlsFromEffect();
    if (hooks_.initTone)
        hooks_.initTone(*this);
    if (hooks_.setSaveList)
        hooks_.setSaveList(*this);
    cancelButton_->setFocus();
    oldTabLabel_ = selectedTabLabel();
}

void ImageEffectWindowController::initRanges(int kind)
{
    for (ValueRow& row : rows_) {
        if (row.kind != kind)
            continue;
        const QVariantMap entry = effect_->effectValueDic().value(row.key).toMap();
        const double min = entry.value(S("min")).toDouble(), max = entry.value(S("max")).toDouble();
        if (row.sliderShown == Shown::Gamma) {
            row.slider->setMinValue(-1.0);
            row.slider->setMaxValue(1.0);
        } else {
            row.slider->setMinValue(min);
            row.slider->setMaxValue(max);
        }
        if (row.stepper) {
            row.stepper->setMinValue(min);
            row.stepper->setMaxValue(max);
        }
    }
    for (auto& [label, key] : labels_)
        label->setText(localizedString(key));
    for (FlagBox& flag : flags_)
        flag.box->setText(localizedString(flag.box->property("titleKey").toString()));
}

void ImageEffectWindowController::initDropShadow() { initRanges(ImageEffect::DropShadow); }

void ImageEffectWindowController::initKeyline()
{
    initRanges(ImageEffect::KeyLine);
    keylineSwatch_->setSelectRGBColor(effect_->keylineColor);
    keyLineWidthCombo_->clear();
    keyLineWidthCombo_->addItems({S("6"), S("12")});
    keyLineWidthCombo_->setEditText(formatValue(effect_->keyLineWidth));
}

void ImageEffectWindowController::initTone()
{
    initRanges(ImageEffect::Tone);
    mixerBox_->setTitle(tr_("STR_EFFECT_CL_MIXER"));
    mixerButton_->setText(tr_("STR_EFFECT_CL_MIXER_BTN"));
}

void ImageEffectWindowController::initOverlay()
{
    initRanges(ImageEffect::Overlay);
    overlaySwatch_->setSelectRGBColor(effect_->overlayColor);
}

void ImageEffectWindowController::initInvisible() { initRanges(ImageEffect::Invisible); }

// Kinds that no entry allows lose their button and box; the later ones close up from the left.
void ImageEffectWindowController::hideTabs()
{
    for (int kind = 0; kind < 5; ++kind) {
        if (canSet(kind))
            continue;
        tabButtons_[size_t(kind)]->hide();
        checkBoxes_[size_t(kind)]->hide();
        for (int j = 4; j > kind; --j) {
            tabButtons_[size_t(j)]->move(tabButtons_[size_t(j - 1)]->pos());
            checkBoxes_[size_t(j)]->move(checkBoxes_[size_t(j - 1)]->pos());
        }
    }
}

void ImageEffectWindowController::highlightTabButton(QPushButton* button, bool on)
{
    button->setChecked(on);
    button->setStyleSheet(on ? S("QPushButton { color: white; font-weight: bold; font-size: 10pt;"
                                 " background-color: #d3d3d3; }")
                             : S("QPushButton { color: black; font-size: 10pt; text-align: left; }"));
}

QString ImageEffectWindowController::kindLabel(int kind)
{
    static const char* keys[5] = {"STR_EFFECT_DS", "STR_EFFECT_KL", "STR_EFFECT_CL", "STR_EFFECT_OL", "STR_EFFECT_TR"};
    return kind >= 0 && kind < 5 ? tr_(keys[kind]) : QString();
}

int ImageEffectWindowController::currentKind() const { return tabView_->currentIndex(); }

QString ImageEffectWindowController::selectedTabLabel() const { return tabView_->tabText(tabView_->currentIndex()); }

QCheckBox* ImageEffectWindowController::tabCheckBox(int kind) const { return checkBoxes_[size_t(kind)]; }

QCheckBox* ImageEffectWindowController::flagCheckBox(const QString& key) const
{
    for (const FlagBox& f : flags_)
        if (f.key == key)
            return f.box;
    return nullptr;
}

KROSlider* ImageEffectWindowController::slider(const QString& key) const
{
    for (const ValueRow& r : rows_)
        if (r.key == key)
            return r.slider;
    return nullptr;
}

KROTextFieldEx* ImageEffectWindowController::textField(const QString& key) const
{
    for (const ValueRow& r : rows_)
        if (r.key == key)
            return r.field;
    return nullptr;
}

Stepper* ImageEffectWindowController::stepper(const QString& key) const
{
    for (const ValueRow& r : rows_)
        if (r.key == key)
            return r.stepper;
    return nullptr;
}

// --- values and controls ----------------------------------------------------------------------

double ImageEffectWindowController::toShown(Shown shown, double v)
{
    switch (shown) {
    case Shown::Angle: return AngleTransformer::transformedValue(v);
    case Shown::Gamma: return GammaTransformer::transformedValue(v);
    default: return v;
    }
}

double ImageEffectWindowController::fromShown(Shown shown, double t)
{
    switch (shown) {
    case Shown::Angle: return AngleTransformer::reverseTransformedValue(t);
    case Shown::Gamma: return GammaTransformer::reverseTransformedValue(t);
    default: return t;
    }
}

const ImageEffectWindowController::ValueRow* ImageEffectWindowController::rowOf(const QObject* control) const
{
    if (!control)
        return nullptr;
    for (const ValueRow& r : rows_)
        if (r.slider == control || r.field == control || r.stepper == control)
            return &r;
    return nullptr;
}

// Values reach the record through its validation: clamped, angles folded.
void ImageEffectWindowController::storeValue(const ValueRow& row, double recordValue)
{
    if (!effect_)
        return;
    QVariant v(recordValue);
    effect_->validateValue(&v, row.key);
    effect_->setValue(row.key, v.toDouble());
}

void ImageEffectWindowController::showRow(const ValueRow& row, bool includingField)
{
    if (!effect_)
        return;
    const bool was = syncing_;
    syncing_ = true;
    const double v = effect_->value(row.key);
    row.slider->setFloatValue(float(toShown(row.sliderShown, v)));
    if (row.stepper)
        row.stepper->setDoubleValue(toShown(row.fieldShown, v));
    if (includingField)
        row.field->setText(formatValue(toShown(row.fieldShown, v)));
    if (row.key == QLatin1String("keyLineWidth") && keyLineWidthCombo_)
        keyLineWidthCombo_->setEditText(formatValue(v));
    syncing_ = was;
}

void ImageEffectWindowController::updateControlsFromEffect()
{
    if (!effect_)
        return;
    for (const ValueRow& row : rows_)
        showRow(row, true);
    for (const FlagBox& flag : flags_)
        flag.box->setChecked(effect_->value(flag.key) != 0);
    keylineSwatch_->setSelectRGBColor(effect_->keylineColor);
    overlaySwatch_->setSelectRGBColor(effect_->overlayColor);
    for (int kind = 0; kind < 5; ++kind) {
        QCheckBox* box = checkBoxes_[size_t(kind)];
        const int64_t state = stateOf(*effect_, kind);
        if (state == -1) {
            box->setTristate(true);
            box->setCheckState(Qt::PartiallyChecked);
        } else {
            box->setCheckState(state == 1 ? Qt::Checked : Qt::Unchecked);
        }
    }
}

bool ImageEffectWindowController::commitEditing()
{
    if (!effect_)
        return true;
    for (const ValueRow& row : rows_) {
        bool ok = false;
        const double shown = QLocale::c().toDouble(row.field->text().trimmed(), &ok);
        if (!ok)
            return false;
        storeValue(row, fromShown(row.fieldShown, shown));
    }
    for (const ValueRow& row : rows_)
        showRow(row, true);
    return true;
}

void ImageEffectWindowController::controlTextDidChange(KROTextFieldEx* field)
{
    if (const ValueRow* row = rowOf(field)) {
        bool ok = false;
        const double shown = QLocale::c().toDouble(field->text().trimmed(), &ok);
        if (ok) {
            storeValue(*row, fromShown(row->fieldShown, shown));
            showRow(*row, false); // the text being typed stays as it is
        }
    }
    clearPresetSelection();
    setTabCheckOnState(nullptr);
    postImageEffect();
}

void ImageEffectWindowController::effectChangeValue(QObject*)
{
    if (syncing_ || !commitEditing())
        return;
    clearPresetSelection();
}

void ImageEffectWindowController::clearPresetSelection()
{
    if (hooks_.clearPresetSelection)
        hooks_.clearPresetSelection(*this);
}

void ImageEffectWindowController::actionControl(QObject* sender)
{
    if (syncing_)
        return;
    if (sender && sender == flagCheckBox(S("toneColorUnify")) && hooks_.toneUnifySwap)
        hooks_.toneUnifySwap(*this);
    setTabCheckOnState(sender);
    postImageEffect();
}

// --- kinds over the entries -------------------------------------------------------------------

bool ImageEffectWindowController::canSet(int kind) const
{
    for (const ImageEffectEntry& entry : effectArray_)
        if (entry.imageEffect && canSetOf(*entry.imageEffect, kind))
            return true;
    return false;
}

qint64 ImageEffectWindowController::commonState(int kind)
{
    if (effectArray_.isEmpty() || !effectArray_.last().imageEffect)
        return effect_ ? stateOf(*effect_, kind) : 0;
    ImageEffect& reference = *effectArray_.last().imageEffect;
    const int64_t s = stateOf(reference, kind);
    bool mixed = false;
    for (qsizetype i = 0; i + 1 < effectArray_.size() && !mixed; ++i) {
        if (!effectArray_[i].imageEffect)
            continue;
        ImageEffect& other = *effectArray_[i].imageEffect;
        const int64_t t = stateOf(other, kind);
        if (s == 1 && t == 1)
            mixed = !sameValues(reference, other, kind);
        else if (t != s)
            mixed = true;
    }
    if (!mixed)
        return s;
    setMixed(kind);
    return -1;
}

void ImageEffectWindowController::setMixed(int kind)
{
    if (effect_)
        stateOf(*effect_, kind) = -1;
    QCheckBox* box = checkBoxes_[size_t(kind)];
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
}

// --- last-used effect -------------------------------------------------------------------------

void ImageEffectWindowController::setSaveEffect(const ImageEffect& effect)
{
    ImageEffect& saved = *saveEffectStorage();
    auto& source = const_cast<ImageEffect&>(effect);
    for (int kind = 0; kind < 5; ++kind)
        if (stateOf(source, kind) == 1)
            copyKind(saved, effect, kind);
}

const ImageEffect& ImageEffectWindowController::saveEffect() { return *saveEffectStorage(); }

void ImageEffectWindowController::usedSaveImageEffect()
{
    if (!effect_)
        return;
    const ImageEffect& saved = *saveEffectStorage();
    for (int kind = 0; kind < 5; ++kind)
        if (stateOf(*effect_, kind) == 0)
            copyKind(*effect_, saved, kind);
}

// --- actions ----------------------------------------------------------------------------------

void ImageEffectWindowController::setTabCheckOnState(QObject* sender)
{
    const int kind = currentKind();
    for (int k = 0; k < 5; ++k) {
        if (sender != checkBoxes_[size_t(k)])
            continue;
        checkBoxes_[size_t(k)]->setTristate(false);
        setSelectTabIndex(k);
        clickTabButton(tabButtons_[size_t(k)]);
        return;
    }
    if (!effect_ || kind < 0 || kind > 4)
        return;
    stateOf(*effect_, kind) = 1;
    checkBoxes_[size_t(kind)]->setCheckState(Qt::Checked);
}

void ImageEffectWindowController::postImageEffect()
{
    NotificationCenter::defaultCenter().post(S("ImageEffectNotification"), QVariant::fromValue(effectArray_),
                                             {{S("imageEffect"), QVariant::fromValue(effect_)}}, this);
}

void ImageEffectWindowController::clickTabButton(QPushButton* sender)
{
    if (!sender)
        return;
    if (isEditSaveListNow) {
        isEditTabChange = true;
        oldTabLabel_ = selectedTabLabel();
    } else {
        isEditTabChange = false;
    }
    if (!commitEditing())
        return;
    for (QPushButton* button : tabButtons_)
        highlightTabButton(button, false);
    tabView_->setCurrentIndex(sender->property("tag").toInt());
    highlightTabButton(sender, true);
    if (hooks_.setSaveList)
        hooks_.setSaveList(*this);
}

void ImageEffectWindowController::clickOkButton()
{
    if (!commitEditing())
        return;
    clearPresetSelection();
    done(kResultOK);
}

void ImageEffectWindowController::clickCancelButton()
{
    clearPresetSelection();
    done(kResultCancel);
}

void ImageEffectWindowController::reject() { clickCancelButton(); }

void ImageEffectWindowController::closeEvent(QCloseEvent* event)
{
    clickCancelButton();
    event->accept();
}

void ImageEffectWindowController::clickResetButton()
{
    if (!commitEditing() || !effect_)
        return;
    clearPresetSelection();
    switch (currentKind()) {
    case ImageEffect::DropShadow: effect_->setDefaultDropShadow(); break;
    case ImageEffect::KeyLine:
        effect_->setDefaultKeyline();
        keylineSwatch_->setSelectRGBColor(effect_->keylineColor);
        break;
    case ImageEffect::Tone:
        effect_->setDefaultToneColor();
        if (hooks_.resetTone)
            hooks_.resetTone(*this);
        break;
    case ImageEffect::Overlay:
        effect_->setDefaultOverlay();
        overlaySwatch_->setSelectRGBColor(effect_->overlayColor);
        break;
    case ImageEffect::Invisible: effect_->setDefaultInvisible(); break;
    default: break;
    }
    updateControlsFromEffect();
    postImageEffect();
}

ColorSelectButton* ImageEffectWindowController::swatchOf(int kind) const
{
    if (kind == ImageEffect::KeyLine)
        return keylineSwatch_;
    if (kind == ImageEffect::Overlay)
        return overlaySwatch_;
    return nullptr;
}

void ImageEffectWindowController::showColorSelectWindow(ColorSelectButton* /*swatch*/)
{
    if (!commitEditing() || !effect_)
        return;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    colorObserver_ = ObserverHandle(
        center, center.addObserver(S("ColorSelectNotification"),
                                   [this](const Notification& n) { notifySelectedColorChangedNotification(n); }));
    const int kind = currentKind();
    ColorSelectButton* shown = swatchOf(kind);
    if (!shown) {
        colorObserver_.reset();
        return;
    }
    const RGBColor kept = kind == ImageEffect::KeyLine ? effect_->keylineColor : effect_->overlayColor;
    const qint64 result = LORColorSelectWindowController::showColorSelectWindow(shown);
    RGBColor color = kept;
    if (result == LORColorSelectWindowController::kResultOK)
        color = KROUtilsColor::rgbColorFromColorRGB(*shown->selectColorRGB());
    else
        shown->setSelectColorRGB(*KROUtilsColor::colorRGBFromRGBColor(kept));
    if (kind == ImageEffect::KeyLine)
        effect_->setKeyLineColor(color);
    else
        effect_->setOverlayColor(color);
    clearPresetSelection();
    setTabCheckOnState(result == LORColorSelectWindowController::kResultOK ? shown : nullptr);
    postImageEffect();
    colorObserver_.reset();
}

void ImageEffectWindowController::notifySelectedColorChangedNotification(const Notification& notification)
{
    const int kind = currentKind();
    ColorSelectButton* shown = swatchOf(kind);
    auto* picked = qobject_cast<ColorRGB*>(notification.userInfo.value(S("SelectedColor")).value<QObject*>());
    if (!shown || !picked || !effect_)
        return;
    shown->setSelectColorRGB(*picked);
    const RGBColor color = KROUtilsColor::rgbColorFromColorRGB(*picked);
    if (kind == ImageEffect::KeyLine)
        effect_->setKeyLineColor(color);
    else
        effect_->setOverlayColor(color);
    clearPresetSelection();
    setTabCheckOnState(nullptr);
    postImageEffect();
}

RGBColor ImageEffectWindowController::convertNSColor(const QColor& color)
{
    return {quint16(color.redF() * 255), quint16(color.greenF() * 255), quint16(color.blueF() * 255)};
}

QColor ImageEffectWindowController::convertRGBColor(RGBColor rgb)
{
    return QColor::fromRgbF(float(rgb.red / 255.0), float(rgb.green / 255.0), float(rgb.blue / 255.0), 1.0f);
}

} // namespace lumora
