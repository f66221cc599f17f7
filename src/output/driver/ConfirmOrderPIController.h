#pragma once

#include "foundation/progress/PIController.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <ctime>
#include <memory>
#include <vector>

class QLabel;
class QTemporaryDir;

namespace lumora {

class KROOutputPage;
class MouseOverButton;

// A progress window for order output: a caption above the bar, its own image cancel button,
// and OutputPDF, which writes the print PDF of _pageArray (info page first, from the order-form
// items) to _saveFileName. The window closes by itself when the worker ends; callers read
// getOutput (a bool) and isCancel.
class ConfirmOrderPIController : public PIController {
    Q_OBJECT
public:
    explicit ConfirmOrderPIController(QWidget* parent = nullptr);
    ~ConfirmOrderPIController() override;

    // The order form's run: the pages, the info page's fonts and items, the XML fragments, the
    // PDF's path and the order data ("clientID", "cartID", "orderNo") of its upload. The worker
    // writes the PDF, uploads it ("PDF_UPLOAD") and deletes it; getOutput is true when both
    // succeeded, isCancel when the run was stopped or the upload refused or unanswered.
    void setPageArray(std::vector<std::shared_ptr<KROOutputPage>> pages, const QVariantList& pdfFonts,
                      const QStringList& xmlDefines, const QVariantList& orderFormDefines, const QString& saveFileName,
                      const QVariantMap& orderData);
    // The run's private folder for the page files, with a trailing "/".
    QString GetTempFilePath() const;
    // Renders and writes the PDF; its argument is ignored.
    bool OutputPDF(const QVariant& ignored);

    void setRenderThreads(int threads) { renderThreads_ = threads; }
    void setMoment(std::time_t moment) { moment_ = moment; }
    MouseOverButton* cancelOrderButton() const { return _cancelOdrBtn; }

protected:
    void awakeFromNib() override;
    void setControllTitlrString() override;
    void startThread() override;
    void runThread(const QVariant& input) override;
    void endThread() override;

    MouseOverButton* _cancelOdrBtn = nullptr;
    QLabel* _waitLbl = nullptr;
    std::vector<std::shared_ptr<KROOutputPage>> _pageArray;
    QVariantList _pdfFontArray;
    QStringList _xmlDefineArray;
    QVariantList _orderFormDefineArray;
    QString _saveFileName;
    QVariantMap _orderData;

private:
    void setRasterGuidance();

    int renderThreads_ = 0;
    std::time_t moment_ = 0;
    std::unique_ptr<QTemporaryDir> tempDir_;
};

} // namespace lumora
