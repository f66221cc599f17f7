#pragma once

namespace lumora {

struct KROUtilsGeometry {
};

} // namespace lumora
