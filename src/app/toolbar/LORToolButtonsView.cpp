/*
 * Runs a tool bar that turns clicks into notifications and shows a banner picture fetched in the
 * background. Tool clicks meet in toolButtonActions, which separates lasting modes, the two
 * buttons with a step of their own, and momentary commands; showButtonOn keeps flag, checked state
 * and pictures in step. The banner is found, downloaded, verified and scaled on a loader thread,
 * which shares just a BannerLoad with the bar. Results return through runOnMainThread and a
 * guarded pointer, because the bar may be gone by then.
 */
#include "app/toolbar/LORToolButtonsView.h"

#include "app/toolbar/ToolButtonArt.h"
#include "foundation/AppServices.h"
#include "foundation/codec/KROSha256.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/page/KROPageObject.h"
#include "objects/KROObject.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "platform/net/HttpClient.h"
#include "services/KROBannerFile.h"
#include "services/KROServiceQuery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

namespace lumora {

namespace {

// Left offset of the buttons; sizeHint counts it twice, once for each side.
constexpr int kToolBarMargin = 4;
constexpr int kOrderButtonHeight = 30;

void postToolNotification(const char* name, const QVariant& object = {})
{
    NotificationCenter::defaultCenter().post(QLatin1String(name), object);
}

// Returns the position of the clicked button in the given list, or -1 when the clicked button is
// not among them. The first button accepts and is the default; the others reject.
int defaultToolQuestion(const QString& title, const QString& message, const QStringList& buttons)
{
    QMessageBox box;
    box.setWindowTitle(title);
    box.setText(title);
    box.setInformativeText(message);
    QList<QAbstractButton*> made;
    for (const QString& text : buttons)
        made << box.addButton(text, made.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    if (!made.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton*>(made.first()));
    box.exec();
    return int(made.indexOf(box.clickedButton()));
}

} // namespace

// A row's position is the button's number, which the rest of the class uses as a literal (2, 5, 8,
// 9, 11, 13, 14), so moving a row means changing those places too. Rows 9 and 11 have no
// notification, as toolButtonActions handles them before it would post one. Rows 13 and 14 share a
// name and differ in the value posted with it.
const std::array<LORToolButtonsView::ButtonInfo, LORToolButtonsView::kButtonCount>& LORToolButtonsView::buttonTable()
{
    static const std::array<ButtonInfo, kButtonCount> table = {{
        {"undo", "UNDO", "TOOLUNDO"},
        {"redo", "REDO", "TOOLREDO"},
        {"select", "SELECT", "TOOLSELECT"},
        {"roteleft", "LEFT", "TOOLROTATEL"},
        {"roteright", "RIGHT", "TOOLROTATER"},
        {"effect", "EFFECT", "TOOLEFFECT"},
        {"font", "TEXT", "TOOLTEXT"},
        {"figure", "SHAPE", "TOOLSHAPE"},
        {"paint", "BACKCOLOR", "TOOLBACKCOLOR"},
        {"optimize", "OPTIMIZE", nullptr},
        {"delete", "REMOVE", "TOOLTRASH"},
        {"preview", "PREVIEW", nullptr},
        {"hand", "PALM", "TOOLPALM"},
        {"plus", "PLUS", "TOOLLUPE"},
        {"minus", "MINUS", "TOOLLUPE"},
    }};
    return table;
}

// Mode buttons stay pressed until another mode is chosen; the remaining ones act once for each
// click.
bool LORToolButtonsView::isModeButton(int number)
{
    switch (number) {
    case 2: case 6: case 7: case 8: case 12: case 13: case 14:
        return true;
    default:
        return false;
    }
}

// Number 5 is no mode, yet choosing a mode switches it off along with the others. Clicking it
// leaves toolMode_ as it was.
bool LORToolButtonsView::isInToggleGroup(int number) { return number == 5 || isModeButton(number); }

LORToolButtonsView::LORToolButtonsView(QWidget* parent, bool startBanner) : QWidget(parent)
{
    setObjectName(QStringLiteral("LORToolButtonsView"));
    previewMenu_ = new QMenu(this);
    QAction* preview = previewMenu_->addAction(localizedString(QStringLiteral("STR_MENU_PREVIEW")));
    QAction* confirmation = previewMenu_->addAction(localizedString(QStringLiteral("STR_MENU_SAVE_CONFIRMATION_PDF")));
    connect(preview, &QAction::triggered, this, [this] { selectPreview(0); });
    connect(confirmation, &QAction::triggered, this, [this] { selectPreview(1); });

    for (int n = 0; n < kButtonCount; ++n) {
        const ButtonInfo& info = buttonTable()[size_t(n)];
        const QString part = QLatin1String(info.imagePart);
        const QString label = localizedString(QStringLiteral("STR_MENU_T_%1").arg(QLatin1String(info.tooltipWord)));
        // Braced in the order normal, over, pressed, disabled, which has to match the fields of
        // ButtonImages.
        images_[size_t(n)] = {QPixmap::fromImage(ToolButtonArt::buttonImage(part, label, QString())),
                              QPixmap::fromImage(ToolButtonArt::buttonImage(part, label, QStringLiteral("_ovr"))),
                              QPixmap::fromImage(ToolButtonArt::buttonImage(part, label, QStringLiteral("_pus"))),
                              QPixmap::fromImage(ToolButtonArt::buttonImage(part, label, QStringLiteral("_dis")))};
        auto* button = new MouseOverButton(QRect(0, 0, kButtonSize, kButtonSize), this);
        button->setObjectName(QStringLiteral("toolButton%1").arg(n));
        // The click handler reads the number back from this property to know which tool was meant.
        button->setProperty("toolButtonNumber", n);
        button->setNormalImage(images_[size_t(n)].normal);
        button->setImage(images_[size_t(n)].normal);
        button->setMouseOverImage(images_[size_t(n)].over);
        button->setAlternateImage(images_[size_t(n)].pressed);
        button->setDisabledImage(images_[size_t(n)].disabled);
        button->setToolTip(label);
        button->setBordered(false);
        // Qt flips a checkable button before clicked arrives. showButtonOn sets the state again
        // afterwards, so a second click on the active mode leaves it on.
        button->setCheckable(isModeButton(n));
        connect(button, &QAbstractButton::clicked, this, [this, button] { toolButtonActions(button->property("toolButtonNumber").toInt()); });
        buttons_[size_t(n)] = button;
    }

    orderButton_ = new MouseOverButton(this);
    orderButton_->setObjectName(QStringLiteral("orderButton"));
    orderButton_->setText(localizedString(QStringLiteral("STR_MAIN_DLG_ORDER")));
    orderButton_->setBordered(false);
    connect(orderButton_, &QAbstractButton::clicked, this, [this] { orderBtnActions(); });

    banner_ = new QLabel(this);
    banner_->setObjectName(QStringLiteral("bannerView"));
    banner_->setAlignment(Qt::AlignCenter);
    // A QLabel has no click signal, so eventFilter picks the clicks out of its mouse events.
    banner_->installEventFilter(this);

    // Needs the tool buttons, the order button and the banner to exist, since it places them all.
    layoutButtons();
    enableAllButtons();
    // The bar starts with its buttons disabled; enableAllButtons or enableButtonsInitialize opens
    // it for use.
    disableAllButtons();
    if (startBanner)
        startBannerLoader();
}

// Destroying a std::thread that is still joinable would terminate the program, so the loader has
// to be let go first.
LORToolButtonsView::~LORToolButtonsView() { CancelBannerThred(); }

// Gives null for a number outside the table, which enableButton relies on.
MouseOverButton* LORToolButtonsView::button(int number) const
{
    return number >= 0 && number < kButtonCount ? buttons_[size_t(number)] : nullptr;
}

bool LORToolButtonsView::isButtonOn(int number) const { return number >= 0 && number < kButtonCount && on_[size_t(number)]; }

void LORToolButtonsView::setColumns(int columns)
{
    // At least one column, because layoutButtons divides by the number of buttons in a row.
    columns_ = std::max(1, columns);
    layoutButtons();
    // Comes after the layout, since sizeHint uses the rows_ value computed there.
    updateGeometry();
}

void LORToolButtonsView::layoutButtons()
{
    const int perRow = std::min(columns_, kButtonCount);
    // Rounds up so that a partly filled row counts: 15 buttons in 4 columns give 18 / 4 = 4 rows,
    // and button 14 lands in row 3, column 2.
    rows_ = (kButtonCount + perRow - 1) / perRow;
    for (int n = 0; n < kButtonCount; ++n) {
        const int r = n / perRow;
        const int c = n % perRow;
        buttons_[size_t(n)]->setGeometry(kToolBarMargin + kButtonSize * c, kButtonSize * r, kButtonSize, kButtonSize);
    }
    const int barWidth = kButtonSize * perRow;
    const int orderY = kButtonSize * rows_ + 8;
    orderButton_->setGeometry(kToolBarMargin, orderY, barWidth, kOrderButtonHeight);
    const QSize orderSize(barWidth, kOrderButtonHeight);
    // The order button's pictures are drawn for its exact size, so a change of columns has to make
    // them anew.
    orderButton_->setNormalImage(QPixmap::fromImage(ToolButtonArt::orderButtonImage(orderSize, QString())));
    orderButton_->setImage(orderButton_->normalImage());
    orderButton_->setMouseOverImage(QPixmap::fromImage(ToolButtonArt::orderButtonImage(orderSize, QStringLiteral("_ovr"))));
    orderButton_->setAlternateImage(QPixmap::fromImage(ToolButtonArt::orderButtonImage(orderSize, QStringLiteral("_pus"))));
    orderButton_->setDisabledImage(QPixmap::fromImage(ToolButtonArt::orderButtonImage(orderSize, QStringLiteral("_dis"))));
    // The normal picture was set above whatever the state, so a disabled button needs its own
    // picture put back.
    if (!orderButton_->isEnabled())
        orderButton_->setImage(orderButton_->disabledImage());
    // The banner keeps its 150 x 40 shape, narrowed to the bar when the bar is narrower.
    const int bannerWidth = std::min(kBannerWidth, barWidth);
    // Multiplies before dividing to keep the integer ratio: a bar 90 wide gives 40 * 90 / 150 = 24
    // in height. The division first would give 0.
    banner_->setGeometry(kToolBarMargin + (barWidth - bannerWidth) / 2, orderY + kOrderButtonHeight + 8, bannerWidth,
                         kBannerHeight * bannerWidth / kBannerWidth);
}

QSize LORToolButtonsView::sizeHint() const
{
    const int perRow = std::min(columns_, kButtonCount);
    // Reserves the banner's full height even when a narrow bar makes the banner lower.
    return {kButtonSize * perRow + 2 * kToolBarMargin, kButtonSize * rows_ + 8 + kOrderButtonHeight + 8 + kBannerHeight + 8};
}

void LORToolButtonsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    background_ = ToolButtonArt::backgroundImage(size());
}

void LORToolButtonsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The background is cached for one size and made again here if the cached one does not fit,
    // for instance when no resize event has come yet.
    if (background_.size() != size())
        background_ = ToolButtonArt::backgroundImage(size());
    painter.drawImage(0, 0, background_);
}

