/*
 * Builds the scrollable body of the order form, checks its input and gathers it into one nested
 * map. The constructor creates three stacked blocks, and awakeFromNib then fills the lists,
 * restores stored customer data and registers the notification observers. Showing or hiding the
 * middle block, which holds the other delivery address, goes through restack, which places the
 * blocks by hand. Post code, address and payment changes feed the delivery lists, and
 * firstFailingCheck and inputData read the same fields at the end.
 */
#include "order/form/InputOrderInnerView.h"

#include "foundation/AppServices.h"
#include "foundation/controls/MouseOverButton.h"
#include "order/form/InputOrderInnerBottomView.h"
#include "order/form/InputOrderInnerTopView.h"
#include "order/form/InputOrderTextField.h"
#include "order/form/LOROrderLookups.h"
#include "order/form/LOROrderStoredInfo.h"
#include "order/form/OrderButtonImages.h"
#include "order/form/OrderFormSupport.h"
#include "order/form/OrderOptionPictures.h"
#include "order/form/OrderPaymentPanel.h"
#include "order/wizard/OrderOptionalItem.h"
#include "services/KROConfigurationData.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>

namespace lumora {

using orderform::text;

namespace {

// The blocks and the body share this width, so restack only has to work out heights.
constexpr int kBodyWidth = 620;
const QSize kSearchButtonSize(96, 26);

QLabel* caption(const char* key, QWidget* parent, const char* name = nullptr)
{
    auto* label = new QLabel(text(key), parent);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

// A width or maxLength of 0 leaves the field's own default in place; the address lines use width 0
// so that the grid column can stretch them.
InputOrderTextField* field(QWidget* parent, const QString& name, int width = 0, int maxLength = 0)
{
    auto* edit = new InputOrderTextField(parent);
    edit->setObjectName(name);
    if (width > 0)
        edit->setFixedWidth(width);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

// Picks the whole object name, not a suffix: the two address sets place "Other" at different spots
// in their names, so it can't simply be appended.
QString suffixed(const char* base, bool other, const char* otherBase)
{
    return QLatin1String(other ? otherBase : base);
}

// The rows of a name, post code, address and phone, for the customer and the other address.
struct AddressFields {
    InputOrderTextField* last = nullptr;
    InputOrderTextField* first = nullptr;
    InputOrderTextField* lastKana = nullptr;
    InputOrderTextField* firstKana = nullptr;
    InputOrderTextField* zip1 = nullptr;
    InputOrderTextField* zip2 = nullptr;
    MouseOverButton* search = nullptr;
    InputOrderTextField* adr[3] = {nullptr, nullptr, nullptr};
    InputOrderTextField* tel[3] = {nullptr, nullptr, nullptr};
};

// Adds one address set starting at the given row and returns the next free row. A set takes eleven
// rows: two for each of the two name lines, two for the post code, three for the address and two
// for the phone. Started at row 3, it returns 14.
int addAddressRows(QGridLayout* grid, int row, QWidget* parent, bool other, AddressFields* out)
{
    // Takes two grid rows, the input line and the explanation below it, and advances the captured
    // row by both. The caption shares the row of the input line, which is why row is only raised
    // when the line is added.
    auto nameRow = [&](const char* captionKey, const char* lastKey, const char* firstKey, const char* expKey,
                       InputOrderTextField** last, InputOrderTextField** first, const char* lastName,
                       const char* lastOther, const char* firstName, const char* firstOther) {
        grid->addWidget(caption(captionKey, parent), row, 0, Qt::AlignTop);
        auto* line = new QHBoxLayout;
        line->addWidget(caption(lastKey, parent));
        *last = field(parent, suffixed(lastName, other, lastOther), 150, 20);
        line->addWidget(*last);
        line->addSpacing(8);
        line->addWidget(caption(firstKey, parent));
        *first = field(parent, suffixed(firstName, other, firstOther), 150, 20);
        line->addWidget(*first);
        line->addStretch(1);
        grid->addLayout(line, row++, 1);
        QLabel* exp = caption(expKey, parent);
        exp->setWordWrap(true);
        grid->addWidget(exp, row++, 1);
    };
    nameRow("STR_ORDER_INPUT_NAME_LBL", "STR_ORDER_INPUT_LASTNAME_LBL", "STR_ORDER_INPUT_FIRSTNAME_LBL",
            "STR_ORDER_INPUT_NAME_EXP_LBL", &out->last, &out->first, "lastNameTxt", "lastName_OtherTxt",
            "firstNameTxt", "firstName_OtherTxt");
    nameRow("STR_ORDER_INPUT_NAME_KANA_LBL", "STR_ORDER_INPUT_LASTNAME_KANA_LBL", "STR_ORDER_INPUT_FIRSTNAME_KANA_LBL",
            "STR_ORDER_INPUT_NAME_EXP_KANA_LBL", &out->lastKana, &out->firstKana, "lastNameKanaTxt",
            "lastNameKana_OtherTxt", "firstNameKanaTxt", "firstNameKana_OtherTxt");

    grid->addWidget(caption("STR_ORDER_INPUT_POSTCODE_LBL", parent), row, 0);
    auto* zip = new QHBoxLayout;
    zip->addWidget(caption("STR_ORDER_INPUT_POSTCODE_MARK_LBL", parent));
    // The two parts take three and four characters; fetchAddress later joins them without a
    // separator.
    out->zip1 = field(parent, suffixed("postCodeTxt1", other, "postCode_OtherTxt1"), 48, 3);
    out->zip2 = field(parent, suffixed("postCodeTxt2", other, "postCode_OtherTxt2"), 60, 4);
    zip->addWidget(out->zip1);
    zip->addWidget(new QLabel(QStringLiteral("-"), parent));
    zip->addWidget(out->zip2);
    zip->addSpacing(8);
    out->search = new MouseOverButton(parent);
    out->search->setObjectName(suffixed("postCodeSearchBtn", other, "postCodeSearch_OtherBtn"));
    out->search->setText(text("STR_ORDER_INPUT_POSTCODE_BTN"));
    setOrderButtonImages(out->search, kSearchButtonSize);
    zip->addWidget(out->search);
    zip->addStretch(1);
    grid->addLayout(zip, row++, 1);
    QLabel* zipExp = caption("STR_ORDER_INPUT_POSTCODE_EXP_LBL", parent);
    zipExp->setWordWrap(true);
    grid->addWidget(zipExp, row++, 1);

    const char* adrKeys[3] = {"STR_ORDER_INPUT_ADDRESS_LBL_1", "STR_ORDER_INPUT_ADDRESS_LBL_2",
                              "STR_ORDER_INPUT_ADDRESS_LBL_3"};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(caption(adrKeys[i], parent), row, 0);
        // The object names count from 1 while the array counts from 0, so adr[0] is "addressTxt1".
        out->adr[i] = field(parent,
                            (other ? QStringLiteral("address_OtherTxt") : QStringLiteral("addressTxt"))
                                + QString::number(i + 1),
                            0, 100);
        grid->addWidget(out->adr[i], row++, 1);
    }

    grid->addWidget(caption("STR_ORDER_INPUT_TEL_LBL", parent), row, 0);
    auto* tel = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            tel->addWidget(new QLabel(QStringLiteral("-"), parent));
        out->tel[i] = field(parent,
                            (other ? QStringLiteral("tel_OtherTxt") : QStringLiteral("telTxt")) + QString::number(i + 1),
                            64, 6);
        tel->addWidget(out->tel[i]);
    }
    tel->addStretch(1);
    grid->addLayout(tel, row++, 1);
    QLabel* telExp = caption("STR_ORDER_INPUT_TEL_EXP_LBL", parent);
    telExp->setWordWrap(true);
    grid->addWidget(telExp, row++, 1);
    return row;
}

// Column 0 holds captions at a common minimum width and column 1 takes the remaining space, so the
// input columns of the blocks using this grid line up.
QGridLayout* blockGrid(QWidget* block)
{
    auto* grid = new QGridLayout(block);
    grid->setContentsMargins(20, 12, 20, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    grid->setColumnMinimumWidth(0, 130);
    grid->setColumnStretch(1, 1);
    return grid;
}

} // namespace

InputOrderInnerView::InputOrderInnerView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InputOrderInnerView"));
    _optionalItemArray.reserve(3);
    // The picture loader exists before the blocks are built, and its two signals are connected
    // first, so any request made later finds its receivers ready.
    pictures_ = new OrderOptionPictures(this);
    connect(pictures_, &OrderOptionPictures::ready, this, &InputOrderInnerView::showOptImageOf);
    // A failed download shows the default picture whichever row it was for, so the row index is
    // dropped.
    connect(pictures_, &OrderOptionPictures::failed, this, [this](qint64) { displayOptDefaultImage(); });
    _topView = new InputOrderInnerTopView(this);
    _middleView = new QWidget(this);
    _middleView->setObjectName(QStringLiteral("InputOrderInnerMiddleView"));
    _bottomView = new InputOrderInnerBottomView(this);
    buildTopBlock();
    buildMiddleBlock();
    buildBottomBlock();
    for (QWidget* block : {static_cast<QWidget*>(_topView), _middleView, static_cast<QWidget*>(_bottomView)}) {
        block->setFixedWidth(kBodyWidth);
        block->setAutoFillBackground(true);
    }
}

InputOrderInnerView::~InputOrderInnerView()
{
    // A running picture download ends before the rows go.
    pictures_->stop();
    // The observer callbacks capture this view, so their entries go here, while the widgets they
    // use still exist.
    observers_.clear();
}

void InputOrderInnerView::buildTopBlock()
{
    QWidget* top = _topView;
    QGridLayout* grid = blockGrid(top);
    int row = 0;
    _windowDscLbl = caption("STR_ORDER_INPUT_WIN_DSC_LBL", top, "windowDscLbl");
    _windowDscLbl->setWordWrap(true);
    grid->addWidget(_windowDscLbl, row++, 0, 1, 2);

    grid->addWidget(caption("STR_ORDER_INPUT_PURPOSE_LBL", top, "purposeLbl"), row, 0);
    _purposePop = new QComboBox(top);
    _purposePop->setObjectName(QStringLiteral("purposePop"));
    grid->addWidget(_purposePop, row++, 1, Qt::AlignLeft);

    grid->addWidget(caption("STR_ORDER_INPUT_CLUBLUMORA_LBL", top, "clubLumoraLbl"), row, 0);
    auto* club = new QHBoxLayout;
    _clubLumoraChk = new QCheckBox(text("STR_ORDER_INPUT_CLUBLUMORA_CHK"), top);
    _clubLumoraChk->setObjectName(QStringLiteral("clubLumoraChk"));
    club->addWidget(_clubLumoraChk);
    club->addSpacing(12);
    _clubLumoraExpLbl = new QLabel(top);
    _clubLumoraExpLbl->setObjectName(QStringLiteral("clubLumoraExpLbl"));
    club->addWidget(_clubLumoraExpLbl);
    club->addStretch(1);
    grid->addLayout(club, row++, 1);

    AddressFields fields;
    // The returned row continues the numbering for the birthday and the rows after it; a fixed
    // number would break as soon as the address set gained a row.
    row = addAddressRows(grid, row, top, false, &fields);
    _lastNameTxt = fields.last;
    _firstNameTxt = fields.first;
    _lastNameKanaTxt = fields.lastKana;
    _firstNameKanaTxt = fields.firstKana;
    _postCodeTxt1 = fields.zip1;
    _postCodeTxt2 = fields.zip2;
    _postCodeSearchBtn = fields.search;
    _addressTxt1 = fields.adr[0];
    _addressTxt2 = fields.adr[1];
    _addressTxt3 = fields.adr[2];
    _telTxt1 = fields.tel[0];
    _telTxt2 = fields.tel[1];
    _telTxt3 = fields.tel[2];

    grid->addWidget(caption("STR_ORDER_INPUT_BIRTH_LBL", top, "birthdayLbl"), row, 0);
    auto* birth = new QHBoxLayout;
    _birthdayYearPop = new QComboBox(top);
    _birthdayYearPop->setObjectName(QStringLiteral("birthdayYearPop"));
    _birthdayMonPop = new QComboBox(top);
    _birthdayMonPop->setObjectName(QStringLiteral("birthdayMonPop"));
    _birthdayDayPop = new QComboBox(top);
    _birthdayDayPop->setObjectName(QStringLiteral("birthdayDayPop"));
    birth->addWidget(_birthdayYearPop);
    birth->addWidget(caption("STR_ORDER_INPUT_BIRTH_YEAR_LBL", top));
    birth->addWidget(_birthdayMonPop);
    birth->addWidget(caption("STR_ORDER_INPUT_BIRTH_MONTH_LBL", top));
    birth->addWidget(_birthdayDayPop);
    birth->addWidget(caption("STR_ORDER_INPUT_BIRTH_DAY_LBL", top));
    birth->addStretch(1);
    grid->addLayout(birth, row++, 1);

    grid->addWidget(caption("STR_ORDER_INPUT_SEX_LBL", top, "sexLbl"), row, 0);
    auto* sex = new QHBoxLayout;
    _sexMale = new QRadioButton(text("STR_ORDER_INPUT_SEX_MALE_RDO"), top);
    _sexMale->setObjectName(QStringLiteral("sexMale"));
    _sexFemale = new QRadioButton(text("STR_ORDER_INPUT_SEX_FEMALE_RDO"), top);
    _sexFemale->setObjectName(QStringLiteral("sexFemale"));
    auto* sexGroup = new QButtonGroup(top);
    sexGroup->addButton(_sexMale);
    sexGroup->addButton(_sexFemale);
    // One button is checked from the start, and since the group is exclusive a click can only move
    // the choice, not clear it.
    _sexMale->setChecked(true);
    sex->addWidget(_sexMale);
    sex->addWidget(_sexFemale);
    sex->addStretch(1);
    grid->addLayout(sex, row++, 1);

    grid->addWidget(caption("STR_ORDER_INPUT_MAIL_LBL", top, "mailLbl"), row, 0);
    _mailTxt = field(top, QStringLiteral("mailTxt"), 0, 200);
    grid->addWidget(_mailTxt, row++, 1);
    _mailDeliveryChk = new QCheckBox(text("STR_ORDER_INPUT_MAIL_DELIVERY_CHK"), top);
    _mailDeliveryChk->setObjectName(QStringLiteral("mailDeliveryChk"));
    grid->addWidget(_mailDeliveryChk, row++, 1);
    _postOtherAddressChk = new QCheckBox(text("STR_ORDER_INPUT_MAIL_POSTOTHER_CHK"), top);
    _postOtherAddressChk->setObjectName(QStringLiteral("postOtherAddressChk"));
    grid->addWidget(_postOtherAddressChk, row++, 1);

    connect(_postCodeSearchBtn, &QAbstractButton::clicked, this, &InputOrderInnerView::pushPostCodeSearchBtn);
    // editingFinished comes when the user leaves the field or presses Return, not on setText. Code
    // that fills the post code itself, such as checkPListData, has to refresh the delivery lists
    // on its own.
    for (QLineEdit* zip : {_postCodeTxt1, _postCodeTxt2})
        connect(zip, &QLineEdit::editingFinished, this, &InputOrderInnerView::changePostCode);
    // clicked is emitted for the user's action only; a setChecked from code would not move the
    // blocks or change the payment choice.
    connect(_postOtherAddressChk, &QCheckBox::clicked, this, &InputOrderInnerView::pushOtherAddressChk);
    // activated also reports only the user's choices. Code that selects a year or month must call
    // setDatePop itself to get the right number of days.
    connect(_birthdayYearPop, qOverload<int>(&QComboBox::activated), this, &InputOrderInnerView::setDatePop);
    connect(_birthdayMonPop, qOverload<int>(&QComboBox::activated), this, &InputOrderInnerView::setDatePop);
}

void InputOrderInnerView::buildMiddleBlock()
{
    QGridLayout* grid = blockGrid(_middleView);
    AddressFields fields;
    // The block holds nothing but the address set, so the returned row is not needed.
    addAddressRows(grid, 0, _middleView, true, &fields);
    _lastName_OtherTxt = fields.last;
    _firstName_OtherTxt = fields.first;
    _lastNameKana_OtherTxt = fields.lastKana;
    _firstNameKana_OtherTxt = fields.firstKana;
    _postCode_OtherTxt1 = fields.zip1;
    _postCode_OtherTxt2 = fields.zip2;
    _postCodeSearch_OtherBtn = fields.search;
    _address_OtherTxt1 = fields.adr[0];
    _address_OtherTxt2 = fields.adr[1];
    _address_OtherTxt3 = fields.adr[2];
    _tel_OtherTxt1 = fields.tel[0];
    _tel_OtherTxt2 = fields.tel[1];
    _tel_OtherTxt3 = fields.tel[2];
    connect(_postCodeSearch_OtherBtn, &QAbstractButton::clicked, this,
            &InputOrderInnerView::pushPostCodeSearch_OtherBtn);
    for (QLineEdit* zip : {_postCode_OtherTxt1, _postCode_OtherTxt2})
        connect(zip, &QLineEdit::editingFinished, this, &InputOrderInnerView::changePostCodeOther);
}

// Fills the form once its widgets exist. The order matters: lists are filled before stored data
// selects entries in them, and the observers come last, so they don't react to the filling.
void InputOrderInnerView::awakeFromNib()
{
    // A second run would clear the user's choices and register each observer twice.
    if (awake_)
        return;
    awake_ = true;
    // Purpose: "code,text key" entries.
    _purposePop->clear();
    // An entry is split at the comma: the part before it becomes the item's number, which
    // inputData reports as PURPOSE, and the part after it is the key of the shown text. An entry
    // without a comma is skipped.
    for (const QString& entry : orderform::orderSettingsList("PURPOSECNT", "PURPOSE_CMB%d")) {
        const QStringList parts = entry.split(QLatin1Char(','));
        if (parts.size() < 2)
            continue;
        _purposePop->addItem(text(parts[1].trimmed().toUtf8().constData()), parts[0].trimmed().toLongLong());
    }
    if (_purposePop->count() > 0)
        _purposePop->setCurrentIndex(0);
    orderform::setLinkText(_clubLumoraExpLbl, text("STR_ORDER_INPUT_CLUBLUMORA_EXP_LBL"));
    // Handing the label over makes it transparent for the mouse, so its clicks reach the top
    // block.
    _topView->setClubLumoraExpLbl(_clubLumoraExpLbl);

    initBirthDatePop();
    // Payment and delivery.
    _paymentPanel->initCreditDatePop();
    _paymentPanel->fillShopPop();
    _deliveryDatePop->clear();
    // The placeholder carries no item data. inputData relies on that to tell "nothing chosen" from
    // a real entry.
    _deliveryDatePop->addItem(text("STR_ORDER_INPUT_DELIVERY_DATE"));
    _deliveryTimePop->clear();
    _deliveryTimePop->addItem(text("STR_ORDER_INPUT_DELIVERY_TIME"));
    // Payment tag 2 allows no choice of delivery date or time, so both lists start disabled when
    // it is selected.
    _deliveryDatePop->setEnabled(_paymentPanel->paymentTag() != 2);
    _deliveryTimePop->setEnabled(_paymentPanel->paymentTag() != 2);
    setDeliveryPopsWithReset(true);

    createOptionalItems();

    // checkPListData does not restore the mail address, so it comes from the user information
    // here; without a stored value the field is emptied.
    const QVariant userId = KROConfigurationData::sharedInstance().configurationData(KROConfigurationData::kUserInfo, 3);
    _mailTxt->setText(userId.isValid() ? userId.toString() : QString());

    // Also gives the blocks their first positions and the body its size, as it ends in restack.
    setHiddenMiddleView(!_postOtherAddressChk->isChecked());
    checkPListData();

    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Registered without a sender, so fields of other windows arrive too; setTextFieldScroll sorts
    // them out.
    observers_.emplace_back(center, center.addObserver(QStringLiteral("InputOrderTextField"),
                                                       [this](const Notification& n) { setTextFieldScroll(n); }));
    // Limited to this form's own bottom block, so a click on an option name in another form does
    // not change the picture here.
    observers_.emplace_back(center, center.addObserver(QStringLiteral("InputOrderUpdateImage"),
                                                       [this](const Notification& n) {
                                                           updateOptImage(n.userInfo.value(QStringLiteral("InputOrderImageIndexKey")).toLongLong());
                                                       },
                                                       _bottomView));
    // The sender is compared when the notification arrives, not at registration, so the view may
    // be put into its scroll area after awakeFromNib.
    observers_.emplace_back(center, center.addObserver(QStringLiteral("InnerViewScrolled"),
                                                       [this](const Notification& n) {
                                                           if (n.sender == scrollArea())
                                                               viewScrolled();
                                                       }));
}

// --- restacking and scrolling ---

QScrollArea* InputOrderInnerView::scrollArea() const
{
    // Walks up instead of testing the direct parent, because QScrollArea puts its widget inside a
    // viewport. The result is null as long as the view is in no scroll area, and callers must
    // allow for that.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w))
            return area;
    }
    return nullptr;
}

