/*
 * Shows the template groups that fit the current category, book type and shape, and reports the
 * one clicked. A change of filter runs through updateGroupTempalteList(), which has the manager
 * rebuild its list, gives that list to the grid and starts the thumbnail worker; the worker's
 * results come back through onDownloadGroupTemplate() and go on to the grid. A click in the grid
 * arrives as a notification with an index into the manager's list and leaves as "NextPageView".
 * Manager and grid hold pointers to each other's side, so the destructor stops the work first and
 * then unties them.
 */
#include "product/steps/NewSelectStepTemplateController.h"

#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KRODefinitionPath.h"
#include "materials/data/LORTemplateGroupData.h"
#include "product/NewSelectLayout.h"
#include "product/NewSelectStepFiles.h"
#include "product/ProductSelectionHost.h"
#include "product/steps/NewTemplateThumbnailView.h"

#include <QImage>
#include <QScrollArea>

namespace lumora {

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

constexpr int kStepHeight = 700;
const QRect kGridFrame(40, 90, 1210, 590);

} // namespace

NewSelectStepTemplateController::NewSelectStepTemplateController(ProductSelectionHost* host, QWidget* parent)
    : QWidget(parent), host_(host), groupManager_(std::make_unique<LORGroupManager>())
{
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    scroll_ = new QScrollArea(this);
    scroll_->setGeometry(kGridFrame);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The grid keeps the size it is given instead of being fitted to the viewport, so it can grow
    // taller than the frame and be scrolled.
    scroll_->setWidgetResizable(false);
    thumbView_ = new NewTemplateThumbnailView(kGridFrame.size());
    thumbView_->setObjectName(s("templateGroupGrid"));
    // The scroll area takes ownership of the grid, which is why the grid is made without a parent
    // and not deleted here.
    scroll_->setWidget(thumbView_);
    thumbView_->resize(kGridFrame.width(), kGridFrame.height());

    groupManager_->setDelegate(this);
    thumbView_->setGroupManager(groupManager_.get());
    if (readTemplateXML()) {
        createCategoryButtons();
        // Shown selected, while the list still asks for category "000" until a click.
        if (!categoryButtons_.empty())
            categoryButtons_.front()->setChecked(true);
    }
    NotificationCenter& center = NotificationCenter::defaultCenter();
    selectObserver_ = ObserverHandle(center, center.addObserver(NewTemplateThumbnailView::kSelectTemplate,
                                                                [this](const Notification& n) {
                                                                    // The notification centre is shared, so a selection
                                                                    // made in some other grid is ignored.
                                                                    if (n.sender == thumbView_)
                                                                        setSelectTemplateIndex(n.object.toLongLong());
                                                                }));
}

// The order matters. No selection may come in during the wait, and the worker must have ended
// before its delegate is taken away. The manager is a member and is destroyed before the child
// widgets, so the grid must let go of its pointer here.
NewSelectStepTemplateController::~NewSelectStepTemplateController()
{
    selectObserver_.reset();
    stopWork();
    groupManager_->setDelegate(nullptr);
    thumbView_->setGroupManager(nullptr);
}

void NewSelectStepTemplateController::stopWork()
{
    // The manager's worker reports to this step and to the grid: it ends before either goes.
    groupManager_->waitStopDownloadMaterialThread();
    thumbView_->stopThumbnailThreads();
}

// On failure the dictionary stays empty: no category row is built and the pop-up arrays are empty
// lists.
bool NewSelectStepTemplateController::readTemplateXML()
{
    const std::optional<QVariantMap> dict = NewSelectStepFiles::readTemplateFile(
        host_ ? host_->productBookIndex() : QVariantMap(), NewSelectStepFiles::hostAlert(host_));
    if (!dict)
        return false;
    bookTemplateDict_ = *dict;
    return true;
}

// A category whose image does not load gets no button and takes up no room. The tag remains its
// index in the file's list, which buttonActions() needs to find the key.
void NewSelectStepTemplateController::createCategoryButtons()
{
    const QVariantList categories = bookTemplateDict_.value(s("category")).toList();
    int x = 40;
    for (int i = 0; i < categories.size(); ++i) {
        const QString path =
            KRODefinitionPath::definitionFilePath(categories[i].toMap().value(s("filepath")).toString());
        const QImage image = path.isEmpty() ? QImage() : QImage(path);
        if (image.isNull())
            continue;
        // The image is cut into quarters of its height. One of 120 x 160 gives a button 120 wide
        // and 41 high with pieces of 120 x 40, and the next button starts at 40 + 120 + 5 = 165.
        const int quarter = image.height() / 4;
        auto* button = new MouseOverButton(fromBottomLeft(kStepHeight, x, 620, image.width(), quarter + 1), this);
        button->setProperty("tag", i);
        button->setCheckable(true);
        button->setSplitButtonImage(image, QSize(image.width(), quarter));
        connect(button, &QAbstractButton::clicked, this, [this, i] { buttonActions(i); });
        button->show();
        categoryButtons_.push_back(button);
        x += image.width() + 5;
    }
}

void NewSelectStepTemplateController::displayDialog() { updateGroupTempalteList(); }

// An unchanged key returns early, so the list is not rebuilt and the worker not started again for
// nothing. displayDialog() is the way to refresh with the same filter.
void NewSelectStepTemplateController::setbookType(const QString& key)
{
    if (key == bookType_)
        return;
    bookType_ = key;
    updateGroupTempalteList();
}

void NewSelectStepTemplateController::setBookShape(const QString& key)
{
    if (key == bookShape_)
        return;
    bookShape_ = key;
    updateGroupTempalteList();
}

void NewSelectStepTemplateController::buttonActions(int tag)
{
    // A checkable button toggles itself when clicked. Setting the whole row by tag keeps one
    // button checked, even when the checked one is clicked again.
    for (MouseOverButton* button : categoryButtons_)
        button->setChecked(button->property("tag").toInt() == tag);
    categoryID_ = bookTemplateDict_.value(s("category")).toList().value(tag).toMap().value(s("key")).toString();
    updateGroupTempalteList();
}

// The grid gets the new list and lays it out before the worker starts, so that a finished
// thumbnail finds its group already there.
void NewSelectStepTemplateController::updateGroupTempalteList()
{
    groupManager_->updateGroupTempalteList(categoryID_, bookType_, bookShape_, bookSize_);
    thumbView_->setGroupListArray(groupManager_->getGroupTemplateList());
    thumbView_->relist();
    groupManager_->runDownloadTemplateGroupListThread();
}

void NewSelectStepTemplateController::setSelectTemplateIndex(qint64 index)
{
    // The index comes from a notification and the list may hold null entries, so both are checked
    // before use.
    const auto& groups = groupManager_->getGroupTemplateList();
    if (index < 0 || index >= qint64(groups.size()) || !groups[size_t(index)])
        return;
    // The object is a void* made from this class, which has two bases, so a receiver must cast it
    // back to NewSelectStepTemplateController* and not to a base. Type and shape are the filter
    // values and may still be "000".
    NotificationCenter::defaultCenter().post(s("NextPageView"), QVariant::fromValue<void*>(this),
                                             {{s("groupID"), groups[size_t(index)]->groupID()},
                                              {s("booktype"), bookType_},
                                              {s("shape"), bookShape_}},
                                             this);
}

void NewSelectStepTemplateController::onDownloadGroupTemplate(const std::shared_ptr<LORTemplateGroupData>& group,
                                                              bool success)
{
    thumbView_->setNeedDisplayThumbnail(group, success);
}

} // namespace lumora
