/*
 * Builds the page where a book type is picked, and the detail pop-up laid over the product window.
 * The type file is read once in the constructor; its "key" list sets the order, and a button's tag
 * is an index into that list, from which later look-ups get the code and the pictures. A choice
 * leaves as "NextPageView", either straight from a panel's button or by way of the pop-up, which
 * posts "pushButton" with 1 or 0 and does not know the type. The step keeps the type in selIndex_,
 * so that is set before the pop-up is shown.
 */
#include "product/steps/NewSelectStepBookTypeController.h"

#include "foundation/utils/KRODefinitionPath.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/StandardFolders.h"
#include "product/NewSelectLayout.h"
#include "product/NewSelectStepFiles.h"
#include "product/ProductSelectionHost.h"

#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace lumora {

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

// Layout height handed to fromBottomLeft(). The y values in setImages() count up from the bottom
// edge, so lower rows have smaller ones.
constexpr int kStepHeight = 700;

QString definitionFile(const QVariantMap& paths, const QString& code)
{
    return KRODefinitionPath::definitionFilePath(paths.value(code).toString());
}

} // namespace

// Panels are built only when the type file was read; otherwise bookTypeDict_ stays empty and the
// click handlers find no key and return. The window is watched because the pop-up is a top-level
// window of its own and would not move along with it.
NewSelectStepBookTypeController::NewSelectStepBookTypeController(ProductSelectionHost* host, QWidget* productWindow,
                                                                 QWidget* parent)
    : QWidget(parent), host_(host), productWindow_(productWindow)
{
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    if (readBookTypeXML())
        setImages();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    pushButtonObserver_ = ObserverHandle(
        center, center.addObserver(s("pushButton"), [this](const Notification& n) { pushButton(n); }));
    if (productWindow_)
        productWindow_->installEventFilter(this);
}

// The observer callback holds a bare this, so it is dropped before the members it reads go.
// productWindow_ is a QPointer and reads null if the window was destroyed before the step.
NewSelectStepBookTypeController::~NewSelectStepBookTypeController()
{
    pushButtonObserver_.reset();
    if (productWindow_)
        productWindow_->removeEventFilter(this);
}

// Without a host the reader gets an empty index. On failure bookTypeDict_ keeps what it held.
bool NewSelectStepBookTypeController::readBookTypeXML()
{
    const std::optional<QVariantMap> dict = NewSelectStepFiles::readBookTypeFile(
        host_ ? host_->productBookIndex() : QVariantMap(), NewSelectStepFiles::hostAlert(host_));
    if (!dict)
        return false;
    bookTypeDict_ = *dict;
    return true;
}

// A key is left out when its button file is missing or its panel picture does not load. After such
// a gap the position in buttons_ no longer equals the key index, which is why the index is stored
// as "tag". buttons_ and detailsButtons_ are filled in the same pass and must stay parallel, as
// setTemplateInfo() uses one position for both.
void NewSelectStepBookTypeController::setImages()
{
    const QStringList keys = bookTypeDict_.value(s("key")).toStringList();
    const QVariantMap buttons = bookTypeDict_.value(s("booktype")).toMap();
    const QVariantMap panels = bookTypeDict_.value(s("booktype_bg")).toMap();
    const QPixmap details(StandardFolders::sharedDataFolder() + QStringLiteral("/images/btn_details.png"));
    for (int i = 0; i < keys.size(); ++i) {
        const QString buttonPath = definitionFile(buttons, keys[i]);
        const QString panelPath = definitionFile(panels, keys[i]);
        const QImage panel(panelPath);
        if (buttonPath.isEmpty() || !QFileInfo::exists(buttonPath) || panel.isNull())
            continue;
        // Two columns, rows 150 apart, with 70 more below the first row: keys 0 and 1 get y 500,
        // keys 2 and 3 get 500 - 150 - 70 = 280, keys 4 and 5 get 500 - 300 - 70 = 130.
        const int x = i % 2 == 0 ? 50 : 680;
        const int y = 500 - (i / 2) * 150 - (i >= 2 ? 70 : 0);

        auto* panelView = new QLabel(this);
        panelView->setGeometry(fromBottomLeft(kStepHeight, x, y, 560, 150));
        panelView->setPixmap(QPixmap::fromImage(panel));
        panels_.push_back(panelView);

        // Made after the label, so it is stacked above the picture. It ends at x + 270 + 290 = x +
        // 560, the panel's right edge; the details button ends there too (495 + 65) and sits
        // directly on top of this one, 51 up.
        auto* button = new MouseOverButton(fromBottomLeft(kStepHeight, x + 270, y, 290, 51), this);
        button->setProperty("tag", i);
        button->setSplitButtonImage(buttonPath, QSize(290, 50));
        connect(button, &QAbstractButton::clicked, this, [this, i] { buttonActions(i); });
        buttons_.push_back(button);

        auto* detailsButton = new QPushButton(this);
        detailsButton->setGeometry(fromBottomLeft(kStepHeight, x + 495, y + 51, 65, 34));
        detailsButton->setProperty("tag", i);
        detailsButton->setFlat(true);
        detailsButton->setIcon(details);
        detailsButton->setIconSize(QSize(65, 34));
        detailsButton->setStyleSheet(s("QPushButton { border: none; }"));
        connect(detailsButton, &QPushButton::clicked, this, [this, i] { detailsButtonActions(i); });
        detailsButtons_.push_back(detailsButton);
    }
}

