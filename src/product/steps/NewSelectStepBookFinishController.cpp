/*
 * Turns the finish file of a book type into a row of clickable pictures and reports the one
 * clicked. setBookType loads the file into bookFinishDict_ and rebuilds the view from it; a click
 * later looks up its code in that same dictionary. The lists "filePathArray" and "keyArray" are
 * matched by position, so a button's tag must stay the index in the file.
 */
#include "product/steps/NewSelectStepBookFinishController.h"

#include "foundation/utils/KRODefinitionPath.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/NotificationCenter.h"
#include "product/NewSelectLayout.h"
#include "product/NewSelectStepFiles.h"
#include "product/ProductSelectionHost.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>

namespace lumora {

namespace {
QString s(const char* text) { return QString::fromLatin1(text); }
} // namespace

NewSelectStepBookFinishController::NewSelectStepBookFinishController(ProductSelectionHost* host, QWidget* parent)
    : QWidget(parent), host_(host)
{
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}

void NewSelectStepBookFinishController::setBookType(const QString& bookType)
{
    // When the file can't be read, bookFinishDict_ keeps its former value and the buttons are
    // rebuilt from that.
    if (const std::optional<QVariantMap> dict = NewSelectStepFiles::readFinishFile(
            host_ ? host_->productBookIndex() : QVariantMap(), bookType, NewSelectStepFiles::hostAlert(host_)))
        bookFinishDict_ = *dict;
    createButtonsAndSetImage();
}

void NewSelectStepBookFinishController::createButtonsAndSetImage()
{
    delete bgImageView_;
    bgImageView_ = nullptr;
    for (MouseOverButton* button : buttons_)
        delete button;
    // The deleted buttons must leave the list too, since buttonActions walks it and would reach
    // freed objects.
    buttons_.clear();

    const int viewHeight = height();
    int y = -70;
    const QImage background(KRODefinitionPath::definitionFilePath(bookFinishDict_.value(s("bookfinish_bg")).toString()));
    if (!background.isNull()) {
        bgImageView_ = new QLabel(this);
        bgImageView_->setPixmap(QPixmap::fromImage(background));
        const int x = int(float(width() / 2.0f - background.width() / 2.0f));
        bgImageView_->setGeometry(fromBottomLeft(viewHeight, x, 250, background.width(), background.height()));
        bgImageView_->show();
        y = 250 - 70;
    }
    const QStringList images = bookFinishDict_.value(s("filePathArray")).toStringList();
    const int n = int(images.size());
    if (n < 1)
        return;
    // Centres n buttons of 260 with gaps of 120. For width 1290 and n = 3 the row is 240 + 780 =
    // 1020 wide, so x starts at 645 - 510 = 135 and the buttons stand at 135, 515 and 895.
    int x = width() / 2 - ((n - 1) * 120 + n * 260) / 2;
    for (int i = 0; i < n; ++i) {
        const QString path = KRODefinitionPath::definitionFilePath(images[i]);
        // A finish without a picture gets no button and x doesn't advance, so no gap is left.
        // Later buttons still carry their own file index as tag.
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        auto* button = new MouseOverButton(fromBottomLeft(viewHeight, x, y, 261, 51), this);
        button->setProperty("tag", i);
        button->setSplitButtonImage(path, QSize(260, 50));
        connect(button, &QAbstractButton::clicked, this, [this, i] { buttonActions(i); });
        button->show();
        buttons_.push_back(button);
        x += 380;
    }
}

void NewSelectStepBookFinishController::buttonActions(int tag)
{
    // There may be more pictures than keys; a tag beyond the keys posts nothing.
    const QStringList keys = bookFinishDict_.value(s("keyArray")).toStringList();
    if (tag < 0 || tag >= keys.size())
        return;
    NotificationCenter::defaultCenter().post(s("NextPageView"), QVariant(), {{s("key"), keys[tag]}, {s("index"), tag}},
                                             this);
    for (MouseOverButton* button : buttons_)
        button->displayNormalImage();
}

} // namespace lumora