// The body's y coordinate at the upper edge of the visible part; 0 without a scroll area.
int InputOrderInnerView::visibleTop() const
{
    const QScrollArea* area = scrollArea();
    return area ? area->verticalScrollBar()->value() : 0;
}

// Stacks the blocks by their size hints and fits the body to the sum. With heights 700, 400 and
// 500 the bottom block starts at 1100 and the body is 1600 high; with the middle block hidden
// these become 700 and 1200. Call it after anything that changes a block's height or visibility.
void InputOrderInnerView::restack()
{
    const int top = _topView->sizeHint().height();
    // isHidden tells whether the block itself was hidden. isVisible would also be false before the
    // window is shown, and the middle block would then get no room.
    const int middle = _middleView->isHidden() ? 0 : _middleView->sizeHint().height();
    const int bottom = _bottomView->sizeHint().height();
    _topView->setGeometry(0, 0, kBodyWidth, top);
    _middleView->setGeometry(0, top, kBodyWidth, _middleView->sizeHint().height());
    _bottomView->setGeometry(0, top + middle, kBodyWidth, bottom);
    setFixedSize(kBodyWidth, top + middle + bottom);
}

void InputOrderInnerView::setHiddenMiddleView(bool hidden)
{
    QScrollArea* area = scrollArea();
    const int viewport = area ? area->viewport()->height() : height();
    // Taken before restack, since resizing the body can move the scroll bar. At scroll position
    // 300 with a viewport of 500 this is 800, and subtracting the viewport again below restores
    // 300, so the same line stays at the top unless the shorter body no longer reaches that far.
    const int bottomDistance = visibleTop() + viewport;
    _middleView->setHidden(hidden);
    restack();
    if (area)
        area->verticalScrollBar()->setValue(std::max(0, bottomDistance - viewport));
}

