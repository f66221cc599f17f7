#pragma once

#include "output/preview/PreviewStampImage.h"
#include "platform/gfx/Geometry.h"

#include <QImage>
#include <QWidget>

#include <vector>

namespace lumora {

class PreviewWindowController;

// One finished page fitted to the view, with its preview stamps, on black.
class PreviewImageView : public QWidget {
    Q_OBJECT
public:
    PreviewImageView(PreviewWindowController* controller, QWidget* parent = nullptr);

    // Loads the controller's current page.
    void setImage();
    gfx::Rect drawRect() const { return _drawRect; }
    const std::vector<PreviewStampImage>& stamps() const { return _stampInfoDicArray; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage _image;
    std::vector<PreviewStampImage> _stampInfoDicArray;
    gfx::Rect _drawRect;
    PreviewWindowController* _controller = nullptr;
};

} // namespace lumora
