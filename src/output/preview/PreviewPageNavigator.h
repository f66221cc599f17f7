#pragma once

namespace lumora {

// The current page of the preview and which of the four page buttons may be used there.
class PreviewPageNavigator {
public:
    enum class Move { Next = 1, Previous = 2, First = 3, Last = 4 };

    explicit PreviewPageNavigator(int pageCount = 0);

    // The page to open at: the requested one when it lies inside the book, otherwise the first.
    static int initialPage(int requested, int pageCount);

    int pageCount() const { return _pageCount; }
    int current() const { return _current; }
    // Moves to a page; an index outside the book leaves the current page as it is.
    bool select(int index);
    // Moves one step; stays put at either end. Returns whether the page changed.
    bool move(Move move);

    bool nextEnabled() const { return _current < _pageCount - 1; }
    bool lastEnabled() const { return nextEnabled(); }
    bool previousEnabled() const { return _pageCount > 0 && _current > 0; }
    bool firstEnabled() const { return previousEnabled(); }

private:
    int _pageCount = 0;
    int _current = 0;
};

} // namespace lumora
