#pragma once

#include "platform/gfx/ColorSpace.h"

#include <array>
#include <initializer_list>
#include <optional>

namespace lumora::gfx {

// A colour in a colour space: one component per channel of the space (0 to 1) and an alpha.
// A default-made colour has no space and is not valid.
class Color {
public:
    static constexpr int kMaxComponents = 4;

    Color() = default;
    // The components are taken as they are; missing ones read as 0, extra ones are dropped.
    Color(ColorSpacePtr space, std::initializer_list<double> components, double alpha = 1.0);
    static Color rgb(ColorSpacePtr space, double red, double green, double blue, double alpha = 1.0);

    bool isValid() const { return space_ != nullptr; }
    const ColorSpacePtr& colorSpace() const { return space_; }
    int componentCount() const { return space_ ? space_->componentCount() : 0; }
    double component(int index) const;
    double alpha() const { return alpha_; }

    // The colour matched into `space` (alpha kept), each component kept within 0 to 1. The same
    // profile gives the components back unchanged. Nothing when either side has no space or no
    // transform can be made.
    std::optional<Color> convertedTo(const ColorSpacePtr& space) const;

    friend bool operator==(const Color& a, const Color& b);

private:
    ColorSpacePtr space_;
    std::array<double, kMaxComponents> components_ = {};
    double alpha_ = 1.0;
};

} // namespace lumora::gfx
