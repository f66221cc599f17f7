/*
 * Lets the user choose a box area of a page and a category folder, previews the boxes of that area
 * and writes them as a text file into the folder. setPageObject starts the work by filling both
 * lists. Each area choice passes through setBoxArea, which rebuilds _boxInfoDict and decides
 * whether OK is enabled; okInBoxOutputWin then writes that dictionary. _categoryList runs parallel
 * to the category combo box, so one index serves both. Names come from the installed asker,
 * without which no category is made and no file saved.
 */
#include "output/box/BoxOutputWindowController.h"

#include "foundation/AppServices.h"
#include "foundation/utils/KROUtils.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxTemplate.h"
#include "platform/NotificationCenter.h"
#include "objects/KROObject.h"
#include "output/box/BoxOutputView.h"
#include "platform/Strings.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace lumora {

BoxOutputWindowController::BoxOutputWindowController(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("BoxOutputWindow"));
    setWindowTitle(localizedString(QStringLiteral("STR_BOX_TITLE")));
    auto* layout = new QVBoxLayout(this);
    _outputPagePopUp = new QComboBox(this);
    layout->addWidget(_outputPagePopUp);
    _boxOutputView = new BoxOutputView(this);
    // calcDrawLocation reads the view's size, so a fixed size lets the layout be computed before
    // the dialog is first shown.
    _boxOutputView->setFixedSize(360, 260);
    layout->addWidget(_boxOutputView);
    auto* categoryRow = new QHBoxLayout;
    _categoryLabel = new QLabel(localizedString(QStringLiteral("STR_BOX_CATEGORY_LBL")), this);
    _categoryListPopUp = new QComboBox(this);
    _inputCategoryBtn = new QPushButton(QStringLiteral("+"), this);
    _deleteCategoryBtn = new QPushButton(QStringLiteral("-"), this);
    categoryRow->addWidget(_categoryLabel);
    categoryRow->addWidget(_categoryListPopUp, 1);
    categoryRow->addWidget(_inputCategoryBtn);
    categoryRow->addWidget(_deleteCategoryBtn);
    layout->addLayout(categoryRow);
    auto* buttons = new QHBoxLayout;
    _cancelButton = new QPushButton(localizedString(QStringLiteral("STR_BOX_CANCEL_BTN")), this);
    _okButton = new QPushButton(localizedString(QStringLiteral("STR_BOX_OK_BTN")), this);
    // Stays off until setBoxArea finds at least one box to save.
    _okButton->setEnabled(false);
    buttons->addStretch(1);
    buttons->addWidget(_cancelButton);
    buttons->addWidget(_okButton);
    layout->addLayout(buttons);

    // activated() fires for the user's choice only, not for setCurrentIndex, so selectCategoryItem
    // can set the index without being called again through this connection.
    connect(_categoryListPopUp, qOverload<int>(&QComboBox::activated), this, [this](int i) { selectCategory(i); });
    connect(_outputPagePopUp, qOverload<int>(&QComboBox::activated), this, [this](int i) { selectOutputArea(i); });
    connect(_inputCategoryBtn, &QPushButton::clicked, this, [this] { inputCategory(); });
    connect(_deleteCategoryBtn, &QPushButton::clicked, this, [this] { deleteCategory(); });
    connect(_okButton, &QPushButton::clicked, this, [this] { okInBoxOutputWin(); });
    connect(_cancelButton, &QPushButton::clicked, this, [this] { cancelInBoxOutputWin(); });
}

BoxOutputWindowController::~BoxOutputWindowController() = default;

int BoxOutputWindowController::alert(const QString& title, const QString& message, const QStringList& buttons)
{
    PdfOutputAlert a{title, message, buttons};
    // The result is the index of the button. Questions in this class put the agreeing button
    // first, so 0 means yes.
    return _alertRunner ? _alertRunner(a) : runPdfOutputAlert(a);
}

