#pragma once

#include <QString>

#include <optional>

namespace lumora {

// The one way a name that comes from outside (user defaults, definition files, server replies,
// drag payloads) becomes part of a path. Absolute names, "..", empty and control-character
// components are refused; the joined path must stay inside `folder`.
// With `allowSubfolders` false only a single plain component is accepted.
std::optional<QString> safeJoinPath(const QString& folder, const QString& name,
                                    bool allowSubfolders = false);

} // namespace lumora
