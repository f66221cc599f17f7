/*
 * Lets print output tests run without real pages, an ordering server or a person at the dialogs.
 * The page fake sends its JPEG exports through one render routine that obeys the stop flag and
 * posts progress, with a mutex guarding its path list. The service fake copies each uploaded file
 * and gives preset replies while a scope guard has it installed. The modal driver watches the
 * dialogs from a timer that fires inside the progress window's event loop, and queues its clicks.
 * The other helpers store definitions and a colour profile under the user defaults, and count PDF
 * pages.
 */
#include "output/OutputFakes.h"

#include "foundation/codec/KROSha256.h"
#include "foundation/progress/PIController.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "output/PdfTestBook.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPointF>
#include <QPushButton>
#include <QSizeF>

#include <chrono>
#include <thread>

namespace lumora::testing {

FakeOutputPage::FakeOutputPage(QString name, int textCount) : ioName(std::move(name)), texts(textCount) {}

bool FakeOutputPage::render(const QString& path, const std::atomic<int32_t>* flag, double share, QColor centre,
                            int side)
{
    {
        // The lock ends before the wait below, so a held render does not stop a second one on the
        // same page from recording its path.
        std::lock_guard<std::mutex> lock(mutex_);
        pathsAsked << path;
    }
    ++rendersStarted;
    // Flag value 2 means stop. With a null flag a held render waits for ever, so a test that holds
    // renders must pass one.
    if (holdUntilStopped) {
        while (!flag || flag->load() != 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return false;
    }
    // Progress goes out before the failure check, so a failing render still reports its share.
    if (share > 0)
        NotificationCenter::defaultCenter().post(QStringLiteral("IncrementPI"), QVariant(),
                                                 {{QStringLiteral("ProgressIndicatorValue"), share}});
    if (failRender || (flag && flag->load() == 2))
        return false;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(centre);
    QPainter painter(&image);
    // At side 64 the red corner is 16 pixels square and the centre, at 32, keeps its own colour
    // for centreColour to read.
    painter.fillRect(0, 0, side / 4, side / 4, Qt::red);
    painter.end();
    if (!image.save(path, "JPEG", 90))
        return false;
    // Counts saved files, while rendersStarted counts calls.
    ++renders;
    return true;
}

bool FakeOutputPage::exportJpeg(const QString& path, bool, bool, const std::atomic<int32_t>* flag, double share)
{
    return render(path, flag, share, QColor(0, 0, 255), 64);
}

bool FakeOutputPage::exportJpegFinishArea(const QString& path, bool, const std::atomic<int32_t>* flag, double share)
{
    return render(path, flag, share, QColor(0, 160, 0), 48);
}

bool FakeOutputPage::exportThumbJpeg(const QString& path, const std::atomic<int32_t>* flag, double share)
{
    return render(path, flag, share, QColor(255, 255, 0), 40);
}

bool FakeOutputPage::exportTextBitmaps(const QString& prefix, QVariantList* fileInfo)
{
    if (failTexts)
        return false;
    for (int i = 0; i < texts; ++i) {
        const QString path = prefix + QStringLiteral("Text%1.bmp").arg(i, 2, 10, QLatin1Char('0'));
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pathsAsked << path;
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // Sixteen bytes: 2 a row at one bit a pixel for 16 pixels, times 8 rows, with no file
        // header despite the name.
        QByteArray rows(2 * 8, char(0xFF));
        rows[0] = 0; // a little ink in the top-left corner
        file.write(rows);
        fileInfo->append(QVariantMap{{QStringLiteral("TextDataPath"), path},
                                     {QStringLiteral("TextPixelSize"), QSizeF(16, 8)},
                                     {QStringLiteral("TextPosition"), QPointF(5000, 5000 + 10000 * i)},
                                     {QStringLiteral("TextColor"),
                                      QVariantMap{{"red", 255}, {"green", 0}, {"blue", 0}}}});
    }
    return true;
}

QColor FakeOutputPage::centreColour(const QString& path)
{
    const QImage image(path);
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

std::vector<std::shared_ptr<KROOutputPage>> fakePages(int count, std::vector<FakeOutputPage*>* raw)
{
    std::vector<std::shared_ptr<KROOutputPage>> pages;
    for (int i = 0; i < count; ++i) {
        auto page = std::make_shared<FakeOutputPage>(QStringLiteral("page%1").arg(i + 1));
        if (raw)
            raw->push_back(page.get());
        pages.push_back(page);
    }
    return pages;
}

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

std::optional<QVariantMap> FakeOutputServices::orderPdfUploadNew(const QString& path, const QVariantMap&,
                                                                 const std::atomic<bool>*)
{
    // The bytes are read now, because the file may be deleted or rewritten after the upload.
    uploads.push_back({path, fileBytes(path), QString(), false, progressOf ? progressOf->valuePI() : 0});
    return printReply;
}

std::optional<QVariantMap> FakeOutputServices::orderPdfUploadNew2(const QString& path, const QVariantMap&,
                                                                  const QString& lorId, const std::atomic<bool>*)
{
    uploads.push_back({path, fileBytes(path), lorId, true, progressOf ? progressOf->valuePI() : 0});
    return confirmationReply;
}

ScopedOutputServices::ScopedOutputServices() { KROOutputServices::setInstance(&services); }
// Resets to null instead of an earlier instance, so these guards do not nest.
ScopedOutputServices::~ScopedOutputServices() { KROOutputServices::setInstance(nullptr); }

ModalDriver::ModalDriver(PIController& pi) : pi_(pi)
{
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

int ModalDriver::run()
{
    // The watchdog starts first because tick() reads it. runModal() blocks, and the ticks come
    // from its event loop.
    watchdog_.start();
    timer_.start(5);
    const int code = pi_.runModal();
    timer_.stop();
    return code;
}

void ModalDriver::tick()
{
    // An action is queued but has not run yet; another tick must not queue it twice.
    if (busy_)
        return;
    if (watchdog_.elapsed() > 30000) {
        timer_.stop();
        // Boxes are rejected before the window is ended, so that their nested loops can unwind
        // first.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                box->reject();
        QTimer::singleShot(0, &pi_, [this] { pi_.done(-99); });
        return;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible())
            continue;
        busy_ = true;
        if (box->objectName() == QLatin1String("PIStopQuestion")) {
            ++stopQuestions;
            QPushButton* yes = box->findChild<QPushButton*>(QStringLiteral("yesButton"));
            // Queued so that tick() returns before the box closes; busy_ is cleared before the
            // click, since the click may open another dialog that needs ticks.
            QTimer::singleShot(0, box, [yes, this] {
                busy_ = false;
                if (yes)
                    yes->click();
            });
        } else {
            ++errorAlerts;
            QTimer::singleShot(0, box, [box, this] {
                busy_ = false;
                box->accept();
            });
        }
        return;
    }
    // cancelled_ keeps this to one press even while cancelWhen stays true.
    if (!cancelled_ && cancelWhen && cancelWhen()) {
        cancelled_ = true;
        busy_ = true;
        QTimer::singleShot(0, &pi_, [this] {
            busy_ = false;
            pi_.onCancelButton();
        });
        return;
    }
    auto* ok = pi_.findChild<QPushButton*>(QStringLiteral("okButton"));
    if (ok && ok->isVisible() && ok->isEnabled() && !pi_.isRunThread() && pi_.isVisible()) {
        busy_ = true;
        QTimer::singleShot(0, &pi_, [ok, this] {
            busy_ = false;
            ok->click();
        });
    }
}

QString installDefinition(const QString& defaultsKey, const QString& relativePath, const QByteArray& xml)
{
    const QString root = KROUtilsPaths::xmlRootFolderPath();
    const QString path = root + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(xml);
    file.close();
    // The file is closed first so that the checksum is taken over bytes already on disk.
    KROSha256::writeXmlSHA256(path);
    // For a/b.xml the defaults get /a/b.xml, relative to the root.
    UserDefaults::standard().setObject(defaultsKey, QLatin1Char('/') + relativePath);
    return path;
}

void installBookColorSpace()
{
    const QString root = KROUtilsPaths::xmlRootFolderPath();
    QDir().mkpath(root + QStringLiteral("/profile"));
    const QString target = root + QStringLiteral("/profile/sRGB.icc");
    // QFile::copy does not overwrite, so an old copy has to go first.
    QFile::remove(target);
    QFile::copy(pdfFixture("sRGB.icc"), target);
    // Read, changed and stored whole, so other book attributes stay.
    QVariantMap attributes = UserDefaults::standard().object(QStringLiteral("BookAttributes")).toMap();
    attributes.insert(QStringLiteral("ColorSpaceFile"), QStringLiteral("profile/sRGB.icc"));
    attributes.insert(QStringLiteral("ColorSpaceKey"), QStringLiteral("sRGB"));
    UserDefaults::standard().setObject(QStringLiteral("BookAttributes"), attributes);
}

int pdfPageCount(const QString& path)
{
    QString output;
    if (runPdfTool(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), path}, &output) != 0)
        return -1;
    bool ok = false;
    const int pages = output.trimmed().toInt(&ok);
    return ok ? pages : -1;
}

} // namespace lumora::testing
