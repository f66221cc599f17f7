/*
 * Builds a fixed-width modal dialog in its constructor and turns each way of leaving it into 1 or
 * 0. runModal() sizes and centres the window, then blocks in exec() until a button slot calls
 * done() or the window is closed. Widgets get `this` as parent, so Qt deletes them with the
 * dialog.
 */
#include "order/road/OrderUploadCompletedWindowController.h"

#include "platform/Strings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace lumora {

namespace {

QString text(const char* key) { return localizedString(QLatin1String(key)); }

// Starts from the application's font so the family follows the system; only size and weight
// differ.
QFont boldSystemFont(int points)
{
    QFont font = QApplication::font();
    font.setPointSize(points);
    font.setBold(true);
    return font;
}

} // namespace

OrderUploadCompletedWindowController::OrderUploadCompletedWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OrderUploadCompletedWindow"));
    setWindowTitle(text("STR_PDF_UPLOAD_COMPLETED_PDF_TITLE"));
    setModal(true);

    imageIcon_ = new QLabel(this);
    imageIcon_->setObjectName(QStringLiteral("imageIcon"));
    imageIcon_->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(64, 64));
    imageIcon_->setAlignment(Qt::AlignTop);

    guidanceLabel1_ = new QLabel(text("STR_PDF_UPLOAD_COMPLETED_PDF_MSG1"), this);
    guidanceLabel1_->setObjectName(QStringLiteral("guidanceLabel1"));
    guidanceLabel1_->setFont(boldSystemFont(15));
    // The palette is copied from the label and changed in its WindowText role alone, the role a
    // QLabel draws its text with, so its other colours stay as they were.
    QPalette red = guidanceLabel1_->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    guidanceLabel1_->setPalette(red);
    guidanceLabel1_->setWordWrap(true);

    guidanceLabel2_ = new QLabel(text("STR_PDF_UPLOAD_COMPLETED_PDF_MSG2"), this);
    guidanceLabel2_->setObjectName(QStringLiteral("guidanceLabel2"));
    guidanceLabel2_->setFont(boldSystemFont(11));
    guidanceLabel2_->setWordWrap(true);

    bannerImageView1_ = new QLabel(this);
    bannerImageView1_->setObjectName(QStringLiteral("bannerImageView1"));
    bannerImageView2_ = new QLabel(this);
    bannerImageView2_->setObjectName(QStringLiteral("bannerImageView2"));
    // The fixed size keeps the row's shape whether or not a label holds a picture. Two widths of
    // 234 make 468; with side margins of 20 each that is 508, which leaves 12 of the window's 520
    // for the gap.
    for (QLabel* banner : {bannerImageView1_, bannerImageView2_}) {
        banner->setFixedSize(234, 60);
        banner->setAlignment(Qt::AlignCenter);
    }

    openButton_ = new QPushButton(text("STR_PDF_UPLOAD_COMPLETED_PDF_OPEN_BTN"), this);
    openButton_->setObjectName(QStringLiteral("openButton"));
    // Return presses the default button, so it answers 1 like a click on Open.
    openButton_->setDefault(true);
    closeButton_ = new QPushButton(text("STR_PDF_UPLOAD_COMPLETED_PDF_CLOSE_BTN"), this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    connect(openButton_, &QPushButton::clicked, this, &OrderUploadCompletedWindowController::onOpenButton);
    connect(closeButton_, &QPushButton::clicked, this, &OrderUploadCompletedWindowController::onCloseButton);

    auto* texts = new QVBoxLayout;
    texts->addWidget(guidanceLabel1_);
    texts->addSpacing(8);
    texts->addWidget(guidanceLabel2_);
    texts->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(imageIcon_);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    auto* banners = new QHBoxLayout;
    banners->addWidget(bannerImageView1_);
    banners->addWidget(bannerImageView2_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(closeButton_);
    buttons->addWidget(openButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addLayout(banners);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    setFixedWidth(520);
}

int OrderUploadCompletedWindowController::runModal()
{
    // The size must be settled before the move, because rect().center() is half of the current
    // size. A 520 by 300 window on a free area of 1440 by 900 at the origin goes to (719 - 259,
    // 449 - 149) = (460, 300).
    adjustSize();
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Escape rejects a QDialog with result 0, so it counts as closed too.
    return exec() == 1 ? 1 : 0;
}

void OrderUploadCompletedWindowController::onOpenButton() { done(1); }

void OrderUploadCompletedWindowController::onCloseButton() { done(0); }

void OrderUploadCompletedWindowController::closeEvent(QCloseEvent* event)
{
    // The result is set before the base class handles the event, so closing by the title bar
    // cannot leave an earlier 1 behind.
    setResult(0);
    QDialog::closeEvent(event);
}

} // namespace lumora
