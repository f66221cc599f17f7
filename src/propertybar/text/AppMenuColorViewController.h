#pragma once

#include "propertybar/text/AppMenuSubPanel.h"

#include <QVariantMap>

namespace lumora {

class ColorRGB;
class ColorSelectButton;

// The colour sub-panel: the text colour through the colour window. After OK it also posts
// "EXTENSIONMENUSELECTTEXTCOLORMSG" so the text pane's swatch follows.
class AppMenuColorViewController : public AppMenuSubPanel {
    Q_OBJECT
public:
    explicit AppMenuColorViewController(QObject* parent);

    void setColorDataInfo(const QVariantMap& info);
    void setColorAppendixMenuEditable(bool editable);
    void setSelectColorRGB(const ColorRGB& color);
    void clickColorEx();
    ColorSelectButton* colorButton() const { return btnColorEx_; }

private:
    ColorSelectButton* btnColorEx_ = nullptr;
};

} // namespace lumora
