#pragma once

#include "materials/template/LORTemplateGridView.h"

#include <memory>
#include <vector>

namespace lumora {

class LORMaterialData;
class LORMaterialList;
class LORMaterialManager;
class LORTemplateThumbnailItem;

// The two-column grid of the template selection window: the print service's book templates in
// the list's order (no sorting, no dragging), each cell with its cached thumbnail, a "new" badge
// and the product text. Cells on screen go first in the grid's queue of small images and in the
// manager's "Template" thumbnail queue; a template whose thumbnail fetch failed is not asked for
// again until the next listing. A click selects one template and posts "SelectThumbnail" with
// "SelecThumbnailItems" (the selected cells' indexes); the context menu fetches the data files of
// the selected templates.
class LORTemplateThumbnailView : public LORTemplateGridView {
    Q_OBJECT
public:
    static inline const QString kSelectedItemsKey = QStringLiteral("SelecThumbnailItems");

    explicit LORTemplateThumbnailView(const QSize& frame, QWidget* parent = nullptr);
    ~LORTemplateThumbnailView() override;

    void setMaterialList(const std::shared_ptr<LORMaterialList>& list);
    void setMaterialManager(LORMaterialManager* manager) { materialManager_ = manager; }
    void relist() { makeBackgroundImageArray(QString(), true); }
    // The manager's report that a template's thumbnail download ended; any thread.
    void setNeedDisplayThumbnail(const std::shared_ptr<LORMaterialData>& material, bool success);
    // The items in list order, and the selected ones (main thread).
    std::vector<std::shared_ptr<LORTemplateThumbnailItem>> templateItems() const;
    std::vector<std::shared_ptr<LORTemplateThumbnailItem>> selectedTemplateItems() const;
    // Fetches the data file of every selected template (the manager's checked download).
    void download();
    // Whether the context menu's download entry is enabled: a selected template lacks its file.
    bool canDownload() const;
    // Selects the cell at the point alone (none outside every cell) and reports the selection.
    bool selectAt(const QPointF& point);

protected:
    bool threadSub_BackgroundImageArray(const QString& path, bool isParent, quint64 request, qint64& counter,
                                        QStringList& visited) override;
    std::shared_ptr<LORQueue> serviceQueue() const override;
    QImage errorThumbnail(qreal ratio) const override;
    void drawThumbnailNeedsFlush(QPainter& p, BaseThumbnailItem& item) override;
    void drawInfoString(QPainter& p, BaseThumbnailItem& item) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::shared_ptr<LORMaterialList> materialList_;
    LORMaterialManager* materialManager_ = nullptr;
};

} // namespace lumora
