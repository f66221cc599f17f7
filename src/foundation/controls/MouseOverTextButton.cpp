#include "foundation/controls/MouseOverTextButton.h"

#include "foundation/controls/MouseOverButton.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace lumora {

MouseOverTextButton::MouseOverTextButton(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
    btn_ = new MouseOverButton(QRect(QPoint(0, 0), frame.size()), this);
}

void MouseOverTextButton::setText(const QString& text)
{
    if (text_)
        return;
    const int w = width();
    const int h = height();
    // The caption's size is in view units, as the button's frame is.
    QFont font = QApplication::font();
    font.setPixelSize(std::max(1, int(std::lround(fontSize_))));
    // The strip holds a whole line of the font, descenders included.
    const int captionHeight =
        std::min(h, std::max(int(std::ceil(fontSize_ + 2.0)), int(std::ceil(QFontMetricsF(font).height()))));
    // The button keeps the area above the caption, so none of its picture is hidden.
    btn_->setGeometry(0, 0, w, h - captionHeight);
    text_ = new QLabel(this);
    text_->setGeometry(0, h - captionHeight, w, captionHeight);
    text_->setAutoFillBackground(true);
    text_->setBackgroundRole(QPalette::Button);
    text_->setForegroundRole(QPalette::ButtonText);
    text_->setFont(font);
    text_->setAlignment(Qt::AlignCenter);
    text_->setContentsMargins(0, 0, 0, 0);
    text_->setMargin(0);
    // Not a control of its own (no selection, no keyboard), but it reads as enabled text.
    text_->setTextInteractionFlags(Qt::NoTextInteraction);
    text_->setFocusPolicy(Qt::NoFocus);
    text_->setText(QFontMetrics(font).elidedText(text, Qt::ElideMiddle, w));
    text_->setToolTip(text);
    text_->show();
}

QPixmap MouseOverTextButton::normalImage() const { return btn_->normalImage(); }
void MouseOverTextButton::setNormalImage(const QPixmap& image) { btn_->setNormalImage(image); }
QPixmap MouseOverTextButton::mouseOverImage() const { return btn_->mouseOverImage(); }
void MouseOverTextButton::setMouseOverImage(const QPixmap& image) { btn_->setMouseOverImage(image); }
QPixmap MouseOverTextButton::disabledImage() const { return btn_->disabledImage(); }
void MouseOverTextButton::setDisabledImage(const QPixmap& image) { btn_->setDisabledImage(image); }
void MouseOverTextButton::setEnabled(bool enabled) { btn_->setEnabled(enabled); }
bool MouseOverTextButton::isEnabled() const { return btn_->isEnabled(); }
void MouseOverTextButton::setContextMenu(QMenu* menu) { btn_->setContextMenu(menu); }
void MouseOverTextButton::setTitle(const QString& title) { btn_->setText(title); }
QString MouseOverTextButton::title() const { return btn_->text(); }
void MouseOverTextButton::setCheckable(bool checkable) { btn_->setCheckable(checkable); }
void MouseOverTextButton::setImage(const QPixmap& image) { btn_->setImage(image); }
void MouseOverTextButton::setAlternateImage(const QPixmap& image) { btn_->setAlternateImage(image); }
void MouseOverTextButton::setBordered(bool bordered) { btn_->setBordered(bordered); }
void MouseOverTextButton::setState(bool on) { btn_->setChecked(on); }

} // namespace lumora
