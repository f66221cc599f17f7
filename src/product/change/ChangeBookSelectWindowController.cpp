/*
 * Runs the dialog in which the user picks another type, size, finish and page count for the open
 * book. The pop-ups form a chain in that order: each change handler settles its own level in
 * choice_ and its flag, refills the next pop-up and calls the next handler, so one change runs
 * down to the page level, where colour space and price follow. The lists come from offer_, read
 * once in the constructor, and preselect sets the chain to the book's present product. A confirmed
 * OK turns choice_ into the three results before the window closes with retCode_ 1.
 */
#include "product/change/ChangeBookSelectWindowController.h"

#include "foundation/AppServices.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/extensions/ImageExtensions.h"
#include "foundation/utils/KRODefinitionPath.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "foundation/utils/KROUtilsUnits.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "product/NewSelectStepFiles.h"
#include "product/change/KROProductPictureLoader.h"
#include "product/change/ProductChangeHost.h"
#include "product/change/ProductDialogParts.h"
#include "services/KROServiceQuery.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>

namespace lumora {

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }
QString text(const char* key) { return localizedString(QLatin1String(key)); }

const QString kNoPrice = QStringLiteral("--円");

// Hand-overs from one picture thread of a product-change window to the next.
std::mutex& stopChangeBookSelWinThreadMutex()
{
    // One mutex for the whole process, made on first use, so that the loaders of successive
    // windows share it.
    static std::mutex s_stopChangeBookSelWinThreadMutex;
    return s_stopChangeBookSelWinThreadMutex;
}

QString defaultPicturePath()
{
    return KROUtilsPaths::productImageRootFolderPath() + QStringLiteral("/default.jpg");
}

QPixmap composed(const QSize& size, const char* left, const char* right, const char* centre)
{
    const auto path = [](const char* name) {
        return KROUtilsPaths::appRootFolderPath() + QStringLiteral("/images/") + QLatin1String(name) + QStringLiteral(".png");
    };
    return QPixmap::fromImage(ImageExtensions::imageCreatedWithSize(size, path(left), path(right), path(centre)));
}

} // namespace

// One pop-up level: its list, pop-up, chosen value and flag, the prefix of its entries' keys and
// its key in the before-change record.
struct ChangeBookSelectWindowController::Level {
    // References, so that handleLevel and fillList write straight into the window's members; a
    // Level is built anew in each handler and must not outlive it.
    QVariantList& list;
    QComboBox* box;
    std::optional<ChangeBookChoice::Value>& value;
    bool& chosen;
    const char* prefix;
    // Not the same as the prefix for two levels: sizes use "BookSize" and "Size", finishes
    // "Finishing" and "Finish".
    const char* beforeKey;
};

