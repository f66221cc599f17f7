#pragma once

#include "platform/NotificationCenter.h"

#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QLabel;
class QProgressBar;
class QTimer;

namespace lumora {

class LORTemplateGroupData;
class MouseOverButton;
class SizeAndShapeTabContainerView;

// One shape's view of the book-shape step: the group's name and message, a sample page with its
// page tag, page buttons and the Next button. A page still on its way is polled for every 0.3 s
// until it is there or its download has ended.
class ShapeStepController : public QWidget {
    Q_OBJECT
public:
    explicit ShapeStepController(QWidget* parent = nullptr);

    // Shows the group's pages of one shape; `downloading` says whether files may still arrive.
    void setImageOfConttols(const LORTemplateGroupData& group, const QString& shapeKey, const QString& cachePath,
                            std::function<bool()> downloading);
    void InitializeImageView();
    void displayNormalImage();
    void clickNextPageBtn();
    void clickPreviousPageBtn();

    int selectPageNo() const { return selectPageNo_; }
    int pageCount() const { return int(urlDict_.size()); }
    bool isPolling() const;
    bool hasPageImage() const;
    bool hasPageTagImage() const;
    MouseOverButton* nextButton() const { return btnNext_; }
    MouseOverButton* nextPageButton() const { return btnNextPage_; }
    MouseOverButton* previousPageButton() const { return btnPreviousPage_; }
    QLabel* groupNameField() const { return txtGroupName_; }

private:
    bool setPageThumbnailImage();
    void pollTick();

    QLabel* pageView_ = nullptr;
    QLabel* pageTagView_ = nullptr;
    QLabel* bgPageView_ = nullptr;
    QProgressBar* pageIndicator_ = nullptr;
    QLabel* txtGroupName_ = nullptr;
    QLabel* txtMessage_ = nullptr;
    QLabel* txtLabel_ = nullptr;
    MouseOverButton* btnNextPage_ = nullptr;
    MouseOverButton* btnPreviousPage_ = nullptr;
    MouseOverButton* btnNext_ = nullptr;
    QString cachePath_;
    QVariantMap urlDict_;
    QVariantMap pageTagDict_;
    int selectPageNo_ = 1;
    QTimer* timer_ = nullptr;
    std::function<bool()> downloading_;
};

// The book-shape step of the template route: the chosen group's details from the service
// ("GETTEMPLATEGROUP_DETAIL"), kept in the template-group cache, the sample pages and page tags
// fetched by a worker of its own, and one view per shape under the shape tabs (square, vertical,
// horizontal; shapes the group does not offer cannot be chosen). Next posts "NextPageView" with
// the chosen shape; the window then reads the group's sizes per book type and its name.
class NewSelectStepBookShapeController : public QWidget {
    Q_OBJECT
public:
    explicit NewSelectStepBookShapeController(QWidget* parent = nullptr);
    ~NewSelectStepBookShapeController() override;

    void setBookShape(const QString& shape, const QString& groupID);
    void initializeImageView();
    // Book type -> {size key -> shape}.
    const QVariantMap& bookSizeDict() const { return sizeDict_; }
    QString groupName() const;
    void clickNextBtn();
    // Asks the sample worker to stop and waits for it.
    void stopDownloadThread();

    const QStringList& shapeArray() const { return shapeArray_; }
    int selectTabIndex() const { return selectTabIndex_; }
    bool isDownloadThreadRunning() const { return runDownloadThread_.load(); }
    // How many sample workers this step has started (a visit that needs nothing starts none).
    int downloadThreadStarts() const { return downloadStarts_; }
    SizeAndShapeTabContainerView* tabView() const { return tabShapeView_; }
    ShapeStepController* shapeView(int index) const { return shapeCtrls_[index]; }
    const std::shared_ptr<LORTemplateGroupData>& groupData() const { return groupData_; }

    // The tab of a shape (0 square, 1 vertical, 2 horizontal); -1 for another.
    static int tabOfShape(const QString& shape);

private:
    bool makeTemplateGroupDetail(const QString& savedPath, const QString& groupID);
    // The worker: the missing sample pages and page tags, shape by shape in name order.
    void downloadTempalteGroupDetail();
    void changeTabNotify(const Notification& notification);
    void showShape(int tab);

    SizeAndShapeTabContainerView* tabShapeView_ = nullptr;
    ShapeStepController* shapeCtrls_[3] = {};
    QLabel* bgImageView_ = nullptr;
    std::shared_ptr<LORTemplateGroupData> groupData_;
    QStringList shapeArray_;
    QVariantMap sizeDict_;
    // shape -> {"urlDict", "pageTagDict"} of local paths, as cached.
    QVariantMap localDetail_;
    // The same with the service's addresses; read by the worker, which is joined before either
    // changes.
    QVariantMap remoteDetail_;
    int selectTabIndex_ = 0;
    QString downloadSavePath_;
    std::atomic<bool> runDownloadThread_{false};
    std::atomic<bool> cancelDownloadThread_{true};
    std::thread downloadThread_;
    int downloadStarts_ = 0;
    ObserverHandle tabObserver_;
};

} // namespace lumora
