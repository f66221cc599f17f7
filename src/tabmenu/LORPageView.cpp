/*
 * Puts copy, paste and size buttons in the tool row and hands the page commands to the grid, which
 * carries them out. Two notifications drive the pane. SetPageObject moves the grid's selection to
 * the page it carries, and ChangeCopyAndPasteButton has the enabled states worked out again from
 * that selection and the open book. The constructor registers both handlers and the destructor
 * drops them, because they capture the pane itself.
 */
#include "tabmenu/LORPageView.h"

#include "foundation/controls/MouseOverButton.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"
#include "tabmenu/LORPageThumbnailView.h"
#include "tabmenu/LORTabMenuServices.h"

#include <QHBoxLayout>
#include <QPointer>

namespace lumora {

LORPageView::LORPageView(QWidget* parent) : LORMenuView(new LORPageThumbnailView, parent)
{
    QHBoxLayout* row = toolRow();
    _copyButton = makeImageButton(QStringLiteral("no36_tabtool_btn_copy"),
                                  localizedString(QStringLiteral("STR_TAB_BUTTON_COPY")), this);
    _copyButton->setObjectName(QStringLiteral("copyButton"));
    _copyButton->setToolTip(localizedString(QStringLiteral("STR_MENU_P_P_PAGE_COPY")));
    _pasteButton = makeImageButton(QStringLiteral("no36_tabtool_btn_paste"),
                                   localizedString(QStringLiteral("STR_TAB_BUTTON_PASTE")), this);
    _pasteButton->setObjectName(QStringLiteral("pasteButton"));
    _pasteButton->setToolTip(localizedString(QStringLiteral("STR_MENU_P_P_PAGE_PASTE")));
    sliderButton()->setToolTip(localizedString(QStringLiteral("STR_MENU_P_P_THUMB_SIZE")));
    // Both buttons stay disabled until changeCopyAndPasteButton has looked at the selection and
    // the book.
    _copyButton->setEnabled(false);
    _pasteButton->setEnabled(false);
    row->addWidget(_copyButton);
    row->addWidget(_pasteButton);
    row->addStretch(1);
    row->addWidget(sliderButton());
    connect(_copyButton, &QAbstractButton::clicked, this, [this] { copyPage(); });
    connect(_pasteButton, &QAbstractButton::clicked, this, [this] { pastePage(); });

    NotificationCenter& center = NotificationCenter::defaultCenter();
    _pageObservers.emplace_back(center, center.addObserver(QStringLiteral("SetPageObject"), [this](const Notification& n) {
        setPageObjectNotification(n.userInfo);
    }));
    _pageObservers.emplace_back(center, center.addObserver(QStringLiteral("ChangeCopyAndPasteButton"), [this](const Notification&) {
        if (isMainThread()) {
            changeCopyAndPasteButton();
            return;
        }
        // The pane can be destroyed before the main thread gets to this call, so the lambda holds
        // a QPointer and does nothing once it is null.
        runOnMainThread([self = QPointer<LORPageView>(this)] {
            if (self)
                self->changeCopyAndPasteButton();
        });
    }));
}

LORPageView::~LORPageView() { _pageObservers.clear(); }

LORPageThumbnailView* LORPageView::pageThumbnailView() const
{
    // The cast is unchecked and relies on the constructor, which gives the base a
    // LORPageThumbnailView as its grid.
    return static_cast<LORPageThumbnailView*>(_thumbnailView);
}

void LORPageView::adjustThumbnaiView()
{
    _thumbnailView->setRelatedDispArg(true);
    updateWindowSize();
}

void LORPageView::copyPage() { pageThumbnailView()->copyPage(); }

// Whether Undo is enabled after a paste is the book's to decide (it knows what changed).
void LORPageView::pastePage() { pageThumbnailView()->pastePage(); }

void LORPageView::openPage() { pageThumbnailView()->apply(); }

void LORPageView::changeCopyAndPasteButton()
{
    const std::optional<QList<qint64>> selection = pageThumbnailView()->selectIndexesArray();
    // A missing selection disables copy just as two selected pages do.
    _copyButton->setEnabled(selection && selection->size() == 1);
    LORTabMenuServices* services = LORTabMenuServices::instance();
    const KROAlbumObject* album = services ? services->albumObject() : nullptr;
    // Without services or an open book there is nothing to paste into, so the button is disabled.
    _pasteButton->setEnabled(album && album->isPageCopy());
    update();
}

void LORPageView::setPageObjectNotification(const QVariantMap& userInfo)
{
    const auto* page = userInfo.value(QStringLiteral("page")).value<KROPageObject*>();
    // A notification without a page leaves the selection as it was.
    if (!page)
        return;
    LORPageThumbnailView* grid = pageThumbnailView();
    // The page number is used directly as the grid index, and the one-element list replaces a
    // selection of several pages.
    grid->setSelIndexArrayPtr({page->getPageNum()});
    grid->setSelectState();
    grid->update();
}

} // namespace lumora
