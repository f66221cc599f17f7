#pragma once

#include "tabmenu/LORMenuView.h"

#include <QList>
#include <QSet>
#include <QVariantList>

#include <functional>
#include <memory>

namespace lumora {

class KROPageObject;
class LORBoxThumbnailView;
class LORCategoryData;

// The box-layout pane (tab type 2). Its grid shows the layouts that fit the page being edited,
// drawn for that page; the user drags them onto the page. The tool bar flips every layout left to
// right or top to bottom, removes the page's empty fixed boxes ("CancelBoxNotification"), switches
// automatic relocation and posts the selected layouts ("ApplyBoxNotification"). The pane follows
// the page the editing view shows ("SetPageObject") and lists again only when the page's file id
// changes; the user's own layouts come from the "Box" folder of the user data folder and its
// subfolders, "Favorite" last.
class LORBoxView : public LORMenuView {
    Q_OBJECT
public:
    explicit LORBoxView(QWidget* parent = nullptr);
    ~LORBoxView() override;

    LORBoxThumbnailView* boxThumbnailView() const;
    QString getPageFileId() const override;
    QString listPageFileId() const override { return getPageFileId(); }

    // The category pop-up from the service's box-layout categories: the first, then the
    // favourites and the user's own layouts, then the others; after a page is followed only the
    // categories that hold layouts for its page file id. Without the service's categories the
    // pane lists the user's own layouts.
    void makeCategory() override;
    void remakeCategory() override { remakeCategoryThen({}); }
    const KROPageObject* pageObject() const { return _pageObject; }
    bool isHantenLeftRight() const { return _isHantenLeftRight; }
    bool isHantenTopBottom() const { return _isHantenTopBottom; }

    // --- actions ---
    // The dictionaries "ApplyBoxNotification" carries, one per selected layout in selection order.
    QVariantList applyList() const;
    void apply();
    void cancelBox();
    void reArrangeBox();
    void hantenLeftRight();
    void hantenTopBottom();

    void setPageObjectNotification(const QVariantMap& userInfo);
    void handleDeleteAlbum();
    void handleChangeValueFromOption(const QVariantMap& userInfo);
    void dockingViewUpdateNotification();

    void updateTumbnail() override;
    void adjustThumbnaiView() override;

    // --- tool bar ---
    // The rows the tool bar needs at the pane's width: 3 below the buttons' widths (plus the
    // margin), 2 below those plus the pop-up, else 1.
    static int toolBarLineCount(double width, double margin, const QList<double>& buttonWidths, double popupWidth);
    void setToolBarFrame();
    int lineCount() const { return _lineCount; }
    MouseOverButton* cancelButton() const { return _cancelButton; }
    MouseOverButton* leftRightButton() const { return _hantenLeftRightButton; }
    MouseOverButton* topBottomButton() const { return _hantenTopBottomButton; }
    MouseOverButton* relocationButton() const { return _aspectRatioButton; }
    MouseOverButton* applyButton() const { return _putInSquareButton; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Lists the layouts again for the followed page.
    void reloadList();
    void remakeCategoryThen(std::function<void()> then);
    void loadSelectedForPage();
    bool hasServiceCategories() const;
    QList<QWidget*> toolBarButtons() const;

    MouseOverButton* _hantenLeftRightButton = nullptr;
    MouseOverButton* _hantenTopBottomButton = nullptr;
    MouseOverButton* _cancelButton = nullptr;
    MouseOverButton* _aspectRatioButton = nullptr;
    MouseOverButton* _putInSquareButton = nullptr;
    QWidget* _toolBar = nullptr;
    bool _isHantenLeftRight = false;
    bool _isHantenTopBottom = false;
    KROPageObject* _pageObject = nullptr;
    QString _pageFileId;
    int _lineCount = 1;
    std::vector<ObserverHandle> _boxObservers;
};

} // namespace lumora