// Changes how a button looks without posting anything. The number is used as an index unchecked,
// so callers must pass one from the table.
void LORToolButtonsView::showButtonOn(int number, bool on)
{
    MouseOverButton* b = buttons_[size_t(number)];
    const ButtonImages& img = images_[size_t(number)];
    on_[size_t(number)] = on;
    if (b->isCheckable())
        b->setChecked(on);
    // Shown on: the pressed picture stays, whatever the pointer does.
    b->setNormalImage(on ? img.pressed : img.normal);
    b->setMouseOverImage(on ? img.pressed : img.over);
    // A disabled button's current picture is left alone here; just its normal and over pictures
    // change.
    if (b->isEnabled())
        b->setImage(b->normalImage());
    b->update();
}

void LORToolButtonsView::toolButtonActions(int number)
{
    if (number < 0 || number >= kButtonCount)
        return;
    // Recorded for momentary buttons as well, unlike toolMode_, which changes with mode buttons.
    pushedButton_ = number;
    const ButtonInfo& info = buttonTable()[size_t(number)];
    if (isModeButton(number)) {
        // One pass switches the chosen mode on and the rest of the group off, so at most one of
        // them stays pressed.
        for (int n = 0; n < kButtonCount; ++n)
            if (isInToggleGroup(n))
                showButtonOn(n, n == number);
        toolMode_ = number;
        if (number == 13 || number == 14) {
            // Both zoom buttons post the same notification; the value tells them apart, 1 for
            // number 13 and 2 for number 14.
            zoomMode_ = number == 13 ? 1 : 2;
            postToolNotification(info.notification, QVariant(zoomMode_));
            return;
        }
        postToolNotification(info.notification);
        // Number 8 posts twice: its own mode notification first, then the request for the colour
        // window.
        if (number == 8)
            postToolNotification("openColorWindow");
        return;
    }
    // Numbers 9 and 11 must leave before the common post below, as their table rows hold no
    // notification name.
    if (number == 9) {
        runOptimiseQuestion();
        return;
    }
    if (number == 11) {
        openPreviewMenu();
        return;
    }
    // A momentary button never stays pressed-looking.
    showButtonOn(number, false);
    postToolNotification(info.notification);
}

