#pragma once

#include "output/dialogs/PdfOutputAlert.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace lumora {

class PdfOutputWindowServices;
class PreviewGuidanceBook;

// A small modal choice for one book: preview it, or go on to PDF output through the order-form
// dialog after the same warnings as the order road (unsaved book, missing pictures, objects
// beyond the caution limits, unchanged pages, missing fonts).
class PreviewGuidanceWindowController : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kPreviewNotification = "TOOLPREVIEW";
    // Runs the order-form dialog modally and gives its end code; the standard one builds a
    // PdfOutputWindowController.
    using OrderFormRunner = std::function<int()>;

    explicit PreviewGuidanceWindowController(PdfOutputWindowServices* services, QWidget* parent = nullptr);
    ~PreviewGuidanceWindowController() override;

    void setAlbumObj(PreviewGuidanceBook* book) { _albumObj = book; }
    void setAlertRunner(PdfOutputAlertRunner runner) { alertRunner_ = std::move(runner); }
    void setOrderFormRunner(OrderFormRunner runner) { orderFormRunner_ = std::move(runner); }
    // The caution limits ("CAUTION_LIMIT_RATIO" "MAX_LIMIT" and "MIN_LIMIT" of the system settings).
    void setCautionLimits(qint64 maxLimit, qint64 minLimit) { maxLimit_ = maxLimit, minLimit_ = minLimit; }

    void previewWindow();
    void pdfOutputWindow();
    void cancel();

    QLabel* guidanceLabel() const { return _guidanceLabel; }
    QPushButton* previewButton() const { return _previewButton; }
    QPushButton* pdfOutputButton() const { return _pdfOutputButton; }
    QPushButton* cancelButton() const { return _cancelButton; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    int alert(const QString& titleKey, const QString& message, const QStringList& buttonKeys, bool noKeys = false);
    int runOrderForm();

    QLabel* _guidanceLabel = nullptr;
    QPushButton* _previewButton = nullptr;
    QPushButton* _pdfOutputButton = nullptr;
    QPushButton* _cancelButton = nullptr;
    PreviewGuidanceBook* _albumObj = nullptr;
    PdfOutputWindowServices* services_;
    PdfOutputAlertRunner alertRunner_;
    OrderFormRunner orderFormRunner_;
    qint64 maxLimit_ = 0;
    qint64 minLimit_ = 0;
};

} // namespace lumora
