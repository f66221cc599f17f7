#pragma once

#include <QWidget>

class QLabel;

namespace lumora {

// The registered store's address as a link; a mouse-up on the link text opens it in the browser
// when it is https (or http to a loopback host).
class StoresConfLinkView : public QWidget {
    Q_OBJECT
public:
    explicit StoresConfLinkView(QWidget* parent = nullptr);

    void addLink(const QString& url);
    void setURL(const QString& url) { url_ = url; }
    QString url() const { return url_; }
    QLabel* urlLink() const { return urlLink_; }
    // What a mouse-up at `point` does: true when the address was handed to the browser.
    bool clickAt(const QPoint& point);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* urlLink_ = nullptr;
    QString url_;
};

} // namespace lumora
