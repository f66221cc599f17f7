// The output roads of the open book: the order road (checks, log-in, output driver, completion,
// the automatic log-in address), the confirmation PDF, the preview and the test-mode export.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "objects/KROObject.h"
#include "output/driver/LORExportPdfPIController.h"
#include "output/driver/PdfOutputPIController.h"
#include "platform/Strings.h"
#include "platform/net/HttpClient.h"

#include <QFileInfo>
#include <QMenuBar>
#include <QUrl>

namespace lumora {

namespace {

// Takes the open book out of the application by four roads. The order road stops at the first
// refusal: it checks the book, logs in, runs the output driver and then opens the address fetched
// for that log-in. The other roads go from a save panel or a book index to a single run. The work
// itself is reached through docHooks_, two of whose entries are filled here with the output
// controllers. Test mode is put back and previewAlbum_ cleared when a run ends.
QString orderText(const char* key) { return localizedString(QLatin1String(key)); }

// Keeps the test-mode flag and puts it back whatever the road did.
class TestModeRestorer {
public:
    // The flag is read in the initializer list, before the body can clear it, so saved_ holds the
    // caller's value.
    TestModeRestorer(KROAppllicationDelegate& delegate, bool clear) : delegate_(delegate), saved_(delegate.isTestMode())
    {
        if (clear)
            delegate_.setTestMode(false);
    }
    ~TestModeRestorer() { delegate_.setTestMode(saved_); }
    // A copy would put the flag back a second time, at the end of its own scope.
    TestModeRestorer(const TestModeRestorer&) = delete;
    TestModeRestorer& operator=(const TestModeRestorer&) = delete;

private:
    KROAppllicationDelegate& delegate_;
    bool saved_;
};

} // namespace

void KROAppllicationDelegate::installOutputHooks()
{
    // User information and file name go in before runModal; the cancel flag and the result are
    // read after it. The cancelled pointer is written without a check, so callers must pass a
    // valid one.
    docHooks_.runPdfOutput = [](const QVariantMap& authInfo, const QString& path, bool isOrderForm, bool* cancelled) {
        PdfOutputPIController controller;
        controller.setAuthUserInfo(authInfo);
        controller.setSaveFileName(path, isOrderForm);
        controller.runModal();
        *cancelled = controller.isCancel();
        return controller.getOutput().toBool();
    };
    docHooks_.runExportPdfTest = [](const QString& path, bool* cancelled) {
        LORExportPdfPIController controller;
        controller.setSaveFileName(path);
        controller.runModal();
        *cancelled = controller.isCancel();
        return controller.getOutput().toBool();
    };
}

void KROAppllicationDelegate::outputPdfNotification()
{
    if (!album_ || !overwriteConfirmationAlbumObject())
        return;
    const QString warning = orderText("STR_COMMON_WARNING_TITLE");
    QString missing;
    // The question comes up only when an image is missing, and its path replaces %@. Answer 0 is
    // the first button, OK; every other answer ends the order.
    if (!album_->existAllImageFilePath(&missing) &&
        askQuestion(warning, orderText("STR_WARNING_BROKEN_LINK_PDF").replace(QStringLiteral("%@"), missing),
                    {orderText("STR_COMMON_OK_BTN"), orderText("STR_COMMON_CANCEL_BTN")}) != 0)
        return;
    bool caution = false;
    bool autoEliminate = false;
    // One pass collects both flags and does not stop at the first hit, since a later page may
    // still raise the other one.
    for (const auto& page : album_->pageObjects()) {
        caution = caution || page->isCautionObject();
        for (const KROObject* object : page->getObjectArray())
            if ((object->objectType() == 1 || object->objectType() == 5) && object->isAutoEliminate())
                autoEliminate = true;
    }
    if (caution) {
        const qint64 maxLimit = defaultConfigurationIntData(QStringLiteral("CAUTION_LIMIT_RATIO"), QStringLiteral("MAX_LIMIT"));
        const qint64 minLimit = defaultConfigurationIntData(QStringLiteral("CAUTION_LIMIT_RATIO"), QStringLiteral("MIN_LIMIT"));
        QString message = orderText("STR_WARNING_CAUTION_PDF");
        message.replace(message.indexOf(QStringLiteral("%ld")), 3, QString::number(maxLimit));
        // Searched afresh after the first replacement, so the next placeholder takes the minimum:
        // limits 200 and 100 turn "%ld to %ld" into "200 to 100".
        const qsizetype second = message.indexOf(QStringLiteral("%ld"));
        if (second >= 0)
            message.replace(second, 3, QString::number(minLimit));
        if (askQuestion(warning, message, {orderText("STR_COMMON_OK_BTN"), orderText("STR_COMMON_CANCEL_BTN")}) != 0)
            return;
    }
    // From here on the questions are notices with one button; their answers are not read and the
    // order goes on.
    if (!album_->isUserChanged())
        askQuestion(warning, orderText("STR_PDF_PAGE_NOT_EDIT"), {orderText("STR_PDF_OK_BTN")});
    if (album_->usingNotSystemFont())
        askQuestion(warning, orderText("STR_PDF_SYSTEM_FONT"), {orderText("STR_PDF_OK_BTN")});
    if (autoEliminate)
        askQuestion(orderText("STR_ORDER_AUTOELIMINATE_TITLE"), orderText("STR_ORDER_AUTOELIMINATE_MSG"),
                    {orderText("STR_ORDER_AUTOELIMINATE_OK_BTN")});

    QVariantMap authInfo;
    int login = 1;
    // 1 asks for the log-in again, 0 goes on with authInfo, and any other code ends the order
    // before output starts.
    while (login == 1)
        login = docHooks_.sessionAuthUser(&authInfo);
    if (login != 0)
        return;
    bool cancelled = false;
    // An order run has no path of its own and sets isOrderForm. A cancelled run and a failed one
    // both end here without a message from this method.
    if (!docHooks_.runPdfOutput(authInfo, QString(), true, &cancelled))
        return;
    if (docHooks_.runUploadCompleted() != 1)
        return;
    QString url;
    int result = 1;
    // As with the log-in, 1 repeats the request; only 0 lets the address be opened.
    while (result == 1)
        result = docHooks_.getAutoLoginUrl(authInfo.value(QStringLiteral("sessionID")).toString(), &url);
    // The address comes from the server: only https (plain http to this machine's own sample
    // service) is handed to the browser.
    if (result == 0 && !url.isEmpty() && net::HttpClient::isAllowedUrl(url))
        docHooks_.openUrl(url);
}

void KROAppllicationDelegate::outputConfirmationPdfNotification()
{
    // Declared first, so test mode stays off through the panel, the output and the questions, and
    // returns on each way out.
    TestModeRestorer restore(*this, true);
    const QString path = savePanel(14, album_ ? QFileInfo(album_->getAlbumFilePath()).completeBaseName() : QString());
    if (path.isEmpty())
        return;
    bool cancelled = false;
    // A false result alone does not mean failure: the error is shown only when the user did not
    // cancel.
    if (docHooks_.runPdfOutput({}, path, false, &cancelled)) {
        if (askQuestion(QString(), orderText("STR_FILE_SAVE_CONFIRMATION_PDF_END"),
                        {orderText("STR_COMMON_OK_BTN"), orderText("STR_COMMON_CANCEL_BTN")}) == 0)
            docHooks_.openFileWithDefaultApplication(path);
    } else if (!cancelled) {
        askQuestion(orderText("STR_PDF_CREATE_ERR_TITLE"), orderText("STR_TESTMODE_ERR_PDF_FAILED"),
                    {orderText("STR_PDF_CREATE_ERR_OK_BTN")});
    }
}

void KROAppllicationDelegate::previewNotification(const QVariant& object, const QVariantMap& userInfo)
{
    // An order window names the book of the order it shows; otherwise the open book.
    const bool orderBook = userInfo.contains(QStringLiteral("orderPreViewIndex"));
    KROAlbumObject* book = album_.get();
    if (orderBook) {
        const qint64 index = userInfo.value(QStringLiteral("orderPreViewIndex")).toLongLong();
        // Index 0 is the open book and index n is orderAlbums_[n - 1], so 2 picks the second order
        // book. An index outside the list gives null and the preview does not start.
        book = index == 0 ? album_.get()
                          : (index >= 1 && index <= qint64(orderAlbums_.size()) ? orderAlbums_[size_t(index - 1)].get() : nullptr);
    }
    if (!book)
        return;
    if (menuBar_)
        menuBar_->setVisible(false);
    // -1 is left standing only for a call from the output guidance. An order book starts at page
    // 0, and the open book at the shown page, or 0 when there is none.
    qint64 initialPage = -1;
    if (orderBook) {
        initialPage = 0;
    } else if (!object.toMap().value(QStringLiteral("fromOutputGuidance")).toBool()) {
        const qint64 shown = mainWindowCtrl_ ? mainWindowCtrl_->getPageNum() : -1;
        initialPage = shown < 0 ? 0 : shown;
    }
    // A borrowed pointer, valid only while runPreview runs; it is cleared before the menu bar
    // comes back.
    previewAlbum_ = book;
    docHooks_.runPreview(initialPage);
    previewAlbum_ = nullptr;
    if (menuBar_)
        menuBar_->setVisible(true);
}

void KROAppllicationDelegate::previewTest(bool clearTestMode)
{
    TestModeRestorer restore(*this, clearTestMode);
    previewNotification(QVariant());
}

void KROAppllicationDelegate::outputPdfTest(bool clearTestMode)
{
    if (!album_)
        return;
    TestModeRestorer restore(*this, clearTestMode);
    const QString path = savePanel(3, QFileInfo(album_->getAlbumFilePath()).completeBaseName());
    if (path.isEmpty())
        return;
    bool cancelled = false;
    const bool ok = docHooks_.runExportPdfTest(path, &cancelled);
    // Cancelling is tested first, so a stopped export is reported as stopped whatever ok says.
    askQuestion(orderText("STR_TESTMODE_ERR_PDF_TITLE"),
                orderText(cancelled ? "STR_TESTMODE_ERR_PDF_STOP" : ok ? "STR_TESTMODE_ERR_PDF_OK" : "STR_TESTMODE_ERR_PDF_FAILED"),
                {orderText("STR_COMMON_OK_BTN")});
}

} // namespace lumora
