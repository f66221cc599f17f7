/*
 * Runs the dialog for choosing a book template: filters on top, a grid on the left, details and
 * page previews on the right. A filter change goes through updateMaterial, which drops the choice,
 * lists again and starts the thumbnail fetch. Selecting a cell copies its item, shows what is
 * already on disk and starts two further fetches, whose callbacks pass their display work to the
 * main thread. Failed paths are shared between threads under errLock_. The first close stops the
 * downloads and empties the lists.
 */
#include "materials/template/LORTemplateSelectWindowController.h"

#include "foundation/extensions/StringExtensions.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "materials/data/LORCategoryData.h"
#include "materials/data/LORCategoryList.h"
#include "materials/data/LORMaterialCacheData.h"
#include "materials/data/LORMaterialData.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/data/LORMaterialPaths.h"
#include "materials/template/LORTemplateThumbnailItem.h"
#include "materials/template/LORTemplateThumbnailView.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"

#include <QActionGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

namespace lumora {

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }
QString text(const char* key) { return localizedString(s(key)); }

QImage readOnce(const QString& path, QColor fallback)
{
    // An unreadable file gives a plain 200 by 150 picture in the fallback colour, so that the
    // caller has something to scale.
    QImage image = QImageReader(path).read();
    if (image.isNull()) {
        image = QImage(200, 150, QImage::Format_RGB32);
        image.fill(fallback);
    }
    return image;
}

const QImage& errorPageImage()
{
    // A local static is read once, at the first call. The constructor makes that call, so the file
    // is loaded before a preview needs it.
    static const QImage image = readOnce(KROUtilsPaths::errorPagePreviewImgPath(), QColor(230, 230, 230));
    return image;
}

const QImage& errorBookInfoImage()
{
    static const QImage image = readOnce(KROUtilsPaths::errorBookInfoViewImgPath(), QColor(230, 230, 230));
    return image;
}

QStringList sortedIds(const QStringList& ids)
{
    QStringList sorted = ids;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        // Equal ids must compare false, as std::sort requires a strict order.
        return StringExtensions::compareCategoryID(a, b) == OrderedAscending;
    });
    return sorted;
}

QProgressBar* busyIndicator(QWidget* parent, const QRect& frame)
{
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setGeometry(frame);
    // Starts hidden; showPicture shows it while the file it waits for is missing.
    bar->hide();
    return bar;
}

} // namespace

