#pragma once

#include "tabmenu/LORMaterialView.h"

namespace lumora {

// The die-cut masks (tab 4) pane: the service's materials by category, the favourites and the user's own files
// (subfolders included); its cancel button removes the masks of the selected, unlocked picture boxes ("CancelKatanuki" with the selected items' files).
class LORKatanukiView : public LORMaterialView {
    Q_OBJECT
public:
    explicit LORKatanukiView(QWidget* parent = nullptr);
    ~LORKatanukiView() override;

    void cancelKatanuki();

protected:
    void cancelClicked() override { cancelKatanuki(); }
};

} // namespace lumora
