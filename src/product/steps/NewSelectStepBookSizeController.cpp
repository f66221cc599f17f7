/*
 * Shows the book sizes of a product as a row of picture buttons, with a tab per shape when there
 * are several, and reports the size the user clicks. readBookSizeXML has to succeed first, because
 * it fills sizeDict_, which everything else here only reads. Then setBookType shows the sizes with
 * the tabs, or setTemplateInfo shows them without tabs and enables only those the template group
 * offers. Either way a SizeStepController builds the buttons from one entry of the "booksize"
 * list; the pages behind other tabs are built when their tab is selected.
 */
#include "product/steps/NewSelectStepBookSizeController.h"

#include "foundation/utils/KRODefinitionPath.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/StandardFolders.h"
#include "product/NewSelectLayout.h"
#include "product/NewSelectStepFiles.h"
#include "product/ProductSelectionHost.h"
#include "product/steps/SizeAndShapeTabContainerView.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>

namespace lumora {

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

void whiteBackground(QWidget* widget)
{
    widget->setAutoFillBackground(true);
    QPalette white = widget->palette();
    white.setColor(QPalette::Window, Qt::white);
    widget->setPalette(white);
}

} // namespace

SizeStepController::SizeStepController(QWidget* parent) : QWidget(parent)
{
    whiteBackground(this);
    bgView_ = new QLabel(this);
    // Hidden until createControls finds a background picture to put in it.
    bgView_->hide();
}

void SizeStepController::createControls(const QVariantMap& list, const QString& shapeKey)
{
    // The null list means no restriction, so every button is enabled.
    createControls(list, shapeKey, nullptr);
}

// createControls runs again on each visit and each tab change, so the old row is deleted first.
// The list is cleared with it, because it would otherwise hold pointers to deleted buttons.
void SizeStepController::releaseButtons()
{
    for (MouseOverButton* button : buttons_)
        delete button;
    buttons_.clear();
}

// A null templateSizes and an empty one differ: null enables every size, while an empty list
// disables them all.
void SizeStepController::createControls(const QVariantMap& list, const QString& shapeKey, const QStringList* templateSizes)
{
    (void)shapeKey;
    releaseButtons();
    const int viewHeight = height();
    const QImage background(KRODefinitionPath::definitionFilePath(list.value(s("filepath")).toString()));
    bool hasBackground = false;
    if (!background.isNull()) {
        bgView_->setPixmap(QPixmap::fromImage(background));
        bgView_->setGeometry(fromBottomLeft(viewHeight, 95, 190, background.width(), background.height()));
        bgView_->show();
        hasBackground = true;
    }
    buttonsInfoArray_ = list.value(s("keyArray")).toStringList();
    const QStringList images = list.value(s("filePathArray")).toStringList();
    const int n = int(buttonsInfoArray_.size());
    // Buttons count as 200 wide with gaps of 26, which is also the step of 226 below. Three sizes
    // need 3 * 200 + 2 * 26 = 652. In a view 1200 wide without a background the row starts at 600
    // - 326 = 274, and the next buttons stand at 500 and 726.
    const int rowWidth = n * 200 + (n - 1) * 26;
    // Without a background the row stands centred where a background's row would.
    const QRect bg = hasBackground ? fromBottomLeft(viewHeight, 95, 190, background.width(), background.height())
                                   : QRect(0, 0, width(), 0);
    int x = bg.x() + bg.width() / 2 - rowWidth / 2;
    const int y = hasBackground ? 190 - 70 : 120;
    for (int i = 0; i < images.size(); ++i) {
        const QString path = KRODefinitionPath::definitionFilePath(images[i]);
        // A size whose picture is missing gets no button, and x is not advanced, so the following
        // buttons move up. Positions in buttons_ can then differ from the tags.
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        const bool enabled = !templateSizes || templateSizes->contains(buttonsInfoArray_.value(i));
        auto* button = new MouseOverButton(fromBottomLeft(viewHeight, x, y, 201, 51), this);
        // The tag stays the index into buttonsInfoArray_ even when earlier buttons were skipped,
        // so a click still reports the right size.
        button->setProperty("tag", i);
        button->setSplitButtonImage(path, QSize(200, 50));
        button->setEnabled(enabled);
        connect(button, &QAbstractButton::clicked, this, [this, i] { buttonActions(i); });
        button->show();
        buttons_.push_back(button);
        x += 226;
    }
}

void SizeStepController::buttonActions(int tag)
{
    // Guards the index below, for instance when the file lists more pictures than keys.
    if (tag < 0 || tag >= buttonsInfoArray_.size())
        return;
    NotificationCenter::defaultCenter().post(s("NextPageView"), buttonsInfoArray_[tag], {}, this);
    for (MouseOverButton* button : buttons_)
        button->displayNormalImage();
}

