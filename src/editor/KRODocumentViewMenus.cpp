// The page editing view's context menus: guide line, object and page base, each built for one
// request with every item enabled explicitly.
#include "editor/KROBoxOperation.h"
#include "editor/KROCoordPosWindowController.h"
#include "editor/KRODocumentView.h"
#include "editor/KROEditorRules.h"
#include "effects/ImageEffect.h"
#include "foundation/AppServices.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "foundation/utils/KROUtilsUnits.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "objects/KROGroupObject.h"
#include "objects/KROObject.h"
#include "objects/KROObjectTypes.h"
#include "objects/PictureObject.h"
#include "platform/Strings.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace lumora {

namespace {

// Stands in for an object type when the selection mixes types. It is compared with the same
// variable as the kObjectType constants, so it must stay different from them.
constexpr long kMixedKind = 6;


// Prefers the services' album and falls back to the page's owner if there is none or it is of
// another class. The result can be null, so callers test it before asking for the copy modes.
KROAlbumObject* menuAlbum(const KROPageObject* page)
{
    if (const AppServices* services = AppServices::instance())
        if (auto* album = dynamic_cast<KROAlbumObject*>(services->getAlbumObject()))
            return album;
    return page ? page->owner() : nullptr;
}

// Looser than menuAlbum: any album object in the services counts, whatever its class. A true
// result here therefore does not promise that menuAlbum finds an album.
bool hasMenuBook(const KROPageObject* page)
{
    const AppServices* services = AppServices::instance();
    return (services && services->getAlbumObject()) || (page && page->owner());
}

// The string key becomes the object name, so an item can be found whatever the interface language.
// The menu owns the action, and the action is also the connection's context, so handler and item
// go together.
QAction* addItem(QMenu& menu, const char* key, bool enabled, std::function<void()> action)
{
    QAction* item = menu.addAction(localizedString(QLatin1String(key)));
    item->setObjectName(QLatin1String(key));
    item->setEnabled(enabled);
    // Checkable items pass no action and connect their own handler afterwards, because they have
    // to capture the check state that is set after this call.
    if (action)
        QObject::connect(item, &QAction::triggered, item, [action = std::move(action)] { action(); });
    return item;
}

// Name and enabled state are set on both the submenu and the action that stands for it in the
// parent menu, so either one can be looked up or tested.
QMenu* addSubmenu(QMenu& menu, const char* key, bool enabled)
{
    QMenu* sub = menu.addMenu(localizedString(QLatin1String(key)));
    sub->setObjectName(QLatin1String(key));
    sub->menuAction()->setObjectName(QLatin1String(key));
    sub->setEnabled(enabled);
    sub->menuAction()->setEnabled(enabled);
    return sub;
}

// The type is compared before the cast, so null and every object that is not a box give null.
// Callers use it as the test for a box as well.
const KROBoxObject* menuBox(const KROObject* object)
{
    return object && object->objectType() == kObjectTypeBox ? dynamic_cast<const KROBoxObject*>(object) : nullptr;
}

bool boxHasPicture(const KROObject* object)
{
    const KROBoxObject* box = menuBox(object);
    return box && box->hasImage();
}

// Returns a reference so that the same lookup serves reading, for the menu state, and writing, for
// cancelEffectKinds. Any kind without a case of its own ends at the Invisible switch.
int64_t& effectState(ImageEffect& effect, int kind)
{
    switch (kind) {
    case ImageEffect::DropShadow: return effect.isEnableDropShadow;
    case ImageEffect::KeyLine: return effect.isEnableKeyLine;
    case ImageEffect::Tone: return effect.isEnableTone;
    case ImageEffect::Overlay: return effect.isEnableOverlay;
    default: return effect.isEnableInvisible;
    }
}

// Must map the kinds as effectState does, default included; otherwise a submenu would be offered
// for one effect and act on another.
bool canSetKind(const ImageEffect& effect, int kind)
{
    switch (kind) {
    case ImageEffect::DropShadow: return effect.canSetDropShadow;
    case ImageEffect::KeyLine: return effect.canSetKeyLine;
    case ImageEffect::Tone: return effect.canSetTone;
    case ImageEffect::Overlay: return effect.canSetOverlay;
    default: return effect.canSetInvisible;
    }
}

} // namespace

