#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QTextBrowser;
class QUrl;

namespace lumora {

class KROServiceWorker;
class MouseOverButton;

// The service's news page, shown as rich text from the reply (no scripts, nothing fetched
// beyond the page itself), with a check box to stop showing it after a book opens. The page is
// fetched on a worker: the window comes up at once and shows the page when it arrives, or a
// plain message when it does not; closing the window drops a fetch under way. Ends its modal run
// with 1 from its close button, 0 from the window's own close control.
class NewsWindowController : public QDialog {
    Q_OBJECT
public:
    using Fetcher = std::function<std::optional<QByteArray>(const QString& url)>;

    explicit NewsWindowController(QWidget* parent = nullptr);
    ~NewsWindowController() override;

    void setOpenUrl(const QString& url) { newsOpenUrl_ = url; }
    void setOpenTitle(const QString& title) { newsOpenTitle_ = title; }
    void displayNewsCheckBox(bool display) { isDisplayNewsCheckBox_ = display; }
    QString newsOpenUrl() const { return newsOpenUrl_; }
    QString newsOpenTitle() const { return newsOpenTitle_; }
    // Replaces the download of the page (tests); it runs on the worker.
    void setFetcher(Fetcher fetcher) { fetcher_ = std::move(fetcher); }
    // Where links of the page go (the desktop's browser unless replaced); https only.
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { urlOpener_ = std::move(opener); }

    // Fills the window from the values set and starts fetching the page; run before it is shown
    // (exec does it).
    void loadWindow();
    // Whether the page is still to come.
    bool isFetchingPage() const;
    int exec() override;
    void clickCloseButton();

    QCheckBox* checkBox() const { return checkBox_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QTextBrowser* contentView() const { return content_; }
    MouseOverButton* closeButton() const { return closeButton_; }

    // Whether the user asked not to see the news after opening a book ("NewsInfo").
    static bool isNonDisplayNews();

private:
    void showPage(const std::optional<QByteArray>& page);

    QString newsOpenUrl_;
    QString newsOpenTitle_;
    bool isDisplayNewsCheckBox_ = false;
    bool loaded_ = false;
    Fetcher fetcher_;
    std::function<bool(const QUrl&)> urlOpener_;
    QLabel* titleLabel_ = nullptr;
    QCheckBox* checkBox_ = nullptr;
    MouseOverButton* closeButton_ = nullptr;
    QTextBrowser* content_ = nullptr;
    std::unique_ptr<KROServiceWorker> worker_;
};

} // namespace lumora
