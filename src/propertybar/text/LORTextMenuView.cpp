/*
 * Keeps the text controls of the property bar and the selected text in step. A report comes in
 * through setDataInfo(), which spreads its AppMenu values over the controls and then passes it to
 * four sub-panels; getDataInfo() reads the controls back under the same keys. User actions on the
 * text controls go out as EXTENSIONMENU notifications, with this pane as the sender. The font box
 * stays empty until fillFontBox() first runs, which a finished list, the opening of the pop-up, a
 * report or a read-back can trigger. The sub-panels' views are lent to the overflow menu and must
 * be returned before that menu is destroyed.
 */
#include "propertybar/text/LORTextMenuView.h"

#include "foundation/color/ColorRGB.h"
#include "foundation/color/ColorSelectButton.h"
#include "foundation/controls/KROAsciiConboBoxEx.h"
#include "foundation/controls/KROConboBoxEx.h"
#include "foundation/controls/KROTextFieldEx.h"
#include "foundation/controls/MenuTextField.h"
#include "foundation/controls/MouseOverButton.h"
#include "objects/KROTextObject.h"
#include "platform/Strings.h"
#include "platform/text/Font.h"
#include "propertybar/AppMenuViewController.h"
#include "propertybar/LORMenuSupport.h"
#include "propertybar/text/AppMenuAlignViewController.h"
#include "propertybar/text/AppMenuColorViewController.h"
#include "propertybar/text/AppMenuGroupViewController.h"
#include "propertybar/text/AppMenuSizeCmbViewController.h"
#include "propertybar/text/LORFontList.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QWidgetAction>

#include <cmath>

namespace lumora {

namespace {

// Indexed like styleButtons_ and kStyleNotifications: 0 is bold, 1 italic, 2 underline. The three
// orders must stay the same, since one index picks the image, the button and the notification.
const char* const kStyleImages[3] = {"ex_btn_txtbold", "ex_btn_txtitalic", "ex_btn_txtunder"};
const char* const kStyleNotifications[3] = {"EXTENSIONMENUBOLD", "EXTENSIONMENUITALIC", "EXTENSIONMENUUNDERLINE"};
// Must match the slider's range of -20 to 20 set in the constructor, or the slider and the posted
// value would disagree at the ends.
constexpr double kKerningLimit = 20;

// The font list opens only after it is built.
class FontComboBox : public KROConboBoxEx {
public:
    FontComboBox(LORTextMenuView* pane, QWidget* parent) : KROConboBoxEx(parent), pane_(pane) {}
    void showPopup() override
    {
        // Filling comes first because the base class shows the items already present. If the list
        // is not built yet, this call builds it and may wait for the exclusion query until its
        // time-out; later openings return from it at once.
        pane_->fillFontBox();
        KROConboBoxEx::showPopup();
    }

private:
    LORTextMenuView* pane_;
};

// Each entry in its own face, reduced until it fits the row; plain text in plain mode.
class FontItemDelegate : public QStyledItemDelegate {
public:
    FontItemDelegate(LORFontList& list, double limitHeight, QObject* parent)
        : QStyledItemDelegate(parent), list_(list), limitHeight_(limitHeight) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call fills the whole option, font included, so the face has to be set after it.
        QStyledItemDelegate::initStyleOption(option, index);
        // Row numbers serve directly as entry indexes, because fillFontBox() adds the names in the
        // order of the entries. A row outside the entries keeps the base style.
        if (list_.plainMode() || index.row() < 0 || size_t(index.row()) >= list_.entries().size())
            return;
        const LORFontList::Entry& entry = list_.entries()[size_t(index.row())];
        // The size is worked out at the first drawing of the row and kept in the entry, so
        // repainting does not open the face again.
        const double size = list_.fittedPointSize(index.row(), limitHeight_);
        QFont face(entry.family);
        face.setStyleName(entry.style);
        // Qt needs a whole pixel size above zero: a fitted 9.6 becomes 10, and a result that
        // rounds to 0 is raised to 1.
        face.setPixelSize(std::max(1, int(std::lround(size))));
        option->font = face;
    }

private:
    LORFontList& list_;
    double limitHeight_;
};

// A menu item that borrows a sub-panel's view and gives it back when the item goes.
class SubPanelAction : public QWidgetAction {
public:
    // The view is passed as a plain pointer and not as the action's default widget, which
    // QWidgetAction would take over and delete.
    SubPanelAction(QWidget* view, QObject* parent) : QWidgetAction(parent), view_(view) {}

protected:
    QWidget* createWidget(QWidget* parent) override
    {
        // There is a single view, so the action can serve one menu at a time. Changing the parent
        // hides a widget in Qt, hence the show() after it.
        view_->setParent(parent);
        view_->show();
        return view_;
    }
    // Replaces the Qt default, which would schedule the widget for deletion. Without a parent the
    // view survives the menu and can be lent again.
    void deleteWidget(QWidget* widget) override
    {
        widget->hide();
        widget->setParent(nullptr);
    }

private:
    QWidget* view_;
};

// Empties a menu while its actions are still whole, so that borrowed views go back. Null is
// accepted, as there is no menu before the first overflow.
void releaseMenu(QMenu* menu)
{
    if (!menu)
        return;
    // actions() returns a copy of the list, so removing inside the loop does not disturb it.
    // Removal must come before the delete: it makes the menu release the view through
    // deleteWidget(), while a view left as the menu's child would be destroyed with it.
    for (QAction* action : menu->actions()) {
        menu->removeAction(action);
        delete action;
    }
}

} // namespace

