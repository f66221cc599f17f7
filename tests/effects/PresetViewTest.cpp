/*
 * Drives a live ImageEffectPresetsView with clicks, typed names and drops, then compares three
 * things: the rows in its table model, the names in the property list on disk and the fields of
 * the ImageEffect record. The fixture gives each test its own temporary folder and replaces the
 * alert and confirm dialogs with recorders, so nothing blocks. A test first calls loadPresets()
 * with an effect kind, which picks the list that saving, renaming, deleting and dragging then work
 * on. Saving opens a name editor, so tests finish that edit before they go on.
 */
#include "effects/ImageEffect.h"
#include "effects/ImageEffectPresets.h"
#include "effects/ImageEffectPresetsTableModel.h"
#include "effects/ImageEffectPresetsView.h"
#include "foundation/controls/ListTableView.h"
#include "platform/PropertyList.h"
#include "platform/Strings.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace lumora;
using lumora::testing::TempDir;

namespace {

// Member order matters: path is built from dir, so dir has to be declared first.
struct ViewFixture : ::testing::Test {
    TempDir dir;
    QString path = dir.file("com.zudidodi.LumoraEditor.imageEffect.plist");
    // The view gets a pointer to this record. Tests change fields after SetUp() and expect a save
    // to pick the changes up, so the record has to outlive the view.
    ImageEffect effect;
    std::unique_ptr<ImageEffectPresetsView> view;
    // Kinds reported by presetApplied, in order of arrival. A test that wants to count one step
    // clears the list just before it.
    QList<int> applied;
    QStringList alerts, questions;
    // What the confirm handler returns. It is read when the question comes up, so set it before
    // calling deleteButton().
    bool answer = true;
    void SetUp() override
    {
        // Both handlers are static and capture this fixture, which is why TearDown() has to
        // replace them before the fixture dies.
        ImageEffectPresets::setAlertHandler([this](const QString&, const QString& m) { alerts << m; });
        ImageEffectPresets::setConfirmHandler(
            [this](const QString&, const QString& m, const QString&, const QString&) {
                questions << m;
                return answer;
            });
        view = std::make_unique<ImageEffectPresetsView>(path);
        view->setEffect(&effect);
        // The connection has no context object, so it lasts as long as the view. The lambda uses
        // the fixture, which is still whole when TearDown() destroys the view.
        QObject::connect(view.get(), &ImageEffectPresetsView::presetApplied, [this](int k) { applied << k; });
        view->resize(220, 200);
        view->show();
    }
    void TearDown() override
    {
        // The view goes first, while the record and the handlers it may use still exist.
        view.reset();
        ImageEffectPresets::setAlertHandler({});
        ImageEffectPresets::setConfirmHandler({});
    }
    // Reads the file afresh on each call and returns the names stored under one kind's key. An
    // unreadable file, a missing key and an empty list all give an empty result.
    QStringList fileNames(const char* key) const
    {
        QStringList out;
        const auto v = PropertyList::read(path);
        for (const QVariant& p : (v ? v->toMap().value(key).toList() : QVariantList()))
            out << p.toMap().value("name").toString();
        return out;
    }
    QStringList rows() const
    {
        QStringList out;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            out << view->model()->index(r, 0).data().toString();
        return out;
    }
    // The item delegate ends editing through a queued call.
    static void pressKey(QWidget* w, Qt::Key key)
    {
        // A fatal assertion in a helper leaves the helper, not the test, so the calling test
        // carries on after this failure.
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w, key);
        QApplication::processEvents();
    }
    // Null when no editor is open or it is not a line edit. Ending the edit closes the editor, so
    // fetch it again for each edit instead of keeping the pointer.
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(view->openEditor()); }
};

} // namespace

TEST_F(ViewFixture, SaveStartsEditingTheNewNameAndTypingRenames)
{
    view->loadPresets(ImageEffect::KeyLine);
    effect.keyLineWidth = 6.9;
    view->saveButton()->click();
    const QString t = localizedString("STR_EFFECT_SAVE_NAME_UNTITLED");
    EXPECT_EQ(rows(), QStringList{t});
    EXPECT_EQ(view->model()->index(0, 1).data().toInt(), 0);
    const auto file = PropertyList::read(path);
    ASSERT_TRUE(file);
    // 6.9 comes back as 6: the fraction is cut on the way to the file, since rounding would give
    // 7.
    EXPECT_EQ(file->toMap().value("EffectNameKeyLine").toList()[0].toMap().value("keyLineWidth").toInt(), 6);

    QLineEdit* line = editor();
    ASSERT_NE(line, nullptr);
    // The whole placeholder name is selected, so the first typed letter replaces it and no
    // clearing is needed.
    EXPECT_EQ(line->selectedText(), t);
    QTest::keyClicks(line, "Thin");
    pressKey(line, Qt::Key_Return);
    EXPECT_EQ(rows(), QStringList{"Thin"});
    EXPECT_EQ(fileNames("EffectNameKeyLine"), QStringList{"Thin"});

    // Escape drops the typed name and applies the selected preset again.
    view->listTableView()->selectRow(0);
    // selectRow() applies the preset too. Clearing here leaves just the signal caused by Escape to
    // be counted.
    applied.clear();
    view->listTableView()->edit(view->model()->index(0, 0));
    ASSERT_NE(editor(), nullptr);
    QTest::keyClicks(editor(), "Other");
    pressKey(editor(), Qt::Key_Escape);
    EXPECT_EQ(rows(), QStringList{"Thin"});
    EXPECT_EQ(applied, QList<int>{ImageEffect::KeyLine});
}

