#pragma once

#include <QScrollArea>

namespace lumora {

// The order form's scroll view: every scroll of its contents posts "InnerViewScrolled" with the
// scroll view as sender, after the scroll is done.
class InputOrderScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit InputOrderScrollView(QWidget* parent = nullptr);

protected:
    void scrollContentsBy(int dx, int dy) override;
};

} // namespace lumora
