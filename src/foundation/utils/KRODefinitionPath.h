#pragma once

#include <QString>

namespace lumora {

// The one join of a path the book index or a step file gives (relative to the definition folder,
// with or without a leading "/") with the definition folder.
struct KRODefinitionPath {
    // Empty when the path is not a plain path inside the definition folder.
    static QString definitionFilePath(const QString& relative);
};

} // namespace lumora
