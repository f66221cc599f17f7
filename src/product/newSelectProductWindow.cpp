/*
 * Leads the user through the steps of choosing a book, on one of two routes over the same stack of
 * pages. A step announces its choice with the "NextPageView" notification; nextView reads the
 * current tab to know which step spoke, stores the choice, prepares the next step and turns the
 * page. The new-book route runs type, size, finish, page count; the template route puts template
 * and shape before these, and isTemplateBook_ tells them apart throughout. At the end the result
 * goes to the host, and the window closes only if the host accepts it. Closing stops the workers
 * and posts "CloseSelectProductWindow".
 */
#include "product/newSelectProductWindow.h"

#include "services/KROServiceQuery.h"
#include "foundation/AppServices.h"
#include "foundation/controls/MouseOverButton.h"
#include "platform/StandardFolders.h"
#include "platform/Strings.h"
#include "product/NewSelectProductBook.h"
#include "product/ProductSelectionHost.h"
#include "product/steps/NewSelectStepBookFinishController.h"
#include "product/steps/NewSelectStepBookPageController.h"
#include "product/steps/NewSelectStepBookShapeController.h"
#include "product/steps/NewSelectStepTemplateController.h"
#include "product/steps/NewSelectStepBookSizeController.h"
#include "product/steps/NewSelectStepBookTypeController.h"
#include "product/steps/NewSelectStepTopController.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QStackedWidget>

namespace lumora {

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

// A missing file gives a null pixmap, which leaves the label or button without a picture.
QPixmap bundleImage(const QString& name)
{
    return QPixmap::fromImage(QImage(StandardFolders::sharedDataFolder() + QStringLiteral("/images/") + name + QStringLiteral(".png")));
}

// The step pictures differ by route because the template route has two pages more in front: book
// type is step 1 of a new book but step 3 of a template book.
struct HeaderImages {
    const char* message;
    const char* newRoute;
    const char* templateRoute;
};
// Message and step-progress pictures of tabs 1 to 6.
constexpr HeaderImages kHeaderImages[] = {{"selectBookType", "new_step1", "tpl_step3"},
                                          {"selectBookSize", "new_step2", "tpl_step4"},
                                          {"selectBookFinish", "new_step3", "tpl_step5"},
                                          {"selectBookPageNum", "new_step4", "tpl_step6"},
                                          {"selecteTemplate", "tpl_step1", "tpl_step1"},
                                          {"selectBookShape", "tpl_step2", "tpl_step2"}};

// Help pages by tab: new-book route, template route.
constexpr const char* kHelpParams[][2] = {{"5001", "5001"}, {"5013", "5023"}, {"5014", "5024"}, {"5015", "5025"},
                                          {"5016", "5026"}, {"5021", "5021"}, {"5022", "5022"}};

} // namespace

