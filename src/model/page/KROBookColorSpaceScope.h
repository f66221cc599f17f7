#pragma once

#include "platform/gfx/ColorSpace.h"

namespace lumora {

// While one lives, the pages made on its thread share the book colour space it made once, in
// place of each reading the profile again: a book makes all its pages at one go.
class KROBookColorSpaceScope {
public:
    KROBookColorSpaceScope();
    ~KROBookColorSpaceScope();
    KROBookColorSpaceScope(const KROBookColorSpaceScope&) = delete;
    KROBookColorSpaceScope& operator=(const KROBookColorSpaceScope&) = delete;

    // The innermost scope living on this thread; nothing outside any.
    static const KROBookColorSpaceScope* current();
    const gfx::ColorSpacePtr& space() const { return space_; }
    const gfx::ColorSpacePtr& colorsSpace() const { return colorsSpace_; }
    bool fellBack() const { return fellBack_; }

private:
    gfx::ColorSpacePtr space_, colorsSpace_;
    bool fellBack_ = false;
    const KROBookColorSpaceScope* outer_ = nullptr;
};

} // namespace lumora
