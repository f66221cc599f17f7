/*
 * Shows one book of the order for editing and writes the choices back to its record and album.
 * setbookData only stores the pointer; updateBookData then fills the controls from it, rebuilds
 * the cover-finish list and prices the copies. Edits stay in the controls until inputBookData
 * copies them to the book, which checkProjectValue does once its checks pass; only the price texts
 * go to the book at each recalculation. The tab index picks the album that supplies the price
 * tiers and receives the cover finish, so it must match the book's place in the order.
 */
#include "order/wizard/OrderSetp1BookController.h"

#include "foundation/AppServices.h"
#include "foundation/controls/NumberSpinBox.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "foundation/utils/KROUtilsUnits.h"
#include "model/album/KROAlbumObject.h"
#include "order/road/LOROrderServices.h"
#include "order/wizard/OrderBookData.h"
#include "order/wizard/OrderWizardAlbums.h"
#include "order/wizard/OrderWizardCommands.h"
#include "platform/Strings.h"
#include "platform/XmlDocument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace lumora {

namespace {

QLabel* caption(const char* key, QWidget* parent)
{
    return new QLabel(localizedString(QLatin1String(key)), parent);
}

// True if the comma-separated list names the code or holds the entry "ALL". Blanks around entries
// are ignored but case counts: "A, B" holds "B" but not "b".
bool listHolds(const QString& list, const QString& code)
{
    for (const QString& entry : list.split(QLatin1Char(',')))
        if (entry.trimmed() == code || entry.trimmed() == QLatin1String("ALL"))
            return true;
    return false;
}

QString charsetText(const QString& text)
{
    const AppServices* services = AppServices::instance();
    return services ? services->stringFromCharset(text) : text;
}

} // namespace

