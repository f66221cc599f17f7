// The command notifications the page editing view answers: the colour window's protocol, value
// edits with change detection, the tool buttons, the tab-menu panes with their fetches and limits,
// the effect preview and the page replaced by a picture.
#include "EditorTestSupport.h"

#include "editor/KROBoxOperation.h"
#include "effects/ImageEffect.h"
#include "effects/ImageEffectWindowController.h"
#include "platform/Strings.h"

#include <QFile>
#include <QImage>

#include <tuple>

using namespace lumora;
using lumora::testing::EditorTest;
using lumora::testing::PageState;
using lumora::testing::shape;
using lumora::testing::snapshot;
using lumora::testing::textObject;

namespace {

// Posts the notifications that menus and tool bars send and looks at what the view does to the
// page. Alerts are caught in a list instead of being shown, and files, downloads and exports go
// through the fake shell, where a test sets the answers and reads the requests.
class Commands : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The runner is static and captures this fixture, so TearDown has to take it away again
        // before the fixture is gone.
        KRODocumentView::setAlertRunner(
            [this](const QString&, const QString& message, const QString&) { alerts.push_back(message); });
        makeView();
        page->setScaleRatio(1);
        view->calcViewSize(true, gfx::Rect(0, 0, 400, 500));
    }
    void TearDown() override
    {
        KRODocumentView::setAlertRunner({});
        // The scroll area is released before the base class takes down the rest.
        scroll.reset();
        EditorTest::TearDown();
    }
    // Sends one command and then ends the user action, so undo steps are closed and postponed
    // alerts have run before the test looks. Tests that need the moment in between post to the
    // centre directly.
    static void post(const char* name, const QVariant& object = {}, const QVariantMap& userInfo = {})
    {
        NotificationCenter::defaultCenter().post(QLatin1String(name), object, userInfo, nullptr);
        endUserAction();
    }
    static QVariantMap rgb(int r, int g, int b) { return {{"red", r}, {"green", g}, {"blue", b}}; }
    // Adds the shape without an undo step, so canUndo later speaks only for the command under
    // test. Passing false to selectObject makes it the sole selection; true adds to the existing
    // one.
    std::shared_ptr<KROShapeObject> selectedShape(const gfx::Rect& rect = {60000, 60000, 20000, 20000})
    {
        auto s = shape(rect);
        page->addObjectNotUpdate(s);
        page->selectObject(page->getObjectIndex(s.get()), false);
        return s;
    }
    static QVariantMap colourOf(const KROObject& o) { return o.attribute("AppMenuColorRGB").toMap(); }
    // Reads one recorded transfer as type, page number and path. value() gives an empty variant
    // for a missing entry, so a wrong index yields zeros and an empty text instead of a crash.
    static std::tuple<qint64, qint64, QString> transfer(qsizetype i)
    {
        const QVariantList t = shell().transfers.value(i).toList();
        return {t.value(0).toLongLong(), t.value(1).toLongLong(), t.value(2).toString()};
    }

    // Holds only the message of each alert, in the order they came.
    std::vector<QString> alerts;
};

