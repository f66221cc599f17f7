/*
 * A thumbnail grid that posts its selection as "ApplyIllust" and shows a folder dropped on it
 * through the LORIllustView around it. The drag handlers accept anything with URLs; dropEvent
 * alone decides whether a folder came and then drives the pane. The item text follows a user
 * setting that is read only in handleChangeValueFromShow, so that method has to run after each
 * change of the setting.
 */
#include "tabmenu/LORIllustThumbnailView.h"

#include "materials/grid/LORTabMenuThumbnailItem.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "tabmenu/LORIllustView.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace lumora {

LORIllustThumbnailView::LORIllustThumbnailView(QWidget* parent) : LORTabMenuThumbnailView(parent)
{
    setType(3);
    setIsObserveParentFolder(false);
    setAcceptDrops(true);
    handleChangeValueFromShow();
}

// The grid's workers call its overrides: they end before any part of it goes.
LORIllustThumbnailView::~LORIllustThumbnailView() { stopWorkers(); }

void LORIllustThumbnailView::apply()
{
    const std::optional<QVariantList> selected = selectedApplyInfo();
    if (!selected)
        return;
    const QVariantList& items = *selected;
    NotificationCenter::defaultCenter().post(QStringLiteral("ApplyIllust"), QVariant::fromValue<QObject*>(this),
                                             {{QStringLiteral("type"), qint64(3)}, {QStringLiteral("thumbItemArray"), items}},
                                             this);
}

QString LORIllustThumbnailView::infoString(const BaseThumbnailItem& item) const
{
    if (_isFileExtension)
        return item.fileName();
    return LORTabMenuThumbnailView::infoString(item);
}

void LORIllustThumbnailView::handleChangeValueFromShow()
{
    // A missing dictionary or key reads as false, which leaves the text to the base class.
    _isFileExtension = UserDefaults::standard()
                           .dictionary(QStringLiteral("ThumbnailsInfo"))
                           .value(QStringLiteral("FileExtension"))
                           .toBool();
    makeToolTip();
    update();
}

QString LORIllustThumbnailView::droppedFolder(const QStringList& paths)
{
    if (paths.isEmpty())
        return {};
    // Only the first path counts: a picture followed by a folder gives an empty result.
    const QFileInfo info(paths.first());
    return info.exists() && info.isDir() ? info.absoluteFilePath() : QString();
}

void LORIllustThumbnailView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void LORIllustThumbnailView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void LORIllustThumbnailView::dropEvent(QDropEvent* event)
{
    QStringList paths;
    // URLs that name no local file are left out before the first path is taken.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    const QString folder = droppedFolder(paths);
    event->acceptProposedAction();
    QAbstractScrollArea* scroll = enclosingScrollView();
    // The pane is looked up as the parent of the scroll area; with another parent the cast gives
    // null and the drop changes nothing.
    auto* pane = scroll ? qobject_cast<LORIllustView*>(scroll->parentWidget()) : nullptr;
    if (folder.isEmpty() || !pane || !pane->reOpenFolder(folder))
        return;
    pane->makeChildFolder();
    pane->updateTumbnail();
    pane->horizonScrollUpdate();
}

} // namespace lumora