// The controller's align sub-panel must exist before the pane is made, because SetTextDirection()
// below already reaches for it.
LORTextMenuView::LORTextMenuView(AppMenuViewController* controller, QWidget* parent, std::shared_ptr<LORFontList> fontList)
    : LORBaseMenuView(controller, parent), fontList_(std::move(fontList))
{
    setObjectName(QStringLiteral("LORTextMenuView"));
    addField(kX, QStringLiteral("STR_MENU_E_X"), 64);
    addField(kY, QStringLiteral("STR_MENU_E_Y"), 64);
    addField(kW, QStringLiteral("STR_MENU_E_WIDTH"), 64);
    addField(kH, QStringLiteral("STR_MENU_E_HEIGHT"), 64);
    addInterLockButton();
    addField(kC, QStringLiteral("STR_MENU_E_ANGLE"), 52, 9);
    // A text has no magnification: its field is never enabled here, so it gives its room to the
    // kerning and the align menu, which then still fit at the window's opening size.
    addUnshownField(kM, QStringLiteral("STR_MENU_E_MAGNIFICATION"), 9);

    cmbFontName_ = new FontComboBox(this, this);
    cmbFontName_->setObjectName(QStringLiteral("fontName"));
    cmbFontName_->setEditable(true);
    // A typed name is not added as an item; an extra row would have no entry behind it and would
    // break the match between rows and entries.
    cmbFontName_->setInsertPolicy(QComboBox::NoInsert);
    cmbFontName_->setMaxVisibleItems(20);
    place(cmbFontName_, 170, 6);
    btnDirection_ = new MouseOverButton(this);
    btnDirection_->setObjectName(QStringLiteral("direction"));
    place(btnDirection_, 24, 6);

    auto* kerningView = new QWidget(this);
    kerningView->setObjectName(QStringLiteral("kerningView"));
    sldKerning_ = new QSlider(Qt::Horizontal, kerningView);
    sldKerning_->setRange(-20, 20);
    sldKerning_->setSingleStep(1);
    sldKerning_->setGeometry(0, 2, 60, 24);
    textKerning_ = new KROTextFieldEx(kerningView);
    textKerning_->setObjectName(QStringLiteral("kerning"));
    // The field ends at 62 + 34 = 96, the width given to place() for this group; widening a part
    // means changing both.
    textKerning_->setGeometry(62, 2, 34, 24);
    place(kerningView, 96, 8);
    addAlignButton();

    // The last four groups are placed in the order style, size, colour, alignment.
    // makeOverflowMenu() counts hidden groups from the end of this order, so moving or adding a
    // group means changing its panel table too.
    styleGroup_ = new QWidget(this);
    styleGroup_->setObjectName(QStringLiteral("styleGroup"));
    for (int i = 0; i < 3; ++i) {
        styleButtons_[i] = new MouseOverButton(styleGroup_);
        styleButtons_[i]->setCheckable(true);
        // Buttons 24 wide at steps of 28 cover 0 to 24, 28 to 52 and 56 to 80, which gives the 80
        // passed to place().
        styleButtons_[i]->setGeometry(i * 28, 2, 24, 24);
        LORMenuSupport::setButtonImages(styleButtons_[i], QLatin1String(kStyleImages[i]));
        connect(styleButtons_[i], &QAbstractButton::clicked, this, [this, i] { clickStyle(i); });
    }
    place(styleGroup_, 80, 8);
    sizeGroup_ = new QWidget(this);
    sizeGroup_->setObjectName(QStringLiteral("sizeGroup"));
    cmbSize_ = new KROAsciiConboBoxEx(sizeGroup_);
    cmbSize_->setObjectName(QStringLiteral("fontSize"));
    cmbSize_->setGeometry(0, 1, 64, 26);
    place(sizeGroup_, 64, 8);
    colorGroup_ = new QWidget(this);
    colorGroup_->setObjectName(QStringLiteral("colorGroup"));
    btnColor_ = new ColorSelectButton(colorGroup_);
    btnColor_->setObjectName(QStringLiteral("textColor"));
    btnColor_->setGeometry(0, 2, 40, 24);
    place(colorGroup_, 40, 8);
    alignGroup_ = new QWidget(this);
    alignGroup_->setObjectName(QStringLiteral("alignGroup"));
    for (int i = 0; i < 3; ++i) {
        alignButtons_[i] = new MouseOverButton(alignGroup_);
        alignButtons_[i]->setCheckable(true);
        alignButtons_[i]->setGeometry(i * 28, 2, 24, 24);
        connect(alignButtons_[i], &QAbstractButton::clicked, this, [this, i] { clickAlign(i); });
    }
    place(alignGroup_, 80, 8);
    // The children are positioned by hand without a layout, so the groups have no height of their
    // own to offer. The lowest child, the size box, ends at 1 + 26 = 27 and fits into 28.
    for (QWidget* group : {styleGroup_, sizeGroup_, colorGroup_, alignGroup_, kerningView})
        group->setFixedHeight(28);

    initializeMenu();
    vertMode_ = false;
    // Sets images on the direction and alignment buttons, so it has to follow their creation.
    SetTextDirection(false);
    AppMenuSizeCmbViewController::fillSizeList(cmbSize_);
    btnColor_->setSelectColorRGB(ColorRGB(0, 0, 0));
    // The row limit is the box height at this moment less 2; a later change of the box height does
    // not reach the delegate.
    cmbFontName_->setItemDelegate(new FontItemDelegate(*fontList_, cmbFontName_->height() - 2, cmbFontName_));
    // Every row is one row high whatever its face: laying the list out then measures one face,
    // and the others are opened (and their crash markers written) only as their rows are drawn.
    if (auto* list = qobject_cast<QListView*>(cmbFontName_->view()))
        list->setUniformItemSizes(true);
    // The list is shared and may outlive the pane. The guarded pointer turns null when the pane is
    // destroyed, and a late reply then does nothing.
    QPointer<LORTextMenuView> self(this);
    // A list that is already built will not call the handler any more, so the box is filled
    // directly.
    if (fontList_->isBuilt())
        fillFontBox();
    else
        fontList_->setBuiltHandler([self] {
            if (self)
                self->fillFontBox();
        });
    // Together with the black set above, these are the values getDataInfo() gives for a new text
    // before the user or a report changes them: first alignment and no extra spacing.
    alignButtons_[0]->setChecked(true);
    sldKerning_->setValue(0);
    textKerning_->setText(QStringLiteral("0"));
    // Switched off once here. setCreateObjectMenuEditable() handles position and angle alone, so
    // it does not turn these back on.
    for (Field f : {kW, kH, kM})
        disableField(f);
    btnInterLock_->setEnabled(false);

    // activated fires for a choice by the user but not for setCurrentIndex(), so showing a report
    // does not post the font back as a change. The other connections follow the same rule:
    // setEditText(), setChecked() and setValue() do not raise the signals used here.
    connect(cmbFontName_, &QComboBox::activated, this, [this] { changedFontName(); });
    connect(cmbFontName_->lineEdit(), &QLineEdit::returnPressed, this, [this] { changedFontName(); });
    connect(cmbSize_, &QComboBox::activated, this, [this] { changedFontSize(); });
    connect(cmbSize_->lineEdit(), &QLineEdit::returnPressed, this, [this] { changedFontSize(); });
    connect(btnDirection_, &QAbstractButton::clicked, this, [this] { clickDirection(); });
    // A drag is posted once, at its release, and not for the positions passed on the way.
    connect(sldKerning_, &QSlider::sliderReleased, this, [this] { changedKerning(sldKerning_->value()); });
    // Key steps and clicks in the groove have no release. This signal comes before the slider
    // takes its new value, so the read is queued until after that; reading at once would post the
    // old value. Moves are left out because a drag ends in sliderReleased.
    connect(sldKerning_, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove)
            QMetaObject::invokeMethod(this, [this] { changedKerning(sldKerning_->value()); }, Qt::QueuedConnection);
    });
    connect(textKerning_, &QLineEdit::returnPressed, this,
            [this] { changedKerning(LORMenuSupport::valueOfText(textKerning_->text())); });
    connect(btnColor_, &QAbstractButton::clicked, this, [this] { clickColor(); });

    for (Field f : {kX, kY, kW, kH, kC})
        observeFieldEnter(f);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The MSG name differs from the one clickColor() posts, so the pane does not react to its own
    // choice. The alignment pair below is split in the same way.
    observers_.emplace_back(center, center.addObserver(QStringLiteral("EXTENSIONMENUSELECTTEXTCOLORMSG"),
                                                       [this](const Notification& n) {
                                                           btnColor_->setSelectColorRGB(*LORMenuSupport::colorFromValue(n.object));
                                                       }));
    observers_.emplace_back(center, center.addObserver(QStringLiteral("EXTENSIONMENUALIGNMSG"),
                                                       [this](const Notification& n) { setAlignWithMsg(n.object); }));
    // What the size and style sub-panels choose is kept here too, so that a text created next
    // (nothing selected, no report follows) gets it.
    observers_.emplace_back(center, center.addObserver(QStringLiteral("EXTENSIONMENUFONTSIZE"),
                                                       [this](const Notification& n) {
                                                           // Shown with its fraction, unlike a size from a
                                                           // report: 10.5 stays "10.5" here, though
                                                           // getDataInfo() cuts it to 10.
                                                           cmbSize_->setEditText(QString::number(n.object.toDouble()));
                                                       },
                                                       controller->getSizeCmbView()));
    for (int i = 0; i < 3; ++i)
        observers_.emplace_back(center, center.addObserver(QLatin1String(kStyleNotifications[i]),
                                                           [this, i](const Notification& n) {
                                                               styleButtons_[i]->setChecked(n.object.toBool());
                                                           },
                                                           controller->getGroupView()));
}

