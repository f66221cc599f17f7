// The page editing view's context menus: which menu a right press opens, how it changes the
// selection first, which items each selection shows and enables, and what the items do.
#include "EditorTestSupport.h"

#include "effects/ImageEffect.h"
#include "model/album/KROAlbumObject.h"

#include <QAction>
#include <QMenu>

using namespace lumora;
using lumora::testing::EditorTest;
using lumora::testing::line;
using lumora::testing::shape;
using lumora::testing::textObject;

namespace {

// Builds a page view at a fixed scale with a book behind it, then lets each test put objects on
// the page, select them and read the resulting menu by action object name. Menus come by two
// paths: getObjectContextMenu builds one for the selection as it stands, while menuAt goes through
// menuForEvent, which may first change the selection, the tool mode or a half-drawn shape. An
// action's state reflects the moment its menu was built, so the tests ask for a new menu after a
// change. Action and submenu pointers are borrowed from the current menu and are looked up again
// whenever it is replaced.
class ContextMenu : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        shell().album = &album;
        makeView();
        // The ratio goes in before the size is calculated: calcViewSize keeps a positive ratio,
        // whereas -1 would make it fit the page to the area and change where every press lands.
        page->setScaleRatio(1);
        view->calcViewSize(true, gfx::Rect(0, 0, 400, 500));
    }
    void TearDown() override
    {
        // The shell holds the address of a fixture member, so it is cleared before that member
        // dies. The view sits inside the scroll view and goes with it, ahead of the base
        // tear-down.
        shell().album = nullptr;
        scroll.reset();
        EditorTest::TearDown();
    }
    // Draws a whole frame and drops the image, so that a press comes after the view has drawn the
    // page's current state.
    void layOut() { (void)view->renderRect(view->rect()); }
    // The page shares ownership of the object. The raw pointer handed back is good just as long as
    // the page keeps it.
    template <typename T>
    T* add(std::shared_ptr<T> o)
    {
        page->addObjectNotUpdate(o);
        return o.get();
    }
    // Selects in the order given, so the last one listed is the last selected. Each object must
    // already be on the page, since it is selected through its index.
    void select(std::initializer_list<const KROObject*> objects)
    {
        page->resetSelectedObjects();
        for (const KROObject* o : objects)
            page->selectObject(page->getObjectIndex(o), true);
        layOut();
    }
    // Takes the midpoint in layer coordinates and converts it to the view's, so {20000, 20000,
    // 20000, 20000} gives layer point (30000, 30000) before conversion. The result holds only for
    // the current scale and view size.
    QPointF centre(const KROObject& o) const
    {
        const gfx::Rect r = o.getRect();
        const gfx::Point v = page->getViewPointFromLayerPoint({r.midX(), r.midY()});
        return {v.x, v.y};
    }
    // Gives null when the view offers no menu, as happens without a book.
    std::unique_ptr<QMenu> menuAt(QPointF p, unsigned long flags = 0)
    {
        layOut();
        return view->menuForEvent(p, flags);
    }
    // Keeps menu order and leaves out separators, so whole lists can be compared. Submenu entries
    // are not included, just the action that opens the submenu.
    static QStringList names(const QMenu& menu)
    {
        QStringList list;
        for (const QAction* a : menu.actions())
            if (!a->isSeparator())
                list << a->objectName();
        return list;
    }
    // Searches one menu level and gives null when the name is absent. Triggering an action needs a
    // const_cast at the call, because the result is const.
    static const QAction* item(const QMenu& menu, const QString& name)
    {
        for (const QAction* a : menu.actions())
            if (a->objectName() == name)
                return a;
        return nullptr;
    }
    static QMenu* submenu(const QMenu& menu, const QString& name)
    {
        const QAction* a = item(menu, name);
        return a ? a->menu() : nullptr;
    }

    KROAlbumObject album;
};

