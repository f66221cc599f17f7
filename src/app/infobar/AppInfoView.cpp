/*
 * Runs a bar with page buttons, the two page numbers, and two link labels filled from a web
 * service. Page state is read through the callbacks in access_ each time it is needed, and
 * setEnablePageButton() brings the buttons and numbers in line with it. A label's text travels
 * from query() through a static parser to a closure that stores the address and calls
 * showLinkText(). Fetching and parsing run on the worker, while the closures touch the widgets on
 * the main thread. A counter for each kind of query drops replies that a later request has
 * overtaken.
 */
#include "app/infobar/AppInfoView.h"

#include "app/infobar/NewsWindowController.h"
#include "app/toolbar/ToolButtonArt.h"
#include "foundation/AppServices.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/controls/TextFieldEx.h"
#include "platform/NotificationCenter.h"
#include "platform/Workspace.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"
#include "platform/net/HttpClient.h"
#include "services/KROServiceWorker.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStringDecoder>

#include <cmath>
#include <utility>

namespace lumora {

namespace {

constexpr int kInfoButtonWidth = 24;
constexpr int kInfoButtonHeight = 20;
constexpr const char* kInfoBuiltInServiceUrl = "https://service.zudidodi.example/lumora/if.php";

bool infoReplyIsUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder converts when its result is turned into a QString, so this conversion has to
    // happen before hasError() is asked, although the text itself is not used.
    const QString text = decoder.decode(bytes);
    (void)text;
    return !decoder.hasError();
}

// The position given here is provisional, as layoutBar() places the buttons. The disabled picture
// is set on request alone.
MouseOverButton* makeInfoButton(const QString& kind, QWidget* parent, bool withDisabled)
{
    const QSize size(kInfoButtonWidth, kInfoButtonHeight);
    auto* b = new MouseOverButton(QRect(QPoint(0, 4), size), parent);
    b->setNormalImage(QPixmap::fromImage(ToolButtonArt::infoButtonImage(kind, size, QString())));
    b->setImage(b->normalImage());
    b->setAlternateImage(QPixmap::fromImage(ToolButtonArt::infoButtonImage(kind, size, QStringLiteral("_pus"))));
    b->setMouseOverImage(QPixmap::fromImage(ToolButtonArt::infoButtonImage(kind, size, QStringLiteral("_ovr"))));
    if (withDisabled)
        b->setDisabledImage(QPixmap::fromImage(ToolButtonArt::infoButtonImage(kind, size, QStringLiteral("_dis"))));
    return b;
}

void styleLinkLabel(TextFieldEx* label)
{
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(palette);
}

// The document of a reply whose result is "0". `changed` tells whether the label is to be
// redone: a reply that is no UTF-8 empties it, unreadable XML leaves it as it was.
std::unique_ptr<XmlDocument> successfulInfoReply(const QByteArray& reply, bool* changed)
{
    *changed = false;
    if (!infoReplyIsUtf8(reply)) {
        *changed = true;
        return nullptr;
    }
    std::unique_ptr<XmlDocument> doc = XmlDocument::fromData(reply);
    if (!doc)
        return nullptr;
    *changed = true;
    // `changed` is already true at this point, so readable XML with a result of "1" yields no
    // document and still makes the caller empty its label.
    const XmlNode root = doc->rootElement();
    if (root.isNull() || root.attributeForName(QStringLiteral("result")) != QLatin1String("0"))
        return nullptr;
    return doc;
}

} // namespace

