// The command notifications the page editing view observes: the tool buttons, the property bar's
// values and colour window, the arrangement commands, the tab-menu panes, the effect window's live
// preview and the page replacement by a picture.
#include "editor/KROBoxOperation.h"
#include "editor/KRODocumentScrollView.h"
#include "editor/KRODocumentView.h"
#include "editor/KROEditorRules.h"
#include "effects/ImageEffect.h"
#include "effects/ImageEffectWindowController.h"
#include "foundation/AppServices.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "foundation/utils/KROUtilsImage.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "foundation/utils/KROUtilsUnits.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "objects/KROGroupObject.h"
#include "objects/KROObject.h"
#include "platform/Strings.h"

#include <QFileInfo>

#include <cmath>
#include <limits>

namespace lumora {

namespace {

constexpr double kFloatMax = 3.4028234663852886e38;

// Exact comparison with no tolerance. A value that does not convert to a number makes ok false and
// so counts as different, which the rect handler treats as a change to apply.
bool sameValue(const QVariant& value, double current)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    return ok && v == current;
}

// Yields an empty string when the item is not a map or lacks the key, so callers need only one
// isEmpty() test for both cases.
QString itemFilePath(const QVariant& item, const QString& key)
{
    return item.toMap().value(key).toString();
}

} // namespace

// Registers the handler and keeps the center together with the returned token in _observers. The
// handlers registered here capture this, so those entries must not outlive the view. The name has
// to match the posted notification's name exactly.
void KRODocumentView::observe(const char* name, std::function<void(const Notification&)> handler)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    _observers.emplace_back(center, center.addObserver(QLatin1String(name), std::move(handler)));
}