// One runner for all views, empty until setMenuRunner is called.
KRODocumentView::MenuRunner& KRODocumentView::menuRunner()
{
    static MenuRunner runner;
    return runner;
}

void KRODocumentView::setMenuRunner(MenuRunner runner) { menuRunner() = std::move(runner); }

// Tests the point for a guide line, then an object, then falls back to the page base. The
// selection is changed before the menu is built, because the object menu reads its item states
// from it. Null means no page or no book.
std::unique_ptr<QMenu> KRODocumentView::menuForEvent(QPointF point, unsigned long flags)
{
    if (!_pageObject || !hasMenuBook(_pageObject))
        return nullptr;
    stopEditing(false);
    _boxOperation->setHidden(true);
    AppServices* services = AppServices::instance();
    const int mode = services ? services->currentToolMode() : 2;
    // Modes 7 and 8 are left before anything is hit-tested, and an unfinished shape is thrown away
    // first, so the menu always opens on finished objects.
    if (mode == 8 || mode == 7) {
        if (mode == 7 && _pageObject->tempShapeObject())
            _pageObject->clearShapeObject();
        backToSelect();
    }
    const gfx::Point p{point.x(), point.y()};
    bool isH = false;
    qint64 guide = -1;
    // A guide line wins over an object beneath it, and the selection stays as it was.
    if (_pageObject->guideLineHitTest(p, &isH, &guide))
        return getGuideLineContextMenu({{QStringLiteral("GuideLineIsH"), isH}, {QStringLiteral("GuideLineIndex"), guide}});

    KROObject* object = _pageObject->objectHitTest(p);
    QVariantMap represented{{QStringLiteral("TargetPoint"), point}};
    // A click on the empty page drops the selection, so the page base menu never opens with
    // objects still selected.
    if (!object) {
        _pageObject->resetSelectedObjects();
        sendSelectedObjectInfo();
        update();
        return getWhiteBaseContextMenu(represented);
    }
    const std::vector<KROObject*> selection = _pageObject->getSelectedObjectArray();
    const auto selected = [&](const KROObject* o) { return std::find(selection.begin(), selection.end(), o) != selection.end(); };
    const bool multiple = flags & KROEditorRules::kCommand;
    // getObjectContextMenu takes the checks and most enabled states from the last selected object,
    // so the one under the pointer has to end up last.
    const auto makeLast = [this](KROObject* o) {
        const qint64 index = _pageObject->getObjectIndex(o);
        _pageObject->selectObject(index, true);
        _pageObject->selectObject(index, true);
    };
    KROObject* target = object;
    // An object that is already selected keeps the selection; a member of a group is handled
    // through its group instead of alone.
    if (selected(object)) {
        if (_pageObject->groupObject(object))
            _pageObject->selectGroupObject(object, multiple, true);
        else
            makeLast(object);
    } else {
        KROObject* under = nullptr;
        // A locked object lying over the selection does not take the click away from it: if an
        // unlocked selected object also covers the point, that one becomes the target.
        if (object->isLocked()) {
            // The search runs from the end of the selection and stops at the first match. It
            // compares view rectangles with their edges included, so with a range of 10 to 50 a
            // point at 50 still hits.
            for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
                const gfx::Rect r = _pageObject->getViewRectFromLayerRect((*it)->getRect());
                if (!(*it)->isLocked() && p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY()) {
                    under = *it;
                    break;
                }
            }
        }
        if (under) {
            target = under;
            makeLast(under);
        } else if (_pageObject->groupObject(object)) {
            _pageObject->selectGroupObject(object, multiple, true);
        } else {
            _pageObject->selectObject(_pageObject->getObjectIndex(object), false);
        }
    }
    represented.insert(QStringLiteral("TargetObject"), QVariant::fromValue(static_cast<void*>(target)));
    sendSelectedObjectInfo();
    update();
    return getObjectContextMenu(represented);
}

// --- guide line ---

std::unique_ptr<QMenu> KRODocumentView::getGuideLineContextMenu(const QVariantMap& guide)
{
    // The handlers capture the guide's map by value, since they run after this method has
    // returned.
    auto menu = std::make_unique<QMenu>(this);
    addItem(*menu, "STR_MENU_O_GUIDELINE_MOVE", true, [this, guide] { handleMenuLocation(guide); });
    addItem(*menu, "STR_MENU_O_GUIDELINE_REMOVE", true, [this, guide] { handleMenuDeleteGuideLine(guide); });
    return menu;
}

