#pragma once

#include <QString>

namespace lumora {

// The checks of a book that the output guidance dialog runs before PDF output.
class PreviewGuidanceBook {
public:
    virtual ~PreviewGuidanceBook() = default;
    // False with the first missing picture's path in `missingPath`.
    virtual bool existAllImageFilePath(QString* missingPath) const = 0;
    // Some object lies beyond the caution limits of enlargement.
    virtual bool isCautionObject() const = 0;
    // Every page was changed by the user.
    virtual bool isUserChanged() const = 0;
    // Some text uses a font the system does not have.
    virtual bool usingNotSystemFont() const = 0;
};

} // namespace lumora