// Runs before the members go, so the sub-panels' views are out of the menu when overflowMenu_
// deletes it.
LORTextMenuView::~LORTextMenuView() { releaseMenu(overflowMenu_.get()); }

void LORTextMenuView::fillFontBox()
{
    if (fontBoxFilled_)
        return;
    // Set before entries() is called, because that call may build the list and so run the built
    // handler, which leads back here; setting it later could add the names twice.
    fontBoxFilled_ = true;
    // Adding items to an empty combo box makes Qt select the first one and overwrite the text, so
    // a name shown earlier is saved here and put back at the end.
    const QString shown = cmbFontName_->currentText();
    const std::vector<LORFontList::Entry>& entries = fontList_->entries();
    QStringList names;
    names.reserve(qsizetype(entries.size()));
    for (const LORFontList::Entry& entry : entries)
        names << entry.displayName;
    cmbFontName_->addItems(names);
    cmbFontName_->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    // The pop-up is as wide as the longest name needs (drawn in its own, often wider, face),
    // not as narrow as the box, so no name is cut short.
    const QFontMetrics metrics(cmbFontName_->font());
    int widest = 0;
    for (const QString& name : names)
        widest = std::max(widest, metrics.horizontalAdvance(name));
    // A quarter is added for wider faces and 32 for the edges. With a box 170 wide, a longest name
    // of 200 gives 200 * 5 / 4 + 32 = 282, while one of 100 gives 157 and the box width wins.
    cmbFontName_->view()->setMinimumWidth(std::max(cmbFontName_->width(), widest * 5 / 4 + 32));
    const int initial = fontList_->initialIndex();
    if (!shown.isEmpty())
        cmbFontName_->setEditText(shown);
    else if (initial >= 0)
        cmbFontName_->setCurrentIndex(initial);
}

