#pragma once

#include "output/driver/ConfirmOrderPIController.h"

namespace lumora {

// The test mode's print PDF of the open book into a file of the user's choice, with its info
// page and checksum, and no upload. Callers: setSaveFileName before the window loads, runModal,
// then getOutput (a bool) and isCancel. A definition that cannot be read is reported with an
// alert; the PDF is still written with what was read.
class LORExportPdfPIController : public ConfirmOrderPIController {
    Q_OBJECT
public:
    explicit LORExportPdfPIController(QWidget* parent = nullptr);

    // Does nothing when no book is open; an empty name writes "tmp.pdf".
    void setSaveFileName(const QString& name);
    void setSaveFileNameWithPages(const QString& name, std::vector<std::shared_ptr<KROOutputPage>> pages);
    bool setXmlDefine();
    bool setOrderFormDefine();

protected:
    void awakeFromNib() override;
    void runThread(const QVariant& input) override;
};

} // namespace lumora
