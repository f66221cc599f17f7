// The album's JPEG commands: export of listed pages, of all pages and of thumbnails through the
// application's file dialog and the JPEG export worker, and pages replaced by chosen JPEG files.
#include "model/album/KROAlbumObject.h"

#include "foundation/extensions/StringExtensions.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumCommandHost.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace lumora {

namespace {

QString jpegCommandText(const char* key) { return localizedString(QString::fromLatin1(key)); }

// Elements that do not convert to an int, lie outside the book or repeat an earlier one are
// dropped, so callers may index _pageObjectArray with the result directly. The order of first
// appearance is kept: with three pages, the list 2, 0, 2, 5 gives 2, 0. A value that cannot be
// read as a list gives an empty result.
QList<int> indexesOf(const QVariant& list, qsizetype pageCount)
{
    QList<int> indexes;
    for (const QVariant& element : list.toList()) {
        bool ok = false;
        const int index = element.toInt(&ok);
        if (ok && index >= 0 && index < pageCount && !indexes.contains(index))
            indexes.append(index);
    }
    return indexes;
}

} // namespace

// True means the export may go on, either because no picture is missing or because the user
// accepted the warning. The host is used without a null check, so a caller has to make sure first
// that it exists, as requestJpegExport does.
bool KROAlbumObject::confirmJpegPictures(const std::vector<const KROPageObject*>& pages, bool wholeBook) const
{
    KROAlbumCommandHost* host = KROAlbumCommandHost::instance();
    QString missing;
    bool complete = true;
    if (wholeBook) {
        complete = existAllImageFilePath(&missing);
    } else {
        for (const KROPageObject* page : pages)
            if (!page->existAllImageFilePath(&missing)) {
                // One page with a missing picture is enough for the question, so the search stops
                // here and the warning carries what this page reported.
                complete = false;
                break;
            }
    }
    if (complete)
        return true;
    const QString informative =
        StringExtensions::stringWithFormat(jpegCommandText("STR_WARNING_BROKEN_LINK"), {missing}, {QString()}).value_or(missing);
    return host->runAlert(jpegCommandText("STR_COMMON_WARNING_TITLE"), jpegCommandText("STR_COMMON_WARNING_TITLE"),
                          informative, {jpegCommandText("STR_COMMON_OK_BTN"), jpegCommandText("STR_COMMON_CANCEL_BTN")})
           == 0;
}

// The index list must already be range-checked, as indexesOf does, because it is used here as a
// direct subscript. It is ignored when allPages is set. Nothing is exported when the book is
// empty, the warning is declined or the file dialog returns an empty path.
void KROAlbumObject::requestJpegExport(const QList<int>& indexes, bool allPages, bool thumbnails, bool finishArea)
{
    KROAlbumCommandHost* host = KROAlbumCommandHost::instance();
    if (!host || _pageObjectArray.empty())
        return;
    std::vector<const KROPageObject*> pages;
    if (allPages)
        for (const auto& page : _pageObjectArray)
            pages.push_back(page.get());
    else
        for (const int index : indexes)
            pages.push_back(_pageObjectArray[size_t(index)].get());
    if (pages.empty() || !confirmJpegPictures(pages, allPages))
        return;
    // Thumbnails start on the desktop, other exports in the dialog's own remembered folder.
    const QString folder = thumbnails ? host->desktopFolderPath() : QString();
    // The finish area counts only for full exports; a thumbnail request keeps type 0 even if
    // finishArea is set.
    const int rectType = finishArea && !thumbnails ? 1 : 0;
    // A single listed page gets a dialog with its own file name suggested. A book of one page
    // exported as a whole does not come this way: allPages sends it through the list of names
    // below.
    if (pages.size() == 1 && !allPages) {
        const QString path = host->chooseJpegPath(6, pages.front()->getIOFileName(), folder, {});
        if (!path.isEmpty())
            host->runJpegExport(thumbnails ? 4 : 2, rectType, path, indexes);
        return;
    }
    QStringList names;
    for (const KROPageObject* page : pages)
        names << page->getIOFileName() + QStringLiteral(".jpg");
    const QString chosen = host->chooseJpegPath(7, QString(), folder, names);
    if (chosen.isEmpty())
        return;
    if (allPages)
        host->runJpegExport(thumbnails ? 3 : 1, rectType, chosen, {});
    else
        host->runJpegExport(0, rectType, chosen, indexes);
}

void KROAlbumObject::requestExportJpegData(const Notification& notification)
{
    const QVariant list = notification.userInfo.value(QStringLiteral("kIndexArray"));
    const QList<int> indexes = indexesOf(list, qsizetype(_pageObjectArray.size()));
    if (indexes.isEmpty())
        return;
    requestJpegExport(indexes, false, false, notification.userInfo.value(QStringLiteral("kIsFinishArea")).toBool());
}