// Shows the guide's distance from the page origin in the page's unit, lets the user edit it and
// moves the guide there. A cancelled window or unreadable input leaves the guide where it was.
void KRODocumentView::handleMenuLocation(const QVariantMap& guide)
{
    AppServices* services = AppServices::instance();
    if (!_pageObject || !services || !guide.contains(QStringLiteral("GuideLineIsH")) ||
        !guide.contains(QStringLiteral("GuideLineIndex")))
        return;
    const bool isH = guide.value(QStringLiteral("GuideLineIsH")).toBool();
    const qint64 index = guide.value(QStringLiteral("GuideLineIndex")).toLongLong();
    // The index was taken when the menu was built, so it is checked against the current count of
    // its own direction before it is used.
    if (index < 0 || index >= (isH ? _pageObject->guideLineHCount() : _pageObject->guideLineVCount()))
        return;
    const gfx::Point origin = _pageObject->originPoint();
    // Horizontal guides are measured along y and vertical ones along x. With the origin at 1000, a
    // guide at 6000 is shown as 5000.
    const double microM = isH ? _pageObject->guideLineHAt(index) - origin.y : _pageObject->guideLineVAt(index) - origin.x;
    const int unit = _pageObject->getUnitType();
    const double dpi = _pageObject->getDpi();
    const double extent = isH ? _pageObject->getPageHeight() : _pageObject->getPageWidth();
    double shown = KROUtilsUnits::convertMicroMUnitTo(unit, microM, dpi);
    // A percentage is taken from the pixel position over the page's height or width: 250 pixels on
    // an extent of 1000 show as 25. An extent of zero shows 0 instead of dividing by it.
    if (unit == KROUtilsUnits::kUnitPercent)
        shown = extent > 0 ? KROUtilsUnits::convertMicroMUnitTo(KROUtilsUnits::kUnitPixel, microM, dpi) / extent * 100 : 0;
    QString typed;
    const int result = services->runGeneralEnterWindow(
        1, 9, localizedString(QStringLiteral("STR_POS_TITLE")),
        localizedString(isH ? QStringLiteral("STR_POS_Y") : QStringLiteral("STR_POS_X")),
        KROUtilsUnits::stringWithValue(shown, unit), &typed);
    if (result != 1)
        return;
    double value = 0;
    int typedUnit = -1;
    if (!KROUtilsUnits::getValueAndUnitType(&value, &typedUnit, typed, true, true, true))
        return;
    // A number typed without a unit is read in the unit from the settings.
    if (typedUnit < 0)
        typedUnit = KROUtilsUnits::getSettingUnitType();
    // The inverse of the conversion above: 25 percent of an extent of 1000 becomes 250 pixels,
    // which are then converted to the guide's own unit.
    const double position =
        typedUnit == KROUtilsUnits::kUnitPercent
            ? KROUtilsUnits::convertMicroMUnitFrom(KROUtilsUnits::kUnitPixel, value / 100 * extent, dpi)
            : KROUtilsUnits::convertMicroMUnitFrom(typedUnit, value, dpi);
    // The origin subtracted for display has to be added back, since guides are stored in absolute
    // positions: with the origin at 1000, an entry worth 7000 is stored as 8000.
    if (isH)
        _pageObject->modGuideLineH(index, origin.y + position);
    else
        _pageObject->modGuideLineV(index, origin.x + position);
    rulerViewSetNeedDisplay();
}

void KRODocumentView::handleMenuDeleteGuideLine(const QVariantMap& guide)
{
    if (!_pageObject || !guide.contains(QStringLiteral("GuideLineIsH")) || !guide.contains(QStringLiteral("GuideLineIndex")))
        return;
    const qint64 index = guide.value(QStringLiteral("GuideLineIndex")).toLongLong();
    // Horizontal and vertical guides are numbered separately, so the index means nothing without
    // the direction stored beside it.
    if (guide.value(QStringLiteral("GuideLineIsH")).toBool())
        _pageObject->removeGuideLineH(index);
    else
        _pageObject->removeGuideLineV(index);
    rulerViewSetNeedDisplay();
}

