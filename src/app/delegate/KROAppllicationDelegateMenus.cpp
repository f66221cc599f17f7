// The menu bar: items found by tag, their titles, actions and test-mode visibility, the zoom
// submenu, the recent books, the validation of every item and the commands.
#include "app/delegate/KROAppllicationDelegate.h"
#include "services/KROConfigurationData.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "app/preferences/LORConfigurationController.h"
#include "app/service/KROUpdateWindowController.h"
#include "app/windows/KROAboutPanelController.h"
#include "editor/KRODocumentView.h"
#include "editor/KROEditorRules.h"
#include "foundation/extensions/FileManagerExtensions.h"
#include "foundation/extensions/StringExtensions.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "project/dialogs/KROProjectPropertyPanelController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lumora {

namespace {

// Each command item carries its action string under the first name. performMenuAction and
// validateMenuItem work from that string and not from the item's title, which is translated and
// may change.
const char* const kMenuActionProperty = "lumoraAction";
const char* const kMenuTagProperty = "lumoraMenuTag";

QString menuText(const char* key) { return localizedString(QLatin1String(key)); }

// Read anew at each call, so a mark drawn right after storeDocumentWindowSetting shows the new
// value.
QVariantMap documentWindowSetting() { return UserDefaults::standard().dictionary(QStringLiteral("DocumentWindowSetting")); }

// The settings are kept as one dictionary under one key, so a change reads the whole map, alters
// one entry and writes the map back. Storing a map with just the new entry would lose the others.
void storeDocumentWindowSetting(const QString& key, const QVariant& value)
{
    QVariantMap setting = documentWindowSetting();
    setting.insert(key, value);
    UserDefaults::standard().setObject(QStringLiteral("DocumentWindowSetting"), setting);
    UserDefaults::standard().synchronize();
}

struct MenuTitle {
    int tag;
    const char* key;
};
// The order here is the order on the bar. The tags must match the cases in menuItemEntries, where
// an unknown tag gives an empty menu; 5 is not in use. The null key of tag 0 makes buildMainMenu
// take the application's name as the title.
const MenuTitle kTopMenus[] = {{0, nullptr},
                               {1, "STR_MENU_M_FILE"},
                               {2, "STR_MENU_M_EDIT"},
                               {3, "STR_MENU_M_SHOW"},
                               {4, "STR_MENU_M_TOOL"},
                               {6, "STR_MENU_M_HELP"}};

// One shipped file over the user's: copied beside it and renamed in, so a failed copy leaves the
// user's file as it was.
bool copyPresetFileOver(const QString& source, const QString& target)
{
    // The staging file lies in the target's own folder, "a.xml.preset-copy" beside "a.xml", so the
    // rename stays within one file system and needs no second copy.
    const QString staging = target + QStringLiteral(".preset-copy");
    // QFile::copy refuses to overwrite, so a staging file left by an interrupted run would
    // otherwise make each later copy fail.
    QFile::remove(staging);
    if (!QFile::copy(source, staging))
        return false;
    // std::rename is used because on POSIX systems it replaces an existing target in one step,
    // while QFile::rename fails when the target exists.
    if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(staging);
        return false;
    }
    return true;
}

// The keys a desktop user expects, shown in the menus.
QList<QKeySequence> menuShortcuts(const QString& action)
{
    // The keys are the action strings of menuItemEntries and zoomMenuEntries, so a string renamed
    // there has to be renamed here too, or its item loses its shortcut without any error. An
    // action not listed gets an empty list, which means no shortcut.
    static const QMap<QString, QList<QKeySequence>> keys{
        {QStringLiteral("createNewProject:"), {QKeySequence(Qt::CTRL | Qt::Key_N)}},
        {QStringLiteral("openProject:"), {QKeySequence(Qt::CTRL | Qt::Key_O)}},
        {QStringLiteral("saveProject:"), {QKeySequence(Qt::CTRL | Qt::Key_S)}},
        {QStringLiteral("saveProjectAsOtherName:"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}},
        {QStringLiteral("closeProject:"), {QKeySequence(Qt::CTRL | Qt::Key_W)}},
        {QStringLiteral("terminate:"), {QKeySequence(Qt::CTRL | Qt::Key_Q)}},
        {QStringLiteral("undo:"), {QKeySequence(Qt::CTRL | Qt::Key_Z)}},
        {QStringLiteral("redo:"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}},
        {QStringLiteral("cut:"), {QKeySequence(Qt::CTRL | Qt::Key_X)}},
        {QStringLiteral("copy:"), {QKeySequence(Qt::CTRL | Qt::Key_C)}},
        {QStringLiteral("paste:"), {QKeySequence(Qt::CTRL | Qt::Key_V)}},
        {QStringLiteral("selectAll:"), {QKeySequence(Qt::CTRL | Qt::Key_A)}},
        {QStringLiteral("delete:"), {QKeySequence(Qt::Key_Delete)}},
        {QStringLiteral("openPreferneces:"), {QKeySequence(Qt::CTRL | Qt::Key_Comma)}},
        // Plus sits on the equals key of most keyboards.
        {QStringLiteral("zoomIn:"), {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}},
        {QStringLiteral("zoomOut:"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)}},
        {QStringLiteral("magFit:"), {QKeySequence(Qt::CTRL | Qt::Key_0)}},
    };
    return keys.value(action);
}

// Other is the answer for any string that is not an edit command. Both validateMenuItem and
// performMenuAction use it to decide whether the page view or the delegate's own rules are in
// charge.
KROEditorRules::EditAction editActionOf(const QString& action)
{
    using A = KROEditorRules::EditAction;
    static const QMap<QString, A> actions{{QStringLiteral("undo:"), A::Undo},
                                          {QStringLiteral("redo:"), A::Redo},
                                          {QStringLiteral("copy:"), A::Copy},
                                          {QStringLiteral("cut:"), A::Cut},
                                          {QStringLiteral("paste:"), A::Paste},
                                          {QStringLiteral("pasteImageEffectOnly:"), A::PasteImageEffectOnly},
                                          {QStringLiteral("delete:"), A::Delete},
                                          {QStringLiteral("selectAll:"), A::SelectAll}};
    return actions.value(action, A::Other);
}

