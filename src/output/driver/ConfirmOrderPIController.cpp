/*
 * Carries out an order on a worker thread behind a progress window: it writes the order-form PDF,
 * hands it to the upload and then deletes it. setPageArray has to supply the input before
 * startThread launches runThread. The worker waits while the main thread changes labels, and
 * finishes by running endThread there. The cancel flag and the thread state link the two sides and
 * are looked at between steps. Success is kept with setOutput, because the window closes with the
 * same code either way.
 */
#include "output/driver/ConfirmOrderPIController.h"

#include "foundation/AppServices.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/extensions/ImageExtensions.h"
#include "output/driver/KROOutputPage.h"
#include "output/driver/KROOutputServices.h"
#include "output/driver/KROPdfBookWriter.h"
#include "platform/MainThread.h"
#include "platform/StandardFolders.h"
#include "platform/Strings.h"

#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace lumora {

namespace {

QPixmap confirmOrderButtonImage(const QSize& size, const char* left, const char* right, const char* center)
{
    return QPixmap::fromImage(ImageExtensions::imageCreatedWithSize(size, QLatin1String(left), QLatin1String(right),
                                                                    QLatin1String(center)));
}

QFont confirmOrderCaptionFont()
{
    QFont font(QStringLiteral("Hiragino Kaku Gothic Pro W6"));
    font.setPointSize(14);
    font.setBold(true);
    return font;
}

} // namespace

ConfirmOrderPIController::ConfirmOrderPIController(QWidget* parent) : PIController(parent)
{
    // QTemporaryDir replaces the X's with random characters and by default deletes the folder with
    // its contents when this controller goes.
    tempDir_ = std::make_unique<QTemporaryDir>(StandardFolders::runTemporaryFolder() + QStringLiteral("/pdf-XXXXXX"));
    _waitLbl = new QLabel(this);
    _waitLbl->setObjectName(QStringLiteral("waitLbl"));
    _waitLbl->setGeometry(80, 84, 490, 20);
    // Lies exactly over the plain cancel button; awakeFromNib hides one of the two.
    _cancelOdrBtn = new MouseOverButton(cancelButton_->geometry(), this);
    _cancelOdrBtn->setObjectName(QStringLiteral("cancelOdrBtn"));
    connect(_cancelOdrBtn, &QAbstractButton::clicked, this, &PIController::onCancelButton);
}

ConfirmOrderPIController::~ConfirmOrderPIController() = default;

void ConfirmOrderPIController::setPageArray(std::vector<std::shared_ptr<KROOutputPage>> pages,
                                            const QVariantList& pdfFonts, const QStringList& xmlDefines,
                                            const QVariantList& orderFormDefines, const QString& saveFileName,
                                            const QVariantMap& orderData)
{
    _pageArray = std::move(pages);
    _pdfFontArray = pdfFonts;
    _xmlDefineArray = xmlDefines;
    _orderFormDefineArray = orderFormDefines;
    _saveFileName = saveFileName;
    _orderData = orderData;
    // This only informs the user: the pages are already stored and the run is not blocked here.
    // The index counts from 0, so index 0 is reported as page 1.
    if (const int page = KROPdfBookWriter::pageWithoutPdfPageSize(_pageArray); page >= 0)
        KROOutputServices::instance().showDefinitionAlert(QStringLiteral("STR_LANG_ERR_PDF_PAGE_SIZE"),
                                                          QString::number(page + 1));
}

// Body of the worker thread. The order matters: the PDF must exist until pdfUpload returns, and
// the output must be set before endThread reads it.
void ConfirmOrderPIController::runThread(const QVariant& input)
{
    bool output = OutputPDF(input);
    if (output) {
        // Widgets may be touched only on the main thread. The destroying test runs there too, so a
        // window being torn down is left alone.
        runOnMainThreadAndWait([this] {
            if (!isDestroying())
                _waitLbl->setText(localizedString(QStringLiteral("STR_ORDER_PROGRESS_UPLOAD_MEG")));
        });
        // Last chance to stop before anything is uploaded; a refusal here makes the whole run
        // count as without output.
        if (!threadCheckpoint()) {
            output = false;
        } else {
            const int result = KROOutputServices::instance().pdfUpload(_saveFileName, _orderData);
            // Results 2 and 3 are recorded as a cancel, which the caller can still read
            // afterwards; other nonzero results only make the output false.
            if (result == 2 || result == 3)
                setCanselFlag();
            // An upload that returned 0 still does not count if a stop was confirmed meanwhile.
            output = result == 0 && threadStateFlag() != kStopConfirmed;
        }
    }
    // The order-form PDF is not kept once the run is over.
    if (!_saveFileName.isEmpty())
        QFile::remove(_saveFileName);
    setOutput(output);
    runOnMainThreadAndWait([this] {
        if (!isDestroying())
            endThread();
    });
}

QString ConfirmOrderPIController::GetTempFilePath() const
{
    // The slash lets callers append a file name directly; an empty text means the folder could not
    // be created.
    return tempDir_->isValid() ? tempDir_->path() + QLatin1Char('/') : QString();
}

