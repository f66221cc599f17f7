/*
 * Shows an order for confirmation and, once accepted, carries it out. One of setOrderAndPostInfo
 * (form) or setOrderAndPostInfo2 (wizard) fills the book tables, the price summary and the
 * addressee, and leaves the payment data in orderData_. pushOk then reads the output definitions,
 * obtains an order number, writes the order-form PDF named after it and registers the book, in
 * that order, as each step needs the result of the one before. The outcome leaves through finish,
 * which passes a code to endModal: 1 for a registered order, 0 or -1 otherwise.
 */
#include "order/confirm/ConfirmOrderView.h"

#include "order/confirm/ConfirmOrderContentsView.h"
#include "order/form/LOROrderFormCommands.h"
#include "order/road/LOROrderAPI.h"
#include "order/road/LOROrderServices.h"
#include "order/wizard/OrderInfoManager.h"
#include "output/driver/ConfirmOrderPIController.h"
#include "output/driver/KROOutputDefinitionReader.h"
#include "output/driver/KROOutputModelPage.h"
#include "output/driver/KROOutputServices.h"
#include "platform/StandardFolders.h"
#include "platform/Strings.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumora {

namespace {

QString text(const char* key) { return localizedString(QLatin1String(key)); }

// Text that is not a whole number gives 0, so a price missing from the reply is shown as "0 円".
qint64 amount(const QVariant& value) { return qint64(qint32(value.toString().toLongLong())); }

QVariantMap emptyRow()
{
    return {{QStringLiteral("name"), QStringLiteral("")},
            {QStringLiteral("unit_price"), QStringLiteral("")},
            {QStringLiteral("num"), QStringLiteral("")},
            {QStringLiteral("price"), QStringLiteral("")}};
}

// A missing key gives an empty text, so an absent address field leaves its place blank.
QString value(const QVariantMap& map, const char* key) { return map.value(QLatin1String(key)).toString(); }

// The order number names the order-form PDF: one plain file-name component, or nothing.
QString fileNameOfOrderNumber(const QString& orderNo)
{
    // The pattern allows no dot or slash, so a number such as "../x" gives an empty name, and
    // pushOk stops there instead of building a path from it. The expression is compiled once, at
    // the first call.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return plain.match(orderNo).hasMatch() ? orderNo : QString();
}

} // namespace

