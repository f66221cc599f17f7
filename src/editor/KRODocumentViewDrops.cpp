// Drops onto the page editing view: pictures from the picture grids and from other programs'
// file lists, box layouts, illustrations, die-cut masks and boards from the material grids; the
// highlight over the box that would take a single picture.
#include "editor/KRODocumentView.h"
#include "editor/KRODropBox.h"
#include "editor/KROEditorRules.h"
#include "foundation/AppServices.h"
#include "foundation/thumbnails/BaseThumbnailItem.h"
#include "foundation/thumbnails/BaseThumbnailView.h"
#include "foundation/thumbnails/BoxLayoutDragItem.h"
#include "platform/NotificationCenter.h"
#include "foundation/thumbnails/ThumbnailDragPayload.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "foundation/utils/KROUtilsImage.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "objects/KROBoxTemplate.h"
#include "objects/KROGroupObject.h"
#include "objects/KROObject.h"
#include "objects/LORIllustObject.h"
#include "platform/Strings.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace lumora {

namespace {

using Rules = KROEditorRules;

// The drag type each grid kind writes its items under.
QString dragTypeOfKind(int kind)
{
    // Kinds without a case here, such as 1 or the -1 of a foreign drag, give an empty name, which
    // payloadPaths takes as a refusal. The names must match what the grids write, since the mime
    // type is built from them.
    switch (kind) {
    case 0: return QStringLiteral("FolderThumbnailDragging");
    case 2: return QStringLiteral("BoxThumbnailDragging");
    case 3: return QStringLiteral("IllustThumbnailDragging");
    case 4: return QStringLiteral("StencilThumbnailDragging");
    case 5: return QStringLiteral("ShapeThumbnailDragging");
    case 6: return QStringLiteral("DesignShapeThumbnailDragging");
    case 12: return QStringLiteral("OrganizerThumbnailDragging");
    case 13: return QStringLiteral("SloppyThumbnailDragging");
    default: return {};
    }
}

// Local files named by a drag from another program; none when any name is not a local file.
QStringList droppedFileNames(const QMimeData& data)
{
    QStringList paths;
    for (const QUrl& url : data.urls()) {
        // One address that is not a local file throws away the paths gathered so far. Two local
        // files and one web address therefore give an empty list, not two paths, and acceptsDrag
        // and performDrop both refuse an empty list.
        if (!url.isLocalFile())
            return {};
        paths << url.toLocalFile();
    }
    return paths;
}

// The check made while a drag is still over the view. It does not look at the colour model: a
// picture that is not RGB passes here and is turned down with an alert by dropPictures.
bool isUsablePictureFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable() && KROUtilsFiles::isImageFileWithUti(path);
}

// The file paths of a grid's payload (paths or items); nothing for payloads this run did not
// write or cannot read.
std::optional<QStringList> payloadPaths(const QMimeData& data, int kind, qint64* itemCount)
{
    const QString type = dragTypeOfKind(kind);
    // An unlisted kind stops here, before a mime type is built from an empty name.
    if (type.isEmpty())
        return std::nullopt;
    const QByteArray bytes = data.data(ThumbnailDragPayload::mimeType(type));
    if (bytes.isEmpty())
        return std::nullopt;
    // The factory makes the blank items that decoding fills. The base item is enough because just
    // the file path is read from it; dropBoxLayout decodes with its own item type, as it needs
    // more fields.
    const auto decoded = ThumbnailDragPayload::decode(type, bytes, [] { return std::make_unique<BaseThumbnailItem>(); });
    if (!decoded)
        return std::nullopt;
    QStringList paths = decoded->paths;
    // The count is that of the entries dragged, before any file is checked. The drop methods
    // compare it with 1 so that a drag of three pictures, two of them unusable, is not mistaken
    // for a drag of one.
    for (const auto& item : decoded->items)
        paths << item->filePath();
    *itemCount = decoded->isPaths ? decoded->paths.size() : qint64(decoded->items.size());
    return paths;
}

} // namespace

// Qt gives a null source for a drag from another program, and the cast of null is null, so it
// yields -1. A source inside this program that is not a thumbnail grid gives -1 too, and
// performDrop then reads the drag as a list of files.
int KRODocumentView::dragSourceKind(const QObject* source)
{
    const auto* grid = dynamic_cast<const BaseThumbnailView*>(source);
    return grid ? int(grid->type()) : -1;
}

