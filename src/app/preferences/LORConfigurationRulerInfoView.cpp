/*
 * Shows three stored switches as check boxes and writes them back on request. Loading copies the
 * stored values into the boxes, and clicking a box changes nothing outside the pane. Saving writes
 * all three and then posts notifications, so receivers that read the configuration find the new
 * values. Load before saving, or the boxes' unchecked start state would be stored.
 */
#include "app/preferences/LORConfigurationRulerInfoView.h"

#include "services/KROConfigurationData.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace lumora {

namespace {

// A key counts within its category: the ruler and guide keys belong to kDocumentWindowSetting, the
// relocation key to kBox.
constexpr long kRulerKey = 9;
constexpr long kGuideKey = 8;
constexpr long kRelocationKey = 3;

} // namespace

LORConfigurationRulerInfoView::LORConfigurationRulerInfoView(QWidget* parent) : QWidget(parent)
{
    subView_ = new QWidget(this);
    subView_->setObjectName(QStringLiteral("LORConfigurationRulerInfoSubView"));
    // The preferences window takes its size from this sub view, so another row of controls needs
    // more height here.
    subView_->setFixedSize(440, 120);
    auto* layout = new QVBoxLayout(subView_);
    layout->setContentsMargins(24, 16, 24, 16);
    ruler_ = new QCheckBox(localizedString(QStringLiteral("STR_OPTION_GENERAL_RULER")), subView_);
    guide_ = new QCheckBox(localizedString(QStringLiteral("STR_OPTION_GENERAL_GUIDELINE")), subView_);
    relocation_ = new QCheckBox(localizedString(QStringLiteral("STR_OPTION_GENERAL_RELOCATION")), subView_);
    layout->addWidget(ruler_);
    layout->addWidget(guide_);
    layout->addWidget(relocation_);
    layout->addStretch(1);
    setFixedSize(subView_->size());
}

void LORConfigurationRulerInfoView::loadRulerInfoViewData()
{
    const KROConfigurationData& data = KROConfigurationData::sharedInstance();
    ruler_->setChecked(data.configurationBoolData(KROConfigurationData::kDocumentWindowSetting, kRulerKey));
    guide_->setChecked(data.configurationBoolData(KROConfigurationData::kDocumentWindowSetting, kGuideKey));
    relocation_->setChecked(data.configurationBoolData(KROConfigurationData::kBox, kRelocationKey));
}

void LORConfigurationRulerInfoView::saveConfigurationData()
{
    KROConfigurationData& data = KROConfigurationData::sharedInstance();
    // The old value must be read before the writes below replace it, or the comparison for
    // kBox_Relocation would never find a change.
    const bool relocationBefore = data.configurationBoolData(KROConfigurationData::kBox, kRelocationKey);
    data.setConfigurationBoolData(ruler_->isChecked(), KROConfigurationData::kDocumentWindowSetting, kRulerKey);
    data.setConfigurationBoolData(guide_->isChecked(), KROConfigurationData::kDocumentWindowSetting, kGuideKey);
    data.setConfigurationBoolData(relocation_->isChecked(), KROConfigurationData::kBox, kRelocationKey);

    // kBox_Relocation says whether the switch changed, not how it stands: stored off and now
    // checked gives true, and so does stored on and now unchecked. The other entries are true on
    // every save.
    const QVariantMap info = {
        {QStringLiteral("kCategory_Box"),
         QVariantMap{{QStringLiteral("kBox_Relocation"), relocationBefore != relocation_->isChecked()},
                     {QStringLiteral("kBox_InterlockWithImages"), true},
                     {QStringLiteral("kBox_InterlockWithAspect"), true},
                     {QStringLiteral("kBox_IncludeSquare"), true},
                     {QStringLiteral("kBox_FixBox"), true}}},
        {QStringLiteral("kCategory_DocWndSetting"),
         QVariantMap{{QStringLiteral("kDocWndSetting_AutoFittingOfImageSize"), true},
                     {QStringLiteral("kDocWndSetting_NumberOfOpenedWindow"), true}}},
        {QStringLiteral("kCategory_AlbumSetting"), QVariantMap{{QStringLiteral("kAlbum_SaveMode"), true}}},
    };
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(QStringLiteral("changeValueFromOption"), QVariant::fromValue<QObject*>(subView_), info, subView_);
    // These three carry no value and go out on every save, changed or not. A receiver that merely
    // flipped its own state on them would drift away from the stored setting.
    center.post(QStringLiteral("ToggleRuler"));
    center.post(QStringLiteral("ToggleGuideLine"));
    center.post(QStringLiteral("ToggleAbsorbGuide"));
}

} // namespace lumora
