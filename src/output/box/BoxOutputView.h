#pragma once

#include "platform/gfx/Geometry.h"

#include <QImage>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

#include <vector>

namespace lumora {

// The drawing of the box-layout dialog: the page as a grey base, the box area's mount area in
// white and the image boxes at their angles.
class BoxOutputView : public QWidget {
    Q_OBJECT
public:
    struct BoxElement {
        gfx::Rect rect; // view coordinates (y down)
        double degree = 0;
    };

    explicit BoxOutputView(QWidget* parent = nullptr);

    // Lays out the template dictionary against the mount areas on a page of that pixel size.
    void calcDrawLocation(const QVariantMap& boxInfo, const QVariantList& boxMountArea, gfx::Size whiteBaseSize);
    bool hasOutputBox() const { return !_boxElementArray.empty(); }

    gfx::Rect whitebaseRect() const { return _whitebaseRect; }
    double ratio() const { return _ratio; }
    gfx::Rect boxMountRect() const { return _boxMountRect; }
    const std::vector<BoxElement>& boxElements() const { return _boxElementArray; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    gfx::Rect _whitebaseRect;
    double _ratio = 0;
    std::vector<BoxElement> _boxElementArray;
    QImage _boxImage;
    gfx::Rect _boxMountRect;
};

} // namespace lumora