void NewSelectStepBookTypeController::buttonActions(int tag)
{
    const QStringList keys = bookTypeDict_.value(s("key")).toStringList();
    if (tag < 0 || tag >= keys.size())
        return;
    // The type code is sent, not the tag, so a receiver need not know this step's key order.
    NotificationCenter::defaultCenter().post(s("NextPageView"), keys[tag], {}, this);
    for (MouseOverButton* button : buttons_)
        button->displayNormalImage();
}

QPoint NewSelectStepBookTypeController::popupPoint() const
{
    if (!productWindow_)
        return QPoint();
    // The top-left corner of the window's content.
    return productWindow_->mapToGlobal(QPoint(0, 0));
}

void NewSelectStepBookTypeController::detailsButtonActions(int tag)
{
    const QStringList keys = bookTypeDict_.value(s("key")).toStringList();
    if (tag < 0 || tag >= keys.size())
        return;
    // Kept for pushButton(), since the pop-up's answer does not say which type it was about.
    selIndex_ = tag;
    const QString picture = definitionFile(bookTypeDict_.value(s("booktype_bg2")).toMap(), keys[tag]);
    const QString button = definitionFile(bookTypeDict_.value(s("booktype")).toMap(), keys[tag]);
    SelectBookTypeDetailWindowController* popup = SelectBookTypeDetailWindowController::sharedInstance();
    // The size has to be set before the pictures: setImageAtContorols() centres them by the
    // pop-up's current width and height.
    if (productWindow_)
        popup->resize(productWindow_->size());
    popup->setImageAtContorols(picture, button, popupPoint());
    popup->show();
    popup->raise();
}

// Undoes the limits set by setTemplateInfo(), for a route without a template.
void NewSelectStepBookTypeController::enableAllButtons()
{
    for (MouseOverButton* button : buttons_)
        button->setEnabled(true);
    for (QPushButton* button : detailsButtons_)
        button->setEnabled(true);
}

// With {"T1": {"S1": "A", "S2": "B"}} and shape "B", the loop passes S1, matches S2 and stops, so
// T1 is enabled. A type that bookSizeDict does not hold yields an empty map and is disabled along
// with its details button.
void NewSelectStepBookTypeController::setTemplateInfo(const QString& shape, const QVariantMap& bookSizeDict)
{
    const QStringList keys = bookTypeDict_.value(s("key")).toStringList();
    for (size_t b = 0; b < buttons_.size(); ++b) {
        const int tag = buttons_[b]->property("tag").toInt();
        bool enabled = false;
        const QVariantMap sizes = bookSizeDict.value(keys.value(tag)).toMap();
        for (auto it = sizes.cbegin(); it != sizes.cend() && !enabled; ++it)
            enabled = it.value().toString() == shape;
        buttons_[b]->setEnabled(enabled);
        detailsButtons_[b]->setEnabled(enabled);
    }
}