TEST_F(Commands, ColourWindowCancelAddsNoUndoStepAndOKAddsExactlyOne)
{
    auto a = selectedShape();
    auto b = shape({100000, 60000, 20000, 20000});
    page->addObjectNotUpdate(b);
    // The second shape gets a colour of its own, so a reset that gave both shapes one common
    // colour would be noticed.
    b->setAttribute(rgb(0, 0, 255), "AppMenuColorRGB");
    page->selectObject(page->getObjectIndex(b.get()), true);
    const QVariantMap firstA = colourOf(*a), firstB = colourOf(*b);
    ASSERT_NE(firstA, firstB);

    // Previews, then Cancel: the window posts only the reset.
    post("EXTENSIONMENUSELECTTEMPSHAPECOLOR", rgb(255, 0, 0));
    EXPECT_EQ(colourOf(*a), rgb(255, 0, 0));
    EXPECT_TRUE(view->hasSavedColors());
    // A second preview on top of the first: the reset must lead back to the colours from before
    // the red one, so the saved colours may not be overwritten here.
    post("EXTENSIONMENUSELECTTEMPSHAPECOLOR", rgb(0, 255, 0));
    EXPECT_EQ(colourOf(*b), rgb(0, 255, 0));
    // The black sent along is not applied; the shapes return to their saved colours.
    post("EXTENSIONMENUSELECTRESETSHAPECOLOR", rgb(0, 0, 0));
    EXPECT_EQ(colourOf(*a), firstA);
    EXPECT_EQ(colourOf(*b), firstB);
    EXPECT_FALSE(view->hasSavedColors());
    EXPECT_FALSE(undo().canUndo());

    // Previews, then OK: reset, then the final colour as one step.
    post("EXTENSIONMENUSELECTTEMPTEXTCOLOR", rgb(10, 20, 30));
    post("EXTENSIONMENUSELECTRESETTEXTCOLOR");
    // Comes after the reset, so the step records the change from the original colours and not from
    // the preview.
    post("EXTENSIONMENUSELECTTEXTCOLOR", rgb(10, 20, 30));
    EXPECT_EQ(colourOf(*a), rgb(10, 20, 30));
    EXPECT_EQ(colourOf(*b), rgb(10, 20, 30));
    ASSERT_TRUE(undo().canUndo());
    view->undo();
    endUserAction();
    EXPECT_EQ(colourOf(*a), firstA);
    EXPECT_EQ(colourOf(*b), firstB);
    // One undo has restored both shapes and used up the history, so OK made a single step.
    EXPECT_FALSE(undo().canUndo());

    // Nothing selected: nothing happens and nothing is saved.
    page->resetSelectedObjects();
    post("EXTENSIONMENUSELECTTEMPSHAPECOLOR", rgb(1, 2, 3));
    EXPECT_FALSE(view->hasSavedColors());
    EXPECT_EQ(colourOf(*a), firstA);
}

TEST_F(Commands, ValueEditsChangeOnlyWhatDiffersAndReportOnlyThen)
{
    auto s = selectedShape();
    const gfx::Point origin = page->originPoint();
    // Builds an edit as the bar sends it, with the position measured from the page's origin point.
    // param names the one field that counts: 0 is x, 2 is y, 4 the width and 5 the height.
    const auto rectEdit = [&](double x, double y, double w, double h, int param) {
        return QVariantMap{{"AppMenuObjType", 3},
                           {"AppMenuPoint", QPointF(x - origin.x, y - origin.y)},
                           {"AppMenuSize", QSizeF(w, h)},
                           {"AppMenuParamKind", param}};
    };
    // Taken once for the whole table, since no row may change the page.
    const PageState before = snapshot(*page);
    struct Case {
        const char* what;
        const char* name;
        QVariantMap values;
    } unchanged[] = {
        {"same x", "ChangeObjectRectNotification", rectEdit(60000, 0, 0, 0, 0)},
        {"same y", "ChangeObjectRectNotification", rectEdit(0, 60000, 0, 0, 2)},
        {"same width", "ChangeObjectRectNotification", rectEdit(0, 0, 20000, 0, 4)},
        {"same height", "ChangeObjectRectNotification", rectEdit(0, 0, 0, 20000, 5)},
        {"unknown field", "ChangeObjectRectNotification", rectEdit(1, 1, 1, 1, 9)},
        {"same angle", "ChangeObjectAngleNotification", {{"AppMenuAngle", 0.0}}},
    };
    // The fields not named by param are mostly 0 and differ from the shape's values. In "same x"
    // the size is 0 by 0, so applying more than x would change the snapshot.
    for (const Case& c : unchanged) {
        ReportRecorder reports;
        post(c.name, c.values);
        EXPECT_EQ(snapshot(*page), before) << c.what;
        EXPECT_TRUE(reports.reports.empty()) << c.what;
        EXPECT_FALSE(undo().canUndo()) << c.what;
    }

    {
        ReportRecorder reports;
        post("ChangeObjectRectNotification", rectEdit(70000, 0, 0, 0, 0));
        EXPECT_NEAR(s->getRect().minX(), 70000, 1e-6);
        EXPECT_EQ(reports.reports.size(), 1u);
        // The recorder is still the same one, so the count goes from 1 to 2.
        post("ChangeObjectAngleNotification", QVariantMap{{"AppMenuAngle", 30.0}});
        EXPECT_NEAR(s->rotateDegree(), 30, 1e-6);
        EXPECT_EQ(reports.reports.size(), 2u);
    }

    // While a text is edited in place the bar only gets the real values back.
    auto t = textObject("Old", {20000, 150000});
    page->addObjectNotUpdate(t);
    page->selectObject(page->getObjectIndex(t.get()), false);
    ASSERT_TRUE(view->startEditingTextObject(t.get()));
    const gfx::Rect textRect = t->getRect();
    ReportRecorder reports;
    // Posted without ending the user action, so the text is still being edited when the command
    // arrives.
    NotificationCenter::defaultCenter().post("ChangeObjectRectNotification", rectEdit(1000, 0, 0, 0, 0), {}, nullptr);
    EXPECT_EQ(t->getRect(), textRect);
    // A report is sent although the rectangle did not move; it is how the bar gets the real values
    // back.
    EXPECT_EQ(reports.reports.size(), 1u);
    // Ends the editing before the page and view are taken down.
    view->stopEditing(true);
}

