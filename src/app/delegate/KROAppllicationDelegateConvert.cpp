// Changing the open book to another product or finish: the questions, the choice of pages to
// drop, and the conversion into an empty book of the new product.
#include "app/delegate/KROAppllicationDelegate.h"
#include "services/KROConfigurationData.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "foundation/utils/KRODefinitionPath.h"
#include "foundation/extensions/StringExtensions.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "model/cache/KROImageCache.h"
#include "model/page/KROPageObject.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "tabmenu/PageDeleteWindowController.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace lumora {

namespace {

QString convertText(const char* key) { return localizedString(QLatin1String(key)); }

// The same five keys as kBookDefinitionKeys, which bookDefinitionSnapshot copies. The two lists
// have to agree: a key listed only here would be missing from the snapshot, and restoreDefinitions
// would then remove it instead of putting it back.
const char* const kConvertDefinitionKeys[] = {"BookAttributes", "BookSpecFilePath", "OrderFormFilePath",
                                              "XMLFormatFilePath", "UIFilePath"};

} // namespace

// Puts every question first and calls runConversion last, so leaving at any question changes
// nothing in the book beyond a save the user asked for.
void KROAppllicationDelegate::convertBookType()
{
    if (!album_)
        return;
    // The answer is the index of the button: 0 saves first, 1 cancels, and 2 goes on without
    // saving. A save that fails or is cancelled in its panel also ends the conversion, because the
    // old book is about to be dropped.
    if (editedFlag()) {
        const int answer = askQuestion(convertText("STR_WARNING_NOT_SAVE_PROJECT_TITLE"), convertText("STR_WARNING_NOT_SAVE_PROJECT"),
                                       {convertText("STR_WARNING_NOT_SAVE_PROJECT_YES_BTN"),
                                        convertText("STR_WARNING_NOT_SAVE_PROJECT_CANCEL_BTN"),
                                        convertText("STR_WARNING_NOT_SAVE_PROJECT_NO_BTN")});
        if (answer == 1)
            return;
        if (answer == 0 && !saveAsAlbumObject())
            return;
    }
    const ChangeBookResult change = docHooks_.runChangeBookSelect(-1);
    if (change.code != 1 || change.documentArray.isEmpty())
        return;

    // The old count comes from the stored definitions and not from the number of pages in the
    // book; the new one comes from the definitions the product choice returned, which are not
    // stored yet.
    const qint64 oldCount = StringExtensions::intValue(stringFromCharset(
        UserDefaults::standard().dictionary(QStringLiteral("BookAttributes")).value(QStringLiteral("PageValue")).toString()));
    const qint64 newCount = StringExtensions::intValue(stringFromCharset(
        change.userDefaultDict.value(QStringLiteral("BookAttributes")).toMap().value(QStringLiteral("PageValue")).toString()));
    QVariantList deletePages;
    // A change in either direction needs a confirmation, and anything but the first button stops
    // here. Equal counts ask nothing.
    if (newCount != oldCount) {
        const char* titleKey = newCount > oldCount ? "STR_CONV_WORNING_INCREASE_TITLE" : "STR_CONV_WORNING_DECREASE_TITLE";
        if (askQuestion(convertText(titleKey), convertText("STR_CONV_WORNING_1").replace(QStringLiteral("%@"), QString::number(newCount)),
                        {convertText("STR_CONV_WORNING_OK_BTN"), convertText("STR_CONV_WORNING_CANCEL_BTN")}) != 0)
            return;
    }
    // Surplus pages are counted per page file, ignoring case: j is how many entries of the new
    // product use the file, n how many pages of the open book do. With j = 3 and n = 5 the user
    // must choose 5 - 3 = 2 pages out of the five indexes in candidates.
    if (newCount < oldCount) {
        for (const QVariant& document : change.documentArray) {
            const QString fileId = document.toMap().value(QStringLiteral("Document_File")).toString();
            qint64 j = 0;
            for (const QVariant& other : change.documentArray)
                if (other.toMap().value(QStringLiteral("Document_File")).toString().compare(fileId, Qt::CaseInsensitive) == 0)
                    ++j;
            QVariantList candidates;
            for (qsizetype i = 0; i < qsizetype(album_->pageObjects().size()); ++i)
                if (album_->pageObjects()[size_t(i)]->getPageFileId().compare(fileId, Qt::CaseInsensitive) == 0)
                    candidates.append(qint64(i));
            const qint64 n = candidates.size();
            if (j < n) {
                QVariantList chosen;
                if (docHooks_.runPageDelete(n - j, candidates, &chosen) != 1)
                    return;
                deletePages = chosen;
                // The search ends at the first page file with a surplus, so deletePages holds the
                // choice for that one file.
                break;
            }
        }
    }
    runConversion(change, deletePages, false);
}

// Writes chosen only when the sheet ends with code 1. Any other code, or no open book, comes back
// as 0, which convertBookType takes as a cancel.
int KROAppllicationDelegate::runPageDeleteWindow(qint64 needSelect, const QVariantList& canDelete, QVariantList* chosen)
{
    if (!album_)
        return 0;
    PageDeleteWindowController sheet(mainWindowCtrl_.get());
    sheet.setNeedSelectPages(needSelect);
    sheet.setCanDeletePageArray(canDelete);
    // The sheet gets plain pointers to pages the book owns, so the book must stay open while the
    // sheet runs.
    std::vector<KROPageObject*> pages;
    for (const auto& page : album_->pageObjects())
        pages.push_back(page.get());
    sheet.setPageArray(pages);
    sheet.awakeFromNib();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = sheet.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        sheet.move(frame.topLeft());
    }
    const int code = sheet.runModal();
    if (code == 1 && chosen)
        *chosen = sheet.checkPageArray();
    sheet.hide();
    return code == 1 ? 1 : 0;
}

