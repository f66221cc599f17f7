/*
 * Runs a modal choice among three finishes while a worker thread fetches a banner for it. The
 * constructor builds plain bordered buttons and starts the worker; once a picture is loaded, the
 * worker passes it to the main thread, where the banner and the pictured buttons appear together.
 * Every way out goes through closeEvent, which ends the modal loop with the stored code. The
 * worker uses the dialog's members, so the destructor joins it before they go.
 */
#include "product/change/SelectFinishingWindowController.h"

#include "foundation/controls/MouseOverButton.h"
#include "foundation/extensions/ImageExtensions.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"
#include "product/change/KROVerifiedPicture.h"
#include "product/change/ProductChangeHost.h"
#include "product/change/ProductDialogParts.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QUrl>

namespace lumora {

namespace {

QString text(const char* key) { return localizedString(QLatin1String(key)); }

// The banner loaders of every window hand over on this one lock.
std::mutex& stopBannerThreadMutex()
{
    static std::mutex s_stopBannerThreadMutex;
    return s_stopBannerThreadMutex;
}

// The three names are picture files without ".png" in the images folder under the application
// root.
QPixmap composed(const QSize& size, const char* left, const char* right, const char* centre)
{
    const auto path = [](const char* name) {
        return KROUtilsPaths::appRootFolderPath() + QStringLiteral("/images/") + QLatin1String(name) + QStringLiteral(".png");
    };
    return QPixmap::fromImage(ImageExtensions::imageCreatedWithSize(size, path(left), path(right), path(centre)));
}

} // namespace

SelectFinishingWindowController::SelectFinishingWindowController(ProductChangeHost* host, QWidget* parent)
    : QDialog(parent), host_(host)
{
    setObjectName(QStringLiteral("SelectFinishingWindow"));
    setFixedSize(620, 360);
    setWindowTitle(text("STR_BOOK_FINISHING_TITLE"));
    _guidanceLabel = new QLabel(text("STR_BOOK_FINISHING_SUBTITLE"), this);
    _guidanceLabel->setGeometry(20, 12, 580, 22);
    _imageView = new QLabel(this);
    _imageView->setGeometry(20, 40, 580, 200);
    _imageView->setAlignment(Qt::AlignCenter);
    const char* const names[] = {"varnish", "gloss", "matte"};
    MouseOverButton** buttons[] = {&_varnishButton, &_glossButton, &_matteButton};
    for (int i = 0; i < 3; ++i) {
        *buttons[i] = new MouseOverButton(QRect(20 + i * 200, 260, 180, 40), this);
        (*buttons[i])->setObjectName(QLatin1String(names[i]));
        (*buttons[i])->setBordered(true);
        (*buttons[i])->setText(QLatin1String(names[i]));
        // The loop index doubles as the dialog's result, so the order of the names and buttons
        // above must stay 0 varnish, 1 gloss, 2 matte.
        connect(*buttons[i], &QAbstractButton::clicked, this, [this, i] { finish(i); });
    }
    _cancelButton = makeProductBackButton(QRect(20, 310, 140, 36), this);
    connect(_cancelButton, &QAbstractButton::clicked, this, [this] { finish(-1); });
    _retCode = -1;
    startDownload();
}

SelectFinishingWindowController::~SelectFinishingWindowController() { waitBannerThread(); }

// Does more than wait: it also asks the worker to stop. The flag is cleared after the join because
// startDownload refuses to run while it is set. With no thread to join it returns at once.
void SelectFinishingWindowController::waitBannerThread()
{
    if (!bannerThread_.joinable())
        return;
    _threadCancelFlag = true;
    bannerThread_.join();
    _threadCancelFlag = false;
}

// Called once, from the constructor. Assigning to bannerThread_ while it still holds a joinable
// thread would end the program, so another start would need waitBannerThread first.
void SelectFinishingWindowController::startDownload()
{
    if (_threadCancelFlag)
        return;
    _threadStateFlag = true;
    bannerThread_ = std::thread([this] {
        // Held for the whole run, so the workers of two dialogs take turns in the shared banner
        // folder and never write the same temporary file together.
        const std::lock_guard<std::mutex> handOver(stopBannerThreadMutex());
        QStringList keys;
        // The wait for the lock may be long, so the cancel flag is looked at again before the
        // service is asked. Without an answer the key list normally stays empty and the loop has
        // nothing to do.
        const std::optional<QVariantMap> banners = host_ && !_threadCancelFlag ? host_->getBannerInfo(&keys) : std::nullopt;
        for (const QString& key : keys) {
            if (key != QLatin1String("book_finish") || !banners || _threadCancelFlag)
                continue;
            const QVariantMap entry = banners->value(key).toMap();
            {
                const std::lock_guard<std::mutex> lock(bannerLock_);
                _bannerInfoDict = entry;
            }
            const QString img = entry.value(QStringLiteral("img")).toString();
            if (img.isEmpty())
                break;
            // The copy is named by the picture address's last component; anything but one plain
            // name is refused.
            const QString folder = KROUtilsPaths::bannerImageRootFolderPath();
            // An address whose path ends in "/banner/finish.jpg" gives the copy "finish.jpg" and
            // the temporary file "temp_finish.jpg".
            const QString name = QUrl(img).fileName();
            const QString local = KROVerifiedPicture::localPath(folder, name);
            if (local.isEmpty())
                break;
            // The outcome is not looked at, since an older copy is still shown when the download
            // fails. bannerLock_ must be free here: fetch takes it itself, and a std::mutex cannot
            // be locked twice by one thread.
            KROVerifiedPicture::fetch(img, entry.value(QStringLiteral("checksum")).toString(), folder, name,
                                      KROVerifiedPicture::temporaryName(name), &bannerLock_, &_threadCancelFlag);
            QImage picture;
            {
                const std::lock_guard<std::mutex> lock(bannerLock_);
                if (QFileInfo::exists(local))
                    picture.load(local);
            }
            if (!picture.isNull() && !_threadCancelFlag) {
                // The picture travels as a QImage, because a QPixmap belongs to the main thread.
                // If the dialog is gone when the call runs, the guard is null and nothing is
                // touched.
                QPointer<SelectFinishingWindowController> guard(this);
                runOnMainThread([guard, picture] {
                    if (guard)
                        guard->initialControls(picture);
                });
            }
            break;
        }
        _threadStateFlag = false;
    });
}

void SelectFinishingWindowController::initialControls(const QImage& picture)
{
    _imageView->setPixmap(QPixmap::fromImage(picture.scaled(_imageView->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    bannerShown_ = true;
    for (MouseOverButton* button : {_varnishButton, _glossButton, _matteButton}) {
        const QSize size = button->size();
        const QPixmap normal = composed(size, "subwin_btn_left", "subwin_btn_right", "subwin_btn");
        // The border returns when the composed picture is missing, so the button stays visible as
        // a button.
        button->setBordered(normal.isNull());
        button->setImage(normal);
        button->setNormalImage(normal);
        button->setAlternateImage(composed(size, "subwin_btn_left_pus", "subwin_btn_right_pus", "subwin_btn_pus"));
        button->setMouseOverImage(composed(size, "subwin_btn_left_ovr", "subwin_btn_right_ovr", "subwin_btn_ovr"));
        button->setText(text("STR_BOOK_FINISHING_BUTTON_TITLE"));
    }
}

// Only switches buttons on; a button whose name is not in the list keeps its state, and unknown
// names are ignored.
void SelectFinishingWindowController::setEnabledButton(const QVariantList& finishes)
{
    for (const QVariant& entry : finishes) {
        const QString name = entry.toMap().value(QStringLiteral("Finishing_Name")).toString();
        if (name == QLatin1String("varnish"))
            _varnishButton->setEnabled(true);
        else if (name == QLatin1String("gloss"))
            _glossButton->setEnabled(true);
        else if (name == QLatin1String("matte"))
            _matteButton->setEnabled(true);
    }
}

// Varnish ends with 0, which is also QDialog::Rejected, so a caller must compare with -1 to
// recognise a cancel.
int SelectFinishingWindowController::runModal()
{
    exec();
    return _retCode;
}

void SelectFinishingWindowController::finish(int code)
{
    _retCode = code;
    close();
}

// Escape arrives here and so counts as Cancel.
void SelectFinishingWindowController::reject() { finish(-1); }

// Does not call the base version: QDialog's own handler calls reject for a visible dialog, which
// here would overwrite the chosen code with -1.
void SelectFinishingWindowController::closeEvent(QCloseEvent* event)
{
    event->accept();
    QDialog::done(_retCode);
}

} // namespace lumora