TEST_F(Commands, PropertyValuesFollowTheirTableRows)
{
    auto l = lumora::testing::line({20000, 20000}, {80000, 50000});
    page->addObjectNotUpdate(l);
    page->selectObject(page->getObjectIndex(l.get()), false);
    {
        ReportRecorder reports;
        post("EXTENSIONMENULINESIZE", 7.0);
        // The width is read back from the line's attribute, so the value has to reach the object
        // even though no report tells of it.
        EXPECT_DOUBLE_EQ(l->attribute("AppMenuLineWidth").toDouble(), 7.0);
        EXPECT_TRUE(reports.reports.empty()) << "line widths report nothing";
        EXPECT_TRUE(undo().canUndo());
    }
    // From here on nothing is selected, so a report can only come from the command's own table
    // row.
    page->resetSelectedObjects();
    struct Case {
        const char* name;
        QVariant value;
        // True for the font family and italic, which report even with no object to change. Bold,
        // size, alignment and line width stay silent then.
        bool reportsWithoutSelection;
    } cases[] = {
        {"EXTENSIONMENUFONTFAMILY", "DejaVu Sans", true},
        {"EXTENSIONMENUITALIC", true, true},
        {"EXTENSIONMENUBOLD", true, false},
        {"EXTENSIONMENUFONTSIZE", 20.0, false},
        {"EXTENSIONMENUALIGN", 1, false},
        {"EXTENSIONMENULINESIZE", 3.0, false},
    };
    for (const Case& c : cases) {
        ReportRecorder reports;
        post(c.name, c.value);
        EXPECT_EQ(reports.reports.size(), c.reportsWithoutSelection ? 1u : 0u) << c.name;
    }
}

TEST_F(Commands, ToolButtonsRotateDeleteAndChangeTheCursor)
{
    auto s = selectedShape();
    post("TOOLROTATER");
    EXPECT_NEAR(s->rotateDegree(), 90, 1e-6);
    post("TOOLROTATEL");
    post("TOOLROTATEL");
    // After 90 two left turns lead to -90. fmod keeps the sign, so 360 is added first: -90 + 360 =
    // 270.
    EXPECT_NEAR(std::fmod(s->rotateDegree() + 360, 360), 270, 1e-6);
    post("TOOLUNDO");
    // Undo takes back only the second left turn, from -90 to 0, so each turn is a step of its own.
    EXPECT_NEAR(std::fmod(s->rotateDegree() + 360, 360), 0, 1e-6);
    post("TOOLREDO");
    EXPECT_NEAR(std::fmod(s->rotateDegree() + 360, 360), 270, 1e-6);

    post("TOOLSHAPE");
    // Choosing a drawing tool drops the selection.
    EXPECT_FALSE(page->objectSelecting());
    EXPECT_EQ(view->boxOperation()->lastPublishedCursor().name, "crosshair");
    // The number sent as the object picks the kind of magnifier; 2 brings the minus cursor.
    post("TOOLLUPE", 2);
    EXPECT_EQ(view->boxOperation()->lastPublishedCursor().name, "tool_btn_minus");
    post("TOOLPALM");
    EXPECT_EQ(view->boxOperation()->lastPublishedCursor().name, "openHand");

    // The shape tool has cleared the selection, and the trash command needs one to delete.
    page->selectObject(page->getObjectIndex(s.get()), false);
    post("TOOLTRASH");
    EXPECT_EQ(page->totalObjectCount(), 0);
}