void KRODocumentView::registerCommandObservers()
{
    // --- tool buttons ---
    observe("TOOLUNDO", [this](const Notification&) { undo(); });
    observe("TOOLREDO", [this](const Notification&) { redo(); });
    observe("TOOLSELECT", [this](const Notification&) {
        sendSelectedObjectInfo();
        update();
        _boxOperation->changeDefMouseCursor();
    });
    // Captures only this, so each handler can hold its own copy after this function has returned.
    // It tolerates a view without a page, which lets the tool handlers change the cursor even
    // then.
    const auto clearSelection = [this] {
        if (_pageObject)
            _pageObject->resetSelectedObjects();
    };
    observe("TOOLSHAPE", [this, clearSelection](const Notification&) {
        clearSelection();
        sendSelectedObjectInfo();
        update();
        _boxOperation->changeCrosshairCursor();
    });
    observe("TOOLTEXT", [this, clearSelection](const Notification&) {
        clearSelection();
        sendSelectedObjectInfo();
        update();
        _boxOperation->changeIBeamCursor();
    });
    observe("TOOLBACKCOLOR", [this, clearSelection](const Notification&) {
        clearSelection();
        update();
        _boxOperation->changeDrawBackgroundCursor();
    });
    // The notification's object carries the lupe mode as an integer; toInt() turns an absent or
    // non-numeric object into 0.
    observe("TOOLLUPE", [this, clearSelection](const Notification& n) {
        clearSelection();
        update();
        _boxOperation->changeLupeCursor(n.object.toInt());
    });
    observe("TOOLEFFECT", [this](const Notification&) { openImageEffectWindow(0); });
    observe("EXTENSIONMENUEFFECT", [this](const Notification&) { openImageEffectWindow(0); });
    observe("TOOLPALM", [this](const Notification&) { _boxOperation->changeOpenHandCursor(); });
    observe("TOOLTRASH", [this](const Notification&) { deleteAction(); });
    for (const auto& turn : {std::pair{"TOOLROTATER", 90.0}, std::pair{"TOOLROTATEL", -90.0}}) {
        // Copied into a local because the list being looped over is gone once the loop ends, while
        // the handler runs much later.
        const double angle = turn.second;
        observe(turn.first, [this, angle](const Notification&) {
            if (!_pageObject || !_pageObject->objectSelecting())
                return;
            _pageObject->rotateObjectConsideringReverse(_pageObject->selectedGroupObjectArray(), angle);
            update();
            sendSelectedObjectInfo();
        });
    }

    // --- single values of the property bar ---
    struct Property {
        const char* name;
        const char* key;
        // stopsEditing ends text editing before anything else is tested, needsSelection drops the
        // value when nothing is selected, and reports sends the selection's info again after the
        // change.
        bool stopsEditing, needsSelection, reports;
    };
    // The flags differ on purpose of behaviour between rows: the line width leaves a running text
    // edit alone and sends no info back, while font family and italic are passed on even when the
    // selection is empty.
    static const Property properties[] = {
        {"EXTENSIONMENULINESIZE", "AppMenuLineWidth", false, true, false},
        {"EXTENSIONMENUFONTFAMILY", "AppMenuFontFamily", true, false, true},
        {"EXTENSIONMENUFONTSIZE", "AppMenuFontSize", true, true, true},
        {"EXTENSIONMENUVERTICAL", "AppMenuVerticalText", true, true, true},
        {"EXTENSIONMENUBOLD", "AppMenuBoldText", true, true, true},
        {"EXTENSIONMENUITALIC", "AppMenuItalicText", true, false, true},
        {"EXTENSIONMENUUNDERLINE", "AppMenuUnderLineText", true, true, true},
        {"EXTENSIONMENUKERNING", "AppMenuUnderKerning", true, true, true},
        {"EXTENSIONMENUALIGN", "AppMenuTextAlign", true, true, true},
    };
    for (const Property& p : properties) {
        // The row is captured by value, so the handler does not depend on the loop's reference.
        // Its name and key pointers stay valid because they point to string literals.
        observe(p.name, [this, p](const Notification& n) {
            applyAttribute(n.object, QLatin1String(p.key), p.stopsEditing, p.needsSelection, p.reports);
        });
    }
    // Shape and text colours share their handlers: both end up under the same AppMenuColorRGB key,
    // and the selected objects decide what the colour applies to.
    for (const char* name : {"EXTENSIONMENUSELECTSHAPECOLOR", "EXTENSIONMENUSELECTTEXTCOLOR"})
        observe(name, [this](const Notification& n) { handleFinalColor(n.object); });
    for (const char* name : {"EXTENSIONMENUSELECTTEMPSHAPECOLOR", "EXTENSIONMENUSELECTTEMPTEXTCOLOR"})
        observe(name, [this](const Notification& n) { handleTempColor(n.object); });
    for (const char* name : {"EXTENSIONMENUSELECTRESETSHAPECOLOR", "EXTENSIONMENUSELECTRESETTEXTCOLOR"})
        observe(name, [this](const Notification&) { handleResetColor(); });

    // --- geometry and arrangement ---
    observe("EXTENSIONMENULUPEEXPAND", [this](const Notification&) { zoomPaneStep(1); });
    observe("EXTENSIONMENULUPEREDUCTION", [this](const Notification&) { zoomPaneStep(2); });
    observe("ChangeObjectRectNotification", [this](const Notification& n) { handleChangeObjectRect(n.object.toMap()); });
    observe("ChangeObjectAngleNotification",
            [this](const Notification& n) { handleChangeObjectAngle(n.object.toMap()); });
    observe("ChangeObjectMagniNotification",
            [this](const Notification& n) { handleChangeObjectMagni(n.object.toMap()); });
    observe("PullObjects", [this](const Notification& n) {
        if (!_pageObject)
            return;
        _pageObject->pullObjects(n.userInfo.value(QStringLiteral("pullType")).toLongLong());
        sendSelectedObjectInfo();
        update();
    });
    observe("AlignObjects", [this](const Notification& n) {
        handleAlignObjects(n.userInfo.value(QStringLiteral("alignType")).toLongLong());
    });
    observe("EquazlizeObjects", [this](const Notification& n) {
        if (!_pageObject)
            return;
        _pageObject->equalizeSelectedObjects(n.userInfo.value(QStringLiteral("equalizeType")).toLongLong());
        sendSelectedObjectInfo();
        update();
    });

    // --- tab-menu panes ---
    observe("ApplyImage", [this](const Notification& n) { handleApplyImage(n.userInfo); });
    observe("ApplyKatanuki", [this](const Notification& n) { handleApplyStencil(n.userInfo); });
    // At least one box must be selected, but the whole selection is then handed over, not just its
    // boxes.
    observe("CancelKatanuki", [this](const Notification&) {
        if (!_pageObject || !_pageObject->objectSelectingWithType(kObjectTypeBox))
            return;
        _pageObject->cancelStencil(_pageObject->getSelectedObjectArray());
        update();
    });
    observe("CancelBoxNotification", [this](const Notification&) {
        if (!_pageObject)
            return;
        _pageObject->removeEmptyFixedBox();
        update();
        sendSelectedObjectInfo();
    });
    observe("ApplyBoard", [this](const Notification& n) { handleApplyBoard(n.userInfo); });
    observe("CancelBoard", [this](const Notification&) { cancelBoard(); });

    observe("ApplyIllust", [this](const Notification& n) { handleApplyIllust(n.userInfo); });
    observe("ApplyDesignBoard", [this](const Notification& n) { handleApplyDesignBoard(n.userInfo); });
    observe("TOOLOPTIMIZE", [this](const Notification&) { handleOptimize(); });
    observe("ExportActiveJpegData", [this](const Notification&) { handleExportJpegData(); });
    observe("ExportActivePageData", [this](const Notification&) { handleExportPageData(); });
    observe("ReplaceActivePageData", [this](const Notification&) { handleReplacePageData(); });
    // The pointer is fetched when the notification arrives and tested along with the page, so the
    // request is dropped silently if either is absent.
    observe("OutputBox", [this](const Notification&) {
        if (AppServices* services = AppServices::instance(); services && _pageObject)
            services->runBoxOutput(_pageObject->getPageNum());
    });

    // --- effect window, page replacement ---
    observe("ImageEffectNotification", [this](const Notification& n) { handleImageEffect(n); });
    observe("ReplaceActiveJpegData", [this](const Notification&) { handleReplaceJpegData(); });
}

