/*
 * Shows a short text about the open book on a plate that also carries the convert button.
 * updateAlbumInfo asks the attributes provider, joins the values with albumInfoText and fits the
 * plate to the text's length through updateViewSize. Provider and convert handler are set from
 * outside; while one is unset, the call that needs it does nothing.
 */
#include "app/infobar/LORBookInfoViewController.h"

#include "app/infobar/BookChangeImageView.h"
#include "app/toolbar/ToolButtonArt.h"
#include "foundation/AppServices.h"
#include "foundation/controls/MouseOverButton.h"
#include "platform/Strings.h"

#include <QLabel>

namespace lumora {

LORBookInfoViewController::LORBookInfoViewController(QWidget* parent) : QWidget(parent)
{
    label_ = new BookChangeImageView(this);
    const QSize buttonSize(20, 18);
    button_ = new MouseOverButton(QRect(QPoint(0, 0), buttonSize), label_);
    button_->setNormalImage(QPixmap::fromImage(ToolButtonArt::infoButtonImage(QStringLiteral("next"), buttonSize, QString())));
    button_->setImage(button_->normalImage());
    button_->setAlternateImage(QPixmap::fromImage(ToolButtonArt::infoButtonImage(QStringLiteral("next"), buttonSize, QStringLiteral("_pus"))));
    button_->setMouseOverImage(QPixmap::fromImage(ToolButtonArt::infoButtonImage(QStringLiteral("next"), buttonSize, QStringLiteral("_ovr"))));
    button_->setDisabledImage(QPixmap::fromImage(ToolButtonArt::infoButtonImage(QStringLiteral("next"), buttonSize, QStringLiteral("_dis"))));
    button_->setToolTip(localizedString(QStringLiteral("STR_ORG_BOOK_CONVERT")));
    // With a plate 24 high and a button 18 high the margin is 3, which puts the button at x = 100
    // - 20 - 3 - 2 = 75 until the first text arrives.
    margin_ = (label_->height() - buttonSize.height()) / 2;
    button_->move(label_->width() - buttonSize.width() - margin_ - 2, margin_);
    connect(button_, &QAbstractButton::clicked, this, [this] { convertBookType(); });
    resize(kMaxViewWidth, label_->height());
}

QString LORBookInfoViewController::albumInfoText(const QVariantMap& attributes, const std::function<QString(const QString&)>& charset)
{
    QStringList parts;
    for (const char* key : {"BookTypeValue", "SizeValue", "PageValue"}) {
        QString value = attributes.value(QLatin1String(key)).toString();
        // The conversion comes before the empty test, so a value that converts to nothing is
        // dropped too.
        if (charset)
            value = charset(value);
        if (!value.isEmpty())
            parts << value;
    }
    // Padding keeps the two separators: "A" and "B" give "A B " with a trailing space, and that
    // space counts in the length used for the width.
    while (parts.size() < 3)
        parts << QString();
    return parts.join(QLatin1Char(' '));
}

int LORBookInfoViewController::labelWidth(int length, int fontPointSize, int buttonWidth, int margin)
{
    // Each character is reckoned as wide as the point size. Four characters at 10 points with a 20
    // wide button and margin 3 need 40 + 20 + 3 + 10 = 73; seven would need 103 and are held at
    // 100.
    return std::min(kMaxViewWidth, length * fontPointSize + buttonWidth + margin + 10);
}

void LORBookInfoViewController::updateAlbumInfo()
{
    const std::optional<QVariantMap> attributes = attributes_ ? attributes_() : std::nullopt;
    if (!attributes)
        return;
    const QString text = albumInfoText(*attributes, [](const QString& value) {
        AppServices* services = AppServices::instance();
        return services ? services->stringFromCharset(value) : value;
    });
    label_->updateAlbumInfo(text);
    updateViewSize(int(text.size()));
}

void LORBookInfoViewController::updateViewSize(int length)
{
    // pointSize() is -1 for a font sized in pixels, hence the floor of 1.
    const int pointSize = std::max(1, label_->textField()->font().pointSize());
    const int w = labelWidth(length, pointSize, button_->width(), margin_);
    label_->setGeometry((kMaxViewWidth - w) / 2, 0, w, label_->height());
    // The button is a child of the plate, so its x counts from the plate's left edge: 73 - 20 - 10
    // = 43.
    button_->move(w - button_->width() - 10, margin_);
}

void LORBookInfoViewController::convertBookType()
{
    if (convert_)
        convert_();
}

} // namespace lumora
