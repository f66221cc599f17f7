/*
 * Runs the start page: three choice buttons, a banner with a link, and the list of recently opened
 * books. The page's ways on are posted as "NextPageView" with 0, 1 or 2 for the buttons and 3 plus
 * "historyPath" for a book from the list. The banner is fetched on a thread of its own once
 * startBannerLoader() is called, and its picture and link are handed back to the main thread,
 * where the widgets are touched. cancelBanner_ and bannerDone_ are shared between the two threads,
 * and the thread is joined before the page goes.
 */
#include "product/steps/NewSelectStepTopController.h"

#include "foundation/codec/KROSha256.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/SafePath.h"
#include "platform/StandardFolders.h"
#include "platform/Strings.h"
#include "platform/net/HttpClient.h"
#include "product/ProductSelectionHost.h"
#include "services/KROBannerFile.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>

namespace lumora {

namespace {

QString bundleImagePath(const char* name)
{
    return StandardFolders::sharedDataFolder() + QStringLiteral("/images/") + QLatin1String(name) + QStringLiteral(".png");
}

} // namespace

NewSelectStepTopController::NewSelectStepTopController(ProductSelectionHost* host, QWidget* parent)
    : QWidget(parent), host_(host)
{
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    const QSize buttonSize(320, 90);
    // The table holds the address of the member pointer, so the loop can fill newCreateBtn_ and
    // the others, which the push methods use later. The buttons are 90 high and 140 apart, which
    // leaves gaps of 50.
    const struct {
        MouseOverButton** button;
        const char* image;
        int y;
        void (NewSelectStepTopController::*action)();
    } choices[] = {{&newCreateBtn_, "btn_New", 110, &NewSelectStepTopController::pushNewCreateBtn},
                   {&templateCreateBtn_, "btn_Tpl", 250, &NewSelectStepTopController::pushTemplateCreateBtn},
                   {&readBookBtn_, "btn_Read", 390, &NewSelectStepTopController::pushReadBookBtn}};
    for (const auto& c : choices) {
        auto* button = new MouseOverButton(QRect(QPoint(90, c.y), buttonSize), this);
        button->setSplitButtonImage(bundleImagePath(c.image), buttonSize);
        connect(button, &QAbstractButton::clicked, this, c.action);
        *c.button = button;
    }

    imageView_ = new QLabel(this);
    imageView_->setGeometry(500, 60, 720, 300);
    imageView_->setAlignment(Qt::AlignCenter);
    // A QLabel has no clicked signal, so eventFilter() works out the click from the mouse events.
    imageView_->installEventFilter(this);

    usedFilesImageView_ = new QLabel(localizedString(QStringLiteral("STR_NEWSEL_USED_FILES")), this);
    usedFilesImageView_->setGeometry(500, 390, 400, 28);
    QFont heading = usedFilesImageView_->font();
    heading.setPixelSize(18);
    heading.setBold(true);
    usedFilesImageView_->setFont(heading);

    setUsedFiles();
}

// The loader uses this page and a std::thread that is still joinable ends the program when
// destroyed, so it is joined before anything else.
NewSelectStepTopController::~NewSelectStepTopController()
{
    stopBannerLoader();
    removeUsedFileButtons();
}

// Runs the loader at most once. A thread that has finished stays joinable until it is joined, and
// bannerDone_ covers the time after that, so repeated calls do nothing.
void NewSelectStepTopController::startBannerLoader()
{
    if (bannerThread_.joinable() || bannerDone_)
        return;
    bannerThread_ = std::thread([this] { bannerLoader(); });
}

// The flag is set before the join so that the loader can break off early instead of finishing its
// downloads. Nothing here clears it again. Calling this twice does no harm, as the second call
// finds no joinable thread.
void NewSelectStepTopController::stopBannerLoader()
{
    cancelBanner_ = true;
    if (bannerThread_.joinable())
        bannerThread_.join();
}

void NewSelectStepTopController::pushNewCreateBtn()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("NextPageView"), 0, {}, this);
    for (MouseOverButton* button : {newCreateBtn_, templateCreateBtn_, readBookBtn_})
        button->displayNormalImage();
}

void NewSelectStepTopController::pushTemplateCreateBtn()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("NextPageView"), 1, {}, this);
    for (MouseOverButton* button : {newCreateBtn_, templateCreateBtn_, readBookBtn_})
        button->displayNormalImage();
}

void NewSelectStepTopController::pushReadBookBtn()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("NextPageView"), 2, {}, this);
}

void NewSelectStepTopController::removeUsedFileButtons()
{
    for (QPushButton* button : buttons_)
        delete button;
    buttons_.clear();
}

// Adds buttons without removing old ones, so when the list is rebuilt removeUsedFileButtons() has
// to run first. At most kMaxUsedFiles entries are shown, from the front of the history.
void NewSelectStepTopController::setUsedFiles()
{
    const QStringList history = host_ ? host_->openBookHistory() : QStringList();
    if (history.isEmpty())
        return;
    const QRect heading = usedFilesImageView_->geometry();
    QFont font = this->font();
    font.setPixelSize(16);
    for (int i = 0; i < history.size() && i < kMaxUsedFiles; ++i) {
        const QString& path = history.at(i);
        auto* button = new QPushButton(this);
        // Rows hang below the heading: its bottom() is 390 + 28 - 1 = 417, so the first row starts
        // at 417 + 1 + 5 = 423 and the next ones at 448 and 473.
        button->setGeometry(heading.x() + 15, heading.bottom() + 1 + 5 + i * 25, 305, 25);
        button->setFont(font);
        button->setFlat(true);
        button->setToolTip(path);
        button->setProperty("tag", i);
        // A long name is cut at the left, which keeps its end and the extension readable; the
        // tooltip has the full path.
        button->setText(QFontMetrics(font).elidedText(QFileInfo(path).fileName(), Qt::ElideLeft, 295));
        // eventFilter() swaps the text "background: white" in this sheet for the hover colour, so
        // the wording here and there must match to the letter.
        button->setStyleSheet(QStringLiteral("QPushButton { color: rgb(38,149,210); text-align: left; border: none;"
                                             " background: white; padding-left: 2px; }"));
        button->setAttribute(Qt::WA_Hover);
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, [this, i] { buttonActions(i); });
        // Needed when the list is rebuilt on a visible page, where a new child stays hidden until
        // it is shown.
        button->show();
        buttons_.push_back(button);
    }
}