void KROAlbumObject::requestExportThumbJpegData(const Notification& notification)
{
    const QList<int> indexes =
        indexesOf(notification.userInfo.value(QStringLiteral("kIndexArray")), qsizetype(_pageObjectArray.size()));
    if (indexes.isEmpty())
        return;
    requestJpegExport(indexes, false, true, false);
}

void KROAlbumObject::requestExportAllPageJpegData(const Notification& notification)
{
    requestJpegExport({}, true, false, notification.userInfo.value(QStringLiteral("kIsFinishArea")).toBool());
}

void KROAlbumObject::requestExportAllPageThumbJpegData(const Notification&) { requestJpegExport({}, true, true, false); }

// The index must be valid. When no box can be made from the picture, the result is false and the
// page keeps its content. Otherwise the box passes from its unique owner to a shared one and is
// placed in the page's layer rectangle.
bool KROAlbumObject::replacePageByJpeg(qint64 index, const QString& path)
{
    std::shared_ptr<KROObject> box(KROBoxObject::initWithImage(path, false).release());
    if (!box)
        return false;
    KROPageObject& page = *_pageObjectArray[size_t(index)];
    page.replaceObjectsAtPositionAtZOder({box}, std::vector<gfx::Rect>{page.getLayerRect()}, {0});
    return true;
}

void KROAlbumObject::requestReplaceJpegData(const Notification& notification)
{
    KROAlbumCommandHost* host = KROAlbumCommandHost::instance();
    const QList<int> indexes = indexesOf(notification.object, qsizetype(_pageObjectArray.size()));
    if (!host || indexes.isEmpty())
        return;
    const QString path = host->chooseJpegPath(8, QString(), QString(), {});
    if (path.isEmpty())
        return;
    bool replaced = false;
    // The call stands before the || on purpose: with the operands swapped, the first success would
    // short-circuit the rest and the remaining pages would keep their old content.
    for (const int index : indexes)
        replaced = replacePageByJpeg(index, path) || replaced;
    if (replaced)
        host->redrawPageView();
    for (const int index : indexes)
        NotificationCenter::defaultCenter().post(QStringLiteral("CreatePageCashNotification"), qint64(index), {}, this);
}

QStringList KROAlbumObject::sortedForReplace(QStringList names)
{
    // The sort is stable, so names that compare as equal keep the order in which the directory
    // listing gave them.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return StringExtensions::compareForRepalace(a, b) == OrderedAscending;
    });
    return names;
}

// Files named after a page go to that page, and the remaining JPEG files fill the other pages in
// sorted order. With pages A, B and C and a folder holding A.jpg and x.jpg, A takes A.jpg, B takes
// x.jpg and C is left cleared.
void KROAlbumObject::requestReplaceAllPageJpegData(const Notification&)
{
    KROAlbumCommandHost* host = KROAlbumCommandHost::instance();
    if (!host || _pageObjectArray.empty())
        return;
    const QString folder = host->chooseJpegPath(9, QString(), QString(), {});
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QDir dir(folder);
    QSet<QString> pageNames;
    for (const auto& page : _pageObjectArray)
        pageNames.insert(page->getIOFileName());
    QStringList unmatched;
    for (const QString& name : sortedForReplace(dir.entryList(QDir::Files | QDir::NoDotAndDotDot))) {
        const QString path = dir.filePath(name);
        if (KROUtilsFiles::isJpegFileWithUti(path) && !pageNames.contains(QFileInfo(name).completeBaseName()))
            unmatched << path;
    }
    qsizetype nextUnmatched = 0;
    for (size_t i = 0; i < _pageObjectArray.size(); ++i) {
        KROPageObject& page = *_pageObjectArray[i];
        page.clearPage();
        QString picture = dir.filePath(page.getIOFileName() + QStringLiteral(".jpg"));
        // Only a page without a file of its own name uses up a leftover picture, so nextUnmatched
        // does not move for matched pages.
        if (!QFileInfo(picture).isFile())
            picture = nextUnmatched < unmatched.size() ? unmatched[nextUnmatched++] : QString();
        if (!picture.isEmpty())
            replacePageByJpeg(qint64(i), picture);
        // Redraw and cache request also run for a page that got no picture, since clearPage has
        // changed it already.
        host->redrawPageView();
        NotificationCenter::defaultCenter().post(QStringLiteral("CreatePageCashNotification"), qint64(i), {}, this);
    }
}

} // namespace lumora