TEST_F(ViewFixture, SelectingAppliesAndTabSwitchCommitsIntoTheOldList)
{
    view->loadPresets(ImageEffect::Invisible);
    effect.invisibleApplyRate = 20;
    view->saveButton()->click();
    pressKey(editor(), Qt::Key_Return);
    // A fresh record, so the values checked below can come from nowhere but the preset. It is
    // local to the test, so the view is pointed back at the fixture's record before the test ends.
    ImageEffect target;
    view->setEffect(&target);
    view->listTableView()->selectRow(0);
    // The list was not cleared before, so a single entry also shows that saving and confirming the
    // name applied nothing.
    EXPECT_EQ(applied, QList<int>{ImageEffect::Invisible});
    EXPECT_EQ(target.isEnableInvisible, 1);
    EXPECT_EQ(target.invisibleApplyRate, 20);

    // A name typed on the transparency tab, then a switch to the tone tab.
    view->setEffect(&effect);
    view->listTableView()->edit(view->model()->index(0, 0));
    ASSERT_NE(editor(), nullptr);
    editor()->selectAll();
    QTest::keyClicks(editor(), "Half");
    EXPECT_TRUE(view->isEditSaveListNow());
    // The editor is still open here. Its text has to be committed before the list changes, or
    // "Half" would be lost or land under the tone key.
    view->setShownKind(ImageEffect::Tone);
    EXPECT_EQ(fileNames("EffectNameInvisible"), QStringList{"Half"});
    EXPECT_TRUE(fileNames("EffectNameTone").isEmpty());
    EXPECT_TRUE(rows().isEmpty());
    view->setShownKind(ImageEffect::Invisible);
    EXPECT_EQ(rows(), QStringList{"Half"});
}

TEST_F(ViewFixture, DeleteAsksFirst)
{
    view->loadPresets(ImageEffect::DropShadow);
    // Two saves under the same placeholder name: the second gets "1" appended, which gives t and t
    // + "1".
    for (int i = 0; i < 2; ++i) {
        view->saveButton()->click();
        pressKey(editor(), Qt::Key_Return);
    }
    const QString t = localizedString("STR_EFFECT_SAVE_NAME_UNTITLED");
    answer = false;
    view->deleteButton(1);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(t + "1")) << questions[0].toStdString();
    EXPECT_EQ(rows(), (QStringList{t, t + "1"}));
    answer = true;
    view->deleteButton(0);
    // The remaining preset keeps its suffix; names are not renumbered after a delete.
    EXPECT_EQ(rows(), QStringList{t + "1"});
    EXPECT_EQ(fileNames("EffectNameDropShadow"), QStringList{t + "1"});
    view->deleteButton(5); // no such row: no question
    EXPECT_EQ(questions.size(), 2);
}