NewSelectStepBookSizeController::NewSelectStepBookSizeController(ProductSelectionHost* host, QWidget* parent)
    : QWidget(parent), host_(host)
{
    whiteBackground(this);
    bgImageView_ = new QLabel(this);
    bgImageView_->setGeometry(0, 0, 1290, 700);
    bgImageView_->setScaledContents(true);
    tabSizeView_ = new SizeAndShapeTabContainerView(this);
    tabSizeView_->setGeometry(45, 40, 1200, 620);
    for (int i = 0; i < 3; ++i) {
        QWidget* item = tabSizeView_->itemView(i);
        sizeCtrls_[i] = new SizeStepController(item);
        sizeCtrls_[i]->setGeometry(item->rect().isEmpty() ? tabSizeView_->contentRect() : item->rect());
        // The final size is that of the content area, whatever the item view measured at this
        // point. It matters because createControls places the buttons by the height and width of
        // this widget.
        sizeCtrls_[i]->resize(tabSizeView_->contentRect().size());
        sizeCtrls_[i]->setTabIndex(i);
    }
    tabSizeView_->selectTabViewItemAtIndex(0);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    tabObserver_ = ObserverHandle(
        center, center.addObserver(s("SelectBookSizeTab"), [this](const Notification& n) { changeTabNotify(n); }));
}

bool NewSelectStepBookSizeController::readBookSizeXML(const QString& bookType, const QString& bookShape)
{
    // Without a host the index is empty. When reading fails, sizeDict_ keeps its former contents
    // and the caller learns of it only through the result.
    const std::optional<QVariantMap> dict = NewSelectStepFiles::readSizeFile(
        host_ ? host_->productBookIndex() : QVariantMap(), bookType, bookShape, NewSelectStepFiles::hostAlert(host_));
    if (!dict)
        return false;
    sizeDict_ = *dict;
    return true;
}

int NewSelectStepBookSizeController::tabCount() const { return int(sizeDict_.value(s("key")).toList().size()); }

bool NewSelectStepBookSizeController::hasBackground() const { return !bgImageView_->pixmap().isNull(); }

QVariantMap NewSelectStepBookSizeController::shapeList(int index) const
{
    // An index outside the list gives an empty map, from which createControls makes no buttons.
    // Entries are matched by position with the names under "key".
    return sizeDict_.value(s("booksize")).toList().value(index).toMap();
}

void NewSelectStepBookSizeController::setBookType(const QString& bookType)
{
    (void)bookType;
    const int n = tabCount();
    // A single shape leaves nothing to choose between, so the tabs and the blue background are
    // dropped.
    if (n == 1) {
        bgImageView_->setPixmap(QPixmap());
        tabSizeView_->setTabCount(0);
    } else {
        bgImageView_->setPixmap(QPixmap(StandardFolders::sharedDataFolder() + QStringLiteral("/images/bg_Blue.png")));
        tabSizeView_->setTabCount(n);
    }
    tabSizeView_->setTabArray(sizeDict_.value(s("key")).toStringList());
    tabSizeView_->selectTabViewItemAtIndex(0);
    // Only the first tab is filled here; changeTabNotify fills the others when they are selected.
    sizeCtrls_[0]->createControls(shapeList(0), sizeDict_.value(s("key")).toStringList().value(0));
    tabSizeView_->update();
}

void NewSelectStepBookSizeController::setTemplateInfo(const QString& bookType, const QString& bookShape,
                                                      const QVariantMap& bookSizeDict)
{
    bgImageView_->setPixmap(QPixmap());
    tabSizeView_->setTabCount(0);
    tabSizeView_->setTabArray(sizeDict_.value(s("key")).toStringList());
    tabSizeView_->selectTabViewItemAtIndex(0);
    // Collects the sizes the group offers in the chosen shape. With S1 as SQUARE and S2 as
    // VERTICAL under the book type, the shape SQUARE gives the list S1, and only that button is
    // enabled. A book type the group does not have gives an empty list, and all buttons are
    // disabled.
    QStringList templateSizes;
    const QVariantMap sizes = bookSizeDict.value(bookType).toMap();
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
        if (it.value().toString() == bookShape)
            templateSizes.append(it.key());
    sizeCtrls_[0]->createControls(shapeList(0), sizeDict_.value(s("key")).toStringList().value(0), &templateSizes);
    tabSizeView_->update();
}

void NewSelectStepBookSizeController::changeTabNotify(const Notification& notification)
{
    const int n = notification.object.toInt();
    // The index goes straight into sizeCtrls_, which has three entries. The page is rebuilt from
    // sizeDict_ at each selection, so it follows the product read last.
    if (n < 0 || n > 2)
        return;
    sizeCtrls_[n]->createControls(shapeList(n), sizeDict_.value(s("key")).toStringList().value(n));
}

} // namespace lumora