OrderSetp1BookController::OrderSetp1BookController(QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Takes row by reference, so the rows placed by hand further down continue from the same
    // counter.
    auto addRow = [&](const char* key, QWidget* value) {
        grid->addWidget(caption(key, this), row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    };
    _projectValueLbl = new QLabel(this);
    _bookTypeValueLbl = new QLabel(this);
    _coverValueLbl = new QLabel(this);
    _coverFinishPop = new QComboBox(this);
    _finishValueLbl = new QLabel(this);
    _priceValueLbl = new QLabel(this);
    _bookNumStp = new NumberSpinBox(this);
    _totalValueLbl = new QLabel(this);
    _purposePop = new QComboBox(this);
    _clubLumoraChk = new QCheckBox(localizedString(QStringLiteral("STR_ORDER_INPUT_CLUBLUMORA_CHK")), this);
    _storeBookChk = new QCheckBox(localizedString(QStringLiteral("STR_ORDER_INPUT_BOOKSELL_CHK")), this);
    addRow("STR_ORDER_INPUT_BOOKNAME_LBL", _projectValueLbl);
    addRow("STR_ORDER_INPUT_BOOKTYPE_LBL", _bookTypeValueLbl);
    addRow("STR_ORDER_INPUT_COVER_LBL", _coverValueLbl);
    addRow("STR_ORDER_INPUT_COVER_FINISH_LBL", _coverFinishPop);
    addRow("STR_ORDER_INPUT_FINISH_LBL", _finishValueLbl);
    addRow("STR_ORDER_INPUT_UNITPRICE_LBL", _priceValueLbl);
    addRow("STR_ORDER_INPUT_BOOKS_LBL", _bookNumStp);
    addRow("STR_ORDER_INPUT_TOTAL_LBL", _totalValueLbl);
    addRow("STR_ORDER_INPUT_PURPOSE_LBL", _purposePop);
    addRow("STR_ORDER_INPUT_CLUBLUMORA_LBL", _clubLumoraChk);
    QLabel* storeLbl = caption("STR_ORDER_INPUT_STORES_LBL", this);
    grid->addWidget(storeLbl, row, 0);
    grid->addWidget(_storeBookChk, row++, 1);
    // The store row is built but kept hidden, and inputBookData writes the store flag as false
    // without reading the box.
    storeLbl->hide();
    _storeBookChk->hide();
    // The caption is escaped because the label is shown as rich text. The href is only a marker:
    // the click is handled by the connection below.
    auto* clubLink = new QLabel(QStringLiteral("<a href=\"club\">%1</a>")
                                    .arg(localizedString(QStringLiteral("STR_ORDER_INPUT_CLUBLUMORA_EXP_LBL")).toHtmlEscaped()),
                                this);
    connect(clubLink, &QLabel::linkActivated, this, [] { OrderWizardLinks::openServiceLink(QStringLiteral("4303")); });
    grid->addWidget(clubLink, row++, 1);
    _cancelBookBtn = new QPushButton(localizedString(QStringLiteral("STR_ORDER_INPUT_BOOK_CANCEL_BTN")), this);
    _previewBtn = new QPushButton(localizedString(QStringLiteral("STR_ORDER_INPUT_BOOK_PREVIEW_BTN")), this);
    grid->addWidget(_cancelBookBtn, row, 0);
    grid->addWidget(_previewBtn, row, 1);
    connect(_cancelBookBtn, &QPushButton::clicked, this, &OrderSetp1BookController::cancelRequested);
    connect(_previewBtn, &QPushButton::clicked, this, &OrderSetp1BookController::previewRequested);

    // The purposes: "code,text key" entries; "-1" and "0" are none.
    const AppServices* services = AppServices::instance();
    const QVariantMap order =
        services ? services->systemSettingKRODic().value(QStringLiteral("ORDER")).toMap() : QVariantMap();
    const qint64 count = order.value(QStringLiteral("PURPOSECNT")).toString().toLongLong();
    // A missing or non-numeric count reads as 0 and leaves the list empty; at most 100 entries are
    // read.
    for (qint64 i = 0; i < count && i < 100; ++i) {
        const QString entry = order.value(QStringLiteral("PURPOSE_CMB%1").arg(i)).toString();
        if (entry == QLatin1String("-1") || entry == QLatin1String("0"))
            continue;
        const QStringList parts = entry.split(QLatin1Char(','));
        // An entry "3,SOME_KEY" becomes an item with the localized text of SOME_KEY and the number
        // 3 as its data. Entries without a comma are skipped.
        if (parts.size() >= 2)
            _purposePop->addItem(localizedString(parts[1].trimmed()), parts[0].trimmed().toLongLong());
    }
    // The first item stands for "nothing chosen yet": checkProjectValue refuses index 0, so a real
    // purpose placed first could not be ordered.
    _purposePop->setCurrentIndex(_purposePop->count() > 0 ? 0 : -1);
    _bookNumStp->setMinValue(1, 200);
    _bookNumStp->setIntValue(1);
    _bookNumStp->setAction([this](NumberSpinBox*) { updatePrice(); });
}

OrderSetp1BookController::~OrderSetp1BookController() = default;

void OrderSetp1BookController::setbookData(OrderBookData* book, const QString& key)
{
    // The book is borrowed, not owned, and must stay alive while this tab uses it. The controls
    // don't change until updateBookData is called.
    _bookData = book;
    _BookAttributesKey = key;
}

void OrderSetp1BookController::setUserData(const QString& clientId, qint64 storeflg)
{
    _userID = clientId;
    _storeflg = storeflg;
}

void OrderSetp1BookController::updateBookData()
{
    if (!_bookData)
        return;
    _projectValueLbl->setText(_bookData->projectName());
    _bookTypeValueLbl->setText(_bookData->typeName());
    _finishValueLbl->setText(_bookData->finishName());
    _coverValueLbl->setText(_bookData->coverName());
    // The copies must be set before updatePrice below, which reads them from this control and not
    // from the book.
    _bookNumStp->setIntValue(qint32(_bookData->bookNum()));
    // The book keeps the purpose's code, so the item is found by it.
    const int purpose = _purposePop->findData(_bookData->purposeNum());
    // findData gives -1 for a code that is not in the list; the pop-up then falls back to its
    // first item, or to no selection when it is empty.
    _purposePop->setCurrentIndex(purpose > 0 ? purpose : (_purposePop->count() > 0 ? 0 : -1));
    _clubLumoraChk->setChecked(_bookData->galleryFlg());
    setCoverPopupTitle();
    updatePrice();
}

qint64 OrderSetp1BookController::unitPriceForCopies(const QVariantList& tiers, qint64 copies)
{
    if (tiers.size() < 2)
        return 0;
    // Each tier holds from its own Min up to, but not including, the next one's. With Min 1, 10
    // and 50 priced 3000, 2700 and 2400, 9 copies cost 3000 each and 10 cost 2700; 50 fits no pair
    // and takes the last price, 2400. The tiers must be in ascending order of Min.
    for (qsizetype i = 0; i + 1 < tiers.size(); ++i) {
        const qint64 low = tiers[i].toMap().value(QStringLiteral("Min")).toLongLong();
        const qint64 high = tiers[i + 1].toMap().value(QStringLiteral("Min")).toLongLong();
        if (low <= copies && copies < high)
            return tiers[i].toMap().value(QStringLiteral("Price")).toLongLong();
    }
    // No pair holds the count (at or above the last tier, or below the first): the last tier's
    // price, as the order form takes it.
    return tiers.last().toMap().value(QStringLiteral("Price")).toLongLong();
}

void OrderSetp1BookController::updatePrice()
{
    const qint64 copies = _bookNumStp->stringValue().toLongLong();
    // Without an album for this tab, the labels and the book keep their former prices.
    if (!OrderWizardAlbums::album(_tabIndex))
        return;
    // A key missing at any level yields an empty map or list, so the price becomes 0 instead of
    // the lookup failing.
    const QVariantList tiers = OrderWizardAlbums::userDefDict(_tabIndex)
                                   .value(_BookAttributesKey)
                                   .toMap()
                                   .value(QStringLiteral("Product"))
                                   .toMap()
                                   .value(QStringLiteral("ProductPriceArray"))
                                   .toList();
    const qint64 price = unitPriceForCopies(tiers, copies);
    const QString unit = KROUtilsUnits::priceString(price, true);
    const QString total = KROUtilsUnits::priceString(price * copies, true);
    _priceValueLbl->setText(unit);
    _totalValueLbl->setText(total);
    // The book stores the formatted price texts, not the numbers, so both must be rewritten
    // whenever the copies change.
    if (_bookData) {
        _bookData->setUnitPrice(unit);
        _bookData->setTotalPrice(total);
    }
}

void OrderSetp1BookController::setCoverPopupTitle()
{
    // Emptied and disabled first, so that each early return below leaves a pop-up from which
    // checkProjectValue demands no choice.
    _coverFinishPop->clear();
    _coverFinishPop->setEnabled(false);
    const QString path = KROUtilsPaths::bookIndexXmlFilePath();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    XmlDocument::Options options;
    options.tidy = true;
    const std::unique_ptr<XmlDocument> doc = XmlDocument::fromData(file.readAll(), options);
    if (!doc)
        return;
    _coverFinishCodeArray.clear();
    _coverFinishValArray.clear();
    const XmlNode root = doc->rootElement();
    if (root.name() == QLatin1String("bookindex") && _bookData) {
        const std::vector<XmlNode> finishes = root.elementsForName(QStringLiteral("cover-finish"));
        if (!finishes.empty()) {
            // Only the first cover-finish element is read. A set counts when its book type, page
            // and size lists all accept the book's keys, and the items of several matching sets
            // are joined in document order.
            for (const XmlNode& set : finishes.front().elementsForName(QStringLiteral("cover-finish-set"))) {
                if (!listHolds(set.attributeForName(QStringLiteral("booktype")), _bookData->bookTypeKey())
                    || !listHolds(set.attributeForName(QStringLiteral("page")), _bookData->pageKey())
                    || !listHolds(set.attributeForName(QStringLiteral("size")), _bookData->sizeKey()))
                    continue;
                for (const XmlNode& item : set.elementsForName(QStringLiteral("cover-finish-item"))) {
                    QString title = charsetText(item.stringValue());
                    // If the conversion gives no text, the title is shown as it stands in the XML.
                    if (title.isEmpty())
                        title = item.stringValue();
                    // The item's data is its position in the two parallel arrays, not the finish
                    // code, so both arrays must grow together with the pop-up.
                    _coverFinishPop->addItem(title, int(_coverFinishCodeArray.size()));
                    _coverFinishCodeArray.append(item.attributeForName(QStringLiteral("code")));
                    _coverFinishValArray.append(item.attributeForName(QStringLiteral("val")));
                }
            }
        }
    }
    // With no finish or just one there is nothing to choose; a single finish stays selected and is
    // still saved by inputBookData. With two, the prompt goes in at row 0 with data -1, and the
    // finishes move to rows 1 and 2 but keep data 0 and 1, so the array lookups still fit.
    if (_coverFinishCodeArray.size() < 2) {
        _coverFinishPop->setEnabled(false);
    } else {
        _coverFinishPop->setEnabled(true);
        _coverFinishPop->insertItem(0, localizedString(QStringLiteral("STR_ORDER_INPUT_COVER_FINISH_CMB")), -1);
    }
    _coverFinishPop->setCurrentIndex(_coverFinishPop->count() > 0 ? 0 : -1);
}

void OrderSetp1BookController::showErrorMsg(const QString& text) { orderWizardInputError(text); }

bool OrderSetp1BookController::checkProjectValue()
{
    const QString name = _bookData ? _bookData->projectName() : QString();
    const auto error = [&](const char* key) {
        // Both texts are filled in by one arg call, so a "%2" inside a project name is not taken
        // for a placeholder.
        showErrorMsg(QStringLiteral("[%1] %2").arg(name, localizedString(QLatin1String(key))));
        return false;
    };
    // Row 0 is the prompt only while the pop-up is enabled; in a disabled one it may be the single
    // valid finish.
    if (_coverFinishPop->isEnabled() && _coverFinishPop->currentIndex() == 0)
        return error("STR_ORDER_INPUT_COVER_FINISH_LBL");
    if (_purposePop->currentIndex() <= 0)
        return error("STR_ORDER_INPUT_PURPOSE_LBL");
    // Reached only after both checks, so a refused tab leaves its book as it was.
    inputBookData();
    // The banners of the finished order follow the purpose and the club box.
    if (LOROrderServices* services = LOROrderServices::instance()) {
        services->setBannerPurpose(_purposePop->currentData().toLongLong());
        services->setBannerWeb(_clubLumoraChk->isChecked() ? 1 : 0);
    }
    return true;
}

void OrderSetp1BookController::inputBookData()
{
    if (!_bookData)
        return;
    _bookData->setProjectName(_projectValueLbl->text());
    _bookData->setTypeName(_bookTypeValueLbl->text());
    _bookData->setCoverName(_coverValueLbl->text());
    const int tag = _coverFinishPop->currentIndex() >= 0 ? _coverFinishPop->currentData().toInt() : -1;
    // The prompt's -1 and an empty pop-up both fail this range test, which guards the array
    // lookups and makes the code and value empty texts.
    const bool known = tag >= 0 && tag < _coverFinishCodeArray.size();
    _bookData->setCoverFinishCode(known ? _coverFinishCodeArray[tag] : QString());
    // The finish is split: its code goes to the book, its value to the album. The cast is needed
    // because the lookup returns a const album.
    if (auto* album = const_cast<KROAlbumObject*>(OrderWizardAlbums::album(_tabIndex)))
        album->setCoverFinishData(known ? _coverFinishValArray[tag] : QString());
    _bookData->setFinishName(_finishValueLbl->text());
    _bookData->setBookNum(_bookNumStp->stringValue().toLongLong());
    _bookData->setPurpose(_purposePop->currentIndex() >= 0 ? _purposePop->currentData().toLongLong() : 0);
    _bookData->setGallery(_clubLumoraChk->isChecked());
    _bookData->setStores(false);
}

} // namespace lumora