TEST_F(Commands, ApplyImagePlacesPicturesSkipsNonRgbAndAlertsAtTheLimitAfterwards)
{
    const QString rgbPicture = picture("rgb.png");
    // An 8-bit grey image is a readable picture but not an RGB one, which sets it apart from the
    // text file.
    QImage grey(40, 30, QImage::Format_Grayscale8);
    grey.fill(128);
    const QString greyPicture = dir.file("grey.png");
    ASSERT_TRUE(grey.save(greyPicture));
    const QString notPicture = dir.write("notes.txt", "text");

    // The three files take three ways: the text file is passed over without a word, the grey
    // picture raises an alert with its path, and the RGB picture is placed. Neither of the first
    // two stops the loop.
    post("ApplyImage", {}, {{"type", 0}, {"filePaths", QStringList{notPicture, greyPicture, rgbPicture}}});
    ASSERT_EQ(page->totalObjectCount(), 1);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], localizedString("STR_ERROR_FILE_FORMAT").arg(greyPicture));

    alerts.clear();
    // 99 empty boxes join the picture placed above, which makes 100, the number at which another
    // picture is refused.
    for (int i = 1; i < 100; ++i)
        page->addObjectNotUpdate(box({150000, 200000, 1000, 1000}, false));
    const PageState full = snapshot(*page);
    // Posted directly, so the test can look between the end of the handler and the end of the user
    // action.
    NotificationCenter::defaultCenter().post("ApplyImage", {}, {{"type", 0}, {"filePaths", QStringList{rgbPicture}}},
                                             nullptr);
    EXPECT_TRUE(alerts.empty()) << "the limit alert follows the handler";
    endUserAction();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], localizedString("STR_WARNING_NOT_PUT_ANY_IMAGE"));
    EXPECT_EQ(snapshot(*page), full);
}

TEST_F(Commands, MaterialsAreFetchedWhenMissingAndAFailedFetchStops)
{
    const QString first = picture("board1.png");
    const QString second = picture("board2.png");
    const QString missing = dir.file("board3.png");
    int fetches = 0;
    // Stands in for the download and succeeds for one path only. Other paths fail at the
    // comparison, before a copy is tried; the count still goes up, so failed attempts are counted
    // too.
    shell().download = [&](const QVariant& item) {
        ++fetches;
        // The fetch writes the material where the item says it lives.
        const QString path = item.toMap().value("filePath").toString();
        return path == missing && QFile::copy(first, path);
    };

    // Two boards: the second wins.
    post("ApplyBoard", {}, {{"thumbItemArray", QVariantList{QVariantMap{{"filePath", first}},
                                                            QVariantMap{{"filePath", second}}}}});
    EXPECT_EQ(page->getBoardPath().isEmpty(), false);
    // Kept as the mark to compare with: the failed fetch must leave this path and the successful
    // one must replace it.
    const QString secondBoard = page->getBoardPath();
    EXPECT_EQ(fetches, 0);

    // A missing material that cannot be fetched ends the loop there.
    const QString unobtainable = dir.file("nowhere.png");
    // The good board comes after the one that cannot be fetched. Had the loop gone on, the board
    // path would have changed.
    post("ApplyBoard", {}, {{"thumbItemArray", QVariantList{QVariantMap{{"filePath", unobtainable}},
                                                            QVariantMap{{"filePath", first}}}}});
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(page->getBoardPath(), secondBoard);

    // A missing material that the fetch brings is used.
    post("ApplyBoard", {}, {{"thumbItemArray", QVariantList{QVariantMap{{"filePath", missing}}}}});
    // The count has gone from 1 to 2, so the missing board cost a single fetch.
    EXPECT_EQ(fetches, 2);
    EXPECT_NE(page->getBoardPath(), secondBoard);
    post("CancelBoard");
    EXPECT_TRUE(page->getBoardPath().isEmpty());

    // Die-cut masks need a selected image box; a failed fetch gives up silently.
    auto pictured = box({40000, 40000, 60000, 60000}, false, picture("p.png"));
    page->addObjectNotUpdate(pictured);
    page->selectObject(page->getObjectIndex(pictured.get()), false);
    // The box is ready to take a mask, so only the failed fetch can be the reason that none is
    // applied.
    post("ApplyKatanuki", {}, {{"thumbItemArray", QVariantList{QVariantMap{{"filePath", unobtainable}}}}});
    EXPECT_FALSE(pictured->isAppliedStencil());
    post("ApplyKatanuki", {}, {{"thumbItemArray", QVariantList{QVariantMap{{"filePath", first}}}}});
    EXPECT_TRUE(pictured->isAppliedStencil());
    EXPECT_FALSE(pictured->isStencilTemplateImage());
    post("CancelKatanuki");
    EXPECT_FALSE(pictured->isAppliedStencil());
}

