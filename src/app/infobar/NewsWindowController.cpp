/*
 * Runs the news dialog: the constructor builds the widgets, loadWindow fills them from the values
 * set before and starts the download, and showPage puts the result into the text view. The
 * download runs on a worker, and only the delivery it returns touches the widgets. The page's
 * address and the links clicked in it pass the same address check. The check box state is stored
 * under "NewsInfo" by the close button alone, so leaving the window in another way does not save
 * it.
 */
#include "app/infobar/NewsWindowController.h"

#include "foundation/controls/MouseOverButton.h"
#include "platform/UserDefaults.h"
#include "platform/Strings.h"
#include "platform/Workspace.h"
#include "platform/net/HttpClient.h"
#include "services/KROServiceWorker.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace lumora {

namespace {

// The page's text only: pictures and style sheets it names are not fetched or read from disk.
class NewsTextDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// The browser's own resource loading is turned off the same way.
class NewsTextBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Paints the button's face for one state: "_pus" runs from dark to light so that it looks pressed
// in, "_ovr" is the normal gradient made 12 percent lighter, and another state gives the normal
// face.
QPixmap newsButtonImage(const QSize& size, const QString& state)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    const int lift = state == QLatin1String("_ovr") ? 12 : 0;
    g.setColorAt(0, state == QLatin1String("_pus") ? QColor(0xd8, 0xdb, 0xe0) : QColor(0xfb, 0xfb, 0xfc).lighter(100 + lift));
    g.setColorAt(1, state == QLatin1String("_pus") ? QColor(0xf2, 0xf3, 0xf5) : QColor(0xe1, 0xe4, 0xe8).lighter(100 + lift));
    p.setBrush(g);
    p.setPen(QColor(0xa6, 0xab, 0xb2));
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 5, 5);
    return QPixmap::fromImage(image);
}

// The HTTP client's own rule decides, so a link is opened only if the client would accept its
// address as well.
bool newsUrlMayOpen(const QUrl& url) { return net::HttpClient::isAllowedUrl(url.toString()); }

} // namespace

NewsWindowController::NewsWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewsWindow"));
    resize(640, 520);
    auto* layout = new QVBoxLayout(this);
    titleLabel_ = new QLabel(this);
    QFont font = titleLabel_->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() + 2);
    titleLabel_->setFont(font);
    layout->addWidget(titleLabel_);
    content_ = new NewsTextBrowser(this);
    content_->setDocument(new NewsTextDocument(content_));
    // With both switched off the browser does not follow links itself; it still emits
    // anchorClicked, and the handler below decides what happens.
    content_->setOpenLinks(false);
    content_->setOpenExternalLinks(false);
    connect(content_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (!newsUrlMayOpen(url))
            return;
        if (urlOpener_)
            urlOpener_(url);
        else
            Workspace::openUrl(url);
    });
    layout->addWidget(content_, 1);
    auto* row = new QHBoxLayout();
    checkBox_ = new QCheckBox(this);
    row->addWidget(checkBox_);
    row->addStretch(1);
    closeButton_ = new MouseOverButton(QRect(0, 0, 96, 28), this);
    closeButton_->setFixedSize(96, 28);
    closeButton_->setNormalImage(newsButtonImage(closeButton_->size(), QString()));
    closeButton_->setImage(closeButton_->normalImage());
    closeButton_->setAlternateImage(newsButtonImage(closeButton_->size(), QStringLiteral("_pus")));
    closeButton_->setMouseOverImage(newsButtonImage(closeButton_->size(), QStringLiteral("_ovr")));
    connect(closeButton_, &QAbstractButton::clicked, this, [this] { clickCloseButton(); });
    row->addWidget(closeButton_);
    layout->addLayout(row);
}

// The worker goes first: its fetch is cancelled and nothing it brings reaches the window.
NewsWindowController::~NewsWindowController() { worker_.reset(); }

bool NewsWindowController::isNonDisplayNews()
{
    // Without a stored entry the value is an invalid QVariant, which reads as false.
    return UserDefaults::standard().dictionary(QStringLiteral("NewsInfo")).value(QStringLiteral("NonDisplayNewsChk")).toBool();
}

void NewsWindowController::loadWindow()
{
    // Only the first call has an effect: an address or title set later is not shown, and no second
    // download starts.
    if (loaded_)
        return;
    loaded_ = true;
    setWindowTitle(localizedString(QStringLiteral("STR_NEWS_TITLE")));
    checkBox_->setText(localizedString(QStringLiteral("STR_NEWS_DISPLAY_CHK")));
    checkBox_->setChecked(isNonDisplayNews());
    checkBox_->setVisible(isDisplayNewsCheckBox_);
    closeButton_->setText(localizedString(QStringLiteral("STR_NEWS_CLOSE_BTN")));
    if (!newsOpenTitle_.isEmpty())
        titleLabel_->setText(newsOpenTitle_);
    // Without an address that may be opened the window still comes up, with its title and an empty
    // page; no failure message is shown.
    if (newsOpenUrl_.isEmpty() || !newsUrlMayOpen(QUrl(newsOpenUrl_)))
        return;
    worker_ = std::make_unique<KROServiceWorker>();
    // The address and the fetcher are copied into the task, so the worker does not read the
    // window's members while it downloads.
    worker_->run([this, url = newsOpenUrl_, fetcher = fetcher_](const std::atomic<bool>& cancel) {
        std::optional<QByteArray> page;
        if (fetcher) {
            page = fetcher(url);
        } else {
            net::HttpOptions options;
            // The request is given 5000 ms and 4 * 1024 * 1024 = 4194304 bytes as its limits, and
            // it watches the worker's cancel flag so that it need not outlast the window.
            options.timeoutMs = 5000;
            options.bypassCache = true;
            options.maxResponseBytes = 4ll * 1024 * 1024;
            options.cancel = &cancel;
            const net::HttpResponse reply = net::HttpClient(options).get(url);
            // A reply that is not ok leaves page empty, which showPage turns into the failure
            // message.
            if (reply.ok())
                page = reply.body;
        }
        return KROServiceWorker::Delivery([this, page] { showPage(page); });
    });
}

bool NewsWindowController::isFetchingPage() const { return worker_ && worker_->pending() > 0; }

void NewsWindowController::showPage(const std::optional<QByteArray>& page)
{
    if (!page) {
        content_->setPlainText(localizedString(QStringLiteral("STR_NEWS_LOAD_FAILED")));
        return;
    }
    const QString text = QString::fromUtf8(*page);
    // Text without markup is set as plain text, because HTML would fold its line breaks into
    // spaces.
    if (Qt::mightBeRichText(text))
        content_->setHtml(text);
    else
        content_->setPlainText(text);
}

int NewsWindowController::exec()
{
    // Must come before the base call, which does not return until the dialog ends.
    loadWindow();
    return QDialog::exec();
}

void NewsWindowController::clickCloseButton()
{
    UserDefaults& defaults = UserDefaults::standard();
    // The dictionary is written with this one entry, and saved before done() ends the modal run.
    defaults.setObject(QStringLiteral("NewsInfo"), QVariantMap{{QStringLiteral("NonDisplayNewsChk"), checkBox_->isChecked()}});
    defaults.synchronize();
    done(1);
}

} // namespace lumora