void performEditAction(KRODocumentView* view, KROEditorRules::EditAction edit)
{
    // A key reaches here without its menu opening: the view's rules decide once more.
    if (!view || !view->getPageObject() || !view->validateMenuItem(edit))
        return;
    using A = KROEditorRules::EditAction;
    // The actions go straight to the view. Undo and redo are its own as well, so the delegate
    // keeps no history of edits.
    switch (edit) {
    case A::Undo:
        view->undo();
        break;
    case A::Redo:
        view->redo();
        break;
    case A::Copy:
        view->copy();
        break;
    case A::Cut:
        view->cut();
        break;
    case A::Paste:
        // The application menu's Paste item (tag 4) pastes at the book's copy offset.
        view->paste(4);
        break;
    case A::PasteImageEffectOnly:
        view->pasteImageEffectOnly();
        break;
    case A::Delete:
        view->deleteAction();
        break;
    case A::SelectAll:
        view->selectAll();
        break;
    // performMenuAction handles Other in its own chain and does not send it here.
    case A::Other:
        break;
    }
}

// Brings the items' enabled states up to date before a key is matched against their shortcuts,
// so a key does what its item would do now (nothing, while a text is edited in place).
class ShortcutValidator : public QObject {
public:
    // The delegate is borrowed and must outlive the filter. The parent owns the filter;
    // buildMainMenu passes the menu bar, so the two go together.
    ShortcutValidator(KROAppllicationDelegate* delegate, QObject* parent) : QObject(parent), delegate_(delegate) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends ShortcutOverride before it looks for a matching shortcut, which is the last
        // moment at which an item's enabled state can still decide about the key. The flag keeps a
        // second such event, sent while the items are being validated, from starting the walk
        // again.
        if (event->type() == QEvent::ShortcutOverride && !validating_) {
            validating_ = true;
            delegate_->validateAllMenuItems();
            validating_ = false;
        }
        // The base class returns false, so the event goes on to its receiver; the filter brings
        // the items up to date and swallows nothing.
        return QObject::eventFilter(watched, event);
    }

private:
    KROAppllicationDelegate* delegate_;
    bool validating_ = false;
};

// The page view's zoom step, as its own Ctrl+plus and Ctrl+minus keys take it.
constexpr float kZoomStep = 0.2f;
// The two limits are the 0.15 and 4.0 of zoomInputValue, so stepping and typing reach the same
// range, 15% to 400%. A change to one place needs the same change in the other.
constexpr float kZoomMin = 0.15f;
constexpr float kZoomMax = 4.0f;

} // namespace

// An entry holds tag, title key, action and the test-mode flag; a null action makes a separator.
// The position in a table gives the place in the menu, while the tag is just an identity: in the
// File menu tag 10 stands between 3 and 4. Tags have to be unique within a menu because menuItem()
// returns the first match. The tables are static, so the returned reference stays valid.
const std::vector<KROAppllicationDelegate::MenuItemEntry>& KROAppllicationDelegate::menuItemEntries(int menuTag)
{
    static const std::vector<MenuItemEntry> application{{0, "STR_MENU_M_ABOUT", "showAbout:", false},
                                                       {1, "STR_MENU_M_PREFERENCES", "openPreferneces:", false},
                                                       {6, "STR_MENU_M_EXIT", "terminate:", false}};
    // Close, Save as template, Check for Updates, the page exports and replacements and the box
    // layout are placed by this application's layout.
    static const std::vector<MenuItemEntry> file{{0, "STR_MENU_M_HOME", "home:", false},
                                                {1, "STR_MENU_M_NEW", "createNewProject:", false},
                                                {2, "STR_MENU_M_CREATE_TEMPLATE", "openTemplate:", false},
                                                {3, "STR_MENU_M_OPEN", "openProject:", false},
                                                {10, "STR_MENU_M_CLOSE", "closeProject:", false},
                                                {4, "STR_MENU_M_SAVE", "saveProject:", false},
                                                {5, "STR_MENU_M_SAVE_AS", "saveProjectAsOtherName:", false},
                                                {11, "STR_MENU_M_SAVE_TEMPLATE", "saveTemplateProject:", false},
                                                {12, "STR_MENU_M_CHECK_UPDATE", "checkUpdate:", false},
                                                {13, "STR_MENU_P_EXPORT_PAGEDATA", "exportAsData:", false},
                                                {14, "STR_MENU_P_REPRACE_PAGEDATA", "replaceByData:", false},
                                                {15, "STR_MENU_P_EXPORT_JPEG", "exportAsJPEG:", false},
                                                {16, "STR_MENU_P_REPRACE_JPEG", "replaceByJPEG:", false},
                                                {17, "STR_MENU_M_SAVE_BOX", "saveAsBox:", false},
                                                {7, "STR_MENU_M_PROPERTY", "openBookProperty:", false}};
    // Each action here also has its entry in editActionOf. One missing there would fall through to
    // menuActionEnabled, which does not know it, and stay disabled.
    static const std::vector<MenuItemEntry> edit{{0, "STR_MENU_M_UNDO", "undo:", false},
                                                {1, "STR_MENU_M_REDO", "redo:", false},
                                                {2, "STR_MENU_M_CUT", "cut:", false},
                                                {3, "STR_MENU_M_COPY", "copy:", false},
                                                {4, "STR_MENU_M_PASTE", "paste:", false},
                                                {5, "STR_MENU_M_EFFECT_PASTE", "pasteImageEffectOnly:", false},
                                                {6, "STR_MENU_M_DELL", "delete:", false},
                                                {7, "STR_MENU_M_SELECT_ALL", "selectAll:", false}};
    // The separator carries the test-mode flag like the two marks below it, so it disappears with
    // them. magRatio: is no command of its own: buildMainMenu hangs the zoom submenu on it.
    static const std::vector<MenuItemEntry> show{{0, "STR_MENU_M_RULER", "showRuler:", false},
                                                {1, "STR_MENU_M_GUIDE", "showGuideLine:", false},
                                                {2, "STR_MENU_M_RATE", "magRatio:", false},
                                                {3, nullptr, nullptr, true},
                                                {4, "STR_MENU_M_ELIMARK_TXT", "markEliminateTxt:", true},
                                                {5, "STR_MENU_M_ELIMARK_IMG", "markEliminateImg:", true},
                                                {20, "STR_MENU_M_ZOOM_IN", "zoomIn:", false},
                                                {21, "STR_MENU_M_ZOOM_OUT", "zoomOut:", false}};
    // The separators here are for test mode too, so a user outside it sees the remaining commands
    // in one run without stray lines.
    static const std::vector<MenuItemEntry> tool{{0, "STR_MENU_M_EXJPEG_NOTFINISH", "exportAllPageAsJPEG:", true},
                                                {1, "STR_MENU_M_EXJPEG_FINISH", "exportAllFinishPageAsJPEG:", true},
                                                {2, nullptr, nullptr, true},
                                                {3, "STR_MENU_M_EXPDF", "exportPdf:", true},
                                                {4, "STR_MENU_M_EXPDF_ELIMINATE", "exportPdfShowEliminate:", true},
                                                {5, nullptr, nullptr, true},
                                                {6, "STR_MENU_M_PREVIRE", "preview:", false},
                                                {7, "STR_MENU_M_EXPREV_ELIMINATE", "exportPreviewShowEliminate:", true},
                                                {8, nullptr, nullptr, true},
                                                {9, "STR_MENU_M_ORDER", "order:", false},
                                                {11, "STR_MENU_M_BOOK_CONVERT", "convertBookType:", false},
                                                {12, "STR_MATERIAL_MENU_UPDATE", "updateMaterial:", false},
                                                {13, "STR_MENU_GUIDELINE_FIXEDBOX", "checkGuideLineAndFixedBox:", true},
                                                {14, "STR_MENU_EXPORT_TEXTINFO", "exportTextInfo:", true},
                                                {15, nullptr, nullptr, true},
                                                {16, "STR_MENU_M_EXTHUMBJPEG", "exportAllPageAsThumbnailJPEG:", true},
                                                {17, "STR_MENU_M_CONFIRMATION_PDF", "saveConfirmationPdf:", false},
                                                {18, "STR_MENU_M_REPLACE_ALL_JPEG", "replaceAllPageByJPEG:", true}};
    static const std::vector<MenuItemEntry> help{{0, "STR_MENU_M_ONLINE_HELP", "showOnlineHelp:", false},
                                                {1, "STR_MENU_M_GLOBALSITE", "showVuzovorozGlobalSite:", false}};
    // A static empty table lets the default case return a reference like the others do.
    static const std::vector<MenuItemEntry> none;
    switch (menuTag) {
    case 0:
        return application;
    case 1:
        return file;
    case 2:
        return edit;
    case 3:
        return show;
    case 4:
        return tool;
    case 6:
        return help;
    default:
        return none;
    }
}

