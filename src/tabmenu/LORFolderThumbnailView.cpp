#include "tabmenu/LORFolderThumbnailView.h"

#include "foundation/utils/KROUtils.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "tabmenu/LORFolderView.h"
#include "tabmenu/LORTabMenuServices.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QToolTip>
#include <QUrl>

#include <cmath>

namespace lumora {

namespace {

bool readFileExtensionSetting()
{
    return UserDefaults::standard()
        .dictionary(QStringLiteral("ThumbnailsInfo"))
        .value(QStringLiteral("FileExtension"), false)
        .toBool();
}

QStringList localPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

} // namespace

LORFolderThumbnailView::LORFolderThumbnailView(QWidget* parent) : LORTabMenuThumbnailView(parent)
{
    setType(0);
    setAcceptDrops(true);
    setIsObserveParentFolder(true);
    _isFileExtension = readFileExtensionSetting();
}

LORFolderThumbnailView::~LORFolderThumbnailView() = default;

LORFolderView* LORFolderThumbnailView::folderPane() const
{
    QAbstractScrollArea* scroll = enclosingScrollView();
    return scroll ? qobject_cast<LORFolderView*>(scroll->parentWidget()) : nullptr;
}

void LORFolderThumbnailView::listingWillStart()
{
    // The cells are drawn while the folder is listed.
    _isClear = false;
    LORTabMenuThumbnailView::listingWillStart();
}

QString LORFolderThumbnailView::infoString(const BaseThumbnailItem& item) const
{
    return _isFileExtension ? item.fileName() : BaseThumbnailView::infoString(item);
}

void LORFolderThumbnailView::handleChangeValueFromShow()
{
    _isFileExtension = readFileExtensionSetting();
    makeToolTip();
    update();
}

void LORFolderThumbnailView::makeToolTip()
{
    // The texts are made when a tool tip is asked for (event()); nothing is kept per cell.
}

QString LORFolderThumbnailView::toolTipText(const BaseThumbnailItem& item) const
{
    const QSize size = item.imageOrgSize();
    return QStringLiteral("%1\n(W,H)%2,%3\ndate:%4\n%5 KB")
        .arg(infoString(item))
        .arg(size.width())
        .arg(size.height())
        .arg(item.updataDate())
        .arg(qint64(std::lround(double(item.fileSize()) / 1024.0)));
}

bool LORFolderThumbnailView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const qint64 index = hitIndex(help->pos());
        if (index >= 0 && index < viewArray().size() && viewArray()[index])
            QToolTip::showText(help->globalPos(), toolTipText(*viewArray()[index]), this);
        else
            QToolTip::hideText();
        return true;
    }
    return LORTabMenuThumbnailView::event(event);
}

// ---- used-count badge --------------------------------------------------------------------------

qint64 LORFolderThumbnailView::usedCount(const BaseThumbnailItem& item) const
{
    LORTabMenuServices* services = LORTabMenuServices::instance();
    if (!services)
        return 0;
    const QString folder = thumbnailParentPath();
    const QString path = folder.isEmpty() ? item.filePath() : folder + QLatin1Char('/') + item.fileName();
    return services->existImagePathNumFromAlbum(path);
}

QRectF LORFolderThumbnailView::badgeRect(const BaseThumbnailItem& item, const QSizeF& badge) const
{
    QRectF r = item.thumbnailDisps().thumbRect;
    if (_isInfoView)
        r.translate(0, -double(_infoViewAddBottomHeight) * _thumbnailSizeRate);
    const double bw = badge.width(), bh = badge.height();
    if (item.rotate() % 180 == 0)
        return QRectF(r.x() + r.width() - bw + 1, r.y() + r.height() - bh + 1, bw, bh);
    const QPointF c = r.center();
    return QRectF(c.x() + r.height() / 2 - 3 * bw / 5, c.y() + r.width() / 2 - 4 * bh / 5, bw, bh);
}

void LORFolderThumbnailView::drawInfoString(QPainter& p, BaseThumbnailItem& item)
{
    if (!_isInfoView)
        return;
    LORTabMenuThumbnailView::drawInfoString(p, item);
    const qint64 count = usedCount(item);
    if (count <= 0)
        return;
    const QImage badge = usedCountImage(count);
    p.drawImage(badgeRect(item, QSizeF(badge.size())), badge);
}

// ---- apply and menu ----------------------------------------------------------------------------

void LORFolderThumbnailView::apply()
{
    const ItemArray selected = selectedThumbnail();
    if (selected.isEmpty())
        return;
    QStringList paths;
    for (const auto& item : selected)
        paths.append(item->filePath());
    NotificationCenter::defaultCenter().post(
        QStringLiteral("ApplyImage"), QVariant::fromValue<QObject*>(this),
        {{QStringLiteral("type"), qint64(type())}, {QStringLiteral("filePaths"), paths}}, this);
}

void LORFolderThumbnailView::contextMenuEvent(QContextMenuEvent* event)
{
    QPointF at = event->pos();
    selectThumbnailInContextMenu(&at);
    if (rightClickCount() <= 0)
        return;
    QMenu menu(this);
    QMenu* others = menu.addMenu(localizedString(QStringLiteral("STR_MENU_F_OPEN_OTHER_APPLICATIONS")));
    const QStringList files = selectedFiles();
    std::unique_ptr<QMenu> list =
        files.isEmpty() ? nullptr : KROUtils::otherApplicationList(files.first(), this, SLOT(openOtherApplication()));
    if (list)
        for (QAction* action : list->actions()) {
            action->setParent(others);
            others->addAction(action);
        }
    QAction* properties = menu.addAction(localizedString(QStringLiteral("STR_MENU_F_PROPERTIES")));
    connect(properties, &QAction::triggered, this, [this] { openProperty(); });
    addObseverMenuNotification(&menu);
    menu.exec(event->globalPos());
}

// ---- a dropped folder --------------------------------------------------------------------------

QString LORFolderThumbnailView::droppedFolder(const QStringList& paths)
{
    if (paths.isEmpty())
        return {};
    const QFileInfo info(paths.first());
    return info.exists() && info.isDir() ? info.absoluteFilePath() : QString();
}

void LORFolderThumbnailView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void LORFolderThumbnailView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void LORFolderThumbnailView::dropEvent(QDropEvent* event)
{
    const QString folder = droppedFolder(localPaths(event->mimeData()));
    event->acceptProposedAction();
    LORFolderView* pane = folderPane();
    if (folder.isEmpty() || !pane)
        return;
    if (pane->reOpenFolder(folder)) {
        pane->makeChildFolder();
        pane->updateTumbnail();
        pane->horizonScrollUpdate();
    }
}

} // namespace lumora
