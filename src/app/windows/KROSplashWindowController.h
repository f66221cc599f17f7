#pragma once

#include <QImage>
#include <QWidget>

namespace lumora {

// The start-up picture: a borderless window above the others that takes no mouse events. The
// update checks hide it before they show their own windows.
class KROSplashWindowController : public QWidget {
    Q_OBJECT
public:
    static KROSplashWindowController& sharedInstance();
    static void releaseSharedInstance();

    explicit KROSplashWindowController(QWidget* parent = nullptr);

    // The shipped "splash" picture, or one the program draws when there is none.
    const QImage& splashImage() const { return splash_; }
    void orderOut() { hide(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage splash_;
};

} // namespace lumora
