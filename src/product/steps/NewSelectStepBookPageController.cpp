/*
 * Lets the user pick a page count and posts its code when the create button is clicked.
 * setBookType prepares the plain route, where each page count can be chosen; setTempalteInfo
 * prepares the template route, where a saved service reply fixes the page count and may start a
 * download on a second thread. Both load bookPageDict_ and then rebuild the controls from it. The
 * thread shares only runDownloadThread_ with the widget and leaves its result as a file, which
 * clickCreateBook looks for after waiting.
 */
#include "product/steps/NewSelectStepBookPageController.h"

#include "foundation/utils/KRODefinitionPath.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/NotificationCenter.h"
#include "platform/StandardFolders.h"
#include "product/NewSelectLayout.h"
#include "product/NewSelectStepFiles.h"
#include "product/NewSelectTemplateService.h"
#include "product/ProductSelectionHost.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "materials/data/LORGroupManager.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/data/LORMaterialPaths.h"
#include "materials/data/LORMaterialWait.h"
#include "materials/data/LORTemplateGroupCacheData.h"
#include "materials/data/LORTemplateGroupData.h"
#include "platform/Strings.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"

#include <QDir>
#include <QFile>

#include <QFileInfo>
#include <QImage>
#include <QLabel>

namespace lumora {

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

constexpr int kStepHeight = 700;
// Upper bound for a saved template reply, 1 MiB; makeTemplateGroup refuses a larger file before
// reading it into memory.
constexpr qint64 kMaxReplyBytes = 1024 * 1024;

// A missing element and an empty one both give an empty string, so callers can't tell them apart.
QString firstChildText(const XmlNode& node, const char* name)
{
    const std::vector<XmlNode> children = node.elementsForName(s(name));
    return children.empty() ? QString() : children.front().stringValue();
}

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
    // Stays disabled until a page count is selected, by buttonActions or by the template's own
    // page code.
    btnCreateBook_->setEnabled(false);
    connect(btnCreateBook_, &QAbstractButton::clicked, this, &NewSelectStepBookPageController::clickCreateBook);
}

NewSelectStepBookPageController::~NewSelectStepBookPageController()
{
    // The download writes only files and its flag; it ends before the step goes.
    if (downloadThread_.joinable())
        downloadThread_.join();
}

// Waits for the flag first and joins afterwards. The thread clears the flag as its last step, so
// the join has next to nothing left to wait for. The join is still needed: assigning a new
// std::thread to a joinable one ends the program.
void NewSelectStepBookPageController::waitForTemplateDownload()
{
    waitServingEvents([this] { return !runDownloadThread_.load(); });
    if (downloadThread_.joinable())
        downloadThread_.join();
}

QString NewSelectStepBookPageController::itemCode() const
{
    return groupData_ ? groupData_->templateItemCode() : QString();
}

// The path comes from the group cache, where makeTemplateGroup wrote it, and not from groupData_.
// It says where the file belongs, not that the file is there.
QString NewSelectStepBookPageController::dataPath() const
{
    if (!groupData_ || groupID_.isEmpty())
        return QString();
    const auto entry = LORGroupManager::cacheDataForGroup(groupID_);
    return entry ? entry->dataPath() : QString();
}