void BoxOutputWindowController::setPageObject(KROPageObject* page)
{
    // Kept as a plain pointer and not deleted here; setBoxArea uses it again at each area choice,
    // so the page must live as long as the dialog works on it.
    _pageObject = page;
    makeCategory();
    // Entries 0 and 1 are the fixed ones, so with three or more the first of the user's own
    // folders is preselected, otherwise the box root.
    selectCategoryItem(_categoryList.size() >= 3 ? 2 : 0);
    _outputPageList.clear();
    _outputPagePopUp->clear();
    if (!page)
        return;
    AppServices* services = AppServices::instance();
    for (const QVariant& v : page->getBoxAreaArray()) {
        const QVariantMap area = v.toMap();
        const QString name = area.value(QStringLiteral("BoxAreaName")).toString();
        // The raw area name is shown when there is no service or it has no answer for the name.
        const std::optional<QString> title = services ? services->getStrFromParamElement(name) : std::optional<QString>(name);
        _outputPageList.append(area);
        _outputPagePopUp->addItem(title.value_or(name));
    }
    if (!_outputPageList.isEmpty()) {
        _outputPagePopUp->setCurrentIndex(0);
        // Setting the index does not emit activated(), so the first area has to be laid out by
        // hand.
        setBoxArea(_outputPageList.first().toMap());
    }
}

QString BoxOutputWindowController::boxFileName(const QString& name)
{
    // "Trip" becomes "Trip.txt" and "Trip.TXT" stays. "v1.2" becomes "v1.2.txt", because its
    // suffix is "2".
    if (QFileInfo(name).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0)
        return name;
    return name + QStringLiteral(".txt");
}

void BoxOutputWindowController::makeCategory()
{
    _categoryList.clear();
    _categoryListPopUp->clear();
    const QString root = KROUtils::boxRootFolderPath();
    const QString favorite = KROUtils::boxFavoriteFolderPath();
    // The order is fixed: root at 0, favorites at 1, then the other folders by name. Each path
    // added here needs its title added to the combo box, or the indexes drift apart.
    _categoryList << root << favorite;
    _categoryListPopUp->addItem(localizedString(QStringLiteral("STR_BOX_CATEGORY_NO")));
    _categoryListPopUp->addItem(localizedString(QStringLiteral("STR_PAIN_BOX_FAVORITE")));
    const QFileInfoList entries =
        QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // The listing asks for hidden folders too, but names with a leading dot are dropped. The
        // favorites folder is skipped because it already stands at 1.
        if (entry.fileName().startsWith(QLatin1Char('.')) || QDir(entry.absoluteFilePath()) == QDir(favorite))
            continue;
        _categoryList << entry.absoluteFilePath();
        _categoryListPopUp->addItem(entry.fileName());
    }
    // A category removed from outside can leave the remembered index past the end: the last
    // item is taken then.
    selectCategoryItem(std::min(_selectCategoryIdx, static_cast<int>(_categoryList.size()) - 1));
}

void BoxOutputWindowController::selectCategoryItem(int index)
{
    // Needs a filled list, since std::clamp requires the upper bound not to be below the lower
    // one. After makeCategory there are at least two entries. A negative index becomes 0.
    index = std::clamp(index, 0, static_cast<int>(_categoryList.size()) - 1);
    _categoryListPopUp->setCurrentIndex(index);
    _selectCategoryIdx = index;
    // Index and path change together; saving uses the path, rebuilding the list uses the index.
    _selectCategoryPath = _categoryList.value(index);
    setDeleteButton();
}

void BoxOutputWindowController::setDeleteButton()
{
    // The two fixed entries are told by their localized titles, which makes the button depend on
    // the combo box's current item. It must therefore be called after the index is set.
    const QString title = _categoryListPopUp->currentText();
    _deleteCategoryBtn->setEnabled(title != localizedString(QStringLiteral("STR_BOX_CATEGORY_NO")) &&
                                   title != localizedString(QStringLiteral("STR_PAIN_BOX_FAVORITE")));
}

bool BoxOutputWindowController::isValidSaveNameString(const QString& text)
{
    // The checks run from cheap to costly, and the characters are checked before the text becomes
    // part of a path. The first two failures show an alert and refuse. An existing file is a
    // question instead: only the first button lets the name through.
    if (text.isEmpty()) {
        alert(localizedString(QStringLiteral("STR_BOX_INPUT_ERR_TITLE")),
              localizedString(QStringLiteral("STR_BOX_INPUT_ERR_MSG")),
              {localizedString(QStringLiteral("STR_BOX_INPUT_ERR_OK_BTN"))});
        return false;
    }
    if (!KROUtils::checkInputString(text)) {
        alert(localizedString(QStringLiteral("STR_BOX_FAILED_ERR_MAKE_CATEGORY_TITLE")),
              localizedString(QStringLiteral("STR_FILE_CREATE_FOLDER_WARNING_SPECIAL_TEKENS")),
              {localizedString(QStringLiteral("STR_COMMON_OK_BTN"))});
        return false;
    }
    if (QFileInfo::exists(QDir(_selectCategoryPath).filePath(boxFileName(text)))) {
        return alert(localizedString(QStringLiteral("STR_BOX_OVERWRITE_WARNING_TITLE")),
                     localizedString(QStringLiteral("STR_BOX_OVERWRITE_WARNING_MSG")),
                     {localizedString(QStringLiteral("STR_BOX_OVERWRITE_WARNING_OK_BTN")),
                      localizedString(QStringLiteral("STR_BOX_OVERWRITE_WARNING_CANCEL_BTN"))}) == 0;
    }
    return true;
}

