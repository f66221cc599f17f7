/*
 * Strips leading slashes so the path counts as relative, then joins it to the definition root; a
 * refused join yields an empty string.
 */
#include "foundation/utils/KRODefinitionPath.h"

#include "foundation/utils/KROUtilsPaths.h"
#include "platform/SafePath.h"

namespace lumora {

QString KRODefinitionPath::definitionFilePath(const QString& relative)
{
    QString name = relative;
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    return safeJoinPath(KROUtilsPaths::xmlRootFolderPath(), name, true).value_or(QString());
}

} // namespace lumora