bool KRODocumentView::acceptsDrag(const QMimeData& data) const
{
    if (!_pageObject)
        return false;
    // Data with file addresses must pass file by file, and a single unusable file refuses the
    // whole drag. Other data is accepted unread: its payload is first decoded in performDrop, so a
    // drag welcomed here can still be refused when it is dropped.
    if (data.hasUrls()) {
        const QStringList paths = droppedFileNames(data);
        if (paths.isEmpty())
            return false;
        for (const QString& path : paths)
            if (!isUsablePictureFile(path))
                return false;
        return true;
    }
    return true;
}

// The caller must have checked _pageObject. The indexes from pointOnObjects refer to the page's
// object array, so both are taken together with no change to the page between them. Locked objects
// are passed over, which lets an unlocked one at the same point be found instead.
KROObject* KRODocumentView::firstUnlockedUnder(QPointF point, long type) const
{
    const std::vector<KROObject*> objects = _pageObject->getObjectArray();
    for (qint64 index : _pageObject->pointOnObjects({point.x(), point.y()})) {
        KROObject* o = objects[size_t(index)];
        if (o->objectType() == type && !o->isLocked())
            return o;
    }
    return nullptr;
}

void KRODocumentView::updateDropHighlight(QPointF point, unsigned long flags, int kind, qint64 draggedCount)
{
    // Kinds other than 0 and 12 leave the highlight as it is. A drag from another program has kind
    // -1 and so shows none.
    if (!_pageObject || (kind != 0 && kind != 12))
        return;
    auto* box = dynamic_cast<KROBoxObject*>(firstUnlockedUnder(point, kObjectTypeBox));
    // The highlight is for replacing the picture of a filled box with one other picture. An empty
    // box needs no mark, because dropPictures fills it wherever on the box the drop lands. Shift
    // asks for a new object and several pictures cannot share one box, so both hide it.
    if (!box || (flags & Rules::kShift) || draggedCount > 1 || !box->hasImage()) {
        _dropBox->hide();
        return;
    }
    const gfx::Rect view = _pageObject->getViewRectFromLayerRect(box->getRect());
    _dropBox->setRotate(box->rotateDegree());
    // A square of fixed size around the middle of the box in view units, whatever the box
    // measures. For a middle at x = 200 it runs from 163 to 238.
    _dropBox->setFrame({view.midX() - 37, view.midY() - 37, 75, 75});
    _dropBox->show();
    _dropBox->raise();
    // The box is remembered by its place in the page's object array, not by pointer. dropPictures
    // looks it up again at the drop and checks the range and type first.
    _dropBox->setBoxObjectIndex(_pageObject->getObjectIndex(box));
}

bool KRODocumentView::performDrop(const QMimeData& data, int kind, QPointF point, unsigned long flags)
{
    if (!_pageObject)
        return false;
    setFocus();
    // Files from another program come as addresses rather than as a grid payload, so the number of
    // paths stands in for the item count.
    if (kind == -1) {
        const QStringList paths = droppedFileNames(data);
        return !paths.isEmpty() && dropPictures(paths, -1, point, flags, paths.size());
    }
    // Box layouts branch off before payloadPaths, which would keep the file paths and lose the
    // layout and its reversal settings.
    if (kind == 2)
        return dropBoxLayout(data, point);
    qint64 count = 0;
    const std::optional<QStringList> paths = payloadPaths(data, kind, &count);
    if (!paths)
        return false;
    switch (kind) {
    case 0:
    case 12: return dropPictures(*paths, kind, point, flags, count);
    case 3: {
        QStringList files;
        for (const QString& path : *paths) {
            // Paths for which materialFile gives nothing are left out, but count still holds the
            // number dragged. Two illustrations dragged with one obtained arrive as one file and a
            // count of 2, so dropIllustrations will not put it into an existing empty
            // illustration.
            const QString file = materialFile(QVariantMap{{QStringLiteral("filePath"), path}}, QStringLiteral("filePath"));
            if (!file.isEmpty())
                files << file;
        }
        return dropIllustrations(files, point, flags, count);
    }
    case 4: {
        // A mask drop uses the first path of the payload; further ones are ignored. The same holds
        // for the two board kinds below.
        const QString file = paths->isEmpty()
                                 ? QString()
                                 : materialFile(QVariantMap{{QStringLiteral("filePath"), paths->front()}},
                                                QStringLiteral("filePath"));
        return !file.isEmpty() && dropStencil(file, point);
    }
    case 5: {
        const QString file = paths->isEmpty()
                                 ? QString()
                                 : materialFile(QVariantMap{{QStringLiteral("filePath"), paths->front()}},
                                                QStringLiteral("filePath"));
        if (file.isEmpty())
            return false;
        _pageObject->setBoard(file);
        update();
        sendSelectedObjectInfo();
        return true;
    }
    case 6: {
        const QString file = paths->isEmpty()
                                 ? QString()
                                 : materialFile(QVariantMap{{QStringLiteral("filePath"), paths->front()}},
                                                QStringLiteral("filePath"));
        // The replacement can itself refuse the file. The drop then counts as not done, and
        // neither the view nor the selection information is refreshed.
        if (file.isEmpty() || !replaceByDesignBoard(file))
            return false;
        update();
        sendSelectedObjectInfo();
        return true;
    }
    case 13: return true;
    default: return false;
    }
}

