/*
 * Keeps a page index inside a book of fixed length; move clamps its target and hands it to select,
 * which does the range check and the assignment.
 */
#include "output/preview/PreviewPageNavigator.h"

#include <algorithm>

namespace lumora {

PreviewPageNavigator::PreviewPageNavigator(int pageCount)
    : _pageCount(std::max(0, pageCount))
{
}

int PreviewPageNavigator::initialPage(int requested, int pageCount)
{
    return (requested > 0 && requested < pageCount) ? requested : 0;
}

bool PreviewPageNavigator::select(int index)
{
    if (index < 0 || index >= _pageCount)
        return false;
    const bool changed = index != _current;
    _current = index;
    return changed;
}

bool PreviewPageNavigator::move(Move move)
{
    if (_pageCount == 0)
        return false;
    switch (move) {
    case Move::Next:
        // On the last of 5 pages, min(5, 4) gives 4 again, so select reports no change.
        return select(std::min(_current + 1, _pageCount - 1));
    case Move::Previous:
        return select(std::max(_current - 1, 0));
    case Move::First:
        return select(0);
    case Move::Last:
        return select(_pageCount - 1);
    }
    return false;
}

} // namespace lumora
