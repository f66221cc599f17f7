#pragma once

#include "propertybar/text/AppMenuSubPanel.h"

#include <QVariantMap>

namespace lumora {

class KROAsciiConboBoxEx;

// The size sub-panel: the font size, limited to 6 to 400 points.
class AppMenuSizeCmbViewController : public AppMenuSubPanel {
    Q_OBJECT
public:
    explicit AppMenuSizeCmbViewController(QObject* parent);

    void setSizeCmbDataInfo(const QVariantMap& info);
    void setSizeCmbAppendixMenuEditable(bool editable);
    void changedFontSize();
    KROAsciiConboBoxEx* sizeBox() const { return cmbSizeEx_; }

    // The "FONTSIZE" list of the system settings into a size box, its default selected.
    static void fillSizeList(KROAsciiConboBoxEx* box);
    // Below 6 gives 6, above 400 gives 400; `clamped` says whether it changed.
    static double clampedFontSize(double size, bool* clamped);

private:
    KROAsciiConboBoxEx* cmbSizeEx_ = nullptr;
};

} // namespace lumora
