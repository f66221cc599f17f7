#pragma once

#include <QSizeF>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace lumora {

class KROPageObject;

// The page strip of the preview window's page-list mode: every page of the book at once in a
// grid that fills the page-list area. The page strips live with the tab menus, which the output
// library cannot link, so the shell installs a factory and the window asks it for a strip.
class PreviewPageStrip {
public:
    virtual ~PreviewPageStrip() = default;

    // The strip's widget; the window takes it into its page-list place.
    virtual QWidget* stripWidget() = 0;
    // Computes the grid for the area and the page count (nothing for a count of 0 or less).
    virtual void setThumbnailSizePageCount(const QSizeF& area, qint64 pageCount) = 0;
    // One cell per page, each page drawn once at its cell's size.
    virtual void createPreviewThumbnail(const std::vector<KROPageObject*>& pages) = 0;
    // The selection becomes exactly that page.
    virtual void setSelectThumbnail(qint64 index) = 0;
    // The first selected page; -1 with nothing selected.
    virtual qint64 selectedPage() const = 0;
    // 1 next, 2 previous, 3 first, 4 last.
    virtual void selectPage(int move) = 0;
    // Lays the cells out again for the strip's present size.
    virtual void relayout() = 0;
    // Called when a click selects a page.
    virtual void setPageClickHandler(std::function<void(qint64)> handler) = 0;

    using Factory = std::function<std::unique_ptr<PreviewPageStrip>()>;
    // The shell's factory; none in a program without tab menus (the window then lists the pages
    // as plain icons).
    static void setFactory(Factory factory);
    static std::unique_ptr<PreviewPageStrip> create();
};

} // namespace lumora