QString LORTextMenuView::currentFontName() const
{
    // The index alone is not enough: after typing, or after fillFontBox() restores a text, it may
    // still point to another row. The entry's font name is used when the row's text equals the
    // shown text; otherwise the shown text itself is returned.
    const int index = cmbFontName_->currentIndex();
    const std::vector<LORFontList::Entry>& entries = fontList_->entries();
    if (index >= 0 && size_t(index) < entries.size() && cmbFontName_->itemText(index) == cmbFontName_->currentText())
        return entries[size_t(index)].fontName;
    return cmbFontName_->currentText();
}

// --- reports ---

void LORTextMenuView::setDataInfo(const QVariantMap& info)
{
    // The lookup below selects a row by its index, so the rows must be there first.
    fillFontBox();
    // Everything is enabled first and then restricted by the style flags, the lock and the
    // grouping in turn. The order matters, since a later call to enable would undo an earlier
    // restriction.
    setCreateObjectMenuEditable(true);
    setAppendixMenuEditable(true);
    showGeometry(info);
    copyLastGood({kX, kY, kW, kH, kC});

    // The text's own font; one the list does not hold (excluded, or not installed) is shown by
    // its name without selecting another entry.
    const QString family = info.value(QStringLiteral("AppMenuFontFamily")).toString();
    // Entries are keyed by the name the text layer resolves, so the reported family is resolved
    // the same way before the lookup. The size 12 has no part in the result but the call needs
    // one.
    const int index = text::Font::exists(family)
                          ? fontList_->indexOfFontName(text::Font::createWithName(family, 12).name())
                          : -1;
    if (index >= 0) {
        cmbFontName_->setCurrentIndex(index);
    } else if (!family.isEmpty()) {
        // With no row selected, currentFontName() returns the text set next and not the font of
        // the row chosen before. An empty family leaves the box as it was.
        cmbFontName_->setCurrentIndex(-1);
        cmbFontName_->setEditText(family);
    }
    if (info.contains(QStringLiteral("AppMenuColorRGB")))
        btnColor_->setSelectColorRGB(*LORMenuSupport::colorFromValue(info.value(QStringLiteral("AppMenuColorRGB"))));
    // Rounded to a whole number for display: 11.6 is shown as "12". A report without a size shows
    // "0".
    cmbSize_->setEditText(QString::number(info.value(QStringLiteral("AppMenuFontSize")).toDouble(), 'f', 0));
    vertMode_ = info.value(QStringLiteral("AppMenuVerticalText")).toBool();
    SetTextDirection(vertMode_);
    styleButtons_[0]->setChecked(info.value(QStringLiteral("AppMenuBoldText")).toBool());
    styleButtons_[1]->setChecked(info.value(QStringLiteral("AppMenuItalicText")).toBool());
    styleButtons_[0]->setEnabled(info.value(QStringLiteral("AppMenuIsUsedBold")).toBool());
    styleButtons_[1]->setEnabled(info.value(QStringLiteral("AppMenuIsUsedItalic")).toBool());
    styleButtons_[2]->setChecked(info.value(QStringLiteral("AppMenuUnderLineText")).toBool());
    setKerningShown(info.value(QStringLiteral("AppMenuUnderKerning")).toDouble());
    // A missing or unknown alignment leaves the buttons as they are; 0, 1 and 2 check the button
    // of that index.
    const qint64 align = info.value(QStringLiteral("AppMenuTextAlign"), -1).toLongLong();
    if (align >= 0 && align <= 2)
        for (int i = 0; i < 3; ++i)
            alignButtons_[i]->setChecked(i == align);
    // Comes after the bold and italic flags, so a locked text has those buttons off even when its
    // font offers the styles.
    if (info.value(QStringLiteral("AppMenuIsLocked")).toBool()) {
        setCreateObjectMenuEditable(false);
        setAppendixMenuEditable(false);
    }
    const bool grouped = info.value(QStringLiteral("AppMenuIsGrouped")).toBool();
    // Position and angle of a grouped text are disabled here but not enabled otherwise, which
    // keeps a lock set just before in force.
    for (Field f : {kX, kY, kC}) {
        if (grouped)
            fields_[f]->setEnabled(false);
        setFieldBackground(f, !grouped);
    }
    // The colour button is not in these lists, so grouping alone leaves it enabled.
    if (grouped) {
        for (QWidget* w : {static_cast<QWidget*>(cmbFontName_), static_cast<QWidget*>(cmbSize_),
                           static_cast<QWidget*>(sldKerning_), static_cast<QWidget*>(textKerning_)})
            w->setEnabled(false);
        btnDirection_->setEnabled(false);
        for (MouseOverButton* b : styleButtons_)
            b->setEnabled(false);
        for (MouseOverButton* b : alignButtons_)
            b->setEnabled(false);
    }
    AppMenuViewController* c = controller();
    // The sub-panels get the report last, after setAppendixMenuEditable() has switched them as a
    // whole, so what they take from it is not overwritten by that call.
    c->getAlignView()->setAlignDataInfo(info);
    c->getSizeCmbView()->setSizeCmbDataInfo(info);
    c->getColorView()->setColorDataInfo(info);
    c->getGroupView()->setGroupDataInfo(info);
}