// Takes the pop-up's answer: 1 goes on with the type in selIndex_, 0 just closes, and both end in
// hide(). Nothing happens while the pop-up is hidden, so a stray "pushButton" cannot turn the
// page.
void NewSelectStepBookTypeController::pushButton(const Notification& notification)
{
    SelectBookTypeDetailWindowController* popup = SelectBookTypeDetailWindowController::sharedInstance();
    if (!popup->isVisible())
        return;
    if (notification.object.toInt() == 1) {
        const QStringList keys = bookTypeDict_.value(s("key")).toStringList();
        if (selIndex_ >= 0 && selIndex_ < keys.size())
            NotificationCenter::defaultCenter().post(s("NextPageView"), keys[selIndex_], {}, this);
    }
    popup->hide();
}

// The event is watched but not consumed: the base class returns false, so the window still handles
// its own move or resize.
bool NewSelectStepBookTypeController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == productWindow_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        SelectBookTypeDetailWindowController::sharedInstance()->setPosition(popupPoint());
    return QWidget::eventFilter(watched, event);
}

// --- the detail pop-up ---

SelectBookTypeDetailWindowController* SelectBookTypeDetailWindowController::sharedInstance()
{
    // Lives for the rest of the run once made.
    static SelectBookTypeDetailWindowController* instance = new SelectBookTypeDetailWindowController;
    return instance;
}

SelectBookTypeDetailWindowController::SelectBookTypeDetailWindowController()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(s("SelectBookTypeDetailWindow"));
    // Needed for the half-opaque fill in paintEvent(): without it the product window would not
    // show through.
    setAttribute(Qt::WA_TranslucentBackground);
    // A starting size; the step replaces it with the product window's size when it opens the
    // pop-up.
    resize(1290, 790);
    bgImageView_ = new QLabel(this);
    bgImageView_->setAlignment(Qt::AlignCenter);
    btnBookType_ = new MouseOverButton(QRect(0, 0, 290, 51), this);
    connect(btnBookType_, &QAbstractButton::clicked, this, &SelectBookTypeDetailWindowController::clickBookType);
    btnClose_ = new QPushButton(QStringLiteral("\u2715"), this);
    btnClose_->setFixedSize(36, 36);
    btnClose_->setStyleSheet(s("QPushButton { color: white; background: rgba(0,0,0,160); border: 1px solid white;"
                               " border-radius: 18px; font-size: 18px; }"));
    connect(btnClose_, &QPushButton::clicked, this, &SelectBookTypeDetailWindowController::clickCloseBtn);
}

// Places the picture first, as both buttons are set from its geometry. In a 1290 x 790 window an
// 800 x 500 picture goes to x 245, y (790 - 500 - 70) / 2 = 110, the 70 leaving room for the
// choice button. Its bottom() is 609, so that button lands at y 625, and the 36-pixel close button
// at (1026, 92) is centred on the picture's top-right corner.
void SelectBookTypeDetailWindowController::setImageAtContorols(const QString& imagePath, const QString& buttonPath,
                                                              const QPoint& point)
{
    setPosition(point);
    const QImage picture(imagePath);
    // A picture that does not load leaves the previous one and its size in place, and the layout
    // goes on from those.
    if (!picture.isNull()) {
        bgImageView_->setPixmap(QPixmap::fromImage(picture));
        bgImageView_->resize(picture.size());
    }
    const QSize box = bgImageView_->size();
    bgImageView_->move((width() - box.width()) / 2, (height() - box.height() - 70) / 2);
    btnBookType_->setSplitButtonImage(buttonPath, QSize(290, 50));
    btnBookType_->move((width() - 290) / 2, bgImageView_->geometry().bottom() + 16);
    btnClose_->move(bgImageView_->geometry().right() - 18, bgImageView_->y() - 18);
}

// The pop-up has no parent, so the point is in screen coordinates, as popupPoint() gives it.
void SelectBookTypeDetailWindowController::setPosition(const QPoint& point) { move(point); }

// Does not hide the pop-up itself: the step's pushButton() does that after it has passed the type
// on.
void SelectBookTypeDetailWindowController::clickBookType()
{
    NotificationCenter::defaultCenter().post(s("pushButton"), 1, {}, this);
}

void SelectBookTypeDetailWindowController::clickCloseBtn()
{
    NotificationCenter::defaultCenter().post(s("pushButton"), 0, {}, this);
}

void SelectBookTypeDetailWindowController::paintEvent(QPaintEvent*)
{
    // Black at half opacity over the product window.
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 128));
}

} // namespace lumora
