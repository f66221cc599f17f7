/*
 * Prepares and runs the export of the open book's print PDF. setSaveFileNameWithPages fills the
 * pages, file name and definition arrays, which must be in place before runThread calls the
 * inherited OutputPDF. A definition that fails to read raises an alert but does not hold the run
 * back, unlike an order in PdfOutputPIController.
 */
#include "output/driver/LORExportPdfPIController.h"

#include "output/driver/KROOutputDefinitionReader.h"
#include "output/driver/KROOutputModelPage.h"
#include "output/driver/KROOutputServices.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"

#include <QFont>
#include <QLabel>

namespace lumora {

namespace {

void reportExportDefinitionFailure(KROOutputDefinitionReader::Status status, const QString& path)
{
    if (status == KROOutputDefinitionReader::Status::Read)
        return;
    KROOutputServices::instance().showDefinitionAlert(status == KROOutputDefinitionReader::Status::Missing
                                                          ? QStringLiteral("STR_LANG_ERR_XML_FAILED")
                                                          : QStringLiteral("STR_LANG_ERR_XML_READ_FAILED"),
                                                      path);
}

} // namespace

LORExportPdfPIController::LORExportPdfPIController(QWidget* parent) : ConfirmOrderPIController(parent) {}

void LORExportPdfPIController::setSaveFileName(const QString& name)
{
    bool bookOpen = false;
    std::vector<std::shared_ptr<KROOutputPage>> pages = KROOutputModelPage::pagesOfOpenBook(&bookOpen);
    // With no open book, the pages, name and definitions of an earlier call stay as they were.
    if (!bookOpen)
        return;
    setSaveFileNameWithPages(name, std::move(pages));
}

void LORExportPdfPIController::setSaveFileNameWithPages(const QString& name,
                                                        std::vector<std::shared_ptr<KROOutputPage>> pages)
{
    // The old definitions go first, so a failed read cannot leave those of an earlier call in the
    // next PDF.
    _xmlDefineArray.clear();
    _orderFormDefineArray.clear();
    _pdfFontArray.clear();
    _pageArray = std::move(pages);
    _saveFileName = name.isEmpty() ? QStringLiteral("tmp.pdf") : name;
    setXmlDefine();
    setOrderFormDefine();
}

bool LORExportPdfPIController::setXmlDefine()
{
    const QString path = KROOutputDefinitionReader::definitionPath(QStringLiteral("XMLFormatFilePath"));
    // Passes true where PdfOutputPIController passes false, so the two setXmlDefine methods are
    // not interchangeable.
    const auto status = KROOutputDefinitionReader::readXmlFormat(path, true, &_xmlDefineArray);
    reportExportDefinitionFailure(status, path);
    return status == KROOutputDefinitionReader::Status::Read;
}

bool LORExportPdfPIController::setOrderFormDefine()
{
    const QString path = KROOutputDefinitionReader::definitionPath(QStringLiteral("OrderFormFilePath"));
    const auto status = KROOutputDefinitionReader::readOrderForm(path, &_pdfFontArray, &_orderFormDefineArray);
    reportExportDefinitionFailure(status, path);
    return status == KROOutputDefinitionReader::Status::Read;
}

void LORExportPdfPIController::awakeFromNib()
{
    // The base call comes first, so the font and caption set below replace whatever it gave the
    // label.
    ConfirmOrderPIController::awakeFromNib();
    QFont font(QStringLiteral("Hiragino Kaku Gothic Pro W6"));
    font.setPointSize(14);
    font.setBold(true);
    _waitLbl->setFont(font);
    _waitLbl->setText(localizedString(QStringLiteral("STR_TESTMODE_PROGRESS_CAPTION")));
}

void LORExportPdfPIController::runThread(const QVariant& input)
{
    setOutput(OutputPDF(input));
    // The result is already stored when endThread runs. The check sits inside the lambda because
    // destruction can begin while the call waits for the main thread.
    runOnMainThreadAndWait([this] {
        if (!isDestroying())
            endThread();
    });
}

} // namespace lumora