newSelectProductWindow::newSelectProductWindow(ProductSelectionHost* host, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(host)
{
    setObjectName(s("newSelectProductWindow"));
    setWindowTitle(localizedString(s("STR_COMMON_TITLE")));
    setFixedSize(kWidth, kHeaderHeight + kStepHeight);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    header_ = new QWidget(this);
    header_->setGeometry(0, 0, kWidth, kHeaderHeight);
    const struct {
        MouseOverButton** button;
        const char* image;
        int x;
        void (newSelectProductWindow::*action)();
    } buttons[] = {{&backBtn_, "header_goBackOneStep", 20, &newSelectProductWindow::clickBackBtn},
                   {&priceBtn_, "header_priceList", 160, &newSelectProductWindow::clickPriceBtn},
                   {&startOverBtn_, "header_startOver", 300, &newSelectProductWindow::clickStartOverBtn},
                   {&helpBtn_, "header_getHelp", 440, &newSelectProductWindow::clickHelpBtn}};
    for (const auto& b : buttons) {
        auto* button = new MouseOverButton(QRect(b.x, 8, 130, 32), header_);
        const QPixmap image = bundleImage(s(b.image));
        button->setNormalImage(image);
        button->setMouseOverImage(image);
        button->setImage(image);
        connect(button, &QAbstractButton::clicked, this, b.action);
        *b.button = button;
    }
    msgImageView_ = new QLabel(header_);
    msgImageView_->setGeometry(20, 46, 640, 40);
    stepImageView_ = new QLabel(header_);
    stepImageView_->setGeometry(kWidth - 333 - 20, 46, 333, 37);

    bookInfo_ = new QWidget(header_);
    bookInfo_->setGeometry(680, 6, 590, 36);
    popupBookType_ = new QComboBox(bookInfo_);
    popupBookType_->setGeometry(0, 4, 280, 28);
    popupBookShape_ = new QComboBox(bookInfo_);
    popupBookShape_->setGeometry(300, 4, 280, 28);

    tabView_ = new QStackedWidget(this);
    tabView_->setGeometry(0, kHeaderHeight, kWidth, kStepHeight);
    topCtrl_ = new NewSelectStepTopController(host_);
    bookTypeCtrl_ = new NewSelectStepBookTypeController(host_, this);
    bookSizeCtrl_ = new NewSelectStepBookSizeController(host_);
    bookFinishCtrl_ = new NewSelectStepBookFinishController(host_);
    bookPageCtrl_ = new NewSelectStepBookPageController(host_);
    templateCtrl_ = new NewSelectStepTemplateController(host_);
    bookShapeCtrl_ = new NewSelectStepBookShapeController;
    // The order here is the tab numbering: setCurrentIndex, the header pictures and the help pages
    // all count on it. A new step needs its place in each of them.
    QWidget* steps[kTabCount] = {topCtrl_, bookTypeCtrl_, bookSizeCtrl_, bookFinishCtrl_, bookPageCtrl_,
                                 templateCtrl_, bookShapeCtrl_};
    for (QWidget* step : steps) {
        step->setFixedSize(kWidth, kStepHeight);
        // The stack takes ownership, so the steps made without a parent are deleted with the
        // window too.
        tabView_->addWidget(step);
    }

    tabView_->setCurrentIndex(kTop);
    setHiddenHeaderArea(true);
    setHiddenBookInfo(true);
    // Takes its entries from the template step, so it has to follow the making of the steps.
    initialMenu();

    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The callback holds a bare this, so the handle must be released before the window goes; the
    // destructor does that first.
    nextPageObserver_ = ObserverHandle(
        center, center.addObserver(s("NextPageView"), [this](const Notification& n) { nextView(n); }));
}

// Takes effect once; a null bar or a second one is ignored. A native menu bar takes no room in the
// window and counts as 0. With a bar 22 high, header and pages move down by 22 and the fixed
// height grows by 22, so no page loses space.
void newSelectProductWindow::setMenuBar(QMenuBar* bar)
{
    if (!bar || menuBar_)
        return;
    menuBar_ = bar;
    bar->setParent(this);
    const int height = bar->isNativeMenuBar() ? 0 : bar->sizeHint().height();
    bar->setGeometry(0, 0, kWidth, height);
    header_->move(0, height);
    tabView_->move(0, kHeaderHeight + height);
    setFixedSize(kWidth, height + kHeaderHeight + kStepHeight);
    bar->show();
}

newSelectProductWindow::~newSelectProductWindow()
{
    // Goes first: the waits below serve events, and a "NextPageView" arriving then would lead
    // nextView into steps that are being stopped.
    nextPageObserver_.reset();
    topCtrl_->stopBannerLoader();
    // Every worker of the steps ends while the window still stands: the waits serve events.
    templateCtrl_->stopWork();
    bookShapeCtrl_->stopDownloadThread();
    bookPageCtrl_->waitForTemplateDownload();
}

// May be called on either route: when no template route is open, it skips the waits and leaves the
// flag false.
void newSelectProductWindow::leaveTemplateRoute()
{
    // The route's workers end with it; the template download always runs to its end and is
    // joined when the window closes.
    if (isTemplateBook_) {
        templateCtrl_->groupManager()->waitStopDownloadMaterialThread();
        bookShapeCtrl_->stopDownloadThread();
    }
    isTemplateBook_ = false;
}

// Each popup shows an entry's "name" and carries its "key" as item data, which the two handlers
// pass to the template step. It is meant to run once, since another run would connect the handlers
// a second time. A popup with an empty list stays unconnected.
void newSelectProductWindow::initialMenu()
{
    const struct {
        QComboBox* popup;
        QVariantList entries;
        void (newSelectProductWindow::*action)(int);
    } menus[] = {{popupBookType_, templateCtrl_->bookTypeArray(), &newSelectProductWindow::selectBookType},
                 {popupBookShape_, templateCtrl_->bookShapeArray(), &newSelectProductWindow::selectBookShape}};
    for (const auto& menu : menus) {
        if (menu.entries.isEmpty())
            continue;
        menu.popup->clear();
        for (const QVariant& entry : menu.entries) {
            const QVariantMap item = entry.toMap();
            menu.popup->addItem(item.value(s("name")).toString(), item.value(s("key")));
        }
        connect(menu.popup, &QComboBox::activated, this, menu.action);
    }
}

void newSelectProductWindow::selectBookType(int index)
{
    templateCtrl_->setbookType(popupBookType_->itemData(index).toString());
}

void newSelectProductWindow::selectBookShape(int index)
{
    templateCtrl_->setBookShape(popupBookShape_->itemData(index).toString());
}

// Qt sends a show event each time the window appears, so the banner loader can be started more
// than once for one window.
void newSelectProductWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    topCtrl_->startBannerLoader();
}

