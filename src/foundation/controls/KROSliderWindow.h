#pragma once

#include <QPointer>
#include <QWidget>

namespace lumora {

// The borderless floating window of the magnifier slider. It is a pop-up: it stays above other
// windows, never becomes the main window and goes away as soon as it loses the focus (a click
// elsewhere), forgetting its own delegate.
class KROSliderWindow : public QWidget {
    Q_OBJECT
public:
    explicit KROSliderWindow(const QRect& contentRect);

    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    // Clears the window's delegate and hides the window.
    void resignKeyWindow();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QObject> delegate_;
};

} // namespace lumora
