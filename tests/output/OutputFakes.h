#pragma once

// Stand-ins for the print output's neighbours: book pages that write small marker renders, the
// ordering client, and a driver for the modal progress windows.
#include "output/driver/KROOutputPage.h"
#include "output/driver/KROOutputServices.h"

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace lumora {
class PIController;
}

namespace lumora::testing {

// A 10 x 10 cm page at 100 dpi holding `texts` texts. Its renders are small JPEGs with a red
// top-left corner, its text bitmaps 16 x 8 pixels.
class FakeOutputPage : public KROOutputPage {
public:
    explicit FakeOutputPage(QString ioName = QStringLiteral("page"), int texts = 1);

    QString ioName;
    int texts = 1;
    bool failRender = false;
    bool failTexts = false; // the text bitmaps cannot be written
    // Renders wait until the thread-state flag says stop (and then fail).
    bool holdUntilStopped = false;
    std::atomic<int> renders{0};
    std::atomic<int> rendersStarted{0};
    std::atomic<int> releases{0};
    QStringList pathsAsked; // every file the page was asked to write
    QVariantList lines, quads;
    QString title = QStringLiteral("page");
    gfx::Size pdfPageSize{414, 414}; // empty: the definition has no "PDFPageSize"

    bool exportJpeg(const QString& path, bool forPdf, bool isCheck, const std::atomic<int32_t>* flag,
                    double maxPIValue) override;
    bool exportJpegFinishArea(const QString& path, bool forPdf, const std::atomic<int32_t>* flag,
                              double maxPIValue) override;
    bool exportThumbJpeg(const QString& path, const std::atomic<int32_t>* flag, double maxPIValue) override;
    bool exportTextBitmaps(const QString& prefix, QVariantList* fileInfo) override;
    void releaseWithoutMinimumInfo() override { ++releases; }
    qint64 textObjectCount() const override { return texts; }
    double getDpi() const override { return 100; }
    double getPageWidth() const override { return 394; }
    double getPageHeight() const override { return 394; }
    gfx::Size getPdfPageSize() const override { return pdfPageSize; }
    gfx::Point getPdfPageOffset() const override { return {10, 10}; }
    QVariantList getPdfLineArray() const override { return lines; }
    QVariantList getPdfQuadArray() const override { return quads; }
    QString getPdfTitle() const override { return title; }
    QString getIOFileName() const override { return ioName; }

    // The colour of the written render's centre ("whole", "finish", "thumb" differ).
    static QColor centreColour(const QString& path);

private:
    bool render(const QString& path, const std::atomic<int32_t>* flag, double share, QColor centre, int side);
    std::mutex mutex_;
};

std::vector<std::shared_ptr<KROOutputPage>> fakePages(int count, std::vector<FakeOutputPage*>* raw = nullptr);

// Records uploads and alerts; answers uploads from a table.
class FakeOutputServices : public KROOutputServices {
public:
    struct Upload {
        QString path;
        QByteArray bytes; // the file as it was at the upload
        QString lorId;    // the tag of a confirmation upload
        bool confirmation = false;
        double progressAtUpload = 0;
    };
    // Reply root attributes of the first and the second upload; nothing for no reply.
    std::optional<QVariantMap> printReply = QVariantMap{{"result", "0"}, {"lorid", "LOR-4711"}};
    std::optional<QVariantMap> confirmationReply = QVariantMap{{"result", "0"}};
    std::vector<Upload> uploads;
    QList<int> apiErrors;
    int connectionErrors = 0;
    int orderPdfFailures = 0;
    QStringList definitionAlerts; // "<key> <path>"
    int pdfEncoding = 0;
    const PIController* progressOf = nullptr;

    int ordersNotSent = 0;

    std::optional<QVariantMap> orderPdfUploadNew(const QString& path, const QVariantMap& authUserDict,
                                                 const std::atomic<bool>* cancel = nullptr) override;
    std::optional<QVariantMap> orderPdfUploadNew2(const QString& path, const QVariantMap& authUserDict,
                                                  const QString& lorId, const std::atomic<bool>* cancel = nullptr) override;
    void showNewAPIErrorMsg(int code) override { apiErrors << code; }
    void showConnectionError() override { ++connectionErrors; }
    void showOrderPdfFailure() override { ++orderPdfFailures; }
    void showOrderNotSent() override { ++ordersNotSent; }
    void showDefinitionAlert(const QString& key, const QString& path) override
    {
        definitionAlerts << key + QLatin1Char(' ') + path;
    }
    int languagePdfEncoding() const override { return pdfEncoding; }
};

// Installs a FakeOutputServices for the scope.
class ScopedOutputServices {
public:
    ScopedOutputServices();
    ~ScopedOutputServices();
    FakeOutputServices services;
};

// Runs a progress window modally while a timer acts: answers the stop question with "stop"
// once `cancelWhen` holds, accepts error alerts (counting them), presses OK when it is enabled,
// and ends a stuck run with -99 after 30 seconds.
class ModalDriver : public QObject {
public:
    explicit ModalDriver(PIController& pi);
    std::function<bool()> cancelWhen;
    int run();
    int errorAlerts = 0;
    int stopQuestions = 0;

private:
    void tick();
    PIController& pi_;
    QTimer timer_;
    QElapsedTimer watchdog_;
    bool cancelled_ = false;
    bool busy_ = false;
};

// A checksummed definition file written into the definition folder and named in the user
// defaults under `defaultsKey`; the path.
QString installDefinition(const QString& defaultsKey, const QString& relativePath, const QByteArray& xml);
// The sRGB fixture profile as the book's colour space.
void installBookColorSpace();
// `qpdf --show-npages`; -1 when it cannot tell.
int pdfPageCount(const QString& path);

} // namespace lumora::testing