void BoxOutputWindowController::selectCategory(int index) { selectCategoryItem(index); }

void BoxOutputWindowController::refleshCategory()
{
    // The title is remembered rather than the index, because folders that came or went shift the
    // positions. If the title is gone, the selection makeCategory made by index stays.
    const QString previous = _categoryListPopUp->currentText();
    makeCategory();
    const int found = _categoryListPopUp->findText(previous);
    if (found >= 0)
        selectCategoryItem(found);
}

void BoxOutputWindowController::inputCategory()
{
    if (!_nameAsker)
        return;
    const std::optional<QString> name = _nameAsker(localizedString(QStringLiteral("STR_BOX_CATEGORY_LBL")),
                                                   [this](const QString& text) { return isValidSaveNameString(text); });
    if (!name)
        return;
    const QString root = KROUtils::boxRootFolderPath();
    const QString folder = QDir(root).filePath(*name);
    // True for a plain file of that name as well, which would also stand in the way of the folder.
    if (QFileInfo::exists(folder)) {
        alert(localizedString(QStringLiteral("STR_BOX_FAILED_ERR_MAKE_CATEGORY_TITLE")),
              pdfOutputText(QStringLiteral("STR_BOX_FAILED_ERR_MAKE_CATEGORY_SAME"), {*name}),
              {localizedString(QStringLiteral("STR_COMMON_OK_BTN"))});
        return;
    }
    // mkpath also succeeds when the root already exists, so the first category can be made before
    // there is a box folder. mkdir then adds just one level.
    if (!QDir().mkpath(root) || !QDir(root).mkdir(*name))
        return;
    makeCategory();
    // The list holds absolute paths, so the new folder is looked up by its absolute path. Its
    // position depends on the sorting by name and is not known beforehand.
    const int index = static_cast<int>(_categoryList.indexOf(QDir(folder).absolutePath()));
    if (index >= 0)
        selectCategoryItem(index);
}

void BoxOutputWindowController::deleteCategory()
{
    // Also guards direct calls that do not come from the button, so the root and the favorites
    // folder are not removed with all their contents.
    if (!_deleteCategoryBtn->isEnabled())
        return;
    if (alert(localizedString(QStringLiteral("STR_PAIN_COMMON_DELETE_TITLE")),
              localizedString(QStringLiteral("STR_BOX_DELETE_CATEGORY_MSG")),
              {localizedString(QStringLiteral("STR_PAIN_COMMON_DELETE_OK")),
               localizedString(QStringLiteral("STR_PAIN_COMMON_DELETE_CANCEL"))}) != 0)
        return;
    const QString name = _categoryListPopUp->currentText();
    const int selected = _categoryListPopUp->currentIndex();
    // The selected item names a folder of the listing, never a path of its own.
    const QString folder = _categoryList.value(selected);
    // QDir takes an empty path for the current directory, so an empty entry must not get as far as
    // removeRecursively. A folder that has vanished meanwhile ends here too.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    if (QDir(folder).removeRecursively()) {
        // Set before makeCategory, which selects the remembered index. Deleting entry 3 selects
        // entry 2, and deleting entry 2 selects the favorites at 1.
        _selectCategoryIdx = selected - 1;
        makeCategory();
    } else {
        alert(localizedString(QStringLiteral("STR_BOX_DELETE_ERR_CATEGORY_TITLE")),
              pdfOutputText(QStringLiteral("STR_BOX_DELETE_ERR_CATEGORY_MSG"), {name}),
              {localizedString(QStringLiteral("STR_COMMON_OK_BTN"))});
    }
}

void BoxOutputWindowController::selectOutputArea(int index)
{
    // An empty combo box reports -1, which is ignored here.
    if (index >= 0 && index < _outputPageList.size())
        setBoxArea(_outputPageList[index].toMap());
}

