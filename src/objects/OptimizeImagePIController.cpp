/*
 * Gives image boxes whose picture is shown far below its pixel size a smaller copy of that
 * picture. The two static entries put a controller on the stack and run it modally; startThread
 * then launches a worker, and runThread chooses between the current page and the whole book. Both
 * passes collect boxes with candidatesOfPage and hand each one to reduceBox, which decodes,
 * scales, writes a file and points the box at it. The worker touches the window through the main
 * thread and asks for a stop before each box. The result must be set before endThread closes the
 * window, because the modal caller reads it right after.
 */
#include "objects/OptimizeImagePIController.h"

#include "foundation/AppServices.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "foundation/utils/KROUtilsImage.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "objects/KROAlbumServices.h"
#include "objects/KROBoxObject.h"
#include "objects/KROObjectTypes.h"
#include "objects/KROPageServices.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"
#include "platform/gfx/ColorSpace.h"
#include "platform/gfx/Image.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"

#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace lumora {

using imageio::FileType;
using imageio::ImageDestination;
using imageio::ImageSource;

namespace {

const QString kGuidanceKey = QStringLiteral("STR_PRG_OPTIMIZE_IMAGE_MSG");
const QString kOkKey = QStringLiteral("STR_PRG_OPTIMIZE_IMAGE_OK_BTN");

// Only the Exif directory of the source travels with the copy; the orientation lives in the image
// directory, so the upright copy carries none.
QVariantMap exifDictionary(const imageio::ImageProperties& props)
{
    QVariantMap exif;
    // Keys are matched by prefix: "Exif.Photo.FNumber" passes, while "Exif.Image.Orientation" is
    // dropped. An orientation kept here would turn the already upright copy a second time in a
    // viewer.
    for (auto it = props.exif.begin(); it != props.exif.end(); ++it)
        if (it.key().startsWith(QLatin1String("Exif.Photo.")))
            exif.insert(it.key(), it.value());
    return exif;
}

// The copy keeps the source's format where we can write it, and its name says what it holds.
// HEIC has no writer here and goes to JPEG; formats without a writer go to lossless PNG.
QByteArray encodeLike(FileType type, const gfx::Image& image, const ImageDestination::Options& options,
                      QString* extension)
{
    // The extension is set before encoding, so it is filled in even when the encoder gives back no
    // bytes. The caller has to test the bytes, not the extension.
    switch (type) {
    case FileType::JPEG:
    case FileType::HEIC:
        *extension = QStringLiteral(".jpg");
        return ImageDestination::encodeJPEG(image, options);
    case FileType::TIFF:
        *extension = QStringLiteral(".tif");
        return ImageDestination::encodeTIFF(image, options);
    default:
        *extension = QStringLiteral(".png");
        return ImageDestination::encodePNG(image, options);
    }
}

} // namespace

OptimizeImagePIController::OptimizeImagePIController(QWidget* parent) : PIController(parent) {}

OptimizeImagePIController::~OptimizeImagePIController() = default;

// Keeps two cases apart: no output at all, as after an all-pages run, gives nothing, while a
// finished page without reduced boxes gives an empty list.
std::optional<QList<KROBoxObject*>> OptimizeImagePIController::reducedBoxes() const
{
    const QVariant output = getOutput();
    if (!output.isValid())
        return std::nullopt;
    return output.value<QList<KROBoxObject*>>();
}

QString OptimizeImagePIController::messageKeyForOutput(const QVariant& output)
{
    // A missing output and an empty list lead to the same message, so a run stopped before its
    // first reduction also reports that nothing was done.
    const bool any = output.isValid() && !output.value<QList<KROBoxObject*>>().isEmpty();
    return any ? QStringLiteral("STR_OPTIMIZE_IMAGE_MSG_END") : QStringLiteral("STR_OPTIMIZE_IMAGE_MSG_NOTHING");
}