// --- single values ---

void KRODocumentView::applyAttribute(const QVariant& value, const QString& key, bool stopsEditing,
                                     bool needsSelection, bool reports)
{
    if (stopsEditing)
        stopEditing(false);
    if (!_pageObject)
        return;
    if (needsSelection && !_pageObject->objectSelecting())
        return;
    _pageObject->setAttributeWithAttributeForKey(_pageObject->getSelectedObjectArray(), value, key);
    update();
    if (reports)
        sendSelectedObjectInfo();
}

// --- the colour window ---

void KRODocumentView::handleTempColor(const QVariant& color)
{
    stopEditing(false);
    if (!_pageObject || !_pageObject->objectSelecting())
        return;
    const std::vector<KROObject*> selection = _pageObject->getSelectedObjectArray();
    // Saved on the first preview only. Saving again on a later one would capture a previewed
    // colour, and a reset could no longer bring back the colours from before the preview.
    if (!_savedColors)
        _savedColors = KROPageObject::objectAttributes(selection, QStringLiteral("AppMenuColorRGB"));
    // The false keeps preview steps out of undo registration, so trying ten colours does not leave
    // ten undo steps.
    _pageObject->setAttributeWithAttributeForKeyRegisterUndo(selection, color, QStringLiteral("AppMenuColorRGB"),
                                                             false);
    update();
}

// Ends a preview by writing the saved colours back. They are applied as an array to the current
// selection, so the selection has to be the one they were read from. Without a preceding preview
// there is nothing saved and only a repaint follows.
void KRODocumentView::handleResetColor()
{
    stopEditing(false);
    if (!_pageObject || !_pageObject->objectSelecting())
        return;
    if (_savedColors) {
        _pageObject->setAttributeWithAttributeArrayForKeyRegisterUndo(_pageObject->getSelectedObjectArray(),
                                                                      *_savedColors,
                                                                      QStringLiteral("AppMenuColorRGB"), false);
        _savedColors.reset();
    }
    update();
}

void KRODocumentView::handleFinalColor(const QVariant& color)
{
    stopEditing(false);
    if (!_pageObject || !_pageObject->objectSelecting())
        return;
    // The chosen colour replaces the preview, so the saved colours are dropped first; a reset
    // arriving afterwards then leaves the final colour in place.
    _savedColors.reset();
    _pageObject->setAttributeWithAttributeForKey(_pageObject->getSelectedObjectArray(), color,
                                                 QStringLiteral("AppMenuColorRGB"));
    update();
}