ChangeBookSelectWindowController::ChangeBookSelectWindowController(ProductChangeHost* host, QWidget* parent)
    : QDialog(parent), host_(host),
      pictureLoader_(std::make_unique<KROProductPictureLoader>(host, stopChangeBookSelWinThreadMutex(), this,
                                                               [this](const QString& path) { showPicture(path); }))
{
    setObjectName(s("ChangeBookSelectWindow"));
    setFixedSize(640, 400);
    setWindowTitle(text("STR_CONV_TITLE"));
    setAutoFillBackground(true);

    imageView_ = makeProductImageView(this);

    const char* const captions[] = {"STR_CONV_BOOKTYPE_LBL", "STR_CONV_SIZE_LBL", "STR_CONV_FINISH_LBL",
                                    "STR_CONV_PAGE_LBL"};
    for (int i = 0; i < 4; ++i) {
        auto* caption = new QLabel(text(captions[i]), this);
        caption->setGeometry(340, 20 + i * 60, 280, 20);
    }
    // The pop-ups hand over the picked index, which handleLevel takes as the user's own choice;
    // the calls from one handler to the next leave it out and take the pop-up's current index.
    std::tie(typeBox_, sizeBox_, finishBox_, pageBox_) = std::tuple_cat(makeProductLevelBoxes(
        this, 42, 60,
        {[this](int i) { bookTypeChanged(i); }, [this](int i) { bookSizeChanged(i); },
         [this](int i) { finishingChanged(i); }, [this](int i) { pageNumberChanged(i); }}));

    priceLbl_ = new QLabel(kNoPrice, this);
    priceLbl_->setGeometry(340, 270, 280, 22);
    linkLbl_ = makeProductLinkLabel(QRect(340, 296, 280, 22), this, this);

    cancelButton_ = makeProductBackButton(QRect(20, 340, 140, 40), this);
    connect(cancelButton_, &QAbstractButton::clicked, this, &ChangeBookSelectWindowController::cancelButtonClicked);

    freeLayoutButton_ = new MouseOverButton(QRect(440, 340, 180, 40), this);
    const QSize okSize = freeLayoutButton_->size();
    const QPixmap normal = composed(okSize, "subwin_btn_left", "subwin_btn_right", "subwin_btn");
    freeLayoutButton_->setImage(normal);
    freeLayoutButton_->setNormalImage(normal);
    freeLayoutButton_->setAlternateImage(composed(okSize, "subwin_btn_left_pus", "subwin_btn_right_pus", "subwin_btn_pus"));
    freeLayoutButton_->setMouseOverImage(composed(okSize, "subwin_btn_left_ovr", "subwin_btn_right_ovr", "subwin_btn_ovr"));
    freeLayoutButton_->setText(text("STR_CONV_OK_BTN"));
    connect(freeLayoutButton_, &QAbstractButton::clicked, this, &ChangeBookSelectWindowController::okButtonClicked);

    // The offer of the open book's definition; without one the pop-ups stay empty.
    const UserDefaults& defaults = UserDefaults::standard();
    const QVariantMap attributes = defaults.dictionary(s("BookAttributes"));
    const QString bookIndexPath = KROUtilsPaths::bookIndexXmlFilePath();
    const QString definitionPath = KRODefinitionPath::definitionFilePath(defaults.string(s("BookSpecFilePath")));
    AppServices* services = AppServices::instance();
    const ChangeBookSelectOffer::Status status =
        offer_.read(bookIndexPath, attributes, definitionPath,
                    [services](const QString& raw) { return services ? services->stringFromCharset(raw) : raw; });
    // NoBookAttributes raises no alert and, like the two failures here, skips preselect, so the
    // pop-ups stay empty.
    if (status == ChangeBookSelectOffer::Status::NoBookIndex || status == ChangeBookSelectOffer::Status::NoBookDefinition) {
        if (host_)
            host_->runAlert(text("STR_LANG_ERR_XML_TITLE"),
                            text("STR_LANG_ERR_XML_FAILED")
                                .replace(s("%@"), status == ChangeBookSelectOffer::Status::NoBookIndex ? bookIndexPath : definitionPath),
                            text("STR_LANG_ERR_XML_OK_BTN"));
    }
    if (status == ChangeBookSelectOffer::Status::Read)
        preselect();
}

// The loader's callback holds this window, so the picture thread must end before the members go.
ChangeBookSelectWindowController::~ChangeBookSelectWindowController() { pictureLoader_->wait(); }

// Goes down the levels in the order of the handlers, because each list is filled only by the
// handler of the level above: position a pop-up, run its handler, then position the next. The
// book's own choice is recorded last, so the fallback in handleLevel is off while this runs.
void ChangeBookSelectWindowController::preselect()
{
    const QVariantMap attributes = UserDefaults::standard().dictionary(s("BookAttributes"));
    typeList_ = offer_.bookDefinitionDict().value(s("BookType")).toList();
    typeBox_->clear();
    int typePosition = 0;
    for (int i = 0; i < typeList_.size(); ++i) {
        const QVariantMap entry = typeList_[i].toMap();
        typeBox_->addItem(entry.value(s("BookType_Name")).toString());
        // The last position wins when the type is offered twice.
        if (i > 0 && entry.value(s("BookType_Code")).toString() == attributes.value(s("BookTypeKey")).toString())
            typePosition = i;
    }
    typeBox_->setCurrentIndex(typePosition);
    bookTypeChanged();
    // The book's type is not offered: the lower levels stay on their placeholders, and
    // beforeChangeBookDic_ stays empty, which keeps the fallback off later too.
    if (typePosition == 0)
        return;

    // Starts at 1 to pass over the placeholder and takes the first match; a code that is not
    // offered goes back to position 0.
    const auto selectCode = [](QComboBox* box, const QVariantList& list, const char* codeKey, const QString& code) {
        int position = 0;
        for (int i = 1; i < list.size(); ++i)
            if (list[i].toMap().value(s(codeKey)).toString() == code) {
                position = i;
                break;
            }
        box->setCurrentIndex(position);
    };
    selectCode(sizeBox_, sizeList_, "BookSize_Code", attributes.value(s("SizeKey")).toString());
    bookSizeChanged();
    selectCode(finishBox_, finishList_, "Finishing_Code", attributes.value(s("FinishKey")).toString());
    finishingChanged();
    selectCode(pageBox_, pageList_, "Page_Code", attributes.value(s("PageKey")).toString());
    pageNumberChanged();

    const auto selected = [](QComboBox* box, const QVariantList& list) {
        return list.value(std::max(0, box->currentIndex())).toMap();
    };
    beforeChangeBookDic_ = {{s("BookType"), selected(typeBox_, typeList_)},
                            {s("Size"), selected(sizeBox_, sizeList_)},
                            {s("Page"), selected(pageBox_, pageList_)},
                            {s("Finish"), selected(finishBox_, finishList_)}};
}