QString OptimizeImagePIController::runOnCurrentPage(QWidget* parent)
{
    OptimizeImagePIController controller(parent);
    // Returns once endThread has finished the modal window. The output is complete by then, since
    // the worker sets it before it asks for endThread.
    controller.runModal();
    const QString key = messageKeyForOutput(controller.getOutput());
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("OptimizeImageResult"));
    box.setWindowTitle(localizedString(QStringLiteral("STR_COMMON_CONFIRMATION")));
    box.setText(localizedString(key));
    box.setTextFormat(Qt::PlainText);
    box.addButton(localizedString(kOkKey), QMessageBox::AcceptRole);
    box.exec();
    return key;
}

void OptimizeImagePIController::runOnAllPages(QWidget* parent)
{
    OptimizeImagePIController controller(parent);
    controller.setIsOptimizeAllPage(true);
    controller.runModal();
}

double OptimizeImagePIController::optimalRatio()
{
    const AppServices* services = AppServices::instance();
    // Without application services the ratio is 0. No positive magnification lies below that, so
    // candidatesOfPage finds nothing to reduce.
    return services ? double(services->defaultConfigurationIntData(QStringLiteral("CAUTION_LIMIT_RATIO"),
                                                                   QStringLiteral("OPTIMAL_RATIO")))
                    : 0.0;
}

std::vector<KROBoxObject*> OptimizeImagePIController::candidatesOfPage(const KROPageServices& page, double ratio)
{
    std::vector<KROBoxObject*> candidates;
    for (KROObject* object : page.getObjectArray()) {
        if (!object || object->objectType() != kObjectTypeBox)
            continue;
        auto* box = dynamic_cast<KROBoxObject*>(object);
        // An empty box has nothing to reduce.
        if (!box || !box->hasImage())
            continue;
        // The comparison is strict: with a ratio of 70 a box shown at 50 percent is taken and one
        // at exactly 70 is left alone. A magnification that is not a number compares false and is
        // left out too.
        if (ratio > page.magnificationBox(box))
            candidates.push_back(box);
    }
    return candidates;
}

// Every failure returns before the box is touched, so false means it still shows its old picture.
// The magnification is a percentage, and the negated test in the first check also turns away a
// value that is not a number.
bool OptimizeImagePIController::reduceBox(KROBoxObject& box, double magnification)
{
    // A box whose picture cannot be measured has no size to reduce to.
    if (!box.hasImage() || !(magnification > 0) || !std::isfinite(magnification))
        return false;
    const QString path = box.imagePath();
    auto source = ImageSource::createWithFile(path);
    if (!source)
        return false;
    const auto& props = source->properties();
    if (!props)
        return false;
    // The copy is made in the picture's own space only if its profile can be read and is an RGB
    // one. Grey, CMYK and unreadable profiles fall back to sRGB.
    gfx::ColorSpacePtr colorSpace;
    if (!props->iccProfile.isEmpty()) {
        colorSpace = gfx::ColorSpace::fromICCData(props->iccProfile);
        if (colorSpace && colorSpace->model() != gfx::ColorSpace::Model::RGB)
            colorSpace.reset();
    }
    if (!colorSpace)
        colorSpace = gfx::ColorSpace::sRGB();

    auto decoded = KROUtilsImage::newPreviewImage(path, false, false, std::nullopt, colorSpace, nullptr, nullptr);
    if (!decoded || decoded->width() <= 0 || decoded->height() <= 0)
        return false;

    // The scale is applied to the size the box knows. If that is missing, the decoded size stands
    // in, which also keeps the division by the shorter side away from zero.
    gfx::Size real = box.imageSizeReal();
    if (!(real.width > 0) || !(real.height > 0))
        real = {double(decoded->width()), double(decoded->height())};
    // Never aim below one pixel on either side: the scaling keeps the aspect ratio, so the
    // shorter side sets the least scale.
    const double scale = std::max(magnification / 100.0, 1.0 / std::min(real.width, real.height));
    // A 4000 x 3000 picture at 25 percent gets scale 0.25 and becomes 1000 x 750. A 10 x 2000
    // strip at 5 percent would be half a pixel wide, so 1/10 wins over 0.05 and the copy is 1 x
    // 200.
    const double width = real.width * scale;
    const double height = real.height * scale;
    // Pictures are upright as decoded, so the reduced copy is written as it is.
    auto upright = KROUtilsImage::newResizeCGImage(*decoded, width, height);
    // The full-size pixels are let go before encoding starts, so they and the encoder's data are
    // not held in memory together.
    decoded.reset();
    if (!upright || upright->width() <= 0 || upright->height() <= 0)
        return false;

    ImageDestination::Options options;
    options.exif = exifDictionary(*props);
    QString extension;
    // The source must live until here: its type picks the format, and props refers into it. After
    // the reset below props may not be used.
    const QByteArray bytes = encodeLike(source->type(), *upright, options, &extension);
    upright.reset();
    source.reset();
    if (bytes.isEmpty())
        return false;

    const QString folder = KROUtilsPaths::appUserRootFolderPath() + QStringLiteral("/cache");
    if (!QDir().mkpath(folder))
        return false;
    // A fresh name for each copy keeps two boxes that show the same picture from overwriting each
    // other's file.
    const QString target = folder + QLatin1Char('/') + KROUtilsFiles::stringWithUUID() + extension;
    if (!ImageDestination::save(bytes, target))
        return false;

    // Reached only once the copy is on disk. What the box holds for the old picture is released
    // before it gets the new path.
    box.releaseWithoutMinimumInfo();
    box.createPreviewCGImage(target);
    return true;
}