TEST_F(ViewFixture, DragReordersOnlyWithinTheList)
{
    view->loadPresets(ImageEffect::Overlay);
    const QStringList four = {"A", "B", "C", "D"};
    for (const QString& n : four) {
        view->saveButton()->click();
        editor()->setText(n);
        pressKey(editor(), Qt::Key_Return);
    }
    ASSERT_EQ(rows(), four);
    ImageEffectPresetsTableModel* model = view->model();
    // Indexes for both columns of row 0 go in, yet the drop below moves one row.
    std::unique_ptr<QMimeData> drag(model->mimeData({model->index(0, 0), model->index(0, 1)}));
    EXPECT_EQ(drag->formats(), QStringList{"listTableViewItemDragging"});
    // Dropped below the last row: the first becomes the fourth.
    EXPECT_TRUE(model->dropMimeData(drag.get(), Qt::MoveAction, 4, 0, QModelIndex()));
    // The drop position counts rows as they stood before the move: 4 is the gap after D, although
    // A's removal leaves three rows.
    EXPECT_EQ(rows(), (QStringList{"B", "C", "D", "A"}));
    EXPECT_EQ(fileNames("EffectNameOverlay"), (QStringList{"B", "C", "D", "A"}));
    // Dropped onto a row means above it.
    std::unique_ptr<QMimeData> last(model->mimeData({model->index(3, 0)}));
    // Row and column -1 with a valid parent is how Qt reports a drop onto an item. A, now in row
    // 3, goes above row 0 and restores the first order.
    EXPECT_TRUE(model->dropMimeData(last.get(), Qt::MoveAction, -1, -1, model->index(0, 0)));
    EXPECT_EQ(rows(), four);

    // Refused: a copy, foreign or forged payloads, rows out of range.
    const QByteArray before = TempDir::read(path);
    // This payload is valid, so the copy action alone causes the refusal.
    std::unique_ptr<QMimeData> again(model->mimeData({model->index(0, 0)}));
    EXPECT_FALSE(model->dropMimeData(again.get(), Qt::CopyAction, 2, 0, QModelIndex()));
    ImageEffectPresetsView other(dir.file("other.plist"));
    std::unique_ptr<QMimeData> foreign(other.model()->mimeData({other.model()->index(0, 0)}));
    EXPECT_FALSE(model->canDropMimeData(foreign.get(), Qt::MoveAction, 1, 0, QModelIndex()));
    // The right format name over bytes that mimeData() did not make: the name alone is not enough.
    QMimeData forged;
    forged.setData("listTableViewItemDragging", "LMKA garbage");
    EXPECT_FALSE(model->dropMimeData(&forged, Qt::MoveAction, 1, 0, QModelIndex()));
    QMimeData plain;
    plain.setText("0");
    EXPECT_FALSE(model->dropMimeData(&plain, Qt::MoveAction, 1, 0, QModelIndex()));
    // Made while row 3 existed. The delete leaves rows 0 to 2, so the row has to be checked at the
    // drop and not just when the drag starts.
    std::unique_ptr<QMimeData> stale(model->mimeData({model->index(3, 0)}));
    view->deleteButton(3);
    EXPECT_FALSE(model->dropMimeData(stale.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    EXPECT_EQ(rows(), (QStringList{"A", "B", "C"}));
    EXPECT_NE(TempDir::read(path), before); // only the delete wrote
}

TEST_F(ViewFixture, CorruptFileShowsEmptyListAndAnAlert)
{
    dir.write("com.zudidodi.LumoraEditor.imageEffect.plist", "<plist><dict><key>");
    EXPECT_FALSE(view->loadPresets(ImageEffect::Tone));
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_TRUE(rows().isEmpty());
    view->setShownKind(ImageEffect::DropShadow);
    EXPECT_TRUE(rows().isEmpty());
    // The unreadable file keeps its bytes; neither loading nor switching kinds replaces it with an
    // empty list.
    EXPECT_EQ(TempDir::read(path), "<plist><dict><key>");
}

TEST_F(ViewFixture, DeleteButtonsSitInTheMiddleOfTheirRows)
{
    view->loadPresets(ImageEffect::Tone);
    for (const char* name : {"One", "Two", "Three"}) {
        view->saveButton()->click();
        editor()->setText(QString::fromLatin1(name));
        pressKey(editor(), Qt::Key_Return);
    }
    ListTableView* list = view->listTableView();
    list->verticalHeader()->setDefaultSectionSize(26); // rows well taller than the 13-point button
    // Lets the new row height reach the layout before the picture is taken.
    QApplication::processEvents();
    const QImage shot = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor base = list->palette().color(QPalette::Base);
    for (int row = 0; row < 3; ++row) {
        // Cell rectangles are used directly as image coordinates, which holds at a device pixel
        // ratio of 1.
        const QRect cell = list->visualRect(view->model()->index(row, 1));
        ASSERT_GE(cell.height(), 26);
        // The button's picture: whatever differs from the list's background within the cell.
        QRect ink;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QRgb p = shot.pixel(x, y);
                // Faint differences are ignored: on a base of grey 255, a pixel of 215 does not
                // count and 214 does. Each counted pixel widens the bounding box.
                if (std::abs(qGray(p) - qGray(base.rgb())) > 40)
                    ink |= QRect(x, y, 1, 1);
            }
        ASSERT_FALSE(ink.isEmpty()) << "row " << row;
        // QRect::center() gives whole pixels: a cell from 0 to 25 reports 12, not 12.5. The
        // tolerance therefore allows the two centres to be one pixel apart.
        EXPECT_NEAR(ink.center().y(), cell.center().y(), 1.5) << "row " << row;
        EXPECT_NEAR(ink.center().x(), cell.center().x(), 1.5) << "row " << row;
    }
    // A click in the middle of a row's delete cell asks about that row.
    answer = false;
    const QRect second = list->visualRect(view->model()->index(1, 1));
    QWidget* target = list->viewport()->childAt(second.center());
    ASSERT_NE(target, nullptr);
    // The click position has to be in the child's own coordinates, hence the mapping from the
    // viewport.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(list->viewport(), second.center()));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains("Two")) << questions[0].toStdString();
}