// Asks before posting "TOOLOPTIMIZE", and does nothing at all without a page or when no object on
// it has type 1.
void LORToolButtonsView::runOptimiseQuestion()
{
    KROPageObject* page = pageProvider_ ? pageProvider_() : nullptr;
    if (!page)
        return;
    bool hasImageBox = false;
    for (KROObject* object : page->getObjectArray())
        if (object && object->objectType() == 1) {
            hasImageBox = true;
            break;
        }
    if (!hasImageBox)
        return;
    const QStringList buttons = {localizedString(QStringLiteral("STR_PRG_OPTIMIZE_IMAGE_OK_BTN")),
                                 localizedString(QStringLiteral("STR_PRG_OPTIMIZE_IMAGE_CANCEL_BTN"))};
    const QString title = localizedString(QStringLiteral("STR_PRG_OPTIMIZE_IMAGE_TITLE"));
    const QString message = localizedString(QStringLiteral("STR_PRG_OPTIMIZE_IMAGE_WARNING"));
    const int answer = questionHandler_ ? questionHandler_(title, message, buttons) : defaultToolQuestion(title, message, buttons);
    // 0 is the position of the first button, the OK one; another answer, -1 included, posts
    // nothing.
    if (answer == 0)
        postToolNotification("TOOLOPTIMIZE");
}