AppInfoView::ShipDateReply AppInfoView::parseShipDateReply(const QByteArray& reply)
{
    // Starts with empty fields, and whatever the reply lacks stays empty: a reply with a string
    // but no url gives a label without a link.
    ShipDateReply result;
    const std::unique_ptr<XmlDocument> doc = successfulInfoReply(reply, &result.changed);
    if (!doc)
        return result;
    // The parentheses make [1] pick the first match in the whole document; "//string[1]" would
    // match the first string under each parent.
    const std::vector<XmlNode> strings = doc->nodesForXPath(QStringLiteral("(//string)[1]"));
    if (!strings.empty())
        result.text = strings.front().stringValue();
    const std::vector<XmlNode> urls = doc->nodesForXPath(QStringLiteral("(//url)[1]"));
    if (!urls.empty())
        result.url = QUrl(urls.front().stringValue().trimmed(), QUrl::TolerantMode);
    return result;
}

AppInfoView::NewsReply AppInfoView::parseNewsReply(const QByteArray& reply)
{
    NewsReply result;
    const std::unique_ptr<XmlDocument> doc = successfulInfoReply(reply, &result.changed);
    if (!doc)
        return result;
    // A successful reply without a news element still has `changed` set, so the caller clears the
    // title and the address.
    const std::vector<XmlNode> news = doc->nodesForXPath(QStringLiteral("(//news)[1]"));
    if (news.empty())
        return result;
    // Every "text" child replaces what an earlier one gave: the last one wins.
    for (const XmlNode& child : news.front().childElements()) {
        if (child.name() != QLatin1String("text"))
            continue;
        result.title = child.attributeForName(QStringLiteral("title"));
        result.urlText = child.attributeForName(QStringLiteral("url"));
        result.url = QUrl(result.urlText, QUrl::TolerantMode);
    }
    return result;
}

// For base "b", command "SHIPDATE" and version "1 2" this gives
// "b?CMD=SHIPDATE&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&PARAM=&VER=1%202". The base must not carry a
// query of its own, because the "?" is added here. Just the version is percent-encoded; the
// command is inserted as it stands.
QString AppInfoView::serviceQueryUrl(const QString& baseUrl, const QString& command, const QString& version)
{
    QString url = baseUrl + QStringLiteral("?CMD=") + command + QStringLiteral("&OS=M&TYPE=C&SITEID=&CLIENTID=KN1");
    if (command == QLatin1String("SHIPDATE"))
        url += QStringLiteral("&PARAM=");
    return url + QStringLiteral("&VER=") + QString::fromLatin1(QUrl::toPercentEncoding(version));
}

// Both link clicks pass through this test before anything is opened, because the addresses come
// from a service reply.
bool AppInfoView::mayOpenUrl(const QUrl& url) { return url.isValid() && net::HttpClient::isAllowedUrl(url.toString()); }

AppInfoView::AppInfoView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AppInfoView"));
    previous_ = makeInfoButton(QStringLiteral("prev"), this, true);
    next_ = makeInfoButton(QStringLiteral("next"), this, true);
    enlarge_ = makeInfoButton(QStringLiteral("fit"), this, false);
    enlarge_->hide();
    fit_ = makeInfoButton(QStringLiteral("fit"), this, false);
    previous_->setObjectName(QStringLiteral("previousPageButton"));
    next_->setObjectName(QStringLiteral("nextPageButton"));
    fit_->setObjectName(QStringLiteral("fitButton"));
    leftLabel_ = new QLabel(this);
    rightLabel_ = new QLabel(this);
    leftLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rightLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    shipDate_ = new TextFieldEx(this);
    newsTitle_ = new TextFieldEx(this);
    shipDate_->setObjectName(QStringLiteral("shipDateLabel"));
    newsTitle_->setObjectName(QStringLiteral("newsTitleLabel"));
    styleLinkLabel(shipDate_);
    styleLinkLabel(newsTitle_);
    // The labels' mouse events are handled in eventFilter(), which tells them apart by pointer.
    shipDate_->installEventFilter(this);
    newsTitle_->installEventFilter(this);
    connect(previous_, &QAbstractButton::clicked, this, [this] { pushLeftPageBtn(); });
    connect(next_, &QAbstractButton::clicked, this, [this] { pushRightPageBtn(); });
    connect(fit_, &QAbstractButton::clicked, this, [this] { pushFitToScreenBtn(); });
    // The page controls start disabled and stay so until setEnablePageButton() finds a page number
    // and a count. The layout comes last, since it uses all the children made above.
    enableControls(false);
    layoutBar();
}

