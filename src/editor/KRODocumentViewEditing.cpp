// The page editing view's page binding, in-place text editing, deletion, the caution text and the
// edit menu.
#include "editor/KROBoxOperation.h"
#include "editor/KROCoordPosWindow.h"
#include "editor/KROCoordPosWindowController.h"
#include "editor/KRODocumentView.h"

#include "editor/KROPageLayer.h"
#include "editor/KRODropBox.h"
#include "editor/KROEditorRules.h"
#include "foundation/AppServices.h"
#include "foundation/utils/KROUtilsGeometry.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "model/page/KROUndoManager.h"
#include "objects/KROBoxObject.h"
#include "objects/KROImplaceTextView.h"
#include "objects/KROObject.h"
#include "objects/KROTextObject.h"
#include "objects/PictureObject.h"
#include "objects/ScreenPreviews.h"
#include "platform/Strings.h"

#include <QApplication>

namespace lumora {

namespace {

using Rules = KROEditorRules;

// The application's open album comes first and need not be the page's owner. The owner is the
// fallback, and without either the result is null, which callers must check.
KROAlbumObject* editingAlbum(const KROPageObject* page)
{
    if (const AppServices* services = AppServices::instance())
        if (auto* album = dynamic_cast<KROAlbumObject*>(services->getAlbumObject()))
            return album;
    return page ? page->owner() : nullptr;
}

bool isPictureKind(const KROObject* object)
{
    return object && (object->objectType() == kObjectTypeBox || object->objectType() == kObjectTypeIllust);
}

// The magnification of a readable picture lies outside the caution limits: -1 below, 1 above.
int cautionSide(const KROPageObject& page, KROObject* object)
{
    const auto* picture = dynamic_cast<const PictureObject*>(object);
    // Zero also stands for a picture that cannot be read or for settings that cannot be reached,
    // so it means no caution rather than proof of a good size.
    if (!picture || !picture->canReadImage())
        return 0;
    const AppServices* services = AppServices::instance();
    if (!services)
        return 0;
    const double minimum = double(services->defaultConfigurationIntData(QStringLiteral("CAUTION_LIMIT_RATIO"),
                                                                        QStringLiteral("MIN_LIMIT")));
    const double maximum = double(services->defaultConfigurationIntData(QStringLiteral("CAUTION_LIMIT_RATIO"),
                                                                        QStringLiteral("MAX_LIMIT")));
    const double magnification = object->objectType() == kObjectTypeBox ? page.magnificationBox(object)
                                                                          : page.magnificationIllust(object);
    // The limits themselves are allowed. With limits of, say, 70 and 130, a value of 70 or 130
    // gives 0, 69 gives -1 and 131 gives 1.
    if (magnification < minimum)
        return -1;
    return magnification > maximum ? 1 : 0;
}

} // namespace

// --- page binding ---

void KRODocumentView::setPageObject(KROPageObject* page)
{
    // The page's own book writes its cache file; no other book is asked.
    NotificationCenter::defaultCenter().post(QStringLiteral("CreatePageCashNotification"),
                                             QVariant(qint64(_pageObject ? _pageObject->getPageNum() : 0)), {},
                                             _pageObject ? _pageObject->owner() : nullptr);
    // The edit belongs to the page shown so far: it ends there, before that page goes.
    stopEditing(true);
    // The steps above work on the page shown so far, and stopEditing calls into it through this
    // member. The new page can be set only after them.
    _pageObject = page;
    // A page just shown is as its cache file has it (written when the book was built or the page
    // was last left): only its edits from now on are written while it is shown.
    _cachedPage = page;
    // Both marks get the same value, taken once the new page is in place, so the page starts with
    // no difference between them.
    _cachedChange = _seenChange = pageCacheChange();
    _unwrittenSince = -1;
    _pageLayer->clear();
    // Decodes queued for the pages left behind give way to this page's.
    ScreenPreviews::shared().pageShown();
    _decodeAheadAfterPaint = page != nullptr;
    offerPageCachePictures();
    // The box operation would otherwise keep pointing at an object of the page just left, so it is
    // emptied, hidden and put back to mode 0.
    _boxOperation->setOperationObject(nullptr);
    _boxOperation->setHidden(true);
    _boxOperation->setOperationMode(0);
    _dropBox->hide();
    // Arrow keys held down on the old page, and the distance they had gathered, must not move
    // objects on the new one.
    _heldArrowKeys.clear();
    _arrowKeyMoveDiff = {};
    applyDocumentWindowSetting();
    AppServices* services = AppServices::instance();
    // Without a page there is nothing for a tool to act on, so the tool mode and property bar go
    // back to their resting state.
    if (!page && services) {
        services->resetToolMode();
        services->resetPropertyBar();
    }
    if (services)
        services->updateAppInfo();
    // The page travels as a plain void pointer, so a receiver must cast it back to KROPageObject
    // itself. It carries no ownership. Nothing is posted when the view is left without a page.
    if (page)
        NotificationCenter::defaultCenter().post(QStringLiteral("SetPageObject"), QVariant(),
                                                 {{QStringLiteral("page"), QVariant::fromValue(static_cast<void*>(page))}},
                                                 this);
}

void KRODocumentView::clearPage()
{
    if (_pageObject)
        _pageObject->clearPage();
    sendSelectedObjectInfo();
    rulerViewSetNeedDisplay();
}

bool KRODocumentView::reloadThumbnailFromFilePath(const QString& path)
{
    if (!_pageObject)
        return false;
    bool matched = false;
    for (KROObject* object : _pageObject->getObjectArray()) {
        auto* box = object->objectType() == kObjectTypeBox ? dynamic_cast<KROBoxObject*>(object) : nullptr;
        // The path must match exactly, and only boxes are looked at: an illustration made from the
        // same file is left alone.
        if (box && box->imagePath() == path) {
            box->releaseWithoutMinimumInfo();
            matched = true;
        }
    }
    // One redraw serves all the boxes that matched. The result tells the caller whether this page
    // uses the file at all.
    if (matched)
        _pageObject->thumbnailRedraw();
    return matched;
}

// --- in-place text editing ---

bool KRODocumentView::startEditingTextObject(KROObject* object)
{
    // One text is edited at a time, because the editor, the object and its former text are each
    // kept in a single member until stopEditing clears them.
    if (textEditing() || !_pageObject)
        return false;
    auto* text = object && object->objectType() == kObjectTypeText ? dynamic_cast<KROTextObject*>(object) : nullptr;
    if (!text)
        return false;
    // The object's rectangle is in page layer units, while the editor becomes a child of this view
    // and needs view units.
    const gfx::Rect rect = _pageObject->getViewRectFromLayerRect(text->getRect());
    KROImplaceTextView* editor = text->newEditingViewWithRect(rect);
    if (!editor)
        return false;
    _editingTextView = editor;
    _editedTextObject = text;
    // Taken before typing begins, since the object's own text changes with each keystroke.
    // stopEditing uses it to put the old words back or to hand them to the page.
    _editingBeforeText = text->text();
    // What is typed reaches the recovery cache as edits do, though it makes no undo step yet.
    connect(editor, &QTextEdit::textChanged, this, [this] { ++_typedChanges; });
    // Qt hides a widget when its parent is set, so showing, raising and focusing have to come
    // afterwards.
    editor->setParent(this);
    editor->show();
    editor->raise();
    editor->setFocus();
    _editingFrame = editor->geometry();
    update();
    return true;
}

void KRODocumentView::stopEditing(bool cancel)
{
    if (!_editingTextView)
        return;
    KROImplaceTextView* editor = _editingTextView;
    KROTextObject* text = _editedTextObject;
    const bool empty = Rules::isBlankText(editor->toPlainText());
    // The focus is taken back before the editor is hidden; otherwise Qt would pass it on to
    // another widget of its choosing.
    if (isFirstResponder(editor))
        setFocus();
    editor->hide();
    // Detached from the view, the editor is no longer deleted along with it. The delete further
    // down is what ends it, after the object has let go.
    editor->setParent(nullptr);

    // Read before the object is finished with, because the steps below can change the answer.
    const bool isNew = text->isFirstEditing();
    // Three facts decide the outcome: whether the text is new, whether the edit was cancelled and
    // whether the editor is blank. The rules class chooses, and the switch carries out the choice.
    const Rules::StopEditing action = Rules::stopEditingAction(isNew, cancel, empty);
    // The object lets go of its editor first: a discarded new text leaves with the page's hold.
    text->finalizeEditingView(editor);
    AppServices* services = AppServices::instance();
    switch (action) {
    case Rules::StopEditing::AddNew:
        // The editor's text went into the object as it was typed; finishing keeps it first-edit free.
        _pageObject->setTextObject();
        break;
    case Rules::StopEditing::DiscardNew:
        _pageObject->clearTextObject();
        // The page gives up the new object here, so the pointer is cleared to keep the selection
        // step below from using it.
        text = nullptr;
        break;
    case Rules::StopEditing::RestoreExisting: text->setText(_editingBeforeText); break;
    case Rules::StopEditing::CommitExisting: _pageObject->endTextObjectEditing(text, _editingBeforeText); break;
    case Rules::StopEditing::RemoveExisting:
        // The former words go back first, so that what is taken off the page is the text as it was
        // before the edit, not a blank one.
        text->setText(_editingBeforeText);
        _pageObject->removeObject({text});
        break;
    }
    delete editor;
    _editingTextView = nullptr;
    _editedTextObject = nullptr;
    _editingBeforeText.clear();
    _boxOperation->changeDefMouseCursor();
    if (services) {
        // After a discarded new text the tool mode is set to 6; the other four outcomes return to
        // selecting.
        if (action == Rules::StopEditing::DiscardNew)
            services->changeToolMode(6);
        else
            services->changeSelectMode();
    }
    // A removed text still has a pointer here but is no longer on the page, so the page is asked
    // before the object is selected by its index.
    if (text && pageHoldsObject(text))
        _pageObject->selectObject(_pageObject->getObjectIndex(text), false);
    sendSelectedObjectInfo();
    _pageObject->thumbnailRedraw();
    update();
}

// --- deletion and caution ---

void KRODocumentView::removeActiveObject()
{
    if (!_pageObject || !_pageObject->objectSelecting())
        return;
    const std::vector<KROObject*> chosen = _pageObject->selectedObjectAndGroupArray();
    // The selection is rebuilt in the order of the page's object array. With A, B and C on the
    // page and C and A chosen in that order, the list becomes A, C.
    std::vector<KROObject*> doomed;
    for (KROObject* object : _pageObject->getObjectArray())
        if (std::find(chosen.begin(), chosen.end(), object) != chosen.end())
            doomed.push_back(object);
    for (KROObject* object : doomed) {
        // The caution window may belong to a picture about to go, so it is closed while the
        // objects still exist to be measured. It is a single shared window, so the first such
        // picture settles it.
        if (isPictureKind(object) && cautionSide(*_pageObject, object) != 0) {
            KROCoordPosWindowController::sharedInstance().orderOut();
            _cautionText.clear();
            break;
        }
    }
    // The box operation has to forget these boxes before the page removes them, or it could go on
    // holding a pointer to an object that is gone.
    for (KROObject* object : doomed)
        if (const auto* box = dynamic_cast<const KROBoxObject*>(object))
            _boxOperation->forgetBoxObject(box);
    _pageObject->removeObject(doomed);
    sendSelectedObjectInfo();
    update();
}

void KRODocumentView::decideShowCautionMessage(QPointF point)
{
    KROCoordPosWindowController& coord = KROCoordPosWindowController::sharedInstance();
    const auto hide = [&] {
        coord.orderOut();
        _cautionText.clear();
    };
    if (!_pageObject)
        return hide();
    const gfx::Point p{point.x(), point.y()};
    const QRectF visible = visibleRect();
    const std::vector<KROObject*> objects = _pageObject->getObjectArray();
    // Going backwards through the array means that where two caution icons overlap, the one of the
    // later object answers.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        KROObject* object = *it;
        if (!isPictureKind(object))
            continue;
        const auto* picture = dynamic_cast<const PictureObject*>(object);
        if (!picture || !picture->canReadImage())
            continue;
        const gfx::Rect icon = object->objectType() == kObjectTypeBox ? _pageObject->calcCautionIconRectBox(object)
                                                                      : _pageObject->calcCautionIconRectIllust(object);
        // An icon rectangle with neither width nor height means there is no icon to point at.
        if (icon.width() == 0 && icon.height() == 0)
            continue;
        const gfx::Rect real = _pageObject->getViewRectFromLayerRect(object->getRealRect());
        const gfx::Point centre{real.midX(), real.midY()};
        // The icon rectangle is given as if the object were not rotated. Turning the pointer about
        // the object's centre brings it into that same frame, so plain comparisons with the edges
        // are enough.
        const gfx::Point turned = KROUtilsGeometry::rotatePoint(p, object->rotateDegree(), centre);
        if (turned.x < icon.minX() || turned.x > icon.maxX() || turned.y < icon.minY() || turned.y > icon.maxY())
            continue;
        if (object->objectType() == kObjectTypeBox && !visible.contains(point))
            continue;
        // An icon was hit but no object lies under the pointer, so the window is closed and the
        // search ends without trying earlier objects.
        if (!_pageObject->objectHitTest(p))
            return hide();
        const int side = cautionSide(*_pageObject, object);
        const QString text = side < 0   ? localizedString(QStringLiteral("STR_MENU_O_P_FORMAT_CAUTION_MIN"))
                             : side > 0 ? localizedString(QStringLiteral("STR_MENU_O_P_FORMAT_CAUTION_MAX"))
                                        : QString();
        // The reverse of the turn above: for an object at 30 degrees the pointer was turned by 30,
        // and the icon's centre is turned by -30 to find where it appears in the view. The window
        // is then placed 10 units below it.
        const gfx::Point iconCentre =
            KROUtilsGeometry::rotatePoint({icon.midX(), icon.midY()}, -object->rotateDegree(), centre);
        const QPoint screen = mapToGlobal(QPointF(iconCentre.x, iconCentre.y + 10)).toPoint();
        if (QWidget* window = coord.window())
            window->move(screen);
        coord.drawRectData(text);
        coord.showWindow();
        _cautionText = text;
        return;
    }
    hide();
}