// Changes only the finish: no question is asked, no pages are dropped, and an empty document list
// is the one result that stops it. createOrOpenBook calls it straight after loading a template.
void KROAppllicationDelegate::convertBookTypeOfFinishing(int finishIndex)
{
    if (!album_)
        return;
    const ChangeBookResult change = docHooks_.runChangeBookSelect(finishIndex);
    if (change.documentArray.isEmpty())
        return;
    runConversion(change, {}, true);
}

void KROAppllicationDelegate::runConversion(const ChangeBookResult& change, const QVariantList& deletePages, bool finishChange)
{
    // The new book is built before the old one is dropped: a book definition that gives no book
    // leaves the old book, its edits and its definitions as they were.
    const QString definitionPath = KRODefinitionPath::definitionFilePath(
        change.userDefaultDict.value(QStringLiteral("BookSpecFilePath")).toString());
    UserDefaults& defaults = UserDefaults::standard();
    // Taken before the loop below overwrites the keys. Proof information is left out because it is
    // not touched until the conversion has succeeded.
    const QVariantMap before = bookDefinitionSnapshot(false);
    for (const char* key : kConvertDefinitionKeys)
        defaults.setObject(QLatin1String(key), change.userDefaultDict.value(QLatin1String(key)));
    defaults.synchronize();
    QString errTitle, errMsg, errButton;
    // A key that was absent before is removed instead of being set to an empty value, so that
    // later snapshots still find it absent. Each failing exit below has to call this, since the
    // new definitions are already stored.
    const auto restoreDefinitions = [&defaults, &before] {
        for (const char* key : kConvertDefinitionKeys) {
            if (before.contains(QLatin1String(key)))
                defaults.setObject(QLatin1String(key), before.value(QLatin1String(key)));
            else
                defaults.remove(QLatin1String(key));
        }
        defaults.synchronize();
    };
    std::unique_ptr<KROAlbumObject> converted = KROAlbumObject::albumWithSpecXml(definitionPath, &errTitle, &errMsg, &errButton);
    if (!converted) {
        askQuestion(errTitle, errMsg, {errButton});
        restoreDefinitions();
        return;
    }

    // These values are read while the old book still exists, because it is gone by the time the
    // file id, path and item code are given to the new one.
    const QString fileId = album_->getFileId();
    const auto organizer = album_->organizerThumbnailDatas();
    const qint64 saveMode = album_->saveMode();
    const qint64 itemCode = album_->bookItemCode();
    const QString oldPath = album_->getAlbumFilePath();

    converted->setSaveMode(saveMode);
    converted->setOrganizerThumbnailDatas(organizer);
    ConvertRequest request;
    request.album = converted.get();
    // The request holds bare pointers into both books, so album_ must keep the old one until the
    // conversion hook has returned.
    for (const auto& page : album_->pageObjects())
        request.oldPages.push_back(page.get());
    request.deletePages = deletePages;
    request.convRuleArray = change.convRuleArray;
    request.cutFinishMsg = finishChange;
    // A stopped conversion drops the partly filled book: the open book, its edits and its
    // definitions stay as they were.
    if (!docHooks_.runConvertBook || !docHooks_.runConvertBook(request)) {
        converted.reset();
        restoreDefinitions();
        return;
    }
    // album_ is null from here until the converted book takes its place. The window lets go of its
    // page next, before the pages are destroyed.
    std::unique_ptr<KROAlbumObject> old = std::move(album_);

    // Only now is the old book dropped, its picture cache kept for the new one.
    if (mainWindowCtrl_)
        mainWindowCtrl_->setPageObject(nullptr);
    KROImageCache& cache = KROImageCache::sharedInstance();
    cache.deleteTmp();
    cache.renameCache2Tmp();
    KROAlbumObject::deletePageCash();
    old->deletePageCopy();
    old->deleteAlbum();
    old.reset();
    cache.renameTmp2Cache();
    // Stored once more after the old book has been taken down, so that the new product's
    // definitions are the ones in force whatever that did to them.
    for (const char* key : kConvertDefinitionKeys)
        defaults.setObject(QLatin1String(key), change.userDefaultDict.value(QLatin1String(key)));
    defaults.synchronize();
    // Index 0 is the place loadBookInfo uses for BookQueueID, and a negative id counts as not
    // linked in the save questions. It is set before the snapshot below, which includes the proof
    // information.
    KROConfigurationData::sharedInstance().setConfigurationData(qint64(-1), KROConfigurationData::kProofBookInfo, 0);

    album_ = std::move(converted);
    album_->setUserDefDict(bookDefinitionSnapshot(true));
    album_->setFileId(fileId);
    // The converted book exists only in memory, so it is marked as edited and closing it asks
    // about saving.
    album_->setEditedFlag();
    album_->createAllPageCash();
    // Only a product change takes over the old file path, and only while that file still exists.
    if (!finishChange && !oldPath.isEmpty() && QFileInfo::exists(oldPath))
        album_->setAlbumFilePath(oldPath);
    album_->setItemCode(itemCode);
    NotificationCenter::defaultCenter().post(QStringLiteral("CreateNewAlbum"), QVariant::fromValue<void*>(album_.get()));
    updateWindowTitle();
    if (finishChange) {
        resetToolButtons();
        postOpenPage();
    } else {
        // displayNewsDlg returns early for a notification that carries this flag, so converting a
        // book does not bring the news up again.
        postOpenPage({{QStringLiteral("isConvertBook"), true}});
        resetToolButtons();
    }
}

} // namespace lumora
