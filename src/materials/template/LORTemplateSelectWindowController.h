#pragma once

#include "materials/data/LORMaterialManagerDelegate.h"
#include "platform/NotificationCenter.h"

#include <QDialog>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>

class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace lumora {

class LORMaterialManager;
class LORTemplateThumbnailItem;
class LORTemplateThumbnailView;

// A modal window for choosing one of the print service's book templates by category, book size
// and sort order: the templates in a two-column grid, and for the chosen one its title image,
// name, page count, price, comment and page previews with page buttons. OK fetches the chosen
// template's data file (checked against its MD5) and ends the run with 1; the caller then reads
// templateDataPath, templateBookName and bookItemCode.
class LORTemplateSelectWindowController : public QDialog, public LORMaterialManagerDelegate {
    Q_OBJECT
public:
    using Alert = std::function<void(const QString& title, const QString& message, const QString& button)>;

    explicit LORTemplateSelectWindowController(QWidget* parent = nullptr);
    ~LORTemplateSelectWindowController() override;

    // Each empty without a chosen template.
    QString templateDataPath() const;
    QString templateBookName() const;
    QString bookItemCode() const;
    int retCode() const { return _retCode; }

    // 0 first, 1 previous, 2 next, 3 last page.
    void updatePageView(int navigation);
    void firstButtonClicked() { updatePageView(0); }
    void prevButtonClicked() { updatePageView(1); }
    void nextButtonClicked() { updatePageView(2); }
    void endButtonClicked() { updatePageView(3); }
    void okButtonClicked();
    void cancelButtonClicked();
    void helpButtonClicked();
    void selectCategory(int index);
    void selectBookSize(int index);
    void selectOrder(int position);
    void sortButtonClicked();

    // Alerts and the help page go through these (tests and the shell may take them over).
    void setAlertRunner(Alert alert) { alert_ = std::move(alert); }
    void setHelpHandler(std::function<void()> help) { help_ = std::move(help); }

    LORMaterialManager* materialManager() const { return _materialManager.get(); }
    LORTemplateThumbnailView* thumbView() const { return _thumbView; }
    QComboBox* categoryPopup() const { return _categorySelButton; }
    QComboBox* bookSizePopup() const { return _typeSelButton; }
    QMenu* sortMenu() const { return _sortMenu; }
    QPushButton* pageButton(int navigation) const;
    QString pageText() const;
    QString detailText(int index) const; // 0 title, 1 pages, 2 price, 3 comment
    bool pageViewHasImage() const;
    bool isInfoViewHidden() const;
    const QString& categoryID() const { return _categoryID; }
    const QString& bookSizeID() const { return _bookSizeID; }
    int sortIndex() const { return _sortIndex; }
    int pageIndex() const { return _pageIndex; }

    void onDownloadMaterial(const std::shared_ptr<LORMaterialData>& material, qint64 downloadType, bool success) override;
    void onDownloadTemplateInfo(const std::shared_ptr<LORMaterialData>& material, const QString& filePath,
                                bool success) override;
    void onDownloadTemplatePagePreviewData(const std::shared_ptr<LORMaterialData>& material, const QString& filePath,
                                           bool success) override;

protected:
    void done(int code) override;

private:
    void buildMenus();
    void updateMaterial();
    void handleSelectThumbnail(const Notification& notification);
    void updatePageContorols(int navigation);
    void updateBookInfoView();
    void setHiddenInfoView(bool hidden);
    void showPicture(QLabel* view, QProgressBar* indicator, const QString& path, const QImage& error);
    bool isErrorPath(const QString& path) const;
    void showAlert(const char* message);

    std::unique_ptr<LORMaterialManager> _materialManager;
    LORTemplateThumbnailView* _thumbView = nullptr;
    QScrollArea* _scroll = nullptr;
    QComboBox* _categorySelButton = nullptr;
    QComboBox* _typeSelButton = nullptr;
    QPushButton* _sortButton = nullptr;
    QMenu* _sortMenu = nullptr;
    QLabel* _bookInfoView = nullptr;
    QProgressBar* _bookInfoIndicator = nullptr;
    QLabel* _pageView = nullptr;
    QProgressBar* _pageIndicator = nullptr;
    QLabel* _pageNumText = nullptr;
    QPushButton* _pageButtons[4] = {};
    QPushButton* _helpButton = nullptr;
    QPushButton* _okButton = nullptr;
    QPushButton* _cancelButton = nullptr;
    QLabel* _detailTexts[4] = {};

    int _retCode = 0;
    std::shared_ptr<LORTemplateThumbnailItem> _thumbnailItem;
    int _pageIndex = 0;
    QVariantMap _pageThumbPathDic;
    QStringList _allSortedKeys;
    QString _categoryID;
    QString _bookSizeID;
    int _sortIndex = 0;
    QStringList _sortKeys;
    mutable std::mutex errLock_;
    QStringList _arrayDownloadErrorPath;
    bool closed_ = false;
    Alert alert_;
    std::function<void()> help_;
    ObserverHandle selectObserver_;
};

} // namespace lumora
