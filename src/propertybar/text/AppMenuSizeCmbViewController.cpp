/*
 * Offers the font size as an editable list and posts the size the user picks or types. Both ways
 * end in changedFontSize, which limits the value before posting it. Filling the list and limiting
 * a size are static and use no panel state, so they serve another size box as well.
 */
#include "propertybar/text/AppMenuSizeCmbViewController.h"

#include "foundation/AppServices.h"
#include "foundation/controls/KROAsciiConboBoxEx.h"
#include "platform/NotificationCenter.h"
#include "propertybar/LORMenuSupport.h"

#include <QLineEdit>

namespace lumora {

AppMenuSizeCmbViewController::AppMenuSizeCmbViewController(QObject* parent) : AppMenuSubPanel(parent)
{
    view()->setObjectName(QStringLiteral("AppMenuSizeCmbView"));
    view()->setFixedSize(78, 30);
    cmbSizeEx_ = new KROAsciiConboBoxEx(view());
    cmbSizeEx_->setObjectName(QStringLiteral("sizeBoxEx"));
    cmbSizeEx_->setGeometry(4, 2, 70, 26);
    // Has to run before the connections below, because a QComboBox has no line edit until
    // fillSizeList makes it editable.
    fillSizeList(cmbSizeEx_);
    connect(cmbSizeEx_, &QComboBox::activated, this, [this] { changedFontSize(); });
    connect(cmbSizeEx_->lineEdit(), &QLineEdit::returnPressed, this, [this] { changedFontSize(); });
}

void AppMenuSizeCmbViewController::fillSizeList(KROAsciiConboBoxEx* box)
{
    box->setEditable(true);
    box->setMaxVisibleItems(20);
    const AppServices* services = AppServices::instance();
    const QVariantMap sizes =
        services ? services->systemSettingKRODic().value(QStringLiteral("FONTSIZE")).toMap() : QVariantMap();
    // Without services or settings the count is 0 and no entry is added.
    const int count = sizes.value(QStringLiteral("FONTSIZECNT")).toInt();
    for (int i = 0; i < count; ++i)
        box->addItem(sizes.value(QStringLiteral("FONTSIZE%1").arg(i)).toString());
    const int selected = sizes.value(QStringLiteral("FONTSIZEDEFAULT")).toInt();
    // A missing default reads as 0 and selects the first entry; with a count of 10, a default of
    // 10 is out of range and skipped.
    if (selected >= 0 && count > selected)
        box->setCurrentIndex(selected);
}

double AppMenuSizeCmbViewController::clampedFontSize(double size, bool* clamped)
{
    // 5 gives 6 and 500 gives 400, both reported as changed; 6 and 400 themselves pass unchanged.
    const double result = size < 6 ? 6 : size > 400 ? 400 : size;
    if (clamped)
        *clamped = result != size;
    return result;
}

void AppMenuSizeCmbViewController::changedFontSize()
{
    bool clamped = false;
    const double size = clampedFontSize(LORMenuSupport::valueOfText(cmbSizeEx_->currentText()), &clamped);
    // A size within the limits stays as typed; otherwise the box shows the limit that is posted.
    if (clamped)
        cmbSizeEx_->setEditText(QString::number(size, 'f', 0));
    NotificationCenter::defaultCenter().post(QStringLiteral("EXTENSIONMENUFONTSIZE"), float(size), {}, this);
}

void AppMenuSizeCmbViewController::setSizeCmbDataInfo(const QVariantMap& info)
{
    cmbSizeEx_->setEditText(QString::number(info.value(QStringLiteral("AppMenuFontSize")).toDouble(), 'f', 0));
    if (info.value(QStringLiteral("AppMenuIsGrouped")).toBool())
        cmbSizeEx_->setEnabled(false);
}

void AppMenuSizeCmbViewController::setSizeCmbAppendixMenuEditable(bool editable) { cmbSizeEx_->setEnabled(editable); }

} // namespace lumora