void NewSelectStepBookPageController::setTempalteInfo(const QString& groupID, const QString& bookType,
                                                      const QString& bookSize, const QString& bookFinish,
                                                      const QString& groupName)
{
    // A running download ends before its group's cache entry or folder can change under it.
    waitForTemplateDownload();
    isTemplate_ = true;
    templateReady_ = false;
    groupID_ = groupID;
    groupData_ = std::make_shared<LORTemplateGroupData>();
    readBookXML(bookType, bookSize, bookFinish, true);
    const QString saved = NewSelectTemplateService::fetchReply(
        NewSelectTemplateService::templateLinkPath(groupID, bookType, bookSize), NewSelectTemplateService::kTemplateFileName);
    // False from makeTemplateGroup has two meanings: the reply was unusable, or the cached data is
    // already current. templateReady_ tells them apart, being true only in the second case.
    const bool download = !saved.isEmpty() && makeTemplateGroup(saved, groupID);
    templatePageCode_ = groupData_->templatePage();
    if (download) {
        const auto entry = LORGroupManager::cacheDataForGroup(groupID);
        const QString target = entry ? entry->dataPath() : QString();
        // Address, path and checksum are read here and captured by value, so the thread doesn't
        // depend on groupData_, which a later call may replace or reset.
        const QString address = groupData_->templateDataUrl();
        const QString checksum = entry ? entry->dataChecksum() : QString();
        // Set before the thread starts; if the thread set it itself, waitForTemplateDownload could
        // see false and take the download as finished before it had begun.
        runDownloadThread_ = true;
        ++downloadStarts_;
        downloadThread_ = std::thread([this, address, target, checksum] {
            downloadTemplateData(address, target, checksum);
            runDownloadThread_ = false;
        });
    }
    // Must be cleared before the controls are built, because setImageAndCreateControls sets it
    // again when a page code equals templatePageCode_. The create button's state below relies on
    // that result.
    selectIndex_ = -1;
    setImageAndCreateControls(groupName);
    // Only the template's own page count can be chosen; without a template nothing can be made.
    btnCreateBook_->setEnabled(templateReady_ && selectIndex_ >= 0);
    if (!templateReady_ && host_)
        host_->runAlert(localizedString(s("STR_LANG_ERR_XML_TITLE")), localizedString(s("STR_NEWSEL_TEMPLATE_FAILED")),
                        localizedString(s("STR_COMMON_OK_BTN")), true);
}

// Reads the saved reply into groupData_ and brings the group's cache entry up to date. Returns
// true only when the template data has to be fetched. Each check that fails returns before
// templateReady_ is set, so the step then stays without a template.
bool NewSelectStepBookPageController::makeTemplateGroup(const QString& savedPath, const QString& groupID)
{
    QFile file(savedPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxReplyBytes)
        return false;
    XmlDocument::Options options;
    options.tidy = true;
    const std::unique_ptr<XmlDocument> document = XmlDocument::fromData(file.readAll(), options);
    const XmlNode root = document ? document->rootElement() : XmlNode();
    // Only a root whose "value" attribute is "0" is accepted; a missing root or another value ends
    // here.
    if (root.isNull() || root.attributeForName(s("value")) != QLatin1String("0"))
        return false;
    const std::vector<XmlNode> items = root.elementsForName(s("item"));
    if (items.empty())
        return false;
    // The group's folder is named by its identifier and the book by the template's name: each
    // must be one plain name, never a path.
    const std::optional<QString> groupFolder = LORMaterialPaths::groupFolder(groupID);
    const XmlNode& item = items.front();
    const QString name = firstChildText(item, "name");
    if (!groupFolder || LORMaterialPaths::fileNameOfAddress(name, QString()) != name || name.isEmpty())
        return false;
    const QString dataFolder = *groupFolder + s("/data");
    KROUtilsPaths::makeDirectory(dataFolder);
    const QString checksum = firstChildText(item, "datachecksum");
    groupData_->setGroupID(groupID);
    groupData_->setTemplateItemCode(firstChildText(item, "itemcode"));
    groupData_->setTemplateName(name);
    groupData_->setTemplateDataUrl(firstChildText(item, "data"));
    groupData_->setTemplatePage(firstChildText(item, "page"));
    // Set before the cache is consulted, since the reply is usable whether or not a download
    // follows.
    templateReady_ = true;

    QVariantMap cache = LORGroupManager::cacheTemplateGroupInfo();
    const auto entry = LORTemplateGroupCacheData::templateGroupCacheDataFromDic(cache.value(groupID));
    // An entry counts as current only if it has a checksum and a path, the file exists, and the
    // checksum equals the reply's in either letter case. "AB12" cached against "ab12" in the reply
    // therefore needs no download.
    if (entry && !entry->dataChecksum().isEmpty() && !entry->dataPath().isEmpty() && QFileInfo::exists(entry->dataPath())) {
        if (entry->dataChecksum().compare(checksum, Qt::CaseInsensitive) == 0) {
            LORGroupManager::writeCacheTemplateGroupInfo(cache);
            return false;
        }
        // The checksum has changed, so the old data is cleared before the new file arrives; the
        // new name may differ and wouldn't overwrite the old file.
        KROUtilsPaths::deleteContentsInDirectory(dataFolder);
    }
    // Starts from the existing entry so that its other values, such as the thumbnail path, survive
    // the renewal.
    LORTemplateGroupCacheData renewed = entry ? *entry : LORTemplateGroupCacheData();
    renewed.setDataChecksum(checksum);
    renewed.setDataPath(dataFolder + QLatin1Char('/') + name);
    cache.insert(groupID, renewed.cacheDatadictionary());
    // The new checksum is recorded before the download has run. If no file arrives at the path,
    // the existence test above fails on the next visit and the download is asked for again.
    LORGroupManager::writeCacheTemplateGroupInfo(cache);
    return true;
}

