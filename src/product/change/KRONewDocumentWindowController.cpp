/*
 * Runs a modal dialog whose four pop-ups form a chain. Each handler reads its own level with take,
 * refills the next one with rebuild and calls the next handler, down to the page count, which
 * settles colour space and price. A change at one level therefore re-evaluates the levels below
 * it. An index into a level's list is also the row in its pop-up. Pictures arrive from a worker
 * thread through the loader's callback, and the result leaves through retCode_.
 */
#include "product/change/KRONewDocumentWindowController.h"

#include "foundation/AppServices.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/extensions/ImageExtensions.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "foundation/utils/KROUtilsUnits.h"
#include "platform/Strings.h"
#include "product/NewSelectProductBook.h"
#include "product/change/ChangeBookSelectOffer.h"
#include "product/change/KROProductPictureLoader.h"
#include "product/change/ProductChangeHost.h"
#include "product/change/ProductDialogParts.h"
#include "project/bookindex/CKROXmlBookIndex.h"
#include "services/KROServiceQuery.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>

namespace lumora {

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }
QString text(const char* key) { return localizedString(QLatin1String(key)); }

const QString kNoPrice = QStringLiteral("--円");

// One mutex for all dialogs of this class. The loader holds it for a whole picture run, so the
// runs of two dialogs follow one another.
std::mutex& stopNewDocumentWinThreadMutex()
{
    static std::mutex s_stopNewDocumentWinThreadMutex;
    return s_stopNewDocumentWinThreadMutex;
}

// Entry 0 of each list. take treats index 0 as not chosen, so this entry must stay first; its
// empty code is what an unchosen level passes on.
QVariantMap placeholder(const QString& prefix)
{
    QVariantMap entry{{prefix + s("_Code"), QString()}, {prefix + s("_Raw"), QString()},
                      {prefix + s("_Name"), text("STR_LANG_NOTSELECTED")}};
    if (prefix == QLatin1String("ColorSpace"))
        entry.insert(s("ColorSpace_File"), QString());
    return entry;
}

// The set of the first entry whose lists all match.
QVariantList firstSet(const QVariantList& entries, const char* setKey,
                      std::initializer_list<std::pair<const char*, QString>> lists)
{
    for (const QVariant& e : entries) {
        const QVariantMap entry = e.toMap();
        bool all = true;
        // A key the entry lacks counts as a match: an entry without Finishing_Code fits whatever
        // finish is chosen. A key that is present must pass listFits.
        for (const auto& [key, code] : lists)
            all = all && (!entry.contains(QLatin1String(key)) || ChangeBookSelectOffer::listFits(entry.value(QLatin1String(key)), code));
        if (all)
            return entry.value(QLatin1String(setKey)).toList();
    }
    return {};
}

} // namespace