// Settles one level: finds the position, sets the flag and stores the entry's code and raw text. A
// negative userIndex means a hand-over from above or from preselect, and then the pop-up's own
// index counts. Returns the position finally used.
int ChangeBookSelectWindowController::handleLevel(Level& level, int userIndex)
{
    // Cleared here and not in fillList, which still needs the old value to find the same code in
    // the new list.
    level.value.reset();
    int i = userIndex >= 0 ? userIndex : std::max(0, level.box->currentIndex());
    if (i >= level.list.size())
        i = 0;
    // Position 0 is the placeholder, so the flag and not the value tells whether something was
    // chosen; the value below is filled from the placeholder too.
    level.chosen = i != 0;
    // Only while one level hands on to the next does an unchosen level fall back to the book's
    // earlier choice; a placeholder the user picks stays unchosen.
    if (i == 0 && userIndex < 0 && !beforeChangeBookDic_.isEmpty() && level.list.size() > 1) {
        // For the size level this reads "BookSize_Code" from the "Size" entry of the record. With
        // the book's earlier code at position 2 of the new list, j stops at 2, and flag, pop-up
        // and value all follow it.
        const QString codeKey = QLatin1String(level.prefix) + s("_Code");
        const QString before = beforeChangeBookDic_.value(QLatin1String(level.beforeKey)).toMap().value(codeKey).toString();
        for (int j = 1; j < level.list.size(); ++j)
            if (level.list[j].toMap().value(codeKey).toString() == before) {
                level.chosen = true;
                level.box->setCurrentIndex(j);
                i = j;
                break;
            }
    }
    if (i < level.list.size()) {
        const QVariantMap entry = level.list[i].toMap();
        level.value = ChangeBookChoice::Value{entry.value(QLatin1String(level.prefix) + s("_Code")).toString(),
                                              entry.value(QLatin1String(level.prefix) + s("_Raw")).toString()};
    }
    return i;
}

// Rebuilds the pop-up below a changed level. `chosen` is the flag of the level above: only when it
// is set is the old code looked for. With old code "B" and a new set of "A" and "B", the list is
// placeholder, A, B and the position becomes 2; without a match it stays 0, and handleLevel may
// still fall back to the book's earlier choice.
void ChangeBookSelectWindowController::fillList(Level& next, const QVariantList& set, bool chosen)
{
    next.list = QVariantList{ChangeBookSelectOffer::placeholder(QLatin1String(next.prefix))} + set;
    next.box->clear();
    int position = 0;
    const QString codeKey = QLatin1String(next.prefix) + s("_Code");
    for (int i = 0; i < next.list.size(); ++i) {
        const QVariantMap entry = next.list[i].toMap();
        next.box->addItem(entry.value(QLatin1String(next.prefix) + s("_Name")).toString());
        if (chosen && position == 0 && i > 0 && next.value && entry.value(codeKey).toString() == next.value->code)
            position = i;
    }
    next.box->setCurrentIndex(position);
}