// Turns the ZOOMLEVEL settings into pairs of title and action. LEVELCNT "3" with LEVEL0 "50",
// LEVEL1 "-1" and LEVEL2 "0" gives "50%", the fit entry and the input entry, in that order.
QList<QPair<QString, QString>> KROAppllicationDelegate::zoomMenuEntries(const QVariantMap& systemSettings)
{
    QList<QPair<QString, QString>> entries;
    const QVariantMap zoom = systemSettings.value(QStringLiteral("ZOOMLEVEL")).toMap();
    const qint64 count = StringExtensions::intValue(zoom.value(QStringLiteral("LEVELCNT")).toString());
    for (qint64 i = 0; i < count; ++i) {
        const QString value = zoom.value(QStringLiteral("LEVEL%1").arg(i)).toString();
        // The values are compared as text. For a plain percentage the title is more than a label:
        // validateMenuItem and performMenuAction cut off the percent sign and read the number back
        // from it, so its form must stay number plus sign.
        if (value == QLatin1String("-1"))
            entries.append({menuText("STR_MENU_M_RATE_FIT"), QStringLiteral("magFit:")});
        else if (value == QLatin1String("0"))
            entries.append({menuText("STR_MENU_M_RATE_INPUT"), QStringLiteral("magInput:")});
        else
            entries.append({value + QLatin1Char('%'), QStringLiteral("selectScaleMenuItem:")});
    }
    // A count of zero or less leaves the loop unrun; fit and input then stand in, so the submenu
    // is not empty.
    if (count <= 0)
        entries = {{menuText("STR_MENU_M_RATE_FIT"), QStringLiteral("magFit:")},
                   {menuText("STR_MENU_M_RATE_INPUT"), QStringLiteral("magInput:")}};
    return entries;
}

// Lays the shipped folder over the user's one: files directly in it and files one folder below. A
// file of the same name is replaced, and what the user has under other names stays. The result is
// true when each copy and the final change of modes succeeded.
bool KROAppllicationDelegate::replacePreset(const QString& userFolder, const QString& originalFolder)
{
    const QDir shipped(originalFolder);
    // Tested before anything is written, so a missing source leaves the user's folder untouched.
    if (!shipped.exists())
        return false;
    // mkdir makes a single level, so the parent of the user's folder must already exist.
    if (!QFileInfo(userFolder).isDir() && !QDir().mkdir(userFolder))
        return false;
    // A failure is remembered here and the loop goes on, so one bad file does not keep the rest
    // from being restored.
    bool ok = true;
    const QDir user(userFolder);
    // Hidden entries are asked for by flag because Qt leaves them out otherwise. The "." and ".."
    // entries must stay out, or the loop would treat the folder itself and its parent as presets.
    const QFileInfoList entries = shipped.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // Links are neither followed nor copied, here and in the inner loop.
        if (entry.isSymLink())
            continue;
        const QString target = user.filePath(entry.fileName());
        if (entry.isDir()) {
            // A plain file that stands where a folder belongs would make mkdir fail, so it is
            // removed first.
            if (QFileInfo(target).exists() && !QFileInfo(target).isDir())
                QFile::remove(target);
            // When the folder can't be made its files are skipped, and the loop goes on with the
            // next entry.
            if (!QFileInfo(target).isDir() && !QDir().mkdir(target)) {
                ok = false;
                continue;
            }
            const QFileInfoList files = QDir(entry.filePath()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
            for (const QFileInfo& file : files) {
                // The copy stands to the left of "&& ok" on purpose: the other way round, the
                // first failure would short-circuit each copy after it.
                if (!file.isSymLink())
                    ok = copyPresetFileOver(file.filePath(), QDir(target).filePath(file.fileName())) && ok;
            }
        } else {
            // A rename can't put a file in the place of a folder, so a folder under the file's
            // name goes first.
            if (QFileInfo(target).isDir())
                ok = FileManagerExtensions::removeItemAtPath(target, true) && ok;
            ok = copyPresetFileOver(entry.filePath(), target) && ok;
        }
    }
    // The modes are set even after a failed copy, and for the whole user folder: 0755 lets others
    // enter folders, 0644 lets them read files, and only the owner may write.
    const bool modes = FileManagerExtensions::changeDirAttributesByRecursive(FileAttributes{0755u}, FileAttributes{0644u}, userFolder);
    return ok && modes;
}

