#pragma once

#include "foundation/progress/PIController.h"

#include <QString>

#include <atomic>

namespace lumora {

// The material download window: fetches one material file with a bar that follows the received
// bytes (when the reply announces its length), checks the file's MD5 against the service's
// checksum and only then puts it at its destination; the result (getOutput) is true for a file
// that arrived whole and matched. Ends by itself: 1 after a cancel (no confirmation), otherwise
// kModalAbort. Only https addresses are fetched (plain http on this machine).
class LORDownloadMaterialPIController : public PIController {
    Q_OBJECT
public:
    static constexpr int kModalCancelled = 1;
    static constexpr int kModalAbort = -1001;

    explicit LORDownloadMaterialPIController(QWidget* parent = nullptr);
    ~LORDownloadMaterialPIController() override;

    // Before the window is first used: loading it starts the download.
    void setMaterialInfo(const QString& dataURL, const QString& dataDestPath, const QString& checksum);

    // The announced length (-1 when the reply gave none) and the bytes received so far.
    qint64 downloadAllSize() const { return _downloadAllSize.load(); }
    qint64 downloadSize() const { return _downloadSize.load(); }
    bool isError() const { return _isError.load(); }

public Q_SLOTS:
    void onMaterialCancelButton();

protected:
    void awakeFromNib() override;
    void setControllTitlrString() override;
    void startThread() override;
    void runThread(const QVariant& input) override;
    void endThread() override;
    void reject() override;

private:
    bool downloadMaterial();

    QString _dataURL;
    QString _dataDestPath;
    QString _checksum;
    std::atomic<bool> _isDownload{false};
    std::atomic<bool> _isError{false};
    std::atomic<bool> cancelTransfer_{false};
    std::atomic<qint64> _downloadAllSize{0};
    std::atomic<qint64> _downloadSize{0};
};

} // namespace lumora
