#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "platform/NotificationCenter.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace lumora {

class KROServiceWorker;
class MouseOverButton;
class NewsWindowController;
class TextFieldEx;

// The information bar along the page editing area: the open pages with previous and next
// buttons, the fit button, and two texts of the print service: the expected ship date (a link
// to the service's page) and a news title (opening the news window).
class AppInfoView : public QWidget {
    Q_OBJECT
public:
    // Reply readers. `changed` false: the label stays as it was (no XML).
    struct ShipDateReply {
        bool changed = false;
        QString text;
        QUrl url; // empty when the reply names none
    };
    struct NewsReply {
        bool changed = false;
        QString title;
        QString urlText;
        QUrl url;
    };
    static ShipDateReply parseShipDateReply(const QByteArray& reply);
    static NewsReply parseNewsReply(const QByteArray& reply);
    // The service-interface address of "SHIPDATE" (with an empty "PARAM") or "NEWS".
    static QString serviceQueryUrl(const QString& baseUrl, const QString& command, const QString& version);
    // Only https addresses open (plain http only on this machine).
    static bool mayOpenUrl(const QUrl& url);

    // The book as the bar sees it. pageCount: -1 when there is no page list.
    struct PageAccess {
        std::function<qint64()> pageCount;
        std::function<qint64()> pageNumber;
        std::function<QString(qint64)> pageName;
        // Leaves page `from` for page `to` and binds it to the main window.
        std::function<void(qint64 from, qint64 to)> changePage;
    };
    using Fetcher = std::function<std::optional<QByteArray>(const QString& url)>;

    explicit AppInfoView(QWidget* parent = nullptr);
    ~AppInfoView() override;

    void setPageAccess(PageAccess access) { access_ = std::move(access); }
    void setFetcher(Fetcher fetcher) { fetcher_ = std::move(fetcher); }
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { urlOpener_ = std::move(opener); }
    // Runs the news window (modal by default); tests look at it instead.
    void setNewsWindowRunner(std::function<void(NewsWindowController&)> runner) { newsRunner_ = std::move(runner); }
    // The service address ("URL" "LINK") and the version; from the application when unset.
    void setServiceBase(const QString& base) { serviceBase_ = base; }
    void setVersion(const QString& version) { version_ = version; }

    // Fetches the news text on every "CreateNewAlbum".
    void observeNewAlbum();
    void setEnablePageButton();
    void pushLeftPageBtn();
    void pushRightPageBtn();
    void pushFitToScreenBtn();
    // Both ask the service and read its reply on a worker (the stand-in fetcher answers at once)
    // and fill the label when the reply arrives; a reply overtaken by a later call is dropped.
    void updateShipDate(bool clear);
    void setNewsText();
    void resetNewsText();
    void clickShipDate();
    void clickNewsTitle(int clickCount);

    MouseOverButton* previousButton() const { return previous_; }
    MouseOverButton* nextButton() const { return next_; }
    MouseOverButton* fitButton() const { return fit_; }
    MouseOverButton* enlargeButton() const { return enlarge_; }
    QLabel* leftPageLabel() const { return leftLabel_; }
    QLabel* rightPageLabel() const { return rightLabel_; }
    TextFieldEx* shipDateLabel() const { return shipDate_; }
    TextFieldEx* newsTitleLabel() const { return newsTitle_; }
    QUrl shipDateUrl() const { return shipDateUrl_; }
    QUrl newsUrl() const { return newsUrl_; }
    QString newsUrlText() const { return newsUrlText_; }
    QString newsTitleText() const { return newsTitleText_; }
    bool isNewsWindowOpen() const { return newsWindow_ != nullptr; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void enableControls(bool enable);
    void layoutBar();
    void showLinkText(TextFieldEx* label, const QString& text);
    void renewCursors();
    QString queryUrl(const QString& command) const;
    // `read` gets the reply (nothing on a failure) on the worker, where it is parsed, and gives
    // what is then done with it on the main thread (nothing for no change).
    using ReplyReader = std::function<std::function<void()>(const std::optional<QByteArray>&)>;
    void query(const QString& command, int* generation, ReplyReader read);

    MouseOverButton* previous_ = nullptr;
    MouseOverButton* next_ = nullptr;
    MouseOverButton* enlarge_ = nullptr;
    MouseOverButton* fit_ = nullptr;
    QLabel* leftLabel_ = nullptr;
    QLabel* rightLabel_ = nullptr;
    TextFieldEx* shipDate_ = nullptr;
    TextFieldEx* newsTitle_ = nullptr;
    QUrl shipDateUrl_;
    QUrl newsUrl_;
    QString newsUrlText_;
    QString newsTitleText_;
    NewsWindowController* newsWindow_ = nullptr;
    PageAccess access_;
    Fetcher fetcher_;
    std::function<bool(const QUrl&)> urlOpener_;
    std::function<void(NewsWindowController&)> newsRunner_;
    bool swallowRelease_ = false;
    std::vector<ObserverHandle> observers_;
    QString serviceBase_;
    QString version_;
    int shipDateAsked_ = 0;
    int newsAsked_ = 0;
    std::unique_ptr<KROServiceWorker> worker_;
};

} // namespace lumora
