#pragma once

#include "foundation/progress/PIController.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <ctime>
#include <memory>
#include <vector>

class QTemporaryDir;

namespace lumora {

class KROOutputPage;

// The print output of the open book under a modal progress window. Order mode writes the print
// PDF (info page first, from the order-form definition) and the confirmation PDF into the run's
// private folder, uploads the first and then the second tagged with the first's "lorid", and
// removes both; confirmation mode writes the confirmation PDF to the user's path, replacing an
// earlier file only once the new one is complete.
//
// Callers: setAuthUserInfo (order mode), setSaveFileName, runModal (0 after success, 1
// otherwise), getOutput (a bool). In order mode a definition that is missing, fails its checksum
// or cannot be read stops the order with an alert: nothing is written or uploaded.
class PdfOutputPIController : public PIController {
    Q_OBJECT
public:
    explicit PdfOutputPIController(QWidget* parent = nullptr);
    ~PdfOutputPIController() override;

    void setAuthUserInfo(const QVariantMap& info) { _authUserInfo = info; }
    // Does nothing when no book is open.
    void setSaveFileName(const QString& path, bool isOrderForm);
    // The same for a given page list (an empty list is a book without pages).
    void setSaveFileNameWithPages(const QString& path, bool isOrderForm,
                                  std::vector<std::shared_ptr<KROOutputPage>> pages);

    // The definition readers; true when the document was read.
    bool setXmlDefine();
    bool setOrderFormDefine();

    // Worker side: one PDF to _saveFileName; the uploads.
    bool OutputPDF(bool splitProgress);
    bool UploadOrderPDF(const QString& path);
    bool UploadConfirmationPDF(const QString& path);
    // The run's private folder for its page files and PDFs, with a trailing "/".
    QString GetTempFilePath() const;
    void setGuidanceLabel();

    // The temporary PDFs of order mode, inside GetTempFilePath().
    QString uploadPdfPath() const;
    QString confirmationPdfPath() const;

    int retCode() const { return _retCode; }
    QString lorId() const { return _strLORID; }
    // Pages drawn at once (0: every core) and a fixed moment for reproducible files.
    void setRenderThreads(int threads) { renderThreads_ = threads; }
    void setMoment(std::time_t moment) { moment_ = moment; }

protected:
    void awakeFromNib() override;
    void setControllTitlrString() override;
    void startThread() override;
    void runThread(const QVariant& input) override;
    void endThread() override;

private:
    void runOrder();
    bool upload(const QString& path, bool confirmation);

    std::vector<std::shared_ptr<KROOutputPage>> _pageArray;
    QVariantList _pdfFontArray;
    QStringList _xmlDefineArray;
    QVariantList _orderFormDefineArray;
    QString _saveFileName;
    bool _isOrderForm = false;
    QVariantMap _authUserInfo;
    QString _strLORID;
    int _retCode = 0;

    bool configured_ = false;
    bool definitionsFailed_ = false;
    bool connectionError_ = false;
    bool success_ = false;
    int renderThreads_ = 0;
    std::time_t moment_ = 0;
    std::unique_ptr<QTemporaryDir> tempDir_;
};

} // namespace lumora