QVariantMap LORTextMenuView::getDataInfo() const
{
    // A read may come before the list is built. Filling the box here selects the initial font, so
    // the result names a font even if the user has not touched the box.
    const_cast<LORTextMenuView*>(this)->fillFontBox();
    QVariantMap info = geometryDataInfo(5);
    info.insert(QStringLiteral("AppMenuColorRGB"), LORMenuSupport::colorValue(*btnColor_->selectColorRGB()));
    info.insert(QStringLiteral("AppMenuFontFamily"), currentFontName());
    // The fraction is cut off, not rounded: "12.7" gives 12.
    info.insert(QStringLiteral("AppMenuFontSize"), qint64(std::trunc(LORMenuSupport::valueOfText(cmbSize_->currentText()))));
    info.insert(QStringLiteral("AppMenuVerticalText"), vertMode_);
    info.insert(QStringLiteral("AppMenuBoldText"), styleButtons_[0]->isChecked());
    info.insert(QStringLiteral("AppMenuItalicText"), styleButtons_[1]->isChecked());
    info.insert(QStringLiteral("AppMenuUnderLineText"), styleButtons_[2]->isChecked());
    info.insert(QStringLiteral("AppMenuUnderKerning"), qint64(std::trunc(LORMenuSupport::valueOfText(textKerning_->text()))));
    // The first checked button wins and ends the loop; -1 stands for none checked.
    qint64 align = -1;
    for (int i = 0; i < 3 && align < 0; ++i)
        if (alignButtons_[i]->isChecked())
            align = i;
    info.insert(QStringLiteral("AppMenuTextAlign"), align);
    return info;
}

