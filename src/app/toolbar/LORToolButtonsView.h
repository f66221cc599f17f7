#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QLabel;
class QMenu;

namespace lumora {

class KROPageObject;
class MouseOverButton;

// The strip of fifteen tool buttons, the order button and the print service's banner. A button
// edits nothing itself: it posts the notification the page editing view, the property bar or
// the delegate handles; the mode buttons keep the tool mode the page editing view reads.
class LORToolButtonsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonCount = 15;
    static constexpr int kButtonSize = 54;
    static constexpr int kBannerWidth = 150;
    static constexpr int kBannerHeight = 40;
    static constexpr int kNoMode = -1;
    static constexpr int kSelectMode = 2;

    struct ButtonInfo {
        const char* imagePart;
        const char* tooltipWord;
        const char* notification; // null: the click does more than post (optimise, preview)
    };
    // In button-number order.
    static const std::array<ButtonInfo, kButtonCount>& buttonTable();
    // Buttons that choose a tool mode (the mode equals the number): 2, 6, 7, 8, 12, 13, 14.
    static bool isModeButton(int number);
    // The buttons a mode click shows as off: {2, 5, 6, 7, 8, 12, 13, 14}.
    static bool isInToggleGroup(int number);

    using PageProvider = std::function<KROPageObject*()>;
    using QuestionHandler = std::function<int(const QString& title, const QString& message, const QStringList& buttons)>;
    using NewsInfoProvider = std::function<QVariantMap(const QString& name)>;

    // The bar starts disabled. The banner loader starts only with `startBanner`.
    explicit LORToolButtonsView(QWidget* parent = nullptr, bool startBanner = false);
    ~LORToolButtonsView() override;

    long toolMode() const { return toolMode_; }
    int zoomMode() const { return zoomMode_; }
    int pushedButton() const { return pushedButton_; }

    // The action of every tool button.
    void toolButtonActions(int number);
    // Exactly as a click on that button.
    void changeToolMode(int number);
    void changeSelectMode();
    void resetToolMode();
    void enableButtonsInitialize();
    void enableAllButtons();
    void disableAllButtons();
    void enableButton(int number, bool enable);
    void enablePdfButton(bool enable);
    void orderBtnActions();
    // The preview menu's action: entry 0 posts "TOOLPREVIEW", any other "TOOLCONFIRMATIONPDF".
    void selectPreview(int entry);

    MouseOverButton* button(int number) const;
    MouseOverButton* orderButton() const { return orderButton_; }
    QMenu* previewMenu() const { return previewMenu_; }
    // Whether the button is shown as on.
    bool isButtonOn(int number) const;

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // Lays the buttons out again in that many columns.
    void setColumns(int columns);
    QSize sizeHint() const override;

    void setPageProvider(PageProvider provider) { pageProvider_ = std::move(provider); }
    void setQuestionHandler(QuestionHandler handler) { questionHandler_ = std::move(handler); }
    // A stand-in for the service's news, asked on the main thread; by default the loader thread
    // asks the service itself.
    void setNewsInfoProvider(NewsInfoProvider provider) { newsInfoProvider_ = std::move(provider); }
    void setNewsWindowOpener(std::function<void()> opener) { newsWindowOpener_ = std::move(opener); }
    void setBannerFolder(const QString& folder) { bannerFolder_ = folder; }

    // --- banner ---
    void startBannerLoader();
    // Asks a running load to stop and returns at once: its thread, which touches nothing of the
    // bar's, ends by itself; a later load waits for it on its own thread.
    void CancelBannerThred();
    bool isBannerLoaderRunning() const;
    bool isDownloading() const;
    // How many downloads the current load started.
    int bannerDownloadCount() const;
    // Banner loads of every bar whose threads still run (stopped ones included).
    static int runningBannerLoads();
    QString bannerLink() const { return bannerLink_; }
    QVariantMap bannerInformation() const { return bannerInformation_; }
    QPixmap bannerImage() const;
    QRect bannerRect() const;
    // A click inside the banner (click count 1) asks for the news window.
    void clickBanner(int clickCount);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ButtonImages {
        QPixmap normal, over, pressed, disabled;
    };
    void layoutButtons();
    void showButtonOn(int number, bool on);
    void runOptimiseQuestion();
    void openPreviewMenu();
    struct BannerLoad;
    static void downloadBanner(BannerLoad& load, const QPointer<LORToolButtonsView>& self, const QVariantMap& info);
    void applyBanner(const QImage& image, const QString& link, const QVariantMap& info);
    static bool isSafeBannerName(const QString& name);

    std::array<MouseOverButton*, kButtonCount> buttons_{};
    std::array<ButtonImages, kButtonCount> images_{};
    std::array<bool, kButtonCount> on_{};
    MouseOverButton* orderButton_ = nullptr;
    QLabel* banner_ = nullptr;
    QMenu* previewMenu_ = nullptr;
    QImage background_;
    int pushedButton_ = -1;
    int columns_ = 42;
    int rows_ = 1;
    long toolMode_ = kNoMode;
    int zoomMode_ = 0;

    PageProvider pageProvider_;
    QuestionHandler questionHandler_;
    NewsInfoProvider newsInfoProvider_;
    std::function<void()> newsWindowOpener_;
    QString bannerFolder_;

    QVariantMap bannerInformation_;
    QString bannerLink_;
    std::shared_ptr<BannerLoad> load_;
    std::thread loader_;
};

} // namespace lumora