TEST_F(ContextMenu, ItemsAndEnablingFollowTheSelection)
{
    auto* text = add(textObject("Hello", {20000, 20000}));
    auto* lockedText = add(textObject("Locked", {20000, 60000}));
    lockedText->setLocked(true);
    auto* pictured = add(box({80000, 20000, 40000, 40000}, false, picture("p.png")));
    auto* rect = add(shape({80000, 100000, 20000, 20000}));
    auto* l1 = add(line({20000, 150000}, {60000, 160000}));
    auto* l2 = add(line({20000, 180000}, {60000, 190000}));

    struct Case {
        const char* what;
        std::vector<const KROObject*> selection;
        // Present and absent test membership alone; enabled and disabled also require the item to
        // exist. An empty list checks nothing. Deleting shows how the selection matters: the item
        // is missing for an image box alone, back when a shape is selected with it, and shown but
        // disabled for a locked text.
        QStringList present, absent, enabled, disabled;
    } cases[] = {
        {"a text", {text},
         {"STR_MENU_O_DEL", "STR_MENU_O_OBJ_LOCK", "STR_MENU_O_ROTATION_INVERSION", "STR_MENU_O_GROUP", "STR_MENU_O_ORDER"},
         {"STR_MENU_O_CANCEL_STENCIL", "STR_MENU_O_CANCEL_EFFECT", "STR_MENU_O_FIXED_BOX", "STR_MENU_O_PASTE_DECORATION"},
         {"STR_MENU_O_COPY", "STR_MENU_O_CUT", "STR_MENU_O_DEL", "STR_MENU_O_OBJ_LOCK"},
         {"STR_MENU_O_PASTE", "STR_MENU_O_GROUP"}},
        {"a locked text", {lockedText}, {"STR_MENU_O_DEL"}, {}, {"STR_MENU_O_COPY"},
         {"STR_MENU_O_CUT", "STR_MENU_O_DEL"}},
        {"an image box", {pictured},
         {"STR_MENU_O_FIXED_BOX", "STR_MENU_O_PASTE_DECORATION", "STR_MENU_O_CANCEL_STENCIL", "STR_MENU_O_CANCEL_EFFECT",
          "STR_MENU_O_OBJ_LOCK"},
         {"STR_MENU_O_DEL"}, {"STR_MENU_O_FIXED_BOX", "STR_MENU_O_OBJ_LOCK"},
         {"STR_MENU_O_CANCEL_STENCIL", "STR_MENU_O_PASTE_DECORATION"}},
        {"a mixed selection with an image box", {rect, pictured}, {"STR_MENU_O_DEL"},
         {"STR_MENU_O_OBJ_LOCK", "STR_MENU_O_FIXED_BOX"}, {}, {}},
        {"a mixed selection without an image box", {text, rect}, {"STR_MENU_O_OBJ_LOCK"}, {}, {"STR_MENU_O_GROUP"},
         {}},
        {"lines", {l1, l2}, {"STR_MENU_O_DEL", "STR_MENU_O_GROUP"}, {"STR_MENU_O_ROTATION_INVERSION"},
         {"STR_MENU_O_GROUP"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page->resetSelectedObjects();
        for (const KROObject* o : c.selection)
            page->selectObject(page->getObjectIndex(o), true);
        // Asked for directly rather than by a press, so the selection under test cannot be altered
        // on the way.
        std::unique_ptr<QMenu> menu = view->getObjectContextMenu({});
        ASSERT_TRUE(menu);
        const QStringList shown = names(*menu);
        for (const QString& n : c.present)
            EXPECT_TRUE(shown.contains(n)) << n.toStdString();
        for (const QString& n : c.absent)
            EXPECT_FALSE(shown.contains(n)) << n.toStdString();
        for (const QString& n : c.enabled) {
            // The item is asserted before it is dereferenced, as a missing name gives null.
            ASSERT_TRUE(item(*menu, n)) << n.toStdString();
            EXPECT_TRUE(item(*menu, n)->isEnabled()) << n.toStdString();
        }
        for (const QString& n : c.disabled) {
            ASSERT_TRUE(item(*menu, n)) << n.toStdString();
            EXPECT_FALSE(item(*menu, n)->isEnabled()) << n.toStdString();
        }
    }

    // Copied objects enable Paste.
    select({text});
    // Copying waits until after the table, whose first case expects Paste to be disabled.
    view->copy();
    EXPECT_TRUE(item(*view->getObjectContextMenu({}), "STR_MENU_O_PASTE")->isEnabled());
}

TEST_F(ContextMenu, ARightPressChoosesTheMenuAndTheSelectionFirst)
{
    auto* a = add(shape({20000, 20000, 20000, 20000}));
    auto* b = add(shape({60000, 20000, 20000, 20000}));
    auto* c = add(shape({100000, 20000, 20000, 20000}));

    // An unselected object inside a multiple selection replaces it.
    select({a, b});
    auto menu = menuAt(centre(*c));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(names(*menu).contains("STR_MENU_O_COPY"));
    EXPECT_EQ(page->getSelectedObjectArray(), std::vector<KROObject*>({c}));

    // A selected one keeps the selection and becomes the last.
    select({a, b});
    menu = menuAt(centre(*a));
    EXPECT_EQ(page->getSelectedObjectArray(), std::vector<KROObject*>({b, a}));

    // Empty page area: the selection goes, the page-base menu comes.
    menu = menuAt(QPointF(380, 480));
    ASSERT_TRUE(menu);
    EXPECT_FALSE(page->objectSelecting());
    EXPECT_EQ(names(*menu), QStringList({"STR_MENU_P_EXPORT_PAGEDATA", "STR_MENU_P_REPRACE_PAGEDATA", "STR_MENU_O_PASTE",
                                         "STR_MENU_WB_CANCEL_SHAPE"}));
    EXPECT_FALSE(item(*menu, "STR_MENU_WB_CANCEL_SHAPE")->isEnabled());
    page->setBoard(picture("board.png"));
    EXPECT_TRUE(item(*menuAt(QPointF(380, 480)), "STR_MENU_WB_CANCEL_SHAPE")->isEnabled());

    // Without a book there is no menu.
    shell().album = nullptr;
    // The press is on an object that gave a menu earlier, so the missing book is what makes the
    // result null.
    EXPECT_FALSE(menuAt(centre(*a)));
}

TEST_F(ContextMenu, ALockedObjectUnderASelectedOneOffersTheSelectedOnesMenu)
{
    auto* top = add(shape({20000, 20000, 60000, 60000}));
    // Lies wholly within the larger shape, so its centre, layer point (40000, 40000), is inside
    // both.
    auto* locked = add(shape({30000, 30000, 20000, 20000}));
    locked->setLocked(true);
    // The locked one lies above in the order, the selected unlocked one below it.
    page->moveObjectToFrontEnd({locked});
    select({top});
    // Confirms that the locked object is the one hit; otherwise the press could reach the selected
    // one directly and prove nothing.
    ASSERT_EQ(page->objectHitTest({centre(*locked).x(), centre(*locked).y()}), locked);
    auto menu = menuAt(centre(*locked));
    ASSERT_TRUE(menu);
    EXPECT_EQ(page->getLastSelectObject(), top);
    // Cut is disabled for a locked object, so finding it enabled shows the menu belongs to the
    // selected one.
    EXPECT_TRUE(item(*menu, "STR_MENU_O_CUT")->isEnabled());
}

TEST_F(ContextMenu, ARightPressWhileDrawingAShapeDiscardsItAndSelects)
{
    shell().toolMode = 7;
    page->createShapeObject({30, 30}, {{"AppMenuObjType", 3}});
    ASSERT_TRUE(page->tempShapeObject());
    // The menu itself is dropped; what counts is what the press does to the unfinished shape and
    // the tool mode.
    menuAt(QPointF(380, 480));
    EXPECT_FALSE(page->tempShapeObject());
    EXPECT_EQ(shell().toolMode, 2);
}

TEST_F(ContextMenu, EffectSubmenusHoldCancelPresetsAndSettings)
{
    auto* pictured = add(box({80000, 20000, 40000, 40000}, false, picture("p.png")));
    select({pictured});
    std::unique_ptr<QMenu> menu = view->getObjectContextMenu({});
    ASSERT_TRUE(menu);
    QMenu* shadow = submenu(*menu, "STR_MENU_O_DROPSHADOW");
    ASSERT_TRUE(shadow);
    const QStringList items = names(*shadow);
    // Two entries at least, so that front and back exist and are different items.
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items.front(), "STR_MENU_O_DROPSHADOW_CANCEL");
    EXPECT_EQ(items.back(), "STR_MENU_O_DROPSHADOW_SETTING");
    EXPECT_FALSE(item(*shadow, "STR_MENU_O_DROPSHADOW_CANCEL")->isEnabled()) << "no shadow on yet";

    // With a shadow on, its cancel item removes it as one undo step.
    ImageEffect on(*pictured->imageEffect());
    on.isEnableDropShadow = 1;
    page->setImageEffectWithEffects({pictured}, {std::make_shared<const ImageEffect>(on)});
    // Closes this step before the cancel begins. Were both in one step, the undo below would take
    // the shadow off too and the flag would read 0, not 1.
    endUserAction();
    menu = view->getObjectContextMenu({});
    QAction* cancel = const_cast<QAction*>(item(*submenu(*menu, "STR_MENU_O_DROPSHADOW"), "STR_MENU_O_DROPSHADOW_CANCEL"));
    ASSERT_TRUE(cancel->isEnabled());
    cancel->trigger();
    endUserAction();
    EXPECT_EQ(pictured->imageEffect()->isEnableDropShadow, 0);
    view->undo();
    EXPECT_EQ(pictured->imageEffect()->isEnableDropShadow, 1);
}

TEST_F(ContextMenu, ObjectActionsLockRotateAndGroup)
{
    auto* a = add(shape({20000, 20000, 20000, 20000}));
    auto* b = add(shape({60000, 20000, 20000, 20000}));
    select({a});
    std::unique_ptr<QMenu> menu = view->getObjectContextMenu({});
    const_cast<QAction*>(item(*submenu(*menu, "STR_MENU_O_ROTATION_INVERSION"), "STR_MENU_O_ROTATION_R90"))->trigger();
    endUserAction();
    EXPECT_NEAR(a->rotateDegree(), 90, 1e-6);

    menu = view->getObjectContextMenu({});
    QAction* lock = const_cast<QAction*>(item(*menu, "STR_MENU_O_OBJ_LOCK"));
    EXPECT_FALSE(lock->isChecked());
    lock->trigger();
    endUserAction();
    EXPECT_TRUE(a->isLocked());
    menu = view->getObjectContextMenu({});
    EXPECT_TRUE(item(*menu, "STR_MENU_O_OBJ_LOCK")->isChecked());
    // The same item works both ways: triggered while ticked, it unlocks.
    const_cast<QAction*>(item(*menu, "STR_MENU_O_OBJ_LOCK"))->trigger();
    endUserAction();
    EXPECT_FALSE(a->isLocked());

    select({a, b});
    menu = view->getObjectContextMenu({});
    QMenu* grouping = submenu(*menu, "STR_MENU_O_GROUP");
    ASSERT_TRUE(grouping);
    EXPECT_FALSE(item(*grouping, "STR_MENU_O_GROUP_CLEAN")->isEnabled());
    // The name STR_MENU_O_GROUP is used twice, for the action opening the submenu and for the
    // command inside it, so the menu searched decides which one is found.
    const_cast<QAction*>(item(*grouping, "STR_MENU_O_GROUP"))->trigger();
    endUserAction();
    // Checked first because two ungrouped objects would both give null and pass the comparison
    // that follows.
    ASSERT_TRUE(page->groupObject(a));
    EXPECT_EQ(page->groupObject(a), page->groupObject(b));
    menu = view->getObjectContextMenu({});
    grouping = submenu(*menu, "STR_MENU_O_GROUP");
    ASSERT_TRUE(item(*grouping, "STR_MENU_O_GROUP_CLEAN")->isEnabled());
    const_cast<QAction*>(item(*grouping, "STR_MENU_O_GROUP_CLEAN"))->trigger();
    EXPECT_FALSE(page->groupObject(a));
}

TEST_F(ContextMenu, GuideLinesAreMovedAndRemoved)
{
    UserDefaults::standard().setObject("DocumentWindowSetting",
                                       QVariantMap{{"DocumentWindowVisibleGuide", true}, {"DocumentWindowRulerUnit", 1}});
    // Reads the settings stored just above, so it must follow them. Guides have to be showing, as
    // hidden ones cannot be picked up.
    view->applyDocumentWindowSetting();
    page->addGuideLineH(50000);
    // Any point along the guide would do; its height of 50000 is what puts the press on the line.
    const gfx::Point at = page->getViewPointFromLayerPoint({30000, 50000});
    std::unique_ptr<QMenu> menu = menuAt(QPointF(at.x, at.y));
    ASSERT_TRUE(menu);
    ASSERT_EQ(names(*menu), QStringList({"STR_MENU_O_GUIDELINE_MOVE", "STR_MENU_O_GUIDELINE_REMOVE"}));

    QString proposed;
    // Takes the place of the entry window: the text arrives through the pointer, is overwritten
    // with the new position, and 1 is returned for the move to go ahead.
    shell().enterWindow = [&](const QString&, QString* value) {
        proposed = *value;
        *value = QStringLiteral("12mm");
        return 1;
    };
    const_cast<QAction*>(item(*menu, "STR_MENU_O_GUIDELINE_MOVE"))->trigger();
    // The entered length counts from the page's origin point, not its top edge, at 1000 layer
    // units to the millimetre: 12mm becomes 12000.
    EXPECT_NEAR(page->guideLineHAt(0), page->originPoint().y + 12000, 1);
    // This item comes from the menu built before the move, and it still removes the guide from its
    // new position.
    const_cast<QAction*>(item(*menu, "STR_MENU_O_GUIDELINE_REMOVE"))->trigger();
    EXPECT_EQ(page->guideLineHCount(), 0);
}

} // namespace