// Builds the widgets, then connects them, then fills them. The delegate and the selection observer
// must be in place before updateMaterial starts the first fetch, because results and selections
// come in through them.
LORTemplateSelectWindowController::LORTemplateSelectWindowController(QWidget* parent)
    : QDialog(parent), _materialManager(std::make_unique<LORMaterialManager>())
{
    (void)errorPageImage();
    (void)errorBookInfoImage();
    setObjectName(s("LORTemplateSelectWindowController"));
    setWindowTitle(text("STR_BOOK_TEMPLATE_TITLE"));
    setFixedSize(900, 640);

    _categorySelButton = new QComboBox(this);
    _categorySelButton->setGeometry(20, 14, 200, 28);
    _typeSelButton = new QComboBox(this);
    _typeSelButton->setGeometry(230, 14, 160, 28);
    _sortButton = new QPushButton(this);
    _sortButton->setGeometry(400, 14, 32, 28);
    _sortButton->setToolTip(text("STR_BOOK_TEMPLATE_SORT_TOOLTIP"));
    _sortButton->setText(QStringLiteral("\u21C5"));
    _sortMenu = new QMenu(this);
    _helpButton = new QPushButton(s("?"), this);
    _helpButton->setGeometry(850, 14, 32, 28);
    _helpButton->setToolTip(text("STR_BOOK_TEMPLATE_HELP_TOOLTIP"));

    _scroll = new QScrollArea(this);
    _scroll->setGeometry(20, 52, 420, 520);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidgetResizable(false);
    _thumbView = new LORTemplateThumbnailView(_scroll->size());
    // The view was created without a parent; the scroll area becomes its owner here.
    _scroll->setWidget(_thumbView);
    _thumbView->resize(_scroll->size());
    _thumbView->setMaterialManager(_materialManager.get());

    _bookInfoView = new QLabel(this);
    _bookInfoView->setGeometry(460, 52, 420, 110);
    _bookInfoView->setAlignment(Qt::AlignCenter);
    _bookInfoIndicator = busyIndicator(this, QRect(630, 100, 80, 12));
    // A null entry stands for a text without a tool tip.
    const char* subject[] = {"STR_BOOK_TEMPLATE_SUBTITLE", nullptr, "STR_BOOK_TEMPLATE_NOTAX_TITLE", nullptr};
    for (int i = 0; i < 4; ++i) {
        _detailTexts[i] = new QLabel(this);
        // The labels lie at 168, 192, 216 and 240; the last is 60 high for the wrapped message and
        // ends at 300, where the page view begins.
        _detailTexts[i]->setGeometry(460, 168 + i * 24, 420, i == 3 ? 60 : 22);
        _detailTexts[i]->setWordWrap(i == 3);
        // Keeps markup characters in a template's name or message from being read as rich text.
        _detailTexts[i]->setTextFormat(Qt::PlainText);
        if (subject[i])
            _detailTexts[i]->setToolTip(text(subject[i]));
    }
    QFont comment = _detailTexts[3]->font();
    comment.setPixelSize(12);
    _detailTexts[3]->setFont(comment);
    _pageView = new QLabel(this);
    _pageView->setGeometry(460, 300, 420, 230);
    _pageView->setAlignment(Qt::AlignCenter);
    _pageIndicator = busyIndicator(this, QRect(630, 410, 80, 12));
    const struct {
        const char* label;
        const char* tip;
    } pages[] = {{"|<", "STR_BOOK_TEMPLATE_TOP_TOOLTIP"}, {"<", "STR_BOOK_TEMPLATE_PREV_TOOLTIP"},
                 {">", "STR_BOOK_TEMPLATE_NEXT_TOOLTIP"}, {">|", "STR_BOOK_TEMPLATE_LAST_TOOLTIP"}};
    for (int i = 0; i < 4; ++i) {
        _pageButtons[i] = new QPushButton(s(pages[i].label), this);
        // The buttons stand at 560, 604, 708 and 752; the extra 60 for the last two makes room for
        // the page number at 648.
        _pageButtons[i]->setGeometry(560 + i * 44 + (i >= 2 ? 60 : 0), 538, 40, 26);
        _pageButtons[i]->setToolTip(text(pages[i].tip));
        // The index doubles as the navigation code of updatePageView: 0 first, 1 previous, 2 next,
        // 3 last.
        connect(_pageButtons[i], &QPushButton::clicked, this, [this, i] { updatePageView(i); });
    }
    _pageNumText = new QLabel(this);
    _pageNumText->setGeometry(648, 538, 56, 26);
    _pageNumText->setAlignment(Qt::AlignCenter);

    _cancelButton = new QPushButton(this);
    _cancelButton->setGeometry(620, 590, 120, 32);
    _cancelButton->setText(text("STR_COMMON_CANCEL_BTN"));
    _okButton = new QPushButton(text("STR_BOOK_TEMPLATE_OK_BTN"), this);
    _okButton->setGeometry(760, 590, 120, 32);
    connect(_okButton, &QPushButton::clicked, this, &LORTemplateSelectWindowController::okButtonClicked);
    connect(_cancelButton, &QPushButton::clicked, this, &LORTemplateSelectWindowController::cancelButtonClicked);
    connect(_helpButton, &QPushButton::clicked, this, &LORTemplateSelectWindowController::helpButtonClicked);
    connect(_sortButton, &QPushButton::clicked, this, &LORTemplateSelectWindowController::sortButtonClicked);
    // This signal comes from the user's choice and not from filling the box, so buildMenus starts
    // no listing of its own.
    connect(_categorySelButton, &QComboBox::activated, this, &LORTemplateSelectWindowController::selectCategory);
    connect(_typeSelButton, &QComboBox::activated, this, &LORTemplateSelectWindowController::selectBookSize);

    _materialManager->setDelegate(this);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    selectObserver_ = ObserverHandle(center, center.addObserver(LORTemplateThumbnailView::kSelectThumbnail,
                                                                [this](const Notification& n) {
                                                                    // The centre is shared, so a selection made in
                                                                    // another thumbnail view is told apart by its
                                                                    // sender.
                                                                    if (n.sender == _thumbView)
                                                                        handleSelectThumbnail(n);
                                                                }));
    setHiddenInfoView(true);
    // The order is fixed: buildMenus reads the category list fetched here and sets the ids that
    // updateMaterial then lists by.
    _materialManager->updateTemplateCategoryList();
    buildMenus();
    updateMaterial();
}

