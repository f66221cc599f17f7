/*
 * Builds a modal dialog showing a book product from the user defaults and fetches its picture on a
 * detached worker thread. The constructor only makes the widgets; runModal() calls awakeFromNib(),
 * which applies the skin, fills in the texts and starts startDownload() on the worker. That thread
 * passes each decoded picture to showPicture(), which queues the widget update on the main thread.
 * Main thread and worker share atomic flags: closing sets the stop flag for the transfer, and the
 * destructor also sets the cancel flag and waits until the worker has cleared _threadAlive. The
 * widgets are touched on the main thread only.
 */
#include "project/dialogs/KROProjectPropertyPanelController.h"

#include "foundation/AppServices.h"
#include "foundation/codec/KROSha256.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/extensions/ImageExtensions.h"
#include "foundation/utils/KROUtils.h"
#include "platform/MainThread.h"
#include "platform/SafePath.h"
#include "platform/StandardFolders.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "platform/net/HttpClient.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <thread>

namespace lumora {

namespace {

// Serialises starting and stopping picture threads across panels.
std::mutex s_stopPropertyWinThreadMutex;

// Side of the square picture view in pixels; showPicture() also derives its decoding limit from
// it, 4 * 280 = 1120.
constexpr int kPictureSide = 280;
// Used for the label's fixed height and for the strip image applySkin() makes, so the two fit each
// other.
constexpr int kToolbarHeight = 44;

QString resourcePath(const QString& name)
{
    return StandardFolders::sharedDataFolder() + QStringLiteral("/resources/") + name + QStringLiteral(".png");
}

// The pixmap is null when the file cannot be loaded; applySkin() relies on that to choose the
// plain look.
QPixmap resourcePixmap(const QString& name) { return QPixmap(resourcePath(name)); }

bool digestMatches(const QString& path, const QString& checksum)
{
    // A SHA-256 in hex has 64 digits, so an empty or cut checksum matches nothing: a local picture
    // then counts as differing, and a download is not accepted.
    if (checksum.size() != 64)
        return false;
    const QString digest = KROSha256::getFileSha256(path);
    // Hex digits may come in either case, so "AB" and "ab" must compare equal.
    return !digest.isEmpty() && digest.compare(checksum, Qt::CaseInsensitive) == 0;
}

// A missing key gives an empty string, which productPictureName() takes as "leave this part out".
QString attribute(const QVariantMap& attributes, const char* key)
{
    return attributes.value(QString::fromLatin1(key)).toString();
}

} // namespace

// _self is a guarded pointer that turns null when the panel is destroyed; showPicture() copies it
// into its queued work in place of a bare this.
KROProjectPropertyPanelController::KROProjectPropertyPanelController(QWidget* parent) : QDialog(parent), _self(this)
{
    setObjectName(QStringLiteral("ProjectPropertyPanel"));
    buildWindow();
}

KROProjectPropertyPanelController::~KROProjectPropertyPanelController()
{
    {
        // The lock is released before the wait below, because startDownload() takes the same
        // mutex; holding it while waiting could leave both threads stuck.
        std::lock_guard lock(s_stopPropertyWinThreadMutex);
        _threadCancel = true;
        _isDownloading = false;
        _downloadStop = true;
    }
    // The thread's main-thread work is queued, never waited for, so a plain wait cannot block it.
    while (_threadAlive.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    _threadCancel = false;
}

// ---- Window --------------------------------------------------------------------------------------

void KROProjectPropertyPanelController::buildWindow()
{
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);

    _toolbarImageView = new QLabel(this);
    _toolbarImageView->setFixedHeight(kToolbarHeight);
    _toolbarImageView->setAutoFillBackground(true);
    // The layout sits on the label itself, so the back button lies on top of the strip picture.
    auto* toolbar = new QHBoxLayout(_toolbarImageView);
    toolbar->setContentsMargins(8, 4, 8, 4);
    _backButton = new MouseOverButton(_toolbarImageView);
    _backButton->setObjectName(QStringLiteral("backButton"));
    _backButton->setMinimumSize(60, 30);
    toolbar->addWidget(_backButton);
    toolbar->addStretch(1);
    column->addWidget(_toolbarImageView);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(16, 8, 16, 0);
    _imageView = new QLabel(this);
    _imageView->setObjectName(QStringLiteral("imageView"));
    _imageView->setFixedSize(kPictureSide, kPictureSide);
    _imageView->setAlignment(Qt::AlignCenter);
    _imageView->setFrameShape(QFrame::StyledPanel);
    body->addWidget(_imageView);

    auto* form = new QFormLayout;
    const auto popUp = [this](const char* name) {
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setMinimumWidth(180);
        return box;
    };
    _bookTypePopUp = popUp("bookTypePopUp");
    _bookSizePopUp = popUp("bookSizePopUp");
    _pageNumberPopUp = popUp("pageNumberPopUp");
    _finishingPopUp = popUp("finishingPopUp");
    _priceLabel = new QLabel(this);
    _priceLabel->setObjectName(QStringLiteral("priceLabel"));
    _linkLabel = new QLabel(this);
    _linkLabel->setObjectName(QStringLiteral("linkLabel"));
    form->addRow(localizedString(QStringLiteral("STR_PROPERTY_BOOKTYPE_LBL")), _bookTypePopUp);
    form->addRow(localizedString(QStringLiteral("STR_PROPERTY_SIZE_LBL")), _bookSizePopUp);
    form->addRow(localizedString(QStringLiteral("STR_PROPERTY_PAGE_LBL")), _pageNumberPopUp);
    form->addRow(localizedString(QStringLiteral("STR_PROPERTY_FINISH_LBL")), _finishingPopUp);
    form->addRow(localizedString(QStringLiteral("STR_PROPERTY_PRICE_LBL")), _priceLabel);
    form->addRow(QString(), _linkLabel);
    body->addLayout(form, 1);
    column->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->addStretch(1);
    _freeLayoutButton = new MouseOverButton(this);
    _freeLayoutButton->setObjectName(QStringLiteral("freeLayoutButton"));
    _freeLayoutButton->setMinimumSize(120, 30);
    buttons->addWidget(_freeLayoutButton);
    column->addLayout(buttons);

    // Both buttons end in close(), so closeEvent() and windowWillClose() run whichever way the
    // panel is left.
    connect(_freeLayoutButton, &QAbstractButton::clicked, this, [this] { okButtonClicked(); });
    connect(_backButton, &QAbstractButton::clicked, this, [this] { cancelButtonClicked(); });
    resize(620, 400);
}

void KROProjectPropertyPanelController::applySkin()
{
    // The strip is made for the width the panel has now, so this must run after buildWindow() has
    // set the size.
    const QImage toolbar = ImageExtensions::imageCreatedWithSize(
        QSize(width(), kToolbarHeight), resourcePath(QStringLiteral("subwin_toolbar_bg_left")),
        resourcePath(QStringLiteral("subwin_toolbar_bg_right")), resourcePath(QStringLiteral("subwin_toolbar_bg")));
    if (!toolbar.isNull())
        _toolbarImageView->setPixmap(QPixmap::fromImage(toolbar));

    const QPixmap back = resourcePixmap(QStringLiteral("subwin_back_btn"));
    // The normal picture alone decides between skin and plain look; the pressed and mouse-over
    // pictures are not checked.
    if (!back.isNull()) {
        _backButton->setNormalImage(back);
        _backButton->setImage(back);
        _backButton->setAlternateImage(resourcePixmap(QStringLiteral("subwin_back_btn_pus")));
        _backButton->setMouseOverImage(resourcePixmap(QStringLiteral("subwin_back_btn_ovr")));
    } else {
        // Without the skin the buttons draw as plain push buttons with their titles.
        _backButton->setBordered(true);
        _backButton->setText(localizedString(QStringLiteral("STR_PROPERTY_BACK_BTN")));
    }

    // The three-part pictures are made at the button's minimum size, 120 by 30 as set in
    // buildWindow().
    const QSize size = _freeLayoutButton->minimumSize();
    const auto built = [&](const char* left, const char* right, const char* centre) {
        return QPixmap::fromImage(ImageExtensions::imageCreatedWithSize(size, resourcePath(QString::fromLatin1(left)),
                                                                        resourcePath(QString::fromLatin1(right)),
                                                                        resourcePath(QString::fromLatin1(centre))));
    };
    const QPixmap normal = built("subwin_btn_left", "subwin_btn_right", "subwin_btn");
    if (!normal.isNull()) {
        _freeLayoutButton->setNormalImage(normal);
        _freeLayoutButton->setImage(normal);
        _freeLayoutButton->setAlternateImage(built("subwin_btn_left_pus", "subwin_btn_right_pus", "subwin_btn_pus"));
        _freeLayoutButton->setMouseOverImage(built("subwin_btn_left_ovr", "subwin_btn_right_ovr", "subwin_btn_ovr"));
    } else {
        _freeLayoutButton->setBordered(true);
    }
}

void KROProjectPropertyPanelController::awakeFromNib()
{
    // runModal() calls this on every run; leaving here keeps the first texts and limits a panel to
    // one picture thread.
    if (_awake)
        return;
    _awake = true;
    applySkin();

    setWindowTitle(localizedString(QStringLiteral("STR_PROPERTY_TITLE")));
    _freeLayoutButton->setText(localizedString(QStringLiteral("STR_COMMON_OK_BTN")));
    QPalette okPalette = _freeLayoutButton->palette();
    okPalette.setColor(QPalette::ButtonText, Qt::black);
    okPalette.setColor(QPalette::WindowText, Qt::black);
    _freeLayoutButton->setPalette(okPalette);

    const QVariantMap attributes = UserDefaults::standard().dictionary(kBookAttributes);
    AppServices* services = AppServices::instance();
    const auto fill = [&](QComboBox* box, const char* key) {
        box->clear();
        const QString value = attribute(attributes, key);
        // The box gets the product's value as its single entry and is disabled, so it only
        // displays. Without services the stored text is shown unconverted.
        box->addItem(services ? services->stringFromCharset(value) : value);
        box->setEnabled(false);
    };
    fill(_bookTypePopUp, "BookTypeValue");
    fill(_bookSizePopUp, "SizeValue");
    fill(_pageNumberPopUp, "PageValue");
    fill(_finishingPopUp, "FinishValue");

    _priceLabel->setText(priceText(attributes));
    _linkLabel->setText(localizedString(QStringLiteral("STR_CREATE_LINK_LBL")));
    QPalette linkPalette = _linkLabel->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    _linkLabel->setPalette(linkPalette);

    // Set before the thread exists: if the thread set it itself, a destructor running early could
    // still read false and not wait for it.
    _threadAlive = true;
    // The thread is detached, so nobody joins it; the destructor polls _threadAlive instead.
    std::thread([this] { startDownload(); }).detach();
}

int KROProjectPropertyPanelController::runModal()
{
    awakeFromNib();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Cleared for each run, or windowWillClose() would skip done() when a panel is run a second
    // time.
    _closed = false;
    // The result of exec() is not used; the buttons store theirs in _returnCode before closing.
    exec();
    return _returnCode;
}

void KROProjectPropertyPanelController::okButtonClicked()
{
    // Must be set before close(), since windowWillClose() hands it to done().
    _returnCode = 1;
    close();
}

void KROProjectPropertyPanelController::cancelButtonClicked()
{
    _returnCode = 0;
    close();
}

// Escape arrives here in a QDialog; going through the cancel path gives it the same code 0 and
// stops a download too.
void KROProjectPropertyPanelController::reject() { cancelButtonClicked(); }

void KROProjectPropertyPanelController::closeEvent(QCloseEvent* event)
{
    windowWillClose();
    event->accept();
}

void KROProjectPropertyPanelController::windowWillClose()
{
    // Stops a running download; the picture thread then ends by itself.
    _isDownloading = false;
    _downloadStop = true;
    if (!_closed) {
        // Set before done(), so that a further close event raised while the dialog is closing does
        // not call done() again.
        _closed = true;
        done(_returnCode);
    }
}

// ---- Product texts -------------------------------------------------------------------------------

QString KROProjectPropertyPanelController::productPictureName(const QVariantMap& bookAttributes)
{
    QString name = attribute(bookAttributes, "BookTypeKey");
    // Only the book type has a substitute. Type "A", size "B" and no finish give "A_B"; a finish
    // "F" alone gives "default_F". The result serves both as the file name and as the parameter of
    // the service request.
    if (name.isEmpty())
        name = kDefaultPictureName;
    const QString size = attribute(bookAttributes, "SizeKey");
    if (!size.isEmpty())
        name += QLatin1Char('_') + size;
    const QString finish = attribute(bookAttributes, "FinishKey");
    if (!finish.isEmpty())
        name += QLatin1Char('_') + finish;
    return name;
}

QString KROProjectPropertyPanelController::priceText(const QVariantMap& bookAttributes)
{
    // A missing or differently typed level turns into an empty map or list, so the loop does not
    // run and the placeholder is returned.
    const QVariantList prices = bookAttributes.value(QStringLiteral("Product"))
                                    .toMap()
                                    .value(QStringLiteral("ProductPriceArray"))
                                    .toList();
    for (const QVariant& entry : prices) {
        const QVariantMap price = entry.toMap();
        // The first entry whose minimum quantity is 1 decides. Comparing as text accepts both a
        // stored number 1 and the string "1".
        if (price.value(QStringLiteral("Min")).toString() != QLatin1String("1"))
            continue;
        // An entry for one copy without a price ends the search; later entries are not tried.
        if (!price.contains(QStringLiteral("Price")))
            break;
        bool ok = false;
        // " 1200 " is read as 1200. Text that is no whole number, such as "12.5", gives the price
        // string for 0, not the placeholder.
        const qint64 value = price.value(QStringLiteral("Price")).toString().trimmed().toLongLong(&ok);
        return KROUtils::priceStringAtTaxIncluded(ok ? value : 0, true);
    }
    return QStringLiteral("--円");
}

// ---- Picture thread ------------------------------------------------------------------------------

void KROProjectPropertyPanelController::showPicture(const QString& path)
{
    // A QImage may be used off the main thread, a QPixmap may not in general, so decoding and
    // scaling happen here and the conversion waits for the main thread.
    QImage picture;
    {
        std::lock_guard lock(_pictureMutex);
        QImageReader reader(path);
        // The size is asked for before decoding; if the format cannot tell it, the picture is read
        // in full. For example, 4000 x 3000 is read as 1120 x 840 and then fitted to 280 x 210.
        const QSize size = reader.size();
        // A picture far beyond the view's size is read reduced.
        if (size.isValid() && (size.width() > 4 * kPictureSide || size.height() > 4 * kPictureSide))
            reader.setScaledSize(size.scaled(4 * kPictureSide, 4 * kPictureSide, Qt::KeepAspectRatio));
        picture = reader.read();
    }
    // An unreadable file leaves the present picture and its path as they are.
    if (picture.isNull())
        return;
    const QImage fitted = picture.scaled(kPictureSide, kPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The work may run after the panel is gone, so it holds the guarded pointer and its own
    // copies, and checks the pointer on the main thread, where the panel is destroyed.
    runOnMainThread([self = _self, fitted, path] {
        if (!self)
            return;
        self->_imageView->setPixmap(QPixmap::fromImage(fitted));
        self->_shownPicturePath = path;
    });
}

void KROProjectPropertyPanelController::startDownload()
{
    // Declared first so that it runs last: once the flag is clear the panel may be gone.
    struct ClearAlive {
        std::atomic<bool>& flag;
        ~ClearAlive() { flag = false; }
    } clearAlive{_threadAlive};

    if (_threadCancel)
        return;
    {
        // A unique_lock is needed because the loop below gives the mutex up while it sleeps,
        // letting the destructor or another panel's thread take it.
        std::unique_lock lock(s_stopPropertyWinThreadMutex);
        if (_threadRunning) {
            _threadCancel = true;
            while (_threadRunning) {
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                lock.lock();
            }
            _threadCancel = false;
        }
        // Claimed while the mutex is still held, so checking and setting the flag form one step.
        _threadRunning = true;
    }
    // Declared after clearAlive and therefore destroyed before it: this flag is written while the
    // destructor is still waiting, so the panel still exists.
    struct ClearRunning {
        std::atomic<bool>& flag;
        ~ClearRunning() { flag = false; }
    } clearRunning{_threadRunning};

    const QString folder = KROUtils::productImageRootFolderPath();
    const QString name = productPictureName(UserDefaults::standard().dictionary(kBookAttributes));
    // The name comes from the definition files: one plain component inside the folder, or none.
    const std::optional<QString> picturePath = safeJoinPath(folder, name + QStringLiteral(".jpg"));
    const QString defaultPath = folder + QLatin1Char('/') + kDefaultPictureName + QStringLiteral(".jpg");
    const auto showDefault = [&] {
        if (QFileInfo(defaultPath).isFile())
            showPicture(defaultPath);
    };
    const bool haveLocal = picturePath && QFileInfo(*picturePath).isFile();
    // The local picture is shown before the service is asked, so the view need not wait for the
    // answer or the checksum test.
    if (haveLocal)
        showPicture(*picturePath);

    _imageInfo.clear();
    AppServices* services = AppServices::instance();
    // The service is asked only when the name gave a usable path. A non-empty _imageInfo therefore
    // implies that picturePath has a value, and the dereferences further down depend on that.
    if (!_threadCancel && services && picturePath)
        _imageInfo = services->getImageInfoOfParam(name);
    const QString url = _imageInfo.value(QStringLiteral("url")).toString();
    const QString checksum = _imageInfo.value(QStringLiteral("checksum")).toString();

    if (_imageInfo.isEmpty() || url.isEmpty()) {
        if (!haveLocal)
            showDefault();
        return;
    }
    // The digest is computed only when there is a local file.
    const bool needed = !haveLocal || !digestMatches(*picturePath, checksum);
    if (!needed || _threadCancel)
        return;
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return;
    const QString downloadPath = folder + QLatin1Char('/') + kDownloadFileName;
    net::HttpOptions options;
    options.timeoutMs = kDownloadTimeoutMs;
    options.bypassCache = true;
    options.maxResponseBytes = kMaxPictureBytes;
    _isDownloading = true;
    // The transfer occupies this thread; closing or destroying the panel sets _downloadStop from
    // the main thread to end it.
    const net::HttpResponse reply = net::HttpClient(options).download(url, downloadPath, {}, &_downloadStop);
    // Read before the flag is reset below: windowWillClose() and the destructor clear
    // _isDownloading too, so a false here means the panel was closed during the transfer.
    const bool stillWanted = _isDownloading && !_downloadStop && !_threadCancel;
    _isDownloading = false;
    if (!reply.ok() || !stillWanted) {
        // A failed or stopped download keeps whatever is shown.
        QFile::remove(downloadPath);
        return;
    }
    if (!QFileInfo(downloadPath).isFile()) {
        showDefault();
        return;
    }
    bool replaced = false;
    if (digestMatches(downloadPath, checksum)) {
        // The guard ends with this block, before showPicture() locks the same mutex, which is not
        // recursive.
        std::lock_guard lock(_pictureMutex);
        // QFile::rename() does not overwrite an existing file, so the old picture has to go first.
        QFile::remove(*picturePath);
        replaced = QFile::rename(downloadPath, *picturePath);
    }
    // Deletes a download that failed the checksum or could not be renamed; after a successful
    // rename nothing is left under this name and the call has no effect.
    QFile::remove(downloadPath);
    // If nothing was replaced, a remaining local picture stays in view; the default appears only
    // when there is no file at the picture's path.
    if (replaced)
        showPicture(*picturePath);
    else if (!QFileInfo(*picturePath).isFile())
        showDefault();
}

} // namespace lumora