ConfirmOrderView::ConfirmOrderView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ConfirmOrderView"));
    auto* layout = new QVBoxLayout(this);
    scrollView_ = new QScrollArea(this);
    scrollView_->setObjectName(QStringLiteral("scrollView"));
    scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The scroll area leaves the size of orderView alone, so the content has to be resized by hand
    // whenever it grows; fitOrderView does that.
    scrollView_->setWidgetResizable(false);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* orderView = new QWidget;
    orderView->setObjectName(QStringLiteral("orderView"));
    orderView->setAutoFillBackground(true);
    QPalette white = orderView->palette();
    white.setColor(QPalette::Window, Qt::white);
    orderView->setPalette(white);
    auto* orderLayout = new QVBoxLayout(orderView);
    const QStringList headers = {text("STR_ORDER_CONFIRM_PRODUCT_COL"), text("STR_ORDER_CONFIRM_UNITPRICE_COL"),
                                 text("STR_ORDER_CONFIRM_NUM_COL"), text("STR_ORDER_CONFIRM_PRICE_COL")};
    for (int i = 0; i < kBookTables; ++i) {
        auto* table = new QTableWidget(0, 4, orderView);
        table->setObjectName(QStringLiteral("bookTable%1").arg(i + 1));
        table->setHorizontalHeaderLabels(headers);
        table->verticalHeader()->hide();
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionMode(QAbstractItemView::NoSelection);
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        // The unit price and price columns are 100 wide and the count column 60; the name column
        // stretches over what is left.
        for (int column = 1; column < 4; ++column)
            table->setColumnWidth(column, column == 2 ? 60 : 100);
        table->setFixedSize(560, 90);
        // Has to be stored before the insertRow call below, which reaches the table through
        // tables_.
        tables_[size_t(i)] = table;
        orderLayout->addWidget(table);
        // Every table begins with one empty row.
        insertRow(i, emptyRow());
    }
    contentsView_ = new ConfirmOrderContentsView(orderView);
    orderLayout->addWidget(contentsView_, 0, Qt::AlignHCenter);
    // The scroll area takes ownership of orderView, which was created without a parent. Its layout
    // is complete by now, so adjustSize can measure it.
    scrollView_->setWidget(orderView);
    orderView->adjustSize();
    layout->addWidget(scrollView_, 1);

    auto* postView = new QWidget(this);
    postView->setObjectName(QStringLiteral("postView"));
    postView->setAutoFillBackground(true);
    postView->setPalette(white);
    auto* post = new QGridLayout(postView);
    // Captions stand in column 0, and the value labels are added to column 1 of the same rows. Row
    // 0 is a heading without a value.
    auto caption = [&](const char* key, const char* name, int row) {
        auto* label = new QLabel(text(key), postView);
        label->setObjectName(QLatin1String(name));
        post->addWidget(label, row, 0);
    };
    caption("STR_ORDER_CONFIRM_ADDRESSEE_LBL", "postLbl", 0);
    caption("STR_ORDER_CONFIRM_NAME_LBL", "nameLbl", 1);
    caption("STR_ORDER_CONFIRM_TEL_LBL", "telLbl", 2);
    caption("STR_ORDER_CONFIRM_ADDRESS_LBL", "addressLbl", 3);
    usernameLbl_ = new QLabel(postView);
    usertelLbl_ = new QLabel(postView);
    useraddressLbl_ = new QLabel(postView);
    deliveryDateLbl_ = new QLabel(postView);
    usernameLbl_->setObjectName(QStringLiteral("usernameLbl"));
    usertelLbl_->setObjectName(QStringLiteral("usertelLbl"));
    useraddressLbl_->setObjectName(QStringLiteral("useraddressLbl"));
    deliveryDateLbl_->setObjectName(QStringLiteral("deliveryDateLbl"));
    post->addWidget(usernameLbl_, 1, 1);
    post->addWidget(usertelLbl_, 2, 1);
    post->addWidget(useraddressLbl_, 3, 1);
    // Spans both columns because its text brings its own caption along with the date and time.
    post->addWidget(deliveryDateLbl_, 4, 0, 1, 2);
    post->setColumnStretch(1, 1);
    layout->addWidget(postView);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancelBtn_ = new QPushButton(text("STR_ORDER_CONFIRM_CANCEL_BTN"), this);
    cancelBtn_->setObjectName(QStringLiteral("cancelBtn"));
    okBtn_ = new QPushButton(text("STR_ORDER_CONFIRM_OK_BTN"), this);
    okBtn_->setObjectName(QStringLiteral("okBtn"));
    okBtn_->setDefault(true);
    buttons->addWidget(cancelBtn_);
    buttons->addWidget(okBtn_);
    layout->addLayout(buttons);
    connect(cancelBtn_, &QPushButton::clicked, this, &ConfirmOrderView::pushCancel);

    // The open book's pages as they are now: the order-form PDF is made of these.
    pageArray_ = KROOutputModelPage::pagesOfOpenBook();
}

ConfirmOrderView::~ConfirmOrderView()
{
    // Temporary values are released only if setTmpData of this view set them, so closing a view
    // that was not confirmed leaves the services' values alone.
    if (tmpValuesSet_)
        if (LOROrderServices* services = LOROrderServices::instance())
            services->releaseSystemValueTmp();
}

QString ConfirmOrderView::tripleDigitsNumber(qint64 value) { return ConfirmOrderContentsView::tripleDigitsNumber(value); }

void ConfirmOrderView::insertRow(int table, const QVariantMap& row)
{
    // New rows go on top, and earlier ones move down: the empty row from the constructor ends up
    // below the book's row. setTmpData relies on the newest row being first.
    rowLists_[size_t(table)].insert(0, row);
    refreshTable(table);
}

