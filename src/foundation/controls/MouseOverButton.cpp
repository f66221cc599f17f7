/*
 * Shows a different picture for the normal, hovered, pressed and disabled states, and can open a
 * menu on a long press. image_ is what is currently shown; enter, leave and setEnabled() overwrite
 * it from the stored state pictures, while the pressed picture is chosen only during painting.
 * With a context menu set, a left press bypasses the base class: longPressActive_ marks the wait,
 * and either the release or the timer ends it, giving a click or the menu.
 */
#include "foundation/controls/MouseOverButton.h"

#include <QImageReader>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTimer>

namespace lumora {

MouseOverButton::MouseOverButton(QWidget* parent) : QAbstractButton(parent), longPressTimer_(new QTimer(this))
{
    longPressTimer_->setSingleShot(true);
    longPressTimer_->setInterval(kLongPressMs);
    connect(longPressTimer_, &QTimer::timeout, this, [this] { openContextMenu(); });
}

MouseOverButton::MouseOverButton(const QRect& frame, QWidget* parent) : MouseOverButton(parent)
{
    setGeometry(frame);
}

MouseOverButton::~MouseOverButton() = default;

void MouseOverButton::setImage(const QPixmap& image)
{
    image_ = image;
    update();
}

void MouseOverButton::setAlternateImage(const QPixmap& image)
{
    alternateImage_ = image;
    update();
}

void MouseOverButton::setBordered(bool bordered)
{
    bordered_ = bordered;
    update();
}

void MouseOverButton::setEnabled(bool enabled)
{
    // Without a disabled picture no picture is swapped here, and only the enabled state changes.
    if (!disabledImage_.isNull()) {
        if (enabled) {
            if (!normalImage_.isNull())
                setImage(normalImage_);
        } else {
            setImage(disabledImage_);
        }
    }
    QAbstractButton::setEnabled(enabled);
}

void MouseOverButton::setContextMenu(QMenu* menu) { contextMenu_.reset(menu); }

void MouseOverButton::displayNormalImage()
{
    // The check for the enabled state keeps a leave event from replacing the disabled picture.
    if (isEnabled() && !normalImage_.isNull())
        setImage(normalImage_);
}

void MouseOverButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    if (isEnabled())
        setImage(mouseOverImage_);
}

void MouseOverButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    displayNormalImage();
}

void MouseOverButton::mousePressEvent(QMouseEvent* event)
{
    // Without a menu there is nothing to wait for, so the base class handles the whole click.
    if (!contextMenu_ || event->button() != Qt::LeftButton) {
        QAbstractButton::mousePressEvent(event);
        return;
    }
    // Highlighted while waiting: a release within the time clicks, else the menu opens.
    event->accept();
    setDown(true);
    longPressActive_ = true;
    longPressPoint_ = event->position().toPoint();
    longPressTimer_->start();
}

void MouseOverButton::mouseMoveEvent(QMouseEvent* event)
{
    // Moving the pointer neither cancels the wait nor shifts the place where the menu will open.
    if (longPressActive_) {
        event->accept();
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
}

void MouseOverButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Also the path for a release after the menu has opened, since openContextMenu() clears the
    // flag; the base class never saw that press and does not click.
    if (!longPressActive_) {
        QAbstractButton::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    longPressActive_ = false;
    // Stopped before the click, so that the menu cannot open on top of whatever the click starts.
    longPressTimer_->stop();
    setDown(false);
    // Releasing another button also ends the wait, but without a click.
    if (event->button() == Qt::LeftButton)
        click();
}

void MouseOverButton::openContextMenu()
{
    if (!longPressActive_ || !contextMenu_)
        return;
    // Cleared before the menu appears, so that the release that follows does not count as a click.
    longPressActive_ = false;
    // Opened where the press happened, as for the press in the button's parent view.
    const QPoint at = mapToGlobal(longPressPoint_);
    setDown(false);
    contextMenu_->popup(at);
}

bool MouseOverButton::setSplitButtonImage(const QString& path, const QSize& btnSize)
{
    QImageReader reader(path);
    const QImage strip = reader.read();
    // An unreadable file leaves the present pictures unchanged.
    if (strip.isNull())
        return false;
    setSplitButtonImage(strip, btnSize);
    return true;
}

// The strip holds its tiles from top to bottom: normal, pressed, hovered, disabled. With a height
// of 24, the hovered tile is rows 48 to 71.
void MouseOverButton::setSplitButtonImage(const QImage& strip, const QSize& btnSize)
{
    auto tile = [&](int index) {
        // Tiles that reach past the picture come out transparent where it ends.
        QImage out(btnSize, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter painter(&out);
        painter.drawImage(QPoint(0, 0), strip, QRect(QPoint(0, index * btnSize.height()), btnSize));
        painter.end();
        return QPixmap::fromImage(out);
    };
    const QPixmap normal = tile(0);
    // The normal tile is shown at once, even if the button is disabled or hovered; the next enter,
    // leave or setEnabled() call picks by state again.
    setImage(normal);
    setNormalImage(normal);
    setAlternateImage(tile(1));
    setMouseOverImage(tile(2));
    setDisabledImage(tile(3));
}

QSize MouseOverButton::sizeHint() const
{
    // Uses the size in logical units: a 64 pixel picture with a device pixel ratio of 2 asks for
    // 32.
    if (!image_.isNull())
        return image_.deviceIndependentSize().toSize();
    return {32, 32};
}

void MouseOverButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (bordered_) {
        QStyleOptionButton option;
        option.initFrom(this);
        if (isDown())
            option.state |= QStyle::State_Sunken;
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    }
    // A toggle that is on shows its pressed picture, as while held down.
    const bool pressed = isDown() || (isCheckable() && isChecked());
    // Without a pressed picture the current one stays while the button is held.
    const QPixmap& shown = (pressed && !alternateImage_.isNull()) ? alternateImage_ : image_;
    if (!shown.isNull()) {
        const QSizeF size = shown.deviceIndependentSize();
        // The picture is centred and never scaled: 24 wide in a button of 32 starts at 4, and one
        // of 40 starts at -4, losing 4 on each side.
        const QPointF origin((width() - size.width()) / 2.0, (height() - size.height()) / 2.0);
        painter.drawPixmap(origin, shown);
    }
    if (!text().isEmpty())
        painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace lumora