// Runs on the download thread, so it works from its arguments alone and touches no widget or
// member. The caller drops the return value; success shows later as a file at the target path.
bool NewSelectStepBookPageController::downloadTemplateData(const QString& address, const QString& target,
                                                           const QString& checksum)
{
    if (address.isEmpty() || target.isEmpty() || checksum.isEmpty())
        return false;
    // Fetched beside the target, checked, and only then moved over it.
    const QString staging = target + s(".download");
    // Clears what an interrupted earlier download may have left behind.
    QFile::remove(staging);
    if (!LORMaterialManager::requestFile(address, staging))
        return false;
    // The MD5 of the whole fetched file must equal the reply's checksum, in either letter case;
    // otherwise the fetched file is dropped and the target is left as it was.
    if (KROUtilsFiles::getMD5(staging).compare(checksum, Qt::CaseInsensitive) != 0) {
        QFile::remove(staging);
        return false;
    }
    // QFile::rename doesn't replace an existing file, so the old target has to go first.
    QFile::remove(target);
    if (!QFile::rename(staging, target)) {
        QFile::remove(staging);
        return false;
    }
    return true;
}

// Loads the page list and the background picture for the choice. bookPageDict_ is replaced only
// when both reads succeed; after a failure it still holds the former step's data, and the callers
// build their controls from that.
bool NewSelectStepBookPageController::readBookXML(const QString& bookType, const QString& bookSize,
                                                  const QString& bookFinish, bool isTemplate)
{
    const QVariantMap index = host_ ? host_->productBookIndex() : QVariantMap();
    const NewSelectStepFiles::Alert alert = NewSelectStepFiles::hostAlert(host_);
    const std::optional<QVariantMap> pages = NewSelectStepFiles::readPageFile(index, bookType, bookSize, alert);
    if (!pages)
        return false;
    // The template route has its own picture key, yet the result is stored under "bookpage_bg"
    // either way, so setImageAndCreateControls needs no case for it.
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
    // The template state is cleared before the controls are built, because they read isTemplate_
    // to decide which buttons are enabled. A download still under way carries on with its own
    // copies.
    isTemplate_ = false;
    templateReady_ = false;
    groupData_.reset();
    groupID_.clear();
    templatePageCode_.clear();
    readBookXML(bookType, bookSize, bookFinish, false);
    selectIndex_ = -1;
    btnCreateBook_->setEnabled(false);
    setImageAndCreateControls(QString());
}

