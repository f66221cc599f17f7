/*
 * Loads a template group's details, shows its sample pages under one tab per shape and reports the
 * shape the user picks. setBookShape fetches the service reply, makeTemplateGroupDetail turns it
 * into page maps and decides against the cache whether a download is needed, and a worker thread
 * then fetches the missing pictures. Worker and widgets meet only through the files on disk and
 * atomic flags: a ShapeStepController retries the picture of its selected page on a timer while
 * the worker runs. The worker reads localDetail_ and remoteDetail_ without a lock, so it has to be
 * joined before they are rebuilt.
 */
#include "product/steps/NewSelectStepBookShapeController.h"

#include "foundation/controls/MouseOverButton.h"
#include "materials/data/LORGroupManager.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/data/LORMaterialPaths.h"
#include "materials/data/LORTemplateGroupCacheData.h"
#include "materials/data/LORTemplateGroupData.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/StandardFolders.h"
#include "platform/Strings.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"
#include "product/NewSelectLayout.h"
#include "product/NewSelectTemplateService.h"
#include "product/steps/SizeAndShapeTabContainerView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>

namespace lumora {

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

// The index here is the tab number and the index into shapeCtrls_, so the order must not change on
// its own. Shape names from the reply are compared with these strings exactly, case included.
constexpr const char* kShapes[3] = {"SQUARE", "VERTICAL", "HORIZONTAL"};
// A saved reply larger than this, 4,194,304 bytes, is refused before it is read into memory.
constexpr qint64 kMaxDetailBytes = 4 * 1024 * 1024;

// Gives an empty string when the element is missing; with several of the same name only the first
// counts.
QString firstChildText(const XmlNode& node, const char* name)
{
    const std::vector<XmlNode> children = node.elementsForName(s(name));
    return children.empty() ? QString() : children.front().stringValue();
}

bool isPageNumber(const QString& no)
{
    // The empty string needs its own test, because all_of is true for an empty range. At most six
    // digits pass: "999999" is accepted, "1000000" is not.
    if (no.isEmpty() || no.size() > 6)
        return false;
    return std::all_of(no.cbegin(), no.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

QString imagePath(const QString& name) { return StandardFolders::sharedDataFolder() + s("/images/") + name + s(".png"); }

// A child widget does not fill its own background unless auto-fill is on, so changing the palette
// alone would have no visible effect.
void whiteBackground(QWidget* widget)
{
    widget->setAutoFillBackground(true);
    QPalette white = widget->palette();
    white.setColor(QPalette::Window, Qt::white);
    widget->setPalette(white);
}

// Every page of every shape has its page tag, and every local file is there.
bool detailComplete(const QVariantMap& local)
{
    // Without this test an empty map would skip the loop and count as complete.
    if (local.isEmpty())
        return false;
    for (auto it = local.cbegin(); it != local.cend(); ++it) {
        const QVariantMap urls = it.value().toMap().value(s("urlDict")).toMap();
        const QVariantMap tags = it.value().toMap().value(s("pageTagDict")).toMap();
        // Comparing counts is enough for maps built by makeTemplateGroupDetail, which inserts each
        // page number into both.
        if (urls.size() != tags.size())
            return false;
        for (const QVariantMap& files : {urls, tags})
            for (const QVariant& path : files)
                if (!QFileInfo::exists(path.toString()))
                    return false;
    }
    return true;
}

} // namespace

// ---- one shape's view ---------------------------------------------------------------------------

ShapeStepController::ShapeStepController(QWidget* parent) : QWidget(parent)
{
    whiteBackground(this);
    // The height that the bottom-left rectangles below are computed against; it has to agree with
    // the height the view is really given, or the controls shift vertically.
    const int h = 570;
    // Created before the page label so that it lies underneath: Qt stacks sibling widgets in order
    // of creation.
    bgPageView_ = new QLabel(this);
    bgPageView_->setGeometry(fromBottomLeft(h, 30, 30, 760, 510));
    bgPageView_->setScaledContents(true);
    bgPageView_->setPixmap(QPixmap(imagePath(s("TemplateBackground"))));
    pageView_ = new QLabel(this);
    pageView_->setGeometry(fromBottomLeft(h, 90, 70, 640, 430));
    pageView_->setAlignment(Qt::AlignCenter);
    pageView_->setObjectName(s("samplePage"));
    pageTagView_ = new QLabel(this);
    pageTagView_->setGeometry(fromBottomLeft(h, 90, 40, 640, 26));
    pageTagView_->setAlignment(Qt::AlignCenter);
    pageIndicator_ = new QProgressBar(this);
    // A range of 0 to 0 turns the progress bar into a busy indicator, as the worker reports no
    // progress figure.
    pageIndicator_->setRange(0, 0);
    pageIndicator_->setTextVisible(false);
    pageIndicator_->setGeometry(fromBottomLeft(h, 370, 280, 80, 12));
    pageIndicator_->hide();
    btnPreviousPage_ = new MouseOverButton(fromBottomLeft(h, 40, 260, 40, 60), this);
    btnNextPage_ = new MouseOverButton(fromBottomLeft(h, 740, 260, 40, 60), this);
    for (auto [button, name] : {std::pair{btnPreviousPage_, "left"}, std::pair{btnNextPage_, "right"}}) {
        const QPixmap picture(imagePath(s(name)));
        button->setNormalImage(picture);
        button->setMouseOverImage(picture);
        button->setImage(picture);
        if (picture.isNull()) {
            // Without the pictures: a large arrow the user can find.
            QFont arrow = button->font();
            arrow.setPixelSize(34);
            button->setFont(arrow);
            button->setText(QString::fromUtf8(button == btnNextPage_ ? "\u25B6" : "\u25C0"));
        }
    }
    connect(btnPreviousPage_, &QAbstractButton::clicked, this, &ShapeStepController::clickPreviousPageBtn);
    connect(btnNextPage_, &QAbstractButton::clicked, this, &ShapeStepController::clickNextPageBtn);

    txtGroupName_ = new QLabel(this);
    txtGroupName_->setGeometry(fromBottomLeft(h, 820, 480, 330, 40));
    QFont bold = txtGroupName_->font();
    bold.setBold(true);
    bold.setPixelSize(20);
    txtGroupName_->setFont(bold);
    QPalette blue = txtGroupName_->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    txtGroupName_->setPalette(blue);
    txtMessage_ = new QLabel(this);
    txtMessage_->setGeometry(fromBottomLeft(h, 820, 250, 330, 220));
    txtMessage_->setWordWrap(true);
    txtMessage_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The message comes from the service reply; as plain text, markup in it is shown as written
    // and not interpreted.
    txtMessage_->setTextFormat(Qt::PlainText);
    txtLabel_ = new QLabel(this);
    txtLabel_->setGeometry(fromBottomLeft(h, 820, 120, 330, 110));
    txtLabel_->setWordWrap(true);
    QPalette red = txtLabel_->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    txtLabel_->setPalette(red);
    txtLabel_->setText(localizedString(s("STR_NEWDLG_SHAPE_MESSAGE")));
    btnNext_ = new MouseOverButton(fromBottomLeft(h, 870, 40, 228, 51), this);
    btnNext_->setSplitButtonImage(imagePath(s("btn_next")), QSize(228, 50));
    btnNext_->setObjectName(s("shapeNextButton"));

    // The timer only runs while a page picture is awaited: setImageOfConttols starts it, and
    // pollTick, InitializeImageView or the next setImageOfConttols stops it.
    timer_ = new QTimer(this);
    timer_->setInterval(300);
    connect(timer_, &QTimer::timeout, this, &ShapeStepController::pollTick);
}

bool ShapeStepController::isPolling() const { return timer_->isActive(); }
bool ShapeStepController::hasPageImage() const { return !pageView_->pixmap().isNull(); }
bool ShapeStepController::hasPageTagImage() const { return !pageTagView_->pixmap().isNull(); }

// Puts the view into a waiting state with the busy indicator on. Nothing is polled until
// setImageOfConttols supplies page maps, so the timer is stopped first; a late tick could
// otherwise put the old group's page back.
void ShapeStepController::InitializeImageView()
{
    timer_->stop();
    txtGroupName_->setText(QString());
    pageView_->setPixmap(QPixmap());
    pageTagView_->setPixmap(QPixmap());
    pageIndicator_->show();
}

void ShapeStepController::displayNormalImage() { btnNext_->displayNormalImage(); }

void ShapeStepController::setImageOfConttols(const LORTemplateGroupData& group, const QString& shapeKey,
                                             const QString& cachePath, std::function<bool()> downloading)
{
    (void)cachePath;
    // Stopped before the maps and the callback are replaced, so that polling begins afresh for the
    // new shape and only when its first page is not there yet.
    timer_->stop();
    downloading_ = std::move(downloading);
    txtGroupName_->setText(group.groupName());
    txtMessage_->setText(group.message());
    // A shape without an entry in the details yields two empty maps, and with them a page count of
    // 0.
    const QVariantMap local = group.detailInfoDict().value(shapeKey).toMap();
    urlDict_ = local.value(s("urlDict")).toMap();
    pageTagDict_ = local.value(s("pageTagDict")).toMap();
    pageView_->setPixmap(QPixmap());
    pageTagView_->setPixmap(QPixmap());
    // Unequal maps mean pages that cannot be paired with their tags. The worker skips such a shape
    // too, so there is nothing to wait for and no polling starts.
    if (urlDict_.size() != pageTagDict_.size()) {
        pageIndicator_->hide();
        return;
    }
    btnPreviousPage_->hide();
    btnNextPage_->show();
    selectPageNo_ = 1;
    // Tries the disk at once, so a cached group appears without the indicator; only a failed load
    // starts the timer.
    if (!setPageThumbnailImage()) {
        pageIndicator_->show();
        timer_->start();
    }
}

void ShapeStepController::pollTick()
{
    // The flag is read before the picture is tried, and the order matters. If the worker finishes
    // in between, this attempt still finds its last file. Read the other way round, a file
    // arriving after a failed attempt could meet a cleared flag, and polling would stop without
    // showing it.
    const bool stillComing = downloading_ && downloading_();
    if (setPageThumbnailImage() || !stillComing) {
        // A page whose download ended without it is not waited for any longer.
        timer_->stop();
        // A successful load has already hidden the indicator; this covers the case where the
        // download ended and no picture came.
        if (!hasPageImage())
            pageIndicator_->hide();
    }
}

// Loads the selected page from its local file and sets the arrow buttons. Returns false while the
// picture is missing or cannot be decoded, which pollTick takes as "try again". The page tag does
// not affect the result.
bool ShapeStepController::setPageThumbnailImage()
{
    const int last = pageCount();
    btnPreviousPage_->setVisible(selectPageNo_ != 1);
    // Next disappears on the last page, except when that is page 1.
    btnNextPage_->setVisible(!(selectPageNo_ == last && selectPageNo_ != 1));
    // Pages are looked up as "1", "2" and so on, so the numbers in the reply have to run from 1
    // without gaps or leading zeros.
    const QString no = QString::number(selectPageNo_);
    const QImage image(urlDict_.value(no).toString());
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return false;
    pageIndicator_->hide();
    // The smaller ratio makes the whole picture fit and keeps its proportions. In the 640 by 430
    // label a 1280 by 1720 picture has the ratios 0.5 and 0.25, so 0.25 is used and it becomes 320
    // by 430. Smaller pictures are enlarged the same way.
    const double scale = std::min(double(pageView_->width()) / image.width(), double(pageView_->height()) / image.height());
    pageView_->setPixmap(QPixmap::fromImage(image.scaled(QSize(int(image.width() * scale), int(image.height() * scale)),
                                                         Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    const QImage tag(pageTagDict_.value(no).toString());
    if (!tag.isNull())
        pageTagView_->setPixmap(QPixmap::fromImage(tag));
    return true;
}

void ShapeStepController::clickNextPageBtn()
{
    // The arrow stays visible on page 1 even for a single page, so the limit has to be enforced
    // here and not by hiding the button.
    if (selectPageNo_ >= pageCount())
        return;
    ++selectPageNo_;
    setPageThumbnailImage();
}

void ShapeStepController::clickPreviousPageBtn()
{
    if (selectPageNo_ <= 1)
        return;
    --selectPageNo_;
    setPageThumbnailImage();
}

// ---- the step ------------------------------------------------------------------------------------

NewSelectStepBookShapeController::NewSelectStepBookShapeController(QWidget* parent)
    : QWidget(parent), groupData_(std::make_shared<LORTemplateGroupData>())
{
    whiteBackground(this);
    bgImageView_ = new QLabel(this);
    bgImageView_->setGeometry(0, 0, 1290, 700);
    bgImageView_->setScaledContents(true);
    tabShapeView_ = new SizeAndShapeTabContainerView(this);
    tabShapeView_->setGeometry(45, 40, 1200, 620);
    tabShapeView_->setIsShape(true);
    for (int i = 0; i < 3; ++i) {
        // Each shape view is a child of its tab's item view, so Qt deletes it with the tab view
        // and shapeCtrls_ holds plain pointers.
        QWidget* item = tabShapeView_->itemView(i);
        shapeCtrls_[i] = new ShapeStepController(item);
        shapeCtrls_[i]->setGeometry(QRect(QPoint(0, 0), tabShapeView_->contentRect().size()));
        connect(shapeCtrls_[i]->nextButton(), &QAbstractButton::clicked, this,
                &NewSelectStepBookShapeController::clickNextBtn);
    }
    tabShapeView_->selectTabViewItemAtIndex(0);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The notification center is shared by the whole process, so the sender is compared to ignore
    // the same notification from another tab view.
    tabObserver_ = ObserverHandle(center, center.addObserver(s("SelectBookShapeTab"), [this](const Notification& n) {
                                      if (n.sender == tabShapeView_)
                                          changeTabNotify(n);
                                  }));
}

NewSelectStepBookShapeController::~NewSelectStepBookShapeController()
{
    // The observer goes first because its callback uses this object. The worker must then be
    // joined, since it reads members, and destroying a std::thread that is still joinable ends the
    // program.
    tabObserver_.reset();
    stopDownloadThread();
}

int NewSelectStepBookShapeController::tabOfShape(const QString& shape)
{
    for (int i = 0; i < 3; ++i)
        if (shape == QLatin1String(kShapes[i]))
            return i;
    return -1;
}

// groupData_ is never null: the constructor creates it, and a new reply replaces it with another
// object.
QString NewSelectStepBookShapeController::groupName() const { return groupData_->groupName(); }

// Blocks the caller. The worker looks at the flag only between pages, so the wait can last for the
// requests of one page, its picture and its tag. Does nothing harmful when no worker was ever
// started.
void NewSelectStepBookShapeController::stopDownloadThread()
{
    cancelDownloadThread_ = true;
    // A worker that has finished by itself is still joinable, and assigning a new thread to
    // downloadThread_ in that state would end the program. That is why setBookShape comes through
    // here on every visit.
    if (downloadThread_.joinable())
        downloadThread_.join();
    runDownloadThread_ = false;
    // Cleared again after the join, or the next worker would give up at its first page.
    cancelDownloadThread_ = false;
}

void NewSelectStepBookShapeController::setBookShape(const QString& shape, const QString& groupID)
{
    downloadSavePath_ =
        NewSelectTemplateService::fetchReply(NewSelectTemplateService::detailLinkPath(groupID),
                                             NewSelectTemplateService::kDetailFileName);
    // Has to come before makeTemplateGroupDetail, which rewrites the maps a running worker is
    // reading and may delete the files it has written.
    stopDownloadThread();
    const bool needDownload = !downloadSavePath_.isEmpty() && makeTemplateGroupDetail(downloadSavePath_, groupID);

    tabShapeView_->setIsShape(true);
    tabShapeView_->setTabCount(3);
    tabShapeView_->setTabArray(shapeArray_);
    bgImageView_->setPixmap(QPixmap(imagePath(s("bg_Blue"))));

    if (needDownload) {
        cancelDownloadThread_ = false;
        // Set before the thread starts, because the worker clears it as its last act. Set
        // afterwards, it could overwrite the clearing by a quick worker and stay true, and the
        // shape views would poll without end.
        runDownloadThread_ = true;
        ++downloadStarts_;
        downloadThread_ = std::thread([this] { downloadTempalteGroupDetail(); });
    }

    // A shape the group does not offer is replaced by the first one in the reply. With no shapes
    // at all the name is empty, tabOfShape gives -1 and the previous tab index is kept.
    const QString shown = shapeArray_.contains(shape) ? shape : shapeArray_.value(0);
    const int tab = tabOfShape(shown);
    if (tab >= 0) {
        selectTabIndex_ = tab;
        showShape(tab);
    }
    tabShapeView_->selectTabViewItemAtIndex(selectTabIndex_);
    tabShapeView_->update();
}

// Turns the saved reply into shapeArray_, sizeDict_, groupData_ and the two page maps, and brings
// the group's cache entry up to date. Returns true when the worker has to run. Call it only while
// no worker is running.
bool NewSelectStepBookShapeController::makeTemplateGroupDetail(const QString& savedPath, const QString& groupID)
{
    QFile file(savedPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDetailBytes)
        return false;
    XmlDocument::Options options;
    options.tidy = true;
    const std::unique_ptr<XmlDocument> document = XmlDocument::fromData(file.readAll(), options);
    const XmlNode root = document ? document->rootElement() : XmlNode();
    // Only a root element whose "value" is "0" is accepted as a successful reply.
    if (root.isNull() || root.attributeForName(s("value")) != QLatin1String("0"))
        return false;
    // The group's folders are named by its identifier: one that cannot name a folder gets nothing.
    const std::optional<QString> groupFolder = LORMaterialPaths::groupFolder(groupID);
    if (!groupFolder)
        return false;
    const QString detail = *groupFolder + s("/detailInfo");

    // The whole cache is read here and written back at the end with at most this group's entry
    // changed, so the entries of other groups are carried through.
    QVariantMap cache = LORGroupManager::cacheTemplateGroupInfo();
    // From here on the previous group's data is gone, also when the reply turns out to have no
    // item.
    sizeDict_.clear();
    shapeArray_.clear();
    localDetail_.clear();
    groupData_ = std::make_shared<LORTemplateGroupData>();
    const std::vector<XmlNode> items = root.elementsForName(s("item"));
    if (items.empty())
        return false;
    const XmlNode& item = items.front();
    const QString checksum = firstChildText(item, "checksum");
    if (const std::vector<XmlNode> shapes = item.elementsForName(s("bookshape")); !shapes.empty())
        for (const XmlNode& bp : shapes.front().elementsForName(s("bp")))
            shapeArray_.append(bp.stringValue());
    // A "bs" with the text S1 and the shape SQUARE under book type A becomes sizeDict_["A"]["S1"]
    // = "SQUARE". NewSelectStepBookSizeController::setTemplateInfo filters a map of this form by
    // shape.
    for (const XmlNode& sizes : item.elementsForName(s("booksize"))) {
        QVariantMap bySize;
        for (const XmlNode& bs : sizes.elementsForName(s("bs")))
            bySize.insert(bs.stringValue(), bs.attributeForName(s("bookshape")));
        sizeDict_.insert(sizes.attributeForName(s("booktype")), bySize);
    }
    QVariantMap remote;
    // A lambda because the folders are needed twice: once for the new reply and again after the
    // old contents have been deleted. The folder expression must stay the same as the one used for
    // the local paths below, or downloads would aim at folders that were not created.
    const auto makeShapeFolders = [&] {
        for (auto it = localDetail_.cbegin(); it != localDetail_.cend(); ++it) {
            const QString folder = detail + QLatin1Char('/') + LORMaterialPaths::encodedComponent(it.key());
            KROUtilsPaths::makeDirectory(folder + s("/url"));
            KROUtilsPaths::makeDirectory(folder + s("/pagetag"));
        }
    };
    for (const XmlNode& preview : item.elementsForName(s("preview"))) {
        const QString shape = preview.attributeForName(s("bookshape"));
        // Every name from the reply that becomes part of a path is one safe component.
        const QString folder = detail + QLatin1Char('/') + LORMaterialPaths::encodedComponent(shape);
        QVariantMap remoteUrls, remoteTags, localUrls, localTags;
        for (const XmlNode& page : preview.elementsForName(s("pagethumbnail"))) {
            const QString no = page.attributeForName(s("no"));
            // A page with an unusable number is left out of all four maps, which keeps their keys,
            // and so their counts, equal.
            if (!isPageNumber(no))
                continue;
            const QString url = page.attributeForName(s("url"));
            const QString tag = page.attributeForName(s("pagetag"));
            remoteUrls.insert(no, url);
            remoteTags.insert(no, tag);
            localUrls.insert(no, folder + s("/url/") + LORMaterialPaths::fileNameOfAddress(url, s("page-") + no));
            localTags.insert(no, folder + s("/pagetag/") + LORMaterialPaths::fileNameOfAddress(tag, s("tag-") + no));
        }
        // Remote and local maps share shape and page number as keys; that is how the worker pairs
        // an address with its target file.
        remote.insert(shape, QVariantMap{{s("urlDict"), remoteUrls}, {s("pageTagDict"), remoteTags}});
        localDetail_.insert(shape, QVariantMap{{s("urlDict"), localUrls}, {s("pageTagDict"), localTags}});
    }
    makeShapeFolders();
    groupData_->setGroupName(firstChildText(item, "group_name"));
    groupData_->setGroupID(firstChildText(item, "group_id"));
    groupData_->setThumbnailURL(firstChildText(item, "thumbnail"));
    groupData_->setMessage(firstChildText(item, "message"));
    groupData_->setChecksum(checksum);
    // The shape views read the local files; the worker gets the remote addresses beside them.
    groupData_->setDetailInfoDict(localDetail_);
    remoteDetail_ = remote;

    // Take two pages and two tags on disk and an unchanged checksum: no download. With one tag
    // file gone, detailComplete fails and the worker runs, but requests only that tag, because it
    // skips files that exist.
    const auto entry = LORTemplateGroupCacheData::templateGroupCacheDataFromDic(cache.value(groupID));
    bool needDownload = true;
    if (entry && !entry->detailChecksum().isEmpty() && !entry->detailInfoDict().isEmpty()
        && detailComplete(entry->detailInfoDict())) {
        if (entry->detailChecksum() == checksum) {
            needDownload = false;
        } else {
            // The worker skips existing files, so the old pictures have to go first, or they would
            // remain under the new checksum. The deletion takes the shape folders with it, hence
            // the second call.
            KROUtilsPaths::deleteContentsInDirectory(detail);
            makeShapeFolders();
        }
    }
    if (needDownload) {
        // Starting from a copy of the old entry keeps its other fields. The entry is stored before
        // anything is downloaded; that works because the checksum alone is not trusted, and the
        // next visit also checks that each file exists.
        LORTemplateGroupCacheData renewed = entry ? *entry : LORTemplateGroupCacheData();
        renewed.setDetailChecksum(checksum);
        renewed.setDetailInfoDict(localDetail_);
        cache.insert(groupID, renewed.cacheDatadictionary());
    }
    LORGroupManager::writeCacheTemplateGroupInfo(cache);
    return needDownload;
}

// Runs on the worker thread. It touches no widget, which Qt allows only on the GUI thread; the
// shape views find the new files by polling.
void NewSelectStepBookShapeController::downloadTempalteGroupDetail()
{
    QStringList shapes = remoteDetail_.keys();
    std::sort(shapes.begin(), shapes.end());
    for (const QString& shape : shapes) {
        const QVariantMap remote = remoteDetail_.value(shape).toMap();
        const QVariantMap local = localDetail_.value(shape).toMap();
        const QVariantMap urls = remote.value(s("urlDict")).toMap();
        const QVariantMap tags = remote.value(s("pageTagDict")).toMap();
        if (urls.size() != tags.size())
            continue;
        const QVariantMap localUrls = local.value(s("urlDict")).toMap();
        const QVariantMap localTags = local.value(s("pageTagDict")).toMap();
        for (int page = 1; page <= urls.size(); ++page) {
            if (cancelDownloadThread_)
                break;
            const QString no = QString::number(page);
            const QString pagePath = localUrls.value(no).toString();
            const QString tagPath = localTags.value(no).toString();
            // The result of the request is not looked at: a file that is still missing makes
            // detailComplete fail on the next visit, which starts a worker again.
            if (!pagePath.isEmpty() && !QFileInfo::exists(pagePath))
                LORMaterialManager::requestFile(urls.value(no).toString(), pagePath);
            // A page tag missing beside a page already there is fetched too: otherwise it never
            // would be, and the group would download on every visit.
            if (!tagPath.isEmpty() && !QFileInfo::exists(tagPath))
                LORMaterialManager::requestFile(tags.value(no).toString(), tagPath);
        }
        // The break above leaves only the page loop; this one ends the shape loop as well.
        if (cancelDownloadThread_)
            break;
    }
    // Must stay the last step: once this is false, pollTick makes one more attempt and then stops
    // waiting.
    runDownloadThread_ = false;
}

// The tab must be 0 to 2, as it indexes both arrays unchecked; both callers make sure of it. The
// callback lets the view ask at each tick whether the worker still runs.
void NewSelectStepBookShapeController::showShape(int tab)
{
    const QString shape = s(kShapes[tab]);
    shapeCtrls_[tab]->setImageOfConttols(*groupData_, shape, QString(),
                                         [this] { return runDownloadThread_.load(); });
}

void NewSelectStepBookShapeController::changeTabNotify(const Notification& notification)
{
    const int tab = notification.object.toInt();
    // The range is tested first because the index goes straight into kShapes. A tab whose shape
    // the group does not offer leaves the selection as it was.
    if (tab < 0 || tab > 2 || !shapeArray_.contains(s(kShapes[tab])))
        return;
    selectTabIndex_ = tab;
    showShape(tab);
}

void NewSelectStepBookShapeController::clickNextBtn()
{
    const QString shape = selectTabIndex_ >= 0 && selectTabIndex_ <= 2 ? s(kShapes[selectTabIndex_]) : shapeArray_.value(0);
    // The chosen shape travels as the notification's object, with this step as the sender.
    NotificationCenter::defaultCenter().post(s("NextPageView"), shape, {}, this);
    for (ShapeStepController* view : shapeCtrls_)
        view->displayNormalImage();
}

void NewSelectStepBookShapeController::initializeImageView()
{
    for (ShapeStepController* view : shapeCtrls_)
        view->InitializeImageView();
}

} // namespace lumora