AppInfoView::~AppInfoView()
{
    // Queries under way stop before the labels their replies fill go.
    worker_.reset();
}

QSize AppInfoView::sizeHint() const { return {600, 28}; }

void AppInfoView::enableControls(bool enable)
{
    previous_->setEnabled(enable);
    next_->setEnabled(enable);
    leftLabel_->setEnabled(enable);
    rightLabel_->setEnabled(enable);
    enlarge_->setEnabled(enable);
    fit_->setEnabled(enable);
}

void AppInfoView::setEnablePageButton()
{
    // A callback that is not set counts as -1, the same as having no page, and disables the
    // controls.
    const qint64 number = access_.pageNumber ? access_.pageNumber() : -1;
    const qint64 count = access_.pageCount ? access_.pageCount() : -1;
    if (number < 0 || count < 0) {
        enableControls(false);
        return;
    }
    enableControls(true);
    const QString name = access_.pageName ? access_.pageName(number) : QString();
    const QString shown = AppServices::instance() ? AppServices::instance()->stringFromCharset(name) : name;
    // A name such as "12-13" puts 12 left of the buttons and 13 right of them; "5" has no second
    // part, so both labels are cleared.
    const QStringList parts = shown.split(QLatin1Char('-'));
    if (parts.size() >= 2) {
        leftLabel_->setText(parts.at(0));
        rightLabel_->setText(parts.at(1));
    } else {
        leftLabel_->clear();
        rightLabel_->clear();
    }
    if (number == 0) {
        previous_->setEnabled(false);
        next_->setEnabled(true);
    } else {
        // Page numbers start at 0: with 5 pages, page 4 gives 4 + 1 < 5, which is false, and the
        // next button goes off.
        previous_->setEnabled(true);
        next_->setEnabled(number + 1 < count);
    }
    layoutBar();
}

void AppInfoView::pushLeftPageBtn()
{
    const qint64 number = access_.pageNumber ? access_.pageNumber() : -1;
    if (number > 0 && access_.changePage)
        access_.changePage(number, number - 1);
    // Asks for the number again instead of assuming the change took place, so the buttons show the
    // page that is really current.
    setEnablePageButton();
}

void AppInfoView::pushRightPageBtn()
{
    const qint64 count = access_.pageCount ? access_.pageCount() : -1;
    if (count < 0) {
        enableControls(false);
        return;
    }
    const qint64 number = access_.pageNumber ? access_.pageNumber() : -1;
    // Checked here as well as through the button's state, since the count may have changed since
    // the buttons were last set.
    if (number >= 0 && number + 1 < count && access_.changePage)
        access_.changePage(number, number + 1);
    setEnablePageButton();
}

void AppInfoView::pushFitToScreenBtn()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("ChangeScaleDocumentWindow"), QVariant(-1.0f));
}

void AppInfoView::observeNewAlbum()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Each call adds a further observer, so one call for each view is enough; a repeat would ask
    // for the news again at every new album.
    observers_.emplace_back(center, center.addObserver(QStringLiteral("CreateNewAlbum"), [this](const Notification&) { setNewsText(); }));
}

void AppInfoView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutBar();
}