int newSelectProductWindow::currentTab() const { return tabView_->currentIndex(); }

// One button speaks for the whole header, as setHiddenHeaderArea switches them together. isHidden
// tells of an explicit hide, so the answer also holds before the window is first shown.
bool newSelectProductWindow::isHeaderHidden() const { return backBtn_->isHidden(); }

// Jumps to the start of a route from outside, without a notification: 0 a new book, 1 a template
// book, 4 the start page. Other modes change nothing. The route flag is settled before
// setHeaderAreaImage, which picks the step picture by it.
void newSelectProductWindow::changeScreenType(int mode)
{
    switch (mode) {
    case 0:
        setHiddenHeaderArea(false);
        leaveTemplateRoute();
        bookTypeCtrl_->enableAllButtons();
        setHeaderAreaImage(kBookType);
        break;
    case 1:
        setHiddenHeaderArea(false);
        isTemplateBook_ = true;
        templateCtrl_->displayDialog();
        setHeaderAreaImage(kTemplate);
        break;
    case 4:
        leaveTemplateRoute();
        setHeaderAreaImage(kTop);
        break;
    default:
        break;
    }
}

void newSelectProductWindow::nextView(const Notification& n)
{
    // Shown in advance because most choices lead to a page with a header; the choices that stay on
    // the start page hide it again below.
    setHiddenHeaderArea(false);
    // The tab is read once, so the page turn inside a case does not lead into the next case. What
    // the notification's object means depends on the tab: a number on the start page, a code or
    // name on the others.
    switch (currentTab()) {
    case kTop:
        switch (n.object.toInt()) {
        case 0:
            leaveTemplateRoute();
            bookTypeCtrl_->enableAllButtons();
            setHeaderAreaImage(kBookType);
            break;
        case 1:
            isTemplateBook_ = true;
            setHeaderAreaImage(kTemplate);
            templateCtrl_->displayDialog();
            break;
        case 2:
            leaveTemplateRoute();
            setHiddenHeaderArea(true);
            // If the host declines, the window stays open on the start page.
            handOn({{s("NewOpenMode"), 2}});
            break;
        case 3:
            setHiddenHeaderArea(true);
            handOn({{s("NewOpenMode"), 3}, {s("path"), n.userInfo.value(s("historyPath")).toString()}});
            break;
        default:
            setHiddenHeaderArea(true);
            break;
        }
        break;
    case kBookType:
        bookType_ = n.object.toString();
        // Loaded before the page turns, because setHeaderAreaImage asks the size step for its tab
        // count to choose the message picture.
        bookSizeCtrl_->readBookSizeXML(bookType_, isTemplateBook_ ? bookShape_ : QString());
        setHeaderAreaImage(kBookSize);
        if (isTemplateBook_)
            bookSizeCtrl_->setTemplateInfo(bookType_, bookShape_, templateBookSizeDict_);
        else
            bookSizeCtrl_->setBookType(bookType_);
        break;
    case kBookSize:
        setHeaderAreaImage(kBookFinish);
        bookSize_ = n.object.toString();
        bookFinishCtrl_->setBookType(bookType_);
        break;
    case kBookFinish:
        setHeaderAreaImage(kBookPage);
        // The whole dictionary is kept, not just its "key": the page step and createBook need the
        // key, while the template result hands all of it to the host.
        bookFinishDict_ = n.userInfo;
        if (isTemplateBook_)
            bookPageCtrl_->setTempalteInfo(groupID_, bookType_, bookSize_, bookFinishDict_.value(s("key")).toString(),
                                           bookShapeCtrl_->groupName());
        else
            bookPageCtrl_->setBookType(bookType_, bookSize_, bookFinishDict_.value(s("key")).toString());
        break;
    case kBookPage:
        // A template book is described by the page step's item code and data path, so createBook
        // is left out on this route.
        if (isTemplateBook_) {
            handOn({{s("NewOpenMode"), 1},
                    {s("itemcode"), bookPageCtrl_->itemCode()},
                    {s("datapath"), bookPageCtrl_->dataPath()},
                    {s("bookFinishDict"), bookFinishDict_}});
            break;
        }
        // On failure the user stays on the page-count step and can go back to choose otherwise.
        if (!createBook(n.object.toString()))
            break;
        handOn({{s("NewOpenMode"), 0}, {s("isTemplate"), false}});
        break;
    case kTemplate:
        setHeaderAreaImage(kBookShape);
        groupID_ = n.userInfo.value(s("groupID")).toString();
        // A first value for the shape step; the shape picked there replaces it.
        bookShape_ = n.userInfo.value(s("shape")).toString();
        bookShapeCtrl_->setBookShape(bookShape_, groupID_);
        break;
    case kBookShape:
        // Here the template route joins the pages of the new-book route. The shape and its sizes
        // are kept, because the type and size steps narrow their offers by them.
        setHeaderAreaImage(kBookType);
        bookShape_ = n.object.toString();
        templateBookSizeDict_ = bookShapeCtrl_->bookSizeDict();
        bookTypeCtrl_->setTemplateInfo(bookShape_, templateBookSizeDict_);
        break;
    default:
        break;
    }
}