void ConfirmOrderView::refreshTable(int table)
{
    QTableWidget* widget = tables_[size_t(table)];
    const QVariantList& rows = rowLists_[size_t(table)];
    // The whole table is written again from its list. The table owns its items, and setItem
    // deletes the one it replaces.
    widget->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantMap row = rows[r].toMap();
        int column = 0;
        // The keys stand in the order of the column headers. Column 0, the name, keeps its left
        // alignment, and the numbers are set to the right.
        for (const char* key : {"name", "unit_price", "num", "price"}) {
            auto* item = new QTableWidgetItem(row.value(QLatin1String(key)).toString());
            if (column > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            widget->setItem(r, column++, item);
        }
    }
    // A name can hold line breaks for its extra notes, and such rows need more height.
    widget->resizeRowsToContents();
}

void ConfirmOrderView::setOrderAndPostInfo(const QVariantMap& reply, const QVariantMap& inputData)
{
    // An empty reply or input leaves the view as it was, including the rows from the constructor.
    if (reply.isEmpty() || inputData.isEmpty())
        return;
    const QVariantMap input1 = inputData.value(QStringLiteral("inputInfo1")).toMap();
    const QVariantMap input2 = inputData.value(QStringLiteral("inputInfo2")).toMap();
    // The row is built from the first item and that item's first delivery; if either is missing,
    // its price becomes 0.
    const QVariantMap item = reply.value(QStringLiteral("itemInfo")).toList().value(0).toMap();
    const QVariantMap deliv = item.value(QStringLiteral("delivInfo")).toList().value(0).toMap();
    const bool club = input2.value(QStringLiteral("itemInfo")).toMap().value(QStringLiteral("SHOWSTATUS")).toLongLong() != 0;
    // The registration reply's amounts are those without tax.
    const QVariantMap row = {
        {QStringLiteral("name"), value(input1, "productName") + QLatin1Char('\n')
                                     + (club ? text("STR_ORDER_CONFIRM_STR_CLUBLUMORA") : QString())},
        {QStringLiteral("unit_price"), tripleDigitsNumber(amount(item.value(QStringLiteral("unitPrice_without_tax"))))},
        {QStringLiteral("num"), input1.value(QStringLiteral("COPYCOUNT")).toLongLong()},
        {QStringLiteral("price"), tripleDigitsNumber(amount(deliv.value(QStringLiteral("price_without_tax"))))}};
    // The same row goes into every book table.
    for (int i = 0; i < kBookTables; ++i)
        insertRow(i, row);
    // Must come before fillAddressee: that ends with fitOrderView, which measures the contents
    // view after its option rows have changed its height.
    contentsView_->setOrderAndPostInfo(reply, inputData);
    // Kept for the PDF run, which receives orderData_ as a whole.
    orderData_.insert(QStringLiteral("payInfo"), input2.value(QStringLiteral("payInfo")));
    const QVariantMap destination = input2.value(QStringLiteral("destInfo")).toMap();
    // The form keeps the flag for a separate destination in the destination's own map, while the
    // wizard keeps it in the orderer's.
    fillAddressee(input2.value(QStringLiteral("orderInfo")).toMap(), destination,
                  destination.value(QStringLiteral("DELIVERYFLG")).toLongLong() != 0, reply);
}