void InputOrderInnerView::scrollBottomTo(int bodyY)
{
    // The point becomes the bottom edge of the visible part.
    if (QScrollArea* area = scrollArea())
        area->verticalScrollBar()->setValue(std::max(0, bodyY - area->viewport()->height()));
}

// mapTo needs this view to be an ancestor of the widget, so callers must not pass a widget from
// elsewhere.
QRect InputOrderInnerView::rectInBody(const QWidget* widget) const
{
    return QRect(widget->mapTo(this, QPoint(0, 0)), widget->size());
}

// Scrolls a field of this form into view when it reports itself. A field that is already wholly
// visible causes no movement; otherwise its lower edge goes to the bottom of the visible part,
// also when it lay above it.
void InputOrderInnerView::setTextFieldScroll(const Notification& notification)
{
    auto* field = static_cast<const QWidget*>(notification.sender);
    if (!field)
        return;
    bool inBlock = false;
    // This test has to come before rectInBody, which is only valid for widgets inside the body.
    for (const QWidget* block : {static_cast<const QWidget*>(_topView), static_cast<const QWidget*>(_middleView),
                                 static_cast<const QWidget*>(_bottomView)})
        inBlock = inBlock || block->isAncestorOf(field);
    if (!inBlock)
        return;
    const QRect rect = rectInBody(field);
    QScrollArea* area = scrollArea();
    if (!area)
        return;
    const QRect visible(0, visibleTop(), width(), area->viewport()->height());
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge. A field
    // at y 880 with height 22 has bottom 901, the edge is 902, and a viewport of 500 scrolls to
    // 402.
    if (!visible.contains(rect))
        scrollBottomTo(rect.bottom() + 1);
}

