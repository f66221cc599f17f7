#pragma once

#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

class QLabel;
class QTextBrowser;

namespace lumora {

// What the order-finished window of the order form and the wizard's last step share: the
// message made from a payment template with its placeholders, and the two banners of the print
// service, loaded on a thread of their own, that open their page when clicked. Links open only
// when they are https (plain http to this machine's sample service).
class LOROrderFinishedView : public QWidget {
    Q_OBJECT
public:
    // One placeholder of a template and what replaces it, as rich text.
    struct Replacement {
        QString marker;
        QString html;
    };

    explicit LOROrderFinishedView(QWidget* parent = nullptr);
    ~LOROrderFinishedView() override;

    QLabel* captionLbl() const { return captionLbl_; }
    QTextBrowser* textView() const { return textView_; }
    QLabel* bannerImageView(int i) const { return i == 0 ? bannerImageView1_ : bannerImageView2_; }
    QString bannerLink(int i) const { return i == 0 ? bannerLink1_ : bannerLink2_; }
    // The banner loader has ended (or never started).
    bool isBannerLoaderDone() const { return !threadStateFlag_.load(); }
    // Opens a link (the desktop's browser unless replaced; tests replace it).
    static void setLinkOpener(std::function<void(const QString&)> opener);

    // The template file of a payment code: 1 cash on delivery, 2 convenience store, 3 card;
    // empty for another code.
    static QString templatePath(qint64 payment);
    // The template's text with each marker (its first occurrence after the previous one, in the
    // order given) replaced; the text between in normal attributes.
    static QString composeMessage(const QString& templateText, const std::vector<Replacement>& replacements);
    // Rich-text pieces of a replacement.
    static QString bold(const QString& text);
    static QString link(const QString& text, const QString& url);
    static QString plain(const QString& text);
    // The convenience store's name of "COMBINI" 0 to 6; "" for another value.
    static QString shopName(const QVariant& combini);

protected:
    // Shows the message of a payment's template; the alert when it has none or it is missing.
    bool showTemplate(qint64 payment, const std::function<std::vector<Replacement>()>& replacements);
    // Starts the banner loader (a running one is stopped first).
    void startBannerLoader();
    // The loader makes virtual calls on the view: every subclass calls this in its destructor.
    void stopBannerLoader();
    // A banner entry seen by the loader, before it is fetched (the wizard keeps its order link).
    virtual void bannerEntrySeen(const QString& id, const QVariantMap& entry);
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void bannerLoader();
    void showBanner(int index, const QString& file, const QString& link);

    QLabel* captionLbl_ = nullptr;
    QTextBrowser* textView_ = nullptr;
    QLabel* bannerImageView1_ = nullptr;
    QLabel* bannerImageView2_ = nullptr;
    QString bannerLink1_;
    QString bannerLink2_;
    std::thread loader_;
    std::atomic<bool> threadStateFlag_{false};
    std::atomic<bool> threadCancelFlag_{false};
};

} // namespace lumora
