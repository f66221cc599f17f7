#pragma once

#include <QObject>

class QDialog;
class QLabel;
class QScrollBar;
class QTextEdit;
class QTimer;

namespace lumora {

// The about panel: the version, the rights notice and a slowly scrolling notice. One panel for
// the run; closing it only hides it.
class KROAboutPanelController : public QObject {
    Q_OBJECT
public:
    static constexpr int kScrollIntervalMs = 30;

    static KROAboutPanelController& sharedInstance();
    // Drops the shared panel (before the application object goes).
    static void releaseSharedInstance();

    KROAboutPanelController();
    ~KROAboutPanelController() override;

    void showPanel();
    void hidePanel();
    // When the panel is visible: back to the normal window level, above the other windows.
    void prepareAppResignActive();

    QDialog* panel() const { return panel_; }
    QTextEdit* textView() const { return text_; }
    QLabel* versionField() const { return version_; }
    bool isScrolling() const;
    const QTimer* scrollTimer() const { return timer_; }
    // One step of the scrolling: one point up, back to the top past the end.
    void scrollStep();
    int scrollOffset() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollBar* scrollBar() const;

    QDialog* panel_ = nullptr;
    QTextEdit* text_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* copyright_ = nullptr;
    QLabel* poweredBy_ = nullptr;
    QTimer* timer_ = nullptr;
};

} // namespace lumora