// Brings a field that failed a check to the user. Line edits also get the focus with their text
// selected, so typing replaces it; a list is only scrolled to.
void InputOrderInnerView::focusField(QWidget* widget)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setFocus();
        edit->selectAll();
    }
    // 150 points of room below the field.
    scrollBottomTo(rectInBody(widget).bottom() + 1 + 150);
}

// --- customer and addresses ---

void InputOrderInnerView::fetchAddress(QLineEdit* zip1, QLineEdit* zip2, QLineEdit* adr1, QLineEdit* adr2)
{
    if (zip1->text().isEmpty() || zip2->text().isEmpty()) {
        orderform::showInputError(text("STR_ORDER_INPUT_POSTCODE_LBL"));
        // The focus goes to the first empty part, so with both empty it is the left one.
        QLineEdit* empty = zip1->text().isEmpty() ? zip1 : zip2;
        empty->setFocus();
        empty->selectAll();
        return;
    }
    // The parts are joined without a dash: "123" and "4567" are looked up as "1234567".
    const std::optional<QVariantMap> address = LOROrderLookups::getAddressOfZip(zip1->text() + zip2->text());
    if (!address) {
        orderform::showMessage("STR_ORDER_INPUT_FAILED_SEARCH_ADR");
        zip1->setFocus();
        zip1->selectAll();
        return;
    }
    adr1->setText(address->value(QStringLiteral("prefecture")).toString());
    adr2->setText(address->value(QStringLiteral("city")).toString() + address->value(QStringLiteral("place")).toString());
}

