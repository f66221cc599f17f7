#pragma once

#include <QString>

class QScrollBar;

namespace lumora {

// What a tab-menu grid asks of the pane around it (the widget that holds the grid's scroll
// area). A grid without such a pane (a page strip, a test) simply skips these calls.
class LORThumbnailPaneHost {
public:
    virtual ~LORThumbnailPaneHost() = default;

    // The status line around a listing: "updating", then the item count.
    virtual void waitTumbnail() = 0;
    virtual void updateTumbnail() = 0;
    // Shows or hides the pane's own horizontal scroller for the grid's width.
    virtual void horizonScrollUpdate() = 0;
    // That scroller, its value from 0 to 1 (as a fraction of its range); null when none.
    virtual QScrollBar* scrollerHorizon() const = 0;
    // The pane's tab type 0 to 6.
    virtual qint64 viewType() const = 0;
    // The page file id of the page the pane follows; only the box-layout and design-board panes
    // follow one, the others answer "".
    virtual QString getPageFileId() const { return QStringLiteral(""); }
};

} // namespace lumora
