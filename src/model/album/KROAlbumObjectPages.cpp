/*
 * Spreads album-wide questions and commands over the page objects, which hold the state
 * themselves. Questions go through anyPage or everyPage and stop at the first page that settles
 * the answer. Commands loop over every page in array order and report no result.
 */
#include "model/album/KROAlbumObject.h"

#include "foundation/AppServices.h"

#include <algorithm>

namespace lumora {

namespace {

// False for an album without pages. Pages after the first match are not asked, so a test must not
// depend on visiting all of them.
template <typename Pages, typename Test>
bool anyPage(const Pages& pages, Test test)
{
    return std::any_of(pages.begin(), pages.end(), [&](const std::unique_ptr<KROPageObject>& p) { return test(*p); });
}

// True for an album without pages, so isUserChanged, isAllFixedBox and existAllImageFilePath all
// say yes when there is nothing to check.
template <typename Pages, typename Test>
bool everyPage(const Pages& pages, Test test)
{
    return std::all_of(pages.begin(), pages.end(), [&](const std::unique_ptr<KROPageObject>& p) { return test(*p); });
}

} // namespace

// --- edit flags over all pages ---

void KROAlbumObject::setEditedFlag()
{
    for (const std::unique_ptr<KROPageObject>& page : _pageObjectArray) {
        page->setEditFlag();
        page->setProofBookEditFlag();
    }
}

void KROAlbumObject::cancelEditedFlag()
{
    for (const std::unique_ptr<KROPageObject>& page : _pageObjectArray)
        page->cancelEditedFlag();
}

bool KROAlbumObject::isEdited() const
{
    return anyPage(_pageObjectArray, [](const KROPageObject& p) { return p.isEdited(); });
}

void KROAlbumObject::setProofBookEditFlag()
{
    for (const std::unique_ptr<KROPageObject>& page : _pageObjectArray)
        page->setProofBookEditFlag();
}

void KROAlbumObject::resetUndoStack()
{
    for (const std::unique_ptr<KROPageObject>& page : _pageObjectArray)
        page->resetUndoStack();
}

bool KROAlbumObject::isProofBookEditedFlagForAllPage() const
{
    return anyPage(_pageObjectArray, [](const KROPageObject& p) { return p.isProofBookEditFlag(); });
}

bool KROAlbumObject::isProofBookPageSort() const
{
    // One page whose number differs from its old one is enough.
    return anyPage(_pageObjectArray, [](const KROPageObject& p) { return p.getPageNum() != p.getOldPageNum(); });
}

// --- queries over all pages ---

bool KROAlbumObject::isUserChanged() const
{
    return everyPage(_pageObjectArray, [](const KROPageObject& p) { return p.isUserChanged(); });
}

void KROAlbumObject::checkUpdatingthumbnailsForAllPage()
{
    for (const auto& page : _pageObjectArray)
        page->checkUpdatingthumbnails();
}

bool KROAlbumObject::existAllImageFilePath(QString* missingPath) const
{
    // The search ends at the first page that answers no, so missingPath is never passed to the
    // pages behind it.
    return everyPage(_pageObjectArray, [&](const KROPageObject& p) { return p.existAllImageFilePath(missingPath); });
}

bool KROAlbumObject::isGuideLine() const
{
    return anyPage(_pageObjectArray,
                   [](const KROPageObject& p) { return p.guideLineHCount() > 0 || p.guideLineVCount() > 0; });
}

void KROAlbumObject::removeAllGuideLine()
{
    for (const std::unique_ptr<KROPageObject>& page : _pageObjectArray)
        page->removeAllGuideLine();
    // One redraw request after the loop covers all pages; without an AppServices instance the
    // guide lines are still removed.
    if (AppServices* services = AppServices::instance())
        services->setDocumentViewNeedsDisplay();
}

bool KROAlbumObject::isAllFixedBox() const
{
    return everyPage(_pageObjectArray, [](const KROPageObject& p) { return p.isAllFixedBox(); });
}

void KROAlbumObject::setAllFixedBox()
{
    for (const std::unique_ptr<KROPageObject>& page : _pageObjectArray)
        page->setAllFixedBox();
}

} // namespace lumora