// At 600 by 28 the buttons sit at y 4, previous at x 277 and next at x 299, overlapping by two
// pixels around the middle. The left label then starts at 152, which limits each link text to 142,
// and the fit button is at 570, so the news title ends at 567.
void AppInfoView::layoutBar()
{
    const int w = width();
    const int h = height();
    const int buttonY = (h - kInfoButtonHeight) / 2;
    previous_->move(w / 2 - previous_->width() + 1, buttonY);
    next_->move(w / 2 - 1, buttonY);
    const int labelWidth = 120;
    leftLabel_->setGeometry(previous_->x() - labelWidth - 5, 0, labelWidth, h);
    rightLabel_->setGeometry(next_->x() + next_->width() + 5, 0, labelWidth, h);
    fit_->move(w - fit_->width() - 6, buttonY);
    enlarge_->move(fit_->x() - enlarge_->width() - 4, buttonY);
    // In a narrow bar the left label's x can be negative; the width limit then stops at zero.
    const int maxWidth = std::max(0, leftLabel_->x() - 10);
    for (TextFieldEx* label : {shipDate_, newsTitle_}) {
        label->setMaxWidth(maxWidth);
        const QSizeF size = label->getTextSize();
        // Rounded up so that a fractional text width does not cut the last character, with 4 more
        // pixels to spare.
        label->setFrame(QRect(0, 0, int(std::ceil(size.width())) + 4, h));
    }
    shipDate_->move(8, 0);
    // The news title ends 3 points left of the fit button.
    newsTitle_->move(std::max(0, fit_->x() - 3 - newsTitle_->width()), 0);
}

// The text is set before the layout because the label's width and the news title's position are
// computed from it. Callers store the link's address first, since the cursors are chosen from it.
void AppInfoView::showLinkText(TextFieldEx* label, const QString& text)
{
    label->setText(text);
    layoutBar();
    renewCursors();
}