bool KRODocumentView::dropPictures(const QStringList& entries, int kind, QPointF point, unsigned long flags,
                                   qint64 itemCount)
{
    QStringList accepted;
    // Each entry is judged alone, so a bad file does not stop the good ones. Missing, unreadable
    // and non-RGB files each raise an alert naming the path, while a file of another type is
    // dropped silently.
    for (const QString& path : entries) {
        if (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable()) {
            showAlert(localizedString(QStringLiteral("STR_DOCUMENT_UNKNOWN_FILE_TITLE")),
                      localizedString(QStringLiteral("STR_DOCUMENT_UNKNOWN_FILE_MSG")).arg(path), QStringLiteral("OK"));
            continue;
        }
        if (!KROUtilsImage::isRgbColorModel(path)) {
            showAlert(localizedString(QStringLiteral("STR_COMMON_ERROR_TITLE")),
                      localizedString(QStringLiteral("STR_ERROR_FILE_FORMAT")).arg(path), QStringLiteral("OK"));
            continue;
        }
        if (!KROUtilsFiles::isImageFileWithUti(path))
            continue;
        accepted << path;
    }
    if (accepted.isEmpty())
        return false;
    _pageObject->resetSelectedObjects();
    const AppServices* services = AppServices::instance();
    const bool testMode = services && services->isTestMode();
    const gfx::Point p{point.x(), point.y()};
    int status = 0;
    bool placed = false;
    // A single accepted picture is tried first in the highlighted box, then in an empty box under
    // the pointer. If neither takes it, it goes with the general placement further down, which
    // also handles several pictures.
    if (accepted.size() == 1) {
        const QString picture = accepted.front();
        const auto fill = [&](KROBoxObject* box, bool replacing) {
            // Starting from the box's present information keeps the entries not set below.
            // Rotation, offset and scale are reset because they were fitted to the former picture.
            QVariantMap info = box->getInsideInformation();
            // The setting is switched off when a different picture takes the place of the old one.
            // Dropping the same file again leaves it alone, as does test mode or the filling of an
            // empty box.
            if (replacing && !testMode && info.value(QStringLiteral("path")).toString() != picture)
                info.insert(QStringLiteral("auto_eliminate"), false);
            info.insert(QStringLiteral("path"), picture);
            info.insert(QStringLiteral("originalPath"), picture);
            info.insert(QStringLiteral("image_degree"), 0);
            info.insert(QStringLiteral("image_offset"), QPointF());
            info.insert(QStringLiteral("image_scale"), 1.0f);
            info.insert(QStringLiteral("offsetDegree"), 0);
            _pageObject->changeObjectInsideInfoInfoDictFit(box, info, true);
            if (replacing)
                _pageObject->changeObjectTemplateImageFlagFlag(box, false);
        };
        const std::vector<KROObject*> objects = _pageObject->getObjectArray();
        const qint64 marked = _dropBox->boxObjectIndex();
        // The highlight counts if it is still shown and the drop falls inside its square;
        // elsewhere on a filled box the picture is not replaced. The index may be -1 or out of
        // date, hence the range check: with four objects, 3 is the last index let through.
        if (!_dropBox->isHidden() && _dropBox->containsPoint(p) && marked >= 0 && size_t(marked) < objects.size()) {
            if (auto* box = dynamic_cast<KROBoxObject*>(objects[size_t(marked)])) {
                fill(box, true);
                placed = true;
            }
        }
        if (!placed && !(flags & Rules::kShift)) {
            auto* candidate = dynamic_cast<KROBoxObject*>(firstUnlockedUnder(point, kObjectTypeBox));
            // The item count is tested as well as the accepted list, so one survivor of a larger
            // drag does not slip into an empty box. Shift skips this step altogether.
            if (candidate && !candidate->hasImage() && itemCount == 1) {
                fill(candidate, false);
                placed = true;
            }
        }
    }
    if (!placed)
        _pageObject->DropBoxImageForThumbnail(accepted, p, kind == 12, &status);
    _dropBox->hide();
    // Status starts at 0 and stays there when an existing box took the picture. Of the two values
    // that raise the alert, 1 is passed on as 0 and 2 as 1.
    if (status == 1 || status == 2)
        showObjectMaxAlertAfterDelay(status == 2 ? 1 : 0, 0);
    sendSelectedObjectInfo();
    update();
    // The drop is reported as taken once a picture has passed the checks, even if the status
    // raised the alert.
    return true;
}