void ConfirmOrderView::setOrderAndPostInfo2(const QVariantMap& reply, const OrderInfoManager* order)
{
    if (reply.isEmpty() || !order)
        return;
    // Gives every table a fresh empty row first, so a table without a book in this order shows a
    // blank line on top.
    for (int i = 0; i < kBookTables; ++i)
        insertRow(i, emptyRow());
    const QVariantList items = reply.value(QStringLiteral("itemInfo")).toList();
    // Stops at the number of tables, so books beyond it get no row here.
    for (qint64 i = 0; i < order->bookDatasCount() && i < kBookTables; ++i) {
        const OrderBookData* book = order->bookDataFromIndex(i);
        if (!book)
            continue;
        QString name = book->typeName();
        if (book->galleryFlg())
            name += QLatin1Char('\n') + text("STR_ORDER_CONFIRM_STR_CLUBLUMORA");
        if (book->storesFlg())
            name += QLatin1Char('\n') + text("STR_ORDER_CONFIRM_STR_STORES");
        // Books and reply items are matched by index, so a skipped book does not shift the prices
        // of those after it. An index past the end of the reply gives an empty map and prices of
        // 0.
        const QVariantMap item = items.value(i).toMap();
        const QVariantMap deliv = item.value(QStringLiteral("delivInfo")).toList().value(0).toMap();
        insertRow(int(i), {{QStringLiteral("name"), name},
                           {QStringLiteral("unit_price"),
                            tripleDigitsNumber(amount(item.value(QStringLiteral("unitPrice_without_tax"))))},
                           {QStringLiteral("num"), book->bookNum()},
                           {QStringLiteral("price"), tripleDigitsNumber(amount(deliv.value(QStringLiteral("price_without_tax"))))}});
    }
    // The contents view takes its new height here, before fillAddressee resizes the scrolled
    // content around it.
    contentsView_->setOrderAndPostInfo2(reply, order);
    orderData_.insert(QStringLiteral("payInfo"), order->creditData());
    const QVariantMap orderer = order->addressData();
    fillAddressee(orderer, order->addressOtherData(), orderer.value(QStringLiteral("DELIVERYFLG")).toLongLong() != 0, reply);
}

void ConfirmOrderView::fitOrderView()
{
    if (QWidget* orderView = scrollView_->widget())
        orderView->adjustSize();
}

void ConfirmOrderView::fillAddressee(const QVariantMap& orderer, const QVariantMap& destination, bool toDestination,
                                     const QVariantMap& reply)
{
    // Name, telephone and address are taken from one map together; the fields of orderer and
    // destination are not mixed.
    const QVariantMap& from = toDestination ? destination : orderer;
    // Both key lists have the same order, so one index finds the matching field in either. The
    // address key does not fit the pattern and is chosen separately below.
    const char* const keys[2][5] = {{"ORDER_NAME1", "ORDER_NAME2", "ORDER_TEL", "ORDER_ZIP1", "ORDER_ZIP2"},
                                    {"DEST_NAME11", "DEST_NAME21", "DEST_TEL1", "DEST_ZIP1", "DEST_ZIP2"}};
    const auto& k = keys[toDestination ? 1 : 0];
    usernameLbl_->setText(value(from, k[0]) + value(from, k[1]));
    usertelLbl_->setText(value(from, k[2]));
    // All three places are filled in a single pass, so a "%1" typed into an address is not
    // replaced by a later argument.
    useraddressLbl_->setText(QStringLiteral("〒%1-%2 %3").arg(value(from, k[3]), value(from, k[4]),
                                                             value(from, toDestination ? "DEST_ADR1" : "ORDER_ADR")));
    QString date = reply.value(QStringLiteral("deliveryDateStr")).toString();
    const QString time = reply.value(QStringLiteral("deliveryTimeStr")).toString();
    // The default text appears only when both parts are missing; a date or a time alone is shown
    // as it came.
    if (date.isEmpty() && time.isEmpty())
        date = text("STR_ORDER_CONFIRM_DELIVERY_DEF");
    deliveryDateLbl_->setText(LOROrderAPI::formatMessage(text("STR_ORDER_CONFIRM_DELIVERY_LBL"), {date, time}));
    fitOrderView();
}