// --- edit menu ---

void KRODocumentView::undo()
{
    // Besides an empty history, there may be no page or no undo manager. In each case nothing is
    // refreshed either.
    if (!_pageObject || !_pageObject->undoManager() || !_pageObject->undoManager()->canUndo())
        return;
    _pageObject->undoManager()->undo();
    sendSelectedObjectInfo();
    update();
}

void KRODocumentView::redo()
{
    if (!_pageObject || !_pageObject->undoManager() || !_pageObject->undoManager()->canRedo())
        return;
    _pageObject->undoManager()->redo();
    sendSelectedObjectInfo();
    update();
}

void KRODocumentView::copy()
{
    if (!_pageObject)
        return;
    const QVariantMap clipboard = _pageObject->getSelectedSortObjectDict(false);
    // The view keeps no clipboard of its own. The description goes out with the notification, and
    // paste later takes its data from the album.
    NotificationCenter::defaultCenter().post(QStringLiteral("CopyModeNotification"), QVariant(), clipboard, this);
}

void KRODocumentView::cut()
{
    if (!_pageObject)
        return;
    // The description is made from the selection, so it must be taken before the objects are
    // removed. The flag is true here and false for copying.
    const QVariantMap clipboard = _pageObject->getSelectedSortObjectDict(true);
    const std::vector<KROObject*> doomed = _pageObject->selectedObjectAndGroupArray();
    // As in removeActiveObject, the box operation lets go of the boxes before they leave the page.
    for (KROObject* object : doomed)
        if (const auto* box = dynamic_cast<const KROBoxObject*>(object))
            _boxOperation->forgetBoxObject(box);
    _pageObject->removeObject(doomed);
    update();
    NotificationCenter::defaultCenter().post(QStringLiteral("CopyModeNotification"), QVariant(), clipboard, this);
}

