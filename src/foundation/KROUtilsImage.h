#pragma once

namespace lumora {

struct KROUtilsImage {
};

} // namespace lumora
