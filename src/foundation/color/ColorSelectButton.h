#pragma once

#include "foundation/color/RGBColor.h"
#include "platform/NotificationCenter.h"
#include "platform/gfx/ColorSpace.h"

#include <QAbstractButton>

#include <memory>

namespace lumora {

class ColorRGB;

// A colour swatch through which windows open the colour window. It keeps its own copy of the
// colour and follows the book's colour space from one "CreateNewAlbum" to the next.
class ColorSelectButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ColorSelectButton(QWidget* parent = nullptr);
    ~ColorSelectButton() override;

    void setSelectColorRGB(const ColorRGB& color);
    std::unique_ptr<ColorRGB> selectColorRGB() const;
    void setSelectRGBColor(RGBColor rgb);

    const gfx::ColorSpacePtr& workingColorSpace() const { return workingColorSpace_; }
    bool isInButton() const { return isInButton_; }
    bool isDown() const { return isDown_; }

    // Observer of "CreateNewAlbum": back to black, in the new book's colour space when it has one.
    void newAlbumCreated(const Notification& notification);

    QSize sizeHint() const override { return {40, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<ColorRGB> selectColorRGB_;
    gfx::ColorSpacePtr workingColorSpace_;
    bool isInButton_ = false;
    bool isDown_ = false;
    ObserverHandle albumObserver_;
};

} // namespace lumora