LORTemplateSelectWindowController::~LORTemplateSelectWindowController()
{
    // The observer goes first, so that no selection arrives during the teardown. The downloads end
    // before the delegate is taken away, as they report to it. The thumbnail view is a child
    // widget and is destroyed after the manager member, so it has to give up its pointer to the
    // manager here.
    selectObserver_.reset();
    _materialManager->waitStopDownloadThreadAll();
    _materialManager->setDelegate(nullptr);
    _thumbView->setMaterialManager(nullptr);
    _thumbView->stopThumbnailThreads();
}

void LORTemplateSelectWindowController::buildMenus()
{
    // Fills the two boxes and the order menu, and makes the first entry of each box the current
    // filter.
    const std::shared_ptr<LORCategoryList> list = _materialManager->getCategoryList(LORMaterialKind::kTemplate);
    _sortMenu->clear();
    _sortKeys.clear();
    // An action group is exclusive by default, so checking one order unchecks the previous one.
    auto* orders = new QActionGroup(_sortMenu);
    const auto addOrder = [&](const QString& title, const QString& key) {
        QAction* action = _sortMenu->addAction(title);
        action->setCheckable(true);
        action->setData(key);
        orders->addAction(action);
        // Taken before the key is appended, so the position is the index of both the key and its
        // menu action.
        const int position = int(_sortKeys.size());
        _sortKeys << key;
        connect(action, &QAction::triggered, this, [this, position] { selectOrder(position); });
    };
    if (!list) {
        // Without a category list the menu offers the digits 0 to 9 as sort keys, and the empty
        // ids make both box handlers return at once.
        for (int digit = 0; digit <= 9; ++digit)
            addOrder(QString::number(digit), QString::number(digit));
        _categoryID.clear();
        _bookSizeID.clear();
        return;
    }
    QStringList categoryIds = list->categoryDataDic().keys();
    for (const QString& id : sortedIds(categoryIds)) {
        const auto category = list->categoryDataDic().value(id);
        // The id travels as item data, so a handler gets it back from the index even when two
        // names are alike; a category without data shows its id.
        _categorySelButton->addItem(category ? category->categoryName() : id, id);
    }
    _categoryID = _categorySelButton->count() > 0 ? _categorySelButton->itemData(0).toString() : QString();
    for (const QString& id : sortedIds(list->bookSizeDic().keys()))
        _typeSelButton->addItem(list->bookSizeDic().value(id).toString(), id);
    _bookSizeID = _typeSelButton->count() > 0 ? _typeSelButton->itemData(0).toString() : QString();
    for (const QString& id : sortedIds(list->orderDic().keys()))
        addOrder(list->orderDic().value(id).toString(), id);
}

void LORTemplateSelectWindowController::updateMaterial()
{
    // The choice belonged to the old listing; with it gone, the OK button asks for a new
    // selection.
    _thumbnailItem.reset();
    setHiddenInfoView(true);
    // An index outside the sort keys gives an empty key here and no failure.
    _materialManager->updateMaterialList(LORMaterialKind::kTemplate, _categoryID, _sortKeys.value(_sortIndex),
                                         _bookSizeID, QString());
    // The view gets the new list before it lists again, and the fetch starts after both, since its
    // results are matched with the view's records.
    _thumbView->setMaterialList(_materialManager->getMaterialList(LORMaterialKind::kTemplate));
    _thumbView->relist();
    _materialManager->runDownloadMaterialThread(LORMaterialKind::kTemplate);
}

void LORTemplateSelectWindowController::selectCategory(int index)
{
    // Empty when there was no category to choose from, so there is nothing to filter by.
    if (_categoryID.isEmpty())
        return;
    const QString id = _categorySelButton->itemData(index).toString();
    // The signal also comes when the current entry is picked again; listing anew would only lose
    // the selection.
    if (id == _categoryID)
        return;
    _categoryID = id;
    updateMaterial();
}

void LORTemplateSelectWindowController::selectBookSize(int index)
{
    if (_bookSizeID.isEmpty())
        return;
    const QString id = _typeSelButton->itemData(index).toString();
    if (id == _bookSizeID)
        return;
    _bookSizeID = id;
    updateMaterial();
}

void LORTemplateSelectWindowController::selectOrder(int position)
{
    // Choosing the checked order again keeps the listing and the selected template.
    if (position == _sortIndex)
        return;
    _sortIndex = position;
    updateMaterial();
}