// Fills the bar from kTopMenus and menuItemEntries. Triggering an item leads to performMenuAction,
// and opening a menu leads to validateMenuItem for its items. testMode_ and systemSetting_ must be
// set before the call, since the items' visibility and the zoom levels are read here once. The
// delegate must outlive the items, whose handlers capture it.
void KROAppllicationDelegate::buildMainMenu(QMenuBar* bar)
{
    menuBar_ = bar;
    bar->clear();
    // Installed on the application and not on the bar, because the key event goes to whichever
    // widget has the focus.
    QCoreApplication::instance()->installEventFilter(new ShortcutValidator(this, bar));
    for (const MenuTitle& top : kTopMenus) {
        QMenu* menu = bar->addMenu(top.key ? menuText(top.key) : QCoreApplication::applicationName());
        // The tag sits on the menu's own action, because menuItem() walks the bar's actions and
        // compares their data.
        menu->menuAction()->setData(top.tag);
        menu->setProperty(kMenuTagProperty, top.tag);
        for (const MenuItemEntry& entry : menuItemEntries(top.tag)) {
            QAction* item = nullptr;
            if (!entry.action) {
                item = menu->addSeparator();
            } else {
                item = menu->addAction(menuText(entry.titleKey));
                item->setProperty(kMenuActionProperty, QLatin1String(entry.action));
                // The handler reads the action string when it runs and not when it is connected,
                // so the property on the item is what counts. Capturing the item is sound because
                // it is the sender.
                QObject::connect(item, &QAction::triggered, [this, item] {
                    performMenuAction(item->property(kMenuActionProperty).toString(), item);
                });
            }
            item->setData(entry.tag);
            // Test-mode items are made in any case and just hidden. Outside test mode menuItem(4,
            // 3) still finds the PDF export.
            item->setVisible(!entry.testModeOnly || testMode_);
            if (entry.action)
                item->setShortcuts(menuShortcuts(QLatin1String(entry.action)));
            // Separators have no action; the empty string matches none of the comparisons below.
            const QString action = QLatin1String(entry.action ? entry.action : "");
            // These four show a stored setting as a mark. They have to be checkable, since
            // performMenuAction works out the state before the click from the mark that Qt has
            // just flipped.
            if (action == QLatin1String("showRuler:") || action == QLatin1String("showGuideLine:") ||
                action == QLatin1String("markEliminateTxt:") || action == QLatin1String("markEliminateImg:"))
                item->setCheckable(true);
            if (action == QLatin1String("magRatio:")) {
                // The submenu gets the outer menu as its parent because QAction::setMenu does not
                // take ownership.
                QMenu* zoom = new QMenu(menu);
                for (const auto& [title, zoomAction] : zoomMenuEntries(systemSetting_)) {
                    QAction* entry = zoom->addAction(title);
                    entry->setProperty(kMenuActionProperty, zoomAction);
                    // The input entry opens a dialog and stands for no fixed ratio, so it has no
                    // mark.
                    entry->setCheckable(zoomAction != QLatin1String("magInput:"));
                    entry->setShortcuts(menuShortcuts(zoomAction));
                    QObject::connect(entry, &QAction::triggered, [this, entry] {
                        performMenuAction(entry->property(kMenuActionProperty).toString(), entry);
                    });
                }
                // The outer menu's handler reaches just its direct items, so the submenu validates
                // its own entries when it opens.
                QObject::connect(zoom, &QMenu::aboutToShow, [this, zoom] {
                    for (QAction* entry : zoom->actions())
                        validateMenuItem(entry);
                });
                item->setMenu(zoom);
            }
        }
        QObject::connect(menu, &QMenu::aboutToShow, [this, menu] {
            // actions() returns a list of its own, so the loop survives rebuildRecentBooks
            // removing and adding items of this very menu when it reaches the book property item.
            for (QAction* item : menu->actions())
                if (!item->isSeparator())
                    validateMenuItem(item);
        });
    }
}

// The second bar gets the same QAction objects and not copies, so titles, marks and enabled states
// are shared and one validation serves both. The menus still belong to the first bar, which has to
// outlive the sharing. A missing bar on either side makes this do nothing.
void KROAppllicationDelegate::shareMainMenu(QMenuBar* bar) const
{
    if (!menuBar_ || !bar)
        return;
    for (QAction* top : menuBar_->actions())
        if (top->menu())
            bar->addAction(top);
}

QAction* KROAppllicationDelegate::menuItem(int menuTag, int itemTag) const
{
    if (!menuBar_)
        return nullptr;
    for (QAction* top : menuBar_->actions()) {
        if (!top->menu() || top->data().toInt() != menuTag)
            continue;
        // The validity test matters for tag 0: an item without data, such as a recent book's line,
        // would also read as 0 from toInt(). Null is the answer when the bar, the menu or the item
        // is not there.
        for (QAction* item : top->menu()->actions())
            if (item->data().isValid() && item->data().toInt() == itemTag)
                return item;
    }
    return nullptr;
}

// Takes one snapshot of what the rules ask about, so menuActionEnabled needs no access to windows
// or hooks.
KROAppllicationDelegate::MenuState KROAppllicationDelegate::menuState() const
{
    MenuState state;
    // The hooks are optional: an unset one counts as "no", here for a modal window and below for
    // text editing and the product window.
    state.modal = hooks_.isModalRunning && hooks_.isModalRunning();
    state.editingText = docHooks_.isTextEditing && docHooks_.isTextEditing();
    state.book = album_ != nullptr;
    state.edited = editedFlag();
    state.productWindow = productSelectionOpen_;
    state.productWindowAtTop = docHooks_.isProductSelectionAtTop && docHooks_.isProductSelectionAtTop();
    state.keyWindow = QApplication::activeWindow() != nullptr || (mainWindowCtrl_ && mainWindowCtrl_->isVisible());
    state.pageShown = mainWindowCtrl_ && mainWindowCtrl_->pageObject();
    return state;
}