// Prepares for a new text: there is no position to show or edit, but the text controls stay usable
// because their values are what the next text gets.
void LORTextMenuView::resetLocate()
{
    for (Field f : {kX, kY, kW, kH, kC})
        fields_[f]->clear();
    setCreateObjectMenuEditable(false);
    setAppendixMenuEditable(true);
    // Must follow the call above, which enables bold and italic whatever the font offers. It also
    // resets both checks to the traits of the face itself.
    checkBoldAndItaric();
}

void LORTextMenuView::setCreateObjectMenuEditable(bool editable)
{
    for (Field f : {kX, kY, kC})
        fields_[f]->setEnabled(editable);
}

// A blanket switch for the text controls here and in the four sub-panels. It overrides finer
// states, so callers that enable with it apply their restrictions afterwards.
void LORTextMenuView::setAppendixMenuEditable(bool editable)
{
    for (QWidget* w : {static_cast<QWidget*>(cmbFontName_), static_cast<QWidget*>(btnColor_),
                       static_cast<QWidget*>(cmbSize_), static_cast<QWidget*>(sldKerning_),
                       static_cast<QWidget*>(textKerning_)})
        w->setEnabled(editable);
    btnDirection_->setEnabled(editable);
    for (MouseOverButton* b : styleButtons_)
        b->setEnabled(editable);
    for (MouseOverButton* b : alignButtons_)
        b->setEnabled(editable);
    AppMenuViewController* c = controller();
    c->getGroupView()->setGroupAppendixMenuEditable(editable);
    c->getSizeCmbView()->setSizeCmbAppendixMenuEditable(editable);
    c->getColorView()->setColorAppendixMenuEditable(editable);
    c->getAlignView()->setAlignAppendixMenuEditable(editable);
}