namespace {

QString codeOf(const std::optional<ChangeBookChoice::Value>& value) { return value ? value->code : QString(); }

// The set of the first entry of `list` whose code lists fit the codes.
QVariantList firstSet(const QVariantList& list, const char* setKey,
                      std::initializer_list<std::pair<const char*, QString>> codes)
{
    // The first fitting entry decides alone, later sets are not added; with none the next pop-up
    // gets just its placeholder.
    for (const QVariant& e : list) {
        const QVariantMap entry = e.toMap();
        bool all = true;
        for (const auto& [key, code] : codes)
            all = all && ChangeBookSelectOffer::listFits(entry.value(QLatin1String(key)), code);
        if (all)
            return entry.value(QLatin1String(setKey)).toList();
    }
    return {};
}

} // namespace

void ChangeBookSelectWindowController::bookTypeChanged(int userIndex)
{
    Level type{typeList_, typeBox_, choice_.bookType, typeSelected_, "BookType", "BookType"};
    Level size{sizeList_, sizeBox_, choice_.size, sizeSelected_, "BookSize", "Size"};
    // The type must be settled first, as its code picks the sizes and its flag decides whether the
    // old size is kept.
    handleLevel(type, userIndex);
    fillList(size,
             firstSet(offer_.bookDefinitionDict().value(s("Size")).toList(), "BookSize_Set",
                      {{"BookType_Code", codeOf(choice_.bookType)}}),
             typeSelected_);
    if (QFileInfo::exists(defaultPicturePath()))
        showPicture(defaultPicturePath());
    // Size and finish still hold their earlier values here; the handlers below settle them and
    // call setImageView again, so the last call counts.
    setImageView();
    bookSizeChanged();
}

void ChangeBookSelectWindowController::bookSizeChanged(int userIndex)
{
    Level size{sizeList_, sizeBox_, choice_.size, sizeSelected_, "BookSize", "Size"};
    Level finish{finishList_, finishBox_, choice_.finish, finishSelected_, "Finishing", "Finish"};
    handleLevel(size, userIndex);
    // The finishes come from the book index itself, by type and size.
    fillList(finish,
             firstSet(offer_.bookIndexDict().value(s("Finish")).toList(), "Finishing_Set",
                      {{"BookType_Code", codeOf(choice_.bookType)}, {"BookSize_Code", codeOf(choice_.size)}}),
             sizeSelected_);
    sizeBox_->setEnabled(typeSelected_);
    setImageView();
    finishingChanged();
}

void ChangeBookSelectWindowController::finishingChanged(int userIndex)
{
    Level finish{finishList_, finishBox_, choice_.finish, finishSelected_, "Finishing", "Finish"};
    Level page{pageList_, pageBox_, choice_.page, pageSelected_, "Page", "Page"};
    handleLevel(finish, userIndex);
    // Page counts depend on type and size alone; the finish only decides, through its flag,
    // whether the old page is kept and the pop-up enabled.
    fillList(page,
             firstSet(offer_.bookDefinitionDict().value(s("Page")).toList(), "Page_Set",
                      {{"BookType_Code", codeOf(choice_.bookType)}, {"BookSize_Code", codeOf(choice_.size)}}),
             finishSelected_);
    finishBox_->setEnabled(sizeSelected_);
    setImageView();
    pageNumberChanged();
}

void ChangeBookSelectWindowController::pageNumberChanged(int userIndex)
{
    Level page{pageList_, pageBox_, choice_.page, pageSelected_, "Page", "Page"};
    handleLevel(page, userIndex);
    // A single entry is the placeholder, so this size has no page counts. With a finish chosen the
    // level then counts as chosen with an empty code, since otherwise the four flags below could
    // not all be set and no price would be shown. The empty value is also what ends up in
    // "PageKey".
    if (finishSelected_ && pageList_.size() == 1) {
        pageSelected_ = true;
        choice_.page = ChangeBookChoice::Value{};
        pageBox_->setEnabled(false);
    } else {
        pageBox_->setEnabled(finishSelected_);
    }
    if (typeSelected_ && sizeSelected_ && pageSelected_ && finishSelected_) {
        setColorSpaceButtonContent();
        showPrice();
    } else {
        priceLbl_->setText(kNoPrice);
    }
}