// Decides from the action and the state it is given, and changes nothing. The strings are grouped
// by what they need, and the first group that holds the action decides.
bool KROAppllicationDelegate::menuActionEnabled(const QString& action, const MenuState& s)
{
    static const QStringList noModal{"showAbout:", "openPreferneces:", "checkUpdate:", "terminate:", "openProjectHistory:"};
    static const QStringList documentOpen{"createNewProject:", "openTemplate:", "openProject:"};
    static const QStringList bookNotEditing{"saveProjectAsOtherName:", "saveTemplateProject:"};
    static const QStringList bookNoModal{"closeProject:", "displayMargin:", "preview:", "saveConfirmationPdf:", "order:",
                                         "makePDF:", "convertBookType:", "updateMaterial:", "exportAllPageAsJPEG:",
                                         "exportAllFinishPageAsJPEG:", "exportAllPageAsThumbnailJPEG:", "exportPdf:",
                                         "exportPdfShowEliminate:", "exportPreviewShowEliminate:",
                                         "checkGuideLineAndFixedBox:", "exportTextInfo:", "exportAsData:", "exportAsJPEG:"};
    static const QStringList bookOnly{"replaceByData:", "replaceByJPEG:", "replaceAllPageByJPEG:", "saveAsBox:"};
    static const QStringList always{"showRuler:", "showGuideLine:", "markEliminateTxt:", "markEliminateImg:",
                                    "unitByMM:", "unitByInch:", "unitByPixel:", "unitByPercent:", "magInput:",
                                    "showOnlineHelp:", "showVuzovorozGlobalSite:", "autoFittingOfImageSize:"};
    if (noModal.contains(action))
        return !s.modal;
    // With the product window open these commands need it to be at its top: open and not at the
    // top gives false, open and at the top gives true, closed gives true. A modal window or a
    // running text edit rules them out in each case.
    if (documentOpen.contains(action))
        return !s.modal && !s.editingText && (!s.productWindow || s.productWindowAtTop);
    // The counterpart of the rule above: Home is off just where the product window is already at
    // its top, and on when it is closed or further down.
    if (action == QLatin1String("home:"))
        return !s.modal && !s.editingText && !(s.productWindow && s.productWindowAtTop);
    // This asks for unsaved changes and not for a book, while Save As below asks for a book and no
    // changes.
    if (action == QLatin1String("saveProject:"))
        return s.edited && !s.modal && !s.editingText;
    if (bookNotEditing.contains(action))
        return s.book && !s.modal && !s.editingText;
    if (action == QLatin1String("openBookProperty:") || bookNoModal.contains(action))
        return s.book && !s.modal;
    // These stay enabled while a modal window runs, unlike the group before them.
    if (bookOnly.contains(action))
        return s.book;
    if (always.contains(action))
        return true;
    if (action == QLatin1String("magRatio:"))
        return s.keyWindow && s.book;
    // The zoom commands need a page on show besides the book, since the ratio they change or
    // compare is the page's.
    if (action == QLatin1String("magFit:") || action == QLatin1String("selectScaleMenuItem:") ||
        action == QLatin1String("zoomIn:") || action == QLatin1String("zoomOut:"))
        return s.book && s.pageShown;
    // An action in no list is disabled, so a new command has to be entered in one of them before
    // its item can be chosen. Edit commands do not come this far: validateMenuItem hands them to
    // the page view.
    return false;
}

// Brings one item's enabled state, title and mark up to date and returns the enabled state. It
// runs when a menu opens and, through validateAllMenuItems, before a key is matched, so it should
// stay quick and must not open windows.
bool KROAppllicationDelegate::validateMenuItem(QAction* item)
{
    const QString action = item->property(kMenuActionProperty).toString();
    // The Edit menu belongs to the page editing view.
    const KROEditorRules::EditAction edit = editActionOf(action);
    if (edit != KROEditorRules::EditAction::Other) {
        const KRODocumentView* view = mainWindowCtrl_ ? mainWindowCtrl_->documentView() : nullptr;
        QString title;
        // Without a view or a page the title stays empty and the item keeps its present text. The
        // view's rules may fill the title in even when they refuse the action, so it is looked at
        // apart from the result.
        const bool enabled = view && view->getPageObject() && view->validateMenuItem(edit, &title);
        if (!title.isEmpty())
            item->setText(title);
        item->setEnabled(enabled);
        return enabled;
    }
    const MenuState state = menuState();
    // The recent books hang below the book property item, so its validation is the moment at which
    // their lines are renewed. The item was added by the File menu, which makes that menu its
    // parent.
    if (action == QLatin1String("openBookProperty:") && item->parent()) {
        if (QMenu* fileMenu = qobject_cast<QMenu*>(item->parent()))
            rebuildRecentBooks(fileMenu, item);
    }
    const bool enabled = menuActionEnabled(action, state);
    item->setEnabled(enabled);
    // Marks come from the stored settings and not from the item, so they are right again even if
    // the item's own mark was flipped without the setting following.
    const QVariantMap setting = documentWindowSetting();
    if (action == QLatin1String("showRuler:"))
        item->setChecked(setting.value(QStringLiteral("DocumentWindowVisibleRuler")).toBool());
    else if (action == QLatin1String("showGuideLine:"))
        item->setChecked(setting.value(QStringLiteral("DocumentWindowVisibleGuide")).toBool());
    else if (action == QLatin1String("markEliminateTxt:"))
        item->setChecked(setting.value(QStringLiteral("DocumentWindowMarkEliminateTxt")).toInt() != 0);
    else if (action == QLatin1String("markEliminateImg:"))
        item->setChecked(setting.value(QStringLiteral("DocumentWindowMarkEliminateImg")).toInt() != 0);
    else if (action.startsWith(QLatin1String("unitBy"))) {
        static const QStringList units{"unitByMM:", "unitByInch:", "unitByPixel:", "unitByPercent:"};
        item->setCheckable(true);
        // The stored unit counts from 1: millimetre 1, inch 2, pixel 3, percent 4. A missing
        // setting reads as 0 and marks none of them.
        item->setChecked(setting.value(QStringLiteral("DocumentWindowRulerUnit")).toInt() == units.indexOf(action) + 1);
    } else if (action == QLatin1String("autoFittingOfImageSize:")) {
        item->setCheckable(true);
        item->setChecked(KROConfigurationData::sharedInstance().configurationBoolData(KROConfigurationData::kDocumentWindowSetting, 1));
    } else if (action == QLatin1String("magFit:")) {
        const KROPageObject* page = mainWindowCtrl_ ? mainWindowCtrl_->pageObject() : nullptr;
        item->setChecked(page && page->isFitRatio());
    } else if (action == QLatin1String("selectScaleMenuItem:")) {
        const KROPageObject* page = mainWindowCtrl_ ? mainWindowCtrl_->pageObject() : nullptr;
        // The title "150%" becomes 1.5 and is compared with the page's ratio; the small tolerance
        // absorbs rounding in the division. A fitted page marks the fit entry alone, even when its
        // ratio happens to equal one of the levels.
        const double value = QStringView(item->text()).toString().remove(QLatin1Char('%')).toDouble() / 100.0;
        item->setChecked(page && !page->isFitRatio() && std::abs(page->getScaleRatio() - value) < 1e-9);
    }
    return enabled;
}