// --- direction, styles ---

void LORTextMenuView::SetTextDirection(bool vertical)
{
    LORMenuSupport::setButtonImages(btnDirection_, vertical ? QStringLiteral("ex_btn_txtvert") : QStringLiteral("ex_btn_txthoriz"));
    AppMenuAlignViewController::setAlignImages(alignButtons_, vertical);
    controller()->getAlignView()->SetTextDirection(vertical);
    vertMode_ = vertical;
}

// Sets bold and italic from two queries on the current font, one for the face and one for its
// family. Underline does not depend on the face and is left alone.
void LORTextMenuView::checkBoldAndItaric()
{
    const QString name = currentFontName();
    bool faceBold = false, faceItalic = false, faceBoth = false;
    bool familyBold = false, familyItalic = false, familyBoth = false;
    KROTextObject::getFontTraits(name, true, &faceBold, &faceItalic, &faceBoth);
    KROTextObject::getFontTraits(name, false, &familyBold, &familyItalic, &familyBoth);
    styleButtons_[0]->setChecked(faceBold);
    styleButtons_[1]->setChecked(faceItalic);
    // With familyBoth set, a style can be added unless the face already has it: on a bold face,
    // bold is checked and fixed while italic can be chosen.
    if (familyBoth) {
        styleButtons_[0]->setEnabled(!faceBold);
        styleButtons_[1]->setEnabled(!faceItalic);
    } else {
        // Without it, the two buttons are enabled together or not at all: the family must have
        // bold and italic and the face neither. A plain face in a family with bold alone therefore
        // gets both disabled.
        const bool both = familyBold && familyItalic && !faceBold && !faceItalic;
        styleButtons_[0]->setEnabled(both);
        styleButtons_[1]->setEnabled(both);
    }
}

// --- actions ---

void LORTextMenuView::changedFontName()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("EXTENSIONMENUFONTFAMILY"), currentFontName(), {}, this);
    checkBoldAndItaric();
}

void LORTextMenuView::changedFontSize()
{
    bool clamped = false;
    const double size =
        AppMenuSizeCmbViewController::clampedFontSize(LORMenuSupport::valueOfText(cmbSize_->currentText()), &clamped);
    // The text is rewritten when the limit changed the value; a size within the limits stays as
    // typed, fraction included.
    if (clamped)
        cmbSize_->setEditText(QString::number(size, 'f', 0));
    NotificationCenter::defaultCenter().post(QStringLiteral("EXTENSIONMENUFONTSIZE"), float(size), {}, this);
}

void LORTextMenuView::clickDirection()
{
    SetTextDirection(!vertMode_);
    NotificationCenter::defaultCenter().post(QStringLiteral("EXTENSIONMENUVERTICAL"), vertMode_, {}, this);
}

void LORTextMenuView::clickStyle(int which)
{
    // Qt toggles a checkable button before it emits clicked, so this is the new state.
    NotificationCenter::defaultCenter().post(QLatin1String(kStyleNotifications[which]),
                                             styleButtons_[which]->isChecked(), {}, this);
}

void LORTextMenuView::setKerningShown(double value)
{
    // Cut towards zero: -3.7 is shown as -3. The slider stops at its range but the field does not,
    // so a reported 35 shows "35" with the slider at 20.
    const int whole = int(std::trunc(value));
    const QSignalBlocker block(sldKerning_);
    sldKerning_->setValue(whole);
    textKerning_->setText(QString::number(whole));
}

void LORTextMenuView::changedKerning(double value)
{
    // Typed values can exceed the slider's range; -30 is shown and posted as -20.
    const double clamped = std::clamp(value, -kKerningLimit, kKerningLimit);
    setKerningShown(clamped);
    NotificationCenter::defaultCenter().post(QStringLiteral("EXTENSIONMENUKERNING"), float(clamped), {}, this);
}

