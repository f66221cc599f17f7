#pragma once

#include "tabmenu/LORMaterialView.h"

namespace lumora {

// The boards (tab 5) pane: the service's materials by category, the favourites and the user's own files
// (subfolders included); its cancel button removes the page's board ("CancelBoard" with the pane).
class LORBoardView : public LORMaterialView {
    Q_OBJECT
public:
    explicit LORBoardView(QWidget* parent = nullptr);
    ~LORBoardView() override;

    void cancelShape();

protected:
    void cancelClicked() override { cancelShape(); }
};

} // namespace lumora