void InputOrderInnerView::pushPostCodeSearchBtn()
{
    fetchAddress(_postCodeTxt1, _postCodeTxt2, _addressTxt1, _addressTxt2);
}

void InputOrderInnerView::pushPostCodeSearch_OtherBtn()
{
    fetchAddress(_postCode_OtherTxt1, _postCode_OtherTxt2, _address_OtherTxt1, _address_OtherTxt2);
}

// The customer's post code decides the delivery only while no other address is used. With the box
// checked, changePostCodeOther takes over, so exactly one of the two reacts.
void InputOrderInnerView::changePostCode()
{
    if (_postOtherAddressChk->isChecked())
        return;
    setDeliveryPopsWithReset(false);
    // Stored after the refresh, so that _previousPostCode still holds the former code while
    // setDeliveryPopsWithReset runs.
    _previousPostCode = activePostCode();
}

void InputOrderInnerView::changePostCodeOther()
{
    if (!_postOtherAddressChk->isChecked())
        return;
    setDeliveryPopsWithReset(false);
    _previousPostCode = activePostCode();
}

// Switches the form between delivery to the customer and to another address. The delivery lists
// are reset in both directions, because the post code that counts is now a different one.
void InputOrderInnerView::pushOtherAddressChk()
{
    const bool on = _postOtherAddressChk->isChecked();
    setHiddenMiddleView(!on);
    if (on) {
        // Payment tag 0 is the cash-on-delivery choice, which is not offered for another address.
        // The selection moves to 1 before the button is disabled, as otherwise a disabled choice
        // would stay selected. Unchecking the box enables the button again but does not bring the
        // old choice back.
        if (_paymentPanel->paymentTag() == 0)
            pushPaymentRdoBtn(1);
        _paymentPanel->codRadio()->setEnabled(false);
    } else {
        _paymentPanel->codRadio()->setEnabled(true);
    }
    setDeliveryPopsWithReset(true);
}

