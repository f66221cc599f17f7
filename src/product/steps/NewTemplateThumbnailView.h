#pragma once

#include "materials/template/LORTemplateGridView.h"

#include <memory>
#include <vector>

namespace lumora {

class LORGroupManager;
class LORNewTempalteThumbItem;
class LORQueue;
class LORTemplateGroupData;

// The grid of the template-group step: one cell per group of the service's list with the group's
// cached thumbnail (a busy indicator until it is there), a "new" badge, the name and the tool
// tip. The cells on screen go first: each drawing gives them priority in the grid's own queue of
// small images to make and in the group manager's queue of thumbnails to fetch, and a drawing of
// another rectangle (a scroll) demotes the earlier ones. A click posts "SelectTemplate" with the
// group's index in the list as received. Groups whose thumbnail fetch failed (by identifier) are
// not asked for again until the next listing.
class NewTemplateThumbnailView : public LORTemplateGridView {
    Q_OBJECT
public:
    static inline const QString kSelectTemplate = QStringLiteral("SelectTemplate");
    using GroupList = std::vector<std::shared_ptr<LORTemplateGroupData>>;

    // The cells follow `frame`: seven columns and three rows of it.
    explicit NewTemplateThumbnailView(const QSize& frame, QWidget* parent = nullptr);
    ~NewTemplateThumbnailView() override;

    void setGroupListArray(const GroupList& groups);
    const GroupList& groupListArray() const { return groupListDataArray_; }
    // Not owned: the step that owns both keeps the manager alive while the grid lists.
    void setGroupManager(LORGroupManager* manager) { groupManager_ = manager; }
    // Lists the groups on the base's listing thread.
    void relist() { makeBackgroundImageArray(QString(), true); }
    // The manager's report that one group's thumbnail fetch ended; any thread.
    void setNeedDisplayThumbnail(const std::shared_ptr<LORTemplateGroupData>& group, bool success);

    // The items in list order (main thread).
    std::vector<std::shared_ptr<LORNewTempalteThumbItem>> templateItems() const;
    // The index in the received list of the group whose cell holds the point; -1 for none.
    qint64 groupIndexAtPoint(const QPointF& point) const;

    // The picture a cell shows for a group whose thumbnail cannot be read; read once (without its
    // file drawn once per device pixel ratio).
    static QImage errorTemplateImage(qreal ratio = 1);

protected:
    bool threadSub_BackgroundImageArray(const QString& path, bool isParent, quint64 request, qint64& counter,
                                        QStringList& visited) override;
    std::shared_ptr<LORQueue> serviceQueue() const override;
    QImage errorThumbnail(qreal ratio) const override { return errorTemplateImage(ratio); }
    void drawThumbnailNeedsFlush(QPainter& p, BaseThumbnailItem& item) override;
    void drawInfoString(QPainter& p, BaseThumbnailItem& item) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QRectF imageRect(BaseThumbnailItem& item) const;

    GroupList groupListDataArray_;
    LORGroupManager* groupManager_ = nullptr;
};

} // namespace lumora