void LORTemplateSelectWindowController::sortButtonClicked()
{
    const QList<QAction*> actions = _sortMenu->actions();
    if (actions.isEmpty())
        return;
    // The check mark is set from _sortIndex at each opening, which also marks the starting order
    // that nobody has clicked yet.
    if (_sortIndex >= 0 && _sortIndex < actions.size())
        actions[_sortIndex]->setChecked(true);
    // The point is the button's lower left corner, so the menu opens right below it.
    _sortMenu->popup(_sortButton->mapToGlobal(QPoint(0, _sortButton->height())));
}

void LORTemplateSelectWindowController::helpButtonClicked()
{
    if (help_)
        help_();
}

// Takes the first selected index alone. An empty selection leaves the shown template as it is.
void LORTemplateSelectWindowController::handleSelectThumbnail(const Notification& notification)
{
    const QVariantList indexes = notification.userInfo.value(LORTemplateThumbnailView::kSelectedItemsKey).toList();
    if (indexes.isEmpty())
        return;
    const auto items = _thumbView->templateItems();
    const qint64 index = indexes.first().toLongLong();
    if (index < 0 || index >= qint64(items.size()))
        return;
    // A copy keeps the choice independent of the grid, whose items go away with the next listing.
    // The release hands ownership to _thumbnailItem; the cast relies on copy returning the same
    // item type.
    _thumbnailItem.reset(static_cast<LORTemplateThumbnailItem*>(items[size_t(index)]->copy().release()));
    const auto cache = _thumbnailItem->materialCacheData();
    _pageThumbPathDic = cache ? cache->pageThumbPathDic() : QVariantMap();
    // The page order comes from the sorted keys, and _pageIndex counts in this list.
    _allSortedKeys = sortedIds(_pageThumbPathDic.keys());
    {
        // The failures belong to the template shown before; clearing them lets a missing picture
        // show as busy again.
        std::lock_guard lock(errLock_);
        _arrayDownloadErrorPath.clear();
    }
    // Pictures already on disk are shown at once and missing ones get a busy bar. The fetches
    // start afterwards, and their callbacks draw the pictures again as files arrive.
    updatePageView(0);
    updateBookInfoView();
    setHiddenInfoView(false);
    _materialManager->runDownloadTemplateInfoDataThread(_thumbnailItem->materialData(), cache);
    _materialManager->runDownloadTemplatePagePreviewDataThread(_thumbnailItem->materialData(), cache);
}

bool LORTemplateSelectWindowController::isErrorPath(const QString& path) const
{
    // The download callbacks append to this list on their own threads while the main thread reads
    // it.
    std::lock_guard lock(errLock_);
    return _arrayDownloadErrorPath.contains(path);
}

