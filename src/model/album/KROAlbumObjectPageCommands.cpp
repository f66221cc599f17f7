/*
 * Carries out the page commands that arrive as notifications: opening, closing, copying, pasting,
 * guide lines, reordering, page-data files and clearing. Each handler takes page indexes from the
 * notification's object and gives up if the list is not fully valid. File work goes to the file
 * workers, while dialogs and redraws go through the command host. Pasting relies on state left by
 * an earlier copy: a file and layout id for pages, a dictionary and a flag for guide lines.
 * Changed pages are followed by a cache request, except in reordering, which moves the cache files
 * itself.
 */
#include "model/album/KROAlbumObject.h"

#include "foundation/extensions/StringExtensions.h"
#include "foundation/utils/KROUtils.h"
#include "model/album/KROAlbumCommandHost.h"
#include "model/album/KROAlbumFileWorkers.h"
#include "platform/SafePath.h"
#include "platform/Strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace lumora {

namespace {

const QString kCreatePageCash = QStringLiteral("CreatePageCashNotification");
const QString kChangeCopyAndPasteButton = QStringLiteral("ChangeCopyAndPasteButton");

// Only the book itself answers: every book observes the request.
void postPageCash(const KROAlbumObject* album, qint64 index)
{
    NotificationCenter::defaultCenter().post(kCreatePageCash, index, {}, album);
}

QString pageCommandText(const char* key) { return localizedString(QString::fromLatin1(key)); }

// A whole number held by a list element (an integral double counts; 1.5 or a text does not).
std::optional<qint64> wholeNumberOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // A larger unsigned value would turn negative in the cast and pass for a different number.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // The bounds keep the cast to qint64 defined and stay below 2^53, up to which a double
        // holds whole numbers exactly. The negated test also turns away NaN, for which both
        // comparisons are false. 3.0 gives 3, while 2.5 is cut to 2, differs from it and gives no
        // value.
        if (!(d >= -9.0e15 && d <= 9.0e15) || d != double(qint64(d)))
            return std::nullopt;
        return qint64(d);
    }
    default:
        return std::nullopt;
    }
}

KROAlbumFileWorkers::Result runAlbumWorker(const KROAlbumFileWorkers::Request& request)
{
    KROAlbumFileWorkers* workers = KROAlbumFileWorkers::instance();
    // Without workers the request is dropped and the caller gets a default Result.
    if (!workers)
        return {};
    return workers->runWorker(request);
}

QVariantList indexList(const std::vector<qint64>& indexes)
{
    QVariantList list;
    for (const qint64 index : indexes)
        list.append(index);
    return list;
}

} // namespace

void KROAlbumObject::observePageCommands()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Both open commands share one handler, which tells them apart by the notification's name, so
    // renaming an entry here means changing the comparison there too.
    const std::pair<const char*, void (KROAlbumObject::*)(const Notification&)> commands[] = {
        {"OpenPage", &KROAlbumObject::selectThumbnailNotification},
        {"OpenPageChange", &KROAlbumObject::selectThumbnailNotification},
        {"ClosePageNotification", &KROAlbumObject::closeThumbnailNotification},
        {"CopyPage", &KROAlbumObject::copyPage},
        {"PastePage", &KROAlbumObject::pastePage},
        {"CopyGuideline", &KROAlbumObject::copyGuideline},
        {"PasteGuideline", &KROAlbumObject::pasteGuideline},
        {"ReplacePageNotification", &KROAlbumObject::replacePage},
        {"ExportPageData", &KROAlbumObject::exportPageData},
        {"ReplacePageData", &KROAlbumObject::replacePageData},
        {"ClearPage", &KROAlbumObject::clearPage},
        {"ExportJpegData", &KROAlbumObject::requestExportJpegData},
        {"ExportThumbJpegData", &KROAlbumObject::requestExportThumbJpegData},
        {"ExportAllPageJpegData", &KROAlbumObject::requestExportAllPageJpegData},
        {"ExportAllThumbJpegData", &KROAlbumObject::requestExportAllPageThumbJpegData},
        {"ReplaceJpegData", &KROAlbumObject::requestReplaceJpegData},
        {"ReplaceAllPageJpegData", &KROAlbumObject::requestReplaceAllPageJpegData},
    };
    for (const auto& [name, handler] : commands) {
        // The table is gone once this method returns, so the handler is copied into a local that
        // the lambda captures by value. A plain local also avoids capturing a structured binding,
        // which C++ allows only from C++20 on.
        const auto method = handler;
        _pageCommandObservers.emplace_back(
            center, center.addObserver(QString::fromLatin1(name),
                                       [this, method](const Notification& n) { (this->*method)(n); }));
    }
}

