#pragma once

namespace lumora {

struct KROUtilsColor {
};

} // namespace lumora
