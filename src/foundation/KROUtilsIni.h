#pragma once

namespace lumora {

struct KROUtilsIni {
};

} // namespace lumora