// --- geometry from the property bar ---

bool KRODocumentView::selectionTakesBarValues()
{
    if (!_pageObject || !_pageObject->objectSelecting())
        return false;
    if (textEditing()) {
        sendSelectedObjectInfo();
        return false;
    }
    return true;
}

// Applies one field of the bar. The map carries all the fields, and AppMenuParamKind says which
// one was edited; a missing kind becomes -1, matches no case and therefore changes nothing.
void KRODocumentView::handleChangeObjectRect(const QVariantMap& values)
{
    if (!selectionTakesBarValues())
        return;
    const gfx::Point origin = _pageObject->originPoint();
    const long kind = values.value(QStringLiteral("AppMenuObjType"), -1).toLongLong();
    const long param = values.value(QStringLiteral("AppMenuParamKind"), -1).toLongLong();
    // The bar's points are relative to the page's origin point, whereas getRect() and the move
    // call work with the origin included. With an origin x of 10, a typed x of 25 becomes 35
    // before it is compared. Sizes need no such shift.
    const auto point = [&](const char* key) {
        const QPointF p = values.value(QLatin1String(key)).toPointF();
        return gfx::Point{p.x() + origin.x, p.y() + origin.y};
    };
    // Only lines have a second point. For other kinds position2 stays at the origin.
    gfx::Point position1, position2 = origin;
    if (kind == kObjectTypeLine) {
        position1 = point("AppMenuStartPoint");
        position2 = point("AppMenuEndPoint");
    } else {
        position1 = point("AppMenuPoint");
    }
    const QSizeF size = values.value(QStringLiteral("AppMenuSize")).toSizeF();
    const std::vector<KROObject*> targets = _pageObject->selectedGroupObjectArray();
    if (targets.empty())
        return;
    // Avoids a move when the edited field already matches everywhere. One deviating target is
    // enough: with a typed width of 50 and targets 50 and 60 wide, the second sets the flag and
    // the call receives both targets.
    bool changed = false;
    for (KROObject* target : targets) {
        const gfx::Rect r = target->getRect();
        // Targets without line ends yield a null pointer here, and their end point is then
        // compared as zero.
        const auto* ends = dynamic_cast<const KROGroupObject::LineEnds*>(target);
        const gfx::Point end = ends ? ends->getEndPoint() : gfx::Point{};
        // 0 and 2 are x and y of the first point, 1 and 3 are x and y of the second, 4 and 5 are
        // width and height. The same number is passed on to the move call, so both sides must
        // agree on it.
        switch (param) {
        case 0: changed = changed || !sameValue(position1.x, r.minX()); break;
        case 1: changed = changed || !sameValue(position2.x, end.x); break;
        case 2: changed = changed || !sameValue(position1.y, r.minY()); break;
        case 3: changed = changed || !sameValue(position2.y, end.y); break;
        case 4: changed = changed || !sameValue(size.width(), r.width()); break;
        case 5: changed = changed || !sameValue(size.height(), r.height()); break;
        default: break;
        }
    }
    if (!changed)
        return;
    _pageObject->moveObjectToPositionToPosition2ToSizeParamKindMultiObject(
        targets, position1, position2, {size.width(), size.height()}, param, kind == 6);
    update();
    sendSelectedObjectInfo();
}

void KRODocumentView::handleChangeObjectAngle(const QVariantMap& values)
{
    if (!selectionTakesBarValues())
        return;
    // The angle is narrowed to float and widened again before use, so the value compared with the
    // targets is exactly the value that is applied.
    const double angle = double(values.value(QStringLiteral("AppMenuAngle")).toFloat());
    const std::vector<KROObject*> targets = _pageObject->selectedGroupObjectArray();
    bool differs = false;
    for (const KROObject* target : targets)
        differs = differs || target->rotateDegree() != angle;
    if (!differs)
        return;
    // The call takes one angle per target, in the same order. Here every target gets the same
    // absolute angle, not a turn added to its present one.
    _pageObject->rotateObjectDirect(targets, std::vector<double>(targets.size(), angle));
    update();
    sendSelectedObjectInfo();
}