// Offers the current year and the hundred before it, and selects today. In 2024 the list runs from
// 1924 to 2024, 101 entries with the last one selected. With an invalid date the lists stay as
// they are.
void InputOrderInnerView::initBirthDatePop()
{
    const QDate today = orderform::today();
    if (!today.isValid() || today.year() <= 0)
        return;
    _birthdayYearPop->clear();
    for (int year = today.year() - 100; year <= today.year(); ++year)
        _birthdayYearPop->addItem(QString::asprintf("%4d", year));
    _birthdayYearPop->setCurrentIndex(_birthdayYearPop->count() - 1);
    _birthdayMonPop->clear();
    for (int month = 1; month <= 12; ++month)
        _birthdayMonPop->addItem(QString::asprintf("%02d", month));
    _birthdayMonPop->setCurrentIndex(today.month() - 1);
    // The day list depends on year and month, so it is built before a day is selected.
    setDayByYear(today.year(), today.month());
    _birthdayDayPop->setCurrentIndex(std::min(today.day() - 1, _birthdayDayPop->count() - 1));
}

// Rebuilds the day list and loses its selection, so callers select a day afterwards. QDate
// accounts for leap years: February has 29 entries in 2024 and 28 in 2023. A month or year out of
// range, such as the 0 from an unreadable text, leaves the list empty.
void InputOrderInnerView::setDayByYear(qint64 year, qint64 month)
{
    _birthdayDayPop->clear();
    const int days = (month >= 1 && month <= 12 && year > 0 && year < 100000) ? QDate(int(year), int(month), 1).daysInMonth() : 0;
    for (int day = 1; day <= days; ++day)
        _birthdayDayPop->addItem(QString::asprintf("%02d", day));
}

void InputOrderInnerView::setDatePop()
{
    // The index is read before the list is rebuilt and then limited to the new length. Going from
    // 31 January to February 2023, index 30 becomes 27, which is day 28. With no day selected, -1
    // becomes 0.
    const int index = _birthdayDayPop->currentIndex();
    setDayByYear(_birthdayYearPop->currentText().trimmed().toLongLong(), _birthdayMonPop->currentText().toLongLong());
    if (_birthdayDayPop->count() > 0)
        _birthdayDayPop->setCurrentIndex(std::clamp(index, 0, _birthdayDayPop->count() - 1));
}

void InputOrderInnerView::setMailType(qint64 type) { _mailDeliveryChk->setChecked(type != 0); }

// Restores the customer's part of an earlier order from the stored map, whose keys match those of
// orderInfo in inputData. Without stored data the defaults set before stay.
void InputOrderInnerView::checkPListData()
{
    const QVariantMap info = LOROrderStoredInfo::read();
    if (info.isEmpty())
        return;
    // A key that is absent leaves its field alone, whereas a stored empty text clears it.
    auto fill = [&info](QLineEdit* edit, const char* key) {
        if (info.contains(QLatin1String(key)))
            edit->setText(info.value(QLatin1String(key)).toString());
    };
    fill(_lastNameTxt, "ORDER_NAME1");
    fill(_firstNameTxt, "ORDER_NAME2");
    fill(_lastNameKanaTxt, "ORDER_NAME_F1");
    fill(_firstNameKanaTxt, "ORDER_NAME_F2");
    fill(_postCodeTxt1, "ORDER_ZIP1");
    fill(_postCodeTxt2, "ORDER_ZIP2");
    // Filling the fields from code emits no editingFinished, so the delivery lists are refreshed
    // here, after both post code parts are in place.
    setDeliveryPopsWithReset(true);
    _previousPostCode = _postCodeTxt1->text() + _postCodeTxt2->text();
    // Either form of the address will do; addressLines turns it into lines, and the code below
    // reads three of them.
    if (info.contains(QStringLiteral("ORDER_ADR_LINES")) || info.contains(QStringLiteral("ORDER_ADR"))) {
        const QStringList lines = LOROrderStoredInfo::addressLines(info);
        _addressTxt1->setText(lines[0]);
        _addressTxt2->setText(lines[1]);
        _addressTxt3->setText(lines[2]);
    }
    const QStringList tel = info.value(QStringLiteral("ORDER_TEL")).toString().split(QLatin1Char('-'));
    // Only a number of exactly three parts is restored: "03-1234-5678" fills the fields, while one
    // without dashes leaves them as they were.
    if (info.contains(QStringLiteral("ORDER_TEL")) && tel.size() == 3) {
        _telTxt1->setText(tel[0]);
        _telTxt2->setText(tel[1]);
        _telTxt3->setText(tel[2]);
    }
    const QString birthday = info.value(QStringLiteral("ORDER_BIRTHDAY")).toString();
    // The text is year, month and day without separators: "19800229" gives "1980", "02" and "29".
    // Anything shorter than eight characters is ignored.
    if (birthday.size() > 7) {
        orderform::selectItemWithTitle(_birthdayYearPop, birthday.left(4));
        orderform::selectItemWithTitle(_birthdayMonPop, birthday.mid(4, 2));
        // The days must match the restored month before the day is selected; otherwise a 31 could
        // be missing from the list of a shorter month.
        setDatePop();
        orderform::selectItemWithTitle(_birthdayDayPop, birthday.mid(6));
    }
    // Any value but 2 keeps the default choice made in buildTopBlock.
    if (info.value(QStringLiteral("ORDER_SEX")).toLongLong() == 2)
        _sexFemale->setChecked(true);
}