void LORToolButtonsView::openPreviewMenu()
{
    MouseOverButton* b = buttons_[11];
    showButtonOn(11, false);
    // The menu is placed by the button's position on screen, so a hidden button opens none.
    if (!b->isVisible())
        return;
    // popup returns at once; the choice arrives later through the actions connected in the
    // constructor, which call selectPreview.
    previewMenu_->popup(b->mapToGlobal(QPoint(0, b->height() + 2)));
}

// Entry 0 is the preview; any other value means the confirmation PDF.
void LORToolButtonsView::selectPreview(int entry) { postToolNotification(entry == 0 ? "TOOLPREVIEW" : "TOOLCONFIRMATIONPDF"); }

void LORToolButtonsView::orderBtnActions() { postToolNotification("TOOLPDF"); }

// Takes the same path as a click, so the notification is posted for a change made from code too.
void LORToolButtonsView::changeToolMode(int number) { toolButtonActions(number); }

void LORToolButtonsView::changeSelectMode()
{
    changeToolMode(kSelectMode);
    showButtonOn(kSelectMode, true);
}

void LORToolButtonsView::resetToolMode()
{
    // The range check guards showButtonOn, which indexes without one.
    if (toolMode_ >= 0 && toolMode_ < kButtonCount)
        showButtonOn(int(toolMode_), false);
    // Sets the mode silently: no notification goes out and the select button is not shown as on.
    // changeSelectMode does both.
    toolMode_ = kSelectMode;
    disableAllButtons();
}

