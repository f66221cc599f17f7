#pragma once

#include <QVariantMap>
#include <QWidget>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class QLabel;

namespace lumora {

class LORTemplateGroupData;
class MouseOverButton;
class ProductSelectionHost;

// The page-count step: a picture of the chosen product, a column of page-count buttons from the
// page file of the chosen type and size (the file's first page count at the top) and the
// create-book button, which reports the chosen page code with "NextPageView". On the template
// route it asks the service for the group's template of the chosen type and size ("GETTEMPLATE"),
// downloads its book when the cached copy is missing or its checksum changed (the download is
// checked against that checksum before it replaces anything), and enables only the template's
// page count.
class NewSelectStepBookPageController : public QWidget {
    Q_OBJECT
public:
    explicit NewSelectStepBookPageController(ProductSelectionHost* host, QWidget* parent = nullptr);
    ~NewSelectStepBookPageController() override;

    void setBookType(const QString& bookType, const QString& bookSize, const QString& bookFinish);
    void setTempalteInfo(const QString& groupID, const QString& bookType, const QString& bookSize,
                         const QString& bookFinish, const QString& groupName);
    // The template's item code; empty without a template.
    QString itemCode() const;
    // The group's template book as the template-group cache names it now; empty without one.
    QString dataPath() const;
    // Waits for a running template download.
    void waitForTemplateDownload();
    bool isTemplateDownloadRunning() const { return runDownloadThread_.load(); }
    int templateDownloadStarts() const { return downloadStarts_; }
    bool templateReady() const { return templateReady_; }
    void buttonActions(int tag);
    void clickCreateBook();

    const QVariantMap& bookPageDict() const { return bookPageDict_; }
    const std::vector<MouseOverButton*>& buttons() const { return buttons_; }
    MouseOverButton* createBookButton() const { return btnCreateBook_; }
    int selectIndex() const { return selectIndex_; }

    // The download of a template book: the file at `address` (https, or http on this machine) is
    // taken only when its MD5 equals `checksum`, and only then replaces `target`.
    static bool downloadTemplateData(const QString& address, const QString& target, const QString& checksum);

private:
    // Reads the saved "GETTEMPLATE" reply; true when the template book must be downloaded.
    bool makeTemplateGroup(const QString& savedPath, const QString& groupID);
    bool readBookXML(const QString& bookType, const QString& bookSize, const QString& bookFinish, bool isTemplate);
    void setImageAndCreateControls(const QString& groupName);

    ProductSelectionHost* host_;
    QVariantMap bookPageDict_;
    std::vector<MouseOverButton*> buttons_;
    int selectIndex_ = -1;
    MouseOverButton* btnCreateBook_ = nullptr;
    QLabel* bgBookPageImageView_ = nullptr;
    QLabel* thumbnailImageView_ = nullptr;
    QLabel* txtGroupName_ = nullptr;
    QString templatePageCode_;
    bool isTemplate_ = false;
    bool templateReady_ = false;
    QString groupID_;
    std::shared_ptr<LORTemplateGroupData> groupData_;
    std::atomic<bool> runDownloadThread_{false};
    std::thread downloadThread_;
    int downloadStarts_ = 0;
};

} // namespace lumora