void NewSelectStepBookPageController::setImageAndCreateControls(const QString& groupName)
{
    const QImage picture(KRODefinitionPath::definitionFilePath(bookPageDict_.value(s("bookpage_bg")).toString()));
    // The picture is scaled to fit the label with its proportions kept; if it can't be loaded, the
    // label keeps the previous one.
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
    // The lowest button starts at 140, above the create button, which covers 60 to 121 from the
    // bottom.
    int y = 60 + 80;
    // Built from the last entry upwards, so the first page count ends on top. With three pictures
    // 200 high, each button takes a quarter, 50, plus a gap of 3: entry 2 stands at 140, entry 1
    // at 193 and entry 0 at 246.
    for (int i = int(images.size()) - 1; i >= 0; --i) {
        const QString path = KRODefinitionPath::definitionFilePath(images[i]);
        const QImage strip(path);
        if (strip.isNull())
            continue;
        bool enabled = true;
        if (isTemplate_) {
            // On the template route only the button whose code equals the template's page code is
            // enabled, and it is selected at once. This has to come before setChecked below, which
            // reads selectIndex_.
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
        // On the plain route selectIndex_ is still -1 here, so no button starts checked.
        button->setChecked(i == selectIndex_);
        connect(button, &QAbstractButton::clicked, this, [this, i] { buttonActions(i); });
        button->show();
        buttons_.push_back(button);
        y += quarter + 3;
    }

    if (!isTemplate_) {
        thumbnailImageView_->clear();
        txtGroupName_->hide();
    } else {
        // The thumbnail comes from the group's cache entry; without an entry or a readable picture
        // the label is emptied, so no other group's thumbnail stays visible.
        const auto entry = LORGroupManager::cacheDataForGroup(groupID_);
        const QImage thumbnail(entry ? entry->thumbnailPath() : QString());
        if (thumbnail.isNull())
            thumbnailImageView_->clear();
        else
            thumbnailImageView_->setPixmap(QPixmap::fromImage(thumbnail.scaled(
                thumbnailImageView_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    if (isTemplate_ && !groupName.isEmpty()) {
        QFont font = txtGroupName_->font();
        font.setPixelSize(15);
        txtGroupName_->setFont(font);
        txtGroupName_->setText(groupName);
        txtGroupName_->show();
    }
}

void NewSelectStepBookPageController::buttonActions(int tag)
{
    // Without a usable template reply a click must not enable the create button.
    if (isTemplate_ && !templateReady_)
        return;
    selectIndex_ = tag;
    btnCreateBook_->setEnabled(true);
    // Qt toggles a checkable button on each click, so clicking the chosen one again would uncheck
    // it. Setting each button from selectIndex_ keeps exactly the chosen one checked.
    for (MouseOverButton* button : buttons_)
        button->setChecked(button->property("tag").toInt() == selectIndex_);
}

void NewSelectStepBookPageController::clickCreateBook()
{
    if (isTemplate_) {
        // The create button may be clicked while the data is still arriving, so the download has
        // to end before the file is looked for.
        waitForTemplateDownload();
        // The book opens from the downloaded file: without it there is nothing to open.
        const QString path = dataPath();
        // Two failures end here with different messages: no usable reply, or a usable reply whose
        // data file isn't on disk. In both cases nothing is posted and the step stays as it is.
        if (!templateReady_ || path.isEmpty() || !QFileInfo::exists(path)) {
            if (host_)
                host_->runAlert(localizedString(s("STR_LANG_ERR_XML_TITLE")),
                                localizedString(s(templateReady_ ? "STR_NEWSEL_TEMPLATE_DATA_FAILED" : "STR_NEWSEL_TEMPLATE_FAILED")),
                                localizedString(s("STR_COMMON_OK_BTN")), true);
            return;
        }
    }
    const QStringList codes = bookPageDict_.value(s("pagedict")).toMap().value(s("keyArray")).toStringList();
    // Pictures and codes are separate lists, so the index of a button may lie beyond the codes;
    // nothing is posted then.
    if (selectIndex_ < 0 || selectIndex_ >= codes.size())
        return;
    // The page code travels as the notification's object, with an empty dictionary beside it,
    // unlike the finish step, which sends its choice in the dictionary.
    NotificationCenter::defaultCenter().post(s("NextPageView"), codes[selectIndex_], {}, this);
}

} // namespace lumora