// One bad element rejects the whole list, so a command does not run on half of its pages. Order
// and duplicates are kept: in a book of five pages, 3, 3, 0 comes back unchanged, while 3, 5 gives
// no value. An empty list is valid and gives an empty vector, which callers have to test for
// separately.
std::optional<std::vector<qint64>> KROAlbumObject::pageIndexesFromList(const QVariant& list) const
{
    if (list.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    std::vector<qint64> indexes;
    for (const QVariant& element : list.toList()) {
        const std::optional<qint64> index = wholeNumberOf(element);
        if (!index || *index < 0 || *index >= qint64(_pageObjectArray.size()))
            return std::nullopt;
        indexes.push_back(*index);
    }
    return indexes;
}

bool KROAlbumObject::isShownPage(const KROPageObject* page) const
{
    KROAlbumCommandHost* host = KROAlbumCommandHost::instance();
    // True implies that a host exists, which is why callers use KROAlbumCommandHost::instance()
    // without a check after it.
    return host && page && host->shownPageObject() == page;
}

// --- showing and closing ---

void KROAlbumObject::selectThumbnailNotification(const Notification& notification)
{
    const std::optional<std::vector<qint64>> indexes = pageIndexesFromList(notification.object);
    if (!indexes)
        return;
    const bool change = notification.name == QLatin1String("OpenPageChange");
    const bool isConvertBook = notification.userInfo.value(QStringLiteral("isConvertBook"), false).toBool();
    for (const qint64 index : *indexes) {
        // The host and the notification get a borrowed pointer; the page stays owned by
        // _pageObjectArray. With several indexes the pages are set one after another, so the last
        // one listed is the last the host receives.
        KROPageObject* page = _pageObjectArray[size_t(index)].get();
        if (KROAlbumCommandHost* host = KROAlbumCommandHost::instance())
            host->setPageObject(page);
        NotificationCenter::defaultCenter().post(
            change ? QStringLiteral("AlbumDidCreateChange") : QStringLiteral("AlbumDidCreate"), {},
            {{QStringLiteral("page"), QVariant::fromValue(page)}, {QStringLiteral("isConvertBook"), isConvertBook}});
    }
}

void KROAlbumObject::closeThumbnailNotification(const Notification& notification)
{
    // Closing changes nothing in the book; it only asks for the cache files of the listed pages to
    // be written.
    if (const std::optional<std::vector<qint64>> indexes = pageIndexesFromList(notification.object))
        for (const qint64 index : *indexes)
            postPageCash(this, index);
}

// --- page copy and paste ---

QString KROAlbumObject::pageCopyFolderPath()
{
    return KROUtils::appUserRootFolderPath() + QStringLiteral("/cachePageCopy");
}

QString KROAlbumObject::pageCopyFilePath() { return pageCopyFolderPath() + QStringLiteral("/PageCopy.tmp"); }

// True only if there is a copy and every listed page has the same layout id as the copied page. An
// empty list passes once a copy exists, because all_of holds for an empty range.
bool KROAlbumObject::canPageCopy(const QVariantList& indexes) const
{
    const std::optional<std::vector<qint64>> pages = pageIndexesFromList(indexes);
    if (!pages || _pagecopyFileID.isEmpty())
        return false;
    return std::all_of(pages->begin(), pages->end(), [this](qint64 index) {
        return _pageObjectArray[size_t(index)]->getPageFileId() == _pagecopyFileID;
    });
}

void KROAlbumObject::deletePageCopy()
{
    // Id and folder go together, so no id remains for a copy whose file has been deleted.
    _pagecopyFileID.clear();
    KROUtils::deleteDirectory(pageCopyFolderPath());
}

void KROAlbumObject::copyPage(const Notification& notification)
{
    const std::optional<std::vector<qint64>> indexes = pageIndexesFromList(notification.object);
    if (!indexes || indexes->empty())
        return;
    // Only the first listed page is copied, however many are selected.
    const qint64 index = indexes->front();
    const QString file = pageCopyFilePath();
    // The earlier copy is dropped before the new one is written. This removes the folder as well,
    // so it has to be created again before the save.
    deletePageCopy();
    KROUtils::makeDirectoryFromFilePath(file);
    bool saved = false;
    if (KROAlbumFileWorkers* workers = KROAlbumFileWorkers::instance()) {
        QString error;
        const QFileInfo info(file);
        // The third argument is the file's path without its extension: for a file ending in
        // cachePageCopy/PageCopy.tmp it ends in cachePageCopy/PageCopy.
        saved = workers->savePageData(*this, file, info.absolutePath() + QLatin1Char('/') + info.completeBaseName(),
                                      index, 6, -1, &error);
    }
    if (saved) {
        // The writer names the copied layout; a writer that did not still copied this page.
        if (_pagecopyFileID.isEmpty())
            _pagecopyFileID = _pageObjectArray[size_t(index)]->getPageFileId();
    } else {
        // Nothing half-written is ever offered for pasting.
        deletePageCopy();
    }
    // Sent after a failed copy too, because by then the earlier copy is gone and the paste state
    // has changed.
    NotificationCenter::defaultCenter().post(kChangeCopyAndPasteButton);
}

void KROAlbumObject::pastePage(const Notification& notification)
{
    if (!isPageCopy())
        return;
    const std::optional<std::vector<qint64>> indexes = pageIndexesFromList(notification.object);
    if (!indexes || indexes->empty())
        return;
    KROAlbumFileWorkers::Request request;
    request.eventType = 5;
    request.album = this;
    request.fileName = pageCopyFilePath();
    request.saveMode = 3;
    request.selectPages = indexList(*indexes);
    runAlbumWorker(request);
    // Only the page on screen needs a redraw, but every listed page gets a cache request.
    for (const qint64 index : *indexes) {
        if (isShownPage(_pageObjectArray[size_t(index)].get())) {
            KROAlbumCommandHost::instance()->redrawPageView();
            KROAlbumCommandHost::instance()->redrawRulers();
        }
        postPageCash(this, index);
    }
    NotificationCenter::defaultCenter().post(kChangeCopyAndPasteButton);
}

// --- guide lines ---

void KROAlbumObject::copyGuideline(const Notification& notification)
{
    const std::optional<std::vector<qint64>> indexes = pageIndexesFromList(notification.object);
    if (!indexes || indexes->empty())
        return;
    const KROPageObject& page = *_pageObjectArray[size_t(indexes->front())];
    const double dpi = page.getDpi();
    const QVariantMap info = page.getGuideLineInfoDict();
    // Positions are kept in pixels at the source page's resolution and turned back with the target
    // page's own. A line at pixel 300 therefore stays at pixel 300, which is one inch on a page of
    // 300 dpi and two inches on one of 150 dpi.
    auto toPixels = [dpi](const QVariantList& positions) {
        QVariantList pixels;
        for (const QVariant& position : positions)
            pixels.append(
                QVariant(float(KROUtils::convertMicroMUnitTo(KROUtils::kUnitPixel, position.toDouble(), dpi))));
        return pixels;
    };
    _copyGuideLineDict = {{QStringLiteral("posVArray"), toPixels(info.value(QStringLiteral("posVArray")).toList())},
                          {QStringLiteral("posHArray"), toPixels(info.value(QStringLiteral("posHArray")).toList())}};
    // Pasting does not reset this flag, so the same lines can be pasted any number of times until
    // another copy replaces them.
    _pasteGuideLineMode = true;
}

void KROAlbumObject::pasteGuideline(const Notification& notification)
{
    const std::optional<std::vector<qint64>> indexes = pageIndexesFromList(notification.object);
    if (!_pasteGuideLineMode || !indexes || indexes->empty())
        return;
    for (const qint64 index : *indexes) {
        KROPageObject& page = *_pageObjectArray[size_t(index)];
        const double dpi = page.getDpi();
        auto toPageUnits = [dpi](const QVariantList& pixels) {
            QVariantList positions;
            for (const QVariant& pixel : pixels)
                positions.append(KROUtils::convertMicroMUnitFrom(KROUtils::kUnitPixel, pixel.toDouble(), dpi));
            return positions;
        };
        // The copied lines replace the page's own instead of joining them, so pasting from a page
        // without guide lines leaves the target without any.
        page.removeAllGuideLine();
        page.addGuideLineVArray(toPageUnits(_copyGuideLineDict.value(QStringLiteral("posVArray")).toList()),
                                toPageUnits(_copyGuideLineDict.value(QStringLiteral("posHArray")).toList()));
        if (isShownPage(&page))
            KROAlbumCommandHost::instance()->redrawRulers();
        postPageCash(this, page.getPageNum());
    }
}

// --- reordering ---

void KROAlbumObject::replacePage(const Notification& notification)
{
    const std::optional<std::vector<qint64>> order = pageIndexesFromList(notification.object);
    if (!order)
        return;
    // Listeners hear of the reordering only after pages and cache files have both been moved; a
    // rejected order sends nothing.
    if (reorderPages(*order))
        NotificationCenter::defaultCenter().post(QStringLiteral("PageDidReplace"));
}

// order[i] is the old position of the page that moves to position i: for pages A, B, C the order
// 2, 0, 1 gives C, A, B. The list must name every page exactly once, and each page must already
// have a cache name. Otherwise the result is false and nothing has been touched.
bool KROAlbumObject::reorderPages(const std::vector<qint64>& order)
{
    const size_t count = _pageObjectArray.size();
    if (order.size() != count || qsizetype(count) != _pageCashPathArray.size())
        return false;
    // As the list is as long as the book, entries that are in range and unrepeated cover every
    // page. A repeated entry would move the same pointer twice and leave an empty slot in the
    // book.
    std::vector<bool> seen(count, false);
    for (const qint64 old : order) {
        if (old < 0 || size_t(old) >= count || seen[size_t(old)])
            return false;
        seen[size_t(old)] = true;
    }

    std::vector<std::unique_ptr<KROPageObject>> reordered(count);
    for (size_t i = 0; i < count; ++i)
        reordered[i] = std::move(_pageObjectArray[size_t(order[i])]);
    _pageObjectArray = std::move(reordered);
    for (size_t i = 0; i < count; ++i) {
        if (order[i] == qint64(i))
            continue;
        KROPageObject& page = *_pageObjectArray[i];
        // Number, name, file name and PDF title belong to the place in the book, not to the page,
        // so a moved page takes over those of its new position. Pages that stay where they are
        // keep theirs and are not marked as edited.
        const QVariantMap description = _curDocumentArray.value(qsizetype(i)).toMap();
        page.setPageNum(qint64(i));
        page.setPageName(description.value(QStringLiteral("Document_Name")).toString());
        page.setIOFileName(description.value(QStringLiteral("Document_IOFileName")).toString());
        page.setPdfTitle(description.value(QStringLiteral("Document_PDFTitle")).toString());
        page.setEditFlag();
    }

    // The cache files follow their pages: each cycle of the permutation goes round through the
    // temporary name. Writers still under way finish first, so none lands on a moved file.
    KROPageCache::waitForPendingWrites();
    const QString tmp = KROPageCache::pageCashTmpName();
    auto moveFile = [](const QString& from, const QString& to) {
        // QFile::rename does not overwrite, so the target has to go first. It is removed even if
        // there is no source file; otherwise the old file of another page would remain under this
        // page's name.
        QFile::remove(to);
        if (QFileInfo::exists(from))
            QFile::rename(from, to);
    };
    std::vector<bool> moved(count, false);
    for (size_t start = 0; start < count; ++start) {
        if (moved[start] || order[start] == qint64(start)) {
            moved[start] = true;
            continue;
        }
        // For the order 2, 0, 1 the first file goes to the temporary name, file 2 moves to 0, file
        // 1 moves to 2, and the temporary file ends up at 1. Each step fills the name just
        // vacated, so no file is overwritten before it has been moved on.
        moveFile(_pageCashPathArray.at(qsizetype(start)), tmp);
        size_t at = start;
        while (size_t(order[at]) != start) {
            const size_t from = size_t(order[at]);
            moveFile(_pageCashPathArray.at(qsizetype(from)), _pageCashPathArray.at(qsizetype(at)));
            moved[at] = true;
            at = from;
        }
        moveFile(tmp, _pageCashPathArray.at(qsizetype(at)));
        moved[at] = true;
    }
    return true;
}

// --- page-data export and replacement ---

void KROAlbumObject::exportPageData(const Notification& notification)
{
    const std::optional<std::vector<qint64>> indexes = pageIndexesFromList(notification.object);
    KROAlbumCommandHost* host = KROAlbumCommandHost::instance();
    if (!indexes || indexes->empty() || !host)
        return;
    // The user is asked at most once: accepting the warning for the first page with a missing
    // picture ends the check for the rest, and any other answer cancels the export.
    for (const qint64 index : *indexes) {
        QString missing;
        if (_pageObjectArray[size_t(index)]->existAllImageFilePath(&missing))
            continue;
        // The text is the table's, never a printf format.
        const QString informative =
            StringExtensions::stringWithFormat(pageCommandText("STR_WARNING_BROKEN_LINK"), {missing}, {QString()})
                .value_or(missing);
        if (host->runAlert(pageCommandText("STR_COMMON_WARNING_TITLE"), pageCommandText("STR_COMMON_WARNING_TITLE"),
                           informative,
                           {pageCommandText("STR_COMMON_OK_BTN"), pageCommandText("STR_COMMON_CANCEL_BTN")})
            != 0)
            return;
        break;
    }

    KROAlbumFileWorkers::Request request;
    request.eventType = 3;
    request.album = this;
    request.saveMode = _saveMode;
    request.selectPages = indexList(*indexes);
    // A single page is saved under a file name the user chooses; several go into a folder under
    // their own file names. The request therefore carries either fileName or directoryName, not
    // both.
    if (indexes->size() == 1) {
        request.fileName = host->savePanel(4, _pageObjectArray[size_t(indexes->front())]->getIOFileName());
        if (request.fileName.isEmpty())
            return;
    } else {
        // Refusing to overwrite leads back to the folder dialog, so another folder can be chosen.
        // Only an empty answer from that dialog abandons the export.
        for (;;) {
            const QString folder = host->openPanel(10, QString());
            if (folder.isEmpty())
                return;
            bool exists = false;
            for (const qint64 index : *indexes) {
                const std::optional<QString> target = safeJoinPath(
                    folder, _pageObjectArray[size_t(index)]->getIOFileName() + QStringLiteral(".kvp"));
                // A page whose name cannot be joined to the folder gives no target and does not
                // count as an existing file.
                exists = exists || (target && QFileInfo::exists(*target));
            }
            if (!exists
                || host->runAlert(pageCommandText("STR_FILE_OVERWRITE_WARNING_TITLE"),
                                  pageCommandText("STR_FILE_OVERWRITE_WARNING_TITLE"),
                                  pageCommandText("STR_FILE_OVERWRITE_WARNING_MSG"),
                                  {pageCommandText("STR_FILE_OVERWRITE_WARNING_OK_BTN"),
                                   pageCommandText("STR_FILE_OVERWRITE_WARNING_CANCEL_BTN")})
                       == 0) {
                request.directoryName = folder;
                break;
            }
        }
    }
    runAlbumWorker(request);
}

void KROAlbumObject::replacePageData(const Notification& notification)
{
    const std::optional<std::vector<qint64>> indexes = pageIndexesFromList(notification.object);
    KROAlbumCommandHost* host = KROAlbumCommandHost::instance();
    if (!indexes || indexes->empty() || !host)
        return;
    KROAlbumFileWorkers::Request request;
    request.eventType = 4;
    request.album = this;
    request.fileName = host->openPanel(5, QString());
    if (request.fileName.isEmpty())
        return;
    request.saveMode = -1;
    request.selectPages = indexList(*indexes);
    const KROAlbumFileWorkers::Result result = runAlbumWorker(request);
    // Redraw and cache requests do not depend on the worker's result, so the view and the cache
    // files follow whatever state the pages are in now.
    for (const qint64 index : *indexes) {
        if (isShownPage(_pageObjectArray[size_t(index)].get())) {
            host->redrawPageView();
            host->redrawRulers();
        }
        postPageCash(this, index);
    }
    // The notice appears only after a successful read, and the limit is inclusive: version 12
    // still brings it up, version 13 does not.
    if (result.ok && result.saveFormatVersion <= 12)
        host->runAlert(pageCommandText("STR_COMMON_WARNING_TITLE"), pageCommandText("STR_COMMON_WARNING_TITLE"),
                       pageCommandText("STR_WARNING_STRING_INFORMATION"), {pageCommandText("STR_COMMON_OK_BTN")});
}

// --- clearing ---

void KROAlbumObject::clearPage(const Notification& notification)
{
    const std::optional<std::vector<qint64>> indexes = pageIndexesFromList(notification.object);
    KROAlbumCommandHost* host = KROAlbumCommandHost::instance();
    if (!indexes || indexes->empty() || !host)
        return;
    // One question covers the whole list, and any answer but the first button leaves all pages as
    // they are.
    if (host->runAlert(pageCommandText("STR_PAIN_PAGE_CLEAR_WARNING_TITLE"),
                       pageCommandText("STR_PAIN_PAGE_CLEAR_WARNING_TITLE"),
                       pageCommandText("STR_PAIN_PAGE_CLEAR_WARNING"),
                       {pageCommandText("STR_PAIN_PAGE_CLEAR_WARNING_OK_BTN"),
                        pageCommandText("STR_PAIN_PAGE_CLEAR_WARNING_CANCEL_BTN")})
        != 0)
        return;
    for (const qint64 index : *indexes) {
        KROPageObject* page = _pageObjectArray[size_t(index)].get();
        // The page on screen is cleared through the host that shows it, the others directly on the
        // page object. Either way the cache request follows the clearing, so it meets the page in
        // its new state.
        if (isShownPage(page))
            host->clearShownPage();
        else
            page->clearPage();
        postPageCash(this, index);
    }
}

} // namespace lumora
