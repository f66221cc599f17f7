/*
 * Binds the information bar to the open book and the main window. The bar is built on the first
 * view() call and put in its place by placeInMainWindow, which hands it callbacks that look up the
 * album and the page on each call. From then on the four notifications observed here lead to
 * setEnablePageButton on the bar.
 */
#include "app/infobar/AppInfoViewController.h"

#include "app/infobar/AppInfoView.h"
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "app/mainwindow/LOROperationViewController.h"
#include "model/album/KROAlbumObject.h"

#include <QLayout>

namespace lumora {

AppInfoViewController& AppInfoViewController::sharedInstance()
{
    static AppInfoViewController controller;
    return controller;
}

AppInfoViewController::AppInfoViewController()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    for (const char* name : {"TOOLSELECT", "AlbumDidCreate", "AlbumDidCreateChange", "PageDidReplace"})
        observers_.emplace_back(center, center.addObserver(QLatin1String(name), [this](const Notification&) { updateAppInfo(); }));
}

AppInfoView* AppInfoViewController::view()
{
    // view_ is a QPointer, so it turns null when the widget is deleted with its parent. The next
    // call then builds a new bar, which has no page access until placeInMainWindow runs again.
    if (!view_) {
        view_ = new AppInfoView();
        view_->observeNewAlbum();
    }
    return view_;
}

void AppInfoViewController::placeInMainWindow(LORMainWindowController* window, KROAppllicationDelegate* delegate)
{
    AppInfoView* bar = view();
    QWidget* place = window->operationViewController()->infoBarPlace();
    place->layout()->addWidget(bar);
    AppInfoView::PageAccess access;
    access.pageCount = [delegate]() -> qint64 {
        KROAlbumObject* album = delegate ? delegate->albumObject() : nullptr;
        // -1 keeps "no album" apart from an album whose count is 0.
        return album ? album->getPageCount() : -1;
    };
    access.pageNumber = [window]() -> qint64 { return window->getPageNum(); };
    access.pageName = [delegate](qint64 number) -> QString {
        KROAlbumObject* album = delegate ? delegate->albumObject() : nullptr;
        KROPageObject* page = album ? album->getPageObjectAtPage(number) : nullptr;
        return page ? page->getPageName() : QString();
    };
    access.changePage = [window, delegate](qint64 from, qint64 to) {
        KROAlbumObject* album = delegate ? delegate->albumObject() : nullptr;
        if (!album)
            return;
        // The page being left is released before the new one is bound to the window.
        if (KROPageObject* leaving = album->getPageObjectAtPage(from))
            leaving->releaseWithoutMinimumInfo();
        window->setPageObject(album->getPageObjectAtPage(to));
    };
    bar->setPageAccess(std::move(access));
    bar->setEnablePageButton();
}

void AppInfoViewController::updateAppInfo()
{
    if (view_)
        view_->setEnablePageButton();
}

// Unlike updateAppInfo, this goes through view() and so builds the bar when there is none yet.
void AppInfoViewController::updateShipDate(bool clear) { view()->updateShipDate(clear); }

} // namespace lumora