bool KRODocumentView::dropIllustrations(const QStringList& files, QPointF point, unsigned long flags, qint64 itemCount)
{
    QStringList accepted;
    for (const QString& path : files) {
        if (!KROUtilsImage::isRgbColorModel(path)) {
            showAlert(localizedString(QStringLiteral("STR_COMMON_ERROR_TITLE")),
                      localizedString(QStringLiteral("STR_ERROR_FILE_FORMAT")).arg(path), QStringLiteral("OK"));
            continue;
        }
        if (KROUtilsFiles::isImageFileWithUti(path))
            accepted << path;
    }
    if (accepted.isEmpty())
        return false;
    _pageObject->resetSelectedObjects();
    int status = 0;
    bool placed = false;
    // There is no highlight for illustrations, so one that already holds a picture is not
    // replaced. Just an empty, unlocked one under the pointer is filled, and only for a single
    // item dragged without Shift; anything else goes to the page as a new placement.
    if (accepted.size() == 1 && !(flags & Rules::kShift) && itemCount == 1) {
        auto* candidate = dynamic_cast<LORIllustObject*>(firstUnlockedUnder(point, kObjectTypeIllust));
        if (candidate && !candidate->hasImage()) {
            QVariantMap info = candidate->getInsideInformation();
            info.insert(QStringLiteral("path"), accepted.front());
            info.insert(QStringLiteral("image_degree"), 0);
            info.insert(QStringLiteral("image_offset"), QPointF());
            info.insert(QStringLiteral("image_scale"), 1.0f);
            // The page's picture hand-over takes image boxes; an illustration takes its
            // information directly, which the page then redraws.
            candidate->setInsideInformation(info);
            _pageObject->thumbnailRedraw();
            placed = true;
        }
    }
    if (!placed)
        _pageObject->DropIllustImageForThumbnail(accepted, {point.x(), point.y()}, &status);
    _dropBox->hide();
    if (status == 1 || status == 2)
        showObjectMaxAlertAfterDelay(status == 2 ? 1 : 0, 0);
    sendSelectedObjectInfo();
    update();
    return true;
}