// Picks one of three states: the error picture for an empty or failed path, the busy bar over a
// blank view while the file is missing, and the picture once it is there. An unreadable file shows
// the error picture too.
void LORTemplateSelectWindowController::showPicture(QLabel* view, QProgressBar* indicator, const QString& path,
                                                     const QImage& error)
{
    // Tested before the file's existence, or a failed download would leave the bar running.
    if (path.isEmpty() || isErrorPath(path)) {
        indicator->hide();
        view->setPixmap(QPixmap::fromImage(error.scaled(view->size(), Qt::KeepAspectRatio)));
        return;
    }
    if (!QFileInfo::exists(path)) {
        indicator->show();
        view->setPixmap(QPixmap());
        return;
    }
    indicator->hide();
    const QImage image = QImageReader(path).read();
    const QImage shown = image.isNull() ? error : image;
    // The aspect ratio is kept: a picture of 200 by 150 in the 420 by 230 page view becomes about
    // 306 by 230.
    view->setPixmap(QPixmap::fromImage(shown.scaled(view->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Moves within 0 and the last page, and then redraws the picture before the buttons. An unknown
// code changes nothing.
void LORTemplateSelectWindowController::updatePageView(int navigation)
{
    const int count = int(_allSortedKeys.size());
    switch (navigation) {
    case 0:
        _pageIndex = 0;
        break;
    case 1:
        _pageIndex = std::max(0, _pageIndex - 1);
        break;
    case 2:
        // Without pages count - 1 is -1, and the inner maximum keeps the limit at 0. With 5 pages,
        // index 4 stays 4.
        _pageIndex = std::min(std::max(0, count - 1), _pageIndex + 1);
        break;
    case 3:
        _pageIndex = std::max(0, count - 1);
        break;
    default:
        return;
    }
    // A template without page previews shows the error page and no page text.
    const QString path = count > 0 ? _pageThumbPathDic.value(_allSortedKeys.value(_pageIndex)).toString() : QString();
    showPicture(_pageView, _pageIndicator, path, errorPageImage());
    updatePageContorols(navigation);
}

// Decides from the move just made which directions remain, so it relies on _pageIndex being
// updated already.
void LORTemplateSelectWindowController::updatePageContorols(int navigation)
{
    const int count = int(_allSortedKeys.size());
    bool back = true, forward = true;
    // With no page or a single one there is nowhere to go.
    if (count < 2) {
        back = forward = false;
    } else if (navigation == 0) {
        back = false;
    } else if (navigation == 1) {
        // Going back can only reach the first page; with at least two pages there is still one
        // ahead, so forward stays on.
        back = _pageIndex != 0;
    } else if (navigation == 2) {
        // The mirror case: after a step forward there is a page behind, and only the last index
        // ends the way ahead.
        forward = _pageIndex != count - 1;
    } else if (navigation == 3) {
        forward = false;
    }
    _pageButtons[0]->setEnabled(back);
    _pageButtons[1]->setEnabled(back);
    _pageButtons[2]->setEnabled(forward);
    _pageButtons[3]->setEnabled(forward);
    // Index 0 of 5 pages reads 1/5; without pages the text is empty.
    _pageNumText->setText(count > 0 ? QStringLiteral("%1/%2").arg(_pageIndex + 1).arg(count) : QString());
}

void LORTemplateSelectWindowController::updateBookInfoView()
{
    if (!_thumbnailItem || !_thumbnailItem->materialData())
        return;
    const auto material = _thumbnailItem->materialData();
    const auto cache = _thumbnailItem->materialCacheData();
    // An item without a cache record has no title picture path and gets the error picture.
    showPicture(_bookInfoView, _bookInfoIndicator, cache ? cache->titlePath() : QString(), errorBookInfoImage());
    _detailTexts[0]->setText(material->bookName());
    _detailTexts[1]->setText(QString::number(material->bookPageNum()));
    _detailTexts[2]->setText(material->bookPrice());
    // The message carries its line breaks as a backslash followed by the letter n; they are turned
    // into real ones for the label.
    _detailTexts[3]->setText(QString(material->bookMessage()).replace(s("\\n"), s("\n")));
}

void LORTemplateSelectWindowController::setHiddenInfoView(bool hidden)
{
    QWidget* views[] = {_bookInfoView, _pageNumText, _pageView, _pageButtons[0], _pageButtons[1], _pageButtons[2],
                        _pageButtons[3], _detailTexts[0], _detailTexts[1], _detailTexts[2], _detailTexts[3]};
    for (QWidget* view : views)
        view->setHidden(hidden);
    // The bars are only hidden here. Showing them is left to showPicture, which knows whether a
    // file is still awaited.
    if (hidden) {
        _bookInfoIndicator->hide();
        _pageIndicator->hide();
    }
}

// Asks for the view's own hidden state, so the answer does not depend on the dialog being on
// screen.
bool LORTemplateSelectWindowController::isInfoViewHidden() const { return _pageView->isHidden(); }
bool LORTemplateSelectWindowController::pageViewHasImage() const { return !_pageView->pixmap().isNull(); }
QString LORTemplateSelectWindowController::pageText() const { return _pageNumText->text(); }
QString LORTemplateSelectWindowController::detailText(int index) const
{
    return index >= 0 && index < 4 ? _detailTexts[index]->text() : QString();
}
QPushButton* LORTemplateSelectWindowController::pageButton(int navigation) const
{
    // A code outside 0 to 3 gives null, which the caller has to expect.
    return navigation >= 0 && navigation < 4 ? _pageButtons[navigation] : nullptr;
}

QString LORTemplateSelectWindowController::templateDataPath() const
{
    // Empty without a selection or without a cache record; okButtonClicked then leaves the dialog
    // open.
    const auto cache = _thumbnailItem ? _thumbnailItem->materialCacheData() : nullptr;
    return cache ? cache->dataPath() : QString();
}

QString LORTemplateSelectWindowController::templateBookName() const
{
    return _thumbnailItem && _thumbnailItem->materialData() ? _thumbnailItem->materialData()->bookName() : QString();
}

QString LORTemplateSelectWindowController::bookItemCode() const
{
    return _thumbnailItem && _thumbnailItem->materialData() ? _thumbnailItem->materialData()->bookItemCode() : QString();
}

void LORTemplateSelectWindowController::showAlert(const char* message)
{
    // A handler set in alert_ takes the texts in place of the modal box, so no event loop is
    // started here.
    if (alert_) {
        alert_(text("STR_COMMON_TITLE"), text(message), text("STR_COMMON_OK_BTN"));
        return;
    }
    QMessageBox box(QMessageBox::Warning, text("STR_COMMON_TITLE"), text(message), QMessageBox::NoButton, this);
    box.addButton(text("STR_COMMON_OK_BTN"), QMessageBox::AcceptRole);
    box.exec();
}

void LORTemplateSelectWindowController::okButtonClicked()
{
    if (!_thumbnailItem || !_thumbnailItem->materialData()) {
        showAlert("STR_BOOK_TEMPLATE_ERR_NOTSELECT");
        return;
    }
    const auto material = _thumbnailItem->materialData();
    const QString path = templateDataPath();
    // The data file is fetched under the download window and kept only when its MD5 matches.
    if (path.isEmpty())
        return;
    // A file already on disk skips the download. A failed download returns with the dialog still
    // open, so the user can try again or choose another template.
    if (!QFileInfo::exists(path) && !_materialManager->downloadActualData(material->dataURL(), path, material->checksum()))
        return;
    // Set before done, which accepts code 1 only together with this value.
    _retCode = 1;
    done(1);
}

void LORTemplateSelectWindowController::cancelButtonClicked()
{
    _retCode = 0;
    done(0);
}

// Both buttons end here, and so do Escape and the window's close button, which Qt routes through
// reject with code 0.
void LORTemplateSelectWindowController::done(int code)
{
    // The cleanup runs once, however often the dialog is closed. The threads are stopped before
    // the lists they work from are reset.
    if (!closed_) {
        closed_ = true;
        _materialManager->waitStopDownloadThreadAll();
        _materialManager->resetAllList();
        std::lock_guard lock(errLock_);
        _arrayDownloadErrorPath.clear();
    }
    // Code 1 without the OK button's _retCode still closes the dialog as cancelled.
    QDialog::done(code == 1 && _retCode == 1 ? 1 : 0);
}

void LORTemplateSelectWindowController::onDownloadMaterial(const std::shared_ptr<LORMaterialData>& material,
                                                          qint64 /*downloadType*/, bool success)
{
    // The thumbnail view finds the cells of this record itself; the dialog's own details are not
    // affected.
    _thumbView->setNeedDisplayThumbnail(material, success);
}

void LORTemplateSelectWindowController::onDownloadTemplateInfo(const std::shared_ptr<LORMaterialData>& material,
                                                              const QString& filePath, bool success)
{
    if (!success) {
        // Recorded before the display call is posted, so that showPicture already finds the path
        // among the failures.
        std::lock_guard lock(errLock_);
        _arrayDownloadErrorPath.append(filePath);
    }
    const QString id = material ? material->dataID() : QString();
    // Only the id and a guarded pointer go along: the pointer is null if the dialog is gone by the
    // time the call runs.
    runOnMainThread([self = QPointer<LORTemplateSelectWindowController>(this), id] {
        // A result for a template that is no longer the chosen one is dropped.
        if (self && self->_thumbnailItem && self->_thumbnailItem->materialData()
            && self->_thumbnailItem->materialData()->dataID() == id)
            self->updateBookInfoView();
    });
}

void LORTemplateSelectWindowController::onDownloadTemplatePagePreviewData(const std::shared_ptr<LORMaterialData>& material,
                                                                         const QString& filePath, bool success)
{
    if (!success) {
        std::lock_guard lock(errLock_);
        _arrayDownloadErrorPath.append(filePath);
    }
    const QString id = material ? material->dataID() : QString();
    // Checked on the main thread, as the choice may change between the download's end and this
    // call.
    runOnMainThread([self = QPointer<LORTemplateSelectWindowController>(this), id] {
        if (!self || !self->_thumbnailItem || !self->_thumbnailItem->materialData()
            || self->_thumbnailItem->materialData()->dataID() != id)
            return;
        // The page on view is drawn again, whichever page has arrived: with page 3 open and page 7
        // fetched, page 3 is read from its own path.
        const QString path = self->_pageThumbPathDic.value(self->_allSortedKeys.value(self->_pageIndex)).toString();
        // Calls showPicture directly, because updatePageView would need a navigation code and
        // could move the user to another page.
        self->showPicture(self->_pageView, self->_pageIndicator, path, errorPageImage());
    });
}

} // namespace lumora
