/*
 * Manages the book tabs of the first step, keeping tab, book and album of the same index together.
 * Five tab controllers are created once, and books move between them as the order changes. Adding
 * takes two steps: addOrder posts a request, and addOderNotify appends the book when the
 * completion notification arrives and the new album can be found. initTabSetting has to supply the
 * first book before that, since adding is refused for an empty order. Cancelling closes the gap by
 * showing each later book one tab earlier.
 */
#include "order/wizard/OrderStep1Controller.h"

#include "foundation/AppServices.h"
#include "model/album/KROAlbumObject.h"
#include "order/wizard/OrderInfoManager.h"
#include "order/wizard/OrderSetp1BookController.h"
#include "order/wizard/OrderTabContainerView.h"
#include "order/wizard/OrderWizardAlbums.h"
#include "order/wizard/OrderWizardCommands.h"
#include "platform/Strings.h"

#include <QFileInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {

namespace {

const QString kBookAttributes = QStringLiteral("BookAttributes");

QString charsetText(const QString& text)
{
    const AppServices* services = AppServices::instance();
    return services ? services->stringFromCharset(text) : text;
}

// Names and keys of a book from its user-definition dictionary and project path.
std::unique_ptr<OrderBookData> bookFrom(const QVariantMap& userDefDict, const QString& path)
{
    auto book = std::make_unique<OrderBookData>();
    // A book without a path carries the "not saved" name; with one it is named after the file,
    // extension included, so "/a/trip.x" gives "trip.x".
    book->setProjectName(localizedString(QStringLiteral("STR_ORDER_INPUT_NO_SAVE_PROJECT")));
    if (!path.isEmpty()) {
        book->setProjectPath(path);
        book->setProjectName(QFileInfo(path).fileName());
    }
    const QVariantMap attributes = userDefDict.value(kBookAttributes).toMap();
    const QVariantMap product = attributes.value(QStringLiteral("Product")).toMap();
    book->setTypeName(charsetText(product.value(QStringLiteral("ProductType_Name")).toString()));
    book->setFinishName(charsetText(product.value(QStringLiteral("ProductFinish_Name")).toString()));
    book->setCoverName(charsetText(product.value(QStringLiteral("ProductCover_Name")).toString()));
    // These three keys are what the tab later matches against the cover-finish sets, so they must
    // be set before the book is shown.
    book->setBookTypeKey(attributes.value(QStringLiteral("BookTypeKey")).toString());
    book->setSizeKey(attributes.value(QStringLiteral("SizeKey")).toString());
    book->setPageKey(attributes.value(QStringLiteral("PageKey")).toString());
    return book;
}

} // namespace

OrderStep1Controller::OrderStep1Controller(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    _tabBookView = new OrderTabContainerView(this);
    _tabBookView->setMinimumSize(460, 380);
    // The limit of five also stands in bookController, addOrder, addOderNotify and
    // checkStep1Value; all must change together with the array.
    for (int i = 0; i < 5; ++i) {
        _bookCtrl[i] = new OrderSetp1BookController;
        _bookCtrl[i]->setTabIndex(i);
        _tabBookView->addTabViewItem(_bookCtrl[i]);
        connect(_bookCtrl[i], &OrderSetp1BookController::cancelRequested, this, &OrderStep1Controller::cancelOrder);
        connect(_bookCtrl[i], &OrderSetp1BookController::previewRequested, this,
                &OrderStep1Controller::preViewProject);
    }
    // The open book stays in every order.
    _bookCtrl[0]->_cancelBookBtn->setEnabled(false);
    _tabBookView->selectTabViewItemAtIndex(0);
    layout->addWidget(_tabBookView, 1);
    _addBookLbl = new QPushButton(localizedString(QStringLiteral("STR_ORDER_INPUT_ADD_BTN")), this);
    layout->addWidget(_addBookLbl, 0, Qt::AlignLeft);
    connect(_addBookLbl, &QPushButton::clicked, this, &OrderStep1Controller::addOrder);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The callback captures this, so the registration is held in a member and must not outlive the
    // controller.
    addCompleteObserver_ = ObserverHandle(
        center, center.addObserver(QStringLiteral("orderAddComplet"),
                                   [this](const Notification& notification) { addOderNotify(notification); }));
}

OrderStep1Controller::~OrderStep1Controller() = default;

OrderSetp1BookController* OrderStep1Controller::bookController(int index) const
{
    return index >= 0 && index < 5 ? _bookCtrl[index] : nullptr;
}

void OrderStep1Controller::showBook(int tab, qint64 book)
{
    // The tab number is not checked here; callers must keep it within 0 to 4. An index without a
    // book passes null, and updateBookData then leaves the controls as they are.
    _bookCtrl[tab]->setbookData(_orderData->bookDataFromIndex(book), kBookAttributes);
    _bookCtrl[tab]->updateBookData();
}

