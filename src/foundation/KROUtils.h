#pragma once

// The utility collection. Each area lives in its own header; KROUtils gathers them so callers
// write KROUtils::operation(...) whatever the area.
#include "foundation/KROUtilsColor.h"
#include "foundation/KROUtilsFiles.h"
#include "foundation/KROUtilsGeometry.h"
#include "foundation/KROUtilsImage.h"
#include "foundation/KROUtilsIni.h"
#include "foundation/KROUtilsPaths.h"
#include "foundation/KROUtilsUnits.h"

namespace lumora {

struct KROUtils : KROUtilsPaths,
                  KROUtilsUnits,
                  KROUtilsImage,
                  KROUtilsColor,
                  KROUtilsGeometry,
                  KROUtilsIni,
                  KROUtilsFiles {
};

} // namespace lumora
