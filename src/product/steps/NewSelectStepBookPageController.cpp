#include "product/steps/NewSelectStepBookPageController.h"

#include "foundation/utils/KRODefinitionPath.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/NotificationCenter.h"
#include "platform/StandardFolders.h"
#include "product/NewSelectLayout.h"
#include "product/NewSelectStepFiles.h"
#include "product/ProductSelectionHost.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>

namespace lumora {

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

constexpr int kStepHeight = 700;

} // namespace

NewSelectStepBookPageController::NewSelectStepBookPageController(ProductSelectionHost* host, QWidget* parent)
    : QWidget(parent), host_(host)
{
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    bgBookPageImageView_ = new QLabel(this);
    bgBookPageImageView_->setGeometry(fromBottomLeft(kStepHeight, 60, 60, 720, 580));
    bgBookPageImageView_->setAlignment(Qt::AlignCenter);
    thumbnailImageView_ = new QLabel(this);
    thumbnailImageView_->setGeometry(fromBottomLeft(kStepHeight, 880, 470, 240, 170));
    thumbnailImageView_->setAlignment(Qt::AlignCenter);
    txtGroupName_ = new QLabel(this);
    txtGroupName_->setGeometry(fromBottomLeft(kStepHeight, 820, 430, 360, 30));
    txtGroupName_->setAlignment(Qt::AlignCenter);
    txtGroupName_->hide();

    btnCreateBook_ = new MouseOverButton(fromBottomLeft(kStepHeight, 850, 60, 340, 61), this);
    btnCreateBook_->setSplitButtonImage(StandardFolders::sharedDataFolder() + QStringLiteral("/images/btn_Start.png"),
                                        QSize(340, 60));
    btnCreateBook_->setEnabled(false);
    connect(btnCreateBook_, &QAbstractButton::clicked, this, &NewSelectStepBookPageController::clickCreateBook);
}

NewSelectStepBookPageController::~NewSelectStepBookPageController() = default;

bool NewSelectStepBookPageController::readBookXML(const QString& bookType, const QString& bookSize,
                                                  const QString& bookFinish, bool isTemplate)
{
    const QVariantMap index = host_ ? host_->productBookIndex() : QVariantMap();
    const NewSelectStepFiles::Alert alert = NewSelectStepFiles::hostAlert(host_);
    const std::optional<QVariantMap> pages = NewSelectStepFiles::readPageFile(index, bookType, bookSize, alert);
    if (!pages)
        return false;
    const std::optional<QString> picture = NewSelectStepFiles::readProductPicture(
        index, bookType, bookSize, bookFinish, isTemplate ? s("bookpage_bgt") : s("bookpage_bg"), alert);
    if (!picture)
        return false;
    bookPageDict_ = {{s("pagedict"), *pages}, {s("bookpage_bg"), *picture}};
    return true;
}

void NewSelectStepBookPageController::setBookType(const QString& bookType, const QString& bookSize,
                                                  const QString& bookFinish)
{
    isTemplate_ = false;
    templatePageCode_.clear();
    readBookXML(bookType, bookSize, bookFinish, false);
    selectIndex_ = -1;
    btnCreateBook_->setEnabled(false);
    setImageAndCreateControls(QString());
}

void NewSelectStepBookPageController::setImageAndCreateControls(const QString& groupName)
{
    const QImage picture(KRODefinitionPath::definitionFilePath(bookPageDict_.value(s("bookpage_bg")).toString()));
    if (!picture.isNull())
        bgBookPageImageView_->setPixmap(QPixmap::fromImage(
            picture.scaled(bgBookPageImageView_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));

    for (MouseOverButton* button : buttons_)
        delete button;
    buttons_.clear();

    const QVariantMap pages = bookPageDict_.value(s("pagedict")).toMap();
    const QStringList codes = pages.value(s("keyArray")).toStringList();
    const QStringList images = pages.value(s("filePathArray")).toStringList();
    const int x = 850;
    int y = 60 + 80;
    for (int i = int(images.size()) - 1; i >= 0; --i) {
        const QString path = KRODefinitionPath::definitionFilePath(images[i]);
        const QImage strip(path);
        if (strip.isNull())
            continue;
        bool enabled = true;
        if (isTemplate_) {
            enabled = codes.value(i) == templatePageCode_;
            if (enabled)
                selectIndex_ = i;
        }
        const int quarter = strip.height() / 4;
        auto* button = new MouseOverButton(fromBottomLeft(kStepHeight, x, y, strip.width(), quarter + 1), this);
        button->setProperty("tag", i);
        button->setCheckable(true);
        button->setSplitButtonImage(strip, QSize(strip.width(), quarter));
        button->setEnabled(enabled);
        button->setChecked(i == selectIndex_);
        connect(button, &QAbstractButton::clicked, this, [this, i] { buttonActions(i); });
        button->show();
        buttons_.push_back(button);
        y += quarter + 3;
    }

    if (!isTemplate_) {
        thumbnailImageView_->clear();
        txtGroupName_->hide();
    } else if (!groupName.isEmpty()) {
        QFont font = txtGroupName_->font();
        font.setPixelSize(15);
        txtGroupName_->setFont(font);
        txtGroupName_->setText(groupName);
        txtGroupName_->show();
    }
}

void NewSelectStepBookPageController::buttonActions(int tag)
{
    selectIndex_ = tag;
    btnCreateBook_->setEnabled(true);
    for (MouseOverButton* button : buttons_)
        button->setChecked(button->property("tag").toInt() == selectIndex_);
}

void NewSelectStepBookPageController::clickCreateBook()
{
    const QStringList codes = bookPageDict_.value(s("pagedict")).toMap().value(s("keyArray")).toStringList();
    if (selectIndex_ < 0 || selectIndex_ >= codes.size())
        return;
    NotificationCenter::defaultCenter().post(s("NextPageView"), codes[selectIndex_], {}, this);
}

} // namespace lumora
