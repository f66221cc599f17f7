#pragma once

namespace lumora {

struct KROUtilsFiles {
};

} // namespace lumora