// Takes the colour space without asking: the first fitting entry gives the list, and its first
// real colour space becomes the choice. Runs once the four levels are chosen.
void ChangeBookSelectWindowController::setColorSpaceButtonContent()
{
    const QString type = codeOf(choice_.bookType), size = codeOf(choice_.size), page = codeOf(choice_.page),
                  finish = codeOf(choice_.finish);
    // An entry without page or finish lists (a size without page counts) fits any.
    const auto openFits = [](const QVariantMap& entry, const char* key, const QString& code) {
        const QVariantList list = entry.value(QLatin1String(key)).toList();
        return list.isEmpty() || ChangeBookSelectOffer::listFits(list, code);
    };
    selectedColorArray_ = {ChangeBookSelectOffer::placeholder(s("ColorSpace"))};
    for (const QVariant& e : offer_.bookDefinitionDict().value(s("ColorSpace")).toList()) {
        const QVariantMap entry = e.toMap();
        if (ChangeBookSelectOffer::listFits(entry.value(s("BookType_Code")), type)
            && ChangeBookSelectOffer::listFits(entry.value(s("BookSize_Code")), size) && openFits(entry, "Page_Code", page)
            && openFits(entry, "Finishing_Code", finish)) {
            selectedColorArray_ += entry.value(s("ColorSpace_Set")).toList();
            break;
        }
    }
    // Stays false when the list holds just the placeholder, which means that no colour space is
    // offered.
    colorSelected_ = false;
    if (selectedColorArray_.size() < 2)
        return;
    const QVariantMap first = selectedColorArray_[1].toMap();
    choice_.colorSpace = ChangeBookChoice::Value{first.value(s("ColorSpace_Code")).toString(),
                                                 first.value(s("ColorSpace_Raw")).toString()};
    choice_.colorSpaceFile = first.value(s("ColorSpace_File")).toString();
    // value() gives an empty text for a missing key, so the keys themselves are checked before the
    // colour space counts as chosen.
    colorSelected_ = first.contains(s("ColorSpace_Code")) && first.contains(s("ColorSpace_Raw"))
                     && first.contains(s("ColorSpace_File"));
}

void ChangeBookSelectWindowController::showPrice()
{
    // Set first, so that each early way out leaves the text without a price.
    priceLbl_->setText(kNoPrice);
    const std::optional<QVariantMap> product =
        KROUtilsFiles::bookProductDict(offer_.bookIndexDict(), codeOf(choice_.bookType), codeOf(choice_.size),
                                       codeOf(choice_.page), codeOf(choice_.finish));
    if (!product)
        return;
    if (const std::optional<qint64> value = singleCopyPrice(*product))
        priceLbl_->setText(text("STR_CONV_MONEY_LBL") + KROUtilsUnits::priceStringAtTaxIncluded(*value, true));
}

void ChangeBookSelectWindowController::setImageView()
{
    // The default picture is the start value and stays when type, size or finish has no code or
    // the product names no picture.
    QString path = defaultPicturePath();
    const QString type = codeOf(choice_.bookType), size = codeOf(choice_.size), finish = codeOf(choice_.finish);
    if (!type.isEmpty() && !size.isEmpty() && !finish.isEmpty()) {
        ProductChangeHost* host = host_;
        const std::optional<QString> picture = NewSelectStepFiles::readProductPicture(
            offer_.bookIndexDict(), type, size, finish, s("bookpage_bg2"), [host](const char* key, const QString& file) {
                if (host)
                    host->runAlert(text("STR_LANG_ERR_XML_TITLE"), localizedString(QLatin1String(key)).replace(s("%@"), file),
                                   text("STR_LANG_ERR_XML_OK_BTN"));
            });
        // No value leaves the shown picture as it is, unlike an empty name, which falls through to
        // the default.
        if (!picture)
            return;
        if (!picture->isEmpty())
            path = KRODefinitionPath::definitionFilePath(*picture);
    }
    if (!path.isEmpty() && QFileInfo::exists(path))
        showPicture(path);
}

void ChangeBookSelectWindowController::showPicture(const QString& path)
{
    const QPixmap picture = fittedProductPicture(path, pictureLoader_->fileLock(), imageView_->size());
    if (picture.isNull())
        return;
    // Set only after the picture could be loaded, so it names what imageView_ shows.
    shownPicture_ = path;
    imageView_->setPixmap(picture);
}

