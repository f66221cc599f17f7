#pragma once

#include "output/preview/PreviewStampImage.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <vector>

class QScrollArea;

namespace lumora {

class PreviewWindowController;

// One page at its printed size on this screen, scrolled by dragging it with the hand.
class PreviewRealSizeView : public QWidget {
    Q_OBJECT
public:
    PreviewRealSizeView(PreviewWindowController* controller, QScrollArea* scrollView, QWidget* parent = nullptr);

    // Loads the controller's current page and takes its size.
    void setRealImage();
    const std::vector<PreviewStampImage>& stamps() const { return _stampInfoDicArray; }
    bool isDown() const { return _isDown; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QImage _image;
    std::vector<PreviewStampImage> _stampInfoDicArray;
    PreviewWindowController* _controller = nullptr;
    QScrollArea* _scrollView = nullptr;
    bool _isDown = false;
    QPoint _lastGlobal;
};

} // namespace lumora
