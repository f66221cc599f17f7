#pragma once

#include "propertybar/text/AppMenuSubPanel.h"

#include <QVariantMap>

namespace lumora {

class MouseOverButton;

// The style sub-panel: bold, italic and underline, posting what the text pane's buttons post.
class AppMenuGroupViewController : public AppMenuSubPanel {
    Q_OBJECT
public:
    explicit AppMenuGroupViewController(QObject* parent);

    void setGroupDataInfo(const QVariantMap& info);
    void setGroupAppendixMenuEditable(bool editable);
    // 0 bold, 1 italic, 2 underline.
    void clickStyle(int which);
    MouseOverButton* button(int which) const { return buttons_[which]; }

private:
    MouseOverButton* buttons_[3] = {};
};

} // namespace lumora