// The return code becomes 1 only after the host has taken the result. A refusal, or no host,
// leaves the window open with the choices intact.
void newSelectProductWindow::handOn(const QVariantMap& result)
{
    if (host_ && host_->createOrOpenBook(result)) {
        retCode_ = 1;
        finish();
    }
}

void newSelectProductWindow::finish()
{
    // Set before close, which runs closeEvent at once; otherwise closeEvent would take this for
    // the user's own close and reset the code to 0.
    closing_ = true;
    close();
}

// Works out the book from the four stored or passed choices and stores it only when a colour space
// was found, so a false return leaves nothing stored. Without a host the product index is empty
// and the alert is left out.
bool newSelectProductWindow::createBook(const QString& pageCode)
{
    NewSelectProductBook::Choice choice{bookType_, bookSize_, pageCode, bookFinishDict_.value(s("key")).toString()};
    const NewSelectProductBook::Result result =
        NewSelectProductBook::compute(host_ ? host_->productBookIndex() : QVariantMap(), choice);
    // Every definition file is chosen by the colour space too: without one the book cannot be made.
    if (!result.hasColorSpace) {
        if (host_)
            host_->runAlert(localizedString(s("STR_LANG_ERR_XML_TITLE")), localizedString(s("STR_NEWSEL_NO_COLORSPACE")),
                            localizedString(s("STR_COMMON_OK_BTN")), true);
        return false;
    }
    NewSelectProductBook::store(result);
    return true;
}

// Walks the current route backwards. Only the book type page differs between the two: it leads
// back to the shape on the template route and to the start page otherwise. Choices already stored
// are not cleared; going forward again overwrites them.
void newSelectProductWindow::clickBackBtn()
{
    switch (currentTab()) {
    case kBookType:
        setHeaderAreaImage(isTemplateBook_ ? kBookShape : kTop);
        break;
    case kBookSize:
        setHeaderAreaImage(kBookType);
        break;
    case kBookFinish:
        setHeaderAreaImage(kBookSize);
        break;
    case kBookPage:
        setHeaderAreaImage(kBookFinish);
        break;
    case kTemplate:
        setHeaderAreaImage(kTop);
        break;
    case kBookShape:
        setHeaderAreaImage(kTemplate);
        bookShapeCtrl_->initializeImageView();
        break;
    default:
        break;
    }
}

// Leaves isTemplateBook_ as it is; the next choice of a new or a template book on the start page
// sets it.
void newSelectProductWindow::clickStartOverBtn() { setHeaderAreaImage(kTop); }

// Tab 2, the size step, gives "5014" for a new book and "5024" on the template route. The range
// check keeps an index such as -1 from an empty stack out of the table.
QString newSelectProductWindow::helpParam(int tab) const
{
    if (tab < 0 || tab >= kTabCount)
        return QString();
    return s(kHelpParams[tab][isTemplateBook_ ? 1 : 0]);
}

