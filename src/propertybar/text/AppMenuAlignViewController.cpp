/*
 * Keeps three alignment buttons in step with the text object and reports clicks on them. Changes
 * of the choice go through setAlign, which checks one button and unchecks the others. Data from
 * outside sets the buttons silently, while a click also posts two notifications that carry the
 * index as a 64-bit number.
 */
#include "propertybar/text/AppMenuAlignViewController.h"

#include "foundation/controls/MouseOverButton.h"
#include "platform/NotificationCenter.h"
#include "propertybar/LORMenuSupport.h"

namespace lumora {

AppMenuAlignViewController::AppMenuAlignViewController(QObject* parent) : AppMenuSubPanel(parent)
{
    view()->setObjectName(QStringLiteral("AppMenuAlignView"));
    view()->setFixedSize(92, 30);
    for (int i = 0; i < 3; ++i) {
        buttons_[i] = new MouseOverButton(view());
        buttons_[i]->setCheckable(true);
        buttons_[i]->setGeometry(4 + i * 28, 3, 24, 24);
        connect(buttons_[i], &QAbstractButton::clicked, this, [this, i] { clickAlign(i); });
    }
    setAlignImages(buttons_, false);
    // One button is on before the first data arrives.
    setLTAlign();
}

void AppMenuAlignViewController::setAlignImages(MouseOverButton* const buttons[3], bool vertical)
{
    static const char* const horizontal[3] = {"ex_btn_txtleft", "ex_btn_txtcenter", "ex_btn_txtright"};
    static const char* const verticalNames[3] = {"ex_btn_txthead", "ex_btn_txtmiddle", "ex_btn_txtfoot"};
    for (int i = 0; i < 3; ++i)
        LORMenuSupport::setButtonImages(buttons[i], QLatin1String(vertical ? verticalNames[i] : horizontal[i]));
}

void AppMenuAlignViewController::setAlign(int align)
{
    for (int i = 0; i < 3; ++i)
        buttons_[i]->setChecked(i == align);
}

void AppMenuAlignViewController::SetTextDirection(bool vertical) { setAlignImages(buttons_, vertical); }

void AppMenuAlignViewController::clickAlign(int align)
{
    // The buttons are checkable, so a click on the one already on would switch it off; setAlign
    // turns it back on before the posts.
    setAlign(align);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(QStringLiteral("EXTENSIONMENUALIGN"), qint64(align), {}, this);
    center.post(QStringLiteral("EXTENSIONMENUALIGNMSG"), qint64(align), {}, this);
}

void AppMenuAlignViewController::setAlignDataInfo(const QVariantMap& info)
{
    // A missing key reads as -1, which fails the range test and leaves the previous choice
    // standing.
    const qint64 align = info.value(QStringLiteral("AppMenuTextAlign"), -1).toLongLong();
    if (align >= 0 && align <= 2)
        setAlign(int(align));
    // Grouping only disables; setAlignAppendixMenuEditable(true) is what enables the buttons
    // again.
    if (info.value(QStringLiteral("AppMenuIsGrouped")).toBool())
        for (MouseOverButton* b : buttons_)
            b->setEnabled(false);
}

void AppMenuAlignViewController::setAlignAppendixMenuEditable(bool editable)
{
    for (MouseOverButton* b : buttons_)
        b->setEnabled(editable);
}

} // namespace lumora