void AppInfoView::renewCursors()
{
    shipDate_->setCursor(shipDateUrl_.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    newsTitle_->setCursor(newsUrl_.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

// A base or version set on this view takes precedence, then the application's settings; the
// built-in address is the last resort. Without AppServices an unset version stays empty.
QString AppInfoView::queryUrl(const QString& command) const
{
    QString base = serviceBase_;
    QString version = version_;
    if (AppServices* services = AppServices::instance()) {
        if (base.isEmpty())
            base = services->systemSettingKRODic().value(QStringLiteral("URL")).toMap().value(QStringLiteral("LINK")).toString();
        if (version.isEmpty())
            version = services->versionString();
    }
    if (base.isEmpty())
        base = QLatin1String(kInfoBuiltInServiceUrl);
    return serviceQueryUrl(base, command, version);
}

// `generation` points to a member counter that is raised for each request. If requests 1 and 2 are
// both under way, reply 1 finds the counter at 2 and is dropped, whatever order they arrive in.
// `read` may run on the worker, so it must leave the view alone and return the closure that
// updates it; an empty closure means nothing is to change.
void AppInfoView::query(const QString& command, int* generation, ReplyReader read)
{
    const QString url = queryUrl(command);
    const int asked = ++*generation;
    if (fetcher_) {
        // With a fetcher set, fetching, parsing and updating all happen within this call, without
        // the worker.
        if (const std::function<void()> then = read(fetcher_(url)))
            then();
        return;
    }
    if (!worker_)
        worker_ = std::make_unique<KROServiceWorker>();
    worker_->run([url, asked, generation, read = std::move(read)](const std::atomic<bool>& cancel) {
        net::HttpOptions options;
        // Limits one query to five seconds and a body of 1 MiB; the cancel flag lets the worker
        // end it sooner.
        options.timeoutMs = 5000;
        options.bypassCache = true;
        options.maxResponseBytes = 1024 * 1024;
        options.cancel = &cancel;
        const net::HttpResponse reply = net::HttpClient(options).get(url);
        // Stays without a value when the request failed, which the readers answer with an empty
        // closure, so the label keeps its text.
        std::optional<QByteArray> body;
        if (reply.ok())
            body = reply.body;
        // Parsed here: however the reply is made, reading it never holds up the window.
        const std::function<void()> then = read(body);
        // Delivered only while the view (which owns the worker) exists.
        return KROServiceWorker::Delivery([asked, generation, then] {
            if (asked == *generation && then)
                then();
        });
    });
}

void AppInfoView::updateShipDate(bool clear)
{
    if (!shipDateUrl_.isEmpty()) {
        // An earlier reply's address goes; the news title goes with it until the next news query.
        shipDateUrl_.clear();
        newsTitle_->clear();
    }
    if (clear) {
        // Raising the counter makes any ship date reply still under way outdated, so it cannot
        // fill the label again after it was cleared.
        ++shipDateAsked_;
        showLinkText(shipDate_, QString());
        return;
    }
    // The reader touches nothing of the view: only the closure it gives does, on the main thread.
    query(QStringLiteral("SHIPDATE"), &shipDateAsked_,
          [this](const std::optional<QByteArray>& reply) -> std::function<void()> {
              if (!reply)
                  return {};
              const ShipDateReply parsed = parseShipDateReply(*reply);
              if (!parsed.changed)
                  return {};
              // The parsed reply is captured by value, as it has to outlive the reader that
              // produced it on the worker.
              return [this, parsed] {
                  shipDateUrl_ = parsed.url;
                  showLinkText(shipDate_, parsed.text);
              };
          });
}

// Uses a counter of its own, so asking for the ship date does not discard a news reply. The text
// shown stays until a usable reply arrives.
void AppInfoView::setNewsText()
{
    query(QStringLiteral("NEWS"), &newsAsked_, [this](const std::optional<QByteArray>& reply) -> std::function<void()> {
        if (!reply)
            return {};
        const NewsReply parsed = parseNewsReply(*reply);
        if (!parsed.changed)
            return {};
        return [this, parsed] {
            // The address is kept twice: as text for the news window, and as a QUrl for the check
            // before opening and for the cursor.
            newsTitleText_ = parsed.title;
            newsUrlText_ = parsed.urlText;
            newsUrl_ = parsed.url;
            showLinkText(newsTitle_, parsed.title);
        };
    });
}

void AppInfoView::resetNewsText() { showLinkText(newsTitle_, QString()); }

void AppInfoView::clickShipDate()
{
    if (shipDateUrl_.isEmpty() || !mayOpenUrl(shipDateUrl_))
        return;
    if (urlOpener_)
        urlOpener_(shipDateUrl_);
    else
        Workspace::openUrl(shipDateUrl_);
}

void AppInfoView::clickNewsTitle(int clickCount)
{
    // newsWindow_ is set while the window is up. exec() runs an event loop of its own, so another
    // click can arrive before the first call returns; this test keeps it from opening a second
    // window.
    if (newsUrlText_.isEmpty() || newsTitleText_.isEmpty() || clickCount != 1 || newsWindow_)
        return;
    if (!mayOpenUrl(newsUrl_))
        return;
    NewsWindowController news(window());
    newsWindow_ = &news;
    news.setOpenUrl(newsUrlText_);
    news.setOpenTitle(newsTitleText_);
    news.displayNewsCheckBox(false);
    // A runner, when set, takes the place of exec() and receives the window already loaded.
    if (newsRunner_) {
        news.loadWindow();
        newsRunner_(news);
    } else {
        news.exec();
    }
    // The window is a local object, so the pointer has to be reset before this call returns and
    // destroys it.
    newsWindow_ = nullptr;
}

// A click counts on release, and just when the pointer is still inside the label, so dragging off
// it cancels. A double click arrives as press, release, double click, release: the first release
// acts and the last is swallowed, so the link opens once.
bool AppInfoView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == shipDate_ || watched == newsTitle_) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            // The release that ends a double click is not a click of its own.
            swallowRelease_ = true;
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            // Reads and resets the flag in one step, so that just one release is swallowed and the
            // next click works again.
            if (std::exchange(swallowRelease_, false))
                return true;
            auto* mouse = static_cast<QMouseEvent*>(event);
            auto* label = static_cast<QWidget*>(watched);
            if (label->rect().contains(mouse->position().toPoint())) {
                if (watched == shipDate_)
                    clickShipDate();
                else
                    clickNewsTitle(1);
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lumora
