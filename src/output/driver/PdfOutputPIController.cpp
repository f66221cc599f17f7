/*
 * Makes a book's PDFs on a worker thread behind a progress window: either one confirmation PDF, or
 * an order's print and confirmation PDFs, which are then uploaded. setSaveFileName must come
 * first, since it loads the pages and definitions and sets the flags that let a run begin.
 * startThread then launches runThread, which calls OutputPDF directly or through runOrder and
 * finishes in endThread on the main thread. OutputPDF takes its settings from members, and
 * runOrder changes these between its two PDFs. The outcome travels to endThread in success_,
 * _retCode and connectionError_, from which it picks at most one alert.
 */
#include "output/driver/PdfOutputPIController.h"

#include "foundation/extensions/ImageExtensions.h"
#include "output/driver/KROOutputDefinitionReader.h"
#include "output/driver/KROOutputModelPage.h"
#include "output/driver/KROOutputPage.h"
#include "output/driver/KROOutputServices.h"
#include "output/driver/KROPdfBookWriter.h"
#include "platform/MainThread.h"
#include "platform/StandardFolders.h"
#include "platform/Strings.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>

#include <cmath>

namespace lumora {

namespace {

QString pdfProgressMessage(double value)
{
    QString text = localizedString(QStringLiteral("STR_PDF_PROGRESS_ORDER_UPLOAD_PDF_MSG"));
    // The fraction is cut off, not rounded: 46.5 shows as 46.
    text.replace(QStringLiteral("%d"), QString::number(int(value)));
    return text;
}

} // namespace

PdfOutputPIController::PdfOutputPIController(QWidget* parent) : PIController(parent)
{
    // The template gives each controller a folder name of its own, so the fixed PDF names below
    // cannot collide between controllers. QTemporaryDir deletes the folder when it is destroyed.
    tempDir_ = std::make_unique<QTemporaryDir>(StandardFolders::runTemporaryFolder() + QStringLiteral("/pdf-XXXXXX"));
}

PdfOutputPIController::~PdfOutputPIController() = default;

QString PdfOutputPIController::GetTempFilePath() const
{
    // Ends in a slash so that callers can append a bare file name; empty when the folder could not
    // be created.
    return tempDir_->isValid() ? tempDir_->path() + QLatin1Char('/') : QString();
}

QString PdfOutputPIController::uploadPdfPath() const { return GetTempFilePath() + QStringLiteral("uploadPDF.pdf"); }

QString PdfOutputPIController::confirmationPdfPath() const
{
    return GetTempFilePath() + QStringLiteral("confirmationPdfPath.pdf");
}

void PdfOutputPIController::setSaveFileName(const QString& path, bool isOrderForm)
{
    bool bookOpen = false;
    std::vector<std::shared_ptr<KROOutputPage>> pages = KROOutputModelPage::pagesOfOpenBook(&bookOpen);
    // Leaves configured_ as it was, so a controller that was never set up fails in runThread
    // instead of writing an empty book.
    if (!bookOpen)
        return;
    setSaveFileNameWithPages(path, isOrderForm, std::move(pages));
}

void PdfOutputPIController::setSaveFileNameWithPages(const QString& path, bool isOrderForm,
                                                     std::vector<std::shared_ptr<KROOutputPage>> pages)
{
    _pageArray = std::move(pages);
    _pdfFontArray.clear();
    _xmlDefineArray.clear();
    _orderFormDefineArray.clear();
    _saveFileName = path;
    // Must be set before the definitions are read: setXmlDefine and setOrderFormDefine look at it
    // to decide whether a failure is shown.
    _isOrderForm = isOrderForm;
    configured_ = true;
    definitionsFailed_ = false;
    if (!isOrderForm)
        setHiddenOfTipsView(false);
    const bool xmlRead = setXmlDefine();
    // The short circuit skips the order form for a confirmation PDF, which has no info page, and
    // counts it as read.
    const bool orderFormRead = !isOrderForm || setOrderFormDefine();
    // An order is not sent with an empty info page or without its metadata.
    definitionsFailed_ = isOrderForm && (!xmlRead || !orderFormRead);
    // Nor is any PDF begun with a page that has no print page size.
    if (const int page = KROPdfBookWriter::pageWithoutPdfPageSize(_pageArray); page >= 0) {
        KROOutputServices::instance().showDefinitionAlert(QStringLiteral("STR_LANG_ERR_PDF_PAGE_SIZE"),
                                                          QString::number(page + 1));
        definitionsFailed_ = true;
    }
    setControllTitlrString();
}

bool PdfOutputPIController::setXmlDefine()
{
    const QString path = KROOutputDefinitionReader::definitionPath(QStringLiteral("XMLFormatFilePath"));
    const auto status = KROOutputDefinitionReader::readXmlFormat(path, false, &_xmlDefineArray);
    if (status == KROOutputDefinitionReader::Status::Read)
        return true;
    // A confirmation PDF goes on without its metadata, so only an order raises the alert.
    if (_isOrderForm)
        KROOutputServices::instance().showDefinitionAlert(
            status == KROOutputDefinitionReader::Status::Missing ? QStringLiteral("STR_LANG_ERR_XML_FAILED")
                                                                 : QStringLiteral("STR_LANG_ERR_XML_READ_FAILED"),
            path);
    return false;
}

bool PdfOutputPIController::setOrderFormDefine()
{
    const QString path = KROOutputDefinitionReader::definitionPath(QStringLiteral("OrderFormFilePath"));
    const auto status = KROOutputDefinitionReader::readOrderForm(path, &_pdfFontArray, &_orderFormDefineArray);
    if (status == KROOutputDefinitionReader::Status::Read)
        return true;
    if (_isOrderForm)
        KROOutputServices::instance().showDefinitionAlert(
            status == KROOutputDefinitionReader::Status::Missing ? QStringLiteral("STR_LANG_ERR_XML_FAILED")
                                                                 : QStringLiteral("STR_LANG_ERR_XML_READ_FAILED"),
            path);
    return false;
}

void PdfOutputPIController::awakeFromNib()
{
    // runThread does not reset this code, so it is cleared here; otherwise endThread could report
    // the server error of an earlier run.
    _retCode = 0;
    PIController::awakeFromNib();
    const QImage uploading = ImageExtensions::imageNamed(QStringLiteral("uploading"));
    if (_isOrderForm && !uploading.isNull())
        imageIcon_->setPixmap(QPixmap::fromImage(uploading).scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        imageIcon_->setPixmap(QApplication::windowIcon().pixmap(48, 48));
}

void PdfOutputPIController::setControllTitlrString()
{
    // Only empty titles are filled, so texts set by the caller stay. The base call comes after
    // these strings so that it finds them in place.
    if (windowTitleString_.isEmpty())
        windowTitleString_ = localizedString(_isOrderForm ? QStringLiteral("STR_PDF_PROGRESS_ORDER_UPLOAD_PDF_TITLE")
                                                          : QStringLiteral("STR_PDF_PROGRESS_CONFIRMATION_PDF_TITLE"));
    if (okButtonTitleString_.isEmpty())
        okButtonTitleString_ = localizedString(QStringLiteral("STR_PDF_PROGRESS_OK_BTN"));
    if (cancelButtonTitleString_.isEmpty())
        cancelButtonTitleString_ = localizedString(QStringLiteral("STR_PDF_PROGRESS_CANCEL_BTN"));
    otherButtonTitleString_.clear();
    PIController::setControllTitlrString();
    QFont font = guidanceLabel_->font();
    if (_isOrderForm) {
        font.setBold(true);
        font.setPointSize(14);
        guidanceLabel_->setFont(font);
        guidanceLabel_->setText(pdfProgressMessage(0));
    } else {
        font.setBold(false);
        guidanceLabel_->setFont(font);
        guidanceLabel_->setText(localizedString(QStringLiteral("STR_PDF_PROGRESS_CONFIRMATION_PDF_MSG")));
    }
}

void PdfOutputPIController::setGuidanceLabel()
{
    // Called from the worker through OutputPDF, and widgets may be touched only on the main
    // thread. The wait means the worker goes on only after the text is updated.
    runOnMainThreadAndWait([this] {
        if (!isDestroying())
            guidanceLabel_->setText(pdfProgressMessage(valuePI()));
    });
}

void PdfOutputPIController::startThread()
{
    // The flags are reset and the state set to running before the worker exists, so its first
    // checkpoint cannot see a stop left from an earlier run.
    resetThreadFlagsForStart();
    setThreadStateFlag(kRunning);
    launchWorker([this] { runThread(QVariant()); });
}

void PdfOutputPIController::runThread(const QVariant& input)
{
    (void)input;
    connectionError_ = false;
    success_ = false;
    // The reason has been shown by setSaveFileNameWithPages if a definition failed, so the run
    // just ends unsuccessfully, and endThread stays silent about it.
    if (!configured_ || definitionsFailed_)
        success_ = false;
    else if (_isOrderForm)
        runOrder();
    else
        success_ = OutputPDF(false);
    setOutput(success_);
    runOnMainThreadAndWait([this] {
        if (!isDestroying())
            endThread();
    });
}

// Writes both PDFs before sending either, then uploads the print PDF and, only if that is
// accepted, the confirmation PDF. A confirmation PDF that could not be written therefore stops the
// order after the print upload.
void PdfOutputPIController::runOrder()
{
    const QString printPath = uploadPdfPath();
    const QString checkPath = confirmationPdfPath();
    _saveFileName = printPath;
    const bool printWritten = OutputPDF(true);

    _saveFileName = checkPath;
    _pdfFontArray.clear();
    _orderFormDefineArray.clear();
    // Switches OutputPDF to confirmation mode: no order form, and isCheck set. It must go back to
    // true afterwards, because endThread chooses its alerts by it.
    _isOrderForm = false;
    const bool checkWritten = OutputPDF(true);
    _isOrderForm = true;

    bool output = printWritten && UploadOrderPDF(printPath);
    if (output)
        output = checkWritten && UploadConfirmationPDF(checkPath);
    // Both files go whatever the outcome.
    QFile::remove(printPath);
    QFile::remove(checkPath);
    success_ = output;
}

bool PdfOutputPIController::OutputPDF(bool splitProgress)
{
    const double m = piMaxValue();
    const int n = int(_pageArray.size());
    // Also keeps n from being zero in the per-page division below.
    if (n == 0)
        return false;
    // With a maximum of 100 and 10 pages, one PDF of an order adds 3 at the start, 3.85 for each
    // page, then 3 and 2, which makes 46.5, or 93 for the two. A lone confirmation PDF adds 3, 7.7
    // for each page, then 7.5 and 5, which makes 92.5. endThread fills the rest.
    const double share = splitProgress ? 0.06 * m : 0.15 * m;
    const auto add = [&](double value) {
        requestIncrementPI(value);
        // Only an order's text carries a percentage; the confirmation message is fixed.
        if (splitProgress)
            setGuidanceLabel();
    };

    KROPdfBookWriter::Options options;
    options.pages = _pageArray;
    options.fonts = _pdfFontArray;
    options.items = _orderFormDefineArray;
    options.xmlFragments = _xmlDefineArray;
    options.orderForm = _isOrderForm;
    options.isCheck = !_isOrderForm;
    options.outputPath = _saveFileName;
    options.tempFolder = tempDir_->isValid() ? tempDir_->path() : QString();
    options.creator = QGuiApplication::applicationDisplayName();
    options.languageCodePage = KROOutputServices::instance().languagePdfEncoding();
    options.threads = renderThreads_;
    options.moment = moment_;

    KROPdfBookWriter::Callbacks callbacks;
    callbacks.checkpoint = [this] { return threadCheckpoint(); };
    callbacks.threadStateFlag = threadStateFlagPointer();
    // Capturing locals by reference works because progress is called on this thread while write is
    // still running.
    callbacks.progress = [&](KROPdfBookWriter::Step step, int) {
        switch (step) {
        case KROPdfBookWriter::Step::Started: add(0.03 * m); break;
        case KROPdfBookWriter::Step::PageStarting: break;
        case KROPdfBookWriter::Step::PageDone: add(splitProgress ? 0.77 * m / (2 * n) : 0.77 * m / n); break;
        case KROPdfBookWriter::Step::ImagesAppended: add(share * 0.5); break;
        case KROPdfBookWriter::Step::FormsWritten: add(share / 3); break;
        }
    };
    // A stop that comes after the document is complete still counts as failure, so runOrder does
    // not upload it.
    return KROPdfBookWriter::write(options, callbacks) && !isCancel();
}

bool PdfOutputPIController::upload(const QString& path, bool confirmation)
{
    if (!threadCheckpoint())
        return false;
    KROOutputServices& services = KROOutputServices::instance();
    const std::optional<QVariantMap> reply = confirmation
                                                 ? services.orderPdfUploadNew2(path, _authUserInfo, _strLORID, cancelFlagPointer())
                                                 : services.orderPdfUploadNew(path, _authUserInfo, cancelFlagPointer());
    bool numeric = false;
    // " 0 " is read as success and "12" as server error 12, while an empty or worded result leaves
    // numeric false and ends as a connection error.
    const int result = reply ? reply->value(QStringLiteral("result")).toString().trimmed().toInt(&numeric) : 0;
    // A reply without a readable result is no answer at all.
    if (!reply || !numeric) {
        connectionError_ = true;
        return false;
    }
    _retCode = result;
    if (result != 0)
        return false;
    // The confirmation upload sends this value along, which is why the print PDF has to go first.
    if (!confirmation && reply->contains(QStringLiteral("lorid")))
        _strLORID = reply->value(QStringLiteral("lorid")).toString();
    // A stop during the transfer makes the upload count as failed even though the server accepted
    // it.
    return threadCheckpoint() && !isCancel();
}

bool PdfOutputPIController::UploadOrderPDF(const QString& path) { return upload(path, false); }

bool PdfOutputPIController::UploadConfirmationPDF(const QString& path) { return upload(path, true); }

void PdfOutputPIController::endThread()
{
    // Has to be read before the next two lines, which wipe both signs of a stop.
    const bool stopped = isCancel() || threadStateFlag() == kStopConfirmed;
    clearCancelAndRunThreadFlags();
    setThreadStateFlag(kEnded);
    setValuePI(piMaxValue());
    if (success_) {
        finishModal(0);
    } else {
        // A stopped order ends with no other alert: what the server or the transfer said after
        // the stop is of no use to the user.
        if (stopped && _isOrderForm && configured_ && !definitionsFailed_)
            KROOutputServices::instance().showOrderNotSent();
        else if (_retCode != 0)
            KROOutputServices::instance().showNewAPIErrorMsg(_retCode);
        else if (connectionError_)
            KROOutputServices::instance().showConnectionError();
        // An order whose PDFs could not be written would otherwise end without a word; the
        // definition alert has spoken already.
        else if (_isOrderForm && configured_ && !definitionsFailed_ && !stopped)
            KROOutputServices::instance().showOrderPdfFailure();
        finishModal(1);
    }
    hide();
}

} // namespace lumora