QString ChangeBookSelectWindowController::shownPicturePath() const { return shownPicture_; }

QString ChangeBookSelectWindowController::priceText() const { return priceLbl_->text(); }

void ChangeBookSelectWindowController::okButtonClicked()
{
    if (!productChoiceComplete(host_, typeSelected_, sizeSelected_, pageSelected_, finishSelected_, colorSelected_))
        return;
    // Without a host the question cannot be asked, and the window stays open with nothing changed.
    // Answer 0 is the first button, Yes.
    if (!host_
        || host_->askQuestion(QString(), text("STR_CONV_WORNING_3"), {text("STR_COMMON_YES_BTN"), text("STR_COMMON_NO_BTN")})
               != 0)
        return;
    setProcessing();
    retCode_ = 1;
    close();
}

void ChangeBookSelectWindowController::cancelButtonClicked()
{
    retCode_ = 0;
    close();
}

// Escape reaches a QDialog here; going through close() leads to closeEvent, so the result is
// retCode_ rather than the fixed value of QDialog::reject.
void ChangeBookSelectWindowController::reject() { close(); }

void ChangeBookSelectWindowController::closeEvent(QCloseEvent* event)
{
    event->accept();
    // QDialog::closeEvent is not called, as it would call reject(), which leads back to close().
    // done() hides the window and hands retCode_ to a caller of exec().
    QDialog::done(retCode_);
}

void ChangeBookSelectWindowController::setSelectFinishingInfo(int n)
{
    // Only positions of the finish list are meant; others leave the finish as it is.
    if (n < 0 || n + 1 >= finishList_.size())
        return;
    // n counts finishes without the placeholder, so n = 0 is finishList_[1]; with three entries in
    // the list, 0 and 1 are accepted and 2 is not. Only choice_.finish changes, not the pop-up,
    // the flag or the page list.
    const QVariantMap entry = finishList_[n + 1].toMap();
    choice_.finish = ChangeBookChoice::Value{entry.value(s("Finishing_Code")).toString(),
                                             entry.value(s("Finishing_Raw")).toString()};
}

void ChangeBookSelectWindowController::setProcessing()
{
    // Must come first: the two results below are worked out from this dictionary.
    userDefaultDict_ = ChangeBookSelectResult::userDefaultDict(offer_.bookIndexDict(), choice_);
    documentArray_ = ChangeBookSelectResult::documentArray(userDefaultDict_, [](const QString& stored) {
        return ChangeBookSelectOffer::readVerified(KRODefinitionPath::definitionFilePath(stored));
    });
    convRuleArray_ = ChangeBookSelectResult::convRuleArray(offer_.convertsArray(),
                                                           userDefaultDict_.value(s("BookAttributes")).toMap());
}

void ChangeBookSelectWindowController::openPriceLink() { openProductPriceLink(host_); }

bool ChangeBookSelectWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // The click is not swallowed; it still goes on to the base class.
    if (isProductLinkClick(linkLbl_, watched, event))
        openPriceLink();
    return QDialog::eventFilter(watched, event);
}

// --- the product picture download ---

QString ChangeBookSelectWindowController::pictureName()
{
    // Not a plain getter: without a type code, choice_.bookType itself is set to "default" and
    // keeps its raw text.
    if (!choice_.bookType || choice_.bookType->code.isEmpty())
        choice_.bookType = ChangeBookChoice::Value{s("default"), choice_.bookType ? choice_.bookType->raw : QString()};
    QString name = choice_.bookType->code;
    // Levels without a code are left out with their underscore: codes T, S and F give "T_S_F",
    // without a size "T_F".
    if (choice_.size && !choice_.size->code.isEmpty())
        name += QLatin1Char('_') + choice_.size->code;
    if (choice_.finish && !choice_.finish->code.isEmpty())
        name += QLatin1Char('_') + choice_.finish->code;
    return name;
}

void ChangeBookSelectWindowController::startDownload() { pictureLoader_->start(pictureName()); }

void ChangeBookSelectWindowController::waitPictureThread() { pictureLoader_->wait(); }

} // namespace lumora
