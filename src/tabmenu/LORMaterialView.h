#pragma once

#include "tabmenu/LORMenuView.h"

namespace lumora {

// What the four material panes (illustrations, die-cut masks, boards, design boards) share on the
// pane base: the category pop-up, an optional cancel button and the sort button on one tool-bar
// line, or two when they do not fit; the folder of the user's own files of the kind, made at
// load; and the favourites list listed again after its grid removed some.
class LORMaterialView : public LORMenuView {
    Q_OBJECT
public:
    static constexpr int kStartAdjustH = 28;
    static constexpr int kMarginR = 40;

    // Where the tool-bar controls go in a pane of that size (coordinates from the bottom left, as
    // the layout rule is given): one line while right margin plus the controls' widths (unrounded)
    // fit the pane's width, two otherwise. A zero cancel width means no cancel button.
    struct ToolBarLayout {
        int lineCount = 1;
        QPoint popup;
        QPoint cancel;
        QPoint sort;
    };
    static ToolBarLayout toolBarLayout(double paneWidth, double paneHeight, const QSizeF& popup, const QSizeF& cancel,
                                       const QSizeF& sort);

    // `ownFilesFolder` empty: the pane has no own files (design boards).
    LORMaterialView(LORTabMenuThumbnailView* grid, const QString& ownFilesFolder, bool withCancelButton,
                    QWidget* parent = nullptr);
    ~LORMaterialView() override;

    // Lays the tool bar out for the pane's size and remembers the line count.
    void setToolBarFrame();
    int lineCount() const { return _lineCount; }
    MouseOverButton* cancelButton() const { return _cancelButton; }
    void movedThumbnailSlider(KROSlider* slider) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The tool tips of the pop-up, cancel, size and sort controls (text keys).
    void setToolTipKeys(const char* category, const char* cancel, const char* size, const char* sort);
    virtual void cancelClicked() {}

private:
    QWidget* _toolView = nullptr;
    MouseOverButton* _cancelButton = nullptr;
    int _lineCount = 1;
    ObserverHandle favoriteObserver_;
};

} // namespace lumora