TEST_F(Commands, AReplacingPictureTakesTheWholePageAsOneUndoStep)
{
    // The page starts with a picture box and a loose shape, so the replacement has to remove
    // objects of both kinds.
    auto fixed = box({40000, 40000, 60000, 60000}, true, picture("a.png"));
    page->addObjectNotUpdate(fixed);
    page->addObjectNotUpdate(shape({100000, 100000, 20000, 20000}));
    const PageState before = snapshot(*page);

    // An empty path is how the fake shell reports a cancelled file dialog.
    shell().chosenFile.clear();
    post("ReplaceActiveJpegData");
    EXPECT_EQ(snapshot(*page), before) << "a cancelled dialog changes nothing";

    shell().chosenFile = picture("full.png");
    post("ReplaceActiveJpegData");
    ASSERT_EQ(page->totalObjectCount(), 1);
    const KROObject* full = page->getObjectArray()[0];
    EXPECT_EQ(full->objectType(), kObjectTypeBox);
    // The new box covers the whole layer, not just the size of the picture.
    EXPECT_EQ(full->getRect(), page->getLayerRect());
    view->undo();
    endUserAction();
    // A single undo has to bring back both old objects and take away the new one, or the snapshots
    // differ.
    EXPECT_EQ(snapshot(*page), before);
}

TEST_F(Commands, TheEffectPreviewChangesTheSelectionWithoutUndo)
{
    auto pictured = box({40000, 40000, 60000, 60000}, false, picture("p.png"));
    page->addObjectNotUpdate(pictured);
    page->selectObject(page->getObjectIndex(pictured.get()), false);
    // Works on a copy, so the box keeps its effect until the notification hands over the edited
    // one.
    auto edited = std::make_shared<ImageEffect>(*pictured->imageEffect());
    edited->isEnableKeyLine = 1;
    ImageEffectEntryList saved;
    // The list carries the effect as it was before the edit, which goes along as the
    // notification's object.
    saved.append(ImageEffectEntry{std::make_shared<ImageEffect>(*pictured->imageEffect()), {}, {}, {}});
    post("ImageEffectNotification", QVariant::fromValue(saved), {{"imageEffect", QVariant::fromValue(edited)}});
    EXPECT_EQ(pictured->imageEffect()->isEnableKeyLine, 1);
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(Commands, DesignBoardsAskFirstAndReplaceThePageThroughPageData)
{
    // Shows up again as the target page in the recorded transfer.
    page->setPageNum(3);
    const QString first = picture("design1.png"), second = picture("design2.png");
    std::vector<QString> asked;
    int answers = 0;
    // Each question must name the file it is about. answers is 0 at the first call, so the text
    // must hold the first path; ++answers then makes 1 and accepts. The second call makes 2 and
    // declines.
    KRODocumentView::setQuestionRunner([&](const QString& title, const QString& message, const QString&, const QString&) {
        asked.push_back(title);
        EXPECT_TRUE(message.contains(answers == 0 ? first : second));
        return ++answers == 1;
    });
    post("ApplyDesignBoard", {}, {{"thumbItemArray", QVariantList{QVariantMap{{"filePath", first}},
                                                                  QVariantMap{{"filePath", second}}}}});
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], localizedString("STR_DOCUMENT_DESIGNBOARD_CHANGE_TITLE"));
    // The second was declined: only the first replaced the page (type 4 into page 3).
    ASSERT_EQ(shell().transfers.size(), 1);
    EXPECT_EQ(transfer(0), (std::tuple<qint64, qint64, QString>{4, 3, first}));

    // A material that cannot be fetched ends the handler before any question.
    asked.clear();
    // Every fetch fails from here on, so the handler has to stop before it can ask.
    shell().download = [](const QVariant&) { return false; };
    post("ApplyDesignBoard", {}, {{"thumbItemArray", QVariantList{QVariantMap{{"filePath", dir.file("no.png")}}}}});
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(shell().transfers.size(), 1);
    // The runner is static and refers to local variables of this test, and TearDown clears only
    // the alert runner.
    KRODocumentView::setQuestionRunner({});
}

