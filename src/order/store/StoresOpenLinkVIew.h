#pragma once

#include <QWidget>

class QLabel;

namespace lumora {

// The store form's two links: about the stores (the service page "4312") and the store terms
// ("4313"). Only the mouse-up counts.
class StoresOpenLinkVIew : public QWidget {
    Q_OBJECT
public:
    explicit StoresOpenLinkVIew(QWidget* parent = nullptr);
    QLabel* aboutStoresLink() const { return aboutStoresLink_; }
    QLabel* agreeLink() const { return agreeLink_; }
    // The page code a mouse-up at `point` opens; empty for none.
    QString linkAt(const QPoint& point) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* aboutStoresLink_ = nullptr;
    QLabel* agreeLink_ = nullptr;
};

} // namespace lumora
