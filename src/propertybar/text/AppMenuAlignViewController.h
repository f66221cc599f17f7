#pragma once

#include "propertybar/text/AppMenuSubPanel.h"

#include <QVariantMap>

namespace lumora {

class MouseOverButton;

// The alignment sub-panel: left (top), centre, right (bottom); exactly one is on. A click also
// posts "EXTENSIONMENUALIGNMSG" so the text pane's buttons follow.
class AppMenuAlignViewController : public AppMenuSubPanel {
    Q_OBJECT
public:
    explicit AppMenuAlignViewController(QObject* parent);

    void setAlignDataInfo(const QVariantMap& info);
    void setAlignAppendixMenuEditable(bool editable);
    void setLTAlign() { setAlign(0); }
    void setCenterAlign() { setAlign(1); }
    void setRBAlign() { setAlign(2); }
    void setAlign(int align);
    void SetTextDirection(bool vertical);
    void clickAlign(int align);
    MouseOverButton* button(int align) const { return buttons_[align]; }

    // The images of the three alignment buttons for a writing direction.
    static void setAlignImages(MouseOverButton* const buttons[3], bool vertical);

private:
    MouseOverButton* buttons_[3] = {};
};

} // namespace lumora
