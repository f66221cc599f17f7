#pragma once

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTemporaryDir;

namespace lumora {

class KROOutputPage;
class OrderInfoManager;

// The wizard's order run: every book's pages checked against its own book definition, one
// order number per book ("GET_ORDERNO"), each book's print definitions read with its own
// album's values, then on a worker one print PDF per book, one after the other with all cores
// each, in its own colour profile; the PDFs uploaded book by book ("PDF_UPLOAD"), the first
// failure ending the run before later uploads; the book data registered ("REG_BOOKDATA", a
// retry asked for is sent again). The outcome arrives as "orderResult" ("orderValue") or, when
// the order cannot start, "orderAPIError". The PDFs live in the run's private folder under
// names made from the order numbers reduced to safe characters, and are gone when the worker
// ends. The cancel button pauses the run and asks whether to stop.
class OrderStep6Controller : public QWidget {
    Q_OBJECT
public:
    explicit OrderStep6Controller(QWidget* parent = nullptr);
    ~OrderStep6Controller() override;

    void setInputData(OrderInfoManager* order) { _inputData = order; }
    void executeOrder(bool flag);
    void cancelOrderBtnState(bool hidden);
    void setCanselFlag();
    // Stops a run without asking and waits for its worker; nothing is reported afterwards.
    void stopAndWait();

    bool checkPdfInfoData();
    bool setXmlDefine();
    bool setOrderFormDefine();
    bool OutputPDF(int book);
    bool UploadPDF();

    double valuePI() const { return piValue_; }
    bool isRunning() const { return _runThreadFlag; }
    int32_t threadState() const { return _threadStateFlag.load(); }
    // The paths of the PDFs of the current run (empty names once gone).
    QStringList saveFileNames() const { return _saveFileNameArray; }
    // The XML-format strings and the order-form entries of each book, as the builders made them.
    const std::vector<QStringList>& xmlDefines() const { return _xmlDefineArray; }
    const std::vector<QVariantList>& orderFormDefines() const { return _orderFormDefineArray; }
    QString temporaryFolder() const;
    // Pages drawn at once per book (0: every core).
    void setRenderThreads(int threads) { renderThreads_ = threads; }

    // An order number as one safe file-name part: letters, digits, "-" and "_"; anything else
    // becomes "_"; at most 64 characters; "order" for an empty one.
    static QString safeFileStem(const QString& orderNumber);

    QProgressBar* progressIndicator() const { return _progressIndicator; }
    QLabel* guidanceLabel() const { return _guidanceLabel; }
    QPushButton* cancelButton() const { return _cancelOdrBtn; }

private:
    void startThread();
    void runThread();
    void endThread();
    void postApiError();
    void setValuePI(double value);
    void requestIncrementPI(double value);
    void setGuidance(const QString& text);
    bool waitWhilePaused();

    OrderInfoManager* _inputData = nullptr;
    std::vector<std::vector<std::shared_ptr<KROOutputPage>>> _pagesArray;
    std::vector<QVariantList> _pdfFontArray;
    std::vector<QStringList> _xmlDefineArray;
    std::vector<QVariantList> _orderFormDefineArray;
    QStringList _iccPathArray;
    QStringList _saveFileNameArray;
    QStringList _orderNoArray;
    std::atomic<bool> _runThreadFlag{false};
    std::atomic<int32_t> _threadStateFlag{-1};
    bool _output = false;
    bool destroying_ = false;
    double piValue_ = 0;
    int renderThreads_ = 0;
    std::unique_ptr<QTemporaryDir> runFolder_;
    std::thread worker_;

    QProgressBar* _progressIndicator = nullptr;
    QLabel* _waitLbl = nullptr;
    QLabel* _guidanceLabel = nullptr;
    QPushButton* _cancelOdrBtn = nullptr;
};

} // namespace lumora