void KRODocumentView::paste(int senderTag)
{
    KROAlbumObject* album = editingAlbum(_pageObject);
    if (!_pageObject || !album)
        return;
    gfx::Point position;
    // Tag 4 pastes at the album's copy offset, converted with the page's resolution. Other senders
    // paste at the last mouse position, which has to be turned from view units into page layer
    // units.
    const bool menu = senderTag == 4;
    if (menu)
        position = Rules::copyOffsetInPageUnits(album->getCopyOffsetPoint(), _pageObject->getDpi());
    else
        position = _pageObject->getLayerPointFromViewPoint({_lastMousePosition.x(), _lastMousePosition.y()});
    const QRectF visible = visibleRect();
    int status = 0;
    _pageObject->pasteObjects(album->storedInfoDict(), position,
                              gfx::Rect(visible.x(), visible.y(), visible.width(), visible.height()), menu, &status);
    // The page reports through the status whether the object limit alert is due, as it does for
    // drops.
    if (status == 1 || status == 2)
        showObjectMaxAlertAfterDelay(status == 2 ? 1 : 0, 0);
    sendSelectedObjectInfo();
    update();
}

void KRODocumentView::pasteImageEffectOnly()
{
    KROAlbumObject* album = editingAlbum(_pageObject);
    if (!_pageObject || !album)
        return;
    // Here the stored information is applied without a position or a status, unlike paste.
    _pageObject->pasteCopyInfoDic(album->storedInfoDict());
    sendSelectedObjectInfo();
    update();
}

