#pragma once

#include <QWidget>

class QLabel;

namespace lumora {

// The upper block of the order form's body: its club explanation label is a link to the
// service's page "4303". Only the mouse-up counts, so a click that starts beside the label and
// ends on it opens the page.
class InputOrderInnerTopView : public QWidget {
    Q_OBJECT
public:
    explicit InputOrderInnerTopView(QWidget* parent = nullptr);
    void setClubLumoraExpLbl(QLabel* label);
    QLabel* clubLumoraExpLbl() const { return clubLumoraExpLbl_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* clubLumoraExpLbl_ = nullptr;
};

} // namespace lumora
