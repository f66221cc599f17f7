#pragma once

namespace lumora {

struct KROUtilsUnits {
};

} // namespace lumora