// Updates the charge, total and discount labels from a settlement. Postage, subtotal and tax keep
// their texts, so this is meant to follow one of the two setters.
void ConfirmOrderView::setSettlingInfo(const QVariantMap& settling, const QVariantMap& priceData)
{
    const qint64 fee = amount(settling.value(QStringLiteral("fee")));
    const qint64 charge = amount(settling.value(QStringLiteral("chargePrice")));
    const QVariantMap item = priceData.value(QStringLiteral("itemInfo")).toList().value(0).toMap();
    const qint64 price =
        amount(item.value(QStringLiteral("delivInfo")).toList().value(0).toMap().value(QStringLiteral("price_without_tax")));
    const qint64 deliveryFee = amount(priceData.value(QStringLiteral("deliveryInfo"))
                                          .toList()
                                          .value(0)
                                          .toMap()
                                          .value(QStringLiteral("deliveryFee_without_tax")));
    const auto show = [](QLabel* label, qint64 value) {
        label->setText(tripleDigitsNumber(value));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::red);
        label->setPalette(palette);
    };
    show(contentsView_->chargePriceLbl(), fee);
    show(contentsView_->totalPriceLbl(), charge);
    QFont bold = contentsView_->totalPriceLbl()->font();
    bold.setBold(true);
    contentsView_->totalPriceLbl()->setFont(bold);
    // The settlement's discount is worked out as what the parts add up to less what is charged.
    // With a fee of 300, a price of 2000, a delivery fee of 500 and a charge of 2500 it is 300 -
    // 2500 + 2000 + 500 = 300.
    show(contentsView_->discountPriceLbl(), fee - charge + price + deliveryFee);
}

QString ConfirmOrderView::addresseeName() const { return usernameLbl_->text(); }
QString ConfirmOrderView::addresseeTel() const { return usertelLbl_->text(); }
QString ConfirmOrderView::addresseeAddress() const { return useraddressLbl_->text(); }
QString ConfirmOrderView::deliveryLine() const { return deliveryDateLbl_->text(); }

void ConfirmOrderView::pushCancel() { finish(0); }

// Code 1 means the order was registered. 0 comes from the cancel button, a refused overwrite or a
// PDF that could not be made; -1 from a failed order number or registration, or from cancelling
// the PDF run. Without endModal set, the call does nothing.
void ConfirmOrderView::finish(int code)
{
    if (endModal)
        endModal(code);
}

void ConfirmOrderView::setTmpData()
{
    // Takes the count from the top row of the first table, so a setter must have filled the tables
    // before; the empty starting row would give an empty text.
    const QVariantMap first = rowLists_[0].value(0).toMap();
    if (LOROrderServices* services = LOROrderServices::instance()) {
        services->setSystemValueTmp({{QStringLiteral("input_qty"), first.value(QStringLiteral("num")).toString()}});
        // Tells the destructor that there is something to release.
        tmpValuesSet_ = true;
    }
}

bool ConfirmOrderView::setXmlDefine()
{
    const QString path = KROOutputDefinitionReader::definitionPath(QStringLiteral("XMLFormatFilePath"));
    const auto status = KROOutputDefinitionReader::readXmlFormat(path, true, &xmlDefineArray_);
    using Status = KROOutputDefinitionReader::Status;
    // Both failures show an alert with the path, and false makes pushOk stop before any order
    // number is requested.
    if (status == Status::Missing || status == Status::Unreadable) {
        KROOutputServices::instance().showDefinitionAlert(status == Status::Missing ? QStringLiteral("STR_LANG_ERR_XML_FAILED")
                                                                                    : QStringLiteral("STR_LANG_ERR_XML_READ_FAILED"),
                                                          path);
        return false;
    }
    // Another root leaves the list empty and goes on; a format without streams stops here.
    return status == Status::WrongRoot || !xmlDefineArray_.isEmpty();
}

bool ConfirmOrderView::setOrderFormDefine()
{
    const QString path = KROOutputDefinitionReader::definitionPath(QStringLiteral("OrderFormFilePath"));
    // Fills the fonts along with the form definition; both go to the PDF run.
    const auto status = KROOutputDefinitionReader::readOrderForm(path, &pdfFontArray_, &orderFormDefineArray_);
    using Status = KROOutputDefinitionReader::Status;
    if (status == Status::Missing || status == Status::Unreadable) {
        KROOutputServices::instance().showDefinitionAlert(status == Status::Missing ? QStringLiteral("STR_LANG_ERR_XML_FAILED")
                                                                                    : QStringLiteral("STR_LANG_ERR_XML_READ_FAILED"),
                                                          path);
        return false;
    }
    // As in setXmlDefine, a wrong root is let through with what was read, while a proper root
    // without definitions stops the order.
    return status == Status::WrongRoot || !orderFormDefineArray_.isEmpty();
}