void BoxOutputWindowController::setBoxArea(const QVariantMap& area)
{
    // Cleared first so that without a page no boxes of an earlier area remain to be saved.
    _boxInfoDict.clear();
    if (_pageObject) {
        const std::vector<KROObject*> objects = _pageObject->getObjectArray();
        const QList<KROObject*> list(objects.begin(), objects.end());
        // The same page size goes to the search for boxes and to the preview, so both work in the
        // same coordinates.
        const gfx::Size pageSize{_pageObject->getPageWidth(), _pageObject->getPageHeight()};
        _boxInfoDict = KROBoxTemplate::getOutputBoxLocates(list, area, pageSize, _pageObject->getDpi());
        _boxOutputView->calcDrawLocation(_boxInfoDict, area.value(QStringLiteral("BoxMountArea")).toList(), pageSize);
    }
    // Must follow calcDrawLocation, because the answer comes from the boxes the view has just
    // stored.
    _okButton->setEnabled(_boxOutputView->hasOutputBox());
}

void BoxOutputWindowController::okInBoxOutputWin()
{
    // Tested again here because this method is public and can be called without the button.
    if (!_nameAsker || !okEnabled())
        return;
    const std::optional<QString> name = _nameAsker(localizedString(QStringLiteral("STR_BOX_SAVE_NAME")),
                                                   [this](const QString& text) { return isValidSaveNameString(text); });
    if (!name)
        return;
    // Built in the same way as in isValidSaveNameString, so the file the user was asked about
    // overwriting is the one written.
    const QString path = QDir(_selectCategoryPath).filePath(boxFileName(*name));
    if (KROBoxTemplate::writeBoxTemplateFile(path, _boxInfoDict)) {
        // The box-layout pane lists its folder again, so the new layout is offered at once.
        NotificationCenter::defaultCenter().post(QStringLiteral("DockingBoxViewUpdateNotification"));
        // Only a written file ends the dialog with 1. After a failure the alert below names the
        // path and the dialog stays open for another try.
        done(1);
        return;
    }
    alert(localizedString(QStringLiteral("STR_BOX_FAILED_ERR_TITLE")),
          pdfOutputText(QStringLiteral("STR_BOX_FAILED_ERR_MSG"), {path}),
          {localizedString(QStringLiteral("STR_BOX_FAILED_ERR_OK_BTN"))});
}

void BoxOutputWindowController::cancelInBoxOutputWin() { done(0); }

void BoxOutputWindowController::closeEvent(QCloseEvent* event)
{
    // Closing the window counts as cancelling, with the same result 0 as the cancel button.
    setResult(0);
    QDialog::closeEvent(event);
}

void BoxOutputWindowController::catchObserveEventCallBack(const QStringList& paths, const QList<quint32>& flags)
{
    // Only the last part of the path is compared, so an event for a folder of the same name
    // elsewhere rebuilds the list too.
    const QString boxName = QFileInfo(KROUtils::boxRootFolderPath()).fileName();
    for (int i = 0; i < paths.size(); ++i) {
        // value() gives 0 past the end of the list, so a path without a flag is treated like one
        // with flag 0; others are skipped.
        if (flags.value(i) != 0)
            continue;
        QString path = paths[i];
        // fileName() is empty for a path that ends in a slash, so "/a/Box/" is cut to "/a/Box" to
        // give "Box". A lone "/" is kept.
        while (path.endsWith(QLatin1Char('/')) && path.size() > 1)
            path.chop(1);
        if (QFileInfo(path).fileName() == boxName) {
            makeCategory();
            // One rebuild reads the whole folder again, so further events in the same batch add
            // nothing.
            return;
        }
    }
}

QStringList BoxOutputWindowController::categoryTitles() const
{
    // Titles come in combo box order, so position i belongs to entry i of categoryList().
    QStringList titles;
    for (int i = 0; i < _categoryListPopUp->count(); ++i)
        titles << _categoryListPopUp->itemText(i);
    return titles;
}

QStringList BoxOutputWindowController::areaTitles() const
{
    QStringList titles;
    for (int i = 0; i < _outputPagePopUp->count(); ++i)
        titles << _outputPagePopUp->itemText(i);
    return titles;
}

// Gives -1 while the combo box is empty, whereas _selectCategoryIdx starts at 0.
int BoxOutputWindowController::selectedCategoryIndex() const { return _categoryListPopUp->currentIndex(); }
bool BoxOutputWindowController::deleteCategoryEnabled() const { return _deleteCategoryBtn->isEnabled(); }
bool BoxOutputWindowController::okEnabled() const { return _okButton->isEnabled(); }

} // namespace lumora