void LORTextMenuView::clickAlign(int align)
{
    // The buttons are checkable one by one, without a group. Setting all three keeps exactly one
    // checked, and it also restores a checked button that the click has just turned off.
    for (int i = 0; i < 3; ++i)
        alignButtons_[i]->setChecked(i == align);
    controller()->getAlignView()->setAlign(align);
    NotificationCenter::defaultCenter().post(QStringLiteral("EXTENSIONMENUALIGN"), qint64(align), {}, this);
}

void LORTextMenuView::setAlignWithMsg(const QVariant& value)
{
    // Updates the display alone and posts nothing, as the choice was made elsewhere; values
    // outside 0 to 2 are ignored.
    const qint64 align = value.toLongLong();
    if (align < 0 || align > 2)
        return;
    for (int i = 0; i < 3; ++i)
        alignButtons_[i]->setChecked(i == align);
}

void LORTextMenuView::clickColor()
{
    const std::unique_ptr<ColorRGB> old = btnColor_->selectColorRGB();
    AppMenuColorViewController* sub = controller()->getColorView();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The callback runs for colours tried while the window is open. It shows them on both buttons
    // and posts them under a separate name, so a trial can be told from the final choice.
    std::unique_ptr<ColorRGB> chosen = LORMenuSupport::runColorWindow(this, *old, [&](const ColorRGB& tried) {
        btnColor_->setSelectColorRGB(tried);
        sub->setSelectColorRGB(tried);
        center.post(QStringLiteral("EXTENSIONMENUSELECTTEMPTEXTCOLOR"), LORMenuSupport::colorValue(tried), {}, this);
    });
    // The old colour is put back and the reset posted whether or not a colour was chosen. A final
    // choice is thus applied on top of the original colour and not on the last one tried, and a
    // cancelled window needs no further step.
    btnColor_->setSelectColorRGB(*old);
    sub->setSelectColorRGB(*old);
    center.post(QStringLiteral("EXTENSIONMENUSELECTRESETTEXTCOLOR"), QVariant(), {}, this);
    if (chosen) {
        btnColor_->setSelectColorRGB(*chosen);
        sub->setSelectColorRGB(*chosen);
        center.post(QStringLiteral("EXTENSIONMENUSELECTTEXTCOLOR"), LORMenuSupport::colorValue(*chosen), {}, this);
    }
}

// --- overflow menu ---

QMenu* LORTextMenuView::makeOverflowMenu()
{
    // The old menu goes first, even if nothing is hidden now: a view has one parent, so it must be
    // free before the new menu borrows it.
    releaseMenu(overflowMenu_.get());
    overflowMenu_.reset();
    const size_t hidden = hiddenSubviews().size();
    if (hidden == 0)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    AppMenuViewController* c = controller();
    // The index is the group's place counted from the end of the bar, so 1 is the last one placed,
    // alignment. Slot 0 is not used.
    QWidget* panels[5] = {nullptr, c->getAlignView()->view(), c->getColorView()->view(), c->getSizeCmbView()->view(),
                          c->getGroupView()->view()};
    // With two groups hidden, k runs 2, 1 and the menu gets colour, then alignment, in the order
    // of the bar. Counts above 4 reach controls that have no sub-panel, and those are skipped.
    for (size_t k = hidden; k >= 1; --k) {
        if (k > 4)
            continue;
        menu->addAction(new SubPanelAction(panels[k], menu.get()));
        menu->addSeparator();
    }
    // The loop puts a separator after each panel, so the last one has nothing below it and is
    // taken off.
    if (!menu->actions().isEmpty() && menu->actions().back()->isSeparator()) {
        QAction* last = menu->actions().back();
        menu->removeAction(last);
        delete last;
    }
    overflowMenu_ = std::move(menu);
    return overflowMenu_.get();
}

void LORTextMenuView::clickMenuBtn()
{
    // popup() returns while the menu is still open, which is why the pane keeps the menu as a
    // member instead of a local object.
    if (QMenu* menu = makeOverflowMenu())
        menu->popup(menuBtn_->mapToGlobal(QPoint(0, menuBtn_->height())));
}

} // namespace lumora
