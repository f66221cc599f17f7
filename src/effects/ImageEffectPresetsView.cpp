/*
 * Shows one kind's presets in a table and turns clicks, typing and drags into changes of the store
 * or of the working effect. Selecting a row copies the preset into the effect and then emits
 * presetApplied. Names are edited in place, and openEditor_ tracks the editor so that saving,
 * deleting and switching kinds can commit the typed name while its row number still fits the list.
 * After a change the model is reset, which also rebuilds the delete buttons, since each button
 * remembers a row number.
 */
#include "effects/ImageEffectPresetsView.h"

#include "effects/ImageEffectPresets.h"
#include "effects/ImageEffectPresetsTableModel.h"
#include "foundation/controls/ListTableView.h"
#include "foundation/extensions/ImageExtensions.h"
#include "platform/Strings.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumora {

namespace {

// Remembers the editor it opens so a tab switch can commit the name being typed.
class NameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Called with each new editor; the view uses it to note the editor and the kind being edited.
    std::function<void(QWidget*)> opened;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (opened)
            opened(editor);
        return editor;
    }
};

// The delete column holds the row number for the model's users; on screen only its button shows.
class DeleteColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws through the style directly: the base paint would fill the option again and bring the
    // row number back.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }
};

} // namespace

// The store is built in the initializer list because the model below keeps a reference to it.
ImageEffectPresetsView::ImageEffectPresetsView(const QString& path, QWidget* parent)
    : QWidget(parent), store_(std::make_unique<ImageEffectPresets>(path))
{
    model_ = new ImageEffectPresetsTableModel(*store_, this);
    listTableView_ = new ListTableView(this);
    listTableView_->setModel(model_);
    listTableView_->horizontalHeader()->hide();
    listTableView_->verticalHeader()->hide();
    listTableView_->setShowGrid(false);
    listTableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    listTableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    listTableView_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    listTableView_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    listTableView_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    listTableView_->horizontalHeader()->resizeSection(1, 20);
    listTableView_->setDragEnabled(true);
    listTableView_->setAcceptDrops(true);
    listTableView_->setDropIndicatorShown(true);
    // A table view starts in overwrite mode, where a move clears the dragged cells; here rows are
    // placed between others.
    listTableView_->setDragDropOverwriteMode(false);
    listTableView_->setDragDropMode(QAbstractItemView::DragDrop);
    listTableView_->setDefaultDropAction(Qt::MoveAction);

    auto* delegate = new NameDelegate(listTableView_);
    delegate->opened = [this](QWidget* editor) {
        openEditor_ = editor;
        // Ties the typed name to the kind shown at this moment, which setData uses when the name
        // is committed.
        model_->setEditKind(store_->shownKind());
        // textEdited fires for the user's typing only, so filling or selecting the text doesn't
        // count as an edit.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            connect(line, &QLineEdit::textEdited, this, [this] { isEditSaveListNow_ = true; });
    };
    listTableView_->setItemDelegateForColumn(0, delegate);
    listTableView_->setItemDelegateForColumn(1, new DeleteColumnDelegate(listTableView_));
    connect(delegate, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                openEditor_ = nullptr;
                isEditSaveListNow_ = false;
                // Escape drops the typed name and applies the selected preset again.
                if (hint == QAbstractItemDelegate::RevertModelCache) {
                    // The row is read before the reload below, because the model reset clears the
                    // selection.
                    const QModelIndexList rows = listTableView_->selectionModel()->selectedRows();
                    if (!rows.isEmpty())
                        applyRow(rows.first().row());
                    model_->reload();
                    rebuildDeleteButtons();
                }
            });
    connect(model_, &ImageEffectPresetsTableModel::presetsChanged, this, [this] { rebuildDeleteButtons(); });
    // Connected after setModel, so the table has handled the reset and dropped its old cell
    // widgets before new buttons are made.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { rebuildDeleteButtons(); });
    // This too must follow setModel, which gives the table a new selection model. applying_ keeps
    // a selection change made by the view itself from applying a preset.
    connect(listTableView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                if (!selected.indexes().isEmpty() && !applying_)
                    applyRow(selected.indexes().first().row());
            });

    saveButton_ = new QPushButton(localizedString(QStringLiteral("STR_EFFECT_DS_SAVE_BTN")), this);
    connect(saveButton_, &QPushButton::clicked, this, [this] { clickSaveButton(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(listTableView_, 1);
    layout->addWidget(saveButton_);
}

// Members such as store_ are destroyed before QWidget deletes its children. A model left to that
// step would outlive the store it refers to, so both children are deleted here, the table before
// the model it shows.
ImageEffectPresetsView::~ImageEffectPresetsView()
{
    // The model refers to the store: let it go first.
    delete listTableView_;
    delete model_;
}

int ImageEffectPresetsView::shownKind() const { return store_->shownKind(); }

bool ImageEffectPresetsView::loadPresets(int kind)
{
    // The kind is chosen before the read. The table is refreshed even when the read fails, and the
    // result is passed on.
    store_->setSaveList(kind);
    const bool ok = store_->load();
    clearSelectionAndReload();
    return ok;
}

void ImageEffectPresetsView::commitOpenEditor()
{
    if (!openEditor_)
        return;
    // Keeps the pointer for both signals, since the closeEditor handler clears openEditor_.
    QWidget* editor = openEditor_;
    auto* delegate = listTableView_->itemDelegateForColumn(0);
    // Emitting the delegate's own signals takes the same path as a normal end of editing: the
    // table writes the name through setData, then closes the editor. NoHint avoids the Escape
    // branch, which would apply the selected preset again.
    Q_EMIT delegate->commitData(editor);
    Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void ImageEffectPresetsView::setShownKind(int kind)
{
    // Must precede the kind change: a name typed in row 1 of kind 0 belongs to that list, not to
    // row 1 of the new one.
    commitOpenEditor();
    store_->setSaveList(kind);
    clearSelectionAndReload();
}

// Leaves the effect as it is; only the highlight goes. The preset last applied can then be
// selected and applied again.
void ImageEffectPresetsView::clearSelectionAndReload()
{
    applying_ = true;
    listTableView_->clearSelection();
    applying_ = false;
    model_->reload();
}

void ImageEffectPresetsView::rebuildDeleteButtons()
{
    const QImage picture = ImageExtensions::imageNamed(QStringLiteral("close_on"));
    const QIcon icon = picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture));
    for (int row = 0; row < model_->rowCount(); ++row) {
        // An index widget fills its cell: the fixed-size button is centred in a holder.
        auto* holder = new QWidget;
        auto* centring = new QGridLayout(holder);
        centring->setContentsMargins(0, 0, 0, 0);
        auto* button = new QToolButton(holder);
        button->setAutoRaise(true);
        button->setFixedSize(13, 13);
        // Without the picture, a multiplication sign serves as the button's face.
        if (icon.isNull()) {
            button->setText(QStringLiteral("\u00d7"));
        } else {
            button->setIcon(icon);
            button->setIconSize(QSize(13, 13));
        }
        centring->addWidget(button, 0, 0, Qt::AlignCenter);
        // The row number is fixed when the button is made. After row 1 is deleted, old row 2
        // becomes row 1, so buttons that weren't rebuilt would point one row too far.
        connect(button, &QToolButton::clicked, this, [this, row] { deleteButton(row); });
        listTableView_->setIndexWidget(model_->index(row, 1), holder);
    }
}

void ImageEffectPresetsView::clickSaveButton()
{
    // Values still being typed in the panel must reach the effect before it is stored; if that
    // commit returns false, nothing is added. Without a callback the check is skipped.
    if (!effect_ || (commitEditing_ && !commitEditing_()))
        return;
    // The reset in the next step would discard an open name editor, so its text is committed
    // first.
    commitOpenEditor();
    clearSelectionAndReload();
    const int row = store_->addPreset(*effect_);
    model_->reload();
    if (row < 0)
        return;
    // The user can type a name at once.
    const QModelIndex index = model_->index(row, 0);
    // When the editor opens, the delegate sets openEditor_ during this call, so it can be used
    // right after. Selecting the whole text lets typing replace the untitled name.
    listTableView_->edit(index);
    if (auto* line = qobject_cast<QLineEdit*>(openEditor_.data()))
        line->selectAll();
}

void ImageEffectPresetsView::deleteButton(int row)
{
    if (row < 0 || row >= store_->saveListNameArray().size())
        return;
    // Each "%@" in the localized text is replaced by the preset's name.
    const QString message =
        localizedString(QStringLiteral("STR_EFFECT_SAVE_DELETE")).replace(QStringLiteral("%@"), store_->saveListNameArray().at(row));
    if (!ImageEffectPresets::confirm(localizedString(QStringLiteral("STR_COMMON_TITLE")), message,
                                     localizedString(QStringLiteral("STR_WARNING_NOT_SAVE_PROJECT_YES_BTN")),
                                     localizedString(QStringLiteral("STR_WARNING_NOT_SAVE_PROJECT_NO_BTN"))))
        return;
    // Committed before the deletion, while the editor's row still names the same preset.
    commitOpenEditor();
    store_->deletePreset(row);
    clearSelectionAndReload();
}

bool ImageEffectPresetsView::applyRow(int row)
{
    // The signal is sent only once the effect holds the preset's values, so listeners can read
    // them at once. Without an effect, or with a row the store refuses, nothing is announced.
    if (!effect_ || !store_->applyPreset(row, *effect_))
        return false;
    Q_EMIT presetApplied(store_->shownKind());
    return true;
}

} // namespace lumora