void OptimizeImagePIController::setControllTitlrString()
{
    setWindowTitleString(localizedString(QStringLiteral("STR_PRG_OPTIMIZE_IMAGE_TITLE")));
    setOKButtunTitle(localizedString(kOkKey));
    setCancelButtunTitle(localizedString(QStringLiteral("STR_PRG_OPTIMIZE_IMAGE_CANCEL_BTN")));
    setStateString(localizedString(kGuidanceKey));
    PIController::setControllTitlrString();
}

void OptimizeImagePIController::setControllStateEndString()
{
    const QString text = localizedString(kOkKey);
    // A lookup that gives back the key itself found no text. The label then keeps what it shows
    // instead of displaying the raw key.
    if (text != kOkKey)
        guidanceLabel_->setText(text);
}

void OptimizeImagePIController::startThread()
{
    resetThreadFlagsForStart();
    // Both flags are reset before the worker is launched, because the worker writes them and
    // endThread reads them to choose how to close.
    ranCurrentPageToEnd_ = false;
    stopped_ = false;
    okButton_->show();
    cancelButton_->show();
    otherButton_->hide();
    launchWorker([this] { runThread(QVariant()); });
}

void OptimizeImagePIController::runThread(const QVariant& input)
{
    // Clearing the output first means an all-pages run, which sets none, ends with an invalid
    // value and not with an earlier result.
    setOutput(QVariant());
    bool ranToEnd;
    if (_isOptimizeAllPage) {
        ranToEnd = optimizeImageOfAllPage(input);
    } else {
        ranToEnd = optimizeImage(input);
        ranCurrentPageToEnd_ = ranToEnd;
    }
    // Must be set before endThread is queued, which turns it into the modal result. The worker
    // then waits until endThread has returned, including its short pause.
    stopped_ = !ranToEnd;
    runOnMainThreadAndWait([this] {
        if (!isDestroying())
            endThread();
    });
}

// Acting on a stop also clears the flags. A caller that gets true therefore has to leave its loop
// at once and must not ask again.
bool OptimizeImagePIController::stopRequested()
{
    if (!isCancel())
        return false;
    clearCancelAndRunThreadFlags();
    return true;
}

