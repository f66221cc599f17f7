#pragma once

#include "materials/data/LORGroupManager.h"
#include "platform/NotificationCenter.h"

#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <vector>

class QScrollArea;

namespace lumora {

class MouseOverButton;
class NewTemplateThumbnailView;
class ProductSelectionHost;

// The template-group step: a row of category buttons over the grid of the service's template
// groups for the current filter (category, book type, book shape; the size is always "000"). The
// window owns the book-type and book-shape pop-ups and hands their choices here. A click on a
// group posts "NextPageView" with {"groupID", "booktype", "shape"}.
class NewSelectStepTemplateController : public QWidget, public LORGroupManagerDelegate {
    Q_OBJECT
public:
    explicit NewSelectStepTemplateController(ProductSelectionHost* host, QWidget* parent = nullptr);
    ~NewSelectStepTemplateController() override;

    // Refreshes the list with the current filter (each time the template route is entered).
    void displayDialog();
    void setbookType(const QString& key);
    void setBookShape(const QString& key);
    // [{"name", "key"}] of the template step file, for the window's pop-ups.
    QVariantList bookTypeArray() const { return bookTemplateDict_.value(QStringLiteral("booktype")).toList(); }
    QVariantList bookShapeArray() const { return bookTemplateDict_.value(QStringLiteral("bookshape")).toList(); }

    // Stops the manager's thumbnail worker and the grid's listing and waits for both; the owner
    // calls it while its widgets still stand (the waits serve events).
    void stopWork();

    void buttonActions(int tag);
    void setSelectTemplateIndex(qint64 index);
    void onDownloadGroupTemplate(const std::shared_ptr<LORTemplateGroupData>& group, bool success) override;

    const QString& categoryID() const { return categoryID_; }
    const QString& bookType() const { return bookType_; }
    const QString& bookShape() const { return bookShape_; }
    const QString& bookSize() const { return bookSize_; }
    NewTemplateThumbnailView* thumbView() const { return thumbView_; }
    LORGroupManager* groupManager() const { return groupManager_.get(); }
    const std::vector<MouseOverButton*>& categoryButtons() const { return categoryButtons_; }

private:
    bool readTemplateXML();
    void createCategoryButtons();
    void updateGroupTempalteList();

    ProductSelectionHost* host_;
    std::unique_ptr<LORGroupManager> groupManager_;
    QScrollArea* scroll_ = nullptr;
    NewTemplateThumbnailView* thumbView_ = nullptr;
    std::vector<MouseOverButton*> categoryButtons_;
    QVariantMap bookTemplateDict_;
    QString categoryID_ = QStringLiteral("000");
    QString bookType_ = QStringLiteral("000");
    QString bookShape_ = QStringLiteral("000");
    const QString bookSize_ = QStringLiteral("000");
    ObserverHandle selectObserver_;
};

} // namespace lumora