// Works like the angle handler, but on the selection list without groups. An empty list leaves
// differs false, so nothing is changed.
void KRODocumentView::handleChangeObjectMagni(const QVariantMap& values)
{
    if (!selectionTakesBarValues())
        return;
    const double magni = double(values.value(QStringLiteral("AppMenuMagni")).toFloat());
    const std::vector<KROObject*> targets = _pageObject->selectedObjectArrayWithoutGroup();
    bool differs = false;
    for (const KROObject* target : targets) {
        const auto* box = dynamic_cast<const KROBoxObject*>(target);
        // A target that is not a box has no magnification to compare and counts as different,
        // which also keeps the null pointer from being dereferenced.
        differs = differs || !box || box->imageZoomingInBox() != magni;
    }
    if (!differs)
        return;
    _pageObject->changeBoxObjectMagnification(targets, std::vector<double>(targets.size(), magni));
    update();
    sendSelectedObjectInfo();
}

// Asks for an interval first and aligns only if the window returns 1 and the text can be parsed.
// The info and the repaint at the end follow in either case, cancelled or not.
void KRODocumentView::handleAlignObjects(long type)
{
    AppServices* services = AppServices::instance();
    if (!_pageObject || !services)
        return;
    const int unit = _pageObject->getUnitType();
    // The window opens with zero written in the page's own unit.
    const QString proposed = KROUtilsUnits::stringWithValue(0, unit);
    QString typed;
    (void)kFloatMax;
    const int result = services->runGeneralEnterWindow(1, 9, localizedString(QStringLiteral("STR_INTERVAL_TITLE")),
                                                       localizedString(QStringLiteral("STR_INTERVAL_LBL")), proposed,
                                                       &typed);
    if (result == 1) {
        double value = 0;
        int typedUnit = -1;
        if (KROUtilsUnits::getValueAndUnitType(&value, &typedUnit, typed, true, true, true)) {
            // A unit still negative after parsing means none was typed, so a bare number is read
            // in the page's unit.
            if (typedUnit < 0)
                typedUnit = unit;
            double micrometres = 0;
            // A percentage refers to the page width for type 1 and to the page height for every
            // other type. Typing 10% on a page 2000 pixels wide gives 10 / 100 * 2000 = 200
            // pixels, which are then converted to micrometres using the page's dpi.
            if (typedUnit == KROUtilsUnits::kUnitPercent) {
                const double extent = type == 1 ? _pageObject->getPageWidth() : _pageObject->getPageHeight();
                micrometres = KROUtilsUnits::convertMicroMUnitFrom(KROUtilsUnits::kUnitPixel, value / 100 * extent,
                                                                   _pageObject->getDpi());
            } else {
                micrometres = KROUtilsUnits::convertMicroMUnitFrom(typedUnit, value, _pageObject->getDpi());
            }
            _pageObject->alignSelectedObjects(type, micrometres);
        }
    }
    sendSelectedObjectInfo();
    update();
}

void KRODocumentView::zoomPaneStep(int lupeMode)
{
    // Taken before scaling, since the zoom is anchored at the middle of what is visible now. A
    // visible area at (100, 50) measuring 400 by 200 gives the anchor (300, 150).
    const QRectF visible = visibleRect();
    sendSelectedObjectInfo();
    changeScaleRatio(false, visible.topLeft() + QPointF(visible.width() / 2, visible.height() / 2), lupeMode);
    update();
    sendSelectedObjectInfo();
}

// --- tab-menu panes ---