// Runs the checks in a fixed order and returns the number of the first that fails, or 0 when all
// pass. Numbers 1 to 7 are the customer's block, 8 to 12 the other address, 13 and 14 the payment.
// With showAlert false there is neither message nor scrolling, only the number.
int InputOrderInnerView::firstFailingCheck(bool showAlert)
{
    struct Check {
        int number;
        const char* captionKey;
        QWidget* field;
    };
    std::vector<Check> failing;
    // Returns the first empty field or null, so its result can go straight into test, where null
    // means the check has passed.
    auto emptyOf = [](std::initializer_list<QLineEdit*> fields) -> QLineEdit* {
        for (QLineEdit* f : fields) {
            if (f->text().isEmpty())
                return f;
        }
        return nullptr;
    };
    std::optional<Check> found;
    // Only the first failure is kept and later calls have no effect, so the order of the calls
    // decides which field is reported.
    auto test = [&found](int number, const char* key, QWidget* widget) {
        if (!found && widget)
            found = Check{number, key, widget};
    };
    // The first entry counts as no choice. An empty list skips the check, as the user could not
    // satisfy it.
    if (_purposePop->count() > 0 && _purposePop->currentIndex() == 0)
        test(1, "STR_ORDER_INPUT_PURPOSE_LBL", _purposePop);
    // Uses five numbers from base on: base 2 covers 2 to 6 and base 8 covers 8 to 12, so an empty
    // phone field of the other address is 12. The third address line is not passed in and may stay
    // empty.
    auto addressChecks = [&](int base, QLineEdit* last, QLineEdit* first, QLineEdit* lastKana, QLineEdit* firstKana,
                             QLineEdit* zip1, QLineEdit* zip2, QLineEdit* adr1, QLineEdit* adr2, QLineEdit* tel1,
                             QLineEdit* tel2, QLineEdit* tel3) {
        test(base, "STR_ORDER_INPUT_NAME_LBL", emptyOf({last, first, lastKana, firstKana}));
        test(base + 1, "STR_ORDER_INPUT_POSTCODE_LBL", emptyOf({zip1, zip2}));
        test(base + 2, "STR_ORDER_INPUT_ADDRESS_LBL_1", emptyOf({adr1}));
        test(base + 3, "STR_ORDER_INPUT_ADDRESS_LBL_2", emptyOf({adr2}));
        test(base + 4, "STR_ORDER_INPUT_TEL_LBL", emptyOf({tel1, tel2, tel3}));
    };
    addressChecks(2, _lastNameTxt, _firstNameTxt, _lastNameKanaTxt, _firstNameKanaTxt, _postCodeTxt1, _postCodeTxt2,
                  _addressTxt1, _addressTxt2, _telTxt1, _telTxt2, _telTxt3);
    test(7, "STR_ORDER_INPUT_MAIL_LBL", emptyOf({_mailTxt}));
    // Unless the box is checked the other address is hidden, and its empty fields must not block
    // the order.
    if (_postOtherAddressChk->isChecked())
        addressChecks(8, _lastName_OtherTxt, _firstName_OtherTxt, _lastNameKana_OtherTxt, _firstNameKana_OtherTxt,
                      _postCode_OtherTxt1, _postCode_OtherTxt2, _address_OtherTxt1, _address_OtherTxt2, _tel_OtherTxt1,
                      _tel_OtherTxt2, _tel_OtherTxt3);
    // The payment comes last, and the panel is only asked when the fields above it are complete.
    if (!found) {
        switch (_paymentPanel->checkInput()) {
        case OrderPaymentPanel::CardNumberMissing:
            test(13, "STR_ORDER_INPUT_CREDIT_CARDNUM_LBL", _paymentPanel->cardNumberField());
            break;
        case OrderPaymentPanel::ShopMissing:
            test(14, "STR_ORDER_INPUT_CS_LBL", _paymentPanel->shopPop());
            break;
        case OrderPaymentPanel::Complete:
            break;
        }
    }
    if (!found)
        return 0;
    if (showAlert) {
        orderform::showInputError(text(found->captionKey));
        focusField(found->field);
    }
    return found->number;
}

bool InputOrderInnerView::checkInputData() { return firstFailingCheck(true) == 0; }