void NewSelectStepTopController::buttonActions(int tag)
{
    selectIndex_ = tag;
    // A tag beyond the end of the history gives an empty path, which is handled like a book that
    // no longer exists.
    const QString path = host_ ? host_->openBookHistory().value(tag) : QString();
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        NotificationCenter::defaultCenter().post(QStringLiteral("NextPageView"), 3,
                                                 {{QStringLiteral("historyPath"), path}}, this);
        return;
    }
    // The book is gone: the user is told and the entry leaves the history. The list is then
    // rebuilt, because the tags are indexes and would otherwise point at the wrong entries.
    if (host_) {
        host_->runAlert(QString(), localizedString(QStringLiteral("STR_WARING_OPENED_BOOK_HISTORY")),
                        localizedString(QStringLiteral("STR_COMMON_OK_BTN")), true);
        host_->removeOpenedBookHistoryArray(path);
    }
    removeUsedFileButtons();
    setUsedFiles();
}

bool NewSelectStepTopController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imageView_) {
        // Only a single click opens the link: a double click's second press marks it.
        if (event->type() == QEvent::MouseButtonPress) {
            // A double click comes as press, release, double-click, release. The first release
            // opens the link and the second is skipped, so the link is opened once and not twice.
            // The rect test below drops a press that is dragged off the picture before release.
            ignoreNextRelease_ = false;
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            ignoreNextRelease_ = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const bool single = !ignoreNextRelease_;
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Only addresses the program itself may fetch are opened: https, or http on this machine.
            if (single && imageView_->rect().contains(mouse->position().toPoint()) && !topImageLink_.isEmpty()
                && net::HttpClient::isAllowedUrl(topImageLink_) && host_)
                host_->openUrl(topImageLink_);
        }
        return false;
    }
    // Apart from the picture, the filter is installed on the history buttons alone. Hovering makes
    // an entry the current selectIndex_ and greys it; leaving restores the white but keeps the
    // index.
    if (auto* button = qobject_cast<QPushButton*>(watched)) {
        if (event->type() == QEvent::Enter) {
            selectIndex_ = button->property("tag").toInt();
            button->setStyleSheet(button->styleSheet().replace(QStringLiteral("background: white"),
                                                               QStringLiteral("background: rgb(220,220,220)")));
        } else if (event->type() == QEvent::Leave) {
            button->setStyleSheet(button->styleSheet().replace(QStringLiteral("background: rgb(220,220,220)"),
                                                               QStringLiteral("background: white")));
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString NewSelectStepTopController::fetchBannerFile(const QVariantMap& info, const std::atomic<bool>* cancel)
{
    return KROBannerFile::fetch(info, cancel);
}

// Runs on the loader thread and touches no widget. The cancel flag is tested before each step and
// also passed into the calls, so that stopBannerLoader() need not wait for a whole download.
void NewSelectStepTopController::bannerLoader()
{
    QVariantMap info;
    if (host_ && !cancelBanner_)
        info = host_->getNewsInfo(QStringLiteral("start"), &cancelBanner_);
    QString file;
    if (!info.isEmpty() && !cancelBanner_)
        file = fetchBannerFile(info, &cancelBanner_);
    const QString link = info.value(QStringLiteral("link")).toString();
    // The test is on the "img" entry, not on the file: if the fetch gave no file, showBanner()
    // still runs and can take over the link.
    if (!info.value(QStringLiteral("img")).toString().isEmpty() && !cancelBanner_) {
        // Not waited for: the window may be joining this thread on the main thread.
        QPointer<NewSelectStepTopController> guard(this);
        // The page may be destroyed before the queued call runs; the QPointer is null then and the
        // call does nothing. File and link are copied, as this function's locals are gone by that
        // time.
        runOnMainThread([guard, file, link] {
            if (guard)
                guard->showBanner(file, link);
        });
    }
    // Set after a cancelled or empty run as well, so the banner is not tried again for this page.
    bannerDone_ = true;
}

// Picture and link are taken independently, and an empty value leaves what was there. Until a link
// is set, clicks on the picture do nothing.
void NewSelectStepTopController::showBanner(const QString& file, const QString& link)
{
    if (!file.isEmpty()) {
        QImage picture;
        {
            // The lock is held just while the file is read, so that it is not replaced halfway;
            // scaling works on the loaded copy. A 1440 x 400 picture becomes 720 x 200 in the 720
            // x 300 label.
            const std::lock_guard<std::mutex> guard(KROBannerFile::fileLock());
            picture.load(file);
        }
        if (!picture.isNull())
            imageView_->setPixmap(QPixmap::fromImage(
                picture.scaled(imageView_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    if (!link.isEmpty())
        topImageLink_ = link;
}

} // namespace lumora
