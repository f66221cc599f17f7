/*
 * Keeps one tool button bar for the program and wires it to the main window and the delegate.
 * Placement puts the bar into the window's layout and installs callbacks, so enabling decisions
 * flow from the window to the bar, while the bar asks back for the shown page and the news window.
 * The remaining methods forward to the bar, and enableButton can also be called from a worker
 * thread.
 */
#include "app/toolbar/ToolButtonsViewController.h"

#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "app/toolbar/LORToolButtonsView.h"
#include "app/infobar/NewsWindowController.h"
#include "model/album/KROAlbumObject.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QLayout>

namespace lumora {

ToolButtonsViewController& ToolButtonsViewController::sharedInstance()
{
    static ToolButtonsViewController controller;
    return controller;
}

LORToolButtonsView* ToolButtonsViewController::view()
{
    // The QPointer turns null when the bar is destroyed, for instance along with its window, so
    // the next call makes a new bar. That one is bare until placeInMainWindow runs again.
    if (!view_)
        view_ = new LORToolButtonsView();
    return view_;
}

// The window must not be null, as it is used at once; the delegate may be null, and then there is
// no page and no news window.
void ToolButtonsViewController::placeInMainWindow(LORMainWindowController* window, KROAppllicationDelegate* delegate,
                                                  bool startBanner)
{
    LORToolButtonsView* bar = view();
    QWidget* place = window->toolButtonPlace();
    // A side column of two buttons a row leaves room for the order button and the banner.
    bar->setColumns(2);
    // The columns are set first because both fixed sizes come from the size hint.
    place->setFixedWidth(bar->sizeHint().width());
    place->layout()->addWidget(bar);
    place->layout()->setAlignment(bar, Qt::AlignTop);
    bar->setFixedSize(bar->sizeHint());
    window->setToolButtonSink([bar = QPointer<LORToolButtonsView>(bar)](int number, bool enable) {
        if (!bar)
            return;
        // Tool buttons are numbered 0 to 14, so 15 is free to stand for the button that
        // enablePdfButton controls.
        if (number == LORToolButtonsView::kButtonCount)
            bar->enablePdfButton(enable);
        else
            bar->enableButton(number, enable);
    });
    // The callback holds plain pointers, so window and delegate must live as long as the bar may
    // call it. It gives null without a delegate or album, or when the page number is negative.
    bar->setPageProvider([window, delegate]() -> KROPageObject* {
        KROAlbumObject* album = delegate ? delegate->albumObject() : nullptr;
        const qint64 number = window->getPageNum();
        return album && number >= 0 ? album->getPageObjectAtPage(number) : nullptr;
    });
    // The banner's click shows the news page of the service's "banner" entry, without the check box.
    bar->setNewsWindowOpener([window, delegate] {
        if (!delegate || delegate->newsBannerUrlStr().isEmpty() || delegate->newsBannerTitleStr().isEmpty())
            return;
        NewsWindowController news(window);
        news.setOpenUrl(delegate->newsBannerUrlStr());
        news.setOpenTitle(delegate->newsBannerTitleStr());
        news.displayNewsCheckBox(false);
        // exec blocks until the window is closed, so the address, title and check box must be set
        // before it.
        news.exec();
    });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, bar,
                     [bar = QPointer<LORToolButtonsView>(bar)] {
                         if (bar)
                             bar->CancelBannerThred();
                     });
    if (startBanner)
        bar->startBannerLoader();
}

// These forwarders go through view(), so a call before placement creates the bar. They don't
// switch threads and belong on the main thread.
long ToolButtonsViewController::toolMode() { return view()->toolMode(); }
void ToolButtonsViewController::changeToolMode(int number) { view()->changeToolMode(number); }
void ToolButtonsViewController::changeSelectMode() { view()->changeSelectMode(); }
void ToolButtonsViewController::resetToolMode() { view()->resetToolMode(); }
void ToolButtonsViewController::enableButtonsInitialize() { view()->enableButtonsInitialize(); }
void ToolButtonsViewController::disableAllButtons() { view()->disableAllButtons(); }
void ToolButtonsViewController::enableAllButtons() { view()->enableAllButtons(); }
void ToolButtonsViewController::enableButton(int number, bool enable)
{
    // An edit made on a worker (a page-data transfer pastes there) records its undo there too: the
    // bar is a widget, changed on the main thread only.
    if (!isMainThread()) {
        // Reads view_ directly because view() could create a widget on the worker. With no bar
        // yet, the request is dropped.
        if (LORToolButtonsView* bar = view_)
            runQueued(bar, [bar, number, enable] { bar->enableButton(number, enable); });
        return;
    }
    view()->enableButton(number, enable);
}
void ToolButtonsViewController::enablePdfButton(bool enable) { view()->enablePdfButton(enable); }

} // namespace lumora