void KRODocumentView::deleteAction()
{
    removeActiveObject();
    // removeActiveObject returns early when nothing is selected; the refresh here happens even
    // then.
    sendSelectedObjectInfo();
    update();
}

void KRODocumentView::selectAll()
{
    // Changing the selection in the middle of a drag would alter the set of objects being moved.
    if (!_pageObject || _pageObject->draggingObject())
        return;
    _pageObject->resetSelectedObjects();
    const std::vector<KROObject*> objects = _pageObject->getObjectArray();
    const std::vector<KROObject*> units = _pageObject->groupObjectArray(objects);
    std::vector<const KROObject*> met;
    for (KROObject* object : objects) {
        KROObject* unit = object;
        // A group stands in for its members and serves purely as an identity to compare; nothing
        // is called through the cast pointer.
        if (KROGroupObject* group = _pageObject->groupObject(object))
            unit = reinterpret_cast<KROObject*>(group);
        // Each group is selected once, through the first of its members met. With A alone and B
        // and C grouped, A is selected, B selects the group, and C is skipped because its group
        // has been met.
        if (std::find(met.begin(), met.end(), unit) != met.end())
            continue;
        met.push_back(unit);
        if (std::find(units.begin(), units.end(), unit) != units.end() || unit != object)
            _pageObject->selectObject(_pageObject->getObjectIndex(object), true);
    }
    sendSelectedObjectInfo();
    update();
}