// The services supply the base address and version, the host opens the browser; if either is
// missing the click does nothing.
void newSelectProductWindow::clickPriceBtn()
{
    AppServices* services = AppServices::instance();
    if (!services || !host_)
        return;
    host_->openUrl(KROServiceQuery::queryUrl(KROServiceQuery::serviceBaseUrl(services->systemSettingKRODic()), s("LINK"),
                                             {{s("PARAM"), s("4105")}}, services->versionString()));
}

void newSelectProductWindow::clickHelpBtn()
{
    AppServices* services = AppServices::instance();
    if (!services || !host_)
        return;
    host_->openUrl(KROServiceQuery::queryUrl(KROServiceQuery::serviceBaseUrl(services->systemSettingKRODic()), s("LINK"),
                                             {{s("PARAM"), helpParam(currentTab())}},
                                             services->versionString()));
}

void newSelectProductWindow::setHiddenHeaderArea(bool hidden)
{
    // The list type is spelled out because label and button pointers have no common type the
    // compiler could deduce.
    for (QWidget* w : std::initializer_list<QWidget*>{msgImageView_, stepImageView_, backBtn_, priceBtn_, startOverBtn_, helpBtn_})
        w->setHidden(hidden);
}

void newSelectProductWindow::setHiddenBookInfo(bool hidden) { bookInfo_->setHidden(hidden); }

// Turns the page as well as changing the header, so each change of step should come through here.
// It hides the header for the start page but does not show it for the others; nextView and
// changeScreenType do that before they call it.
void newSelectProductWindow::setHeaderAreaImage(int step)
{
    if (step < 0 || step >= kTabCount)
        return;
    if (host_)
        host_->setIsNewSelStepTopDialog(step == kTop);
    // Hidden for each step first, then shown again below for the template step alone, where the
    // two popups filter the templates.
    setHiddenBookInfo(true);
    if (step == kTop) {
        setHiddenHeaderArea(true);
    } else {
        // The start page has no entry, hence the minus one: step 4, the page count, reads entry 3
        // and shows "new_step4" or "tpl_step6".
        const HeaderImages& images = kHeaderImages[step - 1];
        messageImageName_ = s(images.message);
        if (step == kBookSize && bookSizeCtrl_->tabCount() != 1)
            messageImageName_ = s("selectBookTypeAndShape");
        stepImageName_ = s(isTemplateBook_ ? images.templateRoute : images.newRoute);
        const QPixmap message = bundleImage(messageImageName_);
        msgImageView_->setPixmap(message);
        // The message pictures differ in size, so the label follows the picture.
        msgImageView_->resize(message.size());
        stepImageView_->setPixmap(bundleImage(stepImageName_));
        // The template route's progress picture is wider. The left edge is worked out from the
        // right, with a margin of 20: in a window 1280 wide it lies at 754 for the template route
        // and at 927 for a new book.
        const int width = isTemplateBook_ ? 506 : 333;
        stepImageView_->setGeometry(this->width() - width - 20, stepImageView_->y(), width, 37);
        if (step == kTemplate)
            setHiddenBookInfo(false);
    }
    tabView_->setCurrentIndex(step);
}

void newSelectProductWindow::closeEvent(QCloseEvent* event)
{
    // The user's close ends the window without a book.
    if (!closing_)
        retCode_ = 0;
    // Closing need not destroy the window, so the workers are stopped here as well as in the
    // destructor, and before the notice goes out.
    topCtrl_->stopBannerLoader();
    // Nothing of the template route writes into a closed window.
    templateCtrl_->stopWork();
    bookShapeCtrl_->stopDownloadThread();
    bookPageCtrl_->waitForTemplateDownload();
    event->accept();
    windowWillClose();
}

// Further close events return early, so listeners hear of the end once. The notice carries the
// window's address as a void pointer and a "retCode" of 1 for a result the host took or 0 for the
// user's own close.
void newSelectProductWindow::windowWillClose()
{
    if (closePosted_)
        return;
    closePosted_ = true;
    NotificationCenter::defaultCenter().post(s("CloseSelectProductWindow"), QVariant::fromValue<void*>(this),
                                             {{s("retCode"), retCode_}}, this);
}

} // namespace lumora
