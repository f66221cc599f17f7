/*
 * Shows an order-finished message made from a template file, with up to two clickable banners
 * under it. showTemplate picks the file by payment and composeMessage replaces its markers with
 * ready-made HTML, escaping the text around them. Meanwhile bannerLoader runs on its own thread,
 * fetches the pictures and posts each one to the main thread, where showBanner puts it in its
 * label. The loader uses the view's members, so stopBannerLoader has to join it before the view
 * goes. Clicks in the text and on the banners both end in openLink.
 */
#include "order/finish/LOROrderFinishedView.h"

#include "foundation/utils/KROUtilsPaths.h"
#include "order/LOROrderShopCodes.h"
#include "order/road/LOROrderAPI.h"
#include "order/road/LOROrderServices.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"
#include "platform/net/HttpClient.h"
#include "services/KROBannerFile.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <mutex>

namespace lumora {

namespace {

QString text(const char* key) { return localizedString(QLatin1String(key)); }

std::mutex s_openerMutex;
std::function<void(const QString&)> s_opener;

void openLink(const QString& url)
{
    // The address comes from the service: only https (plain http to this machine) is opened.
    if (url.isEmpty() || !net::HttpClient::isAllowedUrl(url))
        return;
    // The opener is copied under the lock and called after its release, so an opener that itself
    // calls setLinkOpener does not deadlock on the mutex.
    std::function<void(const QString&)> opener;
    {
        std::lock_guard<std::mutex> lock(s_openerMutex);
        opener = s_opener;
    }
    if (opener)
        opener(url);
    else
        QDesktopServices::openUrl(QUrl(url));
}

QFont captionFont()
{
    QFont font(QStringLiteral("Hiragino Kaku Gothic Pro W6"));
    font.setPointSize(16);
    return font;
}

} // namespace

LOROrderFinishedView::LOROrderFinishedView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    captionLbl_ = new QLabel(this);
    captionLbl_->setObjectName(QStringLiteral("captionLbl"));
    captionLbl_->setFont(captionFont());
    layout->addWidget(captionLbl_);
    textView_ = new QTextBrowser(this);
    textView_->setObjectName(QStringLiteral("textView"));
    // With this off the browser does not load a clicked link into itself; it still emits
    // anchorClicked, which passes the address to openLink.
    textView_->setOpenLinks(false);
    textView_->setReadOnly(true);
    connect(textView_, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { openLink(url.toString()); });
    layout->addWidget(textView_, 1);
    auto* banners = new QHBoxLayout;
    for (QLabel** view : {&bannerImageView1_, &bannerImageView2_}) {
        *view = new QLabel(this);
        (*view)->setFixedSize(260, 80);
        (*view)->setAlignment(Qt::AlignCenter);
        banners->addWidget(*view);
    }
    bannerImageView1_->setObjectName(QStringLiteral("bannerImageView1"));
    bannerImageView2_->setObjectName(QStringLiteral("bannerImageView2"));
    layout->addLayout(banners);
}

// A derived class may have stopped the loader already; the second call then finds nothing to join
// and returns.
LOROrderFinishedView::~LOROrderFinishedView() { stopBannerLoader(); }

void LOROrderFinishedView::setLinkOpener(std::function<void(const QString&)> opener)
{
    // The opener is shared by all views. Setting an empty function brings back QDesktopServices.
    std::lock_guard<std::mutex> lock(s_openerMutex);
    s_opener = std::move(opener);
}

QString LOROrderFinishedView::templatePath(qint64 payment)
{
    switch (payment) {
    case 1: return KROUtilsPaths::paymentCodFilePath();
    case 2: return KROUtilsPaths::paymentCsFilePath();
    case 3: return KROUtilsPaths::paymentCreditFilePath();
    // An unknown payment gives an empty path, which showTemplate reports as an error. A missing
    // "PAYMENT" converts to 0 and ends up here too.
    default: return QString();
    }
}