// Reads and parses the index before any dialog exists, so a constructed dialog has a parsed index.
// Each failure runs its own alert, if there is a host, and returns null, which the caller must
// check.
std::unique_ptr<KRONewDocumentWindowController> KRONewDocumentWindowController::create(ProductChangeHost* host,
                                                                                       QWidget* parent)
{
    const QString path = KROUtilsPaths::bookIndexXmlFilePath();
    const auto alert = [host, &path](const char* key) {
        if (host)
            host->runAlert(text("STR_LANG_ERR_XML_TITLE"), text(key).replace(s("%@"), path), text("STR_LANG_ERR_XML_OK_BTN"));
    };
    const QByteArray bytes = ChangeBookSelectOffer::readVerified(path);
    if (bytes.isNull()) {
        alert("STR_LANG_ERR_XML_FAILED");
        return nullptr;
    }
    AppServices* services = AppServices::instance();
    const std::optional<QVariantMap> index = CKROXmlBookIndex::readBookIndexDictionary(
        bytes, [services](const QString& raw) { return services ? services->stringFromCharset(raw) : raw; });
    if (!index) {
        alert("STR_LANG_ERR_XML_READ_FAILED");
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<KRONewDocumentWindowController>(new KRONewDocumentWindowController(host, *index, parent));
}

KRONewDocumentWindowController::KRONewDocumentWindowController(ProductChangeHost* host, QVariantMap bookIndex,
                                                               QWidget* parent)
    : QDialog(parent), host_(host), bookIndexDict_(std::move(bookIndex)),
      pictureLoader_(std::make_unique<KROProductPictureLoader>(host, stopNewDocumentWinThreadMutex(), this,
                                                               [this](const QString& path) { showPicture(path); }))
{
    setObjectName(s("KRONewDocumentWindow"));
    setWindowTitle(text("STR_CREATE_TITLE"));
    setFixedSize(640, 400);
    imageView_ = makeProductImageView(this);
    std::tie(typeBox_, sizeBox_, finishBox_, pageBox_) = std::tuple_cat(makeProductLevelBoxes(
        this, 30, 56,
        {[this](int i) { bookTypeChanged(i); }, [this](int i) { bookSizeChanged(i); },
         [this](int i) { finishingChanged(i); }, [this](int i) { pageNumberChanged(i); }}));
    priceLbl_ = new QLabel(kNoPrice, this);
    priceLbl_->setGeometry(340, 260, 280, 22);
    linkLbl_ = makeProductLinkLabel(QRect(340, 290, 280, 22), this, this);

    cancelButton_ = makeProductBackButton(QRect(20, 340, 140, 40), this);
    connect(cancelButton_, &QAbstractButton::clicked, this, &KRONewDocumentWindowController::cancelButtonClicked);
    freeLayoutButton_ = new MouseOverButton(QRect(440, 340, 180, 40), this);
    freeLayoutButton_->setBordered(true);
    freeLayoutButton_->setText(text("STR_CREATE_OK_BTN"));
    connect(freeLayoutButton_, &QAbstractButton::clicked, this, &KRONewDocumentWindowController::okButtonClicked);

    type_.list = QVariantList{placeholder(s("BookType"))} + bookIndexDict_.value(s("BookType")).toList();
    for (const QVariant& entry : type_.list)
        typeBox_->addItem(entry.toMap().value(s("BookType_Name")).toString());
    // Must come last: it runs the whole chain, which needs the boxes, the price label and the type
    // list, and it starts the first picture run, whose callback needs the image view.
    bookTypeChanged();
}

KRONewDocumentWindowController::~KRONewDocumentWindowController() { pictureLoader_->wait(); }

// Copies the selected entry into the level. A negative userIndex means the box's current row, and
// an empty box's -1 becomes 0, as does an index past the list. With three entries, 2 gives the
// third entry and chosen true, while 3 gives the placeholder and chosen false.
void KRONewDocumentWindowController::take(Level& level, QComboBox* box, int userIndex, const char* prefix)
{
    int i = userIndex >= 0 ? userIndex : std::max(0, box->currentIndex());
    if (i >= level.list.size())
        i = 0;
    const QVariantMap entry = level.list.value(i).toMap();
    level.code = entry.value(QLatin1String(prefix) + s("_Code")).toString();
    level.raw = entry.value(QLatin1String(prefix) + s("_Raw")).toString();
    level.chosen = i != 0;
}

// Leaves next.code and next.chosen alone: the old code is needed to find the earlier choice again,
// and the next handler's take updates both. If next.code is B and the new set holds A and B, row 2
// is selected; if B is gone or reselect is false, row 0 is.
void KRONewDocumentWindowController::rebuild(Level& next, QComboBox* box, const QVariantList& set, const char* prefix,
                                             bool reselect)
{
    next.list = QVariantList{placeholder(QLatin1String(prefix))} + set;
    box->clear();
    int position = 0;
    for (int i = 0; i < next.list.size(); ++i) {
        const QVariantMap entry = next.list[i].toMap();
        box->addItem(entry.value(QLatin1String(prefix) + s("_Name")).toString());
        // The test on position keeps the first match when a code occurs twice.
        if (reselect && position == 0 && i > 0 && entry.value(QLatin1String(prefix) + s("_Code")).toString() == next.code)
            position = i;
    }
    box->setCurrentIndex(position);
}

// Empty codes are skipped together with their underscore: type A, no size and finish C give A_C.
QString KRONewDocumentWindowController::pictureName() const
{
    QString name = type_.code.isEmpty() ? s("default") : type_.code;
    if (!size_.code.isEmpty())
        name += QLatin1Char('_') + size_.code;
    if (!finish_.code.isEmpty())
        name += QLatin1Char('_') + finish_.code;
    return name;
}

void KRONewDocumentWindowController::bookTypeChanged(int userIndex)
{
    // The type handler hands on from its first entry when the dialog itself is the sender.
    if (userIndex < 0)
        typeBox_->setCurrentIndex(0);
    take(type_, typeBox_, userIndex, "BookType");
    rebuild(size_, sizeBox_,
            type_.chosen ? firstSet(bookIndexDict_.value(s("Size")).toList(), "BookSize_Set", {{"BookType_Code", type_.code}})
                         : QVariantList(),
            "BookSize", type_.chosen);
    // The default picture replaces the old type's picture at once, while the loader's result comes
    // later from its thread.
    const QString fallback = KROUtilsPaths::productImageRootFolderPath() + QStringLiteral("/default.jpg");
    if (QFileInfo::exists(fallback))
        showPicture(fallback);
    // The size and finish handlers start the loader again with their own codes; each start cancels
    // and joins the run before it.
    pictureLoader_->start(pictureName());
    bookSizeChanged();
}

void KRONewDocumentWindowController::bookSizeChanged(int userIndex)
{
    take(size_, sizeBox_, userIndex, "BookSize");
    // The finish set is looked up even with no size chosen, but then nothing is reselected and
    // finishingChanged locks the finish box.
    rebuild(finish_, finishBox_,
            firstSet(bookIndexDict_.value(s("Finish")).toList(), "Finishing_Set",
                     {{"BookType_Code", type_.code}, {"BookSize_Code", size_.code}}),
            "Finishing", size_.chosen);
    sizeBox_->setEnabled(type_.chosen);
    pictureLoader_->start(pictureName());
    finishingChanged();
}

void KRONewDocumentWindowController::finishingChanged(int userIndex)
{
    take(finish_, finishBox_, userIndex, "Finishing");
    // With no finish chosen no page entry matches, so a size whose finish list is only the
    // placeholder lists no pages in this pass.
    const QVariantList pages =
        finish_.chosen ? firstSet(bookIndexDict_.value(s("Page")).toList(), "Page_Set",
                                  {{"BookType_Code", type_.code}, {"BookSize_Code", size_.code}})
                       : QVariantList();
    if (size_.chosen) {
        // A list of one entry holds just the placeholder, so there is nothing to pick. The level
        // then counts as chosen with an empty code; otherwise the page level would stay locked and
        // the choice could not be completed.
        if (finish_.list.size() == 1) {
            finish_.chosen = true;
            finishBox_->setEnabled(false);
        } else {
            finishBox_->setEnabled(true);
        }
    } else {
        finishBox_->setEnabled(false);
    }
    // Has to follow the block above, which may just have set finish_.chosen.
    rebuild(page_, pageBox_, pages, "Page", finish_.chosen);
    pictureLoader_->start(pictureName());
    pageNumberChanged();
}

void KRONewDocumentWindowController::pageNumberChanged(int userIndex)
{
    take(page_, pageBox_, userIndex, "Page");
    // Same rule as for the finish: a list with just the placeholder counts as chosen with an empty
    // page code, so the colour and price lookups still run.
    if (finish_.chosen) {
        if (page_.list.size() == 1) {
            page_.chosen = true;
            pageBox_->setEnabled(false);
        } else {
            pageBox_->setEnabled(true);
        }
    } else {
        pageBox_->setEnabled(false);
    }
    if (!page_.chosen) {
        priceLbl_->setText(kNoPrice);
        return;
    }
    // With the placeholder at 0, entry 1 is the first real colour and is taken without asking.
    // When nothing matches, value(1) is an invalid QVariant, so colour code, raw and file become
    // empty and colorChosen_ is false.
    colorList_ = QVariantList{placeholder(s("ColorSpace"))}
                 + firstSet(bookIndexDict_.value(s("ColorSpace")).toList(), "ColorSpace_Set",
                            {{"BookType_Code", type_.code},
                             {"BookSize_Code", size_.code},
                             {"Page_Code", page_.code},
                             {"Finishing_Code", finish_.code}});
    colorChosen_ = colorList_.size() > 1;
    const QVariantMap colour = colorList_.value(1).toMap();
    colorCode_ = colour.value(s("ColorSpace_Code")).toString();
    colorRaw_ = colour.value(s("ColorSpace_Raw")).toString();
    colorFile_ = colour.value(s("ColorSpace_File")).toString();
    showPrice();
}

void KRONewDocumentWindowController::showPrice()
{
    // Reset first, so a product that is not found or has no single-copy price does not keep the
    // previous product's price on view.
    priceLbl_->setText(kNoPrice);
    const std::optional<QVariantMap> product =
        KROUtilsFiles::bookProductDict(bookIndexDict_, type_.code, size_.code, page_.code, finish_.code);
    if (!product)
        return;
    if (const std::optional<qint64> value = singleCopyPrice(*product))
        priceLbl_->setText(text("STR_CREATE_MONEY_LBL") + KROUtilsUnits::priceString(*value, true));
}

QString KRONewDocumentWindowController::priceText() const { return priceLbl_->text(); }

// Takes the loader's file lock along, because a picture run may be fetching a file at the same
// moment. A null pixmap leaves the current picture on view.
void KRONewDocumentWindowController::showPicture(const QString& path)
{
    const QPixmap picture = fittedProductPicture(path, pictureLoader_->fileLock(), imageView_->size());
    if (!picture.isNull())
        imageView_->setPixmap(picture);
}

// An incomplete choice leaves the dialog open and stores nothing. The colour space takes part in
// the check alone; the stored product is computed from the four codes. retCode_ must be set before
// close, because closeEvent hands it to done.
void KRONewDocumentWindowController::okButtonClicked()
{
    if (!productChoiceComplete(host_, type_.chosen, size_.chosen, page_.chosen, finish_.chosen, colorChosen_))
        return;
    // Stored where the product-selection window stores its choice.
    NewSelectProductBook::store(
        NewSelectProductBook::compute(bookIndexDict_, {type_.code, size_.code, page_.code, finish_.code}));
    retCode_ = 1;
    close();
}

void KRONewDocumentWindowController::cancelButtonClicked()
{
    retCode_ = 0;
    close();
}

int KRONewDocumentWindowController::runModal()
{
    exec();
    return retCode_;
}

// QDialog calls this for the Escape key, which thus sets retCode_ to 0 and leaves the same way as
// the cancel button.
void KRONewDocumentWindowController::reject() { cancelButtonClicked(); }

// The buttons set retCode_ before they get here; the title bar's close button leaves it as it
// stands, 0 from the start. done ends the loop that exec runs.
void KRONewDocumentWindowController::closeEvent(QCloseEvent* event)
{
    event->accept();
    QDialog::done(retCode_);
}

void KRONewDocumentWindowController::openPriceLink() { openProductPriceLink(host_); }

// A click on the link label opens the price page, and the event still goes to the base class,
// whose answer decides whether it is filtered.
bool KRONewDocumentWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (isProductLinkClick(linkLbl_, watched, event))
        openPriceLink();
    return QDialog::eventFilter(watched, event);
}

} // namespace lumora