void OrderStep1Controller::initTabSetting()
{
    if (!_orderData)
        return;
    const AppServices* services = AppServices::instance();
    const KROAlbumServices* open = services ? services->getAlbumObject() : nullptr;
    if (!open)
        return;
    const KROAlbumObject* album = OrderWizardAlbums::album(0);
    // Each call appends a book while tab 0 goes on showing book 0, so this is meant to run once
    // per order.
    _orderData->addBookData(bookFrom(OrderWizardAlbums::userDefDict(0), album ? album->getAlbumFilePath() : QString()));
    showBook(0, 0);
}

void OrderStep1Controller::addOrder()
{
    if (!_orderData)
        return;
    // The count doubles as the index of the next album: with books 0 and 1 present, 2 is posted.
    // Nothing is added here, so a request without a successful reply leaves the order unchanged.
    const qint64 n = _orderData->bookDatasCount();
    if (n < 1 || n > 4)
        return;
    NotificationCenter::defaultCenter().post(QStringLiteral("orderAdd"), {},
                                             {{QStringLiteral("orderAddValue"), n}}, this);
}

void OrderStep1Controller::addOderNotify(const Notification& notification)
{
    // A reply whose value is false or missing adds nothing.
    if (!_orderData || !notification.userInfo.value(QStringLiteral("orderAddCompletValue")).toBool())
        return;
    const qint64 n = _orderData->bookDatasCount();
    if (n < 1 || n > 4)
        return;
    // The new album must already be in place at index n, equal to the book count before the
    // append.
    const KROAlbumObject* album = OrderWizardAlbums::album(n);
    if (!album)
        return;
    _orderData->addBookData(bookFrom(album->userDefDict(), album->getAlbumFilePath()));
    const qint64 m = _orderData->bookDatasCount();
    _tabBookView->setTabCount(m);
    showBook(int(m - 1), m - 1);
    _tabBookView->selectTabViewItemAtIndex(int(m - 1));
}

void OrderStep1Controller::cancelOrder()
{
    if (!_orderData)
        return;
    const int i = _tabBookView->indexOfSelectedTabViewItem();
    const qint64 n = _orderData->bookDatasCount();
    // The open book (tab 0) is never removed: no later book may take its place.
    if (i < 1 || i >= n)
        return;
    // Only result 0 goes on to the removal; before this point nothing has been changed.
    if (orderWizardAlert(QStringLiteral("STR_ORDER_CLOSE_ERR_TITLE"),
                         localizedString(QStringLiteral("STR_ORDER_INPUT_BOOKCANCEL_MSG")),
                         {QStringLiteral("STR_ORDER_CLOSE_ERR_OK_BTN"), QStringLiteral("STR_ORDER_CLOSE_ERR_CANCEL_BTN")})
        != 0)
        return;
    // The later tabs save their controls first, since showBook refills them from the books and
    // unsaved copies or purposes would be lost. It must happen before the albums shift, because
    // inputBookData writes the cover finish to the album at the tab's current index.
    for (qint64 k = i + 1; k < n; ++k)
        _bookCtrl[k]->inputBookData();
    _orderData->removeBookData(i);
    // The shell drops the album first, so each moved tab prices its book from its own album.
    NotificationCenter::defaultCenter().post(QStringLiteral("orderDelete"), {},
                                             {{QStringLiteral("orderDeleteValue"), qint64(i)}}, this);
    // n is still the old count. With four books and tab 1 cancelled, the former books 2 and 3 are
    // now 1 and 2 and are shown in tabs 1 and 2.
    for (qint64 k = i + 1; k < n; ++k)
        showBook(int(k - 1), k - 1);
    _tabBookView->setTabCount(n - 1);
    // i is at least 1 here, so the left neighbour exists.
    _tabBookView->selectTabViewItemAtIndex(i - 1);
}

void OrderStep1Controller::preViewProject()
{
    NotificationCenter::defaultCenter().post(
        QStringLiteral("TOOLPREVIEW"), {},
        {{QStringLiteral("orderPreViewIndex"), qint64(_tabBookView->indexOfSelectedTabViewItem())}}, this);
    _tabBookView->update();
}

bool OrderStep1Controller::checkStep1Value()
{
    if (!_orderData || _orderData->bookDatasCount() == 0)
        return false;
    // Stops at the first tab that fails, so one alert appears at a time; tabs that passed before
    // it have already written their values to their books.
    for (qint64 i = 0; i < _orderData->bookDatasCount() && i < 5; ++i)
        if (!_bookCtrl[i]->checkProjectValue())
            return false;
    return true;
}

void OrderStep1Controller::setUserData(const QVariantMap& session)
{
    // All five tabs get the client id, so one filled later by an added book has it too.
    for (OrderSetp1BookController* book : _bookCtrl)
        book->setUserData(session.value(QStringLiteral("clientID")).toString(), 1);
}

} // namespace lumora