void ConfirmOrderPIController::awakeFromNib()
{
    PIController::awakeFromNib();
    // Read again after the base call, so the image button follows any place the plain one was
    // given there.
    _cancelOdrBtn->setGeometry(cancelButton_->geometry());
    const QSize size = _cancelOdrBtn->size();
    const QPixmap normal = confirmOrderButtonImage(size, "subwin_btn_left", "subwin_btn_right", "subwin_btn");
    _cancelOdrBtn->setImage(normal);
    _cancelOdrBtn->setNormalImage(normal);
    _cancelOdrBtn->setAlternateImage(
        confirmOrderButtonImage(size, "subwin_btn_left_pus", "subwin_btn_right_pus", "subwin_btn_pus"));
    _cancelOdrBtn->setMouseOverImage(
        confirmOrderButtonImage(size, "subwin_btn_left_ovr", "subwin_btn_right_ovr", "subwin_btn_ovr"));
    // Without its pictures the image button would be blank: the plain button stands in.
    if (normal.isNull() || normal.toImage().pixelColor(size.width() / 2, size.height() / 2).alpha() == 0) {
        // Reached when the picture is null or its centre pixel is fully transparent.
        _cancelOdrBtn->hide();
    } else {
        cancelButton_->hide();
    }
    _waitLbl->setFont(confirmOrderCaptionFont());
    _waitLbl->setText(localizedString(QStringLiteral("STR_ORDER_PROGRESS_CAPTION")));
}

void ConfirmOrderPIController::setControllTitlrString()
{
    // Only empty titles get the standard text, so titles set earlier are kept.
    if (windowTitleString_.isEmpty())
        windowTitleString_ = localizedString(QStringLiteral("STR_ORDER_PROGRESS_TITLE"));
    if (cancelButtonTitleString_.isEmpty())
        cancelButtonTitleString_ = localizedString(QStringLiteral("STR_PROGRESS_CANCEL_BTN"));
    PIController::setControllTitlrString();
    setWindowTitle(windowTitleString_);
    // Both buttons get the text because either may be the visible one.
    _cancelOdrBtn->setText(cancelButtonTitleString_);
    cancelButton_->setText(cancelButtonTitleString_);
}

void ConfirmOrderPIController::startThread()
{
    // The flags are reset before the state becomes running, and both happen before the launch,
    // since the worker reads the state.
    resetThreadFlagsForStart();
    setThreadStateFlag(kRunning);
    okButton_->hide();
    otherButton_->hide();
    launchWorker([this] { runThread(QVariant()); });
}

void ConfirmOrderPIController::setRasterGuidance()
{
    // Reached through OutputPDF's progress callback as a page starts; the calling thread is held
    // until the label has changed.
    runOnMainThreadAndWait([this] {
        if (isDestroying())
            return;
        QFont font = QGuiApplication::font();
        font.setPointSize(12);
        guidanceLabel_->setFont(font);
        QString text = localizedString(QStringLiteral("STR_ORDER_PROGRESS_RASTERRIS_MSG"));
        // The progress value is cut to a whole number, so 42.9 is shown as 42.
        text.replace(QStringLiteral("%d"), QString::number(int(valuePI())));
        guidanceLabel_->setText(text);
    });
}

bool ConfirmOrderPIController::OutputPDF(const QVariant& ignored)
{
    (void)ignored;
    const double m = piMaxValue();
    const int n = int(_pageArray.size());
    // A book without pages counts as failed, and leaving here also keeps m / n below from dividing
    // by 0.
    if (n == 0)
        return false;
    KROPdfBookWriter::Options options;
    options.pages = _pageArray;
    options.fonts = _pdfFontArray;
    options.items = _orderFormDefineArray;
    options.xmlFragments = _xmlDefineArray;
    options.orderForm = true;
    options.isCheck = false;
    options.outputPath = _saveFileName;
    options.tempFolder = tempDir_->isValid() ? tempDir_->path() : QString();
    options.creator = QGuiApplication::applicationDisplayName();
    options.languageCodePage = KROOutputServices::instance().languagePdfEncoding();
    options.threads = renderThreads_;
    options.moment = moment_;

    KROPdfBookWriter::Callbacks callbacks;
    callbacks.checkpoint = [this] { return threadCheckpoint(); };
    callbacks.threadStateFlag = threadStateFlagPointer();
    // Captures the locals m and n by reference, so it may be called only while write is running.
    // With m 100 and 4 pages, the start adds 3 and each finished page 25.
    callbacks.progress = [&](KROPdfBookWriter::Step step, int) {
        if (step == KROPdfBookWriter::Step::Started)
            requestIncrementPI(0.03 * m);
        else if (step == KROPdfBookWriter::Step::PageStarting)
            setRasterGuidance();
        else if (step == KROPdfBookWriter::Step::PageDone)
            requestIncrementPI(m / n);
    };
    // A cancel that arrives while the book is being written turns even a successful write into
    // false.
    return KROPdfBookWriter::write(options, callbacks) && !isCancel();
}

void ConfirmOrderPIController::endThread()
{
    // After a success the bar jumps to its end, and a local event loop keeps the window painting
    // for 200 ms. Both cancel buttons are disabled first, because clicks are still delivered
    // during that pause.
    if (getOutput().toBool()) {
        _cancelOdrBtn->setEnabled(false);
        cancelButton_->setEnabled(false);
        createStatePI_->setValue(createStatePI_->maximum());
        QEventLoop pause;
        QTimer::singleShot(200, &pause, &QEventLoop::quit);
        pause.exec();
    }
    // Rejected is used after a success too, so callers must judge the run by its output and not by
    // the dialog code.
    finishModal(QDialog::Rejected);
    hide();
    // The cancel flag stays readable for the caller (isCancel).
    clearRunThreadFlag();
    setThreadStateFlag(kEnded);
    if (AppServices* services = AppServices::instance())
        services->setDocumentViewNeedsDisplay();
}

} // namespace lumora