// Collects the form into six groups without checking anything; checkInputData is the separate step
// for that. The list groups use what awakeFromNib stored as item data, so they depend on its
// having run.
QVariantMap InputOrderInnerView::inputData() const
{
    // Empty parts keep their separators: three empty phone fields give "--", which still splits
    // into three parts when restored.
    auto joined3 = [](const QLineEdit* a, const QLineEdit* b, const QLineEdit* c, const char* separator) {
        return a->text() + QLatin1String(separator) + b->text() + QLatin1String(separator) + c->text();
    };
    // Keeps the address lines apart as well, because a joined address can't be split reliably once
    // a line itself contains a space.
    auto lines = [](const QLineEdit* a, const QLineEdit* b, const QLineEdit* c) {
        return QVariantList{a->text(), b->text(), c->text()};
    };
    // PURPOSE is the code stored with the item, not its position, and 0 when nothing is selected.
    const QVariantMap itemInfo{{QStringLiteral("PURPOSE"), _purposePop->currentIndex() >= 0 ? _purposePop->currentData().toLongLong() : 0},
                               {QStringLiteral("SHOWSTATUS"), _clubLumoraChk->isChecked() ? 1 : 0}};
    const QVariantMap orderInfo{
        {QStringLiteral("ORDER_NAME1"), _lastNameTxt->text()},
        {QStringLiteral("ORDER_NAME2"), _firstNameTxt->text()},
        {QStringLiteral("ORDER_NAME_F1"), _lastNameKanaTxt->text()},
        {QStringLiteral("ORDER_NAME_F2"), _firstNameKanaTxt->text()},
        {QStringLiteral("ORDER_ZIP1"), _postCodeTxt1->text()},
        {QStringLiteral("ORDER_ZIP2"), _postCodeTxt2->text()},
        {QStringLiteral("ORDER_ADR"), joined3(_addressTxt1, _addressTxt2, _addressTxt3, " ")},
        {QStringLiteral("ORDER_ADR_LINES"), lines(_addressTxt1, _addressTxt2, _addressTxt3)},
        {QStringLiteral("ORDER_TEL"), joined3(_telTxt1, _telTxt2, _telTxt3, "-")},
        {QStringLiteral("ORDER_BIRTHDAY"),
         _birthdayYearPop->currentText() + _birthdayMonPop->currentText() + _birthdayDayPop->currentText()},
        {QStringLiteral("ORDER_SEX"), _sexMale->isChecked() ? 1 : _sexFemale->isChecked() ? 2 : 0},
        {QStringLiteral("MAILTYPE"), _mailDeliveryChk->isChecked() ? 1 : 0},
        {QStringLiteral("MAIL"), _mailTxt->text()}};
    // The other address is included even when it is not used; DELIVERYFLG tells the reader whether
    // it applies.
    const QVariantMap destInfo{
        {QStringLiteral("DELIVERYFLG"), _postOtherAddressChk->isChecked() ? 1 : 0},
        {QStringLiteral("DEST_NAME11"), _lastName_OtherTxt->text()},
        {QStringLiteral("DEST_NAME21"), _firstName_OtherTxt->text()},
        {QStringLiteral("DEST_NAME_F11"), _lastNameKana_OtherTxt->text()},
        {QStringLiteral("DEST_NAME_F21"), _firstNameKana_OtherTxt->text()},
        {QStringLiteral("DEST_ZIP1"), _postCode_OtherTxt1->text()},
        {QStringLiteral("DEST_ZIP2"), _postCode_OtherTxt2->text()},
        {QStringLiteral("DEST_ADR1"), joined3(_address_OtherTxt1, _address_OtherTxt2, _address_OtherTxt3, " ")},
        {QStringLiteral("DEST_ADR_LINES"), lines(_address_OtherTxt1, _address_OtherTxt2, _address_OtherTxt3)},
        {QStringLiteral("DEST_TEL1"), joined3(_tel_OtherTxt1, _tel_OtherTxt2, _tel_OtherTxt3, "-")}};

    QVariantList options;
    for (const std::unique_ptr<OrderOptionalItem>& row : _optionalItemArray) {
        const qint64 count = row->numberOfOrderItem();
        // Options that were not ordered are left out, so SUBITEMCOUNT is the number of different
        // options and not of copies. Counts of 2, 0 and 1 give a SUBITEMCOUNT of "2" with
        // COPYCOUNT "2" and "1".
        if (count <= 0)
            continue;
        options.append(QVariantMap{{QStringLiteral("SUBITEMCD"), row->itemInfoDic().value(QStringLiteral("optGoodsCd"))},
                                   {QStringLiteral("COPYCOUNT"), QString::number(count)},
                                   {QStringLiteral("optName"), row->itemInfoDic().value(QStringLiteral("optName"))}});
    }
    const QVariantMap optionInfo{{QStringLiteral("SUBITEMCOUNT"), QString::number(options.size())},
                                 {QStringLiteral("optionInfoArray"), options}};

    QString date;
    QString time;
    if (_deliveryInfoArray && _deliveryDatePop->currentIndex() >= 0) {
        bool ok = false;
        // The item data is an index into _deliveryInfoArray. The placeholder has no data, so ok
        // becomes false and both date and time stay empty.
        const qint64 entry = _deliveryDatePop->currentData().toLongLong(&ok);
        if (ok && entry >= 0 && entry < _deliveryInfoArray->size()) {
            const QVariantMap record = _deliveryInfoArray->at(entry).toMap();
            date = record.value(QStringLiteral("deliveryDateDic")).toMap().value(QStringLiteral("deliveryDateId")).toString();
            const QVariantList times = record.value(QStringLiteral("DeliveryTimeArray")).toList();
            // The validity test matters: an entry without data would convert to 0 and pass for the
            // first time slot, so it becomes -1, which fails the range test and leaves the time
            // empty.
            const qint64 timeIndex = _deliveryTimePop->currentData().isValid() ? _deliveryTimePop->currentData().toLongLong() : -1;
            if (timeIndex >= 0 && timeIndex < times.size())
                time = times.at(timeIndex).toMap().value(QStringLiteral("deliveryTimeId")).toString();
        }
    }
    const QVariantMap dlvDateTimeInfo{{QStringLiteral("DELIVERY_DATE"), date}, {QStringLiteral("DELIVERY_TIME"), time}};

    return {{QStringLiteral("itemInfo"), itemInfo},     {QStringLiteral("orderInfo"), orderInfo},
            {QStringLiteral("destInfo"), destInfo},     {QStringLiteral("payInfo"), _paymentPanel->inputData()},
            {QStringLiteral("optionInfo"), optionInfo}, {QStringLiteral("dlvDateTimeInfo"), dlvDateTimeInfo}};
}

void InputOrderInnerView::clearCardData() { _paymentPanel->clearCardData(); }

} // namespace lumora