bool KRODocumentView::validateMenuItem(KROEditorRules::EditAction action, QString* title) const
{
    Rules::EditMenuState state;
    state.editingText = textEditing();
    // Without a page these fields keep their defaults. A missing undo manager counts as nothing to
    // undo or redo.
    if (_pageObject) {
        const KROUndoManager* undo = _pageObject->undoManager();
        state.dragging = _pageObject->draggingObject();
        state.canUndo = undo && undo->canUndo();
        state.canRedo = undo && undo->canRedo();
        state.selecting = _pageObject->objectSelecting();
        state.selectingUnlocked = _pageObject->objectSelectingWithUnlock();
        state.hasObjects = _pageObject->totalObjectCount() > 0;
    }
    // The album is looked up apart from the page, so a book can count as open while no page is
    // shown.
    if (const KROAlbumObject* album = editingAlbum(_pageObject)) {
        state.bookOpen = true;
        state.copyMode = album->copyMode();
        state.copyModeEffect = album->copyModeEffect();
    }
    // Titles are set for undo and redo alone; for other actions the caller's text stays as it was.
    // The pointer may be null.
    if (title && action == Rules::EditAction::Undo)
        *title = localizedString(QStringLiteral("STR_MENU_M_UNDO"));
    if (title && action == Rules::EditAction::Redo)
        *title = localizedString(QStringLiteral("STR_MENU_M_REDO"));
    return Rules::isEditActionEnabled(action, state);
}

} // namespace lumora
