/*
 * Offers preview, PDF output or cancel for one book. Preview posts a notification and leaves the
 * dialog open. PDF output asks the save question, runs the book's checks, then opens the order
 * form, and closes this dialog with 1 only if the order form ended with 1. Cancel, Escape and
 * closing the window end it with 0. The book and the runners are set from outside before the
 * choice is made.
 */
#include "output/dialogs/PreviewGuidanceWindowController.h"

#include "foundation/AppServices.h"
#include "output/dialogs/PdfOutputWindowController.h"
#include "output/dialogs/PdfOutputWindowServices.h"
#include "output/dialogs/PreviewGuidanceBook.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {

PreviewGuidanceWindowController::PreviewGuidanceWindowController(PdfOutputWindowServices* services, QWidget* parent)
    : QDialog(parent), services_(services), alertRunner_(runPdfOutputAlert)
{
    setModal(true);
    setWindowTitle(localizedString(QStringLiteral("STR_PDF_VIEW_GUIDE_TITLE")));
    _guidanceLabel = new QLabel(localizedString(QStringLiteral("STR_PDF_VIEW_GUIDE_LBL")), this);
    _guidanceLabel->setWordWrap(true);
    _previewButton = new QPushButton(localizedString(QStringLiteral("STR_PDF_VIEW_GUIDE_PREVIEW")), this);
    _pdfOutputButton = new QPushButton(localizedString(QStringLiteral("STR_PDF_VIEW_GUIDE_PDF")), this);
    _cancelButton = new QPushButton(localizedString(QStringLiteral("STR_PDF_VIEW_GUIDE_CANCEL")), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(_cancelButton);
    buttons->addStretch(1);
    buttons->addWidget(_previewButton);
    buttons->addWidget(_pdfOutputButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_guidanceLabel);
    layout->addLayout(buttons);
    connect(_previewButton, &QPushButton::clicked, this, [this] { previewWindow(); });
    connect(_pdfOutputButton, &QPushButton::clicked, this, [this] { pdfOutputWindow(); });
    connect(_cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    // Without application services both limits stay 0 until setCautionLimits is called. They are
    // only quoted in the caution message; the test itself is the book's.
    if (auto* app = AppServices::instance()) {
        maxLimit_ = app->defaultConfigurationIntData(QStringLiteral("CAUTION_LIMIT_RATIO"), QStringLiteral("MAX_LIMIT"));
        minLimit_ = app->defaultConfigurationIntData(QStringLiteral("CAUTION_LIMIT_RATIO"), QStringLiteral("MIN_LIMIT"));
    }
}

PreviewGuidanceWindowController::~PreviewGuidanceWindowController() = default;

int PreviewGuidanceWindowController::alert(const QString& titleKey, const QString& message,
                                           const QStringList& buttonKeys, bool noKeys)
{
    PdfOutputAlert a;
    a.title = titleKey.isEmpty() ? QString() : localizedString(titleKey);
    a.message = message;
    for (const QString& key : buttonKeys)
        a.buttons << localizedString(key);
    a.noKeyEquivalents = noKeys;
    // With no runner the answer is 0, which pdfOutputWindow takes as its first button, OK, so the
    // output goes on.
    return alertRunner_ ? alertRunner_(a) : 0;
}

void PreviewGuidanceWindowController::previewWindow()
{
    // The dialog sends itself as a plain QObject pointer, which is valid only while the dialog
    // lives.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kPreviewNotification),
                                             QVariant::fromValue(static_cast<QObject*>(this)), {}, this);
}

int PreviewGuidanceWindowController::runOrderForm()
{
    if (orderFormRunner_)
        return orderFormRunner_();
    // The form lives on the stack for this one call, and awakeFromNib has to build its window
    // before exec shows it.
    PdfOutputWindowController dialog(services_, QString(), this);
    dialog.awakeFromNib();
    return dialog.exec();
}

void PreviewGuidanceWindowController::pdfOutputWindow()
{
    // A refused save question leaves this dialog open, so the user can still choose again.
    if (!services_ || !services_->overwriteConfirmationAlbumObject())
        return;
    // Without a book the checks are skipped and the order form opens directly.
    if (_albumObj) {
        QString missing;
        // The question appears only when a picture is missing, as && stops at the first false
        // part; an answer other than 0 gives up the output.
        if (!_albumObj->existAllImageFilePath(&missing) &&
            alert(QStringLiteral("STR_COMMON_WARNING_TITLE"),
                  pdfOutputText(QStringLiteral("STR_WARNING_BROKEN_LINK_PDF"), {missing}),
                  {QStringLiteral("STR_COMMON_OK_BTN"), QStringLiteral("STR_COMMON_CANCEL_BTN")}, true) != 0)
            return;
        if (_albumObj->isCautionObject() &&
            alert(QString(),
                  pdfOutputText(QStringLiteral("STR_WARNING_CAUTION_PDF"), {QString::number(maxLimit_), QString::number(minLimit_)}),
                  {QStringLiteral("STR_COMMON_OK_BTN"), QStringLiteral("STR_COMMON_CANCEL_BTN")}) != 0)
            return;
        // This notice and the next have a single button and their answers are ignored, so neither
        // can stop the output.
        if (!_albumObj->isUserChanged())
            alert(QString(), localizedString(QStringLiteral("STR_PDF_PAGE_NOT_EDIT")), {QStringLiteral("STR_PDF_OK_BTN")});
        if (_albumObj->usingNotSystemFont())
            alert(QString(), localizedString(QStringLiteral("STR_PDF_SYSTEM_FONT")), {QStringLiteral("STR_PDF_OK_BTN")});
    }
    if (runOrderForm() == 1)
        done(1);
}

void PreviewGuidanceWindowController::cancel() { done(0); }

void PreviewGuidanceWindowController::reject() { cancel(); }

void PreviewGuidanceWindowController::closeEvent(QCloseEvent* event)
{
    // QDialog's own handler is not called, so the end code 0 is set here through cancel.
    event->accept();
    cancel();
}

} // namespace lumora