QString LOROrderFinishedView::plain(const QString& value)
{
    // Escaping comes first; the other way round, the inserted line breaks would be escaped and
    // shown as text.
    return value.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

QString LOROrderFinishedView::bold(const QString& value) { return QStringLiteral("<b>") + plain(value) + QStringLiteral("</b>"); }

QString LOROrderFinishedView::link(const QString& value, const QString& url)
{
    if (url.isEmpty())
        return QString();
    // Escaping the address also covers quotation marks, so one inside it cannot end the href
    // attribute early.
    return QStringLiteral("<a href=\"") + url.toHtmlEscaped() + QStringLiteral("\" style=\"color:blue\"><b><u>")
           + plain(value) + QStringLiteral("</u></b></a>");
}

QString LOROrderFinishedView::shopName(const QVariant& combini)
{
    bool number = false;
    // Going through a string accepts both a number and its text form. A value that is not a whole
    // number, such as "abc" or an empty one, yields an empty name.
    const qint64 value = combini.toString().toLongLong(&number);
    const QString key = number ? LOROrderShopCodes::shopNameKey(value) : QString();
    return key.isEmpty() ? QStringLiteral("") : localizedString(key);
}

// Makes one forward pass, replacing one occurrence per entry. With "No. [ORDER_NUMBER] ok" the
// marker is found at 4 and is 14 characters long, so "No. " and the HTML are added, position
// becomes 18, and " ok" follows after the loop. A marker not found from position on is skipped
// without moving it. Inserted values are never searched for markers, and r.html goes in unescaped,
// so callers must pass finished HTML.
QString LOROrderFinishedView::composeMessage(const QString& templateText, const std::vector<Replacement>& replacements)
{
    QString out;
    qsizetype position = 0;
    for (const Replacement& r : replacements) {
        const qsizetype at = templateText.indexOf(r.marker, position);
        if (at < 0)
            continue;
        out += plain(templateText.mid(position, at - position)) + r.html;
        position = at + r.marker.size();
    }
    return out + plain(templateText.mid(position));
}

bool LOROrderFinishedView::showTemplate(qint64 payment, const std::function<std::vector<Replacement>()>& replacements)
{
    const QString path = templatePath(payment);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        LOROrderAPI::runAlert({text("STR_LANG_ERR_XML_TITLE"),
                               LOROrderAPI::formatMessage(text("STR_LANG_ERR_XML_FAILED"), {path}),
                               {text("STR_LANG_ERR_XML_OK_BTN")}});
        return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString templateText = utf8.decode(file.readAll());
    textView_->setHtml(QStringLiteral("<div style=\"font-size:12pt\">") + composeMessage(templateText, replacements())
                       + QStringLiteral("</div>"));
    return true;
}

void LOROrderFinishedView::startBannerLoader()
{
    // Assigning to a std::thread that is still joinable terminates the program, so an earlier
    // loader is joined first. The state flag is set before the thread starts; set afterwards, it
    // could overwrite the false left by a loader that had already ended.
    stopBannerLoader();
    threadStateFlag_ = true;
    loader_ = std::thread([this] { bannerLoader(); });
}

void LOROrderFinishedView::stopBannerLoader()
{
    // A loader that has finished by itself is still joinable and still needs the join.
    if (!loader_.joinable())
        return;
    threadCancelFlag_ = true;
    // The loader hands its pictures over without waiting, so joining it cannot deadlock.
    loader_.join();
    // Cleared only after the join, so that the old loader sees the request and the next one does
    // not start cancelled.
    threadCancelFlag_ = false;
}

void LOROrderFinishedView::bannerEntrySeen(const QString&, const QVariantMap&) {}

void LOROrderFinishedView::bannerLoader()
{
    // Clears the state flag on every way out of the function, early returns included.
    struct Done {
        std::atomic<bool>& flag;
        ~Done() { flag = false; }
    } done{threadStateFlag_};
    {
        // Loaders of every order-finished view hand over one after the other.
        const std::lock_guard<std::mutex> handOver(KROBannerFile::stopBannerThreadMutex());
        if (threadCancelFlag_)
            return;
    }
    LOROrderServices* services = LOROrderServices::instance();
    if (!services)
        return;
    QStringList ids;
    const std::optional<QVariantMap> banners = services->getBannerInfo(&ids);
    if (!banners || banners->isEmpty())
        return;
    // The ids decide which entry comes first, as a QVariantMap is sorted by key. The index also
    // counts entries without a picture: if the first has no "img", the second still goes to the
    // second label.
    for (qsizetype i = 0; i < banners->size() && i < ids.size(); ++i) {
        const QVariantMap entry = banners->value(ids[i]).toMap();
        bannerEntrySeen(ids[i], entry);
        if (entry.value(QStringLiteral("img")).toString().isEmpty())
            continue;
        // After a cancel no further fetch is started, and a running one is given the flag to
        // watch. Entries beyond the second are fetched but not shown, there being two labels.
        const QString file = threadCancelFlag_ ? QString() : KROBannerFile::fetch(entry, &threadCancelFlag_);
        if (file.isEmpty() || i > 1)
            continue;
        // The posted call may run after the view is gone, so it checks the guard on the main
        // thread. All it needs is captured by value, and the loader does not wait for it.
        QPointer<LOROrderFinishedView> guard(this);
        const QString bannerLinkText = entry.value(QStringLiteral("link")).toString();
        runOnMainThread([guard, i, file, bannerLinkText] {
            if (guard)
                guard->showBanner(int(i), file, bannerLinkText);
        });
    }
}

void LOROrderFinishedView::showBanner(int index, const QString& file, const QString& linkText)
{
    const QImage picture = KROBannerFile::load(file);
    if (picture.isNull())
        return;
    QLabel* view = bannerImageView(index);
    // The picture is fitted into the fixed 260 by 80 label with its proportions kept: one of 520
    // by 80 becomes 260 by 40. QPixmap belongs on the main thread, hence the conversion here and
    // not in the loader.
    view->setPixmap(QPixmap::fromImage(picture.scaled(view->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    if (!linkText.isEmpty()) {
        (index == 0 ? bannerLink1_ : bannerLink2_) = linkText;
        view->setCursor(Qt::PointingHandCursor);
    }
}

void LOROrderFinishedView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // The labels do not handle the release, so it arrives here in this widget's coordinates, the
    // same ones geometry uses. A banner without a link passes an empty string, which openLink
    // ignores.
    if (bannerImageView1_->geometry().contains(point))
        openLink(bannerLink1_);
    else if (bannerImageView2_->geometry().contains(point))
        openLink(bannerLink2_);
    QWidget::mouseReleaseEvent(event);
}

} // namespace lumora