TEST_F(Commands, ExportsWarnAboutMissingPicturesAndPageDataOfOldFormatsWarnAfterLoading)
{
    page->setPageNum(2);
    page->setIOFileName("page02");
    auto pictured = box({40000, 40000, 60000, 60000}, false, picture("p.png"));
    page->addObjectNotUpdate(pictured);
    // The file is removed after the box has taken it in, which leaves the page with a picture it
    // cannot find.
    ASSERT_TRUE(QFile::remove(pictured->imagePath()));
    // The original may be the same file, already removed above, so it is deleted only if it is
    // still there.
    if (QFile::exists(pictured->imageOriginalPath()))
        QFile::remove(pictured->imageOriginalPath());
    bool proceed = false;
    int questions = 0;
    // proceed is captured by reference, so changing it later changes the answer without a new
    // runner.
    KRODocumentView::setQuestionRunner([&](const QString&, const QString&, const QString&, const QString&) {
        ++questions;
        return proceed;
    });
    shell().chosenFile = dir.file("out.jpg");
    post("ExportActiveJpegData");
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(shell().jpegExports.isEmpty()) << "cancelled at the warning";
    proceed = true;
    post("ExportActiveJpegData");
    ASSERT_EQ(shell().jpegExports.size(), 1);
    // The export gets the page number and the chosen path, in that order.
    EXPECT_EQ(shell().jpegExports[0].toList().value(0).toLongLong(), 2);
    EXPECT_EQ(shell().jpegExports[0].toList().value(1).toString(), shell().chosenFile);

    shell().panelPath = dir.file("page02.kvp");
    post("ExportActivePageData");
    ASSERT_EQ(shell().transfers.size(), 1);
    // Type 3 writes page data out of page 2 to the path from the panel.
    EXPECT_EQ(transfer(0), (std::tuple<qint64, qint64, QString>{3, 2, shell().panelPath}));
    KRODocumentView::setQuestionRunner({});

    struct Case {
        qint64 version;
        bool result;
        bool warns;
    } cases[] = {{12, true, true}, {11, true, true}, {13, true, false}, {12, false, false}};
    for (const Case& c : cases) {
        alerts.clear();
        shell().transferVersion = c.version;
        shell().transferResult = c.result;
        post("ReplaceActivePageData");
        EXPECT_EQ(alerts.size(), c.warns ? 1u : 0u) << c.version << c.result;
    }
    alerts.clear();
    shell().panelPath.clear();
    // The rows above have added transfers of their own, so the count is compared with its value
    // here and not with a fixed number.
    const qsizetype before = shell().transfers.size();
    post("ReplaceActivePageData");
    EXPECT_EQ(shell().transfers.size(), before) << "a cancelled panel changes nothing";
}

TEST_F(Commands, OptimisationBoxOutputAndIllustrationsAtTheLimit)
{
    // The number of optimised pictures chooses the message: 0 says that there was nothing to do, 3
    // that the work is finished.
    shell().optimised = 0;
    post("TOOLOPTIMIZE");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], localizedString("STR_OPTIMIZE_IMAGE_MSG_NOTHING"));
    shell().optimised = 3;
    post("TOOLOPTIMIZE");
    // The list was not cleared in between, so the second message stands at index 1.
    EXPECT_EQ(alerts[1], localizedString("STR_OPTIMIZE_IMAGE_MSG_END"));

    post("OutputBox");
    EXPECT_EQ(shell().boxOutputs, 1);

    alerts.clear();
    // 255 shapes fill the page up to the limit for illustrations, which is higher than the 100
    // that stops pictures.
    for (int i = 0; i < 255; ++i)
        page->addObjectNotUpdate(shape({150000, 250000, 1000, 1000}));
    post("ApplyIllust", {}, {{"type", 3}, {"thumbItemArray", QVariantList{QVariantMap{{"filePath", picture("i1.png")}},
                                                                           QVariantMap{{"filePath", picture("i2.png")}}}}});
    // Two illustrations were sent but only one alert came, so the limit is reported once for the
    // whole command.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], localizedString("STR_WARNING_NOT_PUT_ANY_MORE"));
    EXPECT_EQ(page->totalObjectCount(), 255);
}

} // namespace
