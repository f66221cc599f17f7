/*
 * Moves the content of an old book's pages into the pages of a new album on a worker thread, then
 * finishes the progress window on the main thread. convertBook() walks the old pages in order,
 * skips the deleted ones, picks target layouts from the conversion rules or the page's own layout,
 * and lets convPage() claim a free new page for each. _convertedPages holds the claimed new pages
 * and _droppedPages the old pages that found none. The result travels to endThread() as the
 * worker's output, so it must be set before that call.
 */
#include "project/workers/ConvertBookPIController.h"

#include "model/album/KROAlbumObject.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "project/workers/ProjectSaveLoadPIController.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace lumora {

ConvertBookPIController::ConvertBookPIController(QWidget* parent) : PIController(parent) {}

ConvertBookPIController::~ConvertBookPIController() = default;

void ConvertBookPIController::setControllTitlrString()
{
    // Only empty fields are filled, so a text set beforehand wins over the localized default.
    auto fill = [](QString& field, const char* key) {
        if (field.isEmpty())
            field = localizedString(QString::fromLatin1(key));
    };
    fill(windowTitleString_, "STR_PRG_CONV_TITLE");
    fill(okButtonTitleString_, "STR_PRG_CONV_OK_BTN");
    fill(cancelButtonTitleString_, "STR_PRG_CONV_CANCEL_BTN");
    fill(stateString_, "STR_PRG_CONV_MSG");
    fill(stateEndString_, "STR_CONV_OK");
    PIController::setControllTitlrString();
}

void ConvertBookPIController::setControllStateEndString() { guidanceLabel_->setText(stateEndString_); }

void ConvertBookPIController::startThread()
{
    resetThreadFlagsForStart();
    launchWorker([this] { runThread(QVariant()); });
}

void ConvertBookPIController::runThread(const QVariant& input)
{
    setOutput(convertBook(input));
    // The worker waits here until the main thread has run endThread(), which touches widgets; a
    // controller being destroyed skips that step.
    runOnMainThreadAndWait([this] {
        if (!isDestroying())
            endThread();
    });
}

bool ConvertBookPIController::convertBook(const QVariant&)
{
    // Both lists belong to one run; entries left from an earlier one would make free pages look
    // taken.
    _convertedPages.clear();
    _droppedPages.clear();
    if (!_album)
        return false;
    _album->setOrganizerThumbnailDatas(_organizerThumbnail);
    const auto& newPages = _album->pageObjects();
    // The loop covers at most half of the bar: with a maximum of 100 and 20 old pages, each kept
    // page adds 2.5. Deleted pages add nothing, and endThread() fills the rest on success.
    const double step = _pageArray.empty() ? 0.0 : piMaxValue() / 2.0 / double(_pageArray.size());
    qint64 kept = 0;
    for (qint64 i = 0; i < qint64(_pageArray.size()); ++i) {
        const bool deleted = std::any_of(_deletePageArray.begin(), _deletePageArray.end(), [i](const QVariant& value) {
            bool ok = false;
            // toLongLong() gives 0 for a value that is no number, so without the ok test such an
            // entry would delete page 0.
            return value.toLongLong(&ok) == i && ok;
        });
        if (deleted)
            continue;
        const KROPageObject& page = *_pageArray[size_t(i)];
        _currentOldPage = i;
        const QString layout = page.getPageFileId();
        bool matched = false;
        for (const QVariant& entry : _convRuleArray) {
            const QVariantMap rule = entry.toMap();
            if (rule.contains(QStringLiteral("ConvRule_NoConvert"))
                && rule.value(QStringLiteral("ConvRule_NoConvert")).toString().compare(QStringLiteral("true"),
                                                                                        Qt::CaseInsensitive)
                       == 0)
                continue;
            for (const QVariant& from : rule.value(QStringLiteral("ConvRule_From")).toList()) {
                if (from.toString() != layout)
                    continue;
                // A matching source layout switches off the same-layout fallback below, even when
                // the target list is empty or its pages are taken. With several targets the old
                // page is converted onto one new page for each that has a free page.
                matched = true;
                for (const QVariant& to : rule.value(QStringLiteral("ConvRule_To")).toList())
                    convPage(page, to.toString());
            }
        }
        if (!matched)
            convPage(page, layout);

        // Organizer data follows the count of kept pages, not the page convPage() chose: with old
        // page 1 deleted, the data of old page 2 goes to new page 1. The bounds tests let either
        // book or the organizer list be shorter.
        if (kept < qint64(newPages.size()) && i < qint64(_organizerSorted.size())) {
            KROPageObject& receiver = *newPages[size_t(kept)];
            receiver.setOrganizerData(_organizerSorted[size_t(i)]);
            receiver.organizerDataMoveCache();
        }
        requestIncrementPI(step);
        if (isCancel())
            return false;
        ++kept;
    }
    _currentOldPage = -1;
    ProjectSaveLoadPIController::refreshMaterials(*this);
    QVariantMap settings;
    for (const char* key : {"BookAttributes", "BookSpecFilePath", "OrderFormFilePath", "XMLFormatFilePath",
                            "UIFilePath", "ProofBookInfo"}) {
        const QString name = QString::fromLatin1(key);
        settings.insert(name, UserDefaults::standard().object(name));
    }
    _album->setUserDefDict(settings);
    return true;
}

bool ConvertBookPIController::convPage(const KROPageObject& page, const QString& fileId)
{
    const auto& newPages = _album->pageObjects();
    for (qint64 n = 0; n < qint64(newPages.size()); ++n) {
        if (newPages[size_t(n)]->getPageFileId().compare(fileId, Qt::CaseInsensitive) != 0)
            continue;
        // A new page takes one old page only, so two old pages of the same layout fill the first
        // and second new page of that layout in turn.
        if (std::find(_convertedPages.begin(), _convertedPages.end(), n) != _convertedPages.end())
            continue;
        newPages[size_t(n)]->convPageObject(page);
        _convertedPages.push_back(n);
        return true;
    }
    // Old pages come in rising order, so comparing with the last entry is enough to list a page
    // once when several of its targets fail.
    if (_droppedPages.empty() || _droppedPages.back() != _currentOldPage)
        _droppedPages.push_back(_currentOldPage);
    return false;
}

void ConvertBookPIController::endThread()
{
    // With _cutFinishMsg the window closes at once with the same code whether the conversion
    // succeeded or not. Otherwise a success leaves it open with the OK button enabled, and a stop
    // or failure closes it with code 1.
    if (_cutFinishMsg) {
        finishModal(kModalAbortCode);
        hide();
    } else if (getOutput().toBool()) {
        okButton_->setEnabled(true);
        otherButton_->setEnabled(true);
        cancelButton_->setEnabled(false);
        setValuePI(piMaxValue());
        setControllStateEndString();
    } else {
        finishModal(1);
        hide();
    }
    clearCancelAndRunThreadFlags();
}

} // namespace lumora