// Whatever follows the property item is thrown away and written anew. That item therefore has to
// stay the last entry of the File table; an entry placed behind it would vanish when the menu is
// first validated.
void KROAppllicationDelegate::rebuildRecentBooks(QMenu* fileMenu, QAction* propertyItem)
{
    QList<QAction*> items = fileMenu->actions();
    const qsizetype at = items.indexOf(propertyItem);
    if (at < 0)
        return;
    // The loop runs over a copy of the list, so removing an item does not shift the indexes.
    // deleteLater() is needed because the callers are still walking their own copies, which hold
    // these items; deleting at once would leave them with dead pointers.
    for (qsizetype i = at + 1; i < items.size(); ++i) {
        fileMenu->removeAction(items[i]);
        items[i]->deleteLater();
    }
    // This test comes after the removal, so an emptied history also clears the old lines and their
    // separator.
    if (openedBookHistoryArray_.isEmpty())
        return;
    fileMenu->addSeparator();
    for (const QString& path : openedBookHistoryArray_) {
        QAction* item = fileMenu->addAction(path);
        item->setProperty(kMenuActionProperty, QStringLiteral("openProjectHistory:"));
        // The new lines are not in the list that the opening menu is walking, so their state is
        // set here, by the same rule that menuActionEnabled has for openProjectHistory:.
        item->setEnabled(!(hooks_.isModalRunning && hooks_.isModalRunning()));
        // The path is captured by value, because the history may change while the line exists.
        QObject::connect(item, &QAction::triggered, [this, path] { openProjectHistoryCommand(path); });
    }
}

void KROAppllicationDelegate::validateAllMenuItems()
{
    // The key filter may call this at any time the application runs, so a bar that is not set is
    // no error.
    if (!menuBar_)
        return;
    // A std::function and not a plain lambda, because the walk calls itself for submenus. An item
    // with both an action and a submenu, such as magRatio:, is validated first and then entered.
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* item : menu->actions()) {
            if (!item->isSeparator() && !item->property(kMenuActionProperty).toString().isEmpty())
                validateMenuItem(item);
            if (item->menu())
                walk(item->menu());
        }
    };
    for (QAction* top : menuBar_->actions())
        if (top->menu())
            walk(top->menu());
}

// Turns a typed percentage into a ratio within the limits: 100 gives 1.0, 5 is raised to 0.15 and
// 900 is lowered to 4.0.
double KROAppllicationDelegate::zoomInputValue(qint64 percent) { return std::clamp(double(percent) / 100.0, 0.15, 4.0); }