void ConfirmOrderView::pushOk(bool retry)
{
    // A retry starts again at the order number. The definitions and temporary values of the first
    // pass are still held in members, so they are not set up again.
    if (!retry) {
        setTmpData();
        // Returns without finish, so the view stays open after a definition error. The second
        // definition is not read when the first one fails, which keeps it to one alert.
        if (!setXmlDefine() || !setOrderFormDefine())
            return;
    }
    // Both values must be in orderData_ by now; an absent one reads as 0 or as an empty text.
    const qint64 clientId = orderData_.value(QStringLiteral("clientID")).toLongLong();
    const QString cartId = orderData_.value(QStringLiteral("cartID")).toString();
    QVariantMap numbers;
    const int ordered = LOROrderFormCommands::getOrderNo(clientId, cartId, &numbers);
    // A result of 1 asks for another try, 0 means that numbers holds the answer, and anything else
    // ends the order.
    if (ordered == 1) {
        pushOk(true);
        return;
    }
    if (ordered != 0) {
        finish(-1);
        return;
    }
    // Follows the first entry at each level. A missing level gives an empty text, which the
    // file-name check below catches.
    const QString orderNo = numbers.value(QStringLiteral("itemInfo")).toList().value(0).toMap()
                                .value(QStringLiteral("orderInfo")).toList().value(0).toMap()
                                .value(QStringLiteral("orderNo")).toString();
    // An answer without a usable order number cannot name the order's file: no order.
    const QString fileName = fileNameOfOrderNumber(orderNo);
    if (fileName.isEmpty()) {
        LOROrderAPI::showErrorMsg(2);
        finish(-1);
        return;
    }
    // Stored before the PDF run, which gets the number through orderData_.
    orderData_.insert(QStringLiteral("orderNo"), orderNo);
    // The run's private folder, not a folder every user shares.
    const QString folder = StandardFolders::runTemporaryFolder() + QStringLiteral("/order");
    QDir().mkpath(folder);
    // An order number "A-123" gives the file "A-123.pdf" in that folder.
    saveFileName_ = folder + QLatin1Char('/') + fileName + QStringLiteral(".pdf");
    // The question is asked only when the file is already there. Answer 0 is the first button,
    // overwrite; any other answer ends with code 0 before anything is written.
    if (QFileInfo::exists(saveFileName_)
        && LOROrderAPI::runAlert({text("STR_FILE_OVERWRITE_WARNING_TITLE"), text("STR_FILE_OVERWRITE_WARNING_MSG"),
                                  {text("STR_FILE_OVERWRITE_WARNING_OK_BTN"), text("STR_FILE_OVERWRITE_WARNING_CANCEL_BTN")}})
               != 0) {
        finish(0);
        return;
    }
    bool output = false;
    bool cancelled = false;
    {
        // The controller needs its data before runModal, and its results are read while it still
        // exists. The block then destroys it before the alerts and finish below.
        ConfirmOrderPIController progress(this);
        progress.setPageArray(pageArray_, pdfFontArray_, xmlDefineArray_, orderFormDefineArray_, saveFileName_, orderData_);
        progress.runModal();
        output = progress.getOutput().toBool();
        cancelled = progress.isCancel();
    }
    // Checked before the output, so a run the user cancelled ends without the alert for a failed
    // PDF.
    if (cancelled) {
        finish(-1);
        return;
    }
    if (!output) {
        LOROrderAPI::runAlert({text("STR_COMMON_ERROR_TITLE"), text("STR_PDF_CREATE_ERR"), {QStringLiteral("OK")}});
        finish(0);
        return;
    }
    // Registration comes last, so an order is not registered when its PDF could not be made.
    const int registered = LOROrderFormCommands::regBookData(clientId, cartId);
    if (registered == 1) {
        // The retry goes back to the order number, so the number is requested and the PDF written
        // once more before registering again.
        pushOk(true);
        return;
    }
    // Registration reports success as 0, while finish expects 1 for it; other results become -1.
    finish(registered == 0 ? 1 : -1);
}

} // namespace lumora