QString KRODocumentView::materialFile(const QVariant& item, const QString& key)
{
    QString path = itemFilePath(item, key);
    if (path.isEmpty())
        path = itemFilePath(item, QStringLiteral("filePath"));
    if (!path.isEmpty() && QFileInfo(path).isFile())
        return path;
    if (!downloadMaterial(item))
        return {};
    // The file is looked up again because a successful download alone does not prove that it
    // landed at the expected path. The path returned is always the one named by the item.
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

// Inserts pictures at the middle of the visible area. Type 12 delivers a list of maps with a
// filePath each, the other types a plain list of paths; both are reduced to one list before the
// checks.
void KRODocumentView::handleApplyImage(const QVariantMap& userInfo)
{
    if (!_pageObject)
        return;
    const qint64 type = userInfo.value(QStringLiteral("type")).toLongLong();
    QStringList entries;
    const QVariantList organizer = userInfo.value(QStringLiteral("userInfoDic")).toList();
    if (type == 12) {
        for (const QVariant& entry : organizer)
            entries << entry.toMap().value(QStringLiteral("filePath")).toString();
    } else {
        entries = userInfo.value(QStringLiteral("filePaths")).toStringList();
    }
    QStringList accepted;
    for (const QString& path : entries) {
        // Files that are not images are skipped without a message, while images with another
        // colour model raise one alert per file. Neither stops the remaining files from being
        // inserted.
        if (!KROUtilsFiles::isImageFileWithUti(path))
            continue;
        if (!KROUtilsImage::isRgbColorModel(path)) {
            showAlert(localizedString(QStringLiteral("STR_COMMON_ERROR_TITLE")),
                      localizedString(QStringLiteral("STR_ERROR_FILE_FORMAT")).arg(path), QStringLiteral("OK"));
            continue;
        }
        accepted << path;
    }
    // Returning before the selection is reset means that a request without a usable picture leaves
    // the user's selection untouched.
    if (accepted.isEmpty())
        return;
    const QRectF visible = visibleRect();
    const gfx::Point centre{visible.x() + visible.width() / 2, visible.y() + visible.height() / 2};
    _pageObject->resetSelectedObjects();
    int status = 0;
    // Type 3 inserts illustrations; everything else inserts box images, with the flag set to true
    // for type 12 only.
    if (type == 12)
        _pageObject->NoticeBoxImageForThumbnail(accepted, centre, true, &status);
    else if (type == 3)
        _pageObject->NoticeIllustImageForThumbnail(accepted, centre, &status);
    else
        _pageObject->NoticeBoxImageForThumbnail(accepted, centre, false, &status);
    // The insert call reports through status. Only 1 and 2 lead to the object limit alert, where
    // they become its kinds 0 and 1; any other value passes silently.
    if (status == 1 || status == 2)
        showObjectMaxAlertAfterDelay(status == 2 ? 1 : 0, 0);
    sendSelectedObjectInfo();
    update();
}

void KRODocumentView::handleApplyStencil(const QVariantMap& userInfo)
{
    if (!_pageObject || !_pageObject->objectSelectingWithType(kObjectTypeBox))
        return;
    // Only the first item is used, however many the pane sends, because one stencil goes to the
    // whole selection.
    const QVariantList items = userInfo.value(QStringLiteral("thumbItemArray")).toList();
    if (items.isEmpty())
        return;
    const QString path = materialFile(items.front(), QStringLiteral("dataPath"));
    if (path.isEmpty())
        return;
    const std::vector<KROObject*> selection = _pageObject->getSelectedObjectArray();
    // setStencil() takes a list of paths parallel to the selection, so the same path is repeated
    // once per object. Three selected objects give three equal entries, and the flag list below
    // has the same length.
    QStringList paths;
    for (size_t i = 0; i < selection.size(); ++i)
        paths << path;
    _pageObject->setStencil(selection, paths);
    _pageObject->changeStencilTemplateImageFlag(selection, std::vector<bool>(selection.size(), false));
    update();
}

void KRODocumentView::handleApplyBoard(const QVariantMap& userInfo)
{
    if (!_pageObject)
        return;
    for (const QVariant& item : userInfo.value(QStringLiteral("thumbItemArray")).toList()) {
        const QString path = materialFile(item, QStringLiteral("filePath"));
        // The first item whose file cannot be obtained ends the loop, but boards already set
        // remain, so the code breaks rather than returns and still repaints.
        if (path.isEmpty())
            break;
        _pageObject->setBoard(path);
    }
    update();
    sendSelectedObjectInfo();
}

// --- effect preview and page replacement ---

void KRODocumentView::handleImageEffect(const Notification& notification)
{
    if (!_pageObject)
        return;
    const auto edited = notification.userInfo.value(QStringLiteral("imageEffect")).value<std::shared_ptr<ImageEffect>>();
    if (!edited)
        return;
    const ImageEffectEntryList saved = notification.object.value<ImageEffectEntryList>();
    const std::vector<KROObject*> selection = _pageObject->getSelectedObjectArray();
    for (size_t i = 0; i < selection.size(); ++i) {
        KROObject* object = selection[i];
        auto* box = object->objectType() == kObjectTypeBox ? dynamic_cast<KROBoxObject*>(object) : nullptr;
        // Saved borders and stencils are put back on boxes only, and only while the drop shadow is
        // off. The index test covers a saved list shorter than the selection: with three objects
        // and two entries, the third just receives the effect.
        if (box && qsizetype(i) < saved.size() && !edited->isEnableDropShadow) {
            const ImageEffectEntry& entry = saved[qsizetype(i)];
            // The border needs both its file and its colour, since the colour pointer is handed on
            // directly.
            if (!entry.sloppyFilePath.isEmpty() && entry.sloppyColor)
                box->setSloppyBorder(KROUtilsPaths::sloppyBorderBaseImagePath(), entry.sloppyFilePath,
                                     entry.sloppyColor.get());
            // With the key line enabled the saved stencil is left out, though the border above may
            // still have been restored.
            if (!edited->isEnableKeyLine && !entry.stencilFilePath.isEmpty())
                box->setStencil(entry.stencilFilePath);
        }
        // Runs for every selected object, boxes or not, and after the restoring steps so that the
        // effect is set on top of the restored border and stencil.
        object->setImageEffectParts(*edited);
    }
    update();
}

void KRODocumentView::handleReplaceJpegData()
{
    AppServices* services = AppServices::instance();
    if (!_pageObject || !services)
        return;
    const QString path = services->chooseFilePath(8, QString());
    if (path.isEmpty())
        return;
    // release() passes ownership of the new box to the shared pointer. If no box could be made the
    // pointer is null, and the page is left as it was.
    std::shared_ptr<KROObject> box(KROBoxObject::initWithImage(path, false).release());
    if (!box)
        return;
    // The three lists run in parallel: one box, one rectangle equal to the page's layer rect, and
    // z-order 0.
    _pageObject->replaceObjectsAtPositionAtZOder({box}, std::vector<gfx::Rect>{_pageObject->getLayerRect()}, {0});
    update();
}

// Takes its items from the pane instead of a path list, so each may first be downloaded by
// materialFile(). An item that cannot be obtained is skipped and the rest go on, unlike
// handleApplyBoard(), which stops there.
void KRODocumentView::handleApplyIllust(const QVariantMap& userInfo)
{
    if (!_pageObject)
        return;
    QStringList accepted;
    for (const QVariant& item : userInfo.value(QStringLiteral("thumbItemArray")).toList()) {
        const QString path = materialFile(item, QStringLiteral("filePath"));
        if (path.isEmpty() || !KROUtilsFiles::isImageFileWithUti(path))
            continue;
        if (!KROUtilsImage::isRgbColorModel(path)) {
            showAlert(localizedString(QStringLiteral("STR_COMMON_ERROR_TITLE")),
                      localizedString(QStringLiteral("STR_ERROR_FILE_FORMAT")).arg(path), QStringLiteral("OK"));
            continue;
        }
        accepted << path;
    }
    if (accepted.isEmpty())
        return;
    const QRectF visible = visibleRect();
    _pageObject->resetSelectedObjects();
    int status = 0;
    _pageObject->NoticeIllustImageForThumbnail(
        accepted, {visible.x() + visible.width() / 2, visible.y() + visible.height() / 2}, &status);
    if (status == 1 || status == 2)
        showObjectMaxAlertAfterDelay(status == 2 ? 1 : 0, 0);
    sendSelectedObjectInfo();
    update();
}

// Asks before the page is replaced. The result tells whether the user agreed, not how the transfer
// went; false also covers a missing page or missing services.
bool KRODocumentView::replaceByDesignBoard(const QString& path)
{
    AppServices* services = AppServices::instance();
    if (!_pageObject || !services)
        return false;
    if (!askQuestion(localizedString(QStringLiteral("STR_DOCUMENT_DESIGNBOARD_CHANGE_TITLE")),
                     localizedString(QStringLiteral("STR_DOCUMENT_DESIGNBOARD_CHANGE_MSG")).arg(path),
                     localizedString(QStringLiteral("STR_DOCUMENT_DESIGNBOARD_CHANGE_OK_BTN")),
                     localizedString(QStringLiteral("STR_DOCUMENT_DESIGNBOARD_CHANGE_CANCEL_BTN"))))
        return false;
    qint64 version = 0;
    (void)services->runPageDataTransfer(4, _pageObject->getPageNum(), path, &version);
    return true;
}

void KRODocumentView::handleApplyDesignBoard(const QVariantMap& userInfo)
{
    for (const QVariant& item : userInfo.value(QStringLiteral("thumbItemArray")).toList()) {
        const QString path = materialFile(item, QStringLiteral("filePath"));
        // Each item gets its own question, and declining one, or failing to obtain its file, ends
        // the whole run.
        if (path.isEmpty() || !replaceByDesignBoard(path))
            return;
    }
    update();
    sendSelectedObjectInfo();
}

// Returns true when an export may go on: either all picture files exist or the user accepts the
// warning naming the missing ones. Without a page there is nothing to ask about, and the export
// handlers test for the page before calling this.
bool KRODocumentView::confirmMissingPictures()
{
    QString missing;
    if (!_pageObject || _pageObject->existAllImageFilePath(&missing))
        return true;
    return askQuestion(localizedString(QStringLiteral("STR_COMMON_WARNING_TITLE")),
                       localizedString(QStringLiteral("STR_WARNING_BROKEN_LINK")).arg(missing),
                       localizedString(QStringLiteral("STR_COMMON_OK_BTN")),
                       localizedString(QStringLiteral("STR_COMMON_CANCEL_BTN")));
}

void KRODocumentView::handleExportJpegData()
{
    AppServices* services = AppServices::instance();
    // The order matters: the question appears only once page and services are known to exist, and
    // it comes before the file dialog, so declining it spares the user from choosing a path.
    if (!_pageObject || !services || !confirmMissingPictures())
        return;
    const QString path = services->chooseFilePath(6, _pageObject->getIOFileName());
    if (!path.isEmpty())
        services->runPageJpegExport(_pageObject->getPageNum(), path);
}

void KRODocumentView::handleExportPageData()
{
    // Same sequence as the JPEG export, but the page goes through runPageDataTransfer() with code
    // 3, while the replacing handlers use code 4.
    AppServices* services = AppServices::instance();
    if (!_pageObject || !services || !confirmMissingPictures())
        return;
    const QString path = services->savePanel(4, _pageObject->getIOFileName());
    if (path.isEmpty())
        return;
    qint64 version = 0;
    services->runPageDataTransfer(3, _pageObject->getPageNum(), path, &version);
}

void KRODocumentView::handleReplacePageData()
{
    AppServices* services = AppServices::instance();
    if (!_pageObject || !services)
        return;
    const QString path = services->openPanel(5, QString());
    if (path.isEmpty())
        return;
    qint64 version = 0;
    // The version is filled in by the transfer and is looked at only if that succeeded. A file of
    // version 12 brings up the warning, one of version 13 does not; the data has been transferred
    // by then, so this informs rather than asks.
    if (services->runPageDataTransfer(4, _pageObject->getPageNum(), path, &version) && version <= 12)
        showAlert(localizedString(QStringLiteral("STR_COMMON_WARNING_TITLE")),
                  localizedString(QStringLiteral("STR_WARNING_STRING_INFORMATION")),
                  localizedString(QStringLiteral("STR_COMMON_OK_BTN")));
    update();
}

// Needs only the services, not a page. A result of 0 selects the message that nothing was done;
// any other value selects the completion message.
void KRODocumentView::handleOptimize()
{
    AppServices* services = AppServices::instance();
    if (!services)
        return;
    const qint64 optimised = services->runOptimizeImage();
    showAlert(localizedString(QStringLiteral("STR_COMMON_CONFIRMATION")),
              localizedString(optimised == 0 ? QStringLiteral("STR_OPTIMIZE_IMAGE_MSG_NOTHING")
                                             : QStringLiteral("STR_OPTIMIZE_IMAGE_MSG_END")),
              localizedString(QStringLiteral("STR_PRG_OPTIMIZE_IMAGE_OK_BTN")));
    // repaint() draws immediately, whereas the update() used by the other handlers only schedules
    // a paint event.
    repaint();
    sendSelectedObjectInfo();
}

} // namespace lumora
