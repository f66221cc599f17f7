/*
 * Sets up and tears down the grid, keeps its item lists, sorts them and replaces a file on disk.
 * _thumbnailArray holds the listed items and _viewArray the shown ones, which is the list that
 * sorting reorders. A sort runs on the main thread: doSort reorders under mutex_imageArray,
 * carries the selection across, then has the view updated. File replacement stands apart from the
 * lists and works on a path and the new bytes.
 */
#include "foundation/thumbnails/BaseThumbnailView.h"

#include "foundation/extensions/StringExtensions.h"
#include "platform/FolderWatcher.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QSaveFile>

#include <algorithm>

namespace lumora {

BaseThumbnailView::BaseThumbnailView(QWidget* parent) : QWidget(parent)
{
    // Lets the grid take keyboard focus by click as well as by Tab, which its key handling depends
    // on.
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    thumbnailRatio_ = devicePixelRatioF();
    watchSuperview();
}

BaseThumbnailView::~BaseThumbnailView()
{
    // The workers hold `this`: none may outlive the grid.
    stopThumbnailThreads();
    stopObserveFolder();
    for (const auto& c : menuConnections_)
        disconnect(c);
    // A QPointer, so it reads null if the watched widget was destroyed first.
    if (watchedSuperview_)
        watchedSuperview_->removeEventFilter(this);
}

// ---- Item list ---------------------------------------------------------------------------------

void BaseThumbnailView::makeThumbnailViewArray() { _viewArray = _thumbnailArray; }

void BaseThumbnailView::setThumbnailArray(const ItemArray* array)
{
    _selIndexes.clear();
    addThumbnailArray(array);
}

void BaseThumbnailView::addThumbnailArray(const ItemArray* array)
{
    // The call may run after the grid is gone, so it holds a QPointer and checks it instead of
    // capturing `this`.
    if (array)
        runOnMainThread([self = QPointer<BaseThumbnailView>(this)] {
            if (self)
                self->update();
        });
    else
        _prevViewRect = QRectF();
}

void BaseThumbnailView::removeThumbnailAllObject()
{
    _thumbnailArray.clear();
    _viewArray.clear();
}

void BaseThumbnailView::removeThumbnailObject(const ItemPtr& item)
{
    // Removes the first entry holding this very pointer; an item that is not listed changes
    // nothing. The selection holds positions and is not adjusted here.
    _thumbnailArray.removeOne(item);
    _viewArray.removeOne(item);
}

BaseThumbnailView::ItemPtr BaseThumbnailView::findBaseThumbnailItem(const QString& path) const
{
    // Compares whole paths without regard to case and returns the first match, passing over null
    // entries.
    for (const auto& item : _thumbnailArray)
        if (item && item->filePath().compare(path, Qt::CaseInsensitive) == 0)
            return item;
    return nullptr;
}

void BaseThumbnailView::setType(qint64 type)
{
    _type = type;
    if (type == 1)
        _sortedBy = 4; // page lists sort by index
}

ThumbnailLayout::Measures BaseThumbnailView::measures() const
{
    ThumbnailLayout::Measures m;
    m.addWidth = _addWidth;
    m.addHeight = _addHeight;
    m.nameLineHeight = double(_infoViewAddBottomHeight);
    m.thumbnailSize = _thumbnailSize;
    m.rate = _thumbnailSizeRate;
    m.infoView = _isInfoView;
    return m;
}

// ---- Sorting -----------------------------------------------------------------------------------

qint64 BaseThumbnailView::sortedBy() const
{
    // Stored codes run one above the public index, except for name, which is 0 in both: date is
    // stored as 3 and reported as 2. Code 1, the sort by extension, has no public index and reads
    // as 0.
    switch (_sortedBy) {
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    default:
        return 0;
    }
}

void BaseThumbnailView::setSortedBy(qint64 index)
{
    switch (index) {
    case 1:
        _sortedBy = 2;
        break;
    case 2:
        _sortedBy = 3;
        break;
    case 3:
        _sortedBy = 4;
        break;
    default:
        _sortedBy = 0;
        break;
    }
}

int BaseThumbnailView::compareLikeTheFinder(const QString& receiver, const QString& other)
{
    return int(StringExtensions::finderCompare(receiver, other));
}

void BaseThumbnailView::doSortIsNeedThumbnailMakeIsNeedThumbnailDraw(bool scrollToTop, bool, bool)
{
    // Waits for the main thread, where doSort takes mutex_imageArray. A worker must not hold that
    // mutex when calling, or both threads would wait for each other.
    runOnMainThreadAndWait([this, scrollToTop] { doSort(scrollToTop); });
}

void BaseThumbnailView::doSort(bool scrollToTop)
{
    if (!_viewArray.isEmpty())
        sortUsingDescriptorsThumbnailArray();
    updateThumbnailView(scrollToTop, true, true);
}

void BaseThumbnailView::sortUsingDescriptorsThumbnailArray()
{
    if (_viewArray.isEmpty())
        return;
    // The selection is a list of positions, which would point at other items after the reorder;
    // setSelectState before it and rebuildSelIndexes after it must stay a pair.
    const bool hadSelection = !_selIndexes.isEmpty();
    if (hadSelection)
        setSelectState();
    const qint64 code = _sortedBy;
    const bool ascending = _isAscending;
    // Compares instead of subtracting, since file sizes are unsigned: 3 - 5 would wrap to a huge
    // positive number.
    const auto sign = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
    const auto firstKey = [&](const BaseThumbnailItem& a, const BaseThumbnailItem& b) {
        switch (code) {
        case 1:
            return compareLikeTheFinder(a.fileExtension(), b.fileExtension());
        case 2:
            return sign(a.fileSize(), b.fileSize());
        case 3:
            return compareLikeTheFinder(a.updataDate(), b.updataDate());
        case 4:
            return sign(a.thumbIndex(), b.thumbIndex());
        default:
            return 0;
        }
    };
    {
        std::lock_guard lock(mutex_imageArray);
        std::stable_sort(_viewArray.begin(), _viewArray.end(), [&](const ItemPtr& a, const ItemPtr& b) {
            // Null entries go to the front in either direction; beyond this test both pointers can
            // be used.
            if (!a || !b)
                return bool(b) && !a;
            int c = firstKey(*a, *b);
            // Equal first keys, and the name sort whose first key is always 0, are decided by file
            // name.
            if (c == 0)
                c = compareLikeTheFinder(a->fileName(), b->fileName());
            // Descending tests c > 0 rather than negating c < 0: equal items must compare false
            // both ways, as stable_sort requires a strict order.
            return ascending ? c < 0 : c > 0;
        });
    }
    if (hadSelection)
        rebuildSelIndexes();
}

// ---- File replacement --------------------------------------------------------------------------

bool BaseThumbnailView::alertDidEnd(int returnCode, const QString& path, const QByteArray& data)
{
    if (returnCode != 1000)
        return false;
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    bool replaced = false;
    if (info.exists() && info.isFile() && folder.isWritable()) {
        // Read before the move, because afterwards there is no file at the path to ask.
        const QFileDevice::Permissions permissions = QFile::permissions(path);
        if (QFile::moveToTrash(path)) {
            QSaveFile file(path);
            // QSaveFile writes to a temporary file and puts it at the path only on commit, so a
            // short or failed write leaves no partial file there. The old file stays in the trash
            // in either case.
            replaced = file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
            if (replaced)
                QFile::setPermissions(path, permissions);
        }
    }
    if (!replaced)
        showReplaceFailedAlert();
    return replaced;
}

void BaseThumbnailView::showReplaceFailedAlert()
{
    // Allocated on the heap because open() returns at once; the box deletes itself when closed,
    // and alertDidEnd returns without waiting for the user.
    auto* box = new QMessageBox(QMessageBox::Warning, localizedString(QStringLiteral("kReplaceMessageTitle")),
                                localizedString(QStringLiteral("kReplaceMessageTitle")), QMessageBox::NoButton,
                                window());
    box->addButton(localizedString(QStringLiteral("OK")), QMessageBox::AcceptRole);
    box->setInformativeText(localizedString(QStringLiteral("kReplaceNGText")));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

} // namespace lumora
