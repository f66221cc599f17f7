#pragma once

#include <QPoint>
#include <QWidget>

namespace lumora {

class PreviewControlView;

// A borderless panel holding a navigation bar that the user can drag anywhere except above the
// top of the screen's visible area.
class PreviewControlWindow : public QWidget {
    Q_OBJECT
public:
    explicit PreviewControlWindow(QWidget* parent = nullptr);

    PreviewControlView* previewCtrlView() const { return _previewCtrlView; }
    // Where the panel goes when dragged to `wanted` (its top-left) on a screen whose visible area
    // starts at `visibleTop`.
    static QPoint clampedPosition(QPoint wanted, int visibleTop);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PreviewControlView* _previewCtrlView = nullptr;
    QPoint _initialLocation;
};

} // namespace lumora
