#pragma once

// The utility collection. Each area lives in its own header; KROUtils gathers them so callers
// write KROUtils::operation(...) whatever the area.
#include "foundation/utils/KROUtilsColor.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "foundation/utils/KROUtilsGeometry.h"
#include "foundation/utils/KROUtilsImage.h"
#include "foundation/utils/KROUtilsIni.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "foundation/utils/KROUtilsUnits.h"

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
