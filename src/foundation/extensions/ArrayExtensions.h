#pragma once

#include <QList>

#include <algorithm>

namespace lumora {

// Operations added to mutable arrays.
struct ArrayExtensions {
    // Reverses the array in place.
    template <typename T>
    static void reverse(QList<T>& array)
    {
        std::reverse(array.begin(), array.end());
    }
};

} // namespace lumora