void LORToolButtonsView::enableButtonsInitialize()
{
    enableAllButtons();
    // Undo and redo stay disabled until they are enabled one by one with enableButton.
    enableButton(0, false);
    enableButton(1, false);
}

void LORToolButtonsView::enableAllButtons()
{
    for (int n = 0; n < kButtonCount; ++n)
        enableButton(n, true);
    enablePdfButton(true);
}

void LORToolButtonsView::disableAllButtons()
{
    for (int n = 0; n < kButtonCount; ++n)
        enableButton(n, false);
    enablePdfButton(false);
}

void LORToolButtonsView::enableButton(int number, bool enable)
{
    if (MouseOverButton* b = button(number))
        b->setEnabled(enable);
}

void LORToolButtonsView::enablePdfButton(bool enable) { orderButton_->setEnabled(enable); }

// --- banner ---

bool LORToolButtonsView::isSafeBannerName(const QString& name)
{
    // The name becomes the last part of a local path, so separators and a leading dot are refused:
    // "a.png" passes, while "..", "a\b.png" and an empty name do not.
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// What one banner load shares with the bar: the load's thread may outlive the bar (a quit never
// waits for a download or for the reading of a reply), so it touches nothing else of the bar's
// but through a guarded pointer on the main thread.
struct LORToolButtonsView::BannerLoad {
    // Set by the main thread and polled by the loader between its steps; the running query and
    // transfer get a pointer to it as well.
    std::atomic<bool> cancel{false};
    // Starts as true, so the load counts as running even before its thread has begun.
    std::atomic<bool> running{true};
    std::atomic<bool> downloading{false};
    // Counts transfers begun, including those that fail or are cancelled.
    std::atomic<int> downloads{0};
    // Written before the thread starts and just read afterwards, so it needs no lock.
    QString folder;
};

namespace {

// Shared by all bars. A detached load still counts here until it ends, although its bar no longer
// knows of it.
std::atomic<int> s_runningBannerLoads{0};

} // namespace

int LORToolButtonsView::runningBannerLoads() { return s_runningBannerLoads; }

void LORToolButtonsView::startBannerLoader()
{
    // A load under way stops; its thread is kept for the next load to wait for.
    if (load_)
        load_->cancel = true;
    // Dropped before the early returns below, so after one of them the bar reports no running load
    // and no downloads.
    load_.reset();
    bannerLink_.clear();
    if (bannerFolder_.isEmpty())
        bannerFolder_ = KROUtilsPaths::bannerImageRootFolderPath();
    // Both sources are wrapped in one function type, so the loader thread need not know whether
    // the information is at hand or has to be queried.
    std::function<std::optional<QVariantMap>(BannerLoad&)> find;
    if (newsInfoProvider_) {
        const QVariantMap info = newsInfoProvider_(QStringLiteral("banner"));
        if (info.isEmpty())
            return;
        bannerInformation_ = info;
        if (info.value(QStringLiteral("img")).toString().isEmpty())
            return;
        // The provider was already called on the main thread; the loader just gets a copy of its
        // answer.
        find = [info](BannerLoad&) { return std::optional<QVariantMap>(info); };
    } else {
        AppServices* services = AppServices::instance();
        if (!services)
            return;
        // The address is made here, on the main thread that owns the settings; the news query
        // itself runs on the loader thread, so a slow or silent service holds up nothing.
        const QString version = services->versionString();
        const QString url = KROServiceQuery::queryUrl(KROServiceQuery::serviceBaseUrl(services->systemSettingKRODic()),
                                                      QStringLiteral("NEWS"), {}, version);
        // Captures the finished address by value and nothing of the bar, which may be destroyed
        // during the query.
        find = [url](BannerLoad& load) -> std::optional<QVariantMap> {
            const std::optional<QByteArray> reply = KROServiceQuery::send(url, &load.cancel);
            QString title;
            QString link;
            return reply && !load.cancel ? KROServiceQuery::newsInfoFromReply(*reply, QStringLiteral("banner"), &title, &link)
                                         : std::nullopt;
        };
    }
    // Owned jointly by the bar and the thread, so either may let go first.
    auto load = std::make_shared<BannerLoad>();
    load->folder = bannerFolder_;
    load_ = load;
    // Counted before the thread exists, so there is no moment when a started load is missing from
    // the total.
    ++s_runningBannerLoads;
    // A load that was stopped may still be replacing the file: the new one waits for it, on its
    // own thread.
    std::thread previous = std::move(loader_);
    // The old thread was moved out beforehand because assigning over a joinable std::thread
    // terminates the program. The lambda is mutable so that it can join the thread it carries.
    loader_ = std::thread([load, find = std::move(find), self = QPointer<LORToolButtonsView>(this),
                           previous = std::move(previous)]() mutable {
        if (previous.joinable())
            previous.join();
        // A load cancelled while it waited for the previous one skips its query altogether.
        const std::optional<QVariantMap> info = load->cancel ? std::nullopt : find(*load);
        if (info && !info->isEmpty() && !load->cancel) {
            // The pointer is tested on the main thread, where the bar is also destroyed, so the
            // bar cannot vanish between test and use.
            runOnMainThread([self, info = *info] {
                if (self)
                    self->bannerInformation_ = info;
            });
            if (!info->value(QStringLiteral("img")).toString().isEmpty())
                downloadBanner(*load, self, *info);
        }
        load->running = false;
        --s_runningBannerLoads;
    });
}

// Reuses a local file whose checksum matches; otherwise it downloads to a temporary file and swaps
// that in once verified. Either way the picture is then read from the local path, so a failed or
// mismatching download leaves an older file of that name in use.
void LORToolButtonsView::downloadBanner(BannerLoad& load, const QPointer<LORToolButtonsView>& self, const QVariantMap& info)
{
    const QString folder = load.folder;
    const QString link = info.value(QStringLiteral("link")).toString();
    const QString img = info.value(QStringLiteral("img")).toString();
    // Lowered because the comparisons with the computed digest are case-sensitive.
    const QString checksum = info.value(QStringLiteral("checksum")).toString().toLower();
    // The last part of the address's path, without the query: a path ending in /a/b.png?v=2 gives
    // b.png.
    const QString name = QFileInfo(QUrl(img).path()).fileName();
    if (!isSafeBannerName(name) || !QDir().mkpath(folder))
        return;
    const QString localPath = QDir(folder).filePath(name);
    // An empty checksum never counts as a match, neither here nor after the download.
    const bool verified = QFile::exists(localPath) && KROSha256::getFileSha256(localPath) == checksum && !checksum.isEmpty();
    if (!verified && !load.cancel) {
        // In the same folder as the target, so the later rename does not have to move data between
        // file systems.
        const QString tempPath = QDir(folder).filePath(QStringLiteral("temp_") + name);
        load.downloading = true;
        ++load.downloads;
        net::HttpOptions options;
        options.timeoutMs = 5000;
        options.bypassCache = true;
        // 8 * 1024 * 1024 is 8388608 bytes.
        options.maxResponseBytes = 8ll * 1024 * 1024;
        const net::HttpResponse reply = net::HttpClient(options).download(img, tempPath, {}, &load.cancel);
        if (reply.ok() && QFile::exists(tempPath)) {
            if (!checksum.isEmpty() && KROSha256::getFileSha256(tempPath) == checksum) {
                // The same lock is taken for reading below, so a reader that holds it does not
                // meet the gap between remove and rename.
                std::lock_guard<std::mutex> lock(KROBannerFile::fileLock());
                // QFile::rename does not overwrite an existing file, so the old one has to go
                // first.
                QFile::remove(localPath);
                if (!QFile::rename(tempPath, localPath))
                    QFile::remove(tempPath);
            } else {
                QFile::remove(tempPath);
            }
        } else {
            QFile::remove(tempPath);
        }
        load.downloading = false;
    }
    QImage image;
    {
        std::lock_guard<std::mutex> lock(KROBannerFile::fileLock());
        // Cancel is looked at again because waiting for the lock may have taken a while.
        if (!load.cancel && QFile::exists(localPath))
            image.load(localPath);
    }
    // A missing or unreadable file leaves the image null, and the banner stays as it was.
    if (!image.isNull() && !load.cancel) {
        // QImage may be scaled off the main thread, unlike QPixmap. The ratio is ignored, so the
        // result has the full banner size whatever the source's shape.
        image = image.scaled(kBannerWidth, kBannerHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Widgets belong to the main thread: the picture and the link are handed over there.
        runOnMainThread([self, image, link, info] {
            if (self)
                self->applyBanner(image, link, info);
        });
    }
}

void LORToolButtonsView::applyBanner(const QImage& image, const QString& link, const QVariantMap& info)
{
    (void)info;
    // Fitted once more to the label, which is smaller than the full banner when the bar is narrow.
    banner_->setPixmap(QPixmap::fromImage(image).scaled(banner_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The unfitted image is kept on the label for bannerImage to return.
    banner_->setProperty("bannerImage", image);
    // An empty link keeps the present one, which startBannerLoader cleared when the load began.
    if (!link.isEmpty())
        bannerLink_ = link;
    setCursor(Qt::ArrowCursor);
    banner_->setCursor(bannerLink_.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void LORToolButtonsView::CancelBannerThred()
{
    if (load_)
        load_->cancel = true;
    // Gives up just the bar's share; the thread holds its own and can go on reading the cancel
    // flag.
    load_.reset();
    // Never waited for: the thread ends by itself once its transfer is stopped or its reply read.
    if (loader_.joinable())
        loader_.detach();
}

// Tells about the bar's current load alone: after a cancel it is false even while the detached
// thread is still finishing.
bool LORToolButtonsView::isBannerLoaderRunning() const { return load_ && load_->running; }
bool LORToolButtonsView::isDownloading() const { return load_ && load_->downloading; }
// Starts from 0 again with each new load.
int LORToolButtonsView::bannerDownloadCount() const { return load_ ? load_->downloads.load() : 0; }

// Returns the full-size picture, not the one fitted to the label, and a null pixmap until a banner
// has been applied.
QPixmap LORToolButtonsView::bannerImage() const
{
    const QImage image = banner_->property("bannerImage").value<QImage>();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QRect LORToolButtonsView::bannerRect() const { return banner_->geometry(); }

void LORToolButtonsView::clickBanner(int clickCount)
{
    if (clickCount != 1)
        return;
    if (newsWindowOpener_)
        newsWindowOpener_();
}

bool LORToolButtonsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == banner_) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The label goes on receiving the mouse while the button is held, so a release may lie
            // outside it; that one is not a click.
            if (banner_->rect().contains(mouse->position().toPoint()))
                clickBanner(1);
            return true;
        }
        // The second click of a double click does not ask again.
        if (event->type() == QEvent::MouseButtonDblClick)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lumora