bool OptimizeImagePIController::optimizeImage(const QVariant&)
{
    const AppServices* services = AppServices::instance();
    KROAlbumServices* album = services ? services->getAlbumObject() : nullptr;
    KROPageServices* page = nullptr;
    if (album && services) {
        const int pageNum = services->shownPageNumber();
        if (pageNum >= 0)
            page = album->getPageObjectAtPage(pageNum);
    }
    // The page stays null without a book or with a negative page number. The list is then empty
    // and the loop, which uses page unchecked, is not entered.
    const std::vector<KROBoxObject*> candidates =
        page ? candidatesOfPage(*page, optimalRatio()) : std::vector<KROBoxObject*>();
    const long n = long(candidates.size());
    QList<KROBoxObject*> reduced;
    for (long i = 1; i <= n; ++i) {
        if (stopRequested()) {
            // What was reduced stays reduced: the page is edited and the result says so.
            if (!reduced.isEmpty())
                page->setEditFlag();
            setOutput(QVariant::fromValue(reduced));
            return false;
        }
        KROBoxObject* box = candidates[size_t(i - 1)];
        // The magnification is measured again right before the reduction, since candidatesOfPage
        // hands back only the boxes.
        if (reduceBox(*box, page->magnificationBox(box)))
            reduced.append(box);
        reportProgress(n, i);
        // Counting from 1 makes the last box fill the bar: with 4 boxes the first moves it to a
        // quarter and the fourth to piMaxValue.
        requestSetValuePI(double(i) / double(n) * piMaxValue());
    }
    setOutput(QVariant::fromValue(reduced));
    if (page)
        page->setEditFlag();
    return true;
}

bool OptimizeImagePIController::optimizeImageOfAllPage(const QVariant&)
{
    const AppServices* services = AppServices::instance();
    KROAlbumServices* album = services ? services->getAlbumObject() : nullptr;
    if (!album)
        return true;
    const double ratio = optimalRatio();
    const std::vector<KROPageServices*> pages = album->getPageArray();
    const long pageCount = long(pages.size());
    for (long p = 0; p < pageCount; ++p) {
        KROPageServices* page = pages[size_t(p)];
        // A small step for each page, so that pages without candidates move the bar as well.
        requestIncrementPI(double(float(piMaxValue() * 0.05)));
        if (stopRequested())
            return false;
        if (!page)
            continue;
        const std::vector<KROBoxObject*> candidates = candidatesOfPage(*page, ratio);
        const long n = long(candidates.size());
        bool changed = false;
        for (long j = 1; j <= n; ++j) {
            if (stopRequested()) {
                // A stop in the middle of a page still marks it as edited if one of its boxes was
                // changed. Pages finished earlier have been marked already.
                if (changed)
                    page->setEditFlag();
                return false;
            }
            KROBoxObject* box = candidates[size_t(j - 1)];
            // The call stands left of || on purpose. The other way round, the first success would
            // short-circuit the rest and the remaining boxes would be skipped.
            changed = reduceBox(*box, page->magnificationBox(box)) || changed;
            // The label counts pages; the bar moves through the page's share by its boxes.
            reportProgress(pageCount, p + 1);
            // With 4 pages, the first of two boxes on the second page gives (1 + 1/2) / 4, so the
            // bar stands at 37.5 percent.
            requestSetValuePI((double(p) + double(j) / double(n)) / double(pageCount) * piMaxValue());
        }
        page->setEditFlag();
    }
    return true;
}

void OptimizeImagePIController::reportProgress(long total, long index)
{
    runOnMainThreadAndWait([this, total, index] {
        // After a confirmed stop the label keeps saying so.
        if (!isDestroying() && isRunThread() && !isCancel())
            setProgressNumString(total, index);
    });
}

void OptimizeImagePIController::setProgressNumString(long total, long index)
{
    guidanceLabel_->setText(QStringLiteral("%1 ( %2 / %3 )").arg(localizedString(kGuidanceKey)).arg(index).arg(total));
}

void OptimizeImagePIController::endThread()
{
    // Only a current-page run that reached its end pauses. A stopped run or an all-pages run
    // closes immediately. The local event loop lets the window repaint during the 300 ms.
    if (ranCurrentPageToEnd_) {
        setValuePI(piMaxValue() / 2);
        setValuePI(piMaxValue());
        // Let the full bar be seen before the window goes.
        QEventLoop pause;
        QTimer::singleShot(300, &pause, &QEventLoop::quit);
        pause.exec();
    }
    // The window closes by itself; there is no OK to press.
    finishModal(stopped_ ? 1 : 0);
    clearCancelAndRunThreadFlags();
}

} // namespace lumora