// --- page base ---

std::unique_ptr<QMenu> KRODocumentView::getWhiteBaseContextMenu(const QVariantMap&)
{
    auto menu = std::make_unique<QMenu>(this);
    const KROAlbumObject* album = menuAlbum(_pageObject);
    // Export and replace are only announced through the notification centre; the handlers capture
    // nothing and do not touch this view.
    addItem(*menu, "STR_MENU_P_EXPORT_PAGEDATA", true, [] {
        NotificationCenter::defaultCenter().post(QStringLiteral("ExportActivePageData"), {}, {}, nullptr);
    });
    addItem(*menu, "STR_MENU_P_REPRACE_PAGEDATA", true, [] {
        NotificationCenter::defaultCenter().post(QStringLiteral("ReplaceActivePageData"), {}, {}, nullptr);
    });
    // Pasting needs an album in copy mode; without an album the item is shown disabled.
    addItem(*menu, "STR_MENU_O_PASTE", album && album->copyMode(), [this] { paste(0); });
    menu->addSeparator();
    addItem(*menu, "STR_MENU_WB_CANCEL_SHAPE", _pageObject && !_pageObject->getBoardPath().isEmpty(),
            [this] { cancelBoard(); });
    return menu;
}

// --- objects ---

std::unique_ptr<QMenu> KRODocumentView::getObjectContextMenu(const QVariantMap&)
{
    if (!_pageObject)
        return nullptr;
    // The last selected object leads: its type, lock and group decide which items appear and how
    // they are set, while the handlers work on the whole selection.
    KROObject* last = _pageObject->getLastSelectObject();
    if (!last)
        return nullptr;
    KROCoordPosWindowController::sharedInstance().orderOut();
    _cautionText.clear();
    KROPageObject& page = *_pageObject;
    const std::vector<KROObject*> selection = page.getSelectedObjectArray();
    long kind = last->objectType();
    // One object of a differing type is enough to turn the whole selection mixed, which removes
    // the items meant for boxes alone.
    for (const KROObject* o : selection)
        if (!isEqualObjectType(o->objectType(), last->objectType()))
            kind = kMixedKind;
    const bool boxMenu = kind == kObjectTypeBox;
    const bool mixed = kind == kMixedKind;
    const bool unlocked = page.objectSelectingWithUnlock();
    KROGroupObject* group = page.groupObject(last);
    const KROAlbumObject* album = menuAlbum(_pageObject);
    const bool copyMode = album && album->copyMode();
    const bool copyEffect = album && album->copyModeEffect();
    // Tests the selection as it was when the menu was built and serves only for enabled states;
    // the handlers fetch the selection again when they run.
    const auto any = [&](auto&& test) { return std::any_of(selection.begin(), selection.end(), test); };

    auto menu = std::make_unique<QMenu>(this);
    addItem(*menu, "STR_MENU_O_COPY", true, [this] { copy(); });
    addItem(*menu, "STR_MENU_O_CUT", unlocked, [this] { cut(); });
    addItem(*menu, "STR_MENU_O_PASTE", copyMode, [this] { paste(0); });
    if (boxMenu)
        addItem(*menu, "STR_MENU_O_PASTE_DECORATION", unlocked && copyEffect, [this] { pasteImageEffectOnly(); });
    menu->addSeparator();

    if (boxMenu) {
        // If the last box belongs to a group, the item needs at least one selected box outside
        // that same group.
        bool enabled = unlocked;
        if (unlocked && group)
            enabled = any([&](KROObject* o) { return menuBox(o) && page.groupObject(o) != group; });
        const auto* lastBox = menuBox(last);
        QAction* fixed = addItem(*menu, "STR_MENU_O_FIXED_BOX", enabled, nullptr);
        fixed->setCheckable(true);
        fixed->setChecked(lastBox && lastBox->isFixed());
        // Qt flips a checkable action before it emits triggered, so the state from before the
        // click is captured here. All boxes get the opposite of it: if the last one was fixed, the
        // others become unfixed too. Members of groups are left out.
        QObject::connect(fixed, &QAction::triggered, fixed, [this, wasChecked = fixed->isChecked()] {
            std::vector<KROObject*> boxes;
            for (KROObject* o : _pageObject->selectingObjectWithType(kObjectTypeBox))
                if (!_pageObject->groupObject(o))
                    boxes.push_back(o);
            _pageObject->setBoxObjectFixedStatus(boxes, std::vector<bool>(boxes.size(), !wasChecked));
            sendSelectedObjectInfo();
            update();
        });
    }
    const bool mixedWithBox = mixed && any([](KROObject* o) { return menuBox(o) != nullptr; });
    // Groups, and mixed selections containing a box, get no lock item. It is enabled by one
    // ungrouped object, which in a pure box selection must also hold a picture.
    if (kind != kObjectTypeGroup && !mixedWithBox) {
        const bool enabled =
            any([&](KROObject* o) { return !page.groupObject(o) && (!boxMenu || boxHasPicture(o)); });
        QAction* lock = addItem(*menu, "STR_MENU_O_OBJ_LOCK", enabled, nullptr);
        lock->setCheckable(true);
        lock->setChecked(last->isLocked());
        // Works as the fixed item does: every ungrouped object gets the opposite of the last
        // object's former lock state, not of its own.
        QObject::connect(lock, &QAction::triggered, lock, [this, wasChecked = lock->isChecked()] {
            std::vector<KROObject*> objects;
            for (KROObject* o : _pageObject->getSelectedObjectArray())
                if (!_pageObject->groupObject(o))
                    objects.push_back(o);
            _pageObject->setObjectLockedStatus(objects, std::vector<bool>(objects.size(), !wasChecked));
            sendSelectedObjectInfo();
            update();
        });
        menu->addSeparator();
    }
    if (boxMenu) {
        const bool stencil = any([](KROObject* o) {
            const KROBoxObject* b = menuBox(o);
            return b && !b->isLocked() && b->isAppliedStencil();
        });
        // It takes an unlocked box with a stencil somewhere in the selection, and the last object
        // must itself be unlocked.
        addItem(*menu, "STR_MENU_O_CANCEL_STENCIL", unlocked && stencil && !last->isLocked(), [this] {
            if (_pageObject->objectSelectingWithType(kObjectTypeBox))
                _pageObject->cancelStencil(_pageObject->getSelectedObjectArray());
            update();
        });
        const bool effectOn = any([](KROObject* o) { return !o->isLocked() && o->imageEffect() && o->imageEffect()->isEnableEffect(); });
        // Switches off all five kinds at once, including kind 3, which has no submenu of its own
        // further down.
        addItem(*menu, "STR_MENU_O_CANCEL_EFFECT", unlocked && effectOn && !last->isLocked(),
                [this] { cancelEffectKinds({0, 1, 2, 3, 4}); });
    } else {
        addItem(*menu, "STR_MENU_O_DEL", !last->isLocked(), [this] { removeActiveObject(); });
    }
    menu->addSeparator();

    // A selection of lines gets no rotation submenu. For the rest one suitable object is enough,
    // and an unlocked box with a picture counts as rotatable.
    if (kind != kObjectTypeLine) {
        const bool boxPicture = any([](KROObject* o) { return !o->isLocked() && boxHasPicture(o); });
        const bool rotates = any([](KROObject* o) { return o->canRotate(); }) || boxPicture;
        const bool turns = rotates || any([](KROObject* o) { return o->canReverse(); });
        QMenu* rotation = addSubmenu(*menu, "STR_MENU_O_ROTATION_INVERSION", turns);
        // Builds one handler per angle, with the angle captured by value. The selection is tested
        // again at click time because it may have gone since the menu was built.
        const auto rotateBy = [this](double angle) {
            return [this, angle] {
                if (!_pageObject->objectSelecting())
                    return;
                _pageObject->rotateObjectConsideringReverse(_pageObject->selectedGroupObjectArray(), angle);
                update();
                sendSelectedObjectInfo();
            };
        };
        addItem(*rotation, "STR_MENU_O_ROTATION_R90", rotates, rotateBy(90.0));
        addItem(*rotation, "STR_MENU_O_ROTATION_L90", rotates, rotateBy(-90.0));
        addItem(*rotation, "STR_MENU_O_ROTATION_180", rotates, rotateBy(180.0));
    }

    // Inside a group, grouping needs an unlocked object that lies outside it. Otherwise at least
    // two unlocked units are needed: two units of which one is locked count as 1, so the item is
    // disabled.
    bool canGroup = false;
    if (group) {
        canGroup = any([&](KROObject* o) { return !o->isLocked() && page.groupObject(o) != group; });
    } else {
        qint64 units = 0;
        for (const KROObject* unit : page.selectedGroupObjectArray())
            if (!unit->isLocked())
                ++units;
        canGroup = units > 1;
    }
    QMenu* grouping = addSubmenu(*menu, "STR_MENU_O_GROUP", canGroup || group);
    addItem(*grouping, "STR_MENU_O_GROUP", canGroup, [this] {
        _pageObject->addGroupWithObjectArray(_pageObject->getSelectedObjectArray());
        sendSelectedObjectInfo();
        update();
    });
    addItem(*grouping, "STR_MENU_O_GROUP_CLEAN", group != nullptr, [this] {
        // Collects each outermost group once. Several selected members usually lead to the same
        // group, and without the search it would be removed twice: five objects from two outer
        // groups give two removals.
        std::vector<KROGroupObject*> tops;
        for (KROObject* o : _pageObject->getSelectedObjectArray())
            if (KROGroupObject* g = _pageObject->groupObject(o)) {
                KROGroupObject* top = _pageObject->upperGroupObject(g);
                if (std::find(tops.begin(), tops.end(), top) == tops.end())
                    tops.push_back(top);
            }
        for (KROGroupObject* g : tops)
            g->setSelected(true);
        for (KROGroupObject* g : tops)
            _pageObject->removeGroup(g);
        sendSelectedObjectInfo();
        update();
    });

    QMenu* order = addSubmenu(*menu, "STR_MENU_O_ORDER", true);
    // The four order items differ only in the page method they call, so it is passed as a member
    // pointer and the refresh afterwards is shared.
    const auto reorder = [this](void (KROPageObject::*move)(const std::vector<KROObject*>&)) {
        return [this, move] {
            (_pageObject->*move)(_pageObject->getSelectedObjectArray());
            sendSelectedObjectInfo();
            update();
        };
    };
    addItem(*order, "STR_MENU_O_ORDER_MOST_FRONT", true, reorder(&KROPageObject::moveObjectToFrontEnd));
    addItem(*order, "STR_MENU_O_ORDER_MOST_BACK", true, reorder(&KROPageObject::moveObjectToBackEnd));
    addItem(*order, "STR_MENU_O_ORDER_FRONT", true, reorder(&KROPageObject::moveObjectToFront));
    addItem(*order, "STR_MENU_O_ORDER_BACK", true, reorder(&KROPageObject::moveObjectToBack));

    const bool lastTakesEffects = last->imageEffect() && last->imageEffect()->canSetImageEffect();
    if (lastTakesEffects) {
        menu->addSeparator();
        // Only objects with an effect that can be set are collected, which is why the tests below
        // dereference imageEffect without checking it.
        std::vector<KROObject*> effectObjects;
        for (KROObject* o : selection)
            if (o->imageEffect() && o->imageEffect()->canSetImageEffect())
                effectObjects.push_back(o);
        // An empty box does not count: at least one object must be something other than a box or a
        // box with a picture, or the submenus are shown disabled.
        const bool qualifies = std::any_of(effectObjects.begin(), effectObjects.end(),
                                           [](KROObject* o) { return !menuBox(o) || boxHasPicture(o); });
        const bool active = unlocked || last->isLocked();
        // The kind number has three uses: it selects the switch in effectState and canSetKind, it
        // limits cancelling and presets to one effect, and it is the tab that
        // openImageEffectWindow opens. The numbers must therefore agree in all of them.
        struct EffectMenu {
            int kind;
            const char *title, *cancel, *presets, *settings;
        };
        static const EffectMenu effects[] = {
            {0, "STR_MENU_O_DROPSHADOW", "STR_MENU_O_DROPSHADOW_CANCEL", "EffectNameDropShadow",
             "STR_MENU_O_DROPSHADOW_SETTING"},
            {1, "STR_MENU_O_KEYLINE", "STR_MENU_O_KEYLINE_CANCEL", "EffectNameKeyLine", "STR_MENU_O_KEYLINE_SETTING"},
            {2, "STR_MENU_O_COLORADJUSTMENT", "STR_MENU_O_COLORADJUSTMENT_CANCEL", "EffectNameTone",
             "STR_MENU_O_COLORADJUSTMENT_SETTING"},
            {4, "STR_MENU_O_TRANSPARENCY", "STR_MENU_O_TRANSPARENCY_CANCEL", "EffectNameInvisible",
             "STR_MENU_O_TRANSPARENCY_SETTING"},
        };
        const QVariantMap presets = KROUtilsPaths::imageEffects();
        for (const EffectMenu& e : effects) {
            // An effect that none of the objects accepts gets no submenu at all, rather than a
            // disabled one.
            if (!std::any_of(effectObjects.begin(), effectObjects.end(),
                             [&](KROObject* o) { return canSetKind(*o->imageEffect(), e.kind); }))
                continue;
            QMenu* sub = addSubmenu(*menu, e.title, qualifies && active);
            const bool on = std::any_of(effectObjects.begin(), effectObjects.end(), [&](KROObject* o) {
                return (!menuBox(o) || boxHasPicture(o)) && effectState(*o->imageEffect(), e.kind) != 0;
            });
            addItem(*sub, e.cancel, on, [this, kind = e.kind] { cancelEffectKinds({kind}); });
            // A missing preset list reads as empty, leaving just the cancel and settings items.
            // Preset names come from the data and are shown without going through the string
            // table.
            for (const QVariant& preset : presets.value(QLatin1String(e.presets)).toList()) {
                const QVariantMap dict = preset.toMap();
                QAction* item = sub->addAction(dict.value(QStringLiteral("name")).toString());
                item->setData(dict);
                // The preset is captured by value because the map it came from is local to this
                // method.
                QObject::connect(item, &QAction::triggered, item, [this, dict, kind = e.kind] {
                    if (!_pageObject->objectSelecting())
                        return;
                    _pageObject->setImageEffectWithEffectDictWithType(_pageObject->getSelectedObjectArray(), dict, kind);
                    update();
                    sendSelectedObjectInfo();
                });
            }
            addItem(*sub, e.settings, true, [this, kind = e.kind] { openImageEffectWindow(kind, true); });
        }
    }

    const AppServices* services = AppServices::instance();
    // Shown in test mode only, for a text selection or when the last object is a box with a
    // picture.
    if (services && services->isTestMode() && (kind == kObjectTypeText || boxHasPicture(last))) {
        QAction* eliminate =
            addItem(*menu, "STR_MENU_O_ELIMINATE", unlocked || (lastTakesEffects && last->isLocked()), nullptr);
        eliminate->setCheckable(true);
        eliminate->setChecked(last->isAutoEliminate());
        // Follows the same pattern as fixing and locking, with the captured former state inverted
        // for all ungrouped objects.
        QObject::connect(eliminate, &QAction::triggered, eliminate, [this, wasChecked = eliminate->isChecked()] {
            std::vector<KROObject*> objects;
            for (KROObject* o : _pageObject->getSelectedObjectArray())
                if (!_pageObject->groupObject(o))
                    objects.push_back(o);
            _pageObject->setObjectEliminateStatus(objects, std::vector<bool>(objects.size(), !wasChecked));
            sendSelectedObjectInfo();
            update();
        });
    }
    return menu;
}

// Clears the given kinds on copies and hands these to the page, so the objects' own effects are
// not written to here. The other settings of each effect are carried over in the copy.
void KRODocumentView::cancelEffectKinds(const std::vector<int>& kinds)
{
    if (!_pageObject)
        return;
    const std::vector<KROObject*> selection = _pageObject->getSelectedObjectArray();
    KROPageObject::DecorationEffects effects;
    std::vector<KROObject*> targets;
    for (KROObject* o : selection) {
        // Objects without an effect are left out of both lists, which keeps targets and effects
        // the same length and in the same order.
        if (!o->imageEffect())
            continue;
        auto copy = std::make_shared<ImageEffect>(*o->imageEffect());
        for (int kind : kinds)
            effectState(*copy, kind) = 0;
        targets.push_back(o);
        effects.push_back(copy);
    }
    _pageObject->setImageEffectWithEffects(targets, effects);
    update();
}

} // namespace lumora