bool KRODocumentView::dropBoxLayout(const QMimeData& data, QPointF point)
{
    const QString type = dragTypeOfKind(2);
    const QByteArray bytes = data.data(ThumbnailDragPayload::mimeType(type));
    // The items made here are box layout items, which is what makes the static cast below valid.
    // The factory and the cast must change together.
    const auto decoded = ThumbnailDragPayload::decode(type, bytes, [] { return std::make_unique<BoxLayoutDragItem>(); });
    // A payload of bare paths is refused, since the layout, its reversals and the dispose setting
    // travel in the item's fields.
    if (!decoded || decoded->isPaths || decoded->items.empty())
        return false;
    const auto* item = static_cast<const BoxLayoutDragItem*>(decoded->items.front().get());
    const QString path = item->filePath();
    QVariantMap layout = item->fields().boxInfoDic;
    // The file must exist, or be obtained through materialFile, even when the payload already
    // carries the layout.
    if (!QFileInfo(path).isFile()) {
        if (materialFile(QVariantMap{{QStringLiteral("filePath"), path}}, QStringLiteral("filePath")).isEmpty())
            return false;
        // A layout fetched only now was not readable when the drag began.
        if (layout.isEmpty())
            layout = KROBoxTemplate::readBoxTemplateFile(path).value_or(QVariantMap());
    }
    if (layout.isEmpty())
        return false;
    // setLayoutBox is given a point in page layer units, unlike the picture and illustration
    // drops, which hand over the view point as it is.
    const gfx::Point at = _pageObject->getLayerPointFromViewPoint({point.x(), point.y()});
    int status = 0;
    const bool placed = _pageObject->setLayoutBox(layout, at, item->fields().horizontalReverse,
                                                  item->fields().verticalReverse, item->fields().dispose, &status);
    _dropBox->hide();
    if (!placed) {
        // The cover and pages of another kind have no area for this layout: say so, not nothing.
        showAlert(localizedString(QStringLiteral("STR_DOCUMENT_BOX_LAYOUT_NO_AREA_TITLE")),
                  localizedString(QStringLiteral("STR_DOCUMENT_BOX_LAYOUT_NO_AREA_MSG")), QStringLiteral("OK"));
        return false;
    }
    update();
    sendSelectedObjectInfo();
    // Its grid takes the layout for one the user has met: no longer new.
    NotificationCenter::defaultCenter().post(QStringLiteral("BoxLayoutPlaced"), {}, {{QStringLiteral("filePath"), path}});
    if (status == 1 || status == 2)
        showObjectMaxAlertAfterDelay(status == 2 ? 1 : 0, 0);
    return true;
}

bool KRODocumentView::dropStencil(const QString& path, QPointF point)
{
    KROObject* object = _pageObject->objectHitTest({point.x(), point.y()});
    if (!object)
        return false;
    std::vector<KROObject*> boxes;
    KROGroupObject* group = _pageObject->groupObject(object);
    // When the hit object belongs to a group whose drawTrackerObjects list is empty, each box in
    // the group gets the mask and other members are skipped. If that list has entries, the mask
    // goes to the hit object alone, provided it is a box.
    if (group && group->drawTrackerObjects().empty()) {
        for (KROObject* member : group->allObjects())
            if (member->objectType() == kObjectTypeBox)
                boxes.push_back(member);
    } else if (object->objectType() == kObjectTypeBox) {
        boxes.push_back(object);
    }
    if (boxes.empty())
        return false;
    QStringList paths;
    // The page is given one path per box, in step with the list of boxes. A group of three boxes
    // yields the same path three times.
    for (size_t i = 0; i < boxes.size(); ++i)
        paths << path;
    _pageObject->setStencil(boxes, paths);
    _pageObject->changeStencilTemplateImageFlag(boxes, std::vector<bool>(boxes.size(), false));
    update();
    sendSelectedObjectInfo();
    return true;
}

// --- Qt's drag events ---

void KRODocumentView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData() && acceptsDrag(*event->mimeData())) {
        // Forcing a copy tells the source that its data stays where it is; after a move, a source
        // may delete what was dragged.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void KRODocumentView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData() || !acceptsDrag(*event->mimeData())) {
        event->ignore();
        return;
    }
    const auto* grid = dynamic_cast<const BaseThumbnailView*>(event->source());
    // The payload is not decoded while the pointer moves, so the number dragged comes from the
    // grid's selection. Shift is read afresh on each move, so pressing it hides the highlight at
    // the next one.
    updateDropHighlight(event->position(), Rules::modifierFlags(event->modifiers()), dragSourceKind(event->source()),
                        grid ? grid->selectCount() : 1);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// Qt sends a leave when the drag goes away without a drop, not after one. The picture,
// illustration and layout drops therefore hide the highlight themselves.
void KRODocumentView::dragLeaveEvent(QDragLeaveEvent*) { _dropBox->hide(); }

void KRODocumentView::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()) {
        event->ignore();
        return;
    }
    // Accepting depends on the result of performDrop, not on acceptsDrag, so the source learns of
    // a refusal that came up only when the payload was read.
    const bool done = performDrop(*event->mimeData(), dragSourceKind(event->source()), event->position(),
                                  Rules::modifierFlags(event->modifiers()));
    if (done) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace lumora