// Runs one command, chosen by its string. Some branches call the delegate's own methods, others
// post a notification and leave the work to whoever observes it. The enabled state is not asked
// again here, so branches that need a book or a page test for it themselves. The item may be null,
// in which case the branches that read its text are passed over.
void KROAppllicationDelegate::performMenuAction(const QString& action, QAction* item)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The item travels as a bare void pointer, so an observer has to cast it back to exactly
    // QAction* and must not keep it.
    const QVariant itemObject = QVariant::fromValue<void*>(item);
    const bool checked = item && item->isCheckable() && item->isChecked();
    // A triggered checkable item has already flipped its mark: the state before is the opposite.
    const bool wasChecked = item && item->isCheckable() ? !checked : false;

    // Edit commands come first and return at once. The tool buttons are decided anew afterwards,
    // since an edit can change what they depend on.
    if (const KROEditorRules::EditAction edit = editActionOf(action); edit != KROEditorRules::EditAction::Other) {
        performEditAction(mainWindowCtrl_ ? mainWindowCtrl_->documentView() : nullptr, edit);
        decideToolButtonsEnabled();
        return;
    }
    if (action == QLatin1String("home:"))
        homeCommand();
    else if (action == QLatin1String("showAbout:"))
        KROAboutPanelController::sharedInstance().showPanel();
    else if (action == QLatin1String("openPreferneces:")) {
        LORConfigurationController preferences(QStringLiteral("LORConfigurationController"), mainWindowCtrl_.get());
        preferences.exec();
    } else if (action == QLatin1String("openBookProperty:")) {
        if (album_) {
            KROProjectPropertyPanelController panel(mainWindowCtrl_.get());
            panel.runModal();
            panel.hide();
        }
    } else if (action == QLatin1String("zoomIn:") || action == QLatin1String("zoomOut:")) {
        if (const KROPageObject* page = mainWindowCtrl_ ? mainWindowCtrl_->pageObject() : nullptr) {
            // The step starts from the page's present ratio and goes out as an absolute one: 1.0
            // becomes 1.2 or 0.8, 3.9 stops at 4.0 and 0.3 stops at 0.15.
            const float ratio = float(page->getScaleRatio());
            center.post(QStringLiteral("ChangeScaleDocumentWindow"),
                        action == QLatin1String("zoomIn:") ? std::min(ratio + kZoomStep, kZoomMax)
                                                           : std::max(ratio - kZoomStep, kZoomMin));
        }
    }
    else if (action == QLatin1String("createNewProject:"))
        newBookCommand(0);
    else if (action == QLatin1String("openTemplate:"))
        newBookCommand(1);
    else if (action == QLatin1String("openProject:"))
        openProjectCommand();
    else if (action == QLatin1String("closeProject:"))
        closeProjectCommand();
    else if (action == QLatin1String("openProjectHistory:") && item)
        openProjectHistoryCommand(item->text());
    else if (action == QLatin1String("saveProject:"))
        saveAlbumObject();
    else if (action == QLatin1String("saveProjectAsOtherName:"))
        saveAsAlbumObject();
    else if (action == QLatin1String("saveTemplateProject:"))
        saveTemplateAlbumObject();
    else if (action == QLatin1String("terminate:"))
        terminate();
    else if (action == QLatin1String("showRuler:") || action == QLatin1String("showGuideLine:")) {
        const bool ruler = action == QLatin1String("showRuler:");
        // An unmarked item that is clicked arrives checked, so wasChecked is false and true is
        // stored. The setting is written before the notification goes out, so an observer that
        // reads it finds the new value.
        storeDocumentWindowSetting(ruler ? QStringLiteral("DocumentWindowVisibleRuler") : QStringLiteral("DocumentWindowVisibleGuide"),
                                   !wasChecked);
        center.post(ruler ? QStringLiteral("ToggleRuler") : QStringLiteral("ToggleGuideLine"), itemObject);
    } else if (action.startsWith(QLatin1String("unitBy"))) {
        static const QStringList units{"unitByMM:", "unitByInch:", "unitByPixel:", "unitByPercent:"};
        // An unknown unit string gives index -1 and so unit 0, which the next test refuses.
        // Choosing the unit already stored does nothing either and causes no redraw.
        const int unit = int(units.indexOf(action)) + 1;
        if (unit > 0 && documentWindowSetting().value(QStringLiteral("DocumentWindowRulerUnit")).toInt() != unit) {
            storeDocumentWindowSetting(QStringLiteral("DocumentWindowRulerUnit"), unit);
            center.post(QStringLiteral("ToggleRuler"), itemObject);
        }
    } else if (action == QLatin1String("markEliminateTxt:") || action == QLatin1String("markEliminateImg:")) {
        // These two marks are kept as 0 or 1 and read back with toInt(), while the ruler and guide
        // settings are kept as booleans.
        storeDocumentWindowSetting(action == QLatin1String("markEliminateTxt:") ? QStringLiteral("DocumentWindowMarkEliminateTxt")
                                                                                : QStringLiteral("DocumentWindowMarkEliminateImg"),
                                   wasChecked ? 0 : 1);
        center.post(QStringLiteral("AutoEliminate"), itemObject);
    } else if (action == QLatin1String("selectScaleMenuItem:") && item) {
        center.post(QStringLiteral("ChangeScaleDocumentWindow"), QStringView(item->text()).toString().remove(QLatin1Char('%')).toDouble() / 100.0);
    } else if (action == QLatin1String("magFit:")) {
        // A ratio of -1.0 asks for fitting the page. It can't be mistaken for a typed value, since
        // zoomInputValue gives at least 0.15.
        center.post(QStringLiteral("ChangeScaleDocumentWindow"), -1.0);
    } else if (action == QLatin1String("magInput:")) {
        const KROPageObject* page = mainWindowCtrl_ ? mainWindowCtrl_->pageObject() : nullptr;
        // Rounded and not cut off: 0.29 * 100 is slightly below 29 in floating point and would
        // otherwise be offered as 28. Without a page the dialog starts at 0.
        const qint64 current = page ? qint64(std::llround(page->getScaleRatio() * 100)) : 0;
        QString value;
        if (runGeneralEnterWindow(3, 2, menuText("STR_MENU_D_CHANG_RATE"), menuText("STR_MENU_D_CHANG_RATE_LABEL"),
                                  QString::number(current), &value) == 1)
            center.post(QStringLiteral("ChangeScaleDocumentWindow"), zoomInputValue(StringExtensions::intValue(value)));
    } else if (action == QLatin1String("exportAsData:"))
        center.post(QStringLiteral("ExportActivePageData"));
    else if (action == QLatin1String("exportAsJPEG:"))
        center.post(QStringLiteral("ExportActiveJpegData"));
    else if (action == QLatin1String("replaceByData:"))
        center.post(QStringLiteral("ReplaceActivePageData"));
    else if (action == QLatin1String("replaceByJPEG:"))
        center.post(QStringLiteral("ReplaceActiveJpegData"));
    else if (action == QLatin1String("saveAsBox:"))
        center.post(QStringLiteral("OutputBox"));
    else if (action == QLatin1String("exportAllPageAsJPEG:") || action == QLatin1String("exportAllFinishPageAsJPEG:"))
        center.post(QStringLiteral("ExportAllPageJpegData"), QVariant(),
                    {{QStringLiteral("kIsFinishArea"), action == QLatin1String("exportAllFinishPageAsJPEG:")}});
    else if (action == QLatin1String("exportAllPageAsThumbnailJPEG:"))
        center.post(QStringLiteral("ExportAllThumbJpegData"));
    else if (action == QLatin1String("replaceAllPageByJPEG:"))
        center.post(QStringLiteral("ReplaceAllPageJpegData"));
    else if (action == QLatin1String("autoFittingOfImageSize:")) {
        // Reads and writes the same pair of key and index from which validateMenuItem draws the
        // mark, so the next opening of the menu shows the change.
        KROConfigurationData& store = KROConfigurationData::sharedInstance();
        store.setConfigurationBoolData(!store.configurationBoolData(KROConfigurationData::kDocumentWindowSetting, 1),
                                       KROConfigurationData::kDocumentWindowSetting, 1);
    } else if (action == QLatin1String("displayMargin:")) {
        if (album_) {
            // The delegate's flag is the master; it is copied to each page of the book before the
            // one redraw.
            isDisplayMargin_ = !isDisplayMargin_;
            for (const auto& page : album_->pageObjects())
                page->setDrawFinishArea(isDisplayMargin_);
            setDocumentViewNeedsDisplay();
        }
    } else if (action == QLatin1String("exportTextInfo:")) {
        if (album_)
            album_->outPutTextObjctList();
    } else if (action == QLatin1String("order:") || action == QLatin1String("makePDF:"))
        center.post(QStringLiteral("TOOLPDF"), itemObject);
    else if (action == QLatin1String("saveConfirmationPdf:"))
        outputConfirmationPdfNotification();
    else if (action == QLatin1String("preview:"))
        previewTest(false);
    else if (action == QLatin1String("exportPreviewShowEliminate:"))
        previewTest(true);
    else if (action == QLatin1String("exportPdf:"))
        outputPdfTest(false);
    else if (action == QLatin1String("exportPdfShowEliminate:"))
        outputPdfTest(true);
    else if (action == QLatin1String("convertBookType:"))
        convertBookType();
    else if (action == QLatin1String("updateMaterial:"))
        updateMaterial();
    else if (action == QLatin1String("showOnlineHelp:") || action == QLatin1String("showVuzovorozGlobalSite:")) {
        QString base = systemSetting_.value(QStringLiteral("URL")).toMap().value(QStringLiteral("LINK")).toString();
        if (base.isEmpty())
            base = QStringLiteral("https://service.zudidodi.example/interface");
        const QString version = QStringLiteral("%1.%2.%3.%4")
                                    .arg(getSystemValue(QStringLiteral("version-major")), getSystemValue(QStringLiteral("version-minor")),
                                         getSystemValue(QStringLiteral("version-revision")),
                                         getSystemValue(QStringLiteral("version-build")));
        const QString link = action == QLatin1String("showOnlineHelp:") ? QStringLiteral("4001") : QStringLiteral("4304");
        docHooks_.openUrl(base + QStringLiteral("?CMD=LINK&OS=M&TYPE=C&CLIENTID=KN1&PARAM=") + link + QStringLiteral("&VER=") +
                          QString::fromLatin1(QUrl::toPercentEncoding(version)));
    } else if (action == QLatin1String("checkUpdate:")) {
        // A book with pages stops the command before any server is asked; the user gets a message
        // with one button.
        if (album_ && !album_->pageObjects().empty()) {
            askQuestion(menuText("STR_UPDATE_TITLE"), menuText("STR_UPDATE_WARNING_BOOK_RUNNING_MSG"),
                        {menuText("STR_UPDATE_WARNING_BOOK_RUNNING_OK_BTN")});
            return;
        }
        // The host alone is taken from the query address for the connection test, and a failed
        // test ends the command.
        if (!checkServerConnect(QUrl(serviceQueryUrl(QStringLiteral("PGUPD"))).host()))
            return;
        // The two checks run one after the other: the definitions are asked about once the
        // software check has reported. The inner handler takes the first result by value, because
        // the outer handler may have returned by then. Both capture the delegate, which has to
        // live until they have run.
        hooks_.checkSoftwareUpdate([this](int software) {
            hooks_.checkDefinitionUpdate([this, software](int definitions) {
                // A definition result of 1 leads to the language and office choice before any
                // message. With both results 0 the user hears that nothing is newer. A software
                // result of -7 with definitions 0 shows neither message, but with definitions -1
                // the failure message comes up.
                if (definitions == 1)
                    hooks_.chooseLanguageAndOffice();
                if (software == 0 && definitions == 0)
                    askQuestion(menuText("STR_UPDATE_USE_NEWVERSION"), menuText("STR_UPDATE_USE_NEWVERSION_MSG"),
                                {menuText("STR_UPDATE_USE_NEWVERSION_OK_BTN")});
                // A refused update has already said why.
                else if ((software < 0 && software != -7 && software != KROUpdateWindowController::kRefused) || definitions < 0)
                    askQuestion(menuText("STR_UPDATE_FAIL_NEWVERSION"), QString(),
                                {menuText("STR_UPDATE_USE_NEWVERSION_OK_BTN")});
            });
        });
    } else if (action == QLatin1String("returnPreset:")) {
        // The buttons count from 0, so anything but the first, Yes, leaves the presets as they
        // are.
        if (askQuestion(menuText("STR_WARNING_PRISET_FORMAT_TITLE"), menuText("STR_WARNING_PRISET_FORMAT"),
                        {menuText("STR_WARNING_PRISET_FORMAT_YES_BTN"), menuText("STR_WARNING_PRISET_FORMAT_NO_BTN")}) != 0)
            return;
        // The three preset folders are independent of each other; one that can't be restored does
        // not keep the next from being tried.
        replacePreset(KROUtilsPaths::katanukiRootFolderPath(), KROUtilsPaths::katanukiOriginalRootFolderPath());
        replacePreset(KROUtilsPaths::sloppyBorderRootFolderPath(), KROUtilsPaths::sloppyBorderOriginalRootFolderPath());
        replacePreset(KROUtilsPaths::boxRootFolderPath(), KROUtilsPaths::boxOriginalRootFolderPath());
    } else if (action == QLatin1String("checkGuideLineAndFixedBox:")) {
        if (!album_)
            return;
        // The answers follow this order: 0 is Yes, 1 is Cancel, 2 is No. Moving a button would
        // change what the tests below mean.
        const QStringList three{menuText("STR_COMMON_YES_BTN"), menuText("STR_COMMON_CANCEL_BTN"), menuText("STR_COMMON_NO_BTN")};
        auto report = [this](const char* key) {
            askQuestion(QString(), menuText(key), {menuText("STR_WARNING_NOT_SAVE_PROJECT_YES_BTN")});
        };
        if (album_->isGuideLine()) {
            const int answer = askQuestion(QString(), menuText("STR_TESTMODE_REMAINING_GUIDELINES"), three);
            // Cancel ends the whole command, the fixed-box question included. No keeps the guide
            // lines and goes on to that question.
            if (answer == 1)
                return;
            if (answer == 0) {
                album_->removeAllGuideLine();
                report("STR_TESTMODE_REMOVE_ALL_GUIDELINES");
            }
        } else {
            report("STR_TESTMODE_NO_REMAINING_GUIDELINES");
        }
        // The second question has the same three buttons, but nothing follows it, so Cancel and No
        // both leave the boxes as they are and only Yes sets them.
        if (album_->isAllFixedBox()) {
            report("STR_TESTMODE_NO_REMAINING_FIXED_BOX");
        } else if (askQuestion(QString(), menuText("STR_TESTMODE_REMAINING_FIXED_BOX"), three) == 0) {
            album_->setAllFixedBox();
            report("STR_TESTMODE_SET_ALL_FIXED_BOX");
        }
    }
    // magRatio: does nothing; the windows of about, preferences, book property and material
    // update are reached through their own parts of the shell.
}

} // namespace lumora
